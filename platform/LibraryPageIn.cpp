#include "platform/LibraryPageIn.h"

#include <link.h>

#include <algorithm>
#include <chrono>
#include <cstddef>

#include "platform/HugePageRegion.h"

namespace {
constexpr uintptr_t kPage = 4096;
// A call a step: each holds the process's map lock, which the loader needs
// to map the next library.
constexpr uintptr_t kStep = uintptr_t(256) << 10;

struct Visit {
    std::vector<uintptr_t>& seen;
    bool pageIn;
    // The loader's count of libraries loaded at the last walk: the walk ends
    // at its first library while nothing was added.
    unsigned long long adds = 0;
    bool first = true;
};

// A library is listed once its segments are mapped, before the loader
// relocates it.
int VisitLibrary(dl_phdr_info* info, size_t size, void* data)
{
    Visit& visit = *static_cast<Visit*>(data);
    if (visit.first && size >= offsetof(dl_phdr_info, dlpi_subs)) {
        visit.first = false;
        if (info->dlpi_adds == visit.adds) return 1;
        visit.adds = info->dlpi_adds;
    }
    if (std::find(visit.seen.begin(), visit.seen.end(), info->dlpi_addr) != visit.seen.end()) return 0;
    visit.seen.push_back(info->dlpi_addr);
    if (!visit.pageIn) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W)) continue;
        const uintptr_t from = (info->dlpi_addr + segment.p_vaddr) & ~(kPage - 1);
        const uintptr_t to = (info->dlpi_addr + segment.p_vaddr + segment.p_memsz + kPage - 1) & ~(kPage - 1);
        // Fails once the loader has made the segment read-only (or on a
        // system without the call): the loader's writes then fault as usual.
        for (uintptr_t at = from; at < to; at += kStep)
            if (!MakePagesPresent(reinterpret_cast<void*>(at), std::min(kStep, to - at))) break;
    }
    return 0;
}
}  // namespace

LibraryPageIn::LibraryPageIn()
{
    Visit visit{seen, false};
    dl_iterate_phdr(VisitLibrary, &visit);
    pager = std::thread([this] { Run(); });
}

LibraryPageIn::~LibraryPageIn()
{
    stop.store(true, std::memory_order_relaxed);
    pager.join();
}

void LibraryPageIn::Run()
{
    Visit visit{seen, true};
    while (!stop.load(std::memory_order_relaxed)) {
        visit.first = true;
        dl_iterate_phdr(VisitLibrary, &visit);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
