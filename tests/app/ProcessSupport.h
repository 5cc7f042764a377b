// Running the program as a child process in the tests: spawning it in a
// folder with its own environment, waiting for its exit, and watching its
// single-instance lock.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/VirtualDisplay.h"

namespace proctest {

namespace fs = std::filesystem;

constexpr const char* kLockName = "vantrel-6f1c2a9e-3b47-4d8e-9a05-d2c8e71b4f60.lock";

struct Child {
    pid_t pid = -1;
    Child() = default;
    Child(Child&& other) noexcept : pid(other.pid) { other.pid = -1; }
    Child& operator=(Child&&) = delete;
    ~Child();  // a child left behind by a failed check is killed
};

// errors: a file for the child's stderr; empty keeps the test's.
inline Child Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& folder,
                   const fs::path& errors = {})
{
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        if (!errors.empty()) {
            const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(127);
        }
        xtest::ExecWithEnvironment(argv, env);
    }
    return child;
}

// Exit code, or -1 when the child is still running after the wait.
inline int WaitFor(Child& child, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            child.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

inline void Kill(Child& child)
{
    if (child.pid <= 0) return;
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
    child.pid = -1;
}

inline Child::~Child() { Kill(*this); }

// Whether some process holds an flock on the file (read from /proc/locks).
inline bool IsFlocked(const fs::path& file)
{
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    std::string line;
    std::ostringstream inode;
    inode << ":" << st.st_ino << " ";
    while (std::getline(locks, line))
        if (line.find("FLOCK") != std::string::npos && line.find(inode.str()) != std::string::npos) return true;
    return false;
}

// Waits until some process holds the lock file (a started program); false
// when none does within the limit.
inline bool WaitUntilFlocked(const fs::path& lock, std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!IsFlocked(lock) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return IsFlocked(lock);
}

// Whether the file exists within the limit (a program that hangs never writes it).
inline bool AppearsWithin(const fs::path& file, std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(file) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(file);
}

inline std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ProcessFolder {
    fs::path path;
    ProcessFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path =
            fs::temp_directory_path() / (std::string("vantrel-proc-") + info->name() + "-" + std::to_string(getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ProcessFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path SettingsFile() const { return path / "config/Vantrel/registry.cfg"; }
    // Written once start-up has passed the start scene (none is there).
    fs::path MissingFiles() const { return path / "data/Vantrel/MissingFiles.txt"; }
    // A copy of the program alone in the folder: it finds no media next to
    // itself, so start-up always writes the missing-file log.
    std::string LoneProgram(const fs::path& program) const
    {
        const fs::path copy = path / "vantrel";
        if (!fs::exists(copy)) fs::copy_file(program, copy);
        return copy.string();
    }
    std::vector<std::string> Env(const char* driver) const
    {
        return {std::string("SDL_VIDEODRIVER=") + driver, "XDG_RUNTIME_DIR=" + path.string(),
                "XDG_CONFIG_HOME=" + (path / "config").string(), "XDG_DATA_HOME=" + (path / "data").string(),
                "VANTREL_TEST_CONFIRM=1"};
    }
};
}  // namespace proctest
