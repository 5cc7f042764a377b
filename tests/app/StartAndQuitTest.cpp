// Starts to the splash screen and out, one after the other, on a machine
// kept busy: every one ends cleanly. The sound output's pump thread, the
// streams' refill thread and the main thread's deletion of the music player
// meet at every shutdown; a race between them shows as a crash, a sanitizer
// report, a hang or an output left open, and the busier the machine the
// likelier it is to show.
#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "ProgramHarness.h"

namespace fs = std::filesystem;
using namespace proctest;

namespace {

const char* const kProgram = VANTREL_BINARY_DIR "/run/vantrel";

// The process and what it starts kept on two of its CPUs (where it has two),
// so that the busy loops load the CPUs the program runs on.
class TwoCpus {
public:
    TwoCpus()
    {
        if (sched_getaffinity(0, sizeof saved, &saved) != 0 || CPU_COUNT(&saved) < 2) return;
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
            if (CPU_ISSET(cpu, &saved)) CPU_SET(cpu, &two), ++taken;
        pinned = sched_setaffinity(0, sizeof two, &two) == 0;
    }
    ~TwoCpus()
    {
        if (pinned) sched_setaffinity(0, sizeof saved, &saved);
    }
    TwoCpus(const TwoCpus&) = delete;
    TwoCpus& operator=(const TwoCpus&) = delete;

private:
    cpu_set_t saved{};
    bool pinned = false;
};

void WriteBytes(const fs::path& file, std::mt19937& random, size_t count)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    for (size_t i = 0; i < count; ++i) out.put(char(random() & 0xFF));
}

}  // namespace

TEST(ProgramProcess, StartsToTheSplashAndOutUnderLoadAllEndCleanly)
{
    ASSERT_TRUE(fs::exists(kProgram)) << "build the program first";
    constexpr int kStarts = 8;
    constexpr int kBusyLoops = 2;
    ProcessFolder folder;
    for (const char* file : {"VTMedia.kzf", "arial.kft"})
        fs::copy_file(ProgramRun::GeneratedRun() / file, folder.path / file);
    const std::string program = folder.LoneProgram(kProgram);
    std::mt19937 random(2024);

    TwoCpus cpus;
    std::vector<Child> busy;
    for (int i = 0; i < kBusyLoops; ++i) busy.push_back(Spawn({"sh", "-c", "while :; do :; done"}, {}, folder.path));

    std::vector<std::string> failures;
    for (int start = 1; start <= kStarts; ++start) {
        const fs::path run = folder.path / ("start" + std::to_string(start));
        const fs::path config = run / "config", data = run / "data";
        fs::create_directories(config);
        fs::create_directories(data);
        // Every third start on a damaged profile file, every third on
        // damaged settings: both take the shutdown's saving path too.
        if (start % 3 == 1) WriteBytes(data / "Vantrel/profiles.bin", random, random() % 3000);
        if (start % 3 == 2) {
            WriteBytes(data / "Vantrel/settings.bin", random, random() % 300);
            WriteBytes(config / "Vantrel/registry.cfg", random, 200);
        }
        const std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen",       "ALSOFT_DRIVERS=null",
                                              "VANTREL_TEST_EXIT_AT_SPLASH=1",   "VANTREL_TEST_CONFIRM=1",
                                              "XDG_RUNTIME_DIR=" + run.string(), "XDG_CONFIG_HOME=" + config.string(),
                                              "XDG_DATA_HOME=" + data.string()};
        Child child = Spawn({program}, env, run, run / "stderr.txt");
        const int exit = WaitFor(child, std::chrono::seconds(120));
        const std::string said = ReadText(run / "stderr.txt");
        const bool clean = exit == 0 && said.find("not closed") == std::string::npos &&
            said.find("Sanitizer") == std::string::npos && said.find("runtime error") == std::string::npos &&
            fs::exists(config / "Vantrel/registry.cfg") && fs::exists(data / "Vantrel/profiles.bin");
        if (!clean)
            failures.push_back(
                "start " + std::to_string(start) + ": " +
                (exit == -1 ? std::string("still running after 120 s") : "exit " + std::to_string(exit)) + "\n" + said);
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << kStarts << " starts did not end cleanly; the first:\n"
                                  << (failures.empty() ? std::string() : failures.front());
}
