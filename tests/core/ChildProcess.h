// Runs a check in a child process: one that may hang on a fault (it is ended
// after a minute), or one without root's rights, since root reads every file
// and writes into read-only folders. Files an unprivileged child must reach
// need to be open to everybody.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// The check's result (0 for success) as the child's exit status; 10 when the
// child could not give up root's rights, 128 + the signal when it died (a
// hang ends with SIGALRM).
inline int RunInChild(const std::function<int()>& check, bool unprivileged = false)
{
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::alarm(60);
        if (unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
        ::_exit(check());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline int RunUnprivileged(const std::function<int()>& check) { return RunInChild(check, true); }
