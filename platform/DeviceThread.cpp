#include "platform/DeviceThread.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/GLBufferStore.h"

namespace {

// Global because the resources are made without a device at hand (their
// makers hold only the engine's device pointer) and one device owns them all.
// The lock is held through each upload, and a resource being made resident
// forgets itself from inside its upload on the same thread: recursive.
struct DeferredWork {
    std::recursive_mutex lock;
    std::vector<DeferredDeviceResource*> resources;
    std::vector<unsigned> textures;
    std::vector<unsigned> buffers;
};
DeferredWork& Work()
{
    static DeferredWork work;
    return work;
}

// No thread's id until a device is made.
std::atomic<std::thread::id> g_deviceThread{std::thread::id()};

}  // namespace

void SetDeviceThread() { g_deviceThread.store(std::this_thread::get_id(), std::memory_order_release); }

bool OnDeviceThread() { return g_deviceThread.load(std::memory_order_acquire) == std::this_thread::get_id(); }

void DeferDeviceResource(DeferredDeviceResource* resource)
{
    if (!resource) return;
    DeferredWork& work = Work();
    std::lock_guard<std::recursive_mutex> hold(work.lock);
    if (resource->state.load(std::memory_order_relaxed) == DeferredDeviceResource::kListed) return;
    resource->state.store(DeferredDeviceResource::kListed, std::memory_order_relaxed);
    work.resources.push_back(resource);
}

void ForgetDeferredDeviceResource(DeferredDeviceResource* resource)
{
    // Draws call this for every buffer: the state spares them the lock. It
    // reads idle only once the resource is off the list and its upload, if
    // one ran, is over (both end under the lock, released after them).
    if (!resource || resource->state.load(std::memory_order_acquire) == DeferredDeviceResource::kIdle) return;
    DeferredWork& work = Work();
    // Another thread waits here for an upload of the resource to end.
    std::lock_guard<std::recursive_mutex> hold(work.lock);
    if (resource->state.load(std::memory_order_relaxed) != DeferredDeviceResource::kListed) return;
    resource->state.store(DeferredDeviceResource::kIdle, std::memory_order_release);
    std::erase(work.resources, resource);
}

void DeferTextureDeletion(unsigned name)
{
    if (!name) return;
    DeferredWork& work = Work();
    std::lock_guard<std::recursive_mutex> hold(work.lock);
    work.textures.push_back(name);
}

void DeferBufferDeletion(unsigned name)
{
    if (!name) return;
    DeferredWork& work = Work();
    std::lock_guard<std::recursive_mutex> hold(work.lock);
    work.buffers.push_back(name);
}

bool MakeDeferredResourcesResident(std::chrono::steady_clock::duration budget)
{
    DeferredWork& work = Work();
    if (!OnDeviceThread()) {
        // Nothing is made here; whether anything waits is still told.
        std::lock_guard<std::recursive_mutex> hold(work.lock);
        return work.resources.empty();
    }
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<unsigned> textures, buffers;
        {
            std::lock_guard<std::recursive_mutex> hold(work.lock);
            textures.swap(work.textures);
            buffers.swap(work.buffers);
        }
        if (!textures.empty()) glDeleteTextures(GLsizei(textures.size()), textures.data());
        DeleteGLBuffers(buffers);
    }
    for (bool first = true;; first = false) {
        // Held through the upload: a thread destroying the resource waits for
        // it to end, and one writing it again lists it again after it.
        std::lock_guard<std::recursive_mutex> hold(work.lock);
        if (work.resources.empty()) return true;
        if (!first && std::chrono::steady_clock::now() - start >= budget) return false;
        DeferredDeviceResource* next = work.resources.front();
        work.resources.erase(work.resources.begin());
        next->state.store(DeferredDeviceResource::kUploading, std::memory_order_relaxed);
        next->MakeResident();
        // Listed again from inside the upload: it stays listed.
        if (next->state.load(std::memory_order_relaxed) == DeferredDeviceResource::kUploading)
            next->state.store(DeferredDeviceResource::kIdle, std::memory_order_release);
    }
}

int GetDeferredResourceCount()
{
    DeferredWork& work = Work();
    std::lock_guard<std::recursive_mutex> hold(work.lock);
    return int(work.resources.size());
}

void DropDeferredDeletions()
{
    DeferredWork& work = Work();
    std::lock_guard<std::recursive_mutex> hold(work.lock);
    work.textures.clear();
    work.buffers.clear();
}
