#include "physics/OdeMemory.h"

#include <ode/ode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

// Under AddressSanitizer the pool tells it which bytes are handed out, so
// that a read of a destroyed body or shape is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define KV_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_POOL_ASAN 1
#endif
#endif
#ifdef KV_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define KV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KV_POISON(p, n) ((void)(p), (void)(n))
#define KV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Every block has a header before it: its capacity, so that freeing and
// resizing never depend on the size ODE passes back, and while the block is
// free the next free block of its class.
constexpr size_t kAlign = 16;
constexpr size_t kHeader = 16;
constexpr size_t kMaxPooled = 4096;
constexpr size_t kClasses = kMaxPooled / kAlign;
constexpr size_t kChunk = size_t(1) << 20;

struct Pool {
    std::mutex mutex;
    // Free blocks by class (capacity / kAlign), linked through their headers.
    std::array<void*, kClasses + 1> freeBlocks{};
    std::vector<std::unique_ptr<char[]>> chunks;
    char* next = nullptr;
    size_t left = 0;
};

// Never destroyed: ODE may free objects while the process ends.
Pool& ThePool()
{
    static Pool* pool = new Pool;
    return *pool;
}

uint64_t CapacityOf(const void* block)
{
    uint64_t capacity;
    std::memcpy(&capacity, static_cast<const char*>(block) - kHeader, sizeof capacity);
    return capacity;
}

// The block after the header at base, which records its capacity.
void* Headed(char* base, uint64_t capacity)
{
    std::memcpy(base, &capacity, sizeof capacity);
    return base + kHeader;
}

void* NextFree(const void* block)
{
    void* next;
    std::memcpy(&next, static_cast<const char*>(block) - kHeader + 8, sizeof next);
    return next;
}

void SetNextFree(void* block, void* next) { std::memcpy(static_cast<char*>(block) - kHeader + 8, &next, sizeof next); }

void* Allocate(dsizeint size)
{
    if (size > kMaxPooled) {
        auto* base = static_cast<char*>(std::malloc(size + kHeader));
        return base ? Headed(base, size) : nullptr;
    }
    const size_t cls = std::max<size_t>(1, (size + kAlign - 1) / kAlign);
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    void* block = pool.freeBlocks[cls];
    if (block) {
        pool.freeBlocks[cls] = NextFree(block);
        KV_UNPOISON(block, cls * kAlign);
        return block;
    }
    const size_t bytes = kHeader + cls * kAlign;
    if (pool.left < bytes) {
        pool.chunks.push_back(std::make_unique<char[]>(kChunk));
        pool.next = pool.chunks.back().get();
        pool.left = kChunk;
        KV_POISON(pool.next, pool.left);
    }
    KV_UNPOISON(pool.next, bytes);
    block = Headed(pool.next, cls * kAlign);
    pool.next += bytes;
    pool.left -= bytes;
    return block;
}

void Free(void* block, dsizeint)
{
    if (!block) return;
    const uint64_t capacity = CapacityOf(block);
    if (capacity > kMaxPooled) {
        std::free(static_cast<char*>(block) - kHeader);
        return;
    }
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    SetNextFree(block, pool.freeBlocks[capacity / kAlign]);
    pool.freeBlocks[capacity / kAlign] = block;
    KV_POISON(block, capacity);
}

void* Reallocate(void* block, dsizeint, dsizeint size)
{
    if (!block) return Allocate(size);
    const uint64_t capacity = CapacityOf(block);
    if (capacity > kMaxPooled && size > kMaxPooled) {
        auto* base = static_cast<char*>(std::realloc(static_cast<char*>(block) - kHeader, size + kHeader));
        return base ? Headed(base, size) : nullptr;
    }
    void* moved = Allocate(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, std::min<size_t>(capacity, size));
    Free(block, 0);
    return moved;
}

}  // namespace

void InstallOdeMemory()
{
    static const bool installed = [] {
        dSetAllocHandler(Allocate);
        dSetReallocHandler(Reallocate);
        dSetFreeHandler(Free);
        return true;
    }();
    (void)installed;
}

size_t GetOdePooledBytes()
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.chunks.size() * kChunk;
}
