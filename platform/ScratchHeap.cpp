#include "platform/ScratchHeap.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <mutex>

#include "platform/AddressSanitizer.h"
#include "platform/HugePageRegion.h"
#include "platform/SlabPool.h"

namespace {

// Address space only: pages are backed as the region reaches them, in huge
// pages where the system gives them, so that a walk over the region's blocks
// needs few address translations.
constexpr size_t kReserve = size_t(256) << 20;
constexpr size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// The region. Globals because operator new reaches them from anywhere, before
// and after main; all are constant-initialised. The thread that first opens
// a scope owns the region for the rest of the process: it alone hands out
// blocks, and its own returns are counted without atomics, since they come
// thousands at a time.
std::atomic<char*> g_begin{nullptr};
std::atomic<char*> g_end{nullptr};
char* g_next = nullptr;
// Under AddressSanitizer: the region is poisoned up to here (see Take).
char* g_poisonedTo = nullptr;
size_t g_taken = 0;
size_t g_returned = 0;
std::atomic<size_t> g_returnedElsewhere{0};
std::atomic<bool> g_claimed{false};
thread_local bool t_owner = false;
thread_local bool t_serving = false;

// The pool a SlabPoolNewScope serves on this thread, and every pool ever
// served, so that operator delete finds the owner of a block; pools live as
// long as the process. Added to under a lock, read without one.
thread_local SlabPool* t_pool = nullptr;
constexpr int kMaxPools = 4;
std::atomic<SlabPool*> g_pools[kMaxPools] = {};
std::atomic<int> g_poolCount{0};
std::mutex g_poolsMutex;

void RegisterPool(SlabPool* pool)
{
    const int count = g_poolCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (g_pools[i].load(std::memory_order_relaxed) == pool) return;
    std::lock_guard<std::mutex> lock(g_poolsMutex);
    const int now = g_poolCount.load(std::memory_order_relaxed);
    for (int i = 0; i < now; ++i)
        if (g_pools[i].load(std::memory_order_relaxed) == pool) return;
    if (now == kMaxPools) return;
    g_pools[now].store(pool, std::memory_order_relaxed);
    g_poolCount.store(now + 1, std::memory_order_release);
}

SlabPool* PoolOwning(const void* block)
{
    const int count = g_poolCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        SlabPool* pool = g_pools[i].load(std::memory_order_relaxed);
        if (pool->Owns(block)) return pool;
    }
    return nullptr;
}

bool InRegion(const void* p)
{
    const char* c = static_cast<const char*>(p);
    return c >= g_begin.load(std::memory_order_relaxed) && c < g_end.load(std::memory_order_relaxed);
}

size_t LiveBlocks() { return g_taken - g_returned - g_returnedElsewhere.load(std::memory_order_acquire); }

// Claims the region for this thread on its first scope, mapping it.
bool Claim()
{
    if (t_owner) return g_begin.load(std::memory_order_relaxed) != nullptr;
    bool expected = false;
    if (!g_claimed.compare_exchange_strong(expected, true)) return false;
    t_owner = true;
    char* begin = ReserveHugePageRegion(kReserve);
    if (!begin) return false;
    g_next = begin;
    g_poisonedTo = begin;
    g_end.store(begin + kReserve, std::memory_order_release);
    g_begin.store(begin, std::memory_order_release);
    return true;
}

void* Take(size_t size)
{
    const size_t n = size == 0 ? kAlign : (size + kAlign - 1) & ~(kAlign - 1);
    char* end = g_end.load(std::memory_order_relaxed);
    if (size_t(end - g_next) < n) return nullptr;
    void* p = g_next;
    g_next += n;
    // Poisoned a stretch at a time as the region is reached: poisoning all of
    // it at once would write its whole shadow, a second's work at the first
    // scope. The padding after each block stays poisoned.
    if (kAddressSanitizer && g_next > g_poisonedTo) {
        constexpr size_t kStretch = size_t(1) << 20;
        char* to = std::min(end, std::max(g_next, g_poisonedTo + kStretch));
        SanitizerPoison(g_poisonedTo, size_t(to - g_poisonedTo));
        g_poisonedTo = to;
    }
    ++g_taken;
    SanitizerUnpoison(p, size == 0 ? 1 : size);
    return p;
}

void Give(void* p)
{
    if (t_owner)
        ++g_returned;
    else
        g_returnedElsewhere.fetch_add(1, std::memory_order_release);
    (void)p;
}

void* HeapNew(size_t size)
{
    if (size == 0) size = 1;
    for (;;) {
        if (void* p = std::malloc(size)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* New(size_t size)
{
    if (t_serving)
        if (void* p = Take(size)) return p;
    if (t_pool)
        if (void* p = t_pool->Allocate(size == 0 ? 1 : size)) return p;
    return HeapNew(size);
}

void Delete(void* p) noexcept
{
    if (!p) return;
    if (InRegion(p))
        Give(p);
    else if (SlabPool* pool = PoolOwning(p))
        pool->Free(p);
    else
        std::free(p);
}

}  // namespace

ScratchHeapScope::ScratchHeapScope()
{
    if (t_serving || !Claim()) return;
    // Every block back: the region starts again from its beginning.
    if (LiveBlocks() == 0) {
        char* begin = g_begin.load(std::memory_order_relaxed);
        SanitizerPoison(begin, size_t(g_next - begin));
        g_next = begin;
    }
    serving = true;
    t_serving = true;
}

ScratchHeapScope::~ScratchHeapScope()
{
    if (serving) t_serving = false;
}

ScratchHeapPause::ScratchHeapPause() : wasServing(t_serving) { t_serving = false; }

ScratchHeapPause::~ScratchHeapPause() { t_serving = wasServing; }

SlabPoolNewScope::SlabPoolNewScope(SlabPool* pool) : previous(t_pool)
{
    if (pool) RegisterPool(pool);
    t_pool = pool;
}

SlabPoolNewScope::~SlabPoolNewScope() { t_pool = previous; }

bool IsScratchHeapBlock(const void* block) { return block && InRegion(block); }

size_t GetScratchHeapLiveBlocks() { return g_begin.load(std::memory_order_relaxed) ? LiveBlocks() : 0; }

// The program's allocation functions (replacing the C++ library's): the
// region's blocks inside a scope, malloc and free everywhere else. The
// aligned forms stay the library's, which never reach the region.
void* operator new(size_t size) { return New(size); }
void* operator new[](size_t size) { return New(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return New(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { Delete(p); }
void operator delete[](void* p) noexcept { Delete(p); }
void operator delete(void* p, size_t) noexcept { Delete(p); }
void operator delete[](void* p, size_t) noexcept { Delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Delete(p); }
