#include "CountingAllocator.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

// glibc's own entry points; the definitions below take the public names for
// the whole process, shared libraries included.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

namespace {
std::atomic<uint64_t> g_allocations{0};

// Trace records live in static storage: recording must not allocate.
constexpr int kTraceDepth = 40;
constexpr int kTraceRecords = 8192;
struct TraceRecord {
    void* frames[kTraceDepth];
    int depth;
    size_t size;
    bool tracerThread;
};
TraceRecord g_records[kTraceRecords];
std::atomic<bool> g_tracing{false};
std::atomic<int> g_recordCount{0};
pthread_t g_tracer;
thread_local bool t_inTrace = false;

void Record(size_t size)
{
    if (t_inTrace) return;
    t_inTrace = true;
    const int slot = g_recordCount.fetch_add(1, std::memory_order_relaxed);
    if (slot < kTraceRecords) {
        TraceRecord& r = g_records[slot];
        r.depth = backtrace(r.frames, kTraceDepth);
        r.size = size;
        r.tracerThread = pthread_equal(pthread_self(), g_tracer) != 0;
    }
    t_inTrace = false;
}

void Count(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_tracing.load(std::memory_order_relaxed)) Record(size);
}

bool SameStack(const TraceRecord& a, const TraceRecord& b)
{
    return a.tracerThread == b.tracerThread && a.depth == b.depth &&
        std::memcmp(a.frames, b.frames, sizeof(void*) * size_t(a.depth)) == 0;
}

void WriteFrame(FILE* out, void* frame)
{
    Dl_info info{};
    if (!dladdr(frame, &info) || !info.dli_fname) {
        std::fprintf(out, "    %p\n", frame);
        return;
    }
    // Return addresses point after the call; one byte back names the caller's line.
    const uintptr_t offset = uintptr_t(frame) - uintptr_t(info.dli_fbase) - 1;
    std::fprintf(out, "    %s+0x%zx %s\n", info.dli_fname, size_t(offset), info.dli_sname ? info.dli_sname : "?");
}
}  // namespace

uint64_t HeapAllocationCount() { return g_allocations.load(std::memory_order_relaxed); }

void StartAllocationTrace()
{
    // The first backtrace loads the unwinder, which allocates: do it before.
    void* warm[2];
    backtrace(warm, 2);
    g_tracer = pthread_self();
    g_recordCount.store(0);
    g_tracing.store(true);
}

void StopAllocationTrace(FILE* out)
{
    g_tracing.store(false);
    const int count = std::min(g_recordCount.load(), kTraceRecords);
    std::fprintf(out, "%d allocations traced (%d kept)\n", g_recordCount.load(), count);
    static bool written[kTraceRecords];
    std::fill(written, written + count, false);
    for (int i = 0; i < count; ++i) {
        if (written[i]) continue;
        int same = 0;
        size_t bytes = 0;
        for (int j = i; j < count; ++j)
            if (!written[j] && SameStack(g_records[i], g_records[j])) {
                written[j] = true;
                ++same;
                bytes += g_records[j].size;
            }
        std::fprintf(out, "\n%d x (%zu bytes in all) on the %s thread\n", same, bytes,
                     g_records[i].tracerThread ? "tracing" : "another");
        // The first frames are this file's own (how many depends on inlining).
        for (int f = 0; f < g_records[i].depth; ++f) WriteFrame(out, g_records[i].frames[f]);
    }
    std::fflush(out);
}

FILE* AllocationTraceFile()
{
    const char* path = std::getenv("VANTREL_ALLOC_TRACE");
    return path && *path ? std::fopen(path, "w") : nullptr;
}

extern "C" {
void* malloc(size_t size)
{
    Count(size);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    Count(count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size)
{
    Count(size);
    return __libc_realloc(p, size);
}

void* memalign(size_t alignment, size_t size)
{
    Count(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    Count(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    Count(size);
    void* p = __libc_memalign(alignment, size);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}

void* valloc(size_t size)
{
    Count(size);
    return __libc_valloc(size);
}

void* pvalloc(size_t size)
{
    Count(size);
    return __libc_pvalloc(size);
}
}
