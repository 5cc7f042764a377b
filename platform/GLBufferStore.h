// GLBufferStore: the storage of one vertex or index buffer of the graphics
// device: the bytes in memory (what Lock hands out and the device validates
// against) mirrored in a GL buffer object (what draws read). Static buffers
// are uploaded, the range written, at Unlock; dynamic ones are streamed
// whole into fresh storage (orphaning, so a draw still reading the old
// contents never waits). A buffer drawn while still locked is uploaded again
// at every draw, as its memory may still change under the caller's pointer.
//
// GLStreamRing: the device's ring of GL buffer storage for vertices and
// indices given in user memory (the UP draws); wrapping round orphans it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GLBufferStore {
public:
    GLBufferStore() = default;
    ~GLBufferStore();
    GLBufferStore(const GLBufferStore&) = delete;
    GLBufferStore& operator=(const GLBufferStore&) = delete;

    void Allocate(size_t length, bool dynamic) { m_data.assign(length, 0), m_dynamic = dynamic; }
    // Direct3D's lock rule: a size of 0 means to the end. False when the range
    // lies outside the buffer.
    bool Lock(size_t offset, size_t size, uint8_t** data);
    // Uploads what was written; true when anything was.
    bool Unlock(unsigned target);
    // Before a draw: uploads a buffer written since its last upload (locked,
    // or never drawn); true when it did.
    bool Sync(unsigned target);

    size_t Size() const { return m_data.size(); }
    const uint8_t* Data() const { return m_data.data(); }
    unsigned GLName() const { return m_glName; }

private:
    bool Upload(unsigned target);

    std::vector<uint8_t> m_data;
    unsigned m_glName = 0;
    size_t m_dirtyFrom = 0, m_dirtyTo = 0;  // written since the last upload
    int m_locks = 0;
    bool m_dynamic = false;
    bool m_created = false;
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
    // included) land in the same storage.
    void Reserve(unsigned target, size_t length);
    unsigned GLName() const { return m_glName; }

private:
    void Orphan(unsigned target, size_t length);

    unsigned m_glName = 0;
    size_t m_size = 0;
    size_t m_used = 0;
};

// Bumped whenever a GL buffer object is deleted: GL reuses names, so a name
// the device remembers binding may now be another buffer.
uint64_t GLBufferGeneration();
