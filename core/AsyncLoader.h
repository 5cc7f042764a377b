// AsyncLoader: builds scenes from scene files on a worker thread while the
// main loop keeps running, and hands the finished requests back to the main
// thread, whose Poll runs their completion callbacks. The worker builds each
// scene inside the update lock, so it never changes scenes, registries or
// media lists while the scene host updates.
#pragma once

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class Scene;

// One background scene-load request. Copied by value into the loader's lists.
struct LoadNode {
    char name[260] = {};    // scene file name, without folder
    char folder[260] = {};  // folder to look in before the scenes' own folder
    void* owner = nullptr;  // passed through for the callback
    int32_t skip = 0;       // set: passed on to the finished list unbuilt
    Scene* scene = nullptr;
    // Progress, written by the scene reader on the worker while the main
    // thread may read it: go through the accessors, which are atomic.
    int32_t objectCount = 0;  // render objects the scene file declares
    int32_t objectsRead = 0;  // render objects read so far
    void (*callback)(LoadNode*) = nullptr;
    uintptr_t user = 0;  // caller data, passed through

    void SetObjectCount(int count);
    void AddObjectRead();
    int GetObjectCount() const;
    int GetObjectsRead() const;
};

class AsyncLoader {
public:
    // Builds the scene of one request: the scene's loading constructor (file
    // name, folder, no camera, no archive, the request as progress record).
    // The scene code installs it; without one a request yields no scene.
    using SceneBuilder = Scene* (*)(const char* fileName, const char* folder, LoadNode* progress);
    static void SetSceneBuilder(SceneBuilder builder);

    // updateLock points at the program's update-lock pointer, which may be
    // made after the loader; the worker takes *updateLock per request.
    explicit AsyncLoader(std::mutex* const* updateLock = nullptr);
    // Waits for a running worker; requests not yet built are dropped and
    // finished ones lose their callbacks.
    ~AsyncLoader();
    AsyncLoader(const AsyncLoader&) = delete;
    AsyncLoader& operator=(const AsyncLoader&) = delete;

    // Names longer than 259 characters keep their first 259.
    void Request(const char* fileName, const char* folder, void* owner, void (*callback)(LoadNode*),
                 uintptr_t user);
    // On the main thread, outside the update lock, once per update tick: runs
    // the callbacks of finished requests in completion order. dt is not used.
    void Poll(float dt = 0.0f);
    // The shutdown sequence calls this before it deletes the update lock:
    // from here on requests are refused, the worker stops after the scene it
    // is building, and the call returns when it has ended.
    void WaitUntilIdle();

    // The request being built (or the last one built until the next Poll):
    // how many objects it declares and how many have been read.
    void GetProgress(int& declared, int& read) const;
    bool IsRunning() const;

    static void CreateScene(LoadNode& request);

private:
    bool StartWorker();
    static int WorkerMain(AsyncLoader* loader);

    mutable std::mutex lock;  // guards pending, done, running, thread, stopping
    bool running = false;
    std::thread thread;
    LoadNode current;
    std::vector<LoadNode> pending;
    std::vector<LoadNode> done;
    bool stopping = false;
    std::mutex* const* updateLock = nullptr;
};

extern AsyncLoader* g_AsyncLoader;
