// The program's frame costs, on SDL's offscreen driver.
//
// BM_StartSceneProgram runs the whole program (WinMain with the real clock)
// on the loose media folders (no packed archive) and OpenAL's null output
// until the start scene (the splash over its backdrop) has run for a while, and
// reports for the steady state:
//  - cpu_per_tick_us: CPU time of the main thread per fixed step, next to
//    tick_us, the step's length; core_share is their ratio (the share of one
//    core the main thread keeps busy at the tick rate); process_core_share
//    is the same for all threads (the GL driver rasterises on its own);
//  - passes_per_tick: loop passes per step (1 when no pass spins);
//  - allocs_per_tick: heap allocations in the whole process per step,
//    driver and audio threads included (bench/support/CountingAllocator);
//    on as many untimed ticks after the measured ones, the same told apart by
//    call stack: driver_allocs_per_tick (inside the graphics driver),
//    openal_allocs_per_tick (through OpenAL Soft) and own_allocs_per_tick
//    (the program's own); with VANTREL_ALLOC_TRACE=<file> the call stacks of
//    the program's own over those ticks go to that file;
//  - start_scene_frame_ms: from entering WinMain to the end of the first
//    pass that presents the start scene: the pass whose update loaded it
//    (and built the game on it) behind the load screen, then drew it.
//
// BM_NewPlayerReplay plays the new player's recorded game
// (tests/game/replays/new_player.vtr: the splash with its attract demos, the
// menus, mission 1 flown to a win, a challenge lost to game over) through the
// replay harness on the packed media, and counts the heap allocations of
// every pass after the start-up, told apart by their call stacks: those
// inside the graphics driver, those through OpenAL Soft, and the program's
// own. Counters per pass: own_allocs_in_play (passes in which a game is
// played: mission or challenge), own_allocs_elsewhere (splash, attract demos,
// menus), own_allocs_in_play_after_first_minute (play passes after the first
// minute of play), own_allocs_in_steady_play (those of them that began in
// play: without the pass that starts a game and loads its level), and
// driver_allocs and openal_allocs over all passes; passes_in_play and
// passes_elsewhere. With VANTREL_ALLOC_TRACE=<file> the
// call stacks of the program's own allocations go to that file, filed under
// the part of the replay they were made in. With
// VANTREL_BENCH_MAIN_CPU=1 no call stack is walked (the allocations are not
// told apart: all count as the program's own) and main_cpu_ms_in_play and
// main_cpu_ms_elsewhere give the main thread's CPU time per pass; run with
// SDL_VIDEODRIVER=x11 it draws into a window of the X server in DISPLAY.
//
// BM_EngineIdlePass is the call overhead of one pass of our main loop without
// a tick when nothing is loaded, drawing the idle frame (clear, begin, end,
// present) every time, as a pass does when the window asks for a repaint
// (a pass that neither ticks nor repaints is skipped where presents are not
// paced, and would measure nothing). Next to it BM_BareSdlGlClearSwap, a
// bare SDL + GL clear-and-swap loop: the same work.
#include <SDL.h>
#include <SDL_opengl.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/AppWindow.h"
#include "app/EngineServices.h"
#include "app/GameReplay.h"
#include "game/TestDriftfold.h"
#include "game/shell/DFGame.h"
#include "app/SceneEditor.h"
#include "app/WindowProcedure.h"
#include "core/FrameTimer.h"
#include "app/WinMain.h"
#include "core/RegistrySettings.h"
#include "core/ScopedSingleton.h"
#include "platform/HeapPolicy.h"
#include "platform/Window.h"
#include "support/CountingAllocator.h"
#include "support/ScratchFolder.h"

namespace {
void UseOffscreenDriver() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }

double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The media the build generated next to the program.
std::filesystem::path GeneratedMedia()
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    return std::filesystem::path(std::string(self, size_t(n))).parent_path().parent_path() / "run" / "Testing";
}

// One run of the program: warm-up ticks first, then the measured ticks.
struct ProgramProbe {
    static constexpr int kWarmUpTicks = 120;
    static constexpr int kMeasuredTicks = 300;
    static constexpr int kAttributedTicks = 300;

    double entered = 0;
    double startSceneFrame = -1;
    int ticks = 0;
    int passes = 0;
    int measuredPasses = 0;
    double cpuStart = 0, cpuEnd = 0, wallStart = 0, wallEnd = 0, processStart = 0, processEnd = 0;
    uint64_t allocStart = 0, allocEnd = 0;
    // Over the attributed ticks: all, the driver's and OpenAL's.
    uint64_t attributedAll = 0, attributedDriver = 0, attributedOpenal = 0;
    bool measured = false, done = false;
    FILE* trace = nullptr;

