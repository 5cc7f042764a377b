// Start-up to the splash screen with the default packed media.
//
// BM_StartupToSplash starts the program as a child process on SDL's
// offscreen driver, a lone copy in a folder holding only it, the build's
// "VTMedia.kzf" and the default font; its test hook (VANTREL_TEST_EXIT_AT_SPLASH) ends it after
// the first pass that drew the splash screen. Next to each start, in the same
// run, the baseline starts a child (this program again) that does the plain
// part of the same work with the plain libraries: it reads the same archive,
// inflates every entry with zlib, decodes every image (libjpeg-turbo, libpng,
// stb for TGA and BMP) and walks every WAVE file to its samples. Reported:
// the medians of program_ms and baseline_ms over the rounds, and their ratio;
// and, from the program's own record of its start-up
// (VANTREL_TEST_STARTUP_TIMES), the medians of each step's length: from the
// fork to main (main_ms: loading and linking the program), opening the
// window (window_ms), starting the engine (engine_ms: device, singletons,
// input, archive), to the load screen's first frame (loadscreen_ms), the
// start scene (media_ms), the game built (game_ms: shell and world) and the
// splash screen's first frame (splash_ms); from the fork the load screen's
// and the splash screen's first frames (loadscreen_frame_ms,
// splash_frame_ms); and the CPU time the program's main thread had used by
// the load screen's and the splash screen's first frames
// (loadscreen_main_cpu_ms, splash_main_cpu_ms: on a loaded machine, the part
// of the wait that is the program's own work).
//
// BM_StartupBesideBusyLoops starts the same program pinned to one processor
// (the last this benchmark may run on: `taskset -c N` picks N), alternately
// alone and beside six busy loops pinned to the same processor, in one run.
// Reported: the medians from the fork to the splash screen's first frame
// alone (alone_splash_ms, with the load screen's, alone_loadscreen_ms) and
// beside the loops (loaded_splash_ms), and their ratio (loaded_ratio). A
// fair share of the processor (the program's one busy thread and six loops)
// gives a ratio of about 7; a thread of the program that the main thread
// waits for but that runs at a lower priority gives far more. Also the
// medians from the splash screen's first frame to the exit, the program's
// shutdown (alone_exit_ms, loaded_exit_ms). On its own, on processor 3:
// `taskset -c 3 build/bench/bench/bench_startup --benchmark_filter=BusyLoops`.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <zlib.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr const char* kBaselineSwitch = "VANTREL_BENCH_BASELINE";

std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool EndsWith(const std::string& name, const char* ending)
{
    const size_t n = std::strlen(ending);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != ending[i]) return false;
    return true;
}

// Decodes an image as the plain library of its kind does; the pixel count.
size_t DecodeImage(const std::string& name, const std::vector<uint8_t>& data)
{
    if (EndsWith(name, ".jpg")) {
        tjhandle tj = tjInitDecompress();
        int w = 0, h = 0, sub = 0, space = 0;
        size_t pixels = 0;
        if (tjDecompressHeader3(tj, data.data(), data.size(), &w, &h, &sub, &space) == 0) {
            std::vector<uint8_t> rgba(size_t(w) * h * 4);
            if (tjDecompress2(tj, data.data(), data.size(), rgba.data(), w, 0, h, TJPF_RGBA, 0) == 0)
                pixels = size_t(w) * h;
        }
        tjDestroy(tj);
        return pixels;
    }
    if (EndsWith(name, ".png")) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return 0;
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
        const bool ok = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr);
        return ok ? size_t(image.width) * image.height : 0;
    }
    if (EndsWith(name, ".tga") || EndsWith(name, ".bmp")) {
        int w = 0, h = 0, channels = 0;
        stbi_uc* px = stbi_load_from_memory(data.data(), int(data.size()), &w, &h, &channels, 4);
        stbi_image_free(px);
        return px ? size_t(w) * h : 0;
    }
    return 0;
}

