#include "platform/HeapPolicy.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/AddressSanitizer.h"
#include "platform/HugePageRegion.h"

namespace {
// The free top of the heap is given back beyond this size.
constexpr int kTrimThreshold = 64 << 20;
// glibc's own growth step beyond a request.
constexpr int kDefaultTopPad = 128 << 10;
}  // namespace

void KeepFreedHeapMemory()
{
    // glibc. Setting either turns off its own adjustment of both, which
    // otherwise starts at 128 KB: below that a step's freed tables would
    // shrink the heap every frame.
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
}

void ReserveHeapAhead(size_t bytes)
{
    static_assert(kMostHeapAhead + (size_t(2) << 20) < size_t(kTrimThreshold));
    KeepFreedHeapMemory();
    if (kAddressSanitizer) return;
    bytes = std::min(bytes, kMostHeapAhead);
    // The next growth of the heap adds bytes beyond what it needs; a block
    // that the free top cannot hold makes it grow. The block then goes back
    // and leaves the new space free at the top, which the trim threshold
    // keeps.
    mallopt(M_TOP_PAD, int(bytes));
    constexpr size_t kProbe = size_t(1) << 20;
    void* probe = malloc(kProbe);
    const void* end = sbrk(0);
    mallopt(M_TOP_PAD, kDefaultTopPad);
    const auto begin = reinterpret_cast<uintptr_t>(probe);
    const auto top = reinterpret_cast<uintptr_t>(end);
    free(probe);
    // Where the heap could not grow in place, glibc maps its blocks
    // elsewhere: the probe then does not lie just below the program's break.
    if (!probe || top <= begin || top - begin > bytes + kProbe + kHugePageSize) return;
    const uintptr_t from = (begin + kHugePageSize - 1) & ~uintptr_t(kHugePageSize - 1);
    const uintptr_t to = top & ~uintptr_t(kHugePageSize - 1);
    if (to <= from) return;
    // Huge pages where the system gives them, each made present at its
    // first touch (see the header on why nothing backs them ahead).
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}
