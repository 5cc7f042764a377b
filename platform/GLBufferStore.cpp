#include "platform/GLBufferStore.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstring>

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

GLBufferStore::~GLBufferStore()
{
    if (m_glName) {
        glDeleteBuffers(1, &m_glName);
        ++g_generation;
    }
}

bool GLBufferStore::Lock(size_t offset, size_t size, uint8_t** data)
{
    if (!data || offset > m_data.size()) return false;
    if (size == 0) size = m_data.size() - offset;
    if (size > m_data.size() - offset) return false;
    *data = m_data.data() + offset;
    if (m_dirtyFrom == m_dirtyTo) {
        m_dirtyFrom = offset;
        m_dirtyTo = offset + size;
    } else {
        m_dirtyFrom = std::min(m_dirtyFrom, offset);
        m_dirtyTo = std::max(m_dirtyTo, offset + size);
    }
    ++m_locks;
    return true;
}

bool GLBufferStore::Unlock(unsigned target)
{
    if (m_locks > 0) --m_locks;
    if (m_dynamic) {
        // Copied into the ring by the next draw that uses it.
        if (m_dirtyFrom == m_dirtyTo) return false;
        m_dirtyFrom = m_dirtyTo = 0;
        m_ringCopy = false;
        return true;
    }
    return Upload(target);
}

size_t GLBufferStore::StreamNeed(const GLStreamRing& ring, size_t align) const
{
    align = std::max<size_t>(align, 1);
    // Still locked: the caller may go on writing through its pointer.
    const bool serves = m_ringCopy && m_locks == 0 && m_ringEpoch == ring.Epoch() && m_ringOffset % align == 0;
    return serves ? 0 : m_data.size() + align;
}

size_t GLBufferStore::Stream(unsigned target, GLStreamRing& ring, size_t align, bool& written)
{
    written = m_locks > 0;
    if (StreamNeed(ring, align) == 0) return m_ringOffset;
    m_ringOffset = ring.Write(target, m_data.data(), m_data.size(), align);
    m_ringEpoch = ring.Epoch();
    m_ringCopy = true;
    m_dirtyFrom = m_dirtyTo = 0;
    return m_ringOffset;
}

bool GLBufferStore::Sync(unsigned target)
{
    // Still locked: the caller may go on writing through its pointer.
    if (m_locks > 0 && m_dirtyFrom == m_dirtyTo) {
        m_dirtyFrom = 0;
        m_dirtyTo = m_data.size();
    }
    return Upload(target);
}

bool GLBufferStore::Upload(unsigned target)
{
    if (m_created && m_dirtyFrom == m_dirtyTo) return false;
    if (m_data.empty()) return false;
    if (!m_glName) glGenBuffers(1, &m_glName);
    if (!m_glName) return false;
    glBindBuffer(target, m_glName);
    if (!m_created || m_dynamic || (m_dirtyFrom == 0 && m_dirtyTo == m_data.size())) {
        // New storage: a draw still reading the old contents keeps them.
        glBufferData(target, GLsizeiptr(m_data.size()), m_data.data(), m_dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        m_created = true;
    } else {
        glBufferSubData(target, GLintptr(m_dirtyFrom), GLsizeiptr(m_dirtyTo - m_dirtyFrom), m_data.data() + m_dirtyFrom);
    }
    m_dirtyFrom = m_dirtyTo = 0;
    return true;
}

GLStreamRing::~GLStreamRing()
{
    DropFences();
    if (m_glName) {
        glDeleteBuffers(1, &m_glName);
        ++g_generation;
    }
}

void GLStreamRing::DropFences()
{
    for (__GLsync*& f : m_fences) {
        if (f) glDeleteSync(f);
        f = nullptr;
    }
}

void GLStreamRing::Create(unsigned target, size_t segment)
{
    DropFences();
    if (m_glName) {
        glDeleteBuffers(1, &m_glName);
        ++g_generation;
        m_glName = 0;
    }
    m_map = nullptr;
    m_segment = segment;
    m_size = segment * kSegments;
    m_current = 0;
    m_used = 0;
    ++m_epoch;
    glGenBuffers(1, &m_glName);
    glBindBuffer(target, m_glName);
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glBufferStorage(target, GLsizeiptr(m_size), nullptr, flags);
    m_map = static_cast<uint8_t*>(glMapBufferRange(target, 0, GLsizeiptr(m_size), flags));
    if (m_map) return;
    // No mapping after all: plain storage, orphaned as it wraps.
    glDeleteBuffers(1, &m_glName);
    ++g_generation;
    glGenBuffers(1, &m_glName);
    glBindBuffer(target, m_glName);
    m_persistent = false;
    m_size = 0;
}

void GLStreamRing::Orphan(unsigned target, size_t length)
{
    // Fresh storage; the old stays with the draws that read it.
    m_size = std::max(m_size ? m_size : kRingSize, length);
    glBufferData(target, GLsizeiptr(m_size), nullptr, GL_STREAM_DRAW);
    m_used = 0;
    ++m_epoch;
}

size_t GLStreamRing::Place(unsigned target, size_t length, size_t align)
{
    if (!m_checked) {
        m_checked = true;
        m_persistent = g_bufferStorageAllowed && SDL_GL_ExtensionSupported("GL_ARB_buffer_storage");
    }
    if (m_persistent && (!m_glName || length + align > m_segment))
        Create(target, std::max(m_segment ? 2 * m_segment : kRingSize / kSegments, AlignUp(length + align, 4096)));
    if (!m_glName) glGenBuffers(1, &m_glName);
    glBindBuffer(target, m_glName);
    size_t offset = AlignUp(m_used, align);
    if (!m_persistent) {
        if (m_size == 0 || offset + length > m_size) {
            Orphan(target, length);
            offset = 0;
        }
        return offset;
    }
    if (offset + length <= size_t(m_current + 1) * m_segment) return offset;
    // Leaving this segment: the draws issued so far are the last to read it,
    // as what was written here is written again for any later draw.
    m_fences[m_current] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    m_current = (m_current + 1) % kSegments;
    if (__GLsync* fence = m_fences[m_current]) {
        // The last lap's draws from this segment must be done with it.
        for (int tries = 0; tries < 10; ++tries)
            if (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) != GL_TIMEOUT_EXPIRED) break;
        glDeleteSync(fence);
        m_fences[m_current] = nullptr;
    }
    m_used = size_t(m_current) * m_segment;
    ++m_epoch;
    return AlignUp(m_used, align);
}

void GLStreamRing::Reserve(unsigned target, size_t length) { m_used = Place(target, length, 1); }

size_t GLStreamRing::Write(unsigned target, const void* data, size_t length, size_t align)
{
    align = std::max<size_t>(align, 1);
    const size_t offset = Place(target, length, align);
    if (length && m_map) {
        std::memcpy(m_map + offset, data, length);
    } else if (length) {
        // Unsynchronised: nothing queued reads the part of the ring past m_used.
        void* p = glMapBufferRange(target, GLintptr(offset), GLsizeiptr(length),
                                   GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
        if (p) {
            std::memcpy(p, data, length);
            glUnmapBuffer(target);
        } else {
            glBufferSubData(target, GLintptr(offset), GLsizeiptr(length), data);
        }
    }
    m_used = offset + length;
    return offset;
}
