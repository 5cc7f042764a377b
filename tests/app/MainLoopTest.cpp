/*
 * Drives the whole program through the ProgramRun harness and checks its start-up, main loop,
 * shutdown and window handling from outside. Each test sets the harness's static hooks (onStart,
 * onPass, onSleep, onStartupStep) and knobs (clockStep, promptAnswer), then injects platform input
 * or posted window messages at chosen pass numbers. After Run returns, it compares what the hooks
 * recorded against the globals, the save count and the prompt count. The singleton tests install
 * ObserveStep as the step observer. It re-checks a table of null tests after every creation or
 * deletion step and builds an ordered list of +name and -name events.
 */
#include <gtest/gtest.h>

#include <bit>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ProgramHarness.h"
#include "app/AppWindow.h"
#include "app/EngineServices.h"
#include "app/SceneEditor.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundEffect.h"
#include "audio/SoundManager.h"
#include "core/AsyncLoader.h"
#include "core/FrameTimer.h"
#include "core/GamePad.h"
#include "core/Keyboard.h"
#include "core/MediaArchive.h"
#include "core/MissingFileLog.h"
#include "core/Mouse.h"
#include "effects/EffectLibrary.h"
#include "effects/ParticlesManager.h"
#include "game/TestDriftfold.h"
#include "game/shell/DFGame.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsWorld.h"
#include "platform/AudioDevice.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/TerminationSignals.h"
#include "platform/Window.h"
#include "render/CubeTextureManager.h"
#include "render/EnvMapRenderer.h"
#include "render/FontManager.h"
#include "render/FrameControl.h"
#include "render/MovieManager.h"
#include "render/Render2D.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "render/TextureEffectsManager.h"
#include "render/TextureManager.h"
#include "scene/CameraKV.h"
#include "scene/CameraNodeList.h"
#include "scene/LightList.h"
#include "scene/MeshManager.h"
#include "scene/SceneManager.h"
#include "scene/SplineList.h"
#include "ui/UIFormManager.h"

namespace {
// Reaches the game world through the scene editor's current test. Returns null before the host
// exists or when that test is not a TestDriftfold, which tests use to tell whether the game has
// been built yet.
DFWorld* World()
{
    auto* game = g_SceneEditor ? dynamic_cast<TestDriftfold*>(g_SceneEditor->GetTest()) : nullptr;
    return game ? game->GetWorld() : nullptr;
}

HWND MainWindow() { return g_AppWindow.GetHwnd(); }

// One second of 16-bit mono silence at 22050 Hz.
void WriteTestWave(const char* name)
{
    // Sizes follow from two bytes per sample: 22050 samples make 44100 data bytes. The RIFF size
    // is the 36 header bytes after that field plus the data.
    const uint32_t samples = 22050, dataBytes = samples * 2;
    std::ofstream out(name, std::ios::binary);
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    // The fmt chunk holds 16 bytes: format 1 (PCM), one channel, 22050 Hz, a byte rate of 22050 *
    // 2 = 44100, a block align of 2, and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(44100);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    // The data is all zero bytes, which is silence for signed 16-bit PCM.
    const std::vector<char> zeros(dataBytes, 0);
    out.write(zeros.data(), std::streamsize(zeros.size()));
}
}  // namespace

TEST(Program, WindowedLayoutsGiveTheirClientAreaAndBackBuffer)
{
    struct Case {
        int layout;
        int width, height;
    };
    // 6 has no listed size: the default layout is used rather than a 0 x 0 window.
    for (const Case c : {Case{1, 800, 600}, Case{2, 1024, 768}, Case{6, 800, 600}}) {
        SCOPED_TRACE(c.layout);
        ProgramRun run(c.layout, 0);
        // Zero-filled, so a run that never reaches pass 3 shows up as 0 x 0 mismatches.
        int client[2] = {}, drawable[2] = {}, backBuffer[2] = {};
        ProgramRun::onPass = [&](int pass) {
            if (pass != 3) return;
            GetClientSize(MainWindow(), client[0], client[1]);
            GetDrawableSize(MainWindow(), drawable[0], drawable[1]);
            std::vector<uint8_t> pixels;
            // Only the width and height the read-back reports are compared; the pixels are
            // discarded.
            g_GraphicsDevice->ReadBackBuffer(pixels, backBuffer[0], backBuffer[1]);
            PlatformPushCloseRequest(MainWindow());
        };
        EXPECT_EQ(run.Run(), 0);
        EXPECT_EQ(client[0], c.width);
        EXPECT_EQ(client[1], c.height);
        EXPECT_EQ(drawable[0], c.width);
        EXPECT_EQ(drawable[1], c.height);
        EXPECT_EQ(backBuffer[0], c.width);
        EXPECT_EQ(backBuffer[1], c.height);
        EXPECT_FALSE(g_AppWindow.IsFullscreen());
    }
}

