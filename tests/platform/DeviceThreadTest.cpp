#include "platform/DeviceThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
using namespace std::chrono_literals;

// What happened to the probes, in order, kept outside them so that it can be
// read after they are gone.
struct Events {
    std::mutex lock;
    std::vector<std::string> order;
    std::atomic<bool> uploadStarted{false};
    std::atomic<bool> freed{false};
    void Note(const char* what)
    {
        std::lock_guard<std::mutex> hold(lock);
        order.emplace_back(what);
    }
};

// A resource whose upload, once started, gives a destroyer on another thread
// time to finish (up to the wait given) before it writes its own members.
class SlowProbe : public DeferredDeviceResource {
public:
    SlowProbe(Events& events_, std::chrono::milliseconds wait_) : events(events_), wait(wait_) {}
    ~SlowProbe() override
    {
        ForgetDeferredDeviceResource(this);
        events.Note("destroyed");
    }
    void MakeResident() override
    {
        events.uploadStarted = true;
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!events.freed && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
        ++uploads;
        events.Note("uploaded");
    }
    int uploads = 0;

private:
    Events& events;
    std::chrono::milliseconds wait;
};

void WaitFor(const std::atomic<bool>& flag)
{
    while (!flag) std::this_thread::sleep_for(100us);
}

// The test's own thread stands in for the device's: these resources make no
// GL objects.
class DeviceThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDeviceThread();
        MakeDeferredResourcesResident(std::chrono::steady_clock::duration::max());
    }
};
}  // namespace

TEST(DeviceThreadAlone, OnlyTheDevicesThreadIsTheDeviceThread)
{
    // Before any device (this test runs in a process of its own) and after
    // one was made on this thread, another thread is not the device's.
    bool elsewhere = true;
    std::thread([&] { elsewhere = OnDeviceThread(); }).join();
    EXPECT_FALSE(elsewhere);
    SetDeviceThread();
    EXPECT_TRUE(OnDeviceThread());
    std::thread([&] { elsewhere = OnDeviceThread(); }).join();
    EXPECT_FALSE(elsewhere);
    // Off the device thread nothing is made; what waits is still told.
    SlowProbe* waiting = nullptr;
    Events events;
    bool drained = true, emptyAfter = false;
    std::thread([&] {
        waiting = new SlowProbe(events, 0ms);
        DeferDeviceResource(waiting);
        drained = MakeDeferredResourcesResident(std::chrono::steady_clock::duration::max());
    }).join();
    EXPECT_FALSE(drained);
    EXPECT_EQ(waiting->uploads, 0);
    std::thread([&] {
        delete waiting;
        emptyAfter = MakeDeferredResourcesResident(std::chrono::steady_clock::duration::max());
    }).join();
    EXPECT_TRUE(emptyAfter);
}

// A resource destroyed on another thread while the device thread uploads it
// is freed only after the upload: the destroyer waits for it.
TEST_F(DeviceThreadTest, DestroyingDuringAnUploadWaitsForItsEnd)
{
    for (int round = 0; round < 3; ++round) {
        Events events;
        auto* probe = new SlowProbe(events, 30ms);
        DeferDeviceResource(probe);
        std::thread destroyer([&] {
            WaitFor(events.uploadStarted);
            delete probe;
            events.freed = true;
        });
        EXPECT_TRUE(MakeDeferredResourcesResident(std::chrono::steady_clock::duration::max()));
        destroyer.join();
        EXPECT_EQ(events.order, (std::vector<std::string>{"uploaded", "destroyed"})) << round;
    }
}

namespace {
// A resource that lists itself again from inside its first upload.
class RelistingProbe : public DeferredDeviceResource {
public:
    ~RelistingProbe() override { ForgetDeferredDeviceResource(this); }
    void MakeResident() override
    {
        if (++uploads == 1) DeferDeviceResource(this);
    }
    int uploads = 0;
};
}  // namespace

