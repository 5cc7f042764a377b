// UIFormManager: the single owner of the program's forms. It loads forms
// from form files (reusing one already loaded from the same file name), keeps
// them in level order, updates them every tick (a modal form alone takes
// input), runs the timed show and hide requests, defers removals asked for
// while it updates, and draws every form with the focus mark on top.
//
// Forms tell it when they are destroyed (Forget), so no pointer it keeps
// (active, modal, hovered, pending, timed) outlives its form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "ui/UIForm.h"

class MediaArchive;
class UIBaseControl;

using UIFormLoaded = void (*)(UIForm* form);

class UIFormManager {
public:
    UIFormManager();
    ~UIFormManager();
    UIFormManager(const UIFormManager&) = delete;
    UIFormManager& operator=(const UIFormManager&) = delete;

    // Never fails: a missing file gives an empty form. An unmanaged form
    // belongs to the caller.
    UIForm* LoadForm(const char* file, const char* folder, MediaArchive* archive, UIFormLoaded onLoaded, bool show,
                     bool modal, bool noEffects, bool managed);
    // Deferred while the manager updates; a form asked for twice is removed
    // once.
    void RemoveForm(UIForm* form);
    void Update(float dt);
    void DrawAll();
    void QueueShow(UIForm* form, bool show, bool modal, bool noEffects, float seconds);

    UIForm* FindForm(const char* name) const;
    int GetFormCount() const { return int(forms.size()); }
    UIForm* GetForm(int i) const { return i >= 0 && i < GetFormCount() ? forms[size_t(i)] : nullptr; }
    void CollectShown(std::vector<UIForm*>& out) const;
    // The last of the shown forms in level order, or null.
    UIForm* GetTopShownForm() const;
    void SetActiveForm(UIForm* form);
    UIForm* GetActiveForm() const { return activeForm; }
    UIForm* GetModalForm() const { return modalForm; }
    void SetModalForm(UIForm* form) { modalForm = form; }
    UIBaseControl* GetFocusedControl() const;
    bool IsTextBoxFocused() const;
    void SortByLevel();
    UIBaseControl* GetHoveredClickableControl() const;
    void SetHoverChangeCallback(void (*callback)(UIFormManager*)) { hoverChanged = callback; }
    void SetInputBlocked(bool blocked) { inputBlocked = blocked; }

    void ShowForm(const char* name, bool show);
    void ShowAll(bool show);
    void UpdateForm(UIForm* form, float dt);
    void DrawForm(UIForm* form);

    // Called by a form's destructor: drops every reference to it.
    void Forget(UIForm* form);
    bool IsUpdating() const { return updating; }
    // Timed requests still waiting.
    int GetPendingShowCount() const;
    // Whether a timed request to show the form is still waiting.
    bool IsShowQueued(const UIForm* form) const;
    // Drops the form's waiting requests to show it (its hides stay).
    void CancelQueuedShows(const UIForm* form);
    // Drops every waiting request of the form, its hides too.
    void CancelQueued(const UIForm* form);
    // Takes the form off the screen: its waiting shows dropped, and hidden
    // (with its effects unless noEffects) when it shows.
    void Withdraw(UIForm* form, bool noEffects);
    // Takes a form made elsewhere into the managed forms (owned from then on).
    void AddForm(UIForm* form);

    // Update passes seen and the step of the last one.
    int GetUpdateCount() const { return updates; }
    float GetLastStep() const { return lastStep; }

private:
    struct TimedRequest {
        UIForm* form;
        float seconds;
        bool show;
        bool modal;
        bool noEffects;
    };
    bool IsRegistered(const UIForm* form) const;
    void SetStageStates();
    // A walk over the forms as they stand: a list of its own for each walk
    // in progress, as one may run inside another (a question asked from a
    // form's update draws the frame, and with it every form). EndWalk ends
    // the innermost.
    std::vector<UIForm*>& BeginWalk();
    void EndWalk();

    std::vector<UIForm*> forms;
    UIForm* activeForm = nullptr;
    UIForm* modalForm = nullptr;
    mutable UIBaseControl* lastHovered = nullptr;
    void (*hoverChanged)(UIFormManager*) = nullptr;
    bool inputBlocked = false;
    bool updating = false;
    std::vector<UIForm*> pendingRemovals;
    std::vector<TimedRequest> timedQueue;
    // The lists of the walks in progress, the innermost last, then lists
    // kept for later walks; an entry of a form destroyed meanwhile is
    // cleared in every walk.
    std::deque<std::vector<UIForm*>> walks;
    size_t walkDepth = 0;
    int updates = 0;
    float lastStep = 0.0f;
};

extern UIFormManager* g_UIFormManager;
