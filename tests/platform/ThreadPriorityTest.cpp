// A helper thread that lowers its own priority with setpriority, as the GL
// driver's shader-cache writer does, stays at the main thread's: the main
// thread waits for such threads when it shuts the driver down. Calls aimed
// elsewhere go to the system as asked.
#include "platform/ThreadPriority.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {
using SetPriority = int (*)(int, id_t, int);

// The nice value of a thread or process; errno tells a failure from -1.
int NiceOf(pid_t id)
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(id));
    EXPECT_EQ(errno, 0);
    return nice;
}

// Reached as a library reaches it: through the dynamic symbol table.
SetPriority ExportedSetPriority() { return reinterpret_cast<SetPriority>(dlsym(RTLD_DEFAULT, "setpriority")); }

// At nice 19 a helper asking for 19 ends at the main thread's value whether
// or not its request was held, so the main thread moves one step up for the
// test's span where the system lets it (root may), and back after.
struct RoomBelowTheMainThread {
    RoomBelowTheMainThread()
    {
        if (NiceOf(getpid()) >= 19 && setpriority(PRIO_PROCESS, id_t(getpid()), 18) == 0) moved = true;
    }
    ~RoomBelowTheMainThread()
    {
        if (moved) setpriority(PRIO_PROCESS, id_t(getpid()), 19);
    }
    bool moved = false;
};
}  // namespace

// One step below the main thread: the request is held to the main thread's
// value; and a helper asking for nice 19 ends at the main thread's value,
// which the test makes lower than 19 so that the system's own limit cannot
// pass for the hold.
TEST(ThreadPriority, AHelperThreadLoweringItselfStaysAtTheMainThreadsPriority)
{
    const SetPriority setPriority = ExportedSetPriority();
    ASSERT_NE(setPriority, nullptr);
    const RoomBelowTheMainThread room;
    const int main = NiceOf(getpid());
    if (main >= 19)
        GTEST_SKIP() << "the test runs at nice 19 and may not raise its main thread: a helper's request for 19 "
                        "ends there whether or not it is held";
    // By its thread id, as the driver asks, and as the calling thread (0).
    for (const bool byId : {true, false}) {
        SCOPED_TRACE(byId ? "by its id" : "as the calling thread");
        int passed = -100, result = -1, after = -100;
        std::thread([&] {
            const id_t who = byId ? id_t(gettid()) : 0;
            passed = PriorityPassedOn(PRIO_PROCESS, who, main + 1);
            result = setPriority(PRIO_PROCESS, who, 19);
            after = NiceOf(gettid());
        }).join();
        EXPECT_EQ(passed, main);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(after, main);
    }
}

// From a helper thread, a request that raises a priority, or that is aimed
// at the main thread, another process, a group or a user, passes as asked;
// so does the main thread's request for itself. Another process lowered
// through the exported symbol ends where it was asked to.
TEST(ThreadPriority, CallsAimedAtAnythingButAHelperThreadPassAsAsked)
{
    const SetPriority setPriority = ExportedSetPriority();
    ASSERT_NE(setPriority, nullptr);
    const int main = NiceOf(getpid());
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // Waits until the test closes its end.
        close(channel[1]);
        char c;
        while (read(channel[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(channel[0]);

    EXPECT_EQ(PriorityPassedOn(PRIO_PROCESS, 0, main + 1), main + 1) << "the main thread for itself";
    const struct {
        const char* name;
        int which;
        id_t who;
        int asked;
    } cases[] = {
        {"a helper raising its priority", PRIO_PROCESS, 0, main - 1},
        {"the main thread", PRIO_PROCESS, id_t(getpid()), main + 1},
        {"another process", PRIO_PROCESS, id_t(other), main + 1},
        {"the process group", PRIO_PGRP, 0, main + 1},
        {"the user", PRIO_USER, id_t(getuid()), main + 1},
    };
    int otherResult = -1;
    std::thread([&] {
        for (const auto& c : cases) EXPECT_EQ(PriorityPassedOn(c.which, c.who, c.asked), c.asked) << c.name;
        otherResult = setPriority(PRIO_PROCESS, id_t(other), 19);
    }).join();
    EXPECT_EQ(otherResult, 0);
    EXPECT_EQ(NiceOf(other), 19);
    EXPECT_EQ(NiceOf(getpid()), main);

    close(channel[1]);
    int status = 0;
    EXPECT_EQ(waitpid(other, &status, 0), other);
}