// Watches the 23 singleton globals each time one is created or deleted.
namespace {
// One watched global: the name used in its events and a check of whether it is currently non-null.
struct Watched {
    const char* name;
    std::function<bool()> set;
};
const std::vector<Watched>& WatchedSingletons()
{
    // A function-local static built on first call. Its order is the order the creation events are
    // expected in, and ObserveStep reports changes in this order.
    static const std::vector<Watched> all = {
        {"CameraKV", [] { return g_CameraKV != nullptr; }},
        {"MissingFileLog", [] { return g_MissingFileLog != nullptr; }},
        {"AsyncLoader", [] { return g_AsyncLoader != nullptr; }},
        {"RenderStateCache", [] { return g_RenderStateCache != nullptr; }},
        {"MediaArchiveList", [] { return g_MediaArchiveList != nullptr; }},
        {"ShaderManager", [] { return g_ShaderManager != nullptr; }},
        {"SceneManager", [] { return g_SceneManager != nullptr; }},
        {"MeshManager", [] { return g_MeshManager != nullptr; }},
        {"ParticlesManager", [] { return g_ParticlesManager != nullptr; }},
        {"SplineList", [] { return g_SplineList != nullptr; }},
        {"LightList", [] { return g_LightList != nullptr; }},
        {"CameraNodeList", [] { return g_CameraNodeList != nullptr; }},
        {"EffectLibrary", [] { return g_EffectLibrary != nullptr; }},
        {"EnvMapRenderer", [] { return g_EnvMapRenderer != nullptr; }},
        {"TextureEffectsManager", [] { return g_TextureEffectsManager != nullptr; }},
        {"CubeTextureManager", [] { return g_CubeTextureManager != nullptr; }},
        {"MovieManager", [] { return g_MovieManager != nullptr; }},
        {"TextureManager", [] { return g_TextureManager != nullptr; }},
        {"FontManager", [] { return g_FontManager != nullptr; }},
        {"SoundManager", [] { return g_SoundManager != nullptr; }},
        {"MusicPlayer", [] { return g_MusicPlayer != nullptr; }},
        {"UIFormManager", [] { return g_UIFormManager != nullptr; }},
        {"PhysicsWorld", [] { return g_PhysicsWorld != nullptr; }},
    };
    return all;
}

// The singletons the program makes outside the 23, with three of the 23 to
// place them by.
const std::vector<Watched>& WatchedProgramSingletons()
{
    // CameraKV is the first of the 23 created, and MusicPlayer and PhysicsWorld are among the
    // last. Their events mark where the 23 are made and deleted relative to the other globals.
    static const std::vector<Watched> all = {
        {"GraphicsDevice", [] { return g_GraphicsDevice != nullptr; }},
        {"CameraKV", [] { return g_CameraKV != nullptr; }},
        {"MusicPlayer", [] { return g_MusicPlayer != nullptr; }},
        {"PhysicsWorld", [] { return g_PhysicsWorld != nullptr; }},
        {"Render2D", [] { return g_Render2D != nullptr; }},
        {"FrameControl", [] { return g_FrameControl != nullptr; }},
        {"Keyboard", [] { return g_Keyboard != nullptr; }},
        {"Mouse", [] { return g_Mouse != nullptr; }},
        {"GamePad", [] { return g_GamePad != nullptr; }},
        {"MediaArchive", [] { return g_MediaArchive != nullptr; }},
        {"UpdateLock", [] { return UpdateLock != nullptr; }},
        {"FrameTimer", [] { return g_FrameTimer != nullptr; }},
        {"SceneEditor", [] { return g_SceneEditor != nullptr; }},
    };
    return all;
}

// The table ObserveStep reads. g_lastState must be sized to it and filled with false before the
// observer is installed, since ObserveStep indexes both by the same position.
const std::vector<Watched>* g_watched = nullptr;
std::vector<bool> g_lastState;
// Transitions in the order seen, such as "+CameraKV" when g_CameraKV first turns non-null.
std::vector<std::string> g_events;

// Runs after each creation or deletion step and records an event only for entries whose null state
// changed since the last call. A step that touches none of the watched globals adds nothing. A
// step that sets two globals adds both, in table order.
void ObserveStep()
{
    const auto& all = *g_watched;
    for (size_t i = 0; i < all.size(); ++i) {
        const bool now = all[i].set();
        if (now != g_lastState[i]) g_events.push_back(std::string(now ? "+" : "-") + all[i].name);
        g_lastState[i] = now;
    }
}
}  // namespace

