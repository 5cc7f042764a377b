/*
 * Hosts the editor's scene. It owns the current scene, the editor tools and camera recorder
 * (outside game mode only) and a running test game, and registers itself as g_SceneHost and
 * g_EditorHost. Each pass calls Update, then Render and RenderAfterUI; while a test runs, the
 * editor's input, idle work and overlays are skipped. EnterTest(true) saves the view, tool, scene,
 * camera pose and shown forms, hides those forms, and starts the game and physics;
 * EnterTest(false) undoes these steps. Closing goes through MayClose and WorkNotSaved, and the
 * destructor reports unsaved work when the close was not asked.
 */
#include "app/SceneEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/Math.h"
#include "editor/base/EditorQuestion.h"
#include "core/FileNames.h"
#include "app/AppWindow.h"
#include "app/EngineWiring.h"
#include "core/GamePad.h"
#include "core/Keyboard.h"
#include "core/Mouse.h"
#include "render/FrameControl.h"
#include "render/Render2D.h"
#include "render/RenderStateCache.h"
#include "scene/TestEditor.h"
#include "game/TestDriftfold.h"
#include "game/leveleditor/LevelEditor.h"
#include "app/Dialogs.h"
#include "physics/PhysicsWorld.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "scene/CameraKV.h"
#include "scene/LightList.h"
#include "scene/MeshManager.h"
#include "scene/MeshProjector.h"
#include "scene/Scene.h"
#include "scene/SceneDevice.h"
#include "ui/UIFormManager.h"

SceneEditor* g_SceneEditor = nullptr;

namespace {

// Indexed by walkSpeedLevel 0 to 2 and multiplied by dt and speedScale each step.
constexpr float kWalkSpeeds[3] = {5.0f, 15.5f, 50.0f};
constexpr const char* kLevelEditorForm = "uiLevelEditor.kfr";

void ShowEditorStatus(const char* text)
{
    // Says nothing when there is no host, or, in game mode, no editor tools.
    if (EditorTools* tools = g_SceneEditor ? g_SceneEditor->GetEditor() : nullptr) tools->ShowStatus(text);
}

// The level editor's dialogs are the editor's own.
int OpenLevelEditorFile(const char* filter, char* path, const char* folder)
{
    return ShowOpenFileDialog(nullptr, filter, 1, path, folder);
}
int SaveLevelEditorFile(const char* filter, char* path, const char* folder, const char* extension)
{
    return ShowSaveFileDialog(nullptr, filter, 1, path, folder, extension);
}
int AskLevelEditorQuestion(const char* question) { return AskInEditorBox(question, MB_YESNOCANCEL | MB_ICONQUESTION); }

}  // namespace

SceneEditor::SceneEditor(bool gameMode_) : gameMode(gameMode_)
{
    const AppWindow& app = g_AppWindow;
    if (g_CurrentCamera) g_CurrentCamera->SetPosition(D3DXVECTOR3{0.0f, 0.0f, -5.0f});
    viewPositions[kViewPerspective] = g_CurrentCamera ? g_CurrentCamera->GetPosition() : D3DXVECTOR3{0, 0, -5};
    viewPositions[kViewTop] = {0, 5, 0};
    viewPositions[kViewLeft] = {-5, 0, 0};
    viewPositions[kViewFront] = {0, 0, -5};
    for (int i = 0; i < kEditorViewCount; ++i) {
        viewOrientations[i] = {0, 0, 0, 1};
        viewTargets[i] = {0, 0, 0};
    }
    // The viewport leaves 29 pixels at the top and bottom and 207 at the right, where the panel
    // starts 202 pixels from the right edge; ChangeWindowSize recomputes the same margins.
    viewportRect = IntRect{1, 29, app.GetLayoutWidth() - 207, app.GetLayoutHeight() - 29};
    panelPosition = D3DXVECTOR2{float(app.GetLayoutWidth() - 202), 100.0f};
    g_SceneHost = this;
    g_EditorHost = this;
    // The scene is owned here and deleted in the destructor, or when SetScene replaces it with
    // deleteOld.
    currentScene = new Scene(g_CurrentCamera);
    if (!gameMode) {
        editor = MakeEditorTools(*this);
        cinematics = std::make_unique<CinematicsCommands>(*this, ShowEditorStatus);
        // The quad menu's "Cinematics" pop-up lists the recorder's commands.
        std::vector<EditorTools::PopupCommand> recorderCommands;
        for (const std::string& label : CinematicsCommands::Labels())
            recorderCommands.push_back({label, [this, label] { cinematics->Run(label); }});
        editor->SetCinematicsCommands(std::move(recorderCommands));
        levelEditor.host = {OpenLevelEditorFile, SaveLevelEditorFile, ShowEditorStatus, AskLevelEditorQuestion};
        // A chosen file the dialogs refuse is said where failed saves are.
        SetFileDialogNotice([this](const char* text) {
            if (editor) editor->ShowStatus(text);
        });
    }
}

