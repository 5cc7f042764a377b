#include "platform/GLBufferStore.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/DeviceThread.h"

namespace {
uint64_t g_generation = 0;

// Big enough that the quads, text and dynamic buffers of several frames fit
// between wraps.
constexpr size_t kRingSize = size_t(4) << 20;
bool g_bufferStorageAllowed = true;

size_t AlignUp(size_t offset, size_t align) { return (offset + align - 1) / align * align; }
}  // namespace

void GLStreamRing::AllowBufferStorage(bool allowed) { g_bufferStorageAllowed = allowed; }

uint64_t GLBufferGeneration() { return g_generation; }

void DeleteGLBuffers(const std::vector<unsigned>& names)
{
    if (names.empty()) return;
    glDeleteBuffers(GLsizei(names.size()), names.data());
    ++g_generation;
}

GLBufferStore::~GLBufferStore()
{
    if (!glName) return;
    if (OnDeviceThread()) {
        glDeleteBuffers(1, &glName);
        ++g_generation;
    } else {
        DeferBufferDeletion(glName);
    }
}

void (*GLBufferStore::uploadProbe)() = nullptr;

bool GLBufferStore::Lock(size_t offset, size_t size, uint8_t** data)
{
    if (!data || offset > bytes.size()) return false;
    if (size == 0) size = bytes.size() - offset;
    if (size > bytes.size() - offset) return false;
    *data = bytes.data() + offset;
    const std::lock_guard<std::mutex> hold(mark);
    if (dirtyFrom == dirtyTo) {
        dirtyFrom = offset;
        dirtyTo = offset + size;
    } else {
        dirtyFrom = std::min(dirtyFrom, offset);
        dirtyTo = std::max(dirtyTo, offset + size);
    }
    ++locks;
    ++writeCount;
    return true;
}

bool GLBufferStore::Unlock(unsigned target)
{
    {
        const std::lock_guard<std::mutex> hold(mark);
        if (locks > 0) --locks;
        if (dynamic) {
            // Copied into the ring by the next draw that uses it.
            if (dirtyFrom == dirtyTo) return false;
            dirtyFrom = dirtyTo = 0;
            return true;
        }
    }
    return Upload(target);
}

bool GLBufferStore::UnlockDeferred()
{
    const std::lock_guard<std::mutex> hold(mark);
    if (locks > 0) --locks;
    if (dirtyFrom == dirtyTo) return false;
    if (dynamic) {
        dirtyFrom = dirtyTo = 0;
        return false;
    }
    // The range stays marked: the device thread's Sync uploads it.
    return true;
}

bool GLBufferStore::RingCopyServes(const GLStreamRing& ring, size_t align) const
{
    // Still locked: the caller may go on writing through its pointer.
    return ringCopy && locks == 0 && ringWrites == writeCount && ringEpoch == ring.Epoch() && ringOffset % align == 0;
}

size_t GLBufferStore::StreamNeed(const GLStreamRing& ring, size_t align) const
{
    align = std::max<size_t>(align, 1);
    const std::lock_guard<std::mutex> hold(mark);
    return RingCopyServes(ring, align) ? 0 : bytes.size() + align;
}

size_t GLBufferStore::Stream(unsigned target, GLStreamRing& ring, size_t align, bool& written)
{
    align = std::max<size_t>(align, 1);
    uint64_t seen = 0;
    {
        const std::lock_guard<std::mutex> hold(mark);
        written = locks > 0;
        if (RingCopyServes(ring, align)) return ringOffset;
        seen = writeCount;
        if (!written) dirtyFrom = dirtyTo = 0;
    }
    ringOffset = ring.Write(target, bytes.data(), bytes.size(), align);
    if (uploadProbe) uploadProbe();
    ringEpoch = ring.Epoch();
    // A copy of a buffer still locked serves no later draw; one written
    // meanwhile serves none either, as the count of locks has moved on.
    ringWrites = seen;
    ringCopy = !written;
    return ringOffset;
}

bool GLBufferStore::Sync(unsigned target) { return Upload(target); }

