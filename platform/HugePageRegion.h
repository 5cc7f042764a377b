// HugePageRegion: address space for an allocator of our own, starting on a
// huge page and backed by huge pages where the system gives them, so that
// walks over what the allocator hands out need few address translations.
// Nothing is backed until it is touched, or until MakePagesPresent backs it
// ahead of its use.
#pragma once

#include <cstddef>

// bytes (a multiple of kHugePageSize) of address space, or null when the
// system gives none. Never given back: the allocators keep theirs for the
// whole process.
char* ReserveHugePageRegion(size_t bytes);

inline constexpr size_t kHugePageSize = size_t(2) << 20;

// Makes the pages of bytes from p present as a first write would make them
// (a private copy of a file's page, a zeroed page), without writing: what
// another thread writes there meanwhile stays. Holds the process's map lock
// while it runs. False where the system refuses: a kernel without the call,
// a range not mapped or not writable.
bool MakePagesPresent(void* p, size_t bytes);
