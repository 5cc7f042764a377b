#include "physics/OdeMemory.h"

#include <ode/ode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Under AddressSanitizer the pool tells it which bytes are handed out, so
// that a read of a destroyed body or shape is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define KV_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_POOL_ASAN 1
#endif
#endif
#ifdef KV_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define KV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KV_POISON(p, n) ((void)(p), (void)(n))
#define KV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Every block has a header before it: its capacity, so that freeing and
// resizing never depend on the size ODE passes back.
constexpr size_t kAlign = 16;
constexpr size_t kHeader = 16;
constexpr size_t kMaxPooled = 4096;
constexpr size_t kClasses = kMaxPooled / kAlign;

// Blocks of one size class are cut from slabs of their own, each aligned to
// its size so that a block finds its slab from its address. A slab marks
// the blocks in use in a bitmap; a new block is always the free one at the
// lowest address of its class. So objects made one after the other lie one
// after the other, in the order they were made, however many were destroyed
// before them and in whatever order: a world built anew after another was
// torn down is laid out as the first one was.
constexpr size_t kSlabSize = size_t(1) << 16;
constexpr size_t kMaxBlocksPerSlab = kSlabSize / (kHeader + kAlign);

struct Slab {
    Slab* next;  // the class's next slab by address
    uint32_t stride;  // header and block
    uint32_t blocks;
    uint32_t used;
    uint32_t firstWord;  // no free block before this word of the bitmap
    std::array<uint64_t, kMaxBlocksPerSlab / 64> inUse;
};
constexpr size_t kSlabHeader = (sizeof(Slab) + kAlign - 1) / kAlign * kAlign;

struct SizeClass {
    Slab* first = nullptr;  // by address
    Slab* lowestFree = nullptr;  // no slab before it has a free block
};

struct Pool {
    std::mutex mutex;
    std::array<SizeClass, kClasses + 1> classes{};
    size_t slabs = 0;
};

// Never destroyed: ODE may free objects while the process ends.
Pool& ThePool()
{
    static Pool* pool = new Pool;
    return *pool;
}

uint64_t CapacityOf(const void* block)
{
    uint64_t capacity;
    std::memcpy(&capacity, static_cast<const char*>(block) - kHeader, sizeof capacity);
    return capacity;
}

// The block after the header at base, which records its capacity.
void* Headed(char* base, uint64_t capacity)
{
    std::memcpy(base, &capacity, sizeof capacity);
    return base + kHeader;
}

Slab* SlabOf(const void* block)
{
    return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t(kSlabSize - 1));
}

char* BlockBase(Slab* slab, size_t index) { return reinterpret_cast<char*>(slab) + kSlabHeader + index * slab->stride; }

// A new slab for the class, linked in by address; null when the heap is out.
Slab* AddSlab(Pool& pool, size_t cls)
{
    void* memory = std::aligned_alloc(kSlabSize, kSlabSize);
    if (!memory) return nullptr;
    auto* slab = static_cast<Slab*>(memory);
    slab->next = nullptr;
    slab->stride = uint32_t(kHeader + cls * kAlign);
    slab->blocks = uint32_t((kSlabSize - kSlabHeader) / slab->stride);
    slab->used = 0;
    slab->firstWord = 0;
    slab->inUse.fill(0);
    // The bits past the last block read as in use: never handed out.
    for (size_t i = slab->blocks; i < kMaxBlocksPerSlab; ++i) slab->inUse[i / 64] |= uint64_t(1) << (i % 64);
    KV_POISON(BlockBase(slab, 0), kSlabSize - kSlabHeader);
    SizeClass& c = pool.classes[cls];
    Slab** link = &c.first;
    while (*link && *link < slab) link = &(*link)->next;
    slab->next = *link;
    *link = slab;
    ++pool.slabs;
    return slab;
}

void* AllocatePooled(size_t cls)
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    SizeClass& c = pool.classes[cls];
    Slab* slab = c.lowestFree;
    while (slab && slab->used == slab->blocks) slab = slab->next;
    // Every slab of the class is full: the new one is the only one with room.
    if (!slab && !(slab = AddSlab(pool, cls))) return nullptr;
    c.lowestFree = slab;
    size_t word = slab->firstWord;
    while (slab->inUse[word] == ~uint64_t(0)) ++word;
    const int bit = __builtin_ctzll(~slab->inUse[word]);
    slab->inUse[word] |= uint64_t(1) << bit;
    slab->firstWord = uint32_t(word);
    ++slab->used;
    char* base = BlockBase(slab, word * 64 + size_t(bit));
    KV_UNPOISON(base, slab->stride);
    return Headed(base, cls * kAlign);
}

void FreePooled(void* block, uint64_t capacity)
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    Slab* slab = SlabOf(block);
    const size_t index = size_t(static_cast<char*>(block) - kHeader - BlockBase(slab, 0)) / slab->stride;
    slab->inUse[index / 64] &= ~(uint64_t(1) << (index % 64));
    slab->firstWord = std::min(slab->firstWord, uint32_t(index / 64));
    --slab->used;
    SizeClass& c = pool.classes[capacity / kAlign];
    if (!c.lowestFree || slab < c.lowestFree) c.lowestFree = slab;
    KV_POISON(block, capacity);
}

void* Allocate(dsizeint size)
{
    if (size > kMaxPooled) {
        auto* base = static_cast<char*>(std::malloc(size + kHeader));
        return base ? Headed(base, size) : nullptr;
    }
    return AllocatePooled(std::max<size_t>(1, (size + kAlign - 1) / kAlign));
}

void Free(void* block, dsizeint)
{
    if (!block) return;
    const uint64_t capacity = CapacityOf(block);
    if (capacity > kMaxPooled)
        std::free(static_cast<char*>(block) - kHeader);
    else
        FreePooled(block, capacity);
}

void* Reallocate(void* block, dsizeint, dsizeint size)
{
    if (!block) return Allocate(size);
    const uint64_t capacity = CapacityOf(block);
    if (capacity > kMaxPooled && size > kMaxPooled) {
        auto* base = static_cast<char*>(std::realloc(static_cast<char*>(block) - kHeader, size + kHeader));
        return base ? Headed(base, size) : nullptr;
    }
    void* moved = Allocate(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, std::min<size_t>(capacity, size));
    Free(block, 0);
    return moved;
}

}  // namespace

void InstallOdeMemory()
{
    static const bool installed = [] {
        dSetAllocHandler(Allocate);
        dSetReallocHandler(Reallocate);
        dSetFreeHandler(Free);
        return true;
    }();
    (void)installed;
}

size_t GetOdePooledBytes()
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.slabs * kSlabSize;
}