TEST(Program, SingletonsAreCreatedAndDeletedInTheirOrders)
{
    ProgramRun run;
    g_watched = &WatchedSingletons();
    // All start as false, because every watched global is expected to be null before Run.
    g_lastState.assign(WatchedSingletons().size(), false);
    g_events.clear();
    SetSingletonStepObserver(ObserveStep);
    bool allAliveWhileRunning = false;
    ProgramRun::onPass = [&](int pass) {
        if (pass != 3) return;
        allAliveWhileRunning = true;
        // While the game runs, all 23 must be alive at the same time.
        for (const Watched& w : WatchedSingletons()) allAliveWhileRunning = allAliveWhileRunning && w.set();
        PlatformPushCloseRequest(MainWindow());
    };
    EXPECT_EQ(run.Run(), 0);
    // Removed before the checks so that later tests run without the observer.
    SetSingletonStepObserver(nullptr);
    EXPECT_TRUE(allAliveWhileRunning);

    // Creation follows the table order. Deletion starts with the same six, then takes
    // EnvMapRenderer, FontManager, UIFormManager and PhysicsWorld ahead of SceneManager and the
    // rest. Each name appears once with + and once with -, so nothing is re-created during a run.
    const std::vector<std::string> expected = {"+CameraKV",
                                               "+MissingFileLog",
                                               "+AsyncLoader",
                                               "+RenderStateCache",
                                               "+MediaArchiveList",
                                               "+ShaderManager",
                                               "+SceneManager",
                                               "+MeshManager",
                                               "+ParticlesManager",
                                               "+SplineList",
                                               "+LightList",
                                               "+CameraNodeList",
                                               "+EffectLibrary",
                                               "+EnvMapRenderer",
                                               "+TextureEffectsManager",
                                               "+CubeTextureManager",
                                               "+MovieManager",
                                               "+TextureManager",
                                               "+FontManager",
                                               "+SoundManager",
                                               "+MusicPlayer",
                                               "+UIFormManager",
                                               "+PhysicsWorld",
                                               "-CameraKV",
                                               "-MissingFileLog",
                                               "-AsyncLoader",
                                               "-RenderStateCache",
                                               "-MediaArchiveList",
                                               "-ShaderManager",
                                               "-EnvMapRenderer",
                                               "-FontManager",
                                               "-UIFormManager",
                                               "-PhysicsWorld",
                                               "-SceneManager",
                                               "-MeshManager",
                                               "-ParticlesManager",
                                               "-SplineList",
                                               "-LightList",
                                               "-CameraNodeList",
                                               "-EffectLibrary",
                                               "-TextureEffectsManager",
                                               "-CubeTextureManager",
                                               "-MovieManager",
                                               "-TextureManager",
                                               "-SoundManager",
                                               "-MusicPlayer"};
    EXPECT_EQ(g_events, expected);
}

// Everything else the program makes, in its phases: the device before the
// registries and managers, Render2D and FrameControl after them; the input
// devices, the archive and the update lock at engine start-up, the frame
// timer once the window shows, the host at start-up stage 1. ShutdownEngine
// deletes the lock, the devices, the host and the archive; ShutdownGraphics
// the registries and managers, then the renderer, the timer and the device.
TEST(Program, EveryOtherSingletonIsMadeAndDeletedInItsPhase)
{
    ProgramRun run;
    g_watched = &WatchedProgramSingletons();
    g_lastState.assign(g_watched->size(), false);
    g_events.clear();
    SetSingletonStepObserver(ObserveStep);
    ProgramRun::onPass = [&](int pass) {
        if (pass == 3) PlatformPushCloseRequest(MainWindow());
    };
    EXPECT_EQ(run.Run(), 0);
    SetSingletonStepObserver(nullptr);
    // Thirteen creations, then thirteen deletions. The three anchors place the 23 after
    // GraphicsDevice and before Render2D when created, and after MediaArchive and before
    // FrameControl when deleted.
    const std::vector<std::string> expected = {
        "+GraphicsDevice", "+CameraKV",      "+MusicPlayer",  "+PhysicsWorld", "+Render2D",     "+FrameControl",
        "+Keyboard",       "+Mouse",         "+GamePad",      "+MediaArchive", "+UpdateLock",   "+FrameTimer",
        "+SceneEditor",    "-UpdateLock",    "-Keyboard",     "-Mouse",        "-GamePad",      "-SceneEditor",
        "-MediaArchive",   "-CameraKV",      "-PhysicsWorld", "-MusicPlayer",  "-FrameControl", "-Render2D",
        "-FrameTimer",     "-GraphicsDevice"};
    EXPECT_EQ(g_events, expected);
    // The references into the form and font managers went with them.
    EXPECT_EQ(g_LoadScreenForm, nullptr);
    // The current camera pointer must be cleared as well.
    EXPECT_EQ(g_CurrentCamera, nullptr);
}