    void AfterPass(int pass)
    {
        if (startSceneFrame < 0 && g_SceneEditor && g_SceneEditor->GetScene())
            startSceneFrame = WallSeconds() - entered;
        ++passes;
        if (g_FrameTimer && g_FrameTimer->IsTick()) ++ticks;
        if (ticks == kWarmUpTicks && cpuStart == 0) {
            cpuStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            processStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            wallStart = WallSeconds();
            allocStart = HeapAllocationCount();
            measuredPasses = 0;
            return;
        }
        if (cpuStart != 0 && !measured) ++measuredPasses;
        if (!measured && ticks == kWarmUpTicks + kMeasuredTicks) {
            cpuEnd = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            processEnd = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            wallEnd = WallSeconds();
            allocEnd = HeapAllocationCount();
            measured = true;
            // Untimed: each allocation now walks its call stack.
            StartDriverAttribution();
            if (trace) StartAllocationTrace();
            attributedAll = HeapAllocationCount();
            attributedDriver = DriverAllocationCount();
            attributedOpenal = AudioLibraryAllocationCount();
            return;
        }
        if (measured && !done && ticks == kWarmUpTicks + kMeasuredTicks + kAttributedTicks) {
            attributedAll = HeapAllocationCount() - attributedAll;
            attributedDriver = DriverAllocationCount() - attributedDriver;
            attributedOpenal = AudioLibraryAllocationCount() - attributedOpenal;
            StopDriverAttribution();
            if (trace) StopAllocationTrace(trace);
            done = true;
            PostMessage(g_AppWindow.GetHwnd(), WM_DESTROY, 0, 0);
        }
    }
};

// Makes the run's folder the program's: the default font next to it (where
// its screens look for it), its current folder and its settings and data
// folders. Returns the folder that was current.
std::filesystem::path EnterRunFolder(const std::filesystem::path& folder, const std::filesystem::path& media)
{
    std::filesystem::copy_file(media.parent_path() / "arial.kft", folder / "arial.kft");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    return previous;
}

ProgramProbe* g_probe = nullptr;

// The program's main sets the heap up first thing, before any thread
// starts; the programs run here in the benchmark's process get the same.
[[maybe_unused]] const bool g_heapReserved = (ReserveHeapAhead(kMostHeapAhead), true);

