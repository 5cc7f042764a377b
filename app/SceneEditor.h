// SceneEditor: the scene host, the program's root object after start-up. It
// holds the current scene and the camera views, steps the scene and the
// physics world each update, draws the 3-D part of the frame and owns the
// running test mode (the game). The game builds it in game mode; the editor
// program builds it in editor mode, where it also owns the editing tools
// (EditorTools) and forwards the editing operations callers outside the
// editor use to them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "editor/EditorTools.h"
#include "editor/base/EditorHost.h"
#include "editor/recorder/CinematicsCommands.h"
#include "game/leveleditor/LevelEditor.h"

class MediaArchive;
class RenderObject;
class Scene;
class TestEditor;
class UIForm;
class UndoStack;

class SceneEditor : public EditorHost {
public:
    explicit SceneEditor(bool gameMode_);
    ~SceneEditor() override;
    SceneEditor(const SceneEditor&) = delete;
    SceneEditor& operator=(const SceneEditor&) = delete;

    // tick: whether this pass is a tick of the frame timer, on which alone
    // the physics world steps (a forced redraw updates without one).
    void Update(float dt, bool tick = true);
    // Before the forms' update: the keys the editor's camera recorder owns
    // while it flies the camera, which no focused control may also take.
    void TakeKeysBeforeForms();
    void Render();
    void RenderAfterUI();

    // Nothing happens when the test index is not below the number of kinds.
    void EnterTest(bool enter) override;
    // Whether the program may close: always in game mode; in editor mode
    // once the editor's questions about work not saved let it
    // (EditorTools::MayCloseEditor): the scene with its objects, then the
    // level editor's level and script and the camera recorder's flight, a
    // level-editor box's text still being typed taken into its level first.
    // A running test is kept, standing still while the program waits for them
    // and for their save dialogs: a Cancel at any of them leaves it as it was. Once
    // every one lets the program go, the saves are written, the scene's
    // first: a "Yes" to the scene's ends the test before that write.
    bool MayClose();
    // Whether any of that work is held (the box's text taken first).
    bool HoldsWorkNotSaved();
    // While a test runs, the editor's own scene, which may wait aside.
    Scene* GetEditedScene() const override;
    bool MayDropWorkBesideScene(const char* leaving, SettledSaves& saves) override;
    // What the editor holds that no file has, as a list for a line ("the
    // scene "demo.ksf", the level editor's level"); empty when nothing. A
    // program that ends without its questions having let the work go (a
    // termination signal) says it on stderr as the host goes.
    std::string WorkNotSaved() const;
    void UpdateTest(float dt);
    int FindTestKind(int kind) const;
    std::vector<int> GetTestKinds() const override { return testKinds; }
    int GetTestIndex() const override { return testIndex; }
    void SetTestIndex(int index) override { testIndex = index; }
    TestEditor* GetTest() const override { return test; }

    // Installs the scene as the active one with its camera and lights; a null
    // scene keeps the camera and switches every device light off.
    void SetScene(Scene* scene, bool deleteOld) override;
    Scene* GetScene() const override { return currentScene; }
    // A scene file that cannot be read leaves the scene as it was.
    void LoadScene(const char* file, const char* folder, MediaArchive* archive);
    void SetPhysicsRunning(bool on);
    bool IsPhysicsRunning() const override { return physicsRunning; }

    // Does nothing, not even a device reset, when nothing changes.
    void ChangeWindowSize(int layout, bool fullscreen, bool refreshCap);
    void OnWindowResized(bool layoutChanged);
    bool IsGameMode() const { return gameMode; }

    // An EditorView; each view keeps its own pose.
    void SetView(int view_) override;
    int GetView() const override { return view; }
    // The free-flying camera: mouse or right stick looks, WASD/EC or the left
    // stick move the camera and the orbit target together.
    void UpdateWalkThru(float dt, float speedScale, float lookScale) override;
    void InvalidateProjectors() override;
    static void DrawGridCallback(Scene* scene);

