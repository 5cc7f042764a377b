// HeapPolicy: how the C library's allocator gives memory back to the system,
// for a program that makes and frees a large working set on every frame.
#pragma once

// Freed memory stays with the process up to a generous size instead of going
// back to the system as soon as the top of the heap is free, and blocks of up
// to several megabytes come from the heap rather than from maps of their own.
// A step that makes and frees its working tables every frame (ODE's broad
// phase and solver) then reuses the same pages each time, instead of having
// them unmapped and faulted in again, zeroed, on the next frame. Process-wide;
// safe at any time.
void KeepFreedHeapMemory();
