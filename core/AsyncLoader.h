// AsyncLoader: loads requests in the background while the main loop keeps
// running. The loader knows nothing of what it loads: each request is an
// opaque LoadRequest made by the request builder the loaded kind's own layer
// provides (the scene file code, for scenes; g_CoreImports.makeLoadRequest).
//
// A request goes through three halves. The worker reads it (files into
// memory, images decoded) in short parts, each inside the update lock, so
// the main thread's update never waits for more than one part. The worker
// then builds the result (a scene with its objects) in slices that the main
// thread hands it in Poll, one per tick, and waits for: the scene graph and
// the registries are thus changed by one thread at a time, and the main loop
// keeps its frames. Objects built there make their device resources (the
// GL textures and buffers) on no thread; the main thread makes them in Poll,
// a part per tick (CompleteStep), then Complete hands over the result and
// the caller's callback runs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// How far a load has come: written by the worker while the main thread may
// read it, so both counters are atomic.
class LoadProgress {
public:
    void SetObjectCount(int count) { objectCount.store(count); }
    void AddObjectRead() { objectsRead.fetch_add(1); }
    int GetObjectCount() const { return objectCount.load(); }
    int GetObjectsRead() const { return objectsRead.load(); }

private:
    std::atomic<int32_t> objectCount{0};  // objects the file declares
    std::atomic<int32_t> objectsRead{0};  // objects built so far
};

// One thing to load, opaque to the loader.
class LoadRequest : public LoadProgress {
public:
    virtual ~LoadRequest() = default;
    // Worker thread, inside the update lock: the next part of the reading
    // (files into memory, no device calls, nothing the main thread uses);
    // true once everything is read.
    virtual bool ReadStep() = 0;
    // Whether the request builds on the worker (BuildStep) before completing.
    virtual bool BuildsOnWorker() const { return false; }
    // Worker thread, inside the update lock, while the main thread waits for
    // it in Poll: builds for about the budget (at least one piece); true once
    // everything is built.
    virtual bool BuildStep(std::chrono::steady_clock::duration) { return true; }
    // Main thread, once per Poll until it answers true: makes a part of the
    // device resources, so that a large load spreads over frames instead of
    // stalling one. The default has nothing to spread.
    virtual bool CompleteStep() { return true; }
    // Main thread: the rest and the result; returns the result (owned by the
    // caller from here on), or null when the load failed.
    virtual void* Complete() = 0;
};

// One request as the caller made it; its callback receives it in Poll.
struct LoadNode {
    char name[260] = {};  // file name, without folder
    char folder[260] = {};  // folder to look in before the kind's own folder
    void* owner = nullptr;  // passed through for the callback
    int32_t skip = 0;  // set: passed on to the finished list unloaded
    void* result = nullptr;  // what the request made (a Scene* for scene files)
    void (*callback)(LoadNode*) = nullptr;
    uintptr_t user = 0;  // caller data, passed through
    std::shared_ptr<LoadRequest> request;  // made by the request builder
};

class AsyncLoader {
public:
    // The main thread's share of a tick that a background load may take:
    // one build slice of the worker, and as long for the device resources.
    static constexpr std::chrono::milliseconds kSliceBudget{4};

    // updateLock points at the program's update-lock pointer, which may be
    // made after the loader; the worker takes *updateLock for each part.
    explicit AsyncLoader(std::mutex* const* updateLock = nullptr);
    // Waits for a running worker; requests not yet done are dropped and
    // done ones are dropped without completing.
    ~AsyncLoader();
    AsyncLoader(const AsyncLoader&) = delete;
    AsyncLoader& operator=(const AsyncLoader&) = delete;

    // Names longer than 259 characters keep their first 259.
    void Request(const char* fileName, const char* folder, void* owner, void (*callback)(LoadNode*), uintptr_t user);
    // On the main thread, outside the update lock (the worker's slice takes
    // it), once per update tick: hands the worker one build slice and waits
    // for it, then completes the built requests and runs their callbacks, in
    // request order; a request that completes in parts holds back those
    // after it until it is done, and none is built meanwhile. dt is not used.
    void Poll(float dt = 0.0f);
    // The shutdown sequence calls this before it deletes the update lock:
    // from here on requests are refused, the worker stops after the part it
    // is working on, and the call returns when it has ended.
    void WaitUntilIdle();

    // The request being loaded (or the last one until the Poll that
    // completes it): how many objects it declares and how many are built.
    void GetProgress(int& declared, int& read) const;
    // A worker exists and has requests to read or build.
    bool IsRunning() const;
    // The worker has read its request and waits for Poll to hand it slices.
    bool IsWaitingToBuild() const;

    // Every half of one request at once, on the calling (main) thread.
    static void LoadNow(LoadNode& node);

private:
    bool StartWorker();
    static int WorkerMain(AsyncLoader* loader);
    // The worker's halves of one request; false when stopped meanwhile.
    bool ReadOnWorker(LoadRequest& request);
    bool BuildOnWorker(LoadRequest& request);
    // Runs one part inside the update lock.
    template <class Part>
    bool UnderUpdateLock(Part&& part);
    static void Prepare(LoadNode& node);
    static void Finish(LoadNode& node);

    mutable std::mutex lock;  // guards everything below but completing
    std::condition_variable turn;  // slices handed out and finished, stopping
    bool running = false;
    std::thread thread;
    std::shared_ptr<LoadRequest> current;
    std::vector<LoadNode> pending;
    std::vector<LoadNode> done;
    bool stopping = false;
    // The build handshake: the worker waits with sliceWanted set until Poll
    // grants a slice, and Poll waits until the worker has run it.
    bool sliceWanted = false;
    bool sliceGranted = false;
    bool sliceRunning = false;
    // Read and built, being completed on the main thread (which alone touches it).
    std::vector<LoadNode> completing;
    std::mutex* const* updateLock = nullptr;
};

extern AsyncLoader* g_AsyncLoader;