TEST(Program, StartupStagesBuildTheGameAndEveryUpdateGetsTheFixedStep)
{
    ProgramRun run;
    // Half a second per pass: several steps are due each time, one is taken.
    ProgramRun::clockStep = 30;
    std::vector<std::pair<bool, bool>> hostAndGame;
    std::vector<int> worldUpdates;
    uint32_t worldStepBits = 0, formStepBits = 0;
    bool physicsOn = false;
    ProgramRun::onPass = [&](int pass) {
        // Recorded on every pass, so index 0 is pass 1.
        hostAndGame.emplace_back(g_SceneEditor != nullptr, World() != nullptr);
        // -1 while no world exists.
        worldUpdates.push_back(World() ? World()->GetUpdateCount() : -1);
        if (pass == 6) {
            // The steps are compared bit for bit, so the world and the forms must receive the
            // identical float value rather than each measuring time separately.
            worldStepBits = std::bit_cast<uint32_t>(World()->GetLastStep());
            formStepBits = std::bit_cast<uint32_t>(g_UIFormManager->GetLastStep());
            physicsOn = g_PhysicsWorld->IsSimulating();
            PlatformPushCloseRequest(MainWindow());
        }
    };
    // The save count persists across runs, so each test compares against its value taken just
    // before Run.
    const int savesBefore = DFGame::GetSaveCount();
    EXPECT_EQ(run.Run(), 0);
    // Stage 0 (load screen) on pass 1; the host and the game appear on pass 2.
    ASSERT_GE(hostAndGame.size(), 6u);
    EXPECT_EQ(hostAndGame[0], std::make_pair(false, false));
    // By pass 2 both the host and the game exist.
    EXPECT_EQ(hostAndGame[1], std::make_pair(true, true));
    // The game's first update is in the pass that builds it; then one per pass.
    EXPECT_EQ(worldUpdates[1], 1);
    EXPECT_EQ(worldUpdates[5], 5);
    EXPECT_EQ(worldStepBits, 0x3C888888u);
    EXPECT_EQ(formStepBits, 0x3C888888u);
    // Physics must be simulating while the game runs.
    EXPECT_TRUE(physicsOn);
    // The close request opened the quit prompt; "yes" shut down and saved once.
    EXPECT_EQ(ProgramRun::prompts, 1);
    EXPECT_EQ(DFGame::GetSaveCount(), savesBefore + 1);
    EXPECT_EQ(g_SceneEditor, nullptr);
    EXPECT_EQ(g_GraphicsDevice, nullptr);
}

// SIGTERM and SIGINT quit like a confirmed quit: no question, the normal
// shutdown, the game's saves made once.
TEST(Program, ATerminationSignalShutsDownAndSavesWithoutAsking)
{
    // SIGHUP and SIGQUIT are checked the same way as the two named above.
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        ProgramRun run;
        int lastPass = 0;
        ProgramRun::onPass = [&](int pass) {
            lastPass = pass;
            // Raised from inside pass 4.
            if (pass == 4) std::raise(signal);
        };
        const int savesBefore = DFGame::GetSaveCount();
        EXPECT_EQ(run.Run(), 0);
        // No pass runs after the one that raised the signal.
        EXPECT_EQ(lastPass, 4);
        EXPECT_EQ(ProgramRun::prompts, 0);
        EXPECT_EQ(DFGame::GetSaveCount(), savesBefore + 1);
        EXPECT_EQ(g_SceneEditor, nullptr);
        EXPECT_EQ(g_GraphicsDevice, nullptr);
    }
    // The handlers stay for the rest of this process: give the signals back.
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) std::signal(signal, SIG_DFL);
}

// A termination signal that comes while a step of start-up runs ends the
// program once that step ends, through the same shutdown: the steps after
// it never run, so a game that was not built yet is never built, and saves
// nothing. One that came before the start ends it before the window.
TEST(Program, ATerminationSignalDuringStartUpSkipsTheStepsAfterIt)
{
    // As main does, before anything else.
    PlatformCatchTerminationSignals();
    // Each case names the step whose end raises SIGTERM and the steps expected to have started
    // before the program ends.
    struct Case {
        int raisedAfter;  // the step whose end raises it; -1: before the start
        std::vector<StartupStep> steps;
    };
    // Raised before the start, no step runs. After kWindow, only that step runs. After
    // kStartScene, the three steps up to it run, yet there is still no save because the game was
    // never built.
    const Case cases[] = {
        {-1, {}},
        {int(StartupStep::kWindow), {StartupStep::kWindow}},
        {int(StartupStep::kStartScene), {StartupStep::kWindow, StartupStep::kEngine, StartupStep::kStartScene}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raisedAfter);
        ProgramRun run;
        std::vector<StartupStep> steps;
        ProgramRun::onStartupStep = [&](StartupStep step) {
            steps.push_back(step);
            // int(step) never equals -1, so the first case raises only before Run.
            if (int(step) == c.raisedAfter) std::raise(SIGTERM);
        };
        // Raised before Run. The test relies on the handlers installed above to keep this signal
        // from ending the test process.
        if (c.raisedAfter < 0) std::raise(SIGTERM);
        const int savesBefore = DFGame::GetSaveCount();
        EXPECT_EQ(run.Run(), 0);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(DFGame::GetSaveCount(), savesBefore);
        EXPECT_EQ(ProgramRun::prompts, 0);
        EXPECT_EQ(g_SceneEditor, nullptr);
        EXPECT_EQ(g_GraphicsDevice, nullptr);
        // The engine services must be gone too.
        EXPECT_EQ(g_EngineServices, nullptr);
    }
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) std::signal(signal, SIG_DFL);
}

