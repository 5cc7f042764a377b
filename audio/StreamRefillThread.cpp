#include "audio/StreamRefillThread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/StreamingSound.h"

namespace {

struct Refill {
    std::mutex life;  // Add and Remove, start and stop of the thread
    std::mutex streams;  // the list, held while a stream is served
    std::vector<StreamingSound*> list;
    std::mutex wakeLock;
    std::condition_variable wakeUp;
    bool woken = false;
    bool quit = false;
    std::thread thread;
    std::atomic<int> live{0};
};

// Never destroyed: a stream still alive at exit must not meet a dead list.
Refill& R()
{
    static Refill* refill = new Refill;
    return *refill;
}

void Wake(void*)
{
    Refill& r = R();
    {
        std::lock_guard<std::mutex> hold(r.wakeLock);
        r.woken = true;
    }
    r.wakeUp.notify_one();
}

void Loop()
{
    Refill& r = R();
    for (;;) {
        bool served = false;
        {
            std::lock_guard<std::mutex> hold(r.streams);
            for (StreamingSound* s : r.list) served = s->RefillStep() || served;
        }
        std::unique_lock<std::mutex> hold(r.wakeLock);
        // A signal set while the list was served left woken on: no sleep.
        if (!served) r.wakeUp.wait(hold, [&] { return r.woken || r.quit; });
        r.woken = false;
        if (r.quit) break;
    }
    --r.live;
}

}  // namespace

namespace StreamRefillThread {

void Add(StreamingSound* stream)
{
    Refill& r = R();
    std::lock_guard<std::mutex> life(r.life);
    stream->GetEvent()->SetWake(Wake, nullptr);
    {
        std::lock_guard<std::mutex> hold(r.streams);
        r.list.push_back(stream);
    }
    if (!r.thread.joinable()) {
        r.quit = false;
        ++r.live;
        r.thread = std::thread(Loop);
    }
}

void Remove(StreamingSound* stream)
{
    Refill& r = R();
    std::lock_guard<std::mutex> life(r.life);
    bool last = false;
    {
        std::lock_guard<std::mutex> hold(r.streams);
        r.list.erase(std::remove(r.list.begin(), r.list.end(), stream), r.list.end());
        last = r.list.empty();
    }
    stream->GetEvent()->SetWake(nullptr, nullptr);
    if (last && r.thread.joinable()) {
        {
            std::lock_guard<std::mutex> hold(r.wakeLock);
            r.quit = true;
        }
        r.wakeUp.notify_one();
        r.thread.join();
    }
}

int LiveCount() { return R().live; }

}  // namespace StreamRefillThread
