#include "platform/HeapPolicy.h"

#include <malloc.h>

void MergeSmallFreedBlocks()
{
    // glibc: no fast bins, so a freed block goes to the ordinary bins and
    // merges with its free neighbours.
    mallopt(M_MXFAST, 0);
}
