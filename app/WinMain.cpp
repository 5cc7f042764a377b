#include "app/WinMain.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "audio/MusicPlayer.h"
#include "audio/SoundDevice.h"
#include "audio/SoundManager.h"
#include "core/AsyncLoader.h"
#include "core/FileNames.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "core/PathResolver.h"
#include "core/RegistrySettings.h"
#include "app/AppWindow.h"
#include "app/EngineServices.h"
#include "app/GraphicsErrorDialog.h"
#include "app/ProgramInstance.h"
#include "app/WindowProcedure.h"
#include "core/FrameTimer.h"
#include "core/InputFeed.h"
#include "core/Keyboard.h"
#include "core/Messages.h"
#include "app/SceneEditor.h"
#include "game/shell/DFGame.h"
#include "game/TestDriftfold.h"
#include "platform/Paths.h"
#include "platform/TerminationSignals.h"
#include "platform/Window.h"
#include "render/EnvMapRenderer.h"
#include "render/Font.h"
#include "render/FrameControl.h"
#include "render/Render2D.h"
#include "render/TextureEffectsManager.h"
#include "scene/CameraKV.h"
#include "scene/Scene.h"
#include "scene/Spline.h"
#include "ui/UIFormManager.h"

namespace {
constexpr const char* kSettingsKey = "Software\\Quenmire\\Vantrel";
constexpr const char* kMediaArchive = "VTMedia.kzf";
constexpr const char* kMediaFolder = "Testing\\Vantrel\\Media";
constexpr const char* kScenesFolder = "Testing\\Vantrel\\Media\\Scenes";
constexpr const char* kStartScene = "DFScene30.KSF";
constexpr const char* kEditorTitle = "Kestrav Editor";

ProgramKind g_programKind = ProgramKind::kGame;
int g_startupStage = 0;
int g_windowsKeyLatch = 0;
bool g_shutDown = false;
const MainLoopHooks* g_hooks = nullptr;

bool g_passSkipped = false;
bool g_pictureCurrent = false;
bool g_drawing = false;  // a frame is being drawn
int g_missingFilesSaid = 0;  // files of the missing-file log said on stderr

// Writes the log of the media that did not load; when records came since it
// last did, says on stderr how many there are and where the list is.
void SaveMissingFiles()
{
    if (!g_MissingFileLog) return;
    SaveMissingFileLog(*g_MissingFileLog);
    const int count = int(g_MissingFileLog->GetFiles().size());
    if (count <= g_missingFilesSaid) return;
    g_missingFilesSaid = count;
    std::fprintf(stderr, "%s: %d media file%s did not load (missing or damaged); they are listed in %s\n",
                 PlatformProgramName(), count, count == 1 ? "" : "s", MissingFileLogPath().c_str());
}

void StartupStepEnded(StartupStep step)
{
    if (g_hooks && g_hooks->startupStep) g_hooks->startupStep(step);
}

void IdleSleep(int milliseconds)
{
    if (g_hooks && g_hooks->sleep)
        g_hooks->sleep(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// After a skipped pass: until the next step is due, at least a millisecond.
void SleepUntilNextTick()
{
    const double seconds = g_FrameTimer ? g_FrameTimer->SecondsToNextTick() : 0.001;
    if (g_hooks && g_hooks->sleep)
        g_hooks->sleep(std::max(1, int(seconds * 1000.0 + 0.5)));
    else
        std::this_thread::sleep_for(std::chrono::microseconds(std::max<int64_t>(1000, int64_t(seconds * 1e6))));
}

void RunStartupStage()
{
    if (g_startupStage == 0) {
        g_EngineServices->ShowLoadScreen();
        g_startupStage = 1;
    } else if (g_startupStage == 1 && g_programKind == ProgramKind::kEditor) {
        // The editor starts on an empty scene with its tools and forms.
        g_EngineServices->StartHost(false);
        if (g_LoadScreenForm) g_LoadScreenForm->Show(false, false, true);
        SetMainWindowTitle(kEditorTitle);
        g_startupStage = 2;
        SaveMissingFiles();
    } else if (g_startupStage == 1) {
        // The load screen is up: while the game is built, the archive's
        // entries are inflated and its pictures decoded ahead of their loads.
        if (g_MediaArchive) g_MediaArchive->StartReadAhead();
        g_EngineServices->StartHost(true)->LoadScene(kStartScene, kScenesFolder, g_MediaArchive);
        StartupStepEnded(StartupStep::kStartScene);
        // A start scene that is missing is in the log already; one that is
        // damaged would leave an empty screen with no word why: it goes in too.
        const Scene* scene = g_SceneEditor->GetScene();
        const bool sceneFound = scene && scene->GetFilePath().GetFullPath()[0];
        if (g_MissingFileLog && (!scene || (sceneFound && scene->GetOpaqueCount() + scene->GetTransparentCount() == 0)))
            g_MissingFileLog->Add(kMissingScene, kStartScene);
        if (!sceneFound && !(g_LoadScreenForm && g_LoadScreenForm->GetFilePath().GetFullPath()[0]))
            ReportMediaNotFound(kMediaArchive, kMediaFolder);
        // A termination signal that came while the scene loaded: the game is
        // not built, and the next pass's message ends the program.
        if (PlatformTerminationRequested()) {
            g_startupStage = 2;
            if (g_MediaArchive) g_MediaArchive->StopReadAhead();
            return;
        }
        g_SceneEditor->SetTestIndex(g_SceneEditor->FindTestKind(kTestKindGame));
        // Builds the whole game synchronously while the load screen shows.
        g_SceneEditor->EnterTest(true);
        if (TestDriftfold* game = GetRunningGame(); game && game->GetGame())
            if (UIForm* form = game->GetGame()->GetForm(kFormSplashScreen)) form->Show(true, false, false);
        StartupStepEnded(StartupStep::kGame);
        g_startupStage = 2;
        // Start-up's reading is over: the archive's read-ahead ends and
        // frees what it kept.
        if (g_MediaArchive) g_MediaArchive->StopReadAhead();
        // What start-up could not find is on disk while the program runs.
        SaveMissingFiles();
    }
}

// Alt+Enter, Alt+F4 and the Windows keys; true when the program is to quit.
bool HandleSystemKeys()
{
    AppWindow& app = g_AppWindow;
    Keyboard* keyboard = g_Keyboard;
    if (!keyboard) return false;
    if (keyboard->IsAltDown() &&
        (keyboard->IsKeyDown(KEY_ENTER, true) || keyboard->IsKeyDown(KEY_KEYPAD_ENTER, true))) {
        if (g_SceneEditor)
            g_SceneEditor->ChangeWindowSize(app.GetLayoutIndex(), !app.IsFullscreen(), app.IsRefreshCapped());
    }
    // In the editor, once its question about unsaved changes lets it.
    if (keyboard->IsAltDown() && keyboard->IsKeyDown(KEY_F4, true)) return !g_SceneEditor || g_SceneEditor->MayClose();
    // A Windows key acts when it is let go.
    if (keyboard->IsKeyDown(KEY_LEFT_WINDOWS, false) || keyboard->IsKeyDown(KEY_RIGHT_WINDOWS, false)) {
        g_windowsKeyLatch = 1;
    } else if (g_windowsKeyLatch) {
        g_windowsKeyLatch = 0;
        if (app.IsFullscreen() && app.GetWindowState() != WINDOW_MINIMIZED)
            PostMessage(app.GetHwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        PostMessage(app.GetHwnd(), WM_SYSCOMMAND, SC_TASKLIST, 0);
    }
    return false;
}

void UpdateEngine(float dt, bool tick)
{
    if (g_SceneEditor) g_SceneEditor->TakeKeysBeforeForms();
    g_UIFormManager->Update(dt);
    if (g_TextureEffectsManager && g_CurrentCamera) {
        g_TextureEffectsManager->SetCameraPosition(g_CurrentCamera->GetPosition());
        g_TextureEffectsManager->SetCameraDirection(g_CurrentCamera->GetLook());
        g_TextureEffectsManager->Update(dt);
    }
    g_CurrentCamera->Update(0.0f);
    if (g_SoundManager) g_SoundManager->Update(dt, g_CurrentCamera->GetListenerPose());
    if (g_MusicPlayer) g_MusicPlayer->Update(dt);
    if (g_AsyncLoader) g_AsyncLoader->Poll(dt);
    {
        std::lock_guard<std::mutex> hold(*UpdateLock);
        if (g_SceneEditor) g_SceneEditor->Update(dt, tick);
    }
    if (g_EnvMapRenderer) g_EnvMapRenderer->Update(dt);
}

void DrawFrame()
{
    FrameControl* render = g_FrameControl;
    if (!render) return;
    g_drawing = true;
    Scene* scene = g_SceneEditor ? g_SceneEditor->GetScene() : nullptr;
    if (scene)
        render->ClearColor(scene->GetSettings()->backgroundColor);
    else
        render->Clear();
    if (render->BeginScene()) {
        if (g_SceneEditor) g_SceneEditor->Render();
        g_UIFormManager->DrawAll();
        if (g_SceneEditor) g_SceneEditor->RenderAfterUI();
        if (g_ShowFrameRate && g_FrameRateFont && g_FrameTimer) {
            const std::string fps = std::to_string(g_FrameTimer->GetFpsSum30() / 30);
            g_FrameRateFont->SetColor(1, 1, 1);
            g_FrameRateFont->SetAlpha(1);
            g_FrameRateFont->DrawText(10, 10, fps.c_str());
        }
        render->EndScene();
        render->Present();
    }
    g_drawing = false;
}

// The picture behind a question or a dialog (the platform's message box,
// the editor's file dialogs): the frame as the question finds it, drawn
// again while the question is up. Questions
// come from a pass's update or from a window message, with the program as it
// stands; not while start-up or shutdown runs, nor from within a frame being
// drawn, nor where the loop draws nothing.
bool DrawBehindQuestion()
{
    if (g_drawing || g_shutDown || g_startupStage != 2 || !g_FrameControl) return false;
    if (g_hooks && !g_hooks->draw) return false;
    if (g_AppWindow.GetWindowState() == WINDOW_MINIMIZED) return false;
    DrawFrame();
    return true;
}
}  // namespace

ProgramKind GetProgramKind() { return g_programKind; }

bool g_ShowFrameRate = false;

void SetMainLoopHooks(const MainLoopHooks* hooks) { g_hooks = hooks; }

void LoadSettings(AppWindow& window, const char*)
{
    window.SetFullscreen(true);
    window.SetLayoutSize(1);
    window.SetRefreshCapped(true);
    window.SetTitle("Vantrel");
    window.SetName("Vantrel");

    DWORD value = 0;
    int missing = 1;
    RegistryKey key = RegistryReadDword(kSettingsKey, "LayoutSize", value, missing);
    if (!missing) {
        // An index without a listed size would make a 0 x 0 window and back
        // buffer: take the default layout instead.
        const IntSize size = LayoutSizeFromIndex(int(value));
        const int layout = size.width > 0 && size.height > 0 ? int(value) : 1;
        window.SetLayoutSize(layout);
        // Restoring a maximised window returns to the layout the player chose,
        // not to the default one.
        if (layout != 5) window.SetRestoreLayoutIndex(layout);
    }
    if (key) RegistryClose(key);
    key = RegistryReadDword(kSettingsKey, "Fullscreen", value, missing);
    if (!missing) window.SetFullscreen(value != 0);
    if (key) RegistryClose(key);
}

void StartupEngine() { g_EngineServices->StartEngine(); }

bool RunFrame(bool tick, float)
{
    AppWindow& app = g_AppWindow;
    const bool update = (tick && app.IsActive()) || app.IsRedrawForced();
    // Only an update or the window system changes the picture. Where presents
    // are paced by the display, drawing again costs nothing but the wait;
    // where they are not, a pass without either would spin drawing the same
    // frame: it is skipped and the loop waits for the next step instead.
    g_passSkipped = !update && !tick && !app.IsRepaintPending() && g_pictureCurrent && g_GraphicsDevice &&
        !g_GraphicsDevice->IsPresentPaced();
    if (g_passSkipped) return false;
    if (update) {
        RunStartupStage();
        PollInputDevices(tick);
        if (g_FrameControl) g_FrameControl->CheckDevice();
        // Alt+F4 quits before anything is drawn.
        if (HandleSystemKeys()) return true;
        UpdateEngine(kFrameStep, tick);
        // The editor's Exit leaves as Alt+F4 does.
        if (g_SceneEditor && g_SceneEditor->GetEditor() && g_SceneEditor->GetEditor()->IsQuitRequested()) return true;
    }

    if (g_hooks && !g_hooks->draw) {
        g_CurrentCamera->ClearDirty();
        return false;
    }
    // The screenshot below reads the frame after it was presented: have the
    // device keep it.
    if (g_GraphicsDevice && g_Keyboard && g_Keyboard->IsKeyDown(KEY_PRINT_SCREEN, false))
        g_GraphicsDevice->KeepNextPresentedFrame();
    DrawFrame();
    g_pictureCurrent = true;

    if (g_Keyboard && g_Keyboard->IsKeyDown(KEY_PRINT_SCREEN, true)) {
        if (FrameControl* render = g_FrameControl) {
            if (g_Keyboard->IsShiftDown())
                render->SaveScreenshot(StartDirectory, "ScreenShot.jpg", D3DXIFF_JPG);
            else
                render->SaveScreenshot(StartDirectory, "ScreenShot.bmp", D3DXIFF_BMP);
        }
    }
    g_CurrentCamera->ClearDirty();
    return false;
}

void ShutdownEngine()
{
    if (g_EngineServices) g_EngineServices->StopEngine();
}

void ShutdownGraphics()
{
    // The whole run's record, before the log goes with the singletons.
    SaveMissingFiles();
    g_missingFilesSaid = 0;
    delete g_EngineServices;
    g_EngineServices = nullptr;
}

void RequestShutdown()
{
    if (!g_shutDown) {
        g_shutDown = true;
        ShutdownEngine();
        ShutdownGraphics();
    }
    PostQuitMessage(0);
}

int WinMain(void* instance, void*, char* commandLine, int showCommand, ProgramKind kind)
{
    AppWindow& app = g_AppWindow;
    // Each run starts from the process's initial state (tests run several).
    app = AppWindow();
    g_programKind = kind;
    // The program's messages on stderr go by its name.
    PlatformSetProgramName(kind == ProgramKind::kEditor ? kEditorTitle : "Vantrel");
    g_startupStage = 0;
    g_windowsKeyLatch = 0;
    g_shutDown = false;
    g_passSkipped = false;
    g_pictureCurrent = false;
    g_drawing = false;
    ClearMessageQueue();

    // Termination signals end the program as a confirmed quit does; caught
    // first, so that no moment of the start is left to their default action.
    PlatformCatchTerminationSignals();
    // Another instance runs: show it and leave before anything has been
    // changed, the settings file included.
    const bool editor = kind == ProgramKind::kEditor;
    if (InstanceAlreadyRunning(editor)) {
        ActivateRunningInstance(editor);
        return 0;
    }
    LoadSettings(app, commandLine);
    if (g_hooks && g_hooks->layout >= 0 && LayoutSizeFromIndex(g_hooks->layout).width > 0) {
        app.SetLayoutSize(g_hooks->layout);
        app.SetFullscreen(false);
    }
    if (editor) {
        // The editor keeps none of the game's display settings: a window
        // large enough for the view and its side panel.
        app.SetFullscreen(false);
        app.SetLayoutSize(2);
        app.SetRestoreLayoutIndex(2);
        app.SetTitle(kEditorTitle);
        app.SetName(kEditorTitle);
    }

    // A termination signal that came before anything was made ends the
    // program here.
    if (PlatformTakeTerminationRequest()) return 0;
    AllowShortcutKeys(false);
    app.SetInstance(instance);

    // The folder the program was started in, once: screenshots go there.
    GetCurrentFolder(StartDirectory);
    // "Data.kzf" lies with the program's media (the start folder when the
    // program set no media folder).
    const std::string dataFolder = GetMediaRoot().empty() ? std::string(StartDirectory) : GetMediaRoot();
    const std::string dataPath = dataFolder + "\\" + "Data.kzf";
    std::snprintf(DataArchivePath, sizeof DataArchivePath, "%s", dataPath.c_str());

    // The packed media are read on a thread of their own while the window and
    // its GL driver are made (the engine's start takes them).
    ReadMediaArchiveAhead(kMediaArchive);
    const IntSize size = WindowSizeForLayout(app);
    HWND window = CreateAppWindow(app.GetTitle(), size.width, size.height, app.IsFullscreen(),
                                  app.GetWindowState() == WINDOW_MAXIMIZED, MainWndProc);
    // A termination signal that comes while a step of start-up runs is
    // honoured as soon as the step ends: the steps left are skipped, and the
    // loop's first message ends the program as a confirmed quit does.
    const bool stopAtTheWindow = PlatformTerminationRequested();
    if (!window) {
        DropMediaArchiveReadAhead();
        AllowShortcutKeys(true);
        // Without a display nothing could be shown: say why and fail, rather
        // than run unseen.
        if (*PlatformVideoError()) {
            std::fprintf(stderr,
                         "%s: cannot open a window: %s.\n%s: start it on a desktop (DISPLAY or WAYLAND_DISPLAY "
                         "set), or with SDL_VIDEODRIVER=offscreen to run without one.\n",
                         PlatformProgramName(), PlatformVideoError(), PlatformProgramName());
            return 1;
        }
        return 0;
    }
    // The sound output opens on a thread of its own once the window stands
    // and its driver is in (the first sound waits for it): on a machine of two
    // cores it would otherwise take one from the driver's loading, which the
    // window waits for. A run without a window never touches the sound
    // library, whose complaints would bury the two lines above.
    if (!stopAtTheWindow) OpenSoundDeviceAhead();
    app.SetHwnd(window);
    StartupStepEnded(StartupStep::kWindow);

    bool started = false;
    if (!stopAtTheWindow) {
        if (!InitGraphics()) {
            ShowGraphicsErrorDialog(window);
            ReleaseWindow(window);
            PlatformQuitVideo();
            AllowShortcutKeys(true);
            return 0;
        }
        if (!PlatformTerminationRequested()) {
            StartupEngine();
            StartupStepEnded(StartupStep::kEngine);
            if (g_hooks && g_hooks->afterStartup) g_hooks->afterStartup();
            ShowWindow(window, showCommand);
            UpdateWindow(window);
            g_EngineServices->StartFrameTimer(g_hooks ? g_hooks->clock : FrameTimer::Clock{});
            started = true;
            PlatformSetModalBackdrop(DrawBehindQuestion);
        }
    }
    if (!started) {
        PlatformTakeTerminationRequest();
        PostMessage(window, WM_DESTROY, 0, 0);
    }

    int passes = 0;
    MSG msg;
    for (;;) {
        if (PeekMessage(msg)) {
            if (msg.message == WM_QUIT) break;
            DispatchMessage(msg);
        } else if (started && !g_shutDown && app.GetWindowState() != WINDOW_MINIMIZED &&
                   (app.IsActive() || app.IsRepaintPending())) {
            const bool tick = g_FrameTimer->Update();
            if (RunFrame(tick, float(g_FrameTimer->GetFps()))) RequestShutdown();
            app.SetRepaint(false, false);
            if (g_hooks && g_hooks->afterPass) g_hooks->afterPass(++passes);
            if (g_passSkipped) SleepUntilNextTick();
        } else {
            IdleSleep(100);
        }
    }

    PlatformSetModalBackdrop(nullptr);
    ReleaseWindow(window);
    app.SetHwnd(nullptr);
    PlatformQuitVideo();
    AllowShortcutKeys(true);
    return 0;
}
