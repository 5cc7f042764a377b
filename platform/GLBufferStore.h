// GLBufferStore: the storage of one vertex or index buffer of the graphics
// device: the bytes in memory (what Lock hands out and the device validates
// against) mirrored in GL buffer storage (what draws read). Static buffers
// are uploaded into a buffer object of their own, the range written, at
// Unlock. Dynamic ones are copied whole into the device's stream ring at the
// first draw after they were written (Stream), so rewriting them every frame
// costs no GL upload call. A buffer drawn while still locked is uploaded
// again at every draw, and after it is unlocked, as its memory may still
// change under the caller's pointer.
//
// A buffer may be written on another thread (the loader's worker) while the
// device thread uploads it: the written range and the count of locks are
// kept under a lock of the buffer's own, and an upload takes the range and
// clears it in one step under that lock, leaving it marked while the buffer
// is locked. A range written during an upload thus stays marked, and
// UnlockDeferred reports it for another upload.
//
// GLStreamRing: the device's ring of GL buffer storage for dynamic buffers
// and for vertices and indices given in user memory (the UP draws). Where GL
// offers buffer storage, the ring is mapped once for good and written with
// plain copies: uploads through GL calls make Mesa allocate for every one.
// The ring is cut into segments; leaving one fences it, and entering one
// waits for the fence left there the last time round. Without buffer storage
// each write maps the range unsynchronised and wrapping round orphans the
// ring.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

struct __GLsync;
class GLStreamRing;

class GLBufferStore {
public:
    GLBufferStore() = default;
    ~GLBufferStore();
    GLBufferStore(const GLBufferStore&) = delete;
    GLBufferStore& operator=(const GLBufferStore&) = delete;

    void Allocate(size_t length, bool dynamic_) { bytes.assign(length, 0), dynamic = dynamic_; }
    // Direct3D's lock rule: a size of 0 means to the end. False when the range
    // lies outside the buffer.
    bool Lock(size_t offset, size_t size, uint8_t** data);
    // Uploads what was written; true when anything was.
    bool Unlock(unsigned target);
    // The same off the device thread, where no GL context is current: the
    // written range waits for Sync; true when a static buffer has one waiting.
    bool UnlockDeferred();
    // Before a draw of a static buffer: uploads it if written since its last
    // upload (locked, or never drawn); true when it did.
    bool Sync(unsigned target);
    // Before a draw of a dynamic buffer: copies it into the ring unless the
    // copy made there since it was last written can still be drawn (same
    // ring epoch, offset a multiple of align); returns the copy's offset in
    // the ring. written tells whether the buffer is still locked, so that
    // its contents may change after this copy.
    size_t Stream(unsigned target, GLStreamRing& ring, size_t align, bool& written);
    // Bytes Stream would copy for this draw (0 when the copy in the ring serves).
    size_t StreamNeed(const GLStreamRing& ring, size_t align) const;
    bool Dynamic() const { return dynamic; }

    size_t Size() const { return bytes.size(); }
    const uint8_t* Data() const { return bytes.data(); }
    unsigned GLName() const { return glName; }

    // For tests: called on the device thread once an upload or a ring copy
    // has read the bytes, before it returns (null in the program).
    static void (*uploadProbe)();

private:
    bool Upload(unsigned target);
    // Under mark: whether a ring copy made at writeCount serves a draw.
    bool RingCopyServes(const GLStreamRing& ring, size_t align) const;

    std::vector<uint8_t> bytes;
    unsigned glName = 0;
    // Shared with a thread writing the buffer while the device thread
    // uploads it: the range written since the last upload, the locks open,
    // and the count of locks ever taken.
    mutable std::mutex mark;
    size_t dirtyFrom = 0, dirtyTo = 0;
    int locks = 0;
    uint64_t writeCount = 0;
    bool dynamic = false;
    bool created = false;
    // A dynamic buffer's copy in the ring, made when writeCount was ringWrites
    // and the buffer unlocked.
    size_t ringOffset = 0;
    uint64_t ringEpoch = 0;
    uint64_t ringWrites = 0;
    bool ringCopy = false;
};

class GLStreamRing {
public:
    GLStreamRing() = default;
    ~GLStreamRing();
    GLStreamRing(const GLStreamRing&) = delete;
    GLStreamRing& operator=(const GLStreamRing&) = delete;

    // Copies length bytes into the ring at a multiple of align and returns
    // that offset; the ring's buffer is bound to target afterwards.
    size_t Write(unsigned target, const void* data, size_t length, size_t align);
    // Makes sure the next writes of up to length bytes in all (alignment
    // included) land in the same storage, in the same epoch.
    void Reserve(unsigned target, size_t length);
    unsigned GLName() const { return glName; }
    // Changes whenever what was written before may be overwritten before a
    // draw issued from now on reads it: such a draw must write its data again.
    uint64_t Epoch() const { return epoch; }
    // Whether rings made from now on may use buffer storage where GL has it
    // (tests turn it off to run the orphaning path).
    static void AllowBufferStorage(bool allowed);

private:
    static constexpr int kSegments = 4;
    void Create(unsigned target, size_t segment);
    // Moves the write position so that length bytes at a multiple of align
    // fit in one segment (or one piece of orphaned storage).
    size_t Place(unsigned target, size_t length, size_t align);
    void Orphan(unsigned target, size_t length);
    void DropFences();

    unsigned glName = 0;
    size_t ringSize = 0;
    size_t used = 0;
    uint64_t epoch = 1;
    // Persistently mapped storage, where GL has buffer storage.
    bool checked = false, persistent = false;
    uint8_t* map = nullptr;
    size_t segmentSize = 0;
    int current = 0;
    __GLsync* fences[kSegments] = {};
};

// Bumped whenever a GL buffer object is deleted: GL reuses names, so a name
// the device remembers binding may now be another buffer.
uint64_t GLBufferGeneration();
// Deletes buffer names on the device thread (those let go of on another).
void DeleteGLBuffers(const std::vector<unsigned>& names);