// A settings file that some editor began with a byte-order mark keeps the
// player's values across a run: they are read, and nothing rewrites them.
TEST(Program, SettingsBehindAByteOrderMarkKeepTheirValuesAcrossARun)
{
    ProgramRun run(2, 0);
    // The settings file prepared for the run is read whole and rewritten with the UTF-8 byte-order
    // mark in front.
    const std::string path = SettingsFilePath();
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text = "\xEF\xBB\xBF" + std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    int layout = 0;
    bool fullscreen = true;
    ProgramRun::onPass = [&](int pass) {
        if (pass != 3) return;
        layout = g_AppWindow.GetLayoutIndex();
        fullscreen = g_AppWindow.IsFullscreen();
        PlatformPushCloseRequest(MainWindow());
    };
    EXPECT_EQ(run.Run(), 0);
    // Layout 2 and the windowed state must still be read through the mark.
    EXPECT_EQ(layout, 2);
    EXPECT_FALSE(fullscreen);
    std::ifstream in(path, std::ios::binary);
    // The file must be byte for byte what was written, mark included, so the run rewrote nothing.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

TEST(Program, CloseBeforeTheGameExistsDestroysTheWindow)
{
    ProgramRun run;
    int lastPass = 0;
    ProgramRun::onPass = [&](int pass) {
        lastPass = pass;
        // Closing on pass 1, before the host exists, ends the loop at once without a prompt or a
        // save.
        if (pass == 1) PlatformPushCloseRequest(MainWindow());
    };
    const int savesBefore = DFGame::GetSaveCount();
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(lastPass, 1);
    EXPECT_EQ(ProgramRun::prompts, 0);
    EXPECT_EQ(DFGame::GetSaveCount(), savesBefore);
    EXPECT_EQ(g_CameraKV, nullptr);
    EXPECT_EQ(g_GraphicsDevice, nullptr);
}

TEST(Program, ASecondShutdownRequestOnlyQuits)
{
    ProgramRun run;
    int lastPass = 0;
    ProgramRun::onPass = [&](int pass) {
        lastPass = pass;
        if (pass == 4) {
            // The quit prompt's answer arriving twice.
            PostMessage(MainWindow(), WM_DESTROY, 0, 0);
            PostMessage(MainWindow(), WM_DESTROY, 0, 0);
        }
    };
    const int savesBefore = DFGame::GetSaveCount();
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(lastPass, 4);
    // Only one save despite two WM_DESTROY messages, and pass 4 is the last pass.
    EXPECT_EQ(DFGame::GetSaveCount(), savesBefore + 1);
}

TEST(Program, DeclinedQuitPromptKeepsRunning)
{
    ProgramRun run;
    // The first prompt is answered no, so the close request on pass 3 leaves the game running.
    ProgramRun::promptAnswer = IDNO;
    int lastPass = 0;
    ProgramRun::onPass = [&](int pass) {
        lastPass = pass;
        if (pass == 3) PlatformPushCloseRequest(MainWindow());
        if (pass == 6) {
            // Switched before the second close request so that this prompt is answered yes.
            ProgramRun::promptAnswer = IDYES;
            PlatformPushCloseRequest(MainWindow());
        }
    };
    EXPECT_EQ(run.Run(), 0);
    // Two prompts, one for each close request.
    EXPECT_EQ(ProgramRun::prompts, 2);
    EXPECT_EQ(lastPass, 6);
}

TEST(Program, MinimisedOrInactiveTheLoopSleepsWithoutUpdatingOrDrawing)
{
    ProgramRun run;
    // Set to Minimised or Inactive just before the event that idles the loop, and set back to
    // Running in onSleep just before the event that wakes it.
    enum { Running, Minimised, Inactive } phase = Running;
    std::vector<int> sleeps;
    int passesWhileIdle = 0;
    int updatesAtIdle = 0;
    bool pausedWhileInactive = false;
    bool playingAtStart = false, playingAgain = false;
    SoundEffect* sound = nullptr;
    WriteTestWave("loop.wav");
    AudioSetOpenMode(AudioOpenMode::Loopback);
    ProgramRun::onPass = [&](int pass) {
        // Must stay zero: while idle, the loop only sleeps and runs no pass.
        if (phase != Running) ++passesWhileIdle;
        if (pass == 3) {
            sound = new SoundEffect("loop.wav", "", nullptr, 1);
            sound->Play(true, nullptr);
            playingAtStart = sound->IsPlaying();
        } else if (pass == 4) {
            phase = Minimised;
            // Noted before the minimise; every sleep checks that the world's update count has not
            // moved.
            updatesAtIdle = World()->GetUpdateCount();
            PostMessage(MainWindow(), WM_SIZE, SIZE_MINIMIZED, 0);
        } else if (pass == 5) {
            phase = Inactive;
            updatesAtIdle = World()->GetUpdateCount();
            PlatformPushFocus(MainWindow(), false);
        } else if (pass == 7) {
            playingAgain = sound->IsPlaying();
            delete sound;
            PlatformPushCloseRequest(MainWindow());
        }
    };
    ProgramRun::onSleep = [&](int ms) {
        sleeps.push_back(ms);
        EXPECT_EQ(World()->GetUpdateCount(), updatesAtIdle);
        if (phase == Inactive) pausedWhileInactive = sound->IsPlaying() == false;
        // Three sleeps per idle phase. The third sleep ends the minimised phase with a restore,
        // and the sixth ends the inactive phase by giving focus back.
        if (sleeps.size() == 3) {
            // Restored: the next pass is the fifth.
            PostMessage(MainWindow(), WM_SIZE, SIZE_RESTORED, 0);
            phase = Running;
        } else if (sleeps.size() == 6) {
            PlatformPushFocus(MainWindow(), true);
            phase = Running;
        }
    };
    EXPECT_EQ(run.Run(), 0);
    // Six sleeps of 100 ms each: three minimised and three inactive.
    EXPECT_EQ(sleeps, std::vector<int>(6, 100));
    EXPECT_EQ(passesWhileIdle, 0);
    // Focus loss paused the playing sound through the sound manager; focus resumed it.
    EXPECT_TRUE(playingAtStart);
    EXPECT_TRUE(pausedWhileInactive);
    EXPECT_TRUE(playingAgain);
}

TEST(Program, AltF4QuitsAndShutsDownOnce)
{
    // Pressed in the very first pass (before the host exists) and during play.
    for (int pressAt : {0, 4}) {
        SCOPED_TRACE(pressAt);
        ProgramRun run;
        int lastPass = 0;
        // Holds Alt and presses F4; neither key is released.
        auto press = [] {
            PlatformPushKey(PlatformKey::LeftAlt, true);
            PlatformPushKey(PlatformKey::F4, true);
        };
        // Passes start at 1, so pressAt 0 goes through onStart instead, and the onPass check for 0
        // never fires.
        if (pressAt == 0) ProgramRun::onStart = press;
        ProgramRun::onPass = [&](int pass) {
            lastPass = pass;
            if (pass == pressAt) press();
        };
        const int savesBefore = DFGame::GetSaveCount();
        EXPECT_EQ(run.Run(), 0);
        EXPECT_EQ(ProgramRun::prompts, 0);
        if (pressAt == 0) {
            // The first pass loads the load screen and quits: no host, no game.
            EXPECT_EQ(lastPass, 1);
            EXPECT_EQ(DFGame::GetSaveCount(), savesBefore);
        } else {
            // The quit takes effect in the pass after the press, so a press on pass 4 ends the run
            // after pass 5.
            EXPECT_EQ(lastPass, pressAt + 1);
            EXPECT_EQ(DFGame::GetSaveCount(), savesBefore + 1);
        }
        EXPECT_EQ(g_Keyboard, nullptr);
        EXPECT_EQ(g_GraphicsDevice, nullptr);
    }
}

namespace {
std::string g_boxText, g_boxCaption;
// Records the text and caption it receives and answers IDOK; it is installed through
// SetMessageBoxHandler.
int CaptureBox(const char* text, const char* caption, unsigned)
{
    g_boxText = text;
    g_boxCaption = caption;
    return IDOK;
}
}  // namespace

TEST(Program, FailedGraphicsStartShowsTheErrorTextAndExits)
{
    ProgramRun run;
    // The last line has no newline: it must still show complete.
    const std::string text = "Direct3D could not start.\r\nUpdate your drivers";
    // A loose media file supplies the error text that the box is expected to end with.
    std::filesystem::create_directories("Testing/Vantrel/Media");
    std::ofstream("Testing/Vantrel/Media/ErrorGraphics.txt", std::ios::binary) << text;
    g_boxText.clear();
    SetMessageBoxHandler(CaptureBox);
    // SDL's dummy driver makes windows but no GL context.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    int passes = 0;
    ProgramRun::onPass = [&](int) { ++passes; };
    const int rc = run.Run();
    // Set back to offscreen for the tests after this one.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_EQ(rc, 0);
    // Start-up fails before any pass runs.
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(g_boxCaption, "Application Error");
    // The box may put text before the file's contents. Only its tail must match, including the
    // last line that lacks a newline.
    ASSERT_GE(g_boxText.size(), text.size());
    EXPECT_EQ(g_boxText.substr(g_boxText.size() - text.size()), text);
    EXPECT_EQ(g_CameraKV, nullptr);
    EXPECT_EQ(g_GraphicsDevice, nullptr);
}

TEST(Program, AltEnterTogglesFullScreenAndBackWithTheSameLayout)
{
    ProgramRun run(1, 0);
    // One snapshot of the window's full-screen flag, present parameters and position.
    struct Seen {
        bool fullscreen;
        UINT windowed, width, height;
        int x, y;
    };
    std::vector<Seen> seen;
    auto record = [&] {
        const D3DPRESENT_PARAMETERS pp = g_AppWindow.GetPresentParameters();
        int x = 0, y = 0;
        GetWindowPosition(MainWindow(), x, y);
        seen.push_back({g_AppWindow.IsFullscreen(), UINT(pp.Windowed), pp.BackBufferWidth, pp.BackBufferHeight, x, y});
    };
    ProgramRun::onPass = [&](int pass) {
        switch (pass) {
        // Pass 3 records windowed and presses Alt+Return. Pass 5 records full screen and releases
        // Return. Pass 6 presses Return again with Alt still down, and pass 8 records the result
        // and closes.
        case 3:
            record();
            PlatformPushKey(PlatformKey::LeftAlt, true);
            PlatformPushKey(PlatformKey::Return, true);
            break;
        case 5:
            record();
            PlatformPushKey(PlatformKey::Return, false);
            break;
        case 6: PlatformPushKey(PlatformKey::Return, true); break;
        case 8:
            record();
            PlatformPushKey(PlatformKey::Return, false);
            PlatformPushKey(PlatformKey::LeftAlt, false);
            PlatformPushCloseRequest(MainWindow());
            break;
        default: break;
        }
    };
    EXPECT_EQ(run.Run(), 0);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].fullscreen);
    EXPECT_EQ(seen[0].windowed, 1u);
    EXPECT_TRUE(seen[1].fullscreen);
    EXPECT_EQ(seen[1].windowed, 0u);
    // Full screen keeps the layout's back buffer, scaled to the screen.
    EXPECT_EQ(seen[1].width, 800u);
    EXPECT_EQ(seen[1].height, 600u);
    EXPECT_FALSE(seen[2].fullscreen);
    EXPECT_EQ(seen[2].windowed, 1u);
    EXPECT_EQ(seen[2].width, 800u);
    // Back in a window, it returns to the position it had before going full screen.
    EXPECT_EQ(seen[2].x, seen[0].x);
    EXPECT_EQ(seen[2].y, seen[0].y);
}