bool GLBufferStore::Upload(unsigned target)
{
    if (bytes.empty()) return false;
    if (!glName) glGenBuffers(1, &glName);
    if (!glName) return false;
    size_t from = 0, to = 0;
    {
        const std::lock_guard<std::mutex> hold(mark);
        if (created && dirtyFrom == dirtyTo) return false;
        from = dirtyFrom;
        to = dirtyTo;
        // Still locked: the caller may go on writing through its pointer, so
        // the range stays marked for the next draw or the unlock.
        if (locks == 0) dirtyFrom = dirtyTo = 0;
    }
    glBindBuffer(target, glName);
    if (!created || dynamic || (from == 0 && to == bytes.size())) {
        // New storage: a draw still reading the old contents keeps them.
        glBufferData(target, GLsizeiptr(bytes.size()), bytes.data(), dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        created = true;
    } else {
        glBufferSubData(target, GLintptr(from), GLsizeiptr(to - from), bytes.data() + from);
    }
    if (uploadProbe) uploadProbe();
    return true;
}

GLStreamRing::~GLStreamRing()
{
    DropFences();
    if (glName) {
        glDeleteBuffers(1, &glName);
        ++g_generation;
    }
}

void GLStreamRing::DropFences()
{
    for (__GLsync*& f : fences) {
        if (f) glDeleteSync(f);
        f = nullptr;
    }
}

void GLStreamRing::Create(unsigned target, size_t segment)
{
    DropFences();
    if (glName) {
        glDeleteBuffers(1, &glName);
        ++g_generation;
        glName = 0;
    }
    map = nullptr;
    segmentSize = segment;
    ringSize = segment * kSegments;
    current = 0;
    used = 0;
    ++epoch;
    glGenBuffers(1, &glName);
    glBindBuffer(target, glName);
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glBufferStorage(target, GLsizeiptr(ringSize), nullptr, flags);
    map = static_cast<uint8_t*>(glMapBufferRange(target, 0, GLsizeiptr(ringSize), flags));
    if (map) return;
    // No mapping after all: plain storage, orphaned as it wraps.
    glDeleteBuffers(1, &glName);
    ++g_generation;
    glGenBuffers(1, &glName);
    glBindBuffer(target, glName);
    persistent = false;
    ringSize = 0;
}

void GLStreamRing::Orphan(unsigned target, size_t length)
{
    // Fresh storage; the old stays with the draws that read it.
    ringSize = std::max(ringSize ? ringSize : kRingSize, length);
    glBufferData(target, GLsizeiptr(ringSize), nullptr, GL_STREAM_DRAW);
    used = 0;
    ++epoch;
}

size_t GLStreamRing::Place(unsigned target, size_t length, size_t align)
{
    if (!checked) {
        checked = true;
        persistent = g_bufferStorageAllowed && SDL_GL_ExtensionSupported("GL_ARB_buffer_storage");
    }
    if (persistent && (!glName || length + align > segmentSize))
        Create(target, std::max(segmentSize ? 2 * segmentSize : kRingSize / kSegments, AlignUp(length + align, 4096)));
    if (!glName) glGenBuffers(1, &glName);
    glBindBuffer(target, glName);
    size_t offset = AlignUp(used, align);
    if (!persistent) {
        if (ringSize == 0 || offset + length > ringSize) {
            Orphan(target, length);
            offset = 0;
        }
        return offset;
    }
    if (offset + length <= size_t(current + 1) * segmentSize) return offset;
    // Leaving this segment: the draws issued so far are the last to read it,
    // as what was written here is written again for any later draw.
    fences[current] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    current = (current + 1) % kSegments;
    if (__GLsync* fence = fences[current]) {
        // The last lap's draws from this segment must be done with it.
        for (int tries = 0; tries < 10; ++tries)
            if (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) != GL_TIMEOUT_EXPIRED) break;
        glDeleteSync(fence);
        fences[current] = nullptr;
    }
    used = size_t(current) * segmentSize;
    ++epoch;
    return AlignUp(used, align);
}

void GLStreamRing::Reserve(unsigned target, size_t length) { used = Place(target, length, 1); }

size_t GLStreamRing::Write(unsigned target, const void* data, size_t length, size_t align)
{
    align = std::max<size_t>(align, 1);
    const size_t offset = Place(target, length, align);
    if (length && map) {
        std::memcpy(map + offset, data, length);
    } else if (length) {
        // Unsynchronised: nothing queued reads the part of the ring past used.
        void* p = glMapBufferRange(target, GLintptr(offset), GLsizeiptr(length),
                                   GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
        if (p) {
            std::memcpy(p, data, length);
            glUnmapBuffer(target);
        } else {
            glBufferSubData(target, GLintptr(offset), GLsizeiptr(length), data);
        }
    }
    used = offset + length;
    return offset;
}
