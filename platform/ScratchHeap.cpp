#include "platform/ScratchHeap.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>

#include "platform/AddressSanitizer.h"
#include "platform/HugePageRegion.h"
#include "platform/Paths.h"
#include "platform/SlabPool.h"

namespace {

// Address space only (a slot of the pool space): pages are backed as the
// region reaches them, in huge pages where the system gives them, so that a
// walk over the region's blocks needs few address translations.
constexpr size_t kReserve = size_t(256) << 20;
constexpr size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// The region. Globals because operator new reaches them from anywhere, before
// and after main; all are constant-initialised. A thread owns the region from
// the opening of its scope to the scope's end (claimed and given up through
// g_claimed, which orders everything below between owners): meanwhile it
// alone hands out blocks, and its own returns are counted without atomics,
// since they come thousands at a time.
std::atomic<char*> g_begin{nullptr};
std::atomic<char*> g_end{nullptr};
char* g_next = nullptr;
// Under AddressSanitizer: the region is poisoned up to here (see Take).
char* g_poisonedTo = nullptr;
size_t g_taken = 0;
size_t g_returned = 0;
// The blocks out at the last scope's end that were reported.
size_t g_reportedOut = 0;
bool g_regionTried = false;
std::atomic<size_t> g_returnedElsewhere{0};
std::atomic<bool> g_claimed{false};
thread_local bool t_owner = false;
thread_local bool t_serving = false;

// The pool a SlabPoolNewScope serves on this thread.
thread_local SlabPool* t_pool = nullptr;

// The pool space: kSlots slots of kPoolSlotBytes, each owned by the region or
// by one pool. Until it is reserved, g_spaceBegin lies above every user
// address, so that p - g_spaceBegin wraps far past the space's size for
// every block: the range check needs no second bound. Slots are handed out
// under a lock; a slot's owner is set before its region is returned, so a
// block of it reaches operator delete only after the owner can be read.
constexpr int kSlots = 16;
constexpr uintptr_t kNoSpace = uintptr_t(1) << 63;
std::atomic<uintptr_t> g_spaceBegin{kNoSpace};
std::atomic<SlabPool*> g_slotOwner[kSlots] = {};
int g_slotsTaken = 0;
bool g_spaceTried = false;
std::mutex g_spaceMutex;
// The region's slot (it has no pool): none yet.
std::atomic<int> g_regionSlot{-1};

// A slot for owner, or for the region when owner is null.
char* TakeSlot(size_t bytes, SlabPool* owner)
{
    if (bytes > kPoolSlotBytes) return nullptr;
    std::lock_guard<std::mutex> lock(g_spaceMutex);
    if (!g_spaceTried) {
        g_spaceTried = true;
        if (char* space = ReserveHugePageRegion(kPoolSlotBytes * kSlots))
            g_spaceBegin.store(reinterpret_cast<uintptr_t>(space), std::memory_order_release);
        else
            std::fprintf(stderr,
                         "%s: memory: the system gives no %zu GiB of address space for the pools (a memory limit, or "
                         "no overcommit); their blocks come from the heap\n",
                         PlatformProgramName(), kPoolSlotBytes * kSlots >> 30);
    }
    const uintptr_t space = g_spaceBegin.load(std::memory_order_relaxed);
    if (space == kNoSpace || g_slotsTaken == kSlots) return nullptr;
    const int slot = g_slotsTaken++;
    if (owner)
        g_slotOwner[slot].store(owner, std::memory_order_release);
    else
        g_regionSlot.store(slot, std::memory_order_release);
    return reinterpret_cast<char*>(space + uintptr_t(slot) * kPoolSlotBytes);
}

// The slot p lies in, or -1 outside the space.
int SlotOf(const void* p)
{
    const uintptr_t offset = reinterpret_cast<uintptr_t>(p) - g_spaceBegin.load(std::memory_order_acquire);
    return offset < kPoolSlotBytes * kSlots ? int(offset / kPoolSlotBytes) : -1;
}

bool InRegion(const void* p)
{
    const char* c = static_cast<const char*>(p);
    return c >= g_begin.load(std::memory_order_relaxed) && c < g_end.load(std::memory_order_relaxed);
}

size_t LiveBlocks() { return g_taken - g_returned - g_returnedElsewhere.load(std::memory_order_acquire); }

// Claims the region for this thread while no other holds it, mapping it at
// the first claim.
bool Claim()
{
    bool expected = false;
    if (!g_claimed.compare_exchange_strong(expected, true, std::memory_order_acquire)) return false;
    t_owner = true;
    if (!g_regionTried) {
        g_regionTried = true;
        if (char* begin = TakeSlot(kReserve, nullptr)) {
            g_next = begin;
            g_poisonedTo = begin;
            g_end.store(begin + kReserve, std::memory_order_release);
            g_begin.store(begin, std::memory_order_release);
        }
    }
    return true;
}

void GiveUpClaim()
{
    t_owner = false;
    g_claimed.store(false, std::memory_order_release);
}

// Blocks out at a scope's end were made in a scope and outlive it: until they
// are deleted the region cannot start again and only grows. Said on stderr
// whenever their number has grown since the last scope's end (the check is a
// few loads, in every build).
void ReportBlocksOut(bool unwinding)
{
    const size_t out = LiveBlocks();
    if (out > g_reportedOut)
        std::fprintf(stderr,
                     "%s: memory: %zu blocks of the scratch region outlive the scope they were made in%s; the region "
                     "starts again only once they are deleted\n",
                     PlatformProgramName(), out, unwinding ? " (an exception left it)" : "");
    g_reportedOut = out;
}

// Under AddressSanitizer each block has a poisoned head of its own in front
// of it holding the size it was made with, so that a block given back can be
// poisoned whole (the unsized delete does not tell the size); elsewhere
// blocks lie end to end.
constexpr size_t kHead = kAddressSanitizer ? kAlign : 0;

void* Take(size_t size)
{
    const size_t n = kHead + (size == 0 ? kAlign : (size + kAlign - 1) & ~(kAlign - 1));
    char* end = g_end.load(std::memory_order_relaxed);
    if (size_t(end - g_next) < n) return nullptr;
    char* p = g_next + kHead;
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
    if (kAddressSanitizer) {
        SanitizerUnpoison(p - kHead, sizeof(size_t));
        std::memcpy(p - kHead, &size, sizeof(size_t));
        SanitizerPoison(p - kHead, sizeof(size_t));
    }
    SanitizerUnpoison(p, size == 0 ? 1 : size);
    return p;
}

void Give(void* p)
{
    // Poisoned before it is counted back: once every block is, the owner may
    // hand the bytes out again.
    if (kAddressSanitizer) {
        char* head = static_cast<char*>(p) - kHead;
        size_t size = 0;
        SanitizerUnpoison(head, sizeof(size_t));
        std::memcpy(&size, head, sizeof(size_t));
        SanitizerPoison(head, sizeof(size_t));
        SanitizerPoison(p, size == 0 ? 1 : size);
    }
    if (t_owner)
        ++g_returned;
    else
        g_returnedElsewhere.fetch_add(1, std::memory_order_release);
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

[[maybe_unused]] void* New(size_t size)
{
    if (t_serving)
        if (void* p = Take(size)) return p;
    if (t_pool)
        if (void* p = t_pool->Allocate(size == 0 ? 1 : size)) return p;
    return HeapNew(size);
}

[[maybe_unused]] void Delete(void* p) noexcept
{
    if (!p) return;
    const int slot = SlotOf(p);
    if (slot < 0)
        std::free(p);
    else if (slot == g_regionSlot.load(std::memory_order_relaxed))
        Give(p);
    else if (SlabPool* pool = g_slotOwner[slot].load(std::memory_order_acquire))
        pool->Free(p);
}

}  // namespace

ScratchHeapScope::ScratchHeapScope() : exceptions(std::uncaught_exceptions())
{
    // Within a scope of this thread (in a pause of it), or while another
    // thread's lives: nothing.
    if (t_owner || !Claim()) return;
    claimed = true;
    char* begin = g_begin.load(std::memory_order_relaxed);
    if (!begin) return;
    // Every block back: the region starts again from its beginning.
    if (LiveBlocks() == 0) {
        SanitizerPoison(begin, size_t(g_next - begin));
        g_next = begin;
    }
    serving = true;
    t_serving = true;
}

ScratchHeapScope::~ScratchHeapScope()
{
    if (serving) {
        t_serving = false;
        ReportBlocksOut(std::uncaught_exceptions() > exceptions);
    }
    if (claimed) GiveUpClaim();
}

ScratchHeapPause::ScratchHeapPause() : wasServing(t_serving) { t_serving = false; }

ScratchHeapPause::~ScratchHeapPause() { t_serving = wasServing; }

SlabPoolNewScope::SlabPoolNewScope(SlabPool* pool) : previous(t_pool) { t_pool = pool; }

SlabPoolNewScope::~SlabPoolNewScope() { t_pool = previous; }

char* ReservePoolRegion(size_t bytes, SlabPool* owner) { return owner ? TakeSlot(bytes, owner) : nullptr; }

bool IsScratchHeapBlock(const void* block) { return block && InRegion(block); }

size_t GetScratchHeapLiveBlocks() { return g_begin.load(std::memory_order_relaxed) ? LiveBlocks() : 0; }

// The program's allocation functions (replacing the C++ library's): the
// region's blocks inside a scope, malloc and free everywhere else. The
// aligned forms stay the library's, which never reach the region.
// ThreadSanitizer's runtime brings allocation functions of its own that may
// not be replaced: in that build the scopes serve nothing.
#if defined(__SANITIZE_THREAD__)
#define KV_SCRATCH_OPERATORS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KV_SCRATCH_OPERATORS 0
#endif
#endif
#ifndef KV_SCRATCH_OPERATORS
#define KV_SCRATCH_OPERATORS 1
#endif
#if KV_SCRATCH_OPERATORS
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
#endif