TEST(Program, ReleasingAWindowsKeyMinimisesAFullScreenWindow)
{
    ProgramRun run(1, 1);
    std::vector<int> states;
    bool minimisedWhileIdle = false;
    ProgramRun::onPass = [&](int pass) {
        states.push_back(g_AppWindow.GetWindowState());
        // The Windows key is pressed on pass 3 and released on pass 6.
        if (pass == 3) PlatformPushKey(PlatformKey::LeftWindows, true);
        if (pass == 6) PlatformPushKey(PlatformKey::LeftWindows, false);
        if (pass == 9) PlatformPushCloseRequest(MainWindow());
    };
    // The minimise makes the loop sleep. Each sleep notes the state and posts a restore, so the
    // loop goes on to pass 9.
    ProgramRun::onSleep = [&](int) {
        minimisedWhileIdle = g_AppWindow.GetWindowState() == WINDOW_MINIMIZED;
        PostMessage(MainWindow(), WM_SIZE, SIZE_RESTORED, 0);
    };
    EXPECT_EQ(run.Run(), 0);
    ASSERT_GE(states.size(), 7u);
    // Held for three passes: nothing happens.
    EXPECT_EQ(states[3], WINDOW_RESTORED);
    EXPECT_EQ(states[5], WINDOW_RESTORED);
    EXPECT_TRUE(minimisedWhileIdle);
}

