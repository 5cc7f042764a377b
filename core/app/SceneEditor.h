// SceneEditor: the scene host, the program's root object after start-up. It
// holds the current scene, steps it and the physics world each update, draws
// the 3-D part of the frame and owns the running test mode (the game). The
// program builds it in game mode only; the editing tools are not part of it.
#pragma once

#include <vector>

#include "core/MathTypes.h"

class MediaArchive;
class Scene;
class TestEditor;
class UIForm;

class SceneEditor {
public:
    explicit SceneEditor(bool gameMode);
    ~SceneEditor();
    SceneEditor(const SceneEditor&) = delete;
    SceneEditor& operator=(const SceneEditor&) = delete;

    void Update(float dt);
    void Render();
    void RenderAfterUI();

    void EnterTest(bool enter);
    void UpdateTest(float dt);
    int FindTestKind(int kind) const;
    void SetTestIndex(int index) { m_testIndex = index; }
    TestEditor* GetTest() const { return m_test; }

    void SetScene(Scene* scene, bool deleteOld);
    Scene* GetScene() const { return m_scene; }
    void LoadScene(const char* file, const char* folder, MediaArchive* archive);
    void SetPhysicsRunning(bool on);
    bool IsPhysicsRunning() const { return m_physicsRunning; }

    void ChangeWindowSize(int layout, bool fullscreen, bool refreshCap);
    void OnWindowResized(bool layoutChanged);
    bool IsGameMode() const { return m_gameMode; }

private:
    bool m_gameMode;
    Scene* m_scene = nullptr;
    IntRect m_viewportRect;
    D3DXVECTOR2 m_panelPosition;
    TestEditor* m_test = nullptr;
    int m_testIndex = 0;
    std::vector<int> m_testKinds{2};
    std::vector<UIForm*> m_hiddenForms;
    D3DXVECTOR3 m_savedCameraPosition{};
    D3DXQUATERNION m_savedCameraOrientation{0, 0, 0, 1};
    float m_timeScale = 1.0f;
    bool m_physicsRunning = false;
};

// The host, from start-up stage 1 to ShutdownEngine.
extern SceneEditor* g_SceneEditor;
