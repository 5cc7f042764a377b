// AsyncLoader: builds scenes on a worker thread and hands finished requests
// back to the main thread. Created empty among the engine singletons; no
// request is made yet, so no worker ever runs.
#pragma once

class AsyncLoader {
public:
    AsyncLoader() = default;
    ~AsyncLoader() = default;
    AsyncLoader(const AsyncLoader&) = delete;
    AsyncLoader& operator=(const AsyncLoader&) = delete;

    // Runs the callbacks of finished requests on the main thread.
    void Poll(float dt) {}
    // Blocks until a running worker has finished; the shutdown sequence calls
    // it before the update lock the worker takes is deleted.
    void WaitUntilIdle() {}
};

extern AsyncLoader* g_AsyncLoader;
