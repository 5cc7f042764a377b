// UIFormManager: owner of every loaded form. Created empty among the engine
// singletons and expected by the main loop on every pass; until the form work
// lands no form file loads, so it manages an empty list.
#pragma once

#include <cstddef>
#include <vector>

class MediaArchive;

// A screen of controls. States: 0 hidden, 1 showing, 2 shown, 3 hiding.
class UIForm {
public:
    int GetState() const { return m_state; }
    bool IsVisible() const { return m_state != 0; }
    bool IsModal() const { return m_modal; }
    void Show(bool show, bool modal, bool noEffects)
    {
        m_state = show ? 2 : 0;
        m_modal = show && modal;
    }

private:
    int m_state = 0;
    bool m_modal = false;
};

using UIFormLoaded = void (*)(UIForm* form);

class UIFormManager {
public:
    UIFormManager() = default;
    ~UIFormManager();
    UIFormManager(const UIFormManager&) = delete;
    UIFormManager& operator=(const UIFormManager&) = delete;

    // Null when the form file is found nowhere (no form loads yet).
    UIForm* LoadForm(const char* file, const char* folder, MediaArchive* archive, UIFormLoaded onLoaded, bool show,
                     bool modal, bool noEffects, bool managed);
    void Update(float dt);
    void DrawAll() {}
    int GetFormCount() const { return int(m_forms.size()); }
    UIForm* GetForm(int i) const { return i >= 0 && i < GetFormCount() ? m_forms[size_t(i)] : nullptr; }
    UIForm* GetModalForm() const;

    // Update passes seen and the step of the last one.
    int GetUpdateCount() const { return m_updates; }
    float GetLastStep() const { return m_lastStep; }

private:
    std::vector<UIForm*> m_forms;
    int m_updates = 0;
    float m_lastStep = 0.0f;
};

extern UIFormManager* g_UIFormManager;
