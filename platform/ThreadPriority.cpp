// The GL driver's shader-cache writer (Mesa's) lowers itself to nice 19 with
// setpriority, and the driver joins it when it shuts down, whether or not it
// has anything left to write. On a processor that other programs keep busy,
// a thread at nice 19 gets a sliver of it, and the main thread waited
// seconds for it at every exit. Hence this setpriority, linked into every
// program of the platform layer and exported (platform/CMakeLists.txt) so
// that the libraries' calls reach it too. See the header for what it covers.
#include "platform/ThreadPriority.h"

#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace {
// Whether tid names a thread of this process other than the main thread.
bool IsHelperThread(pid_t tid) { return tid != getpid() && syscall(SYS_tgkill, getpid(), tid, 0) == 0; }
}  // namespace

int PriorityPassedOn(int which, id_t who, int asked)
{
    // Called inside setpriority: the caller's errno is its own.
    const int saved = errno;
    int passed = asked;
    if (which == PRIO_PROCESS && IsHelperThread(who == 0 ? gettid() : pid_t(who))) {
        errno = 0;
        const int main = getpriority(PRIO_PROCESS, id_t(getpid()));
        if (errno == 0) passed = std::min(asked, main);
    }
    errno = saved;
    return passed;
}

extern "C" int setpriority(__priority_which_t which, id_t who, int prio) noexcept
{
    return int(syscall(SYS_setpriority, which, who, PriorityPassedOn(which, who, prio)));
}
