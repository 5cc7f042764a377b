#include "platform/HeapPolicy.h"

#include <malloc.h>

void KeepFreedHeapMemory()
{
    // glibc. Setting either turns off its own adjustment of both, which
    // otherwise starts at 128 KB: below that a step's freed tables would
    // shrink the heap every frame.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
}