SceneEditor::~SceneEditor()
{
    // Only the non-game constructor installed the notice, which captures this.
    if (editor) SetFileDialogNotice(nullptr);
    // Ended without the questions that would have let it go (a termination
    // signal ends the program at once): what was lost is said, at least,
    // a box's text still being typed among it. A close whose questions let
    // the work go (File -> Exit's too) lost nothing unasked.
    TakeTypedText();
    // closeLetGo is set by MayClose; without it or a requested quit, the work still unsaved is
    // printed to stderr.
    const bool letGo = closeLetGo || (editor && editor->IsQuitRequested());
    if (const std::string lost = letGo ? "" : WorkNotSaved(); !lost.empty())
        std::fprintf(stderr, "%s: ended without asking; not saved: %s\n", PlatformProgramName(), lost.c_str());
    delete test;
    test = nullptr;
    // The editor's history before the scene: what it owns may hang under
    // the scene's objects.
    editor.reset();
    delete currentScene;
    currentScene = nullptr;
    if (g_SceneHost == this) g_SceneHost = nullptr;
    if (g_EditorHost == this) g_EditorHost = nullptr;
    Scene::EndPasses();
}

IntSize SceneEditor::GetLayoutSize() const
{
    const AppWindow& app = g_AppWindow;
    return {app.GetLayoutWidth(), app.GetLayoutHeight()};
}

float SceneEditor::GetLayoutAspect() const
{
    const AppWindow& app = g_AppWindow;
    // A zero height falls back to 4:3 instead of dividing by zero.
    return app.GetLayoutHeight() > 0 ? float(app.GetLayoutWidth()) / float(app.GetLayoutHeight()) : 4.0f / 3.0f;
}

