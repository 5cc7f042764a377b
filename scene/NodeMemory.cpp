#include "scene/NodeMemory.h"

#include "platform/SlabPool.h"

namespace {
// Address space only; what the nodes use of it is backed.
constexpr size_t kNodeReserve = size_t(1) << 30;

// Never destroyed: nodes may be deleted while the process ends.
SlabPool& NodePool()
{
    static SlabPool* pool = new SlabPool(kNodeReserve);
    return *pool;
}
}  // namespace

void* AllocateNodeBlock(size_t size, std::align_val_t alignment)
{
    return AllocatePoolRecord(NodePool(), size, alignment);
}

void FreeNodeBlock(void* block, std::align_val_t alignment) { FreePoolRecord(NodePool(), block, alignment); }
