// SceneEditor: the scene host, the program's root object after start-up. It
// holds the current scene and the camera views, steps the scene and the
// physics world each update, draws the 3-D part of the frame and owns the
// running test mode (the game). The program builds it in game mode only; the
// editing tools have their slots here but are not built.
#pragma once

#include <vector>

#include "core/MathTypes.h"
#include "scene/SceneHost.h"

class MediaArchive;
class RenderObject;
class Scene;
class TestEditor;
class UIForm;
class UndoStack;

// The host's editing tools; the walk-through camera is the one the program
// drives itself.
enum EditorTool : int { kToolWalkThrough = 6 };

class SceneEditor : public SceneHost {
public:
    explicit SceneEditor(bool gameMode_);
    ~SceneEditor() override;
    SceneEditor(const SceneEditor&) = delete;
    SceneEditor& operator=(const SceneEditor&) = delete;

    // tick: whether this pass is a tick of the frame timer, on which alone
    // the physics world steps (a forced redraw updates without one).
    void Update(float dt, bool tick = true);
    void Render();
    void RenderAfterUI();

    // Nothing happens when the test index is not below the number of kinds.
    void EnterTest(bool enter);
    void UpdateTest(float dt);
    int FindTestKind(int kind) const;
    void SetTestIndex(int index) { testIndex = index; }
    TestEditor* GetTest() const override { return test; }

    // Installs the scene as the active one with its camera and lights; a null
    // scene keeps the camera and switches every device light off.
    void SetScene(Scene* scene, bool deleteOld) override;
    Scene* GetScene() const override { return currentScene; }
    // A scene file that cannot be read leaves the scene as it was.
    void LoadScene(const char* file, const char* folder, MediaArchive* archive);
    void SetPhysicsRunning(bool on);
    bool IsPhysicsRunning() const { return physicsRunning; }

    // Does nothing, not even a device reset, when nothing changes.
    void ChangeWindowSize(int layout, bool fullscreen, bool refreshCap);
    void OnWindowResized(bool layoutChanged);
    bool IsGameMode() const { return gameMode; }

    // 0 perspective, 1 top, 2 left, 3 front; each view keeps its own pose.
    void SetView(int view_);
    int GetView() const { return view; }
    // The free-flying camera: mouse or right stick looks, WASD/EC or the left
    // stick move the camera and the orbit target together.
    void UpdateWalkThru(float dt, float speedScale, float lookScale);
    void InvalidateProjectors() override;
    static void DrawGridCallback(Scene* scene);

    int GetTool() const { return tool; }
    RenderObject* GetFirstSelected() const { return selection.empty() ? nullptr : selection.front(); }
    int GetSelectionCount() const override { return int(selection.size()); }
    bool RemoveFromSelection(RenderObject* node, bool silent) override;
    void SetGizmoPivot(float x, float y, float z) { pivot = {x, y, z}; }
    D3DXVECTOR3 SetOrbitTarget(float x, float y, float z) { return orbitTarget = {x, y, z}; }
    D3DXVECTOR3 GetOrbitTarget() const { return orbitTarget; }
    void SetViewportRect(int left, int top, int right, int bottom) { viewportRect = {left, top, right, bottom}; }
    bool IsRubberBandActive() const { return false; }
    bool IsGridShown() const { return gridShown; }
    void SetGridShown(bool on) { gridShown = on; }
    UndoStack* GetUndoStack() const { return nullptr; }
    bool IsPhysicsDisplayOn() const { return physicsDisplayMode != 0; }
    int GetPhysicsDisplay() const { return physicsDisplayMode; }
    // The display toggle: off, then two modes that draw every collision
    // shape over the scene; switching on loads the shapes' debug meshes.
    void CyclePhysicsDisplay();
    void SetPhysicsDisplay(int mode);
    bool AreEffectsOn() const override { return effectsOn; }
    int GetWalkSpeedLevel() const { return walkSpeedLevel; }

    void DrawCameraIcon(RenderObject*) override {}
    void DrawLightIcon(RenderObject*) override {}
    void DrawSoundIcon(RenderObject*) override {}
    float GetLayoutAspect() const override;

private:
    bool gameMode;
    int tool = 0;
    int view = 0;
    D3DXVECTOR3 viewPositions[4];
    D3DXQUATERNION viewOrientations[4];
    D3DXVECTOR3 viewTargets[4];
    bool gridShown = true;
    Scene* currentScene = nullptr;
    int walkSpeedLevel = 1;
    D3DXVECTOR2 lookVelocity{0, 0};
    D3DXVECTOR3 orbitTarget{0, 0, 0};
    IntRect viewportRect;
    std::vector<RenderObject*> selection;
    D3DXVECTOR3 pivot{0, 0, 0};
    D3DXVECTOR2 panelPosition;
    TestEditor* test = nullptr;
    int testIndex = 0;
    std::vector<int> testKinds{2};
    int savedView = 0;
    D3DXVECTOR3 savedCameraPosition{};
    D3DXQUATERNION savedCameraOrientation{0, 0, 0, 1};
    std::vector<UIForm*> hiddenForms;
    float timeScale = 1.0f;
    bool physicsRunning = false;
    int physicsDisplayMode = 0;
    bool effectsOn = true;
};

// The host, from start-up stage 1 to ShutdownEngine.
extern SceneEditor* g_SceneEditor;