void SceneEditor::Update(float dt, bool tick)
{
    // One pass: a scene that the game also holds is stepped once.
    Scene::StartUpdatePass();
    if (editor) {
        // The grave accent switches between solid and wireframe fill.
        if (g_Keyboard && g_Keyboard->IsKeyDown(KEY_GRAVE, true)) {
            wireframe = wireframe ? 0 : 1;
            if (g_RenderStateCache) g_RenderStateCache->SetFillMode(wireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
        }
        // Escape closes the topmost editor form, a modal one too.
        if (!test) editor->UpdateForms();
        const bool modal = g_UIFormManager && g_UIFormManager->GetModalForm();
        // Editor input waits while a test runs or any modal form is up; the second argument says
        // whether the camera recorder is flying the camera.
        if (!test && !modal) editor->UpdateInput(dt, cinematics && cinematics->FliesCamera());
        editor->UpdateRefresh();
        if (!test && cinematics) cinematics->Update(dt);
    }
    if (currentScene) currentScene->Update(dt);
    // Physics time is dt scaled by timeScale; tick is passed through unchanged.
    if (g_PhysicsWorld) g_PhysicsWorld->Step(dt * timeScale, tick);
    if (test) {
        if (editor) editor->TickStatus(dt);
        UpdateTest(dt);
        // UpdateTest can end the test (Escape deletes it), and then the same pass goes on to the
        // editor's idle work.
        if (test) return;
    }
    if (editor) editor->UpdateIdle(dt);
}

void SceneEditor::TakeKeysBeforeForms()
{
    // Does nothing in game mode or while a test runs.
    if (editor && !test && cinematics) cinematics->TakeKeys();
}

void SceneEditor::UpdateTest(float dt)
{
    // In game mode Escape never leaves the test.
    if (!gameMode && g_Keyboard && g_Keyboard->IsKeyDown(KEY_ESCAPE, true)) {
        EnterTest(false);
        // A hidden cursor goes back to its saved position; the test is already deleted, hence the
        // return.
        if (g_Mouse && !g_Mouse->IsCursorShown()) g_Mouse->RestorePosition();
        return;
    }
    // F2 reopens the level editor form when it is not shown; once the form exists, a held F2 is
    // consumed either way.
    if (levelEditorForm && g_Keyboard && g_Keyboard->IsKeyDown(KEY_F2, true) && levelEditorForm->GetState() != kUIShown)
        levelEditorForm->Show(true, false, false);
    if (test) test->Update(dt);
}

void SceneEditor::Render()
{
    Scene::StartRenderPass();
    if (g_CurrentCamera)
        SceneDeviceSetCameraTransforms(*g_CurrentCamera->GetViewMatrix(), *g_CurrentCamera->GetProjectionMatrix());
    if (currentScene) {
        // The grid is drawn through a static callback, which finds the host through g_SceneEditor.
        currentScene->Render(0, &SceneEditor::DrawGridCallback, nullptr, nullptr);
        currentScene->RenderProjectors();
    }
    if (physicsDisplayMode != 0 && g_PhysicsWorld) g_PhysicsWorld->DrawDebug();
    if (editor) editor->DrawSelectedMeshExtras();
    // A running test draws itself in place of the axis legend; overlays come after the scene draw
    // is finished, and only outside a test.
    if (test)
        test->Render();
    else if (editor)
        editor->DrawAxisLegend();
    SceneDeviceFinishSceneDraw();
    if (editor && !test) editor->DrawOverlays();
}

void SceneEditor::RenderAfterUI()
{
    if (test) {
        test->RenderAfterUI();
        // The level editor's saves say on the status line what they did.
        if (editor && levelEditorForm) editor->DrawStatusLine();
    } else if (editor) {
        editor->DrawAfterUI();
        if (cinematics) cinematics->Draw();
        editor->DrawMenus();  // last: never hidden by a panel or the mark
    }
}

void SceneEditor::DrawGridCallback(Scene*)
{
    // Never drawn while a test mode runs.
    const SceneEditor* host = g_SceneEditor;
    if (host && host->editor && !host->test && host->editor->IsGridShown()) host->editor->DrawGrid();
}

int SceneEditor::FindTestKind(int kind) const
{
    const auto it = std::find(testKinds.begin(), testKinds.end(), kind);
    // The index of kind in testKinds, or -1 when absent.
    return it == testKinds.end() ? -1 : int(it - testKinds.begin());
}

void SceneEditor::EnterTest(bool enter)
{
    // An index outside testKinds ends the call with nothing done, whether entering or leaving.
    if (testIndex < 0 || size_t(testIndex) >= testKinds.size()) return;
    if (enter) {
        savedView = view;
        savedTool = GetTool();
        // The edited scene is kept aside, since the game may make a scene of its own current.
        savedScene = currentScene;
        if (g_CurrentCamera) {
            savedCameraPosition = g_CurrentCamera->GetPosition();
            savedCameraOrientation = g_CurrentCamera->GetOrientation();
            savedOrthoSize = g_CurrentCamera->GetOrthoSize();
        }
        hiddenForms.clear();
        if (g_UIFormManager) {
            // Every shown form is hidden and remembered, so leaving shows the same forms again and
            // none that were hidden before.
            for (int i = 0; i < g_UIFormManager->GetFormCount(); ++i) {
                UIForm* form = g_UIFormManager->GetForm(i);
                if (form && form->GetState() == kUIShown) {
                    form->Show(false, false, false);
                    hiddenForms.push_back(form);
                }
            }
        }
        // While it is being built the game finds itself through
        // GetRunningGame's game under construction; the host holds it after.
        if (testKinds[size_t(testIndex)] == kTestKindGame) test = new TestDriftfold();
        if (test) test->Start();
        // Starting physics captures the start state that stopping restores.
        SetPhysicsRunning(true);
        // The editor program edits the game's levels while it runs.
        if (editor && test && g_UIFormManager) {
            // The form is loaded only when both the editor tools and a test exist, and it is bound
            // to levelEditor before showing.
            levelEditorForm = g_UIFormManager->LoadForm(kLevelEditorForm, kEditorMediaFolder, nullptr, nullptr, false,
                                                        false, true, true);
            BindLevelEditor(levelEditorForm, levelEditor);
            if (levelEditorForm) levelEditorForm->Show(true, false, true);
        }
    } else {
        // Physics stops first, which puts objects back at their captured start state.
        SetPhysicsRunning(false);
        // The game may have left a scene of its own current, which goes with
        // it: the editor's comes back first (unless the game deleted it),
        // while the test still runs, so its history stays.
        if (editor && savedScene && savedScene != currentScene) SetScene(savedScene, false);
        savedScene = nullptr;
        // The form goes with the game it edits.
        if (levelEditorForm) {
            levelEditorForm->Show(false, false, true);
            // The form is hidden, then removed from the manager, and the pointer is cleared so
            // UpdateTest and RenderAfterUI stop using it.
            g_UIFormManager->RemoveForm(levelEditorForm);
            levelEditorForm = nullptr;
        }
        delete test;
        test = nullptr;
        // The game's forms outlive it: one it left up (a menu, a question)
        // or on its way would stay over the editor and take its clicks.
        if (g_UIFormManager)
            for (int i = 0; i < g_UIFormManager->GetFormCount(); ++i)
                g_UIFormManager->Withdraw(g_UIFormManager->GetForm(i), true);
        // The tool, view and camera pose saved on entry come back in that order.
        if (editor) editor->SetTool(savedTool);
        SetView(savedView);
        if (g_CurrentCamera) {
            g_CurrentCamera->SetPosition(savedCameraPosition);
            g_CurrentCamera->SetOrientation(savedCameraOrientation);
            // An orthographic view comes back at the size it had, not the
            // one its stored pose gives.
            if (editor && savedView != kViewPerspective)
                g_CurrentCamera->SetOrthoSize(savedOrthoSize.x, savedOrthoSize.y);
        }
        for (UIForm* form : hiddenForms) form->Show(true, false, false);
        hiddenForms.clear();
    }
}

void SceneEditor::TakeTypedText()
{
    if (levelEditorForm) LevelEditorTakeTypedText(levelEditorForm);
}

bool SceneEditor::HoldsWorkNotSaved()
{
    // Text still being typed in the level editor counts as work before the check.
    TakeTypedText();
    return !WorkNotSaved().empty();
}

bool SceneEditor::MayClose()
{
    // A running game is kept, standing still while the program waits for the
    // questions and the dialogs that choose their files, so that Cancel leaves
    // everything as it was; a "Yes" to the scene's ends it once every question
    // let the close go, before the scene is written as edited
    // (EditorTools::MayCloseEditor).
    closeLetGo = !HoldsWorkNotSaved() || editor->MayCloseEditor();
    // The editor is asked only when work is unsaved; the answer is kept for the destructor.
    return closeLetGo;
}

// During a test, the scene set aside is the one being edited.
Scene* SceneEditor::GetEditedScene() const { return test && savedScene ? savedScene : currentScene; }

std::string SceneEditor::WorkNotSaved() const
{
    if (!editor) return "";
    std::vector<std::string> lost;
    // While the game runs the scene shown may be its own: the edited one
    // waits aside with its modified objects.
    const bool aside = test && savedScene && savedScene != currentScene;
    // The scene counts when the tools report changes or, while the game shows its own scene, when
    // the set-aside scene has modified objects.
    if (editor->HasUnsavedChanges() || (aside && EditorTools::HasModifiedObjects(savedScene))) {
        const Scene* scene = aside ? savedScene : currentScene;
        const char* file = scene ? scene->GetFilePath().GetFileName() : "";
        // An unnamed scene reads "the new scene".
        lost.push_back(file && *file ? "the scene \"" + std::string(file) + "\"" : "the new scene");
    }
    if (levelEditor.levelChanged && levelEditor.level) lost.emplace_back("the level editor's level");
    if (levelEditor.scriptChanged && levelEditor.script) lost.emplace_back("the level editor's script");
    if (cinematics && cinematics->HoldsFlight()) lost.emplace_back("the camera recorder's flight");
    std::string list;
    // Items are joined with ", ": a changed scene "a.scn" and a changed level give "the scene
    // "a.scn", the level editor's level". Nothing unsaved gives an empty string.
    for (const std::string& item : lost) list += (list.empty() ? "" : ", ") + item;
    return list;
}

bool SceneEditor::MayDropWorkBesideScene(const char* leaving, SettledSaves& saves)
{
    // The level editor is asked first. The recorder's flight is asked about only when the level
    // editor lets go, and not at all without a recorder.
    return LevelEditorMayLeave(levelEditor, leaving, saves) && (!cinematics || cinematics->MayDropFlight(leaving));
}

void SceneEditor::SetScene(Scene* scene, bool deleteOld)
{
    // Nothing is deleted when the new scene is the current one or deleteOld is false.
    const bool deleting = deleteOld && currentScene && currentScene != scene;
    if (editor && scene != currentScene) editor->OnSceneReplaced(deleting, test != nullptr);
    // A deleted scene that was set aside for the test is forgotten, so leaving the test does not
    // restore it.
    if (deleting && currentScene == savedScene) savedScene = nullptr;
    if (deleting) delete currentScene;
    currentScene = scene;
    // The debug meshes and triangle-mesh renderers follow the new scene.
    if (physicsDisplayMode != 0 && g_PhysicsWorld) g_PhysicsWorld->LoadDebugMeshes(scene);
    if (scene) {
        scene->SetIndex(0);
        // The camera follows the new scene. A null scene leaves g_CurrentCamera as it was, while
        // the lights still get the null scene.
        g_CurrentCamera = scene->GetCamera();
    }
    if (g_LightList) g_LightList->ApplyScene(scene);
}

void SceneEditor::LoadScene(const char* file, const char* folder, MediaArchive* archive)
{
    if (!currentScene || !file) return;
    char directory[kPathBufferSize] = {};
    char name[kPathBufferSize] = {};
    GetDirectoryPart(directory, file);
    GetFileNamePart(name, file);
    // A non-empty folder overrides the directory part of file; the scene loads into the current
    // camera.
    currentScene->Load(name, folder && *folder ? folder : directory, g_CurrentCamera, archive, nullptr);
}

void SceneEditor::CyclePhysicsDisplay()
{
    // Without editor tools the mode cycles 0, 1, 2, 0.
    if (editor)
        editor->CyclePhysicsDisplay();
    else
        SetPhysicsDisplay((physicsDisplayMode + 1) % 3);
}

void SceneEditor::SetGizmoPivot(float x, float y, float z)
{
    if (editor) editor->Selection().SetGizmoPivot({x, y, z});
}

void SceneEditor::SetGridShown(bool on)
{
    if (editor) editor->SetGridShown(on);
}

void SceneEditor::SetPhysicsDisplay(int mode)
{
    // Modes outside 0 to 2 become 0; debug meshes load only for a nonzero mode.
    physicsDisplayMode = mode >= 0 && mode < 3 ? mode : 0;
    if (physicsDisplayMode != 0 && g_PhysicsWorld) g_PhysicsWorld->LoadDebugMeshes(currentScene);
}

void SceneEditor::SetPhysicsRunning(bool on)
{
    physicsRunning = on;
    if (!g_PhysicsWorld) return;
    if (on)
        g_PhysicsWorld->CaptureStartState();
    else
        g_PhysicsWorld->RestoreStartState();
    g_PhysicsWorld->SetSimulation(on);
}

void SceneEditor::InvalidateProjectors()
{
    // A light change moves the shadows: every projector recomputes its frame.
    if (!g_MeshManager) return;
    for (int i = 0; i < g_MeshManager->GetProjectorCount(); ++i) g_MeshManager->GetProjector(i)->AddDirtyFlags(1);
}

void SceneEditor::SetView(int view_)
{
    CameraKV* camera = g_CurrentCamera;
    if (!camera || view_ < kViewPerspective || view_ >= kEditorViewCount) return;
    // The outgoing view's pose and orbit target are stored before switching, so each view resumes
    // where it was left.
    viewPositions[view] = camera->GetPosition();
    viewOrientations[view] = camera->GetOrientation();
    viewTargets[view] = orbitTarget;
    view = view_;
    if (view_ == kViewPerspective) {
        // Going back to perspective restores the stored pose only when the camera is orthographic;
        // a perspective camera is left as it is.
        if (camera->IsOrthographic())
            camera->SetPerspective(viewPositions[kViewPerspective], viewOrientations[kViewPerspective], 0.0f, 0.0f,
                                   0.0f);
        return;
    }
    // The ortho type is the view index minus one; a camera already in that type keeps its pose and
    // size.
    if (camera->IsOrthographic() && camera->GetOrthoType() == view_ - 1) return;
    const float d = VectorLength(viewPositions[view_] - viewTargets[view_]);
    // The height is the distance from the stored position to the target, and the width is that
    // height times the aspect: position (0, 5, 0), target at the origin and aspect 4/3 give 6.67
    // by 5.
    camera->SetOrthographic(viewPositions[view_], view_ - 1, camera->GetAspect() * d, d);
}

void SceneEditor::UpdateWalkThru(float dt, float speedScale, float lookScale)
{
    CameraKV* camera = g_CurrentCamera;
    if (!camera) return;
    if (g_Mouse && g_Mouse->IsDown(0)) {
        // Mouse look builds up while the left button is held, then halves each call and stops at
        // 0.0001 or less. A 10-pixel move adds 0.04, rotates by 0.02 times lookScale, and dies out
        // by the eighth call after.
        lookVelocity.x += float(g_Mouse->GetDeltaX()) * 0.004f;
        lookVelocity.y += float(g_Mouse->GetDeltaY()) * 0.004f;
    }
    for (float* v : {&lookVelocity.x, &lookVelocity.y}) {
        if (*v == 0.0f) continue;
        *v *= 0.5f;
        if (std::fabs(*v) <= 0.0001f) *v = 0.0f;
    }
    if ((lookVelocity.x != 0.0f || lookVelocity.y != 0.0f) && view == kViewPerspective)
        camera->Rotate(lookScale * lookVelocity.x, lookScale * lookVelocity.y, &orbitTarget);
    const bool pad = g_GamePad && g_GamePad->IsConnected();
    if (pad) {
        const D3DXVECTOR2 look = g_GamePad->GetRightStick(true, true);
        // The pad's look is scaled by 2·dt, and its vertical axis is negated.
        if ((look.x != 0.0f || look.y != 0.0f) && view == kViewPerspective)
            camera->Rotate(2 * dt * lookScale * look.x, -(2 * dt * lookScale * look.y), &orbitTarget);
    }
    D3DXVECTOR3 m(0, 0, 0);
    if (g_Keyboard) {
        if (g_Keyboard->IsKeyDown(KEY_W)) m += camera->GetLook();
        if (g_Keyboard->IsKeyDown(KEY_S)) m -= camera->GetLook();
        // The right axis points to the camera's left, so A moves left.
        if (g_Keyboard->IsKeyDown(KEY_A)) m += camera->GetRight();
        if (g_Keyboard->IsKeyDown(KEY_D)) m -= camera->GetRight();
        if (g_Keyboard->IsKeyDown(KEY_E)) m += camera->GetUp();
        if (g_Keyboard->IsKeyDown(KEY_C)) m -= camera->GetUp();
    }
    if (pad) {
        const D3DXVECTOR2 move = g_GamePad->GetLeftStick(true, true);
        m += camera->GetLook() * move.y;
        m -= camera->GetRight() * move.x;
        if (g_GamePad->IsDown(PAD_BUTTON_LEFT_TRIGGER)) m += camera->GetUp();
        if (g_GamePad->IsDown(PAD_BUTTON_RIGHT_TRIGGER)) m -= camera->GetUp();
    }
    if (m.x != 0.0f || m.y != 0.0f || m.z != 0.0f) {
        // The summed directions are scaled as they are: walk level 1, dt 0.02 and speedScale 1
        // move one unit direction by 0.31.
        m = m * (kWalkSpeeds[walkSpeedLevel] * dt * speedScale);
        // The orbit target moves with the camera, keeping their offset.
        orbitTarget += m;
        camera->SetPosition(camera->GetPosition() + m);
    }
    // Q or pad Y switches between 1 and 2 (0 goes to 2). Z, or pad A when Z is not pressed,
    // switches between 0 and 1 (2 goes to 0).
    if ((g_Keyboard && g_Keyboard->IsKeyDown(KEY_Q, true)) || (pad && g_GamePad->IsDown(PAD_BUTTON_Y, true)))
        walkSpeedLevel = walkSpeedLevel == 2 ? 1 : 2;
    if (g_Keyboard && g_Keyboard->IsKeyDown(KEY_Z, true))
        walkSpeedLevel = walkSpeedLevel == 0 ? 1 : 0;
    else if (pad && g_GamePad->IsDown(PAD_BUTTON_A, true))
        walkSpeedLevel = walkSpeedLevel == 0 ? 1 : 0;
}

void SceneEditor::ChangeWindowSize(int layout, bool fullscreen, bool refreshCap)
{
    AppWindow& app = g_AppWindow;
    const IntSize size = LayoutSizeFromIndex(layout);
    // Nothing happens when the size, fullscreen and refresh cap all match.
    if (size.width == app.GetLayoutWidth() && size.height == app.GetLayoutHeight() &&
        fullscreen == app.IsFullscreen() && refreshCap == app.IsRefreshCapped())
        return;

    viewportRect = IntRect{1, 29, size.width - 207, size.height - 29};
    const int previousLayout = app.GetLayoutIndex();
    // The fullscreen state is read before SetFullscreen overwrites it.
    const bool wasFullscreen = app.IsFullscreen();
    app.SetLayoutSize(layout);
    app.SetFullscreen(fullscreen);
    app.SetRefreshCapped(refreshCap);

    HWND window = app.GetHwnd();
    if (fullscreen) {
        SetWindowFullscreen(window, true);
    } else {
        const DisplayMode desktop = app.GetDesktopMode();
        if (wasFullscreen) SetWindowFullscreen(window, false);
        if (app.GetWindowState() == WINDOW_RESTORED) {
            SetWindowClientSize(window, size.width, size.height);
            // The window is centred on the desktop: 1024 by 768 on 1920 by 1080 goes to (448,
            // 156).
            MoveWindow(window, int(desktop.Width) / 2 - size.width / 2, int(desktop.Height) / 2 - size.height / 2);
        }
        if (wasFullscreen && app.GetWindowState() == WINDOW_RESTORED) ShowWindow(window, SW_RESTORE);
        // Layout 5 is never stored as the layout to restore.
        if (layout != 5) app.SetRestoreLayoutIndex(layout);
    }

    D3DPRESENT_PARAMETERS pp = app.GetPresentParameters();
    // Negative sizes become 0 for the unsigned back-buffer fields.
    pp.BackBufferWidth = UINT(std::max(size.width, 0));
    pp.BackBufferHeight = UINT(std::max(size.height, 0));
    pp.BackBufferFormat = fullscreen ? app.GetBackBufferFormat(0) : app.GetDesktopMode().Format;
    pp.Windowed = fullscreen ? 0 : 1;
    pp.FullScreen_RefreshRateInHz = 0;
    pp.FullScreen_PresentationInterval = 0;

    if (currentScene && currentScene->GetCamera()) {
        CameraKV* camera = currentScene->GetCamera();
        // An orthographic camera keeps its height and takes a new width: height 5 at 16:9 gives
        // about 8.89.
        const float aspect = size.height > 0 ? float(size.width) / float(size.height) : camera->GetAspect();
        camera->SetAspect(aspect);
        if (g_CurrentCamera && g_CurrentCamera->IsOrthographic())
            g_CurrentCamera->SetOrthoSize(aspect * g_CurrentCamera->GetOrthoSize().y,
                                          g_CurrentCamera->GetOrthoSize().y);
    }

    // The device is reset before the scene, test, editor panels and forms adapt to the new size.
    if (g_FrameControl) g_FrameControl->ResetDevice(pp);
    OnWindowResized(layout != previousLayout);
}

void SceneEditor::OnWindowResized(bool layoutChanged)
{
    const AppWindow& app = g_AppWindow;
    if (currentScene) currentScene->ApplyEnvironmentIfActive();
    if (test) test->OnResize();
    if (editor) {
        editor->CloseMenus();
        editor->LayOutPanels();
    }
    panelPosition.x = float(app.GetLayoutWidth() - 202);
    // Only a changed layout re-shows each visible form, with its own modal flag.
    if (layoutChanged && g_UIFormManager) {
        for (int i = 0; i < g_UIFormManager->GetFormCount(); ++i) {
            UIForm* form = g_UIFormManager->GetForm(i);
            if (form && form->IsVisible()) form->Show(true, form->IsModal(), true);
        }
    }
}
