#include "CountingAllocator.h"

#include <dlfcn.h>
#include <link.h>
#include <execinfo.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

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
constexpr int kTraceRecords = 16384;
struct TraceRecord {
    void* frames[kTraceDepth];
    int depth;
    size_t size;
    bool tracerThread;
    const char* label;
};
TraceRecord g_records[kTraceRecords];
std::atomic<bool> g_tracing{false};
std::atomic<int> g_recordCount{0};
pthread_t g_tracer;
std::atomic<const char*> g_traceLabel{nullptr};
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
        r.label = g_traceLabel.load(std::memory_order_relaxed);
    }
    t_inTrace = false;
}

// The driver's code: address ranges of the modules StartDriverAttribution
// found, in static storage (the counting must not allocate).
struct Range {
    uintptr_t begin, end;
    bool audio;  // the audio library's, else the driver's
};
constexpr int kMaxRanges = 256;
Range g_driverRanges[kMaxRanges];
int g_driverRangeCount = 0;
std::atomic<bool> g_attributing{false};
std::atomic<uint64_t> g_driverAllocations{0};
std::atomic<uint64_t> g_audioAllocations{0};
thread_local bool t_inAttribution = false;

// The range a frame is in, or null.
const Range* RangeOf(const void* frame)
{
    const auto a = reinterpret_cast<uintptr_t>(frame);
    for (int i = 0; i < g_driverRangeCount; ++i)
        if (a >= g_driverRanges[i].begin && a < g_driverRanges[i].end) return &g_driverRanges[i];
    return nullptr;
}

// Whether the allocation being made comes through the driver or the audio
// library, counting it.
bool Attribute()
{
    if (t_inAttribution) return false;
    t_inAttribution = true;
    void* frames[64];
    const int depth = backtrace(frames, 64);
    bool driver = false, audio = false;
    for (int i = 0; i < depth && !driver; ++i)
        if (const Range* range = RangeOf(frames[i])) (range->audio ? audio : driver) = true;
    if (driver)
        g_driverAllocations.fetch_add(1, std::memory_order_relaxed);
    else if (audio)
        g_audioAllocations.fetch_add(1, std::memory_order_relaxed);
    t_inAttribution = false;
    return driver || audio;
}

bool NameHasAny(const char* path, std::initializer_list<const char*> names)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    for (const char* n : names)
        if (std::strstr(name, n)) return true;
    return false;
}
bool IsDriverModule(const char* path)
{
    return NameHasAny(path, {"libGL", "libEGL", "libOpenGL", "libglapi", "_dri.so", "libgallium", "libLLVM"});
}
bool IsAudioModule(const char* path) { return NameHasAny(path, {"libopenal"}); }

int AddDriverModule(dl_phdr_info* info, size_t, void*)
{
    if (!info->dlpi_name) return 0;
    const bool audio = IsAudioModule(info->dlpi_name);
    if (!audio && !IsDriverModule(info->dlpi_name)) return 0;
    for (int i = 0; i < info->dlpi_phnum && g_driverRangeCount < kMaxRanges; ++i) {
        const ElfW(Phdr)& h = info->dlpi_phdr[i];
        if (h.p_type != PT_LOAD || !(h.p_flags & PF_X)) continue;
        const uintptr_t begin = info->dlpi_addr + h.p_vaddr;
        g_driverRanges[g_driverRangeCount++] = {begin, begin + h.p_memsz, audio};
    }
    return 0;
}

void Count(size_t size)
{
    // The unwinder allocates while it walks a stack for the probe, holding
    // its own lock: such an allocation is the probe's, and walking the stack
    // again from inside it would wait on that lock for ever.
    if (t_inAttribution || t_inTrace) return;
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // While attributing, a trace keeps the program's own allocations.
    const bool library = g_attributing.load(std::memory_order_relaxed) && Attribute();
    if (!library && g_tracing.load(std::memory_order_relaxed)) Record(size);
}

bool SameStack(const TraceRecord& a, const TraceRecord& b)
{
    return a.tracerThread == b.tracerThread && a.label == b.label && a.depth == b.depth &&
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

void StartDriverAttribution()
{
    void* warm[2];
    backtrace(warm, 2);
    g_driverRangeCount = 0;
    dl_iterate_phdr(AddDriverModule, nullptr);
    g_attributing.store(true);
}

void StopDriverAttribution() { g_attributing.store(false); }

uint64_t DriverAllocationCount() { return g_driverAllocations.load(std::memory_order_relaxed); }

uint64_t AudioLibraryAllocationCount() { return g_audioAllocations.load(std::memory_order_relaxed); }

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
        std::fprintf(out, "\n%d x (%zu bytes in all) on the %s thread%s%s\n", same, bytes,
                     g_records[i].tracerThread ? "tracing" : "another", g_records[i].label ? ", " : "",
                     g_records[i].label ? g_records[i].label : "");
        // The first frames are this file's own (how many depends on inlining).
        for (int f = 0; f < g_records[i].depth; ++f) WriteFrame(out, g_records[i].frames[f]);
    }
    std::fflush(out);
}

void SetAllocationTraceLabel(const char* label) { g_traceLabel.store(label, std::memory_order_relaxed); }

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