TEST(Program, PassesWithoutATickOnlyDrawUnlessARedrawIsForced)
{
    ProgramRun run;
    ProgramRun::clockStep = 0;  // time stands still: no step is ever due
    std::vector<int> formUpdates;
    ProgramRun::onPass = [&](int pass) {
        // Recorded at the start of the hook, so formUpdates[4] is pass 5, the first pass after the
        // colour change posted on pass 4.
        formUpdates.push_back(g_UIFormManager->GetUpdateCount());
        if (pass == 4) PostMessage(MainWindow(), WM_SYSCOLORCHANGE, 0, 0);
        if (pass == 7) PostMessage(MainWindow(), WM_DESTROY, 0, 0);
    };
    EXPECT_EQ(run.Run(), 0);
    // Only the pass after the colour change updated (start-up stage 0 with it).
    EXPECT_EQ(formUpdates, (std::vector<int>{0, 0, 0, 0, 1, 1, 1}));
}

TEST(Program, WithoutPacedPresentsPassesWithoutAStepSleepInsteadOfDrawingAgain)
{
    ProgramRun run;
    ProgramRun::clockStep = 0;  // time stands still: no step is ever due
    std::vector<uint64_t> clears;
    std::vector<int> sleeps;
    ProgramRun::onPass = [&](int pass) {
        // Turned off in pass 1, after that pass has drawn, so passes 2 to 7 run without pacing.
        if (pass == 1) g_GraphicsDevice->SimulatePresentPacing(false);
        // A running total of clears; an unchanged value means the pass drew nothing.
        clears.push_back(g_GraphicsDevice->Calls().clear);
        if (pass == 4) PostMessage(MainWindow(), WM_SYSCOLORCHANGE, 0, 0);
        if (pass == 7) PostMessage(MainWindow(), WM_DESTROY, 0, 0);
    };
    ProgramRun::onSleep = [&](int ms) { sleeps.push_back(ms); };
    EXPECT_EQ(run.Run(), 0);
    // The first pass draws the first picture and the forced redraw after the
    // colour change draws again; every other pass draws nothing.
    ASSERT_EQ(clears.size(), 7u);
    EXPECT_GT(clears[0], 0u);
    EXPECT_EQ(clears[3], clears[0]);
    EXPECT_GT(clears[4], clears[3]);
    EXPECT_EQ(clears[6], clears[4]);
    // Each of those passes slept until the next step was due: a whole step
    // (16.7 ms) here, as no time passes.
    EXPECT_EQ(sleeps, std::vector<int>(5, 17));
}

