#include "core/AsyncLoader.h"
#include "core/CoreImports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A build step standing in for the scene reader: records what it built and,
// when a gate is closed, reports that it started and waits for the gate.
struct FakeBuild {
    std::mutex m;
    std::condition_variable cv;
    bool gateOpen = true;
    bool started = false;
    bool finished = false;
    std::vector<std::string> built;
    std::vector<std::string> called;
    // Each build slice: its thread, and whether the update lock was held.
    std::vector<std::thread::id> sliceThreads;
    std::vector<bool> sliceLocked;
    std::mutex* updateLock = nullptr;
};
FakeBuild* g_build = nullptr;

void* FakeScene(int i) { return reinterpret_cast<void*>(uintptr_t(0x1000 + 16 * i)); }

// Its worker half reads in one part; a file whose name starts with "Built"
// then builds three pieces on the worker, one per slice; its main-thread
// half hands out the result, after two further polls for a file whose name
// starts with "Slow".
class FakeRequest : public LoadRequest {
public:
    explicit FakeRequest(const char* fileName)
        : fileName(fileName), partsLeft(this->fileName.starts_with("Slow") ? 2 : 0)
    {}
    bool BuildsOnWorker() const override { return fileName.starts_with("Built"); }
    bool BuildStep(std::chrono::steady_clock::duration) override;
    bool ReadStep() override
    {
        SetObjectCount(3);
        // One that builds on the worker counts as it builds.
        if (!BuildsOnWorker()) AddObjectRead();
        std::unique_lock<std::mutex> hold(g_build->m);
        g_build->started = true;
        g_build->cv.notify_all();
        g_build->cv.wait(hold, [] { return g_build->gateOpen; });
        g_build->built.push_back(fileName);
        g_build->finished = true;
        number = int(g_build->built.size());
        return true;
    }
    bool CompleteStep() override { return partsLeft-- <= 0; }
    void* Complete() override { return FakeScene(number); }

private:
    std::string fileName;
    int number = 0;
    int partsLeft;
};

bool FakeRequest::BuildStep(std::chrono::steady_clock::duration)
{
    // Asked from another thread: the worker itself may not try a lock it holds.
    std::mutex* lock = g_build->updateLock;
    const bool free = std::async(std::launch::async, [lock] {
                          const bool got = lock->try_lock();
                          if (got) lock->unlock();
                          return got;
                      }).get();
    g_build->sliceThreads.push_back(std::this_thread::get_id());
    g_build->sliceLocked.push_back(!free);
    AddObjectRead();
    return int(g_build->sliceThreads.size()) == GetObjectCount();
}

std::unique_ptr<LoadRequest> BuildScene(const char* fileName, const char*)
{
    return std::make_unique<FakeRequest>(fileName);
}

void Record(LoadNode* node)
{
    g_build->called.push_back(std::string(node->name) + "|" + node->folder + "|" + std::to_string(node->user) + "|" +
                              (node->result ? std::to_string(uintptr_t(node->result)) : "null"));
}

class AsyncLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_build = &build;
        g_CoreImports.makeLoadRequest = BuildScene;
        updateLock = new std::mutex();
        build.updateLock = updateLock;
        loader = std::make_unique<AsyncLoader>(&updateLock);
    }
    void TearDown() override
    {
        loader.reset();
        delete updateLock;
        g_CoreImports.makeLoadRequest = nullptr;
        g_build = nullptr;
    }
    void WaitIdle()
    {
        while (loader->IsRunning()) std::this_thread::yield();
    }
    void WaitStarted()
    {
        std::unique_lock<std::mutex> hold(build.m);
        build.cv.wait(hold, [this] { return build.started; });
    }
    void OpenGate()
    {
        std::lock_guard<std::mutex> hold(build.m);
        build.gateOpen = true;
        build.cv.notify_all();
    }

    FakeBuild build;
    std::mutex* updateLock = nullptr;
    std::unique_ptr<AsyncLoader> loader;
};

