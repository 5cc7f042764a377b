// A helper thread that lowers its own priority, as the GL driver's
// shader-cache writer does, stays at the main thread's: the main thread
// waits for such threads when it shuts the driver down.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {
using SetPriority = int (*)(int, id_t, int);

// The nice value of a thread; errno tells a failure from -1.
int NiceOf(pid_t tid)
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(tid));
    EXPECT_EQ(errno, 0);
    return nice;
}
}  // namespace

TEST(ThreadPriority, AHelperThreadLoweringItselfStaysAtTheMainThreadsPriority)
{
    // Reached as a library reaches it: through the dynamic symbol table.
    const auto setPriority = reinterpret_cast<SetPriority>(dlsym(RTLD_DEFAULT, "setpriority"));
    ASSERT_NE(setPriority, nullptr);
    const int main = NiceOf(getpid());
    // By its thread id, as the driver asks, and as the calling thread (0).
    for (const bool byId : {true, false}) {
        SCOPED_TRACE(byId);
        int result = -1, after = -100;
        std::thread([&] {
            result = setPriority(PRIO_PROCESS, byId ? id_t(gettid()) : 0, 19);
            after = NiceOf(gettid());
        }).join();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(after, main);
    }
}