TEST(Program, LosingTheActivationInFullScreenMinimisesAndPauses)
{
    ProgramRun run(1, 1);
    WriteTestWave("loop.wav");
    AudioSetOpenMode(AudioOpenMode::Loopback);
    SoundEffect* sound = nullptr;
    bool minimised = false, paused = false;
    ProgramRun::onPass = [&](int pass) {
        if (pass == 3) {
            sound = new SoundEffect("loop.wav", "", nullptr, 1);
            sound->Play(true, nullptr);
            // Focus stays; only the application is deactivated.
            PostMessage(MainWindow(), WM_ACTIVATEAPP, 0, 0);
        }
        if (pass == 5) {
            delete sound;
            PostMessage(MainWindow(), WM_DESTROY, 0, 0);
        }
    };
    // The deactivation has minimised the window and paused the sound. This sleep notes both, then
    // restores and reactivates so the loop reaches pass 5.
    ProgramRun::onSleep = [&](int) {
        minimised = g_AppWindow.GetWindowState() == WINDOW_MINIMIZED;
        paused = !sound->IsPlaying();
        PostMessage(MainWindow(), WM_SIZE, SIZE_RESTORED, 0);
        PostMessage(MainWindow(), WM_ACTIVATEAPP, 1, 0);
    };
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(minimised);
    EXPECT_TRUE(paused);
}

TEST(Program, MaximisingUsesTheDesktopLayoutAndRestoringGoesBack)
{
    // Layout 0 from the settings: restoring must come back to it, not to the
    // default layout.
    ProgramRun run(0, 0);
    std::vector<std::pair<int, UINT>> seen;  // layout index, back-buffer width
    int maximisedBeforeHost = -1;
    // Posted before the first pass, while no host exists.
    ProgramRun::onStart = [&] { PostMessage(MainWindow(), WM_SIZE, SIZE_MAXIMIZED, 0); };
    ProgramRun::onPass = [&](int pass) {
        // Read at the start of each pass, so it reflects the messages handled before that pass.
        const D3DPRESENT_PARAMETERS pp = g_AppWindow.GetPresentParameters();
        if (pass == 1) {
            // Without a host only the state is recorded.
            maximisedBeforeHost = g_AppWindow.GetWindowState();
            seen.emplace_back(g_AppWindow.GetLayoutIndex(), pp.BackBufferWidth);
            PostMessage(MainWindow(), WM_SIZE, SIZE_RESTORED, 0);
        }
        // With the host present, maximising switches to layout 5, whose back buffer is the desktop
        // size, as seen on pass 4.
        if (pass == 3) PostMessage(MainWindow(), WM_SIZE, SIZE_MAXIMIZED, 0);
        if (pass == 4) {
            seen.emplace_back(g_AppWindow.GetLayoutIndex(), pp.BackBufferWidth);
            PostMessage(MainWindow(), WM_SIZE, SIZE_RESTORED, 0);
        }
        if (pass == 5) {
            seen.emplace_back(g_AppWindow.GetLayoutIndex(), pp.BackBufferWidth);
            PostMessage(MainWindow(), WM_DESTROY, 0, 0);
        }
    };
    EXPECT_EQ(run.Run(), 0);
    const IntSize desktop = LayoutSizeFromIndex(5);
    EXPECT_EQ(maximisedBeforeHost, WINDOW_MAXIMIZED);
    ASSERT_EQ(seen.size(), 3u);
    // Layout 0 has a 640-wide back buffer both before the maximise and after the restore.
    EXPECT_EQ(seen[0], std::make_pair(0, 640u));
    EXPECT_EQ(seen[1], std::make_pair(5, UINT(desktop.width)));
    EXPECT_EQ(seen[2], std::make_pair(0, 640u));
    // The layout to restore to stays 0 after the run.
    EXPECT_EQ(g_AppWindow.GetRestoreLayoutIndex(), 0);
}
