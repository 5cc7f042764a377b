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
    if (LoadRequest* request = node.request.get()) {
        while (!request->ReadStep()) {
        }
        if (request->BuildsOnWorker())
            while (!request->BuildStep(std::chrono::steady_clock::duration::max())) {
            }
    }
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

template <class Part>
bool AsyncLoader::UnderUpdateLock(Part&& part)
{
    // Never wait for the update lock while holding the loader's lock.
    std::unique_lock<std::mutex> update;
    if (updateLock && *updateLock) update = std::unique_lock<std::mutex>(**updateLock);
    return part();
}

bool AsyncLoader::ReadOnWorker(LoadRequest& request)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(lock);
            if (stopping) return false;
        }
        if (UnderUpdateLock([&] { return request.ReadStep(); })) return true;
    }
}

bool AsyncLoader::BuildOnWorker(LoadRequest& request)
{
    std::unique_lock<std::mutex> hold(lock);
    // Wanted from now until the last slice: a Poll that comes while a slice
    // is being finished grants the next one all the same.
    sliceWanted = true;
    for (;;) {
        turn.wait(hold, [this] { return sliceGranted || stopping; });
        sliceGranted = false;
        if (stopping) {
            sliceWanted = false;
            sliceRunning = false;
            turn.notify_all();
            return false;
        }
        hold.unlock();
        const bool built =
            UnderUpdateLock([&] { return request.BuildStep(std::chrono::steady_clock::duration(kSliceBudget)); });
        hold.lock();
        // The last slice hands the request on before Poll goes on, so that
        // Poll completes it at once.
        if (built) {
            sliceWanted = false;
            if (!pending.empty()) {
                done.push_back(std::move(pending.front()));
                pending.erase(pending.begin());
            }
        }
        sliceRunning = false;
        turn.notify_all();
        if (built) return true;
    }
}

int AsyncLoader::WorkerMain(AsyncLoader* loader)
{
    if (g_CoreImports.loaderThreadStarted) g_CoreImports.loaderThreadStarted();
    for (;;) {
        std::shared_ptr<LoadRequest> request;
        {
            std::lock_guard<std::mutex> hold(loader->lock);
            // Tested and cleared in one step, so a request made now is never
            // left without a worker.
            if (loader->pending.empty() || loader->stopping) {
                loader->running = false;
                break;
            }
            request = loader->pending.front().request;
            loader->current = request;
        }
        if (request && !loader->ReadOnWorker(*request)) continue;  // stopping: the loop ends
        if (request && request->BuildsOnWorker()) {
            loader->BuildOnWorker(*request);  // hands the request on, or ends with stopping
            continue;
        }
        std::lock_guard<std::mutex> hold(loader->lock);
        loader->done.push_back(std::move(loader->pending.front()));
        loader->pending.erase(loader->pending.begin());
    }
    if (g_CoreImports.loaderThreadEnding) g_CoreImports.loaderThreadEnding();
    return 0;
}

void AsyncLoader::Poll(float)
{
    std::thread ended;
    {
        std::unique_lock<std::mutex> hold(lock);
        // One build slice while the main thread waits: the worker then alone
        // changes the scene graph. Not while an earlier request completes.
        if (sliceWanted && done.empty() && completing.empty() && !stopping) {
            sliceGranted = true;
            sliceRunning = true;
            turn.notify_all();
            turn.wait(hold, [this] { return !sliceRunning; });
        }
        for (LoadNode& node : done) completing.push_back(std::move(node));
        done.clear();
        if (!running && thread.joinable()) ended = std::move(thread);
    }
    if (ended.joinable()) ended.join();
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
    // loaded and its counters are live.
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
    turn.notify_all();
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

bool AsyncLoader::IsWaitingToBuild() const
{
    std::lock_guard<std::mutex> hold(lock);
    return sliceWanted;
}
