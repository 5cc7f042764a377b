// The program itself, run as a child process: one instance at a time, a
// clean exit on a close request, and (on an X server of its own) real X11
// windows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProcessSupport.h"
#include "ProgramHarness.h"
#include "app/GameReplay.h"
#include "app/AppWindow.h"
#include "core/MemoryFile.h"
#include "game/shell/DFProfile.h"
#include "game/shell/ProfileFiles.h"
#include "platform/Window.h"
#include "tests/platform/VirtualDisplay.h"

namespace fs = std::filesystem;
using namespace proctest;

namespace {
const char* const kProgram = VANTREL_BINARY_DIR "/run/vantrel";

// Whether the program's start-up record (VANTREL_TEST_STARTUP_TIMES) names
// the step within the limit.
bool StepNotedWithin(const fs::path& times, const std::string& step, std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
        std::ifstream in(times);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(step + " ", 0) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

}  // namespace

TEST(ProgramProcess, SecondInstanceExitsAtOnceWhileTheFirstRuns)
{
    ASSERT_TRUE(fs::exists(kProgram)) << "build the program first";
    ProcessFolder folder;
    Child first = Spawn({folder.LoneProgram(kProgram)}, folder.Env("offscreen"), folder.path);
    const fs::path lock = folder.path / kLockName;
    ASSERT_TRUE(WaitUntilFlocked(lock, std::chrono::seconds(60)));
    // Settings the second copy would have to add its key to: it must leave
    // them as they are, as everything else. The first is done with them once
    // its start-up has passed the start scene.
    ASSERT_TRUE(AppearsWithin(folder.MissingFiles(), std::chrono::seconds(60)));
    const std::string settings = "[Software\\Other]\nValue=dword:00000001\n";
    std::ofstream(folder.SettingsFile(), std::ios::binary) << settings;

    Child second = Spawn({folder.LoneProgram(kProgram)}, folder.Env("offscreen"), folder.path);
    EXPECT_EQ(WaitFor(second, std::chrono::seconds(60)), 0);
    EXPECT_EQ(WaitFor(first, std::chrono::seconds(0)), -1) << "the first instance ended";
    EXPECT_EQ(ReadText(folder.SettingsFile()), settings);

    // A close request (SIGTERM arrives as one) ends the first cleanly.
    kill(first.pid, SIGTERM);
    EXPECT_EQ(WaitFor(first, std::chrono::seconds(60)), 0);
    EXPECT_FALSE(IsFlocked(lock));
}

// Real X11 windows: the test program runs itself on an X server of its own.
TEST(RealWindow, LayoutsGiveTheirClientAreaUnderX11)
{
    if (std::getenv("VANTREL_REAL_WINDOW_CHILD")) {
        for (const auto& [layout, width, height] : {std::tuple{1, 800, 600}, std::tuple{2, 1024, 768}}) {
            SCOPED_TRACE(layout);
            ProgramRun run(layout, 0);
            int client[2] = {}, drawable[2] = {};
            ProgramRun::onPass = [&](int pass) {
                if (pass != 3) return;
                GetClientSize(g_AppWindow.GetHwnd(), client[0], client[1]);
                GetDrawableSize(g_AppWindow.GetHwnd(), drawable[0], drawable[1]);
                PlatformPushCloseRequest(g_AppWindow.GetHwnd());
            };
            EXPECT_EQ(run.Run(), 0);
            EXPECT_EQ(client[0], width);
            EXPECT_EQ(client[1], height);
            EXPECT_EQ(drawable[0], width);
            EXPECT_EQ(drawable[1], height);
        }
        return;
    }
    if (!xtest::HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ProcessFolder folder;
    xtest::VirtualDisplay display("1600x1200x24", folder.path / "xvfb.log");
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start: " << ReadText(folder.path / "xvfb.log");
    std::vector<std::string> env = folder.Env("x11");
    env.push_back("VANTREL_REAL_WINDOW_CHILD=1");
    for (const std::string& entry : display.Environment()) env.push_back(entry);
    // The X11 back end's D-Bus connection keeps its buffers to the end; the
    // same engine code runs leak-checked on the offscreen driver.
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const int status = xtest::RunWithin({self, "--gtest_filter=RealWindow.LayoutsGiveTheirClientAreaUnderX11"}, env,
                                        folder.path, {}, std::chrono::seconds(120));
    EXPECT_EQ(status, 0) << (status < 0 ? "the test on the X server was still running at its limit and was killed"
                                        : "the test on the X server failed");
}

TEST(ProgramProcess, ASecondStartRestoresTheRunningInstance)
{
    ASSERT_TRUE(fs::exists(kProgram)) << "build the program first";
    ProgramRun run;
    int secondExit = -2;
    bool minimisedBeforeSecondStart = false;
    ProgramRun::onPass = [&](int pass) {
        if (pass == 3) PostMessage(g_AppWindow.GetHwnd(), WM_SIZE, SIZE_MINIMIZED, 0);
        if (pass == 4) PlatformPushCloseRequest(g_AppWindow.GetHwnd());
    };
    ProgramRun::onSleep = [&](int) {
        if (secondExit != -2) return;
        minimisedBeforeSecondStart = g_AppWindow.GetWindowState() == WINDOW_MINIMIZED;
        // This process holds the lock: the program started now must bring
        // this window back and leave; nothing else restores it.
        std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen",
                                        std::string("XDG_RUNTIME_DIR=") + getenv("XDG_RUNTIME_DIR"),
                                        std::string("XDG_CONFIG_HOME=") + getenv("XDG_CONFIG_HOME")};
        Child second = Spawn({kProgram}, env, run.folder);
        secondExit = WaitFor(second, std::chrono::seconds(60));
    };
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(minimisedBeforeSecondStart);
    EXPECT_EQ(secondExit, 0);
    EXPECT_EQ(g_AppWindow.GetWindowState(), WINDOW_RESTORED);
}

// SIGTERM, Ctrl+C's SIGINT, a closed terminal's SIGHUP and SIGQUIT end the
// program as a confirmed quit does, with nobody there to answer a question
// and no handler answering for them. SIGPIPE does not end it at all.
TEST(ProgramProcess, TerminationSignalsQuitWithoutAsking)
{
    ASSERT_TRUE(fs::exists(kProgram)) << "build the program first";
    for (const std::vector<int>& signals : {std::vector{SIGTERM}, {SIGINT}, {SIGHUP}, {SIGQUIT}, {SIGPIPE, SIGTERM}}) {
        SCOPED_TRACE(signals.front());
        ProcessFolder folder;
        std::vector<std::string> env = folder.Env("offscreen");
        env.back() = "VANTREL_TEST_CONFIRM";  // no test answers: the variable is removed
        Child program = Spawn({kProgram}, env, folder.path);
        const fs::path lock = folder.path / kLockName;
        ASSERT_TRUE(WaitUntilFlocked(lock, std::chrono::seconds(60)));
        for (int signal : signals) kill(program.pid, signal);
        EXPECT_EQ(WaitFor(program, std::chrono::seconds(60)), 0);
        EXPECT_FALSE(IsFlocked(lock));
    }
}

// A termination signal at any point of start-up (among the program's
// constructors, before main; right after main; on the load screen; while the
// game is built) ends the program soon, through its own shutdown (status 0),
// and leaves the player's files whole: no profile lost, nothing kept aside as
// damaged, the settings as they were. The bound leaves room for the
// sanitized build on a loaded machine; a start that waits for a starved
// helper thread, or runs to its end first, takes far longer there.
TEST(ProgramProcess, ATerminationSignalDuringStartUpEndsItSoonAndKeepsThePlayersFiles)
{
    ASSERT_TRUE(fs::exists(kProgram)) << "build the program first";
    struct Case {
        const char* step;  // "held": held among the constructors (VANTREL_TEST_HOLD_START)
        int signal;
    };
    for (const Case& c :
         {Case{"held", SIGTERM}, Case{"held", SIGINT}, Case{"held", SIGHUP}, Case{"held", SIGQUIT},
          Case{"main", SIGTERM}, Case{"main", SIGINT}, Case{"loadscreen", SIGTERM}, Case{"media", SIGINT}}) {
        SCOPED_TRACE(std::string(c.step) + ", signal " + std::to_string(c.signal));
        ProcessFolder folder;
        for (const char* file : {"VTMedia.kzf", "arial.kft"})
            fs::copy_file(ProgramRun::GeneratedRun() / file, folder.path / file);
        const fs::path profiles = folder.path / "data/Vantrel/profiles.bin";
        ASSERT_TRUE(WriteOneWinnerProfile(profiles, "Pilot"));
        // Settings that are not the defaults, in both files.
        DFSettings chosen;
        chosen.layoutSize = 2;
        chosen.musicVolume = 0.25f;
        chosen.soundVolume = 0.5f;
        uint8_t bytes[DFSettings::kFileSize];
        chosen.ToBytes(bytes);
        const fs::path settings = profiles.parent_path() / "settings.bin";
        std::ofstream(settings, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
        fs::create_directories(folder.SettingsFile().parent_path());
        std::ofstream(folder.SettingsFile(), std::ios::binary)
            << "[Software\\Quenmire\\Vantrel]\nLayoutSize=dword:00000002\nFullscreen=dword:00000000\n";
        const std::string settingsBefore = ReadText(settings), registryBefore = ReadText(folder.SettingsFile());

        const fs::path times = folder.path / "startup.txt", held = folder.path / "held";
        std::vector<std::string> env = folder.Env("offscreen");
        env.push_back("ALSOFT_DRIVERS=null");
        env.push_back("VANTREL_TEST_STARTUP_TIMES=" + times.string());
        const bool hold = std::string(c.step) == "held";
        if (hold) env.push_back("VANTREL_TEST_HOLD_START=" + held.string());
        Child program = Spawn({folder.LoneProgram(kProgram)}, env, folder.path, folder.path / "stderr.txt");
        if (hold)
            ASSERT_TRUE(AppearsWithin(held, std::chrono::seconds(120))) << ReadText(folder.path / "stderr.txt");
        else
            ASSERT_TRUE(StepNotedWithin(times, c.step, std::chrono::seconds(120)))
                << ReadText(times) << ReadText(folder.path / "stderr.txt");
        kill(program.pid, c.signal);
        EXPECT_EQ(WaitFor(program, std::chrono::seconds(30)), 0)
            << "start-up got to: " << ReadText(times) << ReadText(folder.path / "stderr.txt");

        MemoryFile file(profiles.c_str());
        const ProfilesPayload payload = ReadProfilesPayload(file.GetData(), size_t(file.GetSize()));
        EXPECT_FALSE(payload.damaged);
        ASSERT_EQ(payload.profiles.size(), 1u);
        EXPECT_STREQ(payload.profiles[0]->GetName(), "Pilot");
        EXPECT_EQ(payload.profiles[0]->GetMissionFlags(0), 1);
        for (const auto& entry : fs::directory_iterator(profiles.parent_path()))
            EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
        EXPECT_EQ(ReadText(settings), settingsBefore);
        EXPECT_EQ(ReadText(folder.SettingsFile()), registryBefore);
    }
}

// A pipe in the settings file's place does not hold the start: the program
// runs on its defaults, leaves the pipe alone, says why, and ends on SIGTERM.
TEST(ProgramProcess, APipeForTheSettingsFileDoesNotHoldTheStart)
{
    ASSERT_TRUE(fs::exists(kProgram)) << "build the program first";
    ProcessFolder folder;
    fs::create_directories(folder.SettingsFile().parent_path());
    ASSERT_EQ(mkfifo(folder.SettingsFile().c_str(), 0600), 0);
    Child program =
        Spawn({folder.LoneProgram(kProgram)}, folder.Env("offscreen"), folder.path, folder.path / "stderr.txt");
    ASSERT_TRUE(AppearsWithin(folder.MissingFiles(), std::chrono::seconds(60))) << "the start hangs";
    kill(program.pid, SIGTERM);
    EXPECT_EQ(WaitFor(program, std::chrono::seconds(60)), 0);
    EXPECT_TRUE(fs::is_fifo(folder.SettingsFile()));
    const std::string said = ReadText(folder.path / "stderr.txt");
    EXPECT_NE(said.find("cannot read the settings in " + folder.SettingsFile().parent_path().string()),
              std::string::npos)
        << said;
}

// Without its archive and media folder the program still starts; it says
// on stderr where it looked (next to itself, from whatever folder it was
// started), and the missing-file log names what the start asked for.
TEST(ProgramProcess, WithoutItsMediaTheProgramSaysWhereItLooked)
{
    ASSERT_TRUE(fs::exists(kProgram)) << "build the program first";
    for (const char* startedIn : {".", "elsewhere"}) {
        SCOPED_TRACE(startedIn);
        ProcessFolder folder;
        const fs::path start = folder.path / startedIn;
        fs::create_directories(start);
        Child program =
            Spawn({folder.LoneProgram(kProgram)}, folder.Env("offscreen"), start, folder.path / "stderr.txt");
        ASSERT_TRUE(AppearsWithin(folder.MissingFiles(), std::chrono::seconds(60)));
        kill(program.pid, SIGTERM);
        EXPECT_EQ(WaitFor(program, std::chrono::seconds(60)), 0);
        // The load screen and the start scene first, then what the game's
        // shell and world load, each once: 20 forms, 27 sounds, 31 scenes
        // (the start scene is mission 30's too), 5 tracks, 50 meshes and 21
        // particle systems.
        const std::string missing = ReadText(folder.MissingFiles());
        EXPECT_EQ(missing.rfind("13\tuiLoadScreen.kfr\r\n11\tDFScene30.KSF\r\n13\tuiSplashScreen.kfr\r\n", 0), 0u)
            << missing;
        EXPECT_EQ(std::count(missing.begin(), missing.end(), '\n'), 2 + 20 + 27 + 31 + 5 + 50 + 21);
        const std::string said = ReadText(folder.path / "stderr.txt");
        // How many did not load is said once, where start-up writes the list.
        const std::string count = std::to_string(2 + 20 + 27 + 31 + 5 + 50 + 21) + " media files did not load";
        EXPECT_NE(said.find(count), std::string::npos) << said;
        EXPECT_EQ(said.find(count), said.rfind(count)) << said;
        for (const fs::path& place : {folder.path / "VTMedia.kzf", folder.path / "Testing/Vantrel/Media",
                                      folder.path / "Data.kzf", folder.MissingFiles()})
            EXPECT_NE(said.find(place.string()), std::string::npos) << place << " in: " << said;
    }
}

// Without a display the program says so, by its own name, and ends at once;
// it does not run unseen on a driver that shows nothing. The editor too. Its
// lines are all there is: the sound library, which says what it does with the
// device when asked (ALSOFT_LOGLEVEL) and complains of a machine without
// sound, is not started.
TEST(ProgramProcess, NoDisplayEndsAtOnceWithAMessage)
{
    const struct {
        std::string program;
        const char* name;
    } programs[] = {{kProgram, "Vantrel"}, {VANTREL_BINARY_DIR "/run/kestrav-editor", "Kestrav Editor"}};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.program);
        ASSERT_TRUE(fs::exists(p.program)) << "build the program first";
        ProcessFolder folder;
        const std::string command = "cd '" + folder.path.string() +
            "' && env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY ALSOFT_LOGLEVEL=3 ALSOFT_DRIVERS=null " +
            "XDG_RUNTIME_DIR='" + folder.path.string() + "' XDG_CONFIG_HOME='" + (folder.path / "config").string() +
            "' XDG_DATA_HOME='" + (folder.path / "data").string() + "' timeout 60 '" + p.program +
            "' 2>&1; echo \"exit=$?\"";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        pclose(pipe);
        EXPECT_NE(output.find(std::string(p.name) + ": cannot open a window: no display"), std::string::npos) << output;
        EXPECT_NE(output.find("exit=1"), std::string::npos) << output;
        std::string others;  // lines not the program's
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(std::string(p.name) + ": ", 0) != 0 && line.rfind("exit=", 0) != 0) others += line + "\n";
        EXPECT_EQ(others, "");
    }
}

