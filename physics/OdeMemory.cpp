#include "physics/OdeMemory.h"

#include <ode/ode.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/SlabPool.h"

namespace {

// Address space only; what ODE's objects use of it is backed.
constinit ProcessSlabPool odePool(size_t(1) << 30);

// Blocks the pool does not hold (a step's working memory, or all of them
// once the region is full) come from the heap with a header before them:
// their capacity, so that resizing never depends on the size ODE passes back.
constexpr size_t kHeader = 16;

// The block after the header at base (null when base is), which records its
// capacity.
void* Headed(void* base, size_t size)
{
    if (!base) return nullptr;
    const uint64_t capacity = size;
    std::memcpy(base, &capacity, sizeof capacity);
    return static_cast<char*>(base) + kHeader;
}

size_t CapacityOf(const void* block)
{
    if (odePool.Get().Owns(block)) return odePool.Get().GetCapacity(block);
    uint64_t capacity;
    std::memcpy(&capacity, static_cast<const char*>(block) - kHeader, sizeof capacity);
    return size_t(capacity);
}

void* Allocate(dsizeint size)
{
    if (void* block = odePool.Get().Allocate(size)) return block;
    return Headed(std::malloc(size + kHeader), size);
}

void Free(void* block, dsizeint)
{
    if (!block) return;
    if (odePool.Get().Owns(block))
        odePool.Get().Free(block);
    else
        std::free(static_cast<char*>(block) - kHeader);
}

void* Reallocate(void* block, dsizeint, dsizeint size)
{
    if (!block) return Allocate(size);
    const size_t capacity = CapacityOf(block);
    if (!odePool.Get().Owns(block) && size > SlabPool::kMaxBlock)
        return Headed(std::realloc(static_cast<char*>(block) - kHeader, size + kHeader), size);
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

void* AllocatePhysicsRecord(size_t size) { return AllocatePoolRecord(odePool.Get(), size, std::align_val_t(64)); }

void FreePhysicsRecord(void* block) { FreePoolRecord(odePool.Get(), block, std::align_val_t(64)); }

size_t GetOdePooledBytes() { return odePool.Get().GetSlabBytes(); }

OdeBlocksScope::OdeBlocksScope() : scope(&odePool.Get()) {}
