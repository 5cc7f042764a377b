// NodeMemory: the memory scene nodes live in, a slab pool of their own
// (platform/SlabPool): densely, and those made one after the other in the
// order they were made, so that a scene's passes over many nodes, made in
// any order, touch few pages and lines beyond the nodes'. The records a node
// owns alone and a clone makes anew (its bounds, its materials) come from the
// same pool: a clone made in play then takes nothing from the heap.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

// Whole cache lines at the given alignment (at most 64).
void* AllocateNodeBlock(size_t size, std::align_val_t alignment);
void FreeNodeBlock(void* block, std::align_val_t alignment);

// A record made and deleted in the pool.
template <class T, class... Args>
T* NewNodeRecord(Args&&... args)
{
    return new (AllocateNodeBlock(sizeof(T), std::align_val_t(alignof(T)))) T(std::forward<Args>(args)...);
}
template <class T>
void DeleteNodeRecord(T* record)
{
    if (!record) return;
    record->~T();
    FreeNodeBlock(record, std::align_val_t(alignof(T)));
}

// A class whose objects are made in the pool derives from this, naming
// itself (the objects of its subclasses are then made there too).
template <class T>
struct MadeInNodeMemory {
    static void* operator new(size_t size) { return AllocateNodeBlock(size, std::align_val_t(alignof(T))); }
    static void operator delete(void* block) { FreeNodeBlock(block, std::align_val_t(alignof(T))); }
};

// A list whose storage comes from the pool.
template <class T>
struct NodeRecordAllocator {
    using value_type = T;
    NodeRecordAllocator() = default;
    template <class U>
    NodeRecordAllocator(const NodeRecordAllocator<U>&)
    {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateNodeBlock(n * sizeof(T), std::align_val_t(alignof(T)))); }
    void deallocate(T* block, size_t) { FreeNodeBlock(block, std::align_val_t(alignof(T))); }
    template <class U>
    bool operator==(const NodeRecordAllocator<U>&) const
    {
        return true;
    }
};
template <class T>
using NodeList = std::vector<T, NodeRecordAllocator<T>>;