// A replay plays its sound pass by pass on the loopback output whatever
// output the environment names: the game follows its music (a track's end
// shows the next title on the in-game screen), so an output playing by the
// wall clock, or none, would give another world.
TEST(ProgramProcess, AReplayGivesTheSameWorldWhateverSoundOutputTheEnvironmentNames)
{
    ASSERT_TRUE(fs::exists(kProgram)) << "build the program first";
    std::vector<std::string> runs[2];
    const char* outputs[2] = {"ALSOFT_DRIVERS=null", "VANTREL_TEST_AUDIO=fail"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(outputs[i]);
        ProcessFolder folder;
        for (const char* file : {"VTMedia.kzf", "arial.kft"})
            fs::copy_file(ProgramRun::GeneratedRun() / file, folder.path / file);
        GameRecording recording;
        recording.seed = 77;
        recording.frames.resize(120);
        ASSERT_TRUE(SaveGameRecording((folder.path / "replay.bin").c_str(), recording));
        std::vector<std::string> env = folder.Env("offscreen");
        env.push_back(outputs[i]);
        env.push_back("VANTREL_TEST_REPLAY=replay.bin");
        env.push_back("VANTREL_TEST_REPLAY_OUT=hashes.txt");
        Child replay = Spawn({folder.LoneProgram(kProgram)}, env, folder.path);
        ASSERT_EQ(WaitFor(replay, std::chrono::seconds(120)), 0);
        std::ifstream in(folder.path / "hashes.txt");
        for (std::string line; std::getline(in, line);) runs[i].push_back(line);
        ASSERT_EQ(runs[i].size(), 119u);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// A replay's paths are the shell's: taken from the current folder, not from
// the program's. A hashes file that cannot be written is said so on stderr,
// with the path and the reason, and the run fails.
TEST(ProgramProcess, AReplayWritesWhereTheShellIsAndSaysWhyItCannot)
{
    ASSERT_TRUE(fs::exists(kProgram)) << "build the program first";
    ProcessFolder folder;
    for (const char* file : {"VTMedia.kzf", "arial.kft"})
        fs::copy_file(ProgramRun::GeneratedRun() / file, folder.path / file);
    const fs::path work = folder.path / "work";
    fs::create_directories(work);
    GameRecording recording;
    recording.seed = 5;
    recording.frames.resize(30);
    ASSERT_TRUE(SaveGameRecording((work / "replay.bin").c_str(), recording));
    const std::string program = folder.LoneProgram(kProgram);
    struct Case {
        const char* out;
        bool written;
    };
    for (const Case& c : {Case{"hashes.txt", true}, Case{"missing/hashes.txt", false}}) {
        SCOPED_TRACE(c.out);
        std::vector<std::string> env = folder.Env("offscreen");
        for (const char* entry : {"ALSOFT_DRIVERS=null", "VANTREL_TEST_NO_DRAW=1", "VANTREL_TEST_REPLAY=replay.bin"})
            env.push_back(entry);
        env.push_back(std::string("VANTREL_TEST_REPLAY_OUT=") + c.out);
        Child replay = Spawn({program}, env, work, folder.path / "stderr.txt");
        EXPECT_EQ(WaitFor(replay, std::chrono::seconds(120)), c.written ? 0 : 1);
        const std::string said = ReadText(folder.path / "stderr.txt");
        EXPECT_FALSE(fs::exists(folder.path / c.out));
        if (c.written) {
            const std::string hashes = ReadText(work / c.out);
            EXPECT_EQ(std::count(hashes.begin(), hashes.end(), '\n'), 29) << said;
        } else {
            EXPECT_NE(said.find("cannot be written to " + (work / c.out).string() + ": No such file or directory"),
                      std::string::npos)
                << said;
        }
    }
}

// A recording that cannot be read is said so, with the reason, and never
// taken for hashes that cannot be written; no hashes file is made.
TEST(ProgramProcess, AReplaySaysWhyItsRecordingCannotBeRead)
{
    ASSERT_TRUE(fs::exists(kProgram)) << "build the program first";
    ProcessFolder folder;
    for (const char* file : {"VTMedia.kzf", "arial.kft"})
        fs::copy_file(ProgramRun::GeneratedRun() / file, folder.path / file);
    std::ofstream(folder.path / "noise.bin", std::ios::binary) << "VTREPLAY but nothing a recording holds";
    fs::create_directories(folder.path / "folder.bin");
    const std::string program = folder.LoneProgram(kProgram);
    struct Case {
        const char* recording;
        const char* said;
        bool workingFolderGone;  // relative paths then have no folder to be taken from
    };
    const std::string here = folder.path.string() + "/";
    for (const Case& c :
         {Case{"missing.bin", "No such file or directory", false},
          Case{"noise.bin", "it is not a replay recording", false}, Case{"folder.bin", "it is not a file", false},
          Case{"replay.bin", "No such file or directory", true}}) {
        SCOPED_TRACE(c.recording);
        std::vector<std::string> env = folder.Env("offscreen");
        for (const char* entry :
             {"ALSOFT_DRIVERS=null", "VANTREL_TEST_NO_DRAW=1", "VANTREL_TEST_REPLAY_OUT=hashes.txt"})
            env.push_back(entry);
        env.push_back(std::string("VANTREL_TEST_REPLAY=") + c.recording);
        std::vector<std::string> argv = {program};
        if (c.workingFolderGone) {
            fs::create_directories(folder.path / "gone");
            argv = {"sh", "-c", "cd gone && rmdir ../gone && exec \"$0\"", program};
        }
        Child replay = Spawn(argv, env, folder.path, folder.path / "stderr.txt");
        EXPECT_EQ(WaitFor(replay, std::chrono::seconds(120)), 1);
        const std::string said = ReadText(folder.path / "stderr.txt");
        const std::string path = c.workingFolderGone ? std::string("\"") + c.recording + "\"" : here + c.recording;
        EXPECT_NE(said.find("the recording " + path + " cannot be read: " + c.said), std::string::npos) << said;
        EXPECT_EQ(said.find("hashes"), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(folder.path / "hashes.txt"));
    }
}

// Each replay runs in a "vantrel-replay-XXXXXX" folder of the temp folder,
// which it removes at its end. A killed replay cannot: the next replay
// removes such a folder, but never one a running replay holds.
TEST(ProgramProcess, AReplayRemovesTheFoldersKilledReplaysLeftAndNoOther)
{
    ASSERT_TRUE(fs::exists(kProgram)) << "build the program first";
    ProcessFolder folder;
    for (const char* file : {"VTMedia.kzf", "arial.kft"})
        fs::copy_file(ProgramRun::GeneratedRun() / file, folder.path / file);
    const fs::path temp = folder.path / "temp";
    fs::create_directories(temp);
    const auto replayFolders = [&] {
        std::vector<fs::path> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(temp))
            if (entry.is_directory() && entry.path().filename().string().rfind("vantrel-replay-", 0) == 0)
                found.push_back(entry.path());
        return found;
    };
    GameRecording recording;
    recording.frames.resize(20);
    ASSERT_TRUE(SaveGameRecording((folder.path / "short.bin").c_str(), recording));
    recording.frames.resize(200000);
    ASSERT_TRUE(SaveGameRecording((folder.path / "long.bin").c_str(), recording));
    const std::string program = folder.LoneProgram(kProgram);
    int replays = 0;
    const auto replay = [&](const char* file) {
        std::vector<std::string> env = folder.Env("offscreen");
        for (const char* entry :
             {"ALSOFT_DRIVERS=null", "VANTREL_TEST_NO_DRAW=1", "VANTREL_TEST_REPLAY_OUT=hashes.txt"})
            env.push_back(entry);
        env.push_back(std::string("VANTREL_TEST_REPLAY=") + file);
        env.push_back("TMPDIR=" + temp.string());
        // A lock folder each: two replays at once are two instances.
        const fs::path runtime = folder.path / ("runtime" + std::to_string(++replays));
        fs::create_directories(runtime);
        env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
        return Spawn({program}, env, folder.path);
    };

    Child running = replay("long.bin");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (replayFolders().empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::vector<fs::path> held = replayFolders();
    ASSERT_EQ(held.size(), 1u);

    // A replay beside a running one leaves the running one's folder alone.
    Child beside = replay("short.bin");
    EXPECT_EQ(WaitFor(beside, std::chrono::seconds(120)), 0);
    EXPECT_EQ(replayFolders(), held);

    // Killed, it leaves its folder; the next replay removes it.
    Kill(running);
    EXPECT_EQ(replayFolders(), held);
    Child next = replay("short.bin");
    EXPECT_EQ(WaitFor(next, std::chrono::seconds(120)), 0);
    EXPECT_TRUE(replayFolders().empty());
}

// The start-up benchmark's hook: the program ends by itself, cleanly, once a
// pass has drawn the splash screen, having found all it asked for. Cleanly
// means the sound output too: it is closed before the program ends, so the
// sound library finds no device left open ("1 device not closed").
TEST(ProgramProcess, TheSplashHookEndsTheProgramOnceTheSplashIsDrawn)
{
    ASSERT_TRUE(fs::exists(kProgram)) << "build the program first";
    ProcessFolder folder;
    for (const char* file : {"VTMedia.kzf", "arial.kft"})
        fs::copy_file(ProgramRun::GeneratedRun() / file, folder.path / file);
    std::vector<std::string> env = folder.Env("offscreen");
    env.push_back("VANTREL_TEST_EXIT_AT_SPLASH=1");
    env.push_back("ALSOFT_DRIVERS=null");
    Child program = Spawn({folder.LoneProgram(kProgram)}, env, folder.path, folder.path / "stderr.txt");
    EXPECT_EQ(WaitFor(program, std::chrono::seconds(60)), 0);
    EXPECT_FALSE(fs::exists(folder.MissingFiles()));
    const std::string said = ReadText(folder.path / "stderr.txt");
    EXPECT_EQ(said.find("not closed"), std::string::npos) << said;
}
