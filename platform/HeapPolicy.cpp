#include "platform/HeapPolicy.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <thread>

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
    auto* region = reinterpret_cast<char*>(from);
    const size_t length = to - from;
    madvise(region, length, MADV_HUGEPAGE);
    // Backed ahead, at the lowest priority, a huge page a call: each holds
    // the process's map lock, which the loader of the GL driver, mapping its
    // libraries while the window is made, needs too. Where the system
    // refuses, the pages are backed at their first touch, as without it.
    std::thread([region, length] {
        setpriority(PRIO_PROCESS, 0, 19);
        for (size_t at = 0; at < length; at += kHugePageSize)
            if (!MakePagesPresent(region + at, kHugePageSize)) break;
    }).detach();
}
