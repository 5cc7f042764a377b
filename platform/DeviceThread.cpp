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
struct DeferredWork {
    std::mutex lock;
    std::vector<DeferredDeviceResource*> resources;
    std::vector<unsigned> textures;
    std::vector<unsigned> buffers;
};
DeferredWork& Work()
{
    static DeferredWork work;
    return work;
}

std::atomic<bool> g_deviceThreadSet{false};
std::thread::id g_deviceThread;

}  // namespace

void SetDeviceThread()
{
    g_deviceThread = std::this_thread::get_id();
    g_deviceThreadSet = true;
}

bool OnDeviceThread() { return !g_deviceThreadSet || std::this_thread::get_id() == g_deviceThread; }

void DeferDeviceResource(DeferredDeviceResource* resource)
{
    if (!resource) return;
    DeferredWork& work = Work();
    std::lock_guard<std::mutex> hold(work.lock);
    if (resource->deferred) return;
    resource->deferred = true;
    work.resources.push_back(resource);
}

void ForgetDeferredDeviceResource(DeferredDeviceResource* resource)
{
    // Draws call this for every buffer: the flag spares them the lock.
    if (!resource || !resource->deferred) return;
    DeferredWork& work = Work();
    std::lock_guard<std::mutex> hold(work.lock);
    if (!resource->deferred) return;
    resource->deferred = false;
    std::erase(work.resources, resource);
}

void DeferTextureDeletion(unsigned name)
{
    if (!name) return;
    DeferredWork& work = Work();
    std::lock_guard<std::mutex> hold(work.lock);
    work.textures.push_back(name);
}

void DeferBufferDeletion(unsigned name)
{
    if (!name) return;
    DeferredWork& work = Work();
    std::lock_guard<std::mutex> hold(work.lock);
    work.buffers.push_back(name);
}

bool MakeDeferredResourcesResident(std::chrono::steady_clock::duration budget)
{
    if (!OnDeviceThread()) return false;
    DeferredWork& work = Work();
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<unsigned> textures, buffers;
        {
            std::lock_guard<std::mutex> hold(work.lock);
            textures.swap(work.textures);
            buffers.swap(work.buffers);
        }
        if (!textures.empty()) glDeleteTextures(GLsizei(textures.size()), textures.data());
        DeleteGLBuffers(buffers);
    }
    for (bool first = true;; first = false) {
        DeferredDeviceResource* next = nullptr;
        {
            std::lock_guard<std::mutex> hold(work.lock);
            if (work.resources.empty()) return true;
            if (!first && std::chrono::steady_clock::now() - start >= budget) return false;
            next = work.resources.front();
            work.resources.erase(work.resources.begin());
            next->deferred = false;
        }
        // Outside the lock: a resource may list itself again while it uploads.
        next->MakeResident();
    }
}

int GetDeferredResourceCount()
{
    DeferredWork& work = Work();
    std::lock_guard<std::mutex> hold(work.lock);
    return int(work.resources.size());
}

void DropDeferredDeletions()
{
    DeferredWork& work = Work();
    std::lock_guard<std::mutex> hold(work.lock);
    work.textures.clear();
    work.buffers.clear();
}
