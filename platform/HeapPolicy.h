// HeapPolicy: how the C library's allocator takes memory from the system and
// gives it back, for a program that makes and frees a large working set on
// every frame and whose start is mostly first touches of fresh memory.
#pragma once

#include <cstddef>

// Freed memory stays with the process up to a generous size instead of going
// back to the system as soon as the top of the heap is free, and blocks of up
// to several megabytes come from the heap rather than from maps of their own.
// A step that makes and frees its working tables every frame (ODE's broad
// phase and solver) then reuses the same pages each time, instead of having
// them unmapped and faulted in again, zeroed, on the next frame. Process-wide;
// safe at any time.
void KeepFreedHeapMemory();

// Sets the policy above and grows the main heap (the one the main thread
// takes its blocks from; other threads keep heaps of their own) at once by
// bytes (at most kMostHeapAhead), advised for huge pages.
// Start-up makes tens of megabytes of blocks that are written as soon as they
// are made (the GL driver zero-fills its window, back buffer and vertex ring;
// textures and meshes are decoded into new blocks): one growth of the heap
// instead of many, and one fault a huge page instead of one a page, each
// taken by the thread that first touches the page. No thread backs them
// ahead: it would hold the process's map lock, which the main thread needs
// to map a library or protect a page, while it waited for a processor. Call
// first thing in main, once, before any thread starts; beyond the policy
// above it does nothing under AddressSanitizer, whose allocator keeps heaps
// of its own. The reserved part that start-up leaves unused stays with the
// process, as any freed memory does under the policy above.
void ReserveHeapAhead(size_t bytes);

// The most ReserveHeapAhead grows the heap by: below the size at which the
// policy above gives the free top of the heap back to the system.
inline constexpr size_t kMostHeapAhead = size_t(48) << 20;
