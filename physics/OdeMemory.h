// OdeMemory: the memory ODE's objects live in. ODE allocates its bodies,
// shapes, joints and spaces through handlers; the engine gives it blocks from
// a slab pool of their own (platform/SlabPool), so that the objects every
// step walks over (each body, each shape) lie packed together, in the order
// they were made, instead of among the nodes, meshes and records made between
// them. Blocks larger than the pooled sizes (a step's working memory) come
// from the heap.
#pragma once

#include <cstddef>

// Installs the handlers for the rest of the process; the first call does it,
// later ones nothing. Must run before ODE allocates anything (AcquireOde
// calls it before starting ODE).
void InstallOdeMemory();

// The engine's own records that a step reads with ODE's objects (physics
// objects, body records) come from the same pool: densely, in the order they
// were made. Blocks the pool cannot give come from the heap, aligned to 64.
// Under AddressSanitizer they all do, so that a record used after its
// deletion is caught.
void* AllocatePhysicsRecord(size_t size);
void FreePhysicsRecord(void* block);

// Bytes held in pooled chunks (in use or free), for tests.
size_t GetOdePooledBytes();
