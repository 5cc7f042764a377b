// A private X server for the tests that need real X11 windows, and a child
// run on it within a time limit.
//
// The server (Xvfb) picks a free display number itself and writes it to a
// pipe once it takes connections (-displayfd): test programs started side by
// side never pick the same number. The child runs in a process group of its
// own, and the whole group is killed at the limit, so nothing it started
// lives on holding the test's output open. The server dies with the test
// that started it, however the test ends.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace xtest {

// In a forked child: takes the environment's entries and becomes the program
// (searched on PATH); ends the child with 127 when it cannot.
[[noreturn]] inline void ExecWithEnvironment(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Whether Xvfb can be started at all.
inline bool HaveXvfb() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

// The exit code of a child that has ended, or -1 when it is still running
// after the wait.
inline int WaitForExit(pid_t pid, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

class VirtualDisplay {
public:
    // screen: Xvfb's "WxHxD"; the server's own messages go to log. Waits up
    // to limit for the server to take connections.
    VirtualDisplay(const std::string& screen, const std::filesystem::path& log,
                   std::chrono::seconds limit = std::chrono::seconds(60))
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        server = fork();
        if (server == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(ready[0]);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", screen.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The number, then a new line; end of file when the server failed.
        std::string number;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (server > 0 && std::chrono::steady_clock::now() < end) {
            pollfd wait{ready[0], POLLIN, 0};
            if (poll(&wait, 1, 100) <= 0) continue;
            char c = 0;
            if (read(ready[0], &c, 1) != 1) break;
            if (c == '\n') {
                if (!number.empty()) name = ":" + number;
                break;
            }
            number += c;
        }
        close(ready[0]);
    }
    ~VirtualDisplay()
    {
        if (server <= 0) return;
        kill(server, SIGTERM);
        if (WaitForExit(server, std::chrono::seconds(10)) < 0) {
            kill(server, SIGKILL);
            waitpid(server, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& Name() const { return name; }
    // What a child on this server adds to its environment: the display, and
    // no session bus. Without a bus address, SDL's video start on X11 has
    // D-Bus start one through the display ("autolaunch"), forking the
    // program; a sanitized program forked while another of its threads holds
    // the sanitizer's allocator lock hangs in the child's first allocation,
    // and the program with it, reading the child's answer.
    std::vector<std::string> Environment() const { return {"DISPLAY=" + name, "DBUS_SESSION_BUS_ADDRESS=disabled:"}; }

private:
    pid_t server = -1;
    std::string name;
};

// Runs argv (looked up on PATH) in folder with env added and its output in
// log (empty: the test's own), in a process group of its own. Its exit code;
// -1 when it was still running at the limit, and then it and everything it
// started are killed.
inline int RunWithin(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::filesystem::path& folder, const std::filesystem::path& log, std::chrono::seconds limit)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (chdir(folder.c_str()) != 0) _exit(127);
        if (!log.empty()) {
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) _exit(127);
            dup2(out, 1);
            dup2(out, 2);
        }
        ExecWithEnvironment(argv, env);
    }
    if (pid < 0) return -1;
    // Either side may run first: both put the child in its group.
    setpgid(pid, pid);
    // The child is reaped only after its group is killed: until then its id,
    // the group's, cannot be taken by another process.
    const auto end = std::chrono::steady_clock::now() + limit;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < end) {
        siginfo_t info{};
        ended = waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // What the child left running goes too, whether it ended or not.
    kill(-pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!ended) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace xtest
