/*
 * Finds helper programs in the folders of PATH and runs one with its standard output read back
 * through a pipe. RunProgram spawns the child with input from /dev/null and output on the pipe's
 * write end, reads the pipe until it ends, then reaps the child. Bytes past the cap are still
 * read, so the child never stalls on a full pipe.
 */
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

std::string FindProgramOnPath(const char* name)
{
    if (!name || !*name || std::strchr(name, '/')) return {};
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string folders = path;
    size_t start = 0;
    // The comparison is <= so the entry after the last colon is checked: for "/bin:" the second
    // pass finds the empty entry at 5, skips it, and start becomes 6, which ends the loop.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty entry means the current folder; a dialog is never taken from there.
        if (end > start) {
            std::string candidate = folders.substr(start, end - start) + "/" + name;
            struct stat info {};
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

bool RunProgram(const std::string& program, const std::vector<std::string>& arguments, std::string& output,
                int& exitCode, size_t maxOutput)
{
    output.clear();
    exitCode = -1;
    if (program.empty() || arguments.empty()) return false;
    int pipeEnds[2];
    // Both ends close on exec, so the child keeps only the copy dup2 puts on its standard output.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end, so read returns 0 once the child's output closes.
    close(pipeEnds[1]);
    if (started != 0) {
        close(pipeEnds[0]);
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const size_t room = maxOutput - output.size();
        output.append(buffer, std::min(size_t(n), room));
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    if (!WIFEXITED(status)) return false;
    exitCode = WEXITSTATUS(status);
    return true;
}
