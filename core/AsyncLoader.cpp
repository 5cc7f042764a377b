#include "core/AsyncLoader.h"

#include "core/CoreImports.h"

#include <cstring>
#include <system_error>
#include <utility>

AsyncLoader* g_AsyncLoader = nullptr;

namespace {
void CopyName(char (&out)[260], const char* text)
{
    out[0] = 0;
    if (text) std::strncat(out, text, sizeof(out) - 1);
}
}  // namespace

AsyncLoader::AsyncLoader(std::mutex* const* updateLock) : updateLock(updateLock) {}

AsyncLoader::~AsyncLoader() { WaitUntilIdle(); }

void AsyncLoader::Prepare(LoadNode& node)
{
    if (!node.skip && g_CoreImports.makeLoadRequest)
        node.request = g_CoreImports.makeLoadRequest(node.name, node.folder);
}

void AsyncLoader::Finish(LoadNode& node)
{
    if (node.request) node.result = node.request->Complete();
}

void AsyncLoader::LoadNow(LoadNode& node)
{
    Prepare(node);
    if (node.request) node.request->Read();
    Finish(node);
}

void AsyncLoader::Request(const char* fileName, const char* folder, void* owner, void (*callback)(LoadNode*),
                          uintptr_t user)
{
    LoadNode node;
    CopyName(node.name, fileName);
    CopyName(node.folder, folder);
    node.owner = owner;
    node.callback = callback;
    node.user = user;
    // Made here, on the caller's thread: the builder may read settings that
    // the worker must not touch.
    Prepare(node);

    std::lock_guard<std::mutex> hold(lock);
    if (stopping) return;
    pending.push_back(std::move(node));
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

int AsyncLoader::WorkerMain(AsyncLoader* loader)
{
    for (;;) {
        std::shared_ptr<LoadRequest> request;
        {
            std::lock_guard<std::mutex> hold(loader->lock);
            // Tested and cleared in one step, so a request made now is never
            // left without a worker.
            if (loader->pending.empty() || loader->stopping) {
                loader->running = false;
                return 0;
            }
            request = loader->pending.front().request;
            loader->current = request;
        }
        // Never wait for the update lock while holding the loader's lock.
        std::unique_lock<std::mutex> update;
        if (loader->updateLock && *loader->updateLock) update = std::unique_lock<std::mutex>(**loader->updateLock);
        if (request) request->Read();
        {
            std::lock_guard<std::mutex> hold(loader->lock);
            loader->done.push_back(std::move(loader->pending.front()));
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
    for (LoadNode& node : finished) completing.push_back(std::move(node));
    if (completing.empty()) return;
    // Outside every lock: completing makes device objects on this thread, and
    // a callback may make a new request, which finishes in a later Poll.
    while (!completing.empty()) {
        if (completing.front().request && !completing.front().request->CompleteStep()) return;
        LoadNode node = std::move(completing.front());
        completing.erase(completing.begin());
        Finish(node);
        if (node.callback) node.callback(&node);
    }
    // The display shows no load in progress, unless a newer request is being
    // read and its counters are live.
    std::lock_guard<std::mutex> hold(lock);
    if (pending.empty()) current.reset();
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
    completing.clear();
    std::lock_guard<std::mutex> hold(lock);
    pending.clear();
    done.clear();
}

void AsyncLoader::GetProgress(int& declared, int& read) const
{
    std::lock_guard<std::mutex> hold(lock);
    declared = current ? current->GetObjectCount() : 0;
    read = current ? current->GetObjectsRead() : 0;
}

bool AsyncLoader::IsRunning() const
{
    std::lock_guard<std::mutex> hold(lock);
    return running;
}