TEST_F(AsyncLoaderTest, RequestsAreBuiltAndCalledBackInRequestOrder)
{
    loader->Poll();  // nothing requested: nothing happens
    EXPECT_TRUE(build.called.empty());

    loader->Request("First.ksf", "Scenes", nullptr, Record, 7);
    loader->Request("Second.ksf", nullptr, nullptr, Record, 8);
    loader->Request("Silent.ksf", nullptr, nullptr, nullptr, 9);  // built, no callback
    WaitIdle();
    loader->Request("Later.ksf", nullptr, nullptr, Record, 10);
    WaitIdle();
    EXPECT_TRUE(build.called.empty()) << "callbacks run only in Poll";
    loader->Poll();

    EXPECT_EQ(build.built, (std::vector<std::string>{"First.ksf", "Second.ksf", "Silent.ksf", "Later.ksf"}));
    const std::string s1 = std::to_string(uintptr_t(FakeScene(1)));
    const std::string s2 = std::to_string(uintptr_t(FakeScene(2)));
    const std::string s4 = std::to_string(uintptr_t(FakeScene(4)));
    EXPECT_EQ(build.called,
              (std::vector<std::string>{"First.ksf|Scenes|7|" + s1, "Second.ksf||8|" + s2, "Later.ksf||10|" + s4}));
    int declared = -1, read = -1;
    loader->GetProgress(declared, read);
    EXPECT_EQ(declared, 0);
    EXPECT_EQ(read, 0);
    loader->Poll();
    EXPECT_EQ(build.called.size(), 3u) << "a callback runs once";
}

TEST_F(AsyncLoaderTest, OverlongNamesAreCutAndTerminated)
{
    const std::string longName(400, 'n');
    loader->Request(longName.c_str(), longName.c_str(), nullptr, Record, 0);
    WaitIdle();
    loader->Poll();
    ASSERT_EQ(build.built.size(), 1u);
    EXPECT_EQ(build.built[0], std::string(259, 'n'));
}

AsyncLoader* g_loaderForCallback = nullptr;
void RequestAgain(LoadNode* node)
{
    Record(node);
    if (std::string(node->name) == "Outer.ksf")
        g_loaderForCallback->Request("Inner.ksf", nullptr, nullptr, RequestAgain, 2);
}

TEST_F(AsyncLoaderTest, RequestFromACallbackRunsInALaterPoll)
{
    g_loaderForCallback = loader.get();
    loader->Request("Outer.ksf", nullptr, nullptr, RequestAgain, 1);
    WaitIdle();
    loader->Poll();
    ASSERT_EQ(build.called.size(), 1u);
    EXPECT_EQ(build.called[0].substr(0, 10), "Outer.ksf|");
    WaitIdle();
    loader->Poll();
    ASSERT_EQ(build.called.size(), 2u);
    EXPECT_EQ(build.called[1].substr(0, 10), "Inner.ksf|");
    EXPECT_EQ(build.built, (std::vector<std::string>{"Outer.ksf", "Inner.ksf"}));
}

TEST_F(AsyncLoaderTest, UpdateLockIsHeldWhileASceneIsBuilt)
{
    build.gateOpen = false;
    updateLock->lock();  // the main thread's update: the worker waits for it
    loader->Request("Held.ksf", nullptr, nullptr, Record, 0);
    {
        std::unique_lock<std::mutex> hold(build.m);
        EXPECT_FALSE(build.cv.wait_for(hold, std::chrono::milliseconds(50), [this] { return build.started; }))
            << "built while the host held the update lock";
    }
    updateLock->unlock();
    WaitStarted();
    EXPECT_FALSE(updateLock->try_lock()) << "the build runs outside the update lock";
    int declared = 0, read = 0;
    loader->GetProgress(declared, read);
    EXPECT_EQ(declared, 3);
    EXPECT_EQ(read, 1);
    OpenGate();
    WaitIdle();
    ASSERT_TRUE(updateLock->try_lock()) << "the worker keeps the update lock after its build";
    updateLock->unlock();
    loader->Poll();
    EXPECT_EQ(build.called.size(), 1u);
}

