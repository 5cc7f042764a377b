// HugePageRegion: address space for an allocator of our own, starting on a
// huge page and backed by huge pages where the system gives them, so that
// walks over what the allocator hands out need few address translations.
// Nothing is backed until it is touched.
#pragma once

#include <cstddef>

// bytes (a multiple of kHugePageSize) of address space, or null when the
// system gives none. Never given back: the allocators keep theirs for the
// whole process.
char* ReserveHugePageRegion(size_t bytes);

inline constexpr size_t kHugePageSize = size_t(2) << 20;