// The samples of a RIFF WAVE: the chunks walked to "data", its bytes copied.
size_t ReadWave(const std::vector<uint8_t>& data)
{
    if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0) return 0;
    size_t at = 12;
    while (at + 8 <= data.size()) {
        uint32_t length = 0;
        std::memcpy(&length, data.data() + at + 4, 4);
        if (std::memcmp(data.data() + at, "data", 4) == 0) {
            const size_t n = std::min<size_t>(length, data.size() - at - 8);
            std::vector<uint8_t> samples(data.begin() + long(at + 8), data.begin() + long(at + 8 + n));
            return samples.size();
        }
        at += 8 + length + (length & 1);
    }
    return 0;
}

// The baseline child's work over the archive: its entry count, then a
// directory of 268-byte headers (name, start, end, size), one zlib stream each.
int RunBaseline(const char* archivePath)
{
    const std::vector<uint8_t> archive = ReadAll(archivePath);
    if (archive.size() < 4) return 1;
    uint32_t count = 0;
    std::memcpy(&count, archive.data(), 4);
    size_t decoded = 0;
    for (uint32_t i = 0; i < count && 4 + (i + 1) * 268 <= archive.size(); ++i) {
        const uint8_t* header = archive.data() + 4 + size_t(i) * 268;
        const std::string name(reinterpret_cast<const char*>(header),
                               strnlen(reinterpret_cast<const char*>(header), 256));
        uint32_t start = 0, end = 0, size = 0;
        std::memcpy(&start, header + 256, 4);
        std::memcpy(&end, header + 260, 4);
        std::memcpy(&size, header + 264, 4);
        if (start > end || end > archive.size()) return 1;
        std::vector<uint8_t> data(size);
        uLongf length = size;
        if (uncompress(data.data(), &length, archive.data() + start, end - start) != Z_OK) return 1;
        data.resize(length);
        decoded += DecodeImage(name, data);
        if (EndsWith(name, ".wav")) decoded += ReadWave(data);
    }
    return decoded > 0 ? 0 : 1;
}