TEST_F(AsyncLoaderTest, ShutdownWaitsForTheRunningWorker)
{
    build.gateOpen = false;
    loader->Request("Running.ksf", nullptr, nullptr, Record, 0);
    loader->Request("Queued.ksf", nullptr, nullptr, Record, 0);
    WaitStarted();
    bool finishedAtReturn = false;
    std::atomic<bool> entered{false};
    std::thread shutdown([&] {
        entered = true;
        loader->WaitUntilIdle();
        std::lock_guard<std::mutex> hold(build.m);
        finishedAtReturn = build.finished;
    });
    while (!entered) std::this_thread::yield();
    // Give a shutdown that does not wait the chance to return first.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    OpenGate();
    shutdown.join();
    EXPECT_TRUE(finishedAtReturn);
    EXPECT_FALSE(loader->IsRunning());
    // The lock can go now, as the shutdown sequence does.
    ASSERT_TRUE(updateLock->try_lock());
    updateLock->unlock();
    delete updateLock;
    updateLock = nullptr;

    loader->Request("Late.ksf", nullptr, nullptr, Record, 0);  // refused once stopped
    loader->Poll();
    loader.reset();
    EXPECT_TRUE(build.called.empty()) << "finished requests are dropped without callbacks";
    EXPECT_EQ(std::count(build.built.begin(), build.built.end(), "Late.ksf"), 0);
}

TEST_F(AsyncLoaderTest, WithoutASceneBuilderARequestCompletesWithoutScene)
{
    g_CoreImports.makeLoadRequest = nullptr;
    loader->Request("Any.ksf", nullptr, nullptr, Record, 3);
    WaitIdle();
    loader->Poll();
    EXPECT_EQ(build.called, (std::vector<std::string>{"Any.ksf||3|null"}));
}

TEST_F(AsyncLoaderTest, ARequestCompletingInPartsHoldsBackTheOnesAfterItUntilItIsDone)
{
    loader->Request("Slow.ksf", nullptr, nullptr, Record, 1);
    loader->Request("Quick.ksf", nullptr, nullptr, Record, 2);
    WaitIdle();
    loader->Poll();
    loader->Poll();
    EXPECT_TRUE(build.called.empty());
    loader->Poll();
    ASSERT_EQ(build.called.size(), 2u);
    EXPECT_EQ(build.called[0].rfind("Slow.ksf", 0), 0u);
    EXPECT_EQ(build.called[1].rfind("Quick.ksf", 0), 0u);

    // One still in parts when the loader stops is dropped without its callback.
    loader->Request("Slow2.ksf", nullptr, nullptr, Record, 3);
    WaitIdle();
    loader->Poll();
    loader->WaitUntilIdle();
    loader->Poll();
    EXPECT_EQ(build.called.size(), 2u);
}

// The worker builds only in the slices Poll hands it, one per Poll, inside
// the update lock and while Poll waits; the counters follow the pieces
// built, and the last slice's request completes in that same Poll.
TEST_F(AsyncLoaderTest, TheWorkerBuildsOneSlicePerPollInsideTheUpdateLock)
{
    loader->Request("Built.ksf", nullptr, nullptr, Record, 4);
    while (!loader->IsWaitingToBuild()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(build.sliceThreads.empty()) << "built before any Poll";
    int declared = -1, read = -1;
    loader->GetProgress(declared, read);
    EXPECT_EQ(declared, 3);
    EXPECT_EQ(read, 0) << "counted before anything was built";

    for (int slice = 1; slice <= 2; ++slice) {
        loader->Poll();
        EXPECT_EQ(build.sliceThreads.size(), size_t(slice)) << "Poll returned before its slice ran";
        loader->GetProgress(declared, read);
        EXPECT_EQ(read, slice);
        EXPECT_TRUE(build.called.empty());
    }
    loader->Poll();
    ASSERT_EQ(build.sliceThreads.size(), 3u);
    EXPECT_EQ(build.called, (std::vector<std::string>{"Built.ksf||4|" + std::to_string(uintptr_t(FakeScene(1)))}));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(build.sliceThreads[i], std::this_thread::get_id()) << "slice " << i << " ran on the main thread";
        EXPECT_TRUE(build.sliceLocked[i]) << "slice " << i << " ran outside the update lock";
    }
}

// A worker waiting for its next slice stops with the loader; the request
// is dropped without its callback.
TEST_F(AsyncLoaderTest, AWorkerWaitingToBuildStopsWithTheLoader)
{
    loader->Request("Built.ksf", nullptr, nullptr, Record, 5);
    while (!loader->IsWaitingToBuild()) std::this_thread::yield();
    loader->Poll();
    loader->WaitUntilIdle();
    EXPECT_FALSE(loader->IsRunning());
    loader->Poll();
    EXPECT_EQ(build.sliceThreads.size(), 1u);
    EXPECT_TRUE(build.called.empty());
}

}  // namespace
