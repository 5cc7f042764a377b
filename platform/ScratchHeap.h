// ScratchHeap: a region apart from the heap for the small blocks a library
// makes and frees within one call of ours. ODE's broad phase makes and frees
// a block per shape and cell on every step (some 17,000 at 5,000 bodies)
// through operator new; on a heap churned by everything else the general
// allocator hands them out from small holes all over memory, and the walk
// over them is then bound by the memory's latency. Inside a scope, blocks
// come one after the other from the region instead (with the call's larger
// tables: the whole working set in a few huge pages where the system has
// them), and the region starts again from its beginning once every block it
// gave out is back.
//
// The program's operator new and delete go through this file (ScratchHeap.cpp
// replaces them): outside a scope, and once the region is full, they are
// malloc and free.
#pragma once

#include <cstddef>

// While one lives, blocks made with operator new on this thread come from
// the region. Scopes do not nest, and one thread at a time uses the
// region: a scope on another thread meanwhile serves nothing (its blocks
// come from the heap); once the scope ends, any thread's next scope uses the
// region. Every block made in a scope is to be deleted before the next one
// opens: a block still out at a scope's end is said on stderr, since the
// region starts again only once all are back (and that an exception left the
// scope, when one did: what throws inside a scope makes its exception's
// blocks in a ScratchHeapPause, as ODE's fault handler does).
class ScratchHeapScope {
public:
    ScratchHeapScope();
    ~ScratchHeapScope();
    ScratchHeapScope(const ScratchHeapScope&) = delete;
    ScratchHeapScope& operator=(const ScratchHeapScope&) = delete;

private:
    bool serving = false;
    bool claimed = false;
    // Exceptions under way when the scope opened.
    int exceptions;
};

// Within a scope, for calls back into our own code, whose blocks may live on:
// while one lives, operator new on this thread uses the heap again.
class ScratchHeapPause {
public:
    ScratchHeapPause();
    ~ScratchHeapPause();
    ScratchHeapPause(const ScratchHeapPause&) = delete;
    ScratchHeapPause& operator=(const ScratchHeapPause&) = delete;

private:
    bool wasServing;
};

class SlabPool;

// While one lives, blocks made with operator new on this thread come from
// the given pool (those it cannot give, from the heap), and a block of a pool
// used so goes back to it through operator delete on any thread: for the
// blocks a library makes for objects of ours that live on (ODE's per-body
// records). Scopes nest; a null pool leaves operator new to the heap.
class SlabPoolNewScope {
public:
    explicit SlabPoolNewScope(SlabPool* pool);
    ~SlabPoolNewScope();
    SlabPoolNewScope(const SlabPoolNewScope&) = delete;
    SlabPoolNewScope& operator=(const SlabPoolNewScope&) = delete;

private:
    SlabPool* previous;
};

// The address space the program's own allocators (the region above, the
// slab pools) take their regions from: one reservation, made at the first
// call, cut into slots of kPoolSlotBytes. Whose block a pointer is then
// takes one range check and a table read: operator delete asks it of every
// block it is given. bytes (at most kPoolSlotBytes) of a slot of its own for
// owner, whose blocks operator delete gives back to it; null when the slots
// are all taken or the system gives no address space (said once on stderr),
// and the caller then uses the heap. Never given back.
inline constexpr size_t kPoolSlotBytes = size_t(1) << 30;
char* ReservePoolRegion(size_t bytes, SlabPool* owner);

// For tests: whether a block lies in the region, and how many of the
// region's blocks are not yet back.
bool IsScratchHeapBlock(const void* block);
size_t GetScratchHeapLiveBlocks();