    // The editing operations, forwarded to the editor (editor mode); in game
    // mode nothing is selected and nothing recorded.
    EditorTools* GetEditor() const { return editor.get(); }
    int GetTool() const { return editor ? editor->GetTool() : kToolSelect; }
    RenderObject* GetFirstSelected() const { return editor ? editor->Selection().GetFirstSelected() : nullptr; }
    // A node its scene deletes leaves the selection (undoably) and the history.
    void ForgetNode(RenderObject* node) override
    {
        if (editor) editor->ForgetObject(node);
    }
    void SetGizmoPivot(float x, float y, float z);
    D3DXVECTOR3 SetOrbitTarget(float x, float y, float z) override { return orbitTarget = {x, y, z}; }
    D3DXVECTOR3 GetOrbitTarget() const override { return orbitTarget; }
    void SetViewportRect(int left, int top, int right, int bottom) { viewportRect = {left, top, right, bottom}; }
    IntRect GetViewportRect() const override { return viewportRect; }
    IntSize GetLayoutSize() const override;
    bool IsRubberBandActive() const { return editor && editor->IsRubberBandActive(); }
    bool IsGridShown() const { return editor && editor->IsGridShown(); }
    void SetGridShown(bool on);
    UndoStack* GetUndoStack() const { return editor ? editor->GetUndoStack() : nullptr; }
    bool IsPhysicsDisplayOn() const { return physicsDisplayMode != 0; }
    int GetPhysicsDisplay() const override { return physicsDisplayMode; }
    // The display toggle: off, then two modes that draw every collision
    // shape over the scene (the second, in the editor, hiding their
    // meshes); switching on loads the shapes' debug meshes.
    void CyclePhysicsDisplay();
    void SetPhysicsDisplay(int mode) override;
    bool AreEffectsOn() const override { return !editor || editor->AreEffectsOn(); }
    int GetWalkSpeedLevel() const { return walkSpeedLevel; }

    void DrawCameraIcon(RenderObject* node) override
    {
        if (editor) editor->DrawCameraIcon(node);
    }
    void DrawLightIcon(RenderObject* node) override
    {
        if (editor) editor->DrawLightIcon(node);
    }
    void DrawSoundIcon(RenderObject* node) override
    {
        if (editor) editor->DrawSoundIcon(node);
    }
    float GetLayoutAspect() const override;
    // Editor mode: the camera recorder's commands (the quad menu's
    // "Cinematics" list), null in game mode.
    CinematicsCommands* GetCinematics() const { return cinematics.get(); }
    // Editor mode, while the game runs: the level editor's form (F2 shows it
    // again after it was closed); null otherwise.
    UIForm* GetLevelEditorForm() const { return levelEditorForm; }
    // The level editor's state, which its form's handlers share.
    const LevelEditorState& GetLevelEditor() const { return levelEditor; }

private:
    // A level-editor box's text still being typed goes to its level.
    void TakeTypedText();

    bool gameMode;
    // Editor mode only.
    std::unique_ptr<EditorTools> editor;
    std::unique_ptr<CinematicsCommands> cinematics;
    UIForm* levelEditorForm = nullptr;  // owned by the form manager
    LevelEditorState levelEditor;
    bool closeLetGo = false;  // the last MayClose let the program close
    int16_t wireframe = 0;
    int view = kViewPerspective;
    D3DXVECTOR3 viewPositions[kEditorViewCount];
    D3DXQUATERNION viewOrientations[kEditorViewCount];
    D3DXVECTOR3 viewTargets[kEditorViewCount];
    Scene* currentScene = nullptr;
    int walkSpeedLevel = 1;
    D3DXVECTOR2 lookVelocity{0, 0};
    D3DXVECTOR3 orbitTarget{0, 0, 0};
    IntRect viewportRect;
    D3DXVECTOR2 panelPosition;
    TestEditor* test = nullptr;
    int testIndex = 0;
    std::vector<int> testKinds{2};
    int savedView = kViewPerspective;
    int savedTool = kToolSelect;
    // The editor's scene while a test runs (the game may install its own).
    Scene* savedScene = nullptr;
    D3DXVECTOR3 savedCameraPosition{};
    D3DXQUATERNION savedCameraOrientation{0, 0, 0, 1};
    D3DXVECTOR2 savedOrthoSize{0, 0};
    std::vector<UIForm*> hiddenForms;
    float timeScale = 1.0f;
    bool physicsRunning = false;
    int physicsDisplayMode = 0;
};

// The host, from start-up stage 1 to ShutdownEngine.
extern SceneEditor* g_SceneEditor;