void BM_StartSceneProgram(benchmark::State& state)
{
    UseOffscreenDriver();
    // OpenAL's null output: the mixer runs on its own thread as on a sound card.
    setenv("ALSOFT_DRIVERS", "null", 1);
    const std::filesystem::path media = GeneratedMedia();
    if (!std::filesystem::exists(media / "Vantrel/Media/Scenes/DFScene30.KSF")) {
        state.SkipWithError("no generated media next to the program");
        return;
    }
    const ScratchFolder scratch("vantrel-bench-frame");
    const std::filesystem::path& folder = scratch.path;
    if (folder.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    std::filesystem::copy(media, folder / "Testing", std::filesystem::copy_options::recursive);
    const std::filesystem::path previous = EnterRunFolder(folder, media);
    DWORD value = 0;
    int missing = 0;
    RegistryKey key = RegistryReadDword("Software\\Quenmire\\Vantrel", "LayoutSize", value, missing);
    RegistryWriteDword(key, "LayoutSize", 1);
    RegistryWriteDword(key, "Fullscreen", 0);
    RegistryClose(key);

    static const MainLoopHooks hooks{{}, [](int pass) { g_probe->AfterPass(pass); }, nullptr};
    double cpu = 0, process = 0, wall = 0, allocs = 0, passes = 0, startSceneFrame = 0;
    double attributedAll = 0, attributedDriver = 0, attributedOpenal = 0;
    int runs = 0;
    for (auto _ : state) {
        ProgramProbe probe;
        probe.trace = AllocationTraceFile();
        g_probe = &probe;
        SetMainLoopHooks(&hooks);
        probe.entered = WallSeconds();
        WinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOW);
        SetMainLoopHooks(nullptr);
        g_probe = nullptr;
        if (probe.trace) std::fclose(probe.trace);
        if (!probe.done) {
            state.SkipWithError("the program ended before the measured ticks");
            break;
        }
        cpu += probe.cpuEnd - probe.cpuStart;
        process += probe.processEnd - probe.processStart;
        wall += probe.wallEnd - probe.wallStart;
        allocs += double(probe.allocEnd - probe.allocStart);
        passes += probe.measuredPasses;
        startSceneFrame += probe.startSceneFrame;
        attributedAll += double(probe.attributedAll);
        attributedDriver += double(probe.attributedDriver);
        attributedOpenal += double(probe.attributedOpenal);
        ++runs;
    }
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
    if (runs == 0) return;
    const double ticks = double(ProgramProbe::kMeasuredTicks) * runs;
    state.counters["cpu_per_tick_us"] = cpu / ticks * 1e6;
    state.counters["tick_us"] = wall / ticks * 1e6;
    state.counters["core_share"] = cpu / wall;
    state.counters["process_core_share"] = process / wall;
    state.counters["passes_per_tick"] = passes / ticks;
    state.counters["allocs_per_tick"] = allocs / ticks;
    const double attributedTicks = double(ProgramProbe::kAttributedTicks) * runs;
    state.counters["driver_allocs_per_tick"] = attributedDriver / attributedTicks;
    state.counters["openal_allocs_per_tick"] = attributedOpenal / attributedTicks;
    state.counters["own_allocs_per_tick"] = (attributedAll - attributedDriver - attributedOpenal) / attributedTicks;
    state.counters["start_scene_frame_ms"] = startSceneFrame / runs * 1e3;
}
BENCHMARK(BM_StartSceneProgram)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's own allocations per pass in each part of the replay.
struct ReplayAllocations {
    uint64_t all = 0, driver = 0, openal = 0;
    uint64_t ownInPlay = 0, ownElsewhere = 0, ownInPlayLater = 0, ownSteady = 0;
    int passesInPlay = 0, passesElsewhere = 0, passesInPlayLater = 0, passesSteady = 0;
    bool wasPlaying = false;
    uint64_t lastAll = 0, lastDriver = 0, lastOpenal = 0;
    // The main thread's CPU seconds, in play and elsewhere.
    double cpuInPlay = 0, cpuElsewhere = 0, lastCpu = 0;
    bool counting = false;
    // Call stacks walked to tell the allocations apart (which costs the main
    // thread far more than the pass itself).
    bool attributing = std::getenv("VANTREL_BENCH_MAIN_CPU") == nullptr;

    // After a pass: what it allocated, filed under the part it belongs to.
    void AfterPass()
    {
        if (!counting) {
            // The driver is loaded by the first pass: attribution starts then.
            if (attributing) StartDriverAttribution();
            counting = true;
            Mark();
            return;
        }
        const uint64_t allNow = HeapAllocationCount(), driverNow = DriverAllocationCount(),
                       openalNow = AudioLibraryAllocationCount();
        const uint64_t own = (allNow - lastAll) - (driverNow - lastDriver) - (openalNow - lastOpenal);
        all += allNow - lastAll;
        driver += driverNow - lastDriver;
        openal += openalNow - lastOpenal;
        const TestDriftfold* running = GetRunningGame();
        const bool playing = running && running->GetGame() && running->GetGame()->IsPlaying();
        const double cpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - lastCpu;
        (playing ? cpuInPlay : cpuElsewhere) += cpu;
        if (playing) {
            ownInPlay += own;
            ++passesInPlay;
            if (passesInPlay > kFirstMinute) {
                ownInPlayLater += own;
                ++passesInPlayLater;
                // Steady: not the pass that starts a game (and loads its level).
                if (wasPlaying) {
                    ownSteady += own;
                    ++passesSteady;
                }
            }
        } else {
            ownElsewhere += own;
            ++passesElsewhere;
        }
        wasPlaying = playing;
        // A trace files the next pass under the part this one ended in.
        SetAllocationTraceLabel(!playing                           ? "elsewhere"
                                    : passesInPlay >= kFirstMinute ? "in play after the first minute"
                                                                   : "in play, first minute");
        Mark();
    }
    void Mark()
    {
        lastAll = HeapAllocationCount();
        lastDriver = DriverAllocationCount();
        lastOpenal = AudioLibraryAllocationCount();
        lastCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    }
    static constexpr int kFirstMinute = 60 * 60;
};

