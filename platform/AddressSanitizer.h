// AddressSanitizer: whether the build runs under it, and the calls by which
// the program's own allocators tell it which of their bytes are handed out,
// so that reads of freed blocks and past blocks are still caught there.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef KV_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

#ifdef KV_ADDRESS_SANITIZER
inline constexpr bool kAddressSanitizer = true;
inline void SanitizerPoison(const void* p, size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
inline void SanitizerUnpoison(const void* p, size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
// Memory outside the heap that may hold the only pointers to heap blocks:
// the leak check looks inside it.
inline void SanitizerLeakRoot(const void* p, size_t n) { __lsan_register_root_region(p, n); }
// How many of the n bytes from p may be used: those before the first
// poisoned one.
inline size_t SanitizerOpenBytes(const void* p, size_t n)
{
    const void* poisoned = __asan_region_is_poisoned(const_cast<void*>(p), n);
    return poisoned ? size_t(static_cast<const char*>(poisoned) - static_cast<const char*>(p)) : n;
}
#else
inline constexpr bool kAddressSanitizer = false;
inline void SanitizerPoison(const void*, size_t) {}
inline void SanitizerUnpoison(const void*, size_t) {}
inline void SanitizerLeakRoot(const void*, size_t) {}
inline size_t SanitizerOpenBytes(const void*, size_t n) { return n; }
#endif
