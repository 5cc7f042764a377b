#include "scene/NodeMemory.h"

#include "platform/SlabPool.h"

namespace {
// Address space only; what the nodes use of it is backed.
constinit ProcessSlabPool nodePool(size_t(1) << 30);
}  // namespace

void* AllocateNodeBlock(size_t size, std::align_val_t alignment)
{
    return AllocatePoolRecord(nodePool.Get(), size, alignment);
}

void FreeNodeBlock(void* block, std::align_val_t alignment) { FreePoolRecord(nodePool.Get(), block, alignment); }
