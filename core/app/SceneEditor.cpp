/*
 * Runs the scene host. Each update steps the physics world by scaled time, then the scene, then
 * any running test. Render gives the render-state cache the camera's view and projection before
 * the scene and test draw, and RenderAfterUI lets the test draw over the UI. EnterTest(true) saves
 * the camera, hides the shown forms, makes the test for the chosen kind and starts physics;
 * EnterTest(false) undoes these in reverse order. ChangeWindowSize applies a layout, fullscreen
 * and refresh cap to the app window and the OS window, resets the device, then lets the test and
 * forms follow the new size.
 */
#include "core/app/SceneEditor.h"

#include <algorithm>

#include "core/app/AppWindow.h"
#include "core/app/TestEditor.h"
#include "game/TestDriftfold.h"
#include "physics/PhysicsWorld.h"
#include "platform/Window.h"
#include "render/Render2D.h"
#include "render/RenderStateCache.h"
#include "scene/CameraKV.h"
#include "core/Utilities.h"
#include "scene/Scene.h"
#include "ui/UIFormManager.h"

SceneEditor* g_SceneEditor = nullptr;

SceneEditor::SceneEditor(bool gameMode) : m_gameMode(gameMode)
{
    const AppWindow& app = g_AppWindow;
    if (g_CurrentCamera) g_CurrentCamera->SetPosition(D3DXVECTOR3{0.0f, 0.0f, -5.0f});
    // The viewport starts one pixel in from the left and 29 down, leaving 207 pixels on the right;
    // a 1024 x 768 layout gives {1, 29, 817, 739}.
    m_viewportRect = IntRect{1, 29, app.GetLayoutWidth() - 207, app.GetLayoutHeight() - 29};
    // The panel's x keeps 202 pixels from the right edge, 822 for a 1024-wide layout; its y is
    // always 100.
    m_panelPosition = D3DXVECTOR2{float(app.GetLayoutWidth() - 202), 100.0f};
    // The scene class joins with the scene graph; until then the host's scene
    // stays empty (unset) and frames clear to black.
}

// Only the test is deleted here; the scene pointer is left alone.
SceneEditor::~SceneEditor()
{
    delete m_test;
    m_test = nullptr;
}

void SceneEditor::Update(float dt)
{
    // Only physics sees the time scale (1 unless changed); the scene and the test get the unscaled
    // dt.
    if (g_PhysicsWorld) g_PhysicsWorld->Step(dt * m_timeScale);
    if (m_scene) m_scene->Update(dt);
    if (m_test) UpdateTest(dt);
}

void SceneEditor::UpdateTest(float dt)
{
    // In game mode Escape never leaves the test.
    if (m_test) m_test->Update(dt);
}

void SceneEditor::Render()
{
    // Both transforms are set only when the cache and a camera both exist, and before the scene
    // draws, so the scene uses this frame's camera.
    if (g_RenderStateCache && g_CurrentCamera) {
        g_RenderStateCache->SetViewTransform(g_CurrentCamera->GetViewMatrix());
        g_RenderStateCache->SetProjectionTransform(g_CurrentCamera->GetProjectionMatrix());
    }
    if (m_scene) m_scene->Render(0, nullptr, nullptr, nullptr);
    if (m_test) m_test->Render();
}

void SceneEditor::RenderAfterUI()
{
    if (m_test) m_test->RenderAfterUI();
}

int SceneEditor::FindTestKind(int kind) const
{
    // The position of kind in m_testKinds, or -1 when absent; with the default list {2}, kind 2
    // gives 0 and any other kind gives -1.
    const auto it = std::find(m_testKinds.begin(), m_testKinds.end(), kind);
    return it == m_testKinds.end() ? -1 : int(it - m_testKinds.begin());
}

void SceneEditor::EnterTest(bool enter)
{
    // An index outside m_testKinds makes both entering and leaving do nothing; with the default
    // single kind, index -1 or 1 is refused.
    if (m_testIndex < 0 || size_t(m_testIndex) >= m_testKinds.size()) return;
    if (enter) {
        if (g_CurrentCamera) {
            // Saved so that leaving puts the view back exactly where the test found it.
            m_savedCameraPosition = g_CurrentCamera->GetPosition();
            m_savedCameraOrientation = g_CurrentCamera->GetOrientation();
        }
        m_hiddenForms.clear();
        if (g_UIFormManager) {
            for (int i = 0; i < g_UIFormManager->GetFormCount(); ++i) {
                UIForm* form = g_UIFormManager->GetForm(i);
                // Only forms in state 2 are hidden and remembered, so leaving re-shows just those
                // and not forms that were closed already.
                if (form && form->GetState() == 2) {
                    form->Show(false, false, false);
                    m_hiddenForms.push_back(form);
                }
            }
        }
        // Stored before anything else runs: the game reaches itself through the host.
        if (m_testKinds[size_t(m_testIndex)] == 2) m_test = new TestDriftfold();
        // Kinds other than 2 make no test, but physics is still started.
        if (m_test) m_test->Start();
        // Start runs before physics captures its start state, so the state the test set up is the
        // one restored on leaving.
        SetPhysicsRunning(true);
    } else {
        // Physics is restored and stopped before the test is deleted; the camera and forms come
        // back after.
        SetPhysicsRunning(false);
        delete m_test;
        m_test = nullptr;
        if (g_CurrentCamera) {
            g_CurrentCamera->SetPosition(m_savedCameraPosition);
            g_CurrentCamera->SetOrientation(m_savedCameraOrientation);
        }
        // The list is not cleared here; the next entry clears it before collecting again.
        for (UIForm* form : m_hiddenForms) form->Show(true, false, false);
    }
}

