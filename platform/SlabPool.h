// SlabPool: a home of their own for many small objects of a few kinds that
// every frame walks over (scene nodes, ODE's bodies and shapes). Blocks of up
// to 16 KB are cut by size class from 64 KB slabs in a region the pool
// reserves for itself, in huge pages where the system gives them; a new block
// is always the free one at the lowest address of its class. So objects lie
// densely, apart from the strings, lists and records made between them, and
// objects made one after the other lie in the order they were made, however
// many were freed before and in whatever order: a level built after another
// was torn down is laid out as the first one was.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>

class SlabPool {
public:
    static constexpr size_t kMaxBlock = 16384;

    // Address space for reserveBytes (at most a slot of the pool space:
    // platform/ScratchHeap.h) is taken at the first allocation. Pools live
    // as long as the process: their region is never given back, and
    // operator delete gives a block of it back to the pool.
    explicit SlabPool(size_t reserveBytes);
    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;

    // A block of at least size bytes, aligned to 16 bytes; with wholeLines,
    // or when size is a multiple of 64, whole cache lines aligned to 64.
    // Null when size is above kMaxBlock or the region is full: the caller
    // then uses the heap. Under AddressSanitizer what the pool holds free is
    // poisoned, and so is the rest of a block's slot beyond size: a use
    // after Free or past the block is reported.
    void* Allocate(size_t size, bool wholeLines = false);
    // A block of this pool.
    void Free(void* block);
    bool Owns(const void* block) const;
    // The bytes a block of this pool can hold: its slot (under
    // AddressSanitizer, the size it was asked for).
    size_t GetCapacity(const void* block) const;
    // Bytes of slabs taken so far (in use or free), for tests.
    size_t GetSlabBytes() const;

private:
    struct Slab;
    static const size_t kSlabHeader;
    struct SizeClass {
        Slab* first = nullptr;  // by address
        Slab* lowestFree = nullptr;  // no slab before it has a free block
    };
    Slab* AddSlab(size_t cls);

    mutable std::mutex mutex;
    size_t reserve;
    // Set once, when the region is mapped; read without the lock.
    std::atomic<char*> begin{nullptr};
    std::atomic<char*> end{nullptr};
    char* next = nullptr;  // the next slab's place
    bool mapped = false;
    SizeClass classes[kMaxBlock / 16 + 1];
};

// A slab pool of the process: made at its first use and never destroyed, as
// what is kept in it may be deleted while the process ends, after the static
// objects are gone. Declared constinit at namespace scope, one for each kind
// of record that has a pool of its own.
class ProcessSlabPool {
public:
    explicit constexpr ProcessSlabPool(size_t reserveBytes) : reserve(reserveBytes) {}
    ProcessSlabPool(const ProcessSlabPool&) = delete;
    ProcessSlabPool& operator=(const ProcessSlabPool&) = delete;

    SlabPool& Get()
    {
        SlabPool* made = pool.load(std::memory_order_acquire);
        return made ? *made : Make();
    }

private:
    SlabPool& Make();

    size_t reserve;
    std::atomic<SlabPool*> pool{nullptr};
    std::mutex making;
    alignas(SlabPool) unsigned char storage[sizeof(SlabPool)] = {};
};

// A record of the program's own kept in a pool: whole cache lines of the
// pool (alignment at most 64), or a block of the heap where the pool has
// none.
void* AllocatePoolRecord(SlabPool& pool, size_t size, std::align_val_t alignment);
void FreePoolRecord(SlabPool& pool, void* block, std::align_val_t alignment);