void BM_NewPlayerReplay(benchmark::State& state)
{
    UseOffscreenDriver();
    const std::filesystem::path media = GeneratedMedia();
    GameRecording recording;
    const std::string path = std::string(VANTREL_SOURCE_DIR) + "/tests/game/replays/new_player.vtr";
    if (!std::filesystem::exists(media.parent_path() / "VTMedia.kzf") || !LoadGameRecording(path.c_str(), recording)) {
        state.SkipWithError("no packed media next to the program, or no recording");
        return;
    }
    const ScratchFolder scratch("vantrel-bench-replay");
    const std::filesystem::path& folder = scratch.path;
    if (folder.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    std::filesystem::copy_file(media.parent_path() / "VTMedia.kzf", folder / "VTMedia.kzf");
    const std::filesystem::path previous = EnterRunFolder(folder, media);
    ReplayAllocations counts;
    FILE* trace = AllocationTraceFile();
    for (auto _ : state) {
        counts = ReplayAllocations();
        bool traced = false;
        ReplayGame(recording, [&](int) {
            counts.AfterPass();
            if (trace && !traced) {
                StartAllocationTrace();
                traced = true;
            }
        });
        StopDriverAttribution();
        if (trace) {
            StopAllocationTrace(trace);
            std::fclose(trace);
            trace = nullptr;
        }
    }
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
    const auto per = [](uint64_t n, int passes) { return passes ? double(n) / passes : 0.0; };
    const int passes = counts.passesInPlay + counts.passesElsewhere;
    state.counters["own_allocs_in_play"] = per(counts.ownInPlay, counts.passesInPlay);
    state.counters["own_allocs_in_play_after_first_minute"] = per(counts.ownInPlayLater, counts.passesInPlayLater);
    state.counters["own_allocs_in_steady_play"] = per(counts.ownSteady, counts.passesSteady);
    state.counters["own_allocs_elsewhere"] = per(counts.ownElsewhere, counts.passesElsewhere);
    state.counters["driver_allocs"] = per(counts.driver, passes);
    state.counters["openal_allocs"] = per(counts.openal, passes);
    state.counters["main_cpu_ms_in_play"] = per(uint64_t(counts.cpuInPlay * 1e6), counts.passesInPlay) / 1e3;
    state.counters["main_cpu_ms_elsewhere"] = per(uint64_t(counts.cpuElsewhere * 1e6), counts.passesElsewhere) / 1e3;
    state.counters["passes_in_play"] = counts.passesInPlay;
    state.counters["passes_elsewhere"] = counts.passesElsewhere;
}
BENCHMARK(BM_NewPlayerReplay)->Iterations(1)->Unit(benchmark::kSecond);

void BM_EngineIdlePass(benchmark::State& state)
{
    UseOffscreenDriver();
    AppWindow& app = g_AppWindow;
    app = AppWindow();
    app.SetLayoutSize(1);
    HWND window = CreateAppWindow("bench", 800, 600, false, false, MainWndProc);
    app.SetHwnd(window);
    if (!window || !InitGraphics()) {
        state.SkipWithError("no window or device");
        ReleaseWindow(window);
        return;
    }
    StartupEngine();
    ShowWindow(window, SW_SHOW);
    // ShutdownGraphics deletes it, as it does the program's; the scope then has nothing left to delete.
    const ScopedSingleton<FrameTimer> frameTimer(g_FrameTimer);
    MSG msg;
    const uint64_t clears = g_GraphicsDevice->Calls().clear;
    for (auto _ : state) {
        while (PeekMessage(msg)) DispatchMessage(msg);
        // The window asks for its picture again, as an expose event would.
        app.SetRepaint(true, false);
        RunFrame(false, float(g_FrameTimer->GetFps()));
        app.SetRepaint(false, false);
    }
    // 1 when every pass drew its frame, as the bare loop does.
    state.counters["clears_per_pass"] = double(g_GraphicsDevice->Calls().clear - clears) / double(state.iterations());
    ShutdownEngine();
    ShutdownGraphics();
    ClearMessageQueue();
    ReleaseWindow(window);
    PlatformQuitVideo();
}
BENCHMARK(BM_EngineIdlePass)->Unit(benchmark::kMicrosecond);

void BM_BareSdlGlClearSwap(benchmark::State& state)
{
    UseOffscreenDriver();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no video");
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 800, 600, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        state.SkipWithError("no GL context");
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return;
    }
    SDL_GL_SetSwapInterval(0);
    glViewport(0, 0, 800, 600);
    SDL_Event event;
    for (auto _ : state) {
        while (SDL_PollEvent(&event)) {
        }
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK(BM_BareSdlGlClearSwap)->Unit(benchmark::kMicrosecond);
}  // namespace
