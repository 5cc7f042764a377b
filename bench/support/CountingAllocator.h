// CountingAllocator: counts every heap allocation made in the process (every
// thread, the C++ runtime, SDL and the GL driver included) by interposing the
// C allocation functions in the benchmark program that links it.
#pragma once

#include <cstdint>

uint64_t HeapAllocationCount();