// The second argument is ignored: the old scene pointer is replaced, never deleted here.
void SceneEditor::SetScene(Scene* scene, bool)
{
    m_scene = scene;
}

void SceneEditor::LoadScene(const char* file, const char* folder, MediaArchive* archive)
{
    if (!file) return;
    char name[kPathBufferSize] = {};
    char ownFolder[kPathBufferSize] = {};
    GetFileNamePart(name, file);
    GetDirectoryPart(ownFolder, file);
    // A null or empty folder falls back to the directory part of file.
    const char* from = folder && folder[0] ? folder : ownFolder;
    // An existing scene is reloaded in place, and its load result is not checked.
    if (m_scene) {
        m_scene->Load(name, from, g_CurrentCamera, archive, nullptr);
        return;
    }
    // The host's scene shares the current camera; it is kept once a file has
    // filled it (the scene manager deletes it at shutdown).
    auto* scene = new Scene(g_CurrentCamera);
    if (scene->Load(name, from, g_CurrentCamera, archive, nullptr)) m_scene = scene;
    else delete scene;
}

void SceneEditor::SetPhysicsRunning(bool on)
{
    m_physicsRunning = on;
    if (!g_PhysicsWorld) return;
    // Starting captures the start state and stopping restores it, so every run begins from the
    // same state; the flag is set even without a physics world.
    if (on)
        g_PhysicsWorld->CaptureStartState();
    else
        g_PhysicsWorld->RestoreStartState();
    g_PhysicsWorld->SetSimulation(on);
}

void SceneEditor::ChangeWindowSize(int layout, bool fullscreen, bool refreshCap)
{
    AppWindow& app = g_AppWindow;
    const IntSize size = LayoutSizeFromIndex(layout);
    // When size, fullscreen and refresh cap all match the current ones, nothing happens, not even
    // a device reset.
    if (size.width == app.GetLayoutWidth() && size.height == app.GetLayoutHeight() &&
        fullscreen == app.IsFullscreen() && refreshCap == app.IsRefreshCapped())
        return;

    m_viewportRect = IntRect{1, 29, size.width - 207, size.height - 29};
    // Read before the setters below overwrite them; they decide the window restore and whether
    // forms are re-placed.
    const int previousLayout = app.GetLayoutIndex();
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
            // Centres the window on the desktop: a 1920 x 1080 desktop and a 1024 x 768 layout put
            // it at 448, 156.
            MoveWindow(window, int(desktop.Width) / 2 - size.width / 2, int(desktop.Height) / 2 - size.height / 2);
        }
        if (wasFullscreen && app.GetWindowState() == WINDOW_RESTORED) ShowWindow(window, SW_RESTORE);
        // Layout 5 is never stored as the layout to restore.
        if (layout != 5) app.SetRestoreLayoutIndex(layout);
    }

    D3DPRESENT_PARAMETERS pp = app.GetPresentParameters();
    // Negative sizes clamp to 0 before the conversion to unsigned.
    pp.BackBufferWidth = UINT(std::max(size.width, 0));
    pp.BackBufferHeight = UINT(std::max(size.height, 0));
    // Fullscreen takes the app's back-buffer format 0; windowed uses the desktop's format.
    pp.BackBufferFormat = fullscreen ? app.GetBackBufferFormat(0) : app.GetDesktopMode().Format;
    pp.Windowed = fullscreen ? 0 : 1;
    pp.FullScreen_RefreshRateInHz = 0;
    pp.FullScreen_PresentationInterval = 0;

    // A failed reset is not checked here; the present parameters stay as they were and the resize
    // below still runs.
    if (g_Render2D) g_Render2D->ResetDevice(pp);
    OnWindowResized(layout != previousLayout);
}

void SceneEditor::OnWindowResized(bool layoutChanged)
{
    const AppWindow& app = g_AppWindow;
    if (m_test) m_test->OnResize();
    m_panelPosition.x = float(app.GetLayoutWidth() - 202);
    if (layoutChanged && g_UIFormManager) {
        for (int i = 0; i < g_UIFormManager->GetFormCount(); ++i) {
            UIForm* form = g_UIFormManager->GetForm(i);
            // Each visible form is shown again, keeping its modal flag, but only when the layout
            // index changed.
            if (form && form->IsVisible()) form->Show(true, form->IsModal(), true);
        }
    }
}
