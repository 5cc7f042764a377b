// DeviceThread: the thread that owns the graphics device (its GL context is
// current there and nowhere else), and the device resources made on another
// thread. The background loader's worker builds scenes whose meshes, particle
// systems and textures make vertex buffers and textures; no GL context is
// current on that thread, so such a resource keeps what was written in memory
// and waits in a list until the device thread makes its GL objects: in
// MakeDeferredResourcesResident, a few milliseconds per frame, or at its first
// use there, whichever comes first. GL names let go of on another thread are
// deleted on the device thread the same way.
//
// The hand-over is safe by itself, whatever the threads' own protocol: each
// upload of the list runs under the list's lock, so a resource destroyed on
// another thread (its destructor forgets it) waits until its upload is over,
// and one listed again meanwhile is listed after it. Uploads at a resource's
// first use (a texture's GLName, a buffer's Sync at a draw) run outside that
// lock, and another thread may write the resource during any upload: a
// buffer takes its written range and clears it in one step under a lock of
// its own, a texture clears its pending mark before it reads its pixels, so
// that a write during an upload is marked again and listed again by its
// unlock, and uploaded by the next upload. Such a draw may show the write in
// part until then. A resource the device draws holds a reference of the
// device's, so it is not destroyed under the draw.
#pragma once

#include <atomic>
#include <chrono>

// A device resource whose GL objects wait for the device thread.
class DeferredDeviceResource {
public:
    virtual ~DeferredDeviceResource() = default;
    // On the device thread: makes the GL objects and uploads what was written.
    virtual void MakeResident() = 0;

protected:
    friend void DeferDeviceResource(DeferredDeviceResource*);
    friend void ForgetDeferredDeviceResource(DeferredDeviceResource*);
    friend bool MakeDeferredResourcesResident(std::chrono::steady_clock::duration);
    enum State : int { kIdle, kListed, kUploading };
    // Listed and waiting for the device thread, or being made resident there
    // (under the list's lock); written under that lock.
    std::atomic<int> state{kIdle};
};

// The calling thread becomes the device's (the device calls it when it is made).
void SetDeviceThread();
// True on the thread that made the device; false on every thread while no
// device was made.
bool OnDeviceThread();
// Lists the resource (once) until the device thread makes it resident.
void DeferDeviceResource(DeferredDeviceResource* resource);
// Drops the resource from the list: it is resident, or being destroyed.
void ForgetDeferredDeviceResource(DeferredDeviceResource* resource);
// A texture or buffer name let go of off the device thread, deleted there later.
void DeferTextureDeletion(unsigned name);
void DeferBufferDeletion(unsigned name);
// On the device thread: deletes the names let go of elsewhere, then makes the
// listed resources resident, in the order they were listed, until the budget
// is spent (at least one is made); true when none is left waiting. Off the
// device thread it makes nothing and only tells whether none is waiting.
bool MakeDeferredResourcesResident(std::chrono::steady_clock::duration budget);
int GetDeferredResourceCount();
// The device is going with its context: names waiting for deletion are
// forgotten (the context takes them along).
void DropDeferredDeletions();
