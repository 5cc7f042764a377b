#include "platform/GLBufferStore.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include <algorithm>
#include <cstring>

namespace {
uint64_t g_generation = 0;

// Big enough that the quads and text of several frames fit between wraps.
constexpr size_t kRingSize = size_t(4) << 20;
}  // namespace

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
    return Upload(target);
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
    if (m_glName) {
        glDeleteBuffers(1, &m_glName);
        ++g_generation;
    }
}

void GLStreamRing::Orphan(unsigned target, size_t length)
{
    // Fresh storage; the old stays with the draws that read it.
    m_size = std::max(m_size ? m_size : kRingSize, length);
    glBufferData(target, GLsizeiptr(m_size), nullptr, GL_STREAM_DRAW);
    m_used = 0;
}

void GLStreamRing::Reserve(unsigned target, size_t length)
{
    if (!m_glName) glGenBuffers(1, &m_glName);
    glBindBuffer(target, m_glName);
    if (m_size == 0 || m_used + length > m_size) Orphan(target, length);
}

size_t GLStreamRing::Write(unsigned target, const void* data, size_t length, size_t align)
{
    if (!m_glName) glGenBuffers(1, &m_glName);
    glBindBuffer(target, m_glName);
    align = std::max<size_t>(align, 1);
    size_t offset = (m_used + align - 1) / align * align;
    if (m_size == 0 || offset + length > m_size) {
        Orphan(target, length);
        offset = 0;
    }
    if (length) {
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