// Listed again while its upload runs, a resource stays listed and is
// uploaded again by the next drain, and its destructor drops it from the
// list like any listed one: listed from inside the upload on the device
// thread (the upload's own state is not taken for "listed", nor reset to
// idle afterwards), or from another thread, which waits for the upload's end.
TEST_F(DeviceThreadTest, ListedAgainDuringItsUploadIsUploadedAgain)
{
    auto relisting = std::make_unique<RelistingProbe>();
    DeferDeviceResource(relisting.get());
    // No time left: one upload, after which the resource is listed again.
    EXPECT_FALSE(MakeDeferredResourcesResident(0ns));
    EXPECT_EQ(relisting->uploads, 1);
    EXPECT_EQ(GetDeferredResourceCount(), 1);
    EXPECT_TRUE(MakeDeferredResourcesResident(std::chrono::steady_clock::duration::max()));
    EXPECT_EQ(relisting->uploads, 2);
    // Listed again so, then destroyed before the next drain: gone from the
    // list, which the drain would otherwise read it from.
    relisting->uploads = 0;
    DeferDeviceResource(relisting.get());
    EXPECT_FALSE(MakeDeferredResourcesResident(0ns));
    relisting.reset();
    EXPECT_EQ(GetDeferredResourceCount(), 0);
    EXPECT_TRUE(MakeDeferredResourcesResident(std::chrono::steady_clock::duration::max()));

    Events events;
    auto probe = std::make_unique<SlowProbe>(events, 20ms);
    DeferDeviceResource(probe.get());
    std::thread writer([&] {
        WaitFor(events.uploadStarted);
        DeferDeviceResource(probe.get());
    });
    EXPECT_TRUE(MakeDeferredResourcesResident(std::chrono::steady_clock::duration::max()));
    writer.join();
    EXPECT_TRUE(MakeDeferredResourcesResident(std::chrono::steady_clock::duration::max()));
    EXPECT_EQ(probe->uploads, 2);
    EXPECT_EQ(GetDeferredResourceCount(), 0);
}

namespace {
// A resource that counts, outside itself, the uploads that began after its
// destructor had dropped it from the list.
class CountingProbe : public DeferredDeviceResource {
public:
    CountingProbe(std::atomic<int>& lateUploads_, std::atomic<int>& uploads_)
        : lateUploads(lateUploads_), uploads(uploads_)
    {}
    ~CountingProbe() override
    {
        ForgetDeferredDeviceResource(this);
        forgotten = true;
    }
    void MakeResident() override
    {
        // Some work, as a real upload has, then a look at the object.
        volatile int spin = 0;
        for (int i = 0; i < 2000; ++i) spin = spin + i;
        if (forgotten) ++lateUploads;
        ++uploads;
    }

private:
    std::atomic<bool> forgotten{false};
    std::atomic<int>& lateUploads;
    std::atomic<int>& uploads;
};

void WaitForUploads(const std::atomic<int>& uploads)
{
    while (uploads == 0) std::this_thread::sleep_for(100us);
}
}  // namespace

// Many resources listed and destroyed on other threads while the device
// thread makes them resident in small slices: none is uploaded once its
// destructor dropped it, and none is left listed.
TEST_F(DeviceThreadTest, ResourcesDestroyedElsewhereAreNeverUploadedAfterwards)
{
    constexpr int kThreads = 3, kEach = 400;
    std::atomic<int> lateUploads{0}, uploads{0}, running{kThreads};
    std::vector<std::thread> makers;
    for (int t = 0; t < kThreads; ++t)
        makers.emplace_back([&] {
            std::vector<CountingProbe*> mine;
            for (int i = 0; i < kEach; ++i) {
                mine.push_back(new CountingProbe(lateUploads, uploads));
                DeferDeviceResource(mine.back());
                // The first waits for an upload, so that some surely run.
                if (i == 0) WaitForUploads(uploads);
                // Destroyed a little behind, after a short while: some still
                // listed, some uploading, some resident.
                std::this_thread::sleep_for(std::chrono::microseconds(i % 7 * 5));
                if (mine.size() > 4) {
                    delete mine.front();
                    mine.erase(mine.begin());
                }
            }
            for (CountingProbe* probe : mine) delete probe;
            --running;
        });
    while (running > 0) MakeDeferredResourcesResident(std::chrono::microseconds(50));
    for (std::thread& maker : makers) maker.join();
    EXPECT_TRUE(MakeDeferredResourcesResident(std::chrono::steady_clock::duration::max()));
    EXPECT_EQ(lateUploads, 0);
    EXPECT_EQ(GetDeferredResourceCount(), 0);
}