// Runs before benchmark's main: the baseline child does its work and leaves.
[[maybe_unused]] const bool g_baselineChild = [] {
    if (const char* archive = std::getenv(kBaselineSwitch)) std::_Exit(RunBaseline(archive));
    return false;
}();

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double MonotonicSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Pins the calling process to one processor; false when the system refuses.
bool PinTo(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

// Seconds from the fork to the child's exit; negative when it failed. The
// monotonic time of the fork goes to forked when given; cpu >= 0 pins the
// child to that processor.
double TimeChild(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& folder,
                 double* forked = nullptr, int cpu = -1)
{
    const double start = WallSeconds();
    if (forked) *forked = MonotonicSeconds();
    const pid_t pid = fork();
    if (pid == 0) {
        if (cpu >= 0 && !PinTo(cpu)) _exit(127);
        if (chdir(folder.c_str()) != 0) _exit(127);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    const double seconds = WallSeconds() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The steps the program notes, in their order, and what each is reported as.
struct StartupStepName {
    const char* step;
    const char* counter;
};
constexpr StartupStepName kSteps[] = {
    {"main", "main_ms"},   {"window", "window_ms"}, {"engine", "engine_ms"}, {"loadscreen", "loadscreen_ms"},
    {"media", "media_ms"}, {"game", "game_ms"},     {"splash", "splash_ms"}};
constexpr size_t kStepCount = sizeof kSteps / sizeof kSteps[0];

// The times the program noted by step: monotonic seconds, and the CPU
// seconds its main thread had used; false when a step is missing.
bool ReadStartupTimes(const fs::path& file, double (&times)[kStepCount], double (&cpu)[kStepCount])
{
    std::ifstream in(file);
    std::string step;
    double seconds = 0, cpuSeconds = 0;
    bool seen[kStepCount] = {};
    while (in >> step >> seconds >> cpuSeconds)
        for (size_t i = 0; i < kStepCount; ++i)
            if (step == kSteps[i].step) {
                times[i] = seconds;
                cpu[i] = cpuSeconds;
                seen[i] = true;
            }
    return std::all_of(seen, seen + kStepCount, [](bool b) { return b; });
}

std::string Self()
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, size_t(n)) : std::string();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// A lone copy of the program in a fresh folder (it finds its media next to
// itself), with the environment that starts it headless on private settings
// and data, noting its start-up times and quitting at the splash screen.
struct StartupFolder {
    fs::path folder;
    std::vector<std::string> env;
    std::string error;

    StartupFolder()
    {
        // The build's run folder: the program, its packed media and font.
        const fs::path run = fs::path(Self()).parent_path().parent_path() / "run";
        if (!fs::exists(run / "vantrel") || !fs::exists(run / "VTMedia.kzf")) {
            error = "no program or packed media in the build's run folder";
            return;
        }
        folder = fs::temp_directory_path() / ("vantrel-bench-startup-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* file : {"vantrel", "VTMedia.kzf", "arial.kft"}) fs::copy_file(run / file, folder / file);
        env = {"SDL_VIDEODRIVER=offscreen",
               "ALSOFT_DRIVERS=null",
               "XDG_RUNTIME_DIR=" + folder.string(),
               "XDG_CONFIG_HOME=" + (folder / "config").string(),
               "XDG_DATA_HOME=" + (folder / "data").string(),
               "VANTREL_TEST_CONFIRM=1",
               "VANTREL_TEST_EXIT_AT_SPLASH=1",
               "VANTREL_TEST_STARTUP_TIMES=" + Times().string()};
    }
    ~StartupFolder()
    {
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
    fs::path Program() const { return folder / "vantrel"; }
    fs::path Times() const { return folder / "startup.txt"; }
};

void BM_StartupToSplash(benchmark::State& state)
{
    const StartupFolder lone;
    if (!lone.error.empty()) {
        state.SkipWithError(lone.error.c_str());
        return;
    }
    const fs::path& folder = lone.folder;
    const std::vector<std::string>& env = lone.env;
    const std::vector<std::string> baselineEnv = {std::string(kBaselineSwitch) + "=" +
                                                  (folder / "VTMedia.kzf").string()};

    std::vector<double> programTimes, baselineTimes;
    // Each step's lengths, then the two frames' times from the fork.
    std::vector<double> steps[kStepCount], loadScreenFrames, splashFrames, loadScreenCpu, splashCpu;
    for (auto _ : state) {
        double forked = 0;
        const double p = TimeChild({(folder / "vantrel").string()}, env, folder, &forked);
        double times[kStepCount] = {}, cpu[kStepCount] = {};
        const bool noted = p >= 0 && ReadStartupTimes(folder / "startup.txt", times, cpu);
        const double b = TimeChild({Self()}, baselineEnv, folder);
        if (p < 0 || b < 0 || !noted) {
            state.SkipWithError(p < 0       ? "the program did not reach the splash"
                                    : b < 0 ? "the baseline failed"
                                            : "the program noted no start-up times");
            break;
        }
        programTimes.push_back(p);
        baselineTimes.push_back(b);
        for (size_t i = 0; i < kStepCount; ++i) steps[i].push_back(times[i] - (i == 0 ? forked : times[i - 1]));
        loadScreenFrames.push_back(times[3] - forked);
        splashFrames.push_back(times[kStepCount - 1] - forked);
        loadScreenCpu.push_back(cpu[3]);
        splashCpu.push_back(cpu[kStepCount - 1]);
        state.SetIterationTime(p);
    }
    if (programTimes.empty()) return;
    const double program_ms = Median(programTimes) * 1e3, baseline_ms = Median(baselineTimes) * 1e3;
    state.counters["program_ms"] = program_ms;
    state.counters["baseline_ms"] = baseline_ms;
    state.counters["ratio"] = baseline_ms > 0 ? program_ms / baseline_ms : 0;
    for (size_t i = 0; i < kStepCount; ++i) state.counters[kSteps[i].counter] = Median(steps[i]) * 1e3;
    state.counters["loadscreen_frame_ms"] = Median(loadScreenFrames) * 1e3;
    state.counters["splash_frame_ms"] = Median(splashFrames) * 1e3;
    state.counters["loadscreen_main_cpu_ms"] = Median(loadScreenCpu) * 1e3;
    state.counters["splash_main_cpu_ms"] = Median(splashCpu) * 1e3;
}
BENCHMARK(BM_StartupToSplash)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The last processor this process may run on; -1 when none is known.
int LastAllowedProcessor()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
        if (CPU_ISSET(cpu, &set)) return cpu;
    return -1;
}

// Loops that only spin, each a process pinned to one processor, at the
// priority the program starts with; gone with the object.
class BusyLoops {
public:
    BusyLoops(int count, int cpu)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                if (!PinTo(cpu)) _exit(127);
                volatile unsigned spin = 0;
                for (;;) spin = spin + 1;
            }
            if (pid > 0) pids.push_back(pid);
        }
        // Each loop is running on its processor before the program starts.
        usleep(50000);
    }
    ~BusyLoops()
    {
        for (pid_t pid : pids) kill(pid, SIGKILL);
        for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;
    bool Running(int count) const { return int(pids.size()) == count; }

private:
    std::vector<pid_t> pids;
};

void BM_StartupBesideBusyLoops(benchmark::State& state)
{
    constexpr int kLoops = 6;
    const StartupFolder lone;
    if (!lone.error.empty()) {
        state.SkipWithError(lone.error.c_str());
        return;
    }
    const int cpu = LastAllowedProcessor();
    if (cpu < 0) {
        state.SkipWithError("no processor to pin the program to");
        return;
    }
    // One start, alone: the file caches and the GL driver's shader cache
    // warm for every round after it.
    const std::vector<std::string> argv = {lone.Program().string()};
    TimeChild(argv, lone.env, lone.folder, nullptr, cpu);

    std::vector<double> aloneSplash, aloneLoadScreen, aloneExit, loadedSplash, loadedExit;
    // The fork to the splash screen's first frame and to the load screen's,
    // and the splash to the exit; false when the start failed.
    const auto start = [&](double& splash, double& loadScreen, double& exit) {
        fs::remove_all(lone.folder / "config");
        fs::remove_all(lone.folder / "data");
        double forked = 0;
        const double seconds = TimeChild(argv, lone.env, lone.folder, &forked, cpu);
        double times[kStepCount] = {}, cpuTimes[kStepCount] = {};
        if (seconds < 0 || !ReadStartupTimes(lone.Times(), times, cpuTimes)) return false;
        splash = times[kStepCount - 1] - forked;
        loadScreen = times[3] - forked;
        exit = forked + seconds - times[kStepCount - 1];
        return true;
    };
    for (auto _ : state) {
        double splash = 0, loadScreen = 0, exit = 0;
        if (!start(splash, loadScreen, exit)) {
            state.SkipWithError("the program alone did not reach the splash");
            break;
        }
        aloneSplash.push_back(splash);
        aloneLoadScreen.push_back(loadScreen);
        aloneExit.push_back(exit);
        bool started = false;
        {
            const BusyLoops loops(kLoops, cpu);
            started = loops.Running(kLoops) && start(splash, loadScreen, exit);
        }
        if (!started) {
            state.SkipWithError("the program beside the busy loops did not reach the splash");
            break;
        }
        loadedSplash.push_back(splash);
        loadedExit.push_back(exit);
        state.SetIterationTime(splash);
    }
    if (loadedSplash.empty()) return;
    const double alone = Median(aloneSplash), loaded = Median(loadedSplash);
    state.counters["cpu"] = cpu;
    state.counters["alone_loadscreen_ms"] = Median(aloneLoadScreen) * 1e3;
    state.counters["alone_splash_ms"] = alone * 1e3;
    state.counters["loaded_splash_ms"] = loaded * 1e3;
    state.counters["loaded_ratio"] = alone > 0 ? loaded / alone : 0;
    state.counters["alone_exit_ms"] = Median(aloneExit) * 1e3;
    state.counters["loaded_exit_ms"] = Median(loadedExit) * 1e3;
}
BENCHMARK(BM_StartupBesideBusyLoops)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace
