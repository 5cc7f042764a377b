// OdeMemory: the memory ODE's objects live in. ODE allocates its bodies,
// shapes, joints and spaces through handlers; the engine gives it blocks from
// a slab pool of their own (platform/SlabPool), so that the objects every
// step walks over (each body, each shape) lie packed together, in the order
// they were made, instead of among the nodes, meshes and records made between
// them. Blocks larger than the pooled sizes (a step's working memory) come
// from the heap.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/ScratchHeap.h"

// Installs the handlers for the rest of the process; the first call does it,
// later ones nothing. Must run before ODE allocates anything (AcquireOde
// calls it before starting ODE).
void InstallOdeMemory();

// The engine's own records that a step reads with ODE's objects (physics
// objects, body records) come from the same pool: densely, in the order they
// were made. Blocks the pool cannot give come from the heap, aligned to 64.
void* AllocatePhysicsRecord(size_t size);
void FreePhysicsRecord(void* block);

// The lists a physics object keeps (its shapes, their geoms, its contact
// records) take their storage the same way: a clone made in play then
// allocates nothing from the heap, and its lists lie with the object.
template <class T>
struct PhysicsRecordAllocator {
    using value_type = T;
    PhysicsRecordAllocator() = default;
    template <class U>
    PhysicsRecordAllocator(const PhysicsRecordAllocator<U>&)
    {}
    T* allocate(size_t n) { return static_cast<T*>(AllocatePhysicsRecord(n * sizeof(T))); }
    void deallocate(T* block, size_t) { FreePhysicsRecord(block); }
    template <class U>
    bool operator==(const PhysicsRecordAllocator<U>&) const
    {
        return true;
    }
};
template <class T>
using PhysicsList = std::vector<T, PhysicsRecordAllocator<T>>;

// While one lives, the blocks ODE makes with operator new on this thread
// (a body's velocity averages) come from the pool too, and go back to it
// wherever they are deleted.
class OdeBlocksScope {
public:
    OdeBlocksScope();
    ~OdeBlocksScope() = default;
    OdeBlocksScope(const OdeBlocksScope&) = delete;
    OdeBlocksScope& operator=(const OdeBlocksScope&) = delete;

private:
    SlabPoolNewScope scope;
};

// Bytes held in pooled chunks (in use or free), for tests.
size_t GetOdePooledBytes();
