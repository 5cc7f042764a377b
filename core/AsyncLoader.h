// AsyncLoader: loads requests in the background while the main loop keeps
// running. The loader knows nothing of what it loads: each request is an
// opaque LoadRequest made by the request builder the loaded kind's own layer
// provides (the scene file code, for scenes; g_CoreImports.makeLoadRequest). A request is loaded in two
// halves. Read runs on the worker thread, inside the update lock, and does CPU
// work only (reading and decoding files into memory); Complete runs on the
// main thread in Poll, where the device exists, and makes the device objects
// and the finished result before the caller's callback sees it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// How far a load has come: written by the reader while the main thread may
// read it, so both counters are atomic.
class LoadProgress {
public:
    void SetObjectCount(int count) { objectCount.store(count); }
    void AddObjectRead() { objectsRead.fetch_add(1); }
    int GetObjectCount() const { return objectCount.load(); }
    int GetObjectsRead() const { return objectsRead.load(); }

private:
    std::atomic<int32_t> objectCount{0};  // objects the file declares
    std::atomic<int32_t> objectsRead{0};  // objects read so far
};

// One thing to load, opaque to the loader.
class LoadRequest : public LoadProgress {
public:
    virtual ~LoadRequest() = default;
    // Worker thread, inside the update lock: files into memory, no device calls.
    virtual void Read() = 0;
    // Main thread, once per Poll until it answers true: makes a part of the
    // device objects, so that a large load spreads over frames instead of
    // stalling one. The default has nothing to spread.
    virtual bool CompleteStep() { return true; }
    // Main thread: the rest of the device objects and the result; returns the
    // result (owned by the caller from here on), or null when the load failed.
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
    // updateLock points at the program's update-lock pointer, which may be
    // made after the loader; the worker takes *updateLock per request.
    explicit AsyncLoader(std::mutex* const* updateLock = nullptr);
    // Waits for a running worker; requests not yet read are dropped and
    // read ones are dropped without completing.
    ~AsyncLoader();
    AsyncLoader(const AsyncLoader&) = delete;
    AsyncLoader& operator=(const AsyncLoader&) = delete;

    // Names longer than 259 characters keep their first 259.
    void Request(const char* fileName, const char* folder, void* owner, void (*callback)(LoadNode*), uintptr_t user);
    // On the main thread, outside the update lock, once per update tick:
    // completes the read requests and runs their callbacks, in completion
    // order; a request that completes in parts holds back those after it
    // until it is done. dt is not used.
    void Poll(float dt = 0.0f);
    // The shutdown sequence calls this before it deletes the update lock:
    // from here on requests are refused, the worker stops after the request
    // it is reading, and the call returns when it has ended.
    void WaitUntilIdle();

    // The request being loaded (or the last one read until the next Poll):
    // how many objects it declares and how many have been read.
    void GetProgress(int& declared, int& read) const;
    bool IsRunning() const;

    // Both halves of one request at once, on the calling (main) thread.
    static void LoadNow(LoadNode& node);

private:
    bool StartWorker();
    static int WorkerMain(AsyncLoader* loader);
    static void Prepare(LoadNode& node);
    static void Finish(LoadNode& node);

    mutable std::mutex lock;  // guards pending, done, running, thread, stopping, current
    bool running = false;
    std::thread thread;
    std::shared_ptr<LoadRequest> current;
    std::vector<LoadNode> pending;
    std::vector<LoadNode> done;
    // Read, and being completed on the main thread (which alone touches it).
    std::vector<LoadNode> completing;
    bool stopping = false;
    std::mutex* const* updateLock = nullptr;
};

extern AsyncLoader* g_AsyncLoader;
