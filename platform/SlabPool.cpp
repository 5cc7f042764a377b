#include "platform/SlabPool.h"

#include <algorithm>
#include <cstdint>

#include "platform/AddressSanitizer.h"
#include "platform/HugePageRegion.h"
#include "platform/ScratchHeap.h"

namespace {
constexpr size_t kAlign = 16;
constexpr size_t kSlabSize = size_t(1) << 16;
constexpr size_t kMaxBlocksPerSlab = kSlabSize / kAlign;
}  // namespace

// A slab, aligned to its size so that a block finds it from its address. Its
// blocks follow the header; a bitmap marks those in use.
struct SlabPool::Slab {
    Slab* next;  // the class's next slab by address
    uint32_t cls;
    uint32_t stride;
    uint32_t blocks;
    uint32_t used;
    uint32_t firstWord;  // no free block before this word of the bitmap
    uint64_t inUse[kMaxBlocksPerSlab / 64];
};

// Blocks start on a cache line.
const size_t SlabPool::kSlabHeader = (sizeof(SlabPool::Slab) + 63) / 64 * 64;

SlabPool::SlabPool(size_t reserveBytes)
    : reserve(std::min(reserveBytes, kPoolSlotBytes) / kHugePageSize * kHugePageSize)
{}

bool SlabPool::Owns(const void* block) const
{
    const char* p = static_cast<const char*>(block);
    return p >= begin.load(std::memory_order_acquire) && p < end.load(std::memory_order_acquire);
}

SlabPool::Slab* SlabPool::AddSlab(size_t cls)
{
    if (!mapped) {
        mapped = true;
        char* aligned = ReservePoolRegion(reserve, this);
        if (!aligned) return nullptr;
        next = aligned;
        end.store(aligned + reserve, std::memory_order_release);
        begin.store(aligned, std::memory_order_release);
    }
    if (size_t(end.load(std::memory_order_relaxed) - next) < kSlabSize) return nullptr;
    auto* slab = reinterpret_cast<Slab*>(next);
    next += kSlabSize;
    slab->next = nullptr;
    slab->cls = uint32_t(cls);
    slab->stride = uint32_t(cls * kAlign);
    slab->blocks = uint32_t((kSlabSize - kSlabHeader) / slab->stride);
    slab->used = 0;
    slab->firstWord = 0;
    std::fill(std::begin(slab->inUse), std::end(slab->inUse), 0);
    // The bits past the last block read as in use: never handed out.
    for (size_t i = slab->blocks; i < kMaxBlocksPerSlab; ++i) slab->inUse[i / 64] |= uint64_t(1) << (i % 64);
    SanitizerPoison(reinterpret_cast<char*>(slab) + kSlabHeader, kSlabSize - kSlabHeader);
    SanitizerLeakRoot(slab, kSlabSize);
    SizeClass& c = classes[cls];
    Slab** link = &c.first;
    while (*link && *link < slab) link = &(*link)->next;
    slab->next = *link;
    *link = slab;
    return slab;
}

void* SlabPool::Allocate(size_t size, bool wholeLines)
{
    if (size > kMaxBlock) return nullptr;
    const size_t slot = wholeLines ? (size + 63) / 64 * 64 : (size + kAlign - 1) / kAlign * kAlign;
    const size_t cls = std::max<size_t>(1, slot / kAlign);
    std::lock_guard<std::mutex> lock(mutex);
    SizeClass& c = classes[cls];
    Slab* slab = c.lowestFree;
    while (slab && slab->used == slab->blocks) slab = slab->next;
    // Every slab of the class is full: the new one is the only one with room.
    if (!slab && !(slab = AddSlab(cls))) return nullptr;
    c.lowestFree = slab;
    size_t word = slab->firstWord;
    while (slab->inUse[word] == ~uint64_t(0)) ++word;
    const int bit = __builtin_ctzll(~slab->inUse[word]);
    slab->inUse[word] |= uint64_t(1) << bit;
    slab->firstWord = uint32_t(word);
    ++slab->used;
    char* block = reinterpret_cast<char*>(slab) + kSlabHeader + (word * 64 + size_t(bit)) * slab->stride;
    // Slots start on 16 bytes, whole granules of the sanitizer's shadow:
    // the poisoned tail of the slot begins at the exact byte.
    SanitizerUnpoison(block, size);
    return block;
}

void SlabPool::Free(void* block)
{
    auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t(kSlabSize - 1));
    std::lock_guard<std::mutex> lock(mutex);
    const size_t index = size_t(static_cast<char*>(block) - reinterpret_cast<char*>(slab) - kSlabHeader) / slab->stride;
    slab->inUse[index / 64] &= ~(uint64_t(1) << (index % 64));
    slab->firstWord = std::min(slab->firstWord, uint32_t(index / 64));
    --slab->used;
    SizeClass& c = classes[slab->cls];
    if (!c.lowestFree || slab < c.lowestFree) c.lowestFree = slab;
    SanitizerPoison(block, slab->stride);
}

size_t SlabPool::GetCapacity(const void* block) const
{
    auto* slab = reinterpret_cast<const Slab*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t(kSlabSize - 1));
    return SanitizerOpenBytes(block, slab->stride);
}

size_t SlabPool::GetSlabBytes() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return size_t(next - begin.load(std::memory_order_relaxed));
}

SlabPool& ProcessSlabPool::Make()
{
    const std::lock_guard<std::mutex> lock(making);
    if (!pool.load(std::memory_order_relaxed)) pool.store(new (storage) SlabPool(reserve), std::memory_order_release);
    return *pool.load(std::memory_order_relaxed);
}

void* AllocatePoolRecord(SlabPool& pool, size_t size, std::align_val_t alignment)
{
    if (void* block = pool.Allocate(size, true)) return block;
    return ::operator new(size, alignment);
}

void FreePoolRecord(SlabPool& pool, void* block, std::align_val_t alignment)
{
    if (!block) return;
    if (pool.Owns(block))
        pool.Free(block);
    else
        ::operator delete(block, alignment);
}
