// Process entry: hands over to the program's WinMain-style entry.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/EngineServices.h"
#include "app/GameReplay.h"
#include "app/ProgramMedia.h"
#include "app/TerminationSignalsFirst.h"
#include "app/WinMain.h"
#include "core/MemoryFile.h"
#include "core/PathResolver.h"
#include "game/TestDriftfold.h"
#include "game/shell/DFGame.h"
#include "platform/AtomicFile.h"
#include "platform/AudioDevice.h"
#include "platform/HeapPolicy.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/TerminationSignals.h"
#include "platform/Window.h"
#include "ui/UIForm.h"

namespace {
// Tests only: VANTREL_TEST_HOLD_START=<file> holds the start among the
// program's constructors, before main: the file is made, and the start goes
// on once a termination signal has come (or after a minute).
[[gnu::constructor]] void HoldStartForTests()
{
    const char* file = std::getenv("VANTREL_TEST_HOLD_START");
    if (!file || !*file) return;
    if (const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); fd >= 0) close(fd);
    for (int waited = 0; waited < 60000 && !PlatformTerminationRequested(); ++waited) {
        const timespec millisecond{0, 1000000};
        nanosleep(&millisecond, nullptr);
    }
}

int ConfirmEveryBox(const char*, const char*, unsigned type) { return (type & 0xF) == MB_YESNO ? IDYES : IDOK; }

bool TestSwitch(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value == '1';
}

// Tests and benchmarks only: where the start-up times go (null: nowhere)
// and whether the run ends at the splash screen; read once in main.
FILE* g_startupTimes = nullptr;
bool g_exitAtSplash = false;

double ClockSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A line "<step> <seconds> <cpu seconds>": the monotonic clock's time now and
// the CPU time the main thread has used so far.
void NoteStartupTime(const char* step)
{
    if (!g_startupTimes) return;
    std::fprintf(g_startupTimes, "%s %.6f %.6f\n", step, ClockSeconds(CLOCK_MONOTONIC),
                 ClockSeconds(CLOCK_THREAD_CPUTIME_ID));
    std::fflush(g_startupTimes);
}

void NoteStartupStep(StartupStep step)
{
    static constexpr const char* kNames[] = {"window", "engine", "media", "game"};
    NoteStartupTime(kNames[int(step)]);
}

// After each pass: the first frame that showed the load screen, and the
// first that showed the splash screen (which ends the run when asked).
void AfterStartupPass(int)
{
    static bool loadScreenSeen = false;
    if (!loadScreenSeen && g_LoadScreenForm && g_LoadScreenForm->IsVisible()) {
        loadScreenSeen = true;
        NoteStartupTime("loadscreen");
    }
    const TestDriftfold* running = GetRunningGame();
    const UIForm* splash = running && running->GetGame() ? running->GetGame()->GetForm(kFormSplashScreen) : nullptr;
    if (!splash || !splash->IsVisible()) return;
    if (g_startupTimes) {
        NoteStartupTime("splash");
        std::fclose(g_startupTimes);
        g_startupTimes = nullptr;
    }
    if (g_exitAtSplash) RequestShutdown();
}
}  // namespace

int main(int, char**)
{
    // The handlers are in (app/TerminationSignalsFirst.h); SDL is told to keep
    // its own off.
    PlatformCatchTerminationSignals();
    // Tests and benchmarks only: the monotonic time at which each step of
    // start-up ended, a line each, from entering main to the first frame of
    // the splash screen.
    if (const char* times = std::getenv("VANTREL_TEST_STARTUP_TIMES"); times && *times) {
        g_startupTimes = std::fopen(times, "w");
        NoteStartupTime("main");
    }
    // Start-up writes tens of megabytes of new blocks: the heap grows for
    // them at once, in huge pages.
    ReserveHeapAhead(kMostHeapAhead);
    // Tests only: answer every message box with yes (or OK), so that no
    // platform box waits for anybody at the screen.
    if (TestSwitch("VANTREL_TEST_CONFIRM")) SetMessageBoxHandler(ConfirmEveryBox);
    // The media are found next to the program, wherever it is started from.
    if (const std::string folder = PlatformProgramFolder(); !folder.empty()) SetMediaRoot(ProgramMediaFolder(folder));
    // Tests and benchmarks only: the sound output to open ("loopback" renders
    // nothing unless asked, "fail" opens none). A replay always plays on the
    // loopback output, rendered pass by pass.
    if (const char* audio = std::getenv("VANTREL_TEST_AUDIO")) {
        if (std::strcmp(audio, "loopback") == 0) AudioSetOpenMode(AudioOpenMode::Loopback);
        if (std::strcmp(audio, "fail") == 0) AudioSetOpenMode(AudioOpenMode::Fail);
    }
    const char* replay = std::getenv("VANTREL_TEST_REPLAY");
    const char* hashes = std::getenv("VANTREL_TEST_REPLAY_OUT");
    // Tests and benchmarks only: VANTREL_TEST_NO_DRAW=1 plays the replay
    // without drawing it.
    if (replay && hashes) {
        ReplayOptions options;
        options.draw = !TestSwitch("VANTREL_TEST_NO_DRAW");
        return RunReplayFromFiles(replay, hashes, options);
    }
    // The start-up benchmark: quit once the splash screen is on screen.
    g_exitAtSplash = TestSwitch("VANTREL_TEST_EXIT_AT_SPLASH");
    MainLoopHooks hooks;
    hooks.afterPass = AfterStartupPass;
    if (g_startupTimes) hooks.startupStep = NoteStartupStep;
    if (g_exitAtSplash || g_startupTimes) SetMainLoopHooks(&hooks);
    // The program reads no command line.
    return WinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOW);
}
