// No thread of the process runs below the main thread's priority.
//
// The main thread waits for helper threads that libraries start: the GL
// driver's shader-cache writer (Mesa's, which lowers itself to nice 19) is
// joined when the driver shuts down, whether or not it has anything left
// to write. On a processor that other programs keep busy, a thread at nice
// 19 gets a sliver of it, and the main thread waits seconds for it at every
// exit. So this setpriority, which every program linking the platform layer
// takes in and exports (platform/CMakeLists.txt) so that the libraries'
// calls reach it too, lowers another thread of the process no further than
// the main thread's level. Raising a priority, and anything aimed at other
// processes, groups or users, goes to the system as asked.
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

extern "C" int setpriority(__priority_which_t which, id_t who, int prio) noexcept
{
    if (which == PRIO_PROCESS && IsHelperThread(who == 0 ? gettid() : pid_t(who))) {
        const int saved = errno;
        errno = 0;
        const int main = getpriority(PRIO_PROCESS, id_t(getpid()));
        if (errno == 0) prio = std::min(prio, main);
        errno = saved;
    }
    return int(syscall(SYS_setpriority, which, who, prio));
}
