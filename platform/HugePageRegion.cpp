/*
 * Reserves address space that starts on a huge-page boundary: it maps one extra huge page, unmaps
 * the unaligned head and the surplus tail, and advises huge pages for the rest.
 */
#include "platform/HugePageRegion.h"

#include <sys/mman.h>

#include <cstdint>

char* ReserveHugePageRegion(size_t bytes)
{
    void* p = mmap(nullptr, bytes + kHugePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* mapped = static_cast<char*>(p);
    auto* begin = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + kHugePageSize - 1) & ~(kHugePageSize - 1));
    // The parts before and after the aligned region go back at once.
    if (begin > mapped) munmap(mapped, size_t(begin - mapped));
    // Tail beyond begin + bytes. Example: p lies 0.5 MB past a boundary, so begin is 1.5 MB later;
    // the 1.5 MB head and the 0.5 MB tail are unmapped.
    if (mapped + kHugePageSize > begin) munmap(begin + bytes, size_t(mapped + kHugePageSize - begin));
    madvise(begin, bytes, MADV_HUGEPAGE);
    return begin;
}
