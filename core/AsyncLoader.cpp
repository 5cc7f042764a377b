#include "core/AsyncLoader.h"

#include <atomic>
#include <cstring>
#include <system_error>
#include <utility>

AsyncLoader* g_AsyncLoader = nullptr;

namespace {
AsyncLoader::SceneBuilder g_sceneBuilder = nullptr;

void CopyName(char (&out)[260], const char* text)
{
    out[0] = 0;
    if (text) std::strncat(out, text, sizeof(out) - 1);
}
}  // namespace

// The counters need only be read whole while the worker writes them.
void LoadNode::SetObjectCount(int count) { std::atomic_ref<int32_t>(objectCount).store(count); }
void LoadNode::AddObjectRead() { std::atomic_ref<int32_t>(objectsRead).fetch_add(1); }
int LoadNode::GetObjectCount() const
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(objectCount)).load();
}
int LoadNode::GetObjectsRead() const
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(objectsRead)).load();
}

void AsyncLoader::SetSceneBuilder(SceneBuilder builder) { g_sceneBuilder = builder; }

AsyncLoader::AsyncLoader(std::mutex* const* updateLock) : updateLock(updateLock) {}

AsyncLoader::~AsyncLoader() { WaitUntilIdle(); }

void AsyncLoader::Request(const char* fileName, const char* folder, void* owner, void (*callback)(LoadNode*),
                          uintptr_t user)
{
    LoadNode node;
    CopyName(node.name, fileName);
    CopyName(node.folder, folder);
    node.owner = owner;
    node.callback = callback;
    node.user = user;

    std::lock_guard<std::mutex> hold(lock);
    if (stopping) return;
    pending.push_back(node);
    if (!running) StartWorker();
}

// Called with the loader's lock held.
bool AsyncLoader::StartWorker()
{
    // A worker that ended before any Poll forgot it has already cleared
    // running and only has to return.
    if (thread.joinable()) thread.join();
    running = true;
    try {
        thread = std::thread(WorkerMain, this);
    } catch (const std::system_error&) {
        // The request stays pending; the next one tries again.
        running = false;
        return false;
    }
    return true;
}

void AsyncLoader::CreateScene(LoadNode& request)
{
    request.scene = g_sceneBuilder ? g_sceneBuilder(request.name, request.folder, &request) : nullptr;
}

int AsyncLoader::WorkerMain(AsyncLoader* loader)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(loader->lock);
            // Tested and cleared in one step, so a request made now is never
            // left without a worker.
            if (loader->pending.empty() || loader->stopping) {
                loader->running = false;
                return 0;
            }
            loader->current = loader->pending.front();
        }
        // Never wait for the update lock while holding the loader's lock.
        std::unique_lock<std::mutex> update;
        if (loader->updateLock && *loader->updateLock) update = std::unique_lock<std::mutex>(**loader->updateLock);
        if (!loader->current.skip) CreateScene(loader->current);
        {
            std::lock_guard<std::mutex> hold(loader->lock);
            loader->done.push_back(loader->current);
            loader->pending.erase(loader->pending.begin());
        }
    }
}

void AsyncLoader::Poll(float)
{
    std::vector<LoadNode> finished;
    std::thread ended;
    {
        std::lock_guard<std::mutex> hold(lock);
        finished.swap(done);
        if (!running && thread.joinable()) ended = std::move(thread);
    }
    if (ended.joinable()) ended.join();
    if (finished.empty()) return;
    // Outside every lock: a callback may make a new request, which joins the
    // pending list and finishes in a later Poll.
    for (LoadNode& node : finished)
        if (node.callback) node.callback(&node);
    // The display shows no load in progress, unless a newer request is being
    // built and its counters are live.
    std::lock_guard<std::mutex> hold(lock);
    if (pending.empty()) {
        current.scene = nullptr;
        std::atomic_ref<int32_t>(current.objectCount).store(0);
        std::atomic_ref<int32_t>(current.objectsRead).store(0);
    }
}

void AsyncLoader::WaitUntilIdle()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
        worker = std::move(thread);
    }
    if (worker.joinable()) worker.join();
    std::lock_guard<std::mutex> hold(lock);
    pending.clear();
    done.clear();
}

void AsyncLoader::GetProgress(int& declared, int& read) const
{
    std::lock_guard<std::mutex> hold(lock);
    declared = current.GetObjectCount();
    read = current.GetObjectsRead();
}

bool AsyncLoader::IsRunning() const
{
    std::lock_guard<std::mutex> hold(lock);
    return running;
}
