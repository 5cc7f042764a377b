#include "core/ArchiveReadAhead.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "core/Compress33.h"
#include "core/MediaArchive.h"

namespace {
// The read-aheads alive, for the texture loader's lookup by bytes.
std::mutex g_liveLock;
std::vector<const ArchiveReadAhead*> g_live;

bool HasExtension(const char* name, std::initializer_list<const char*> extensions)
{
    const char* dot = std::strrchr(name, '.');
    if (!dot) return false;
    for (const char* ext : extensions)
        if (strcasecmp(dot, ext) == 0) return true;
    return false;
}

bool IsImageName(const char* name) { return HasExtension(name, {".tga", ".jpg", ".jpeg", ".png", ".bmp"}); }

// Music is streamed while it plays, a part at a time: nothing to do ahead.
bool IsStreamName(const char* name) { return HasExtension(name, {".ogg"}); }
}  // namespace

ArchiveReadAhead::ArchiveReadAhead(const uint8_t* image_, size_t imageSize_,
                                   const std::vector<MediaArchiveHeader>& headers_)
    : image(image_), imageSize(imageSize_), headers(headers_), entries(new Entry[headers_.size()])
{
    // Images first: decoding them is most of the work. Otherwise the
    // directory's order; music streams are left out.
    std::vector<int> order;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < headers.size(); ++i)
            if (IsImageName(headers[i].name) == (pass == 0) && !IsStreamName(headers[i].name)) order.push_back(int(i));
    {
        std::lock_guard<std::mutex> hold(g_liveLock);
        g_live.push_back(this);
    }
    worker = std::thread([this, order = std::move(order)]() mutable { Run(std::move(order)); });
}

ArchiveReadAhead::~ArchiveReadAhead()
{
    stopping = true;
    if (worker.joinable()) worker.join();
    std::lock_guard<std::mutex> hold(g_liveLock);
    g_live.erase(std::remove(g_live.begin(), g_live.end(), this), g_live.end());
}

void ArchiveReadAhead::Run(std::vector<int> order)
{
    RunOver(order);
    finished = true;
    finished.notify_all();
}

void ArchiveReadAhead::WaitUntilDone() const { finished.wait(false); }

void ArchiveReadAhead::RunOver(const std::vector<int>& order)
{
    for (int index : order) {
        if (stopping) return;
        Entry& e = entries[size_t(index)];
        int expected = kWaiting;
        if (!e.state.compare_exchange_strong(expected, kWorking)) continue;
        const MediaArchiveHeader& h = headers[size_t(index)];
        if (h.start <= h.end && h.end <= imageSize) {
            int length = 0;
            e.bytes.reset(InflateStored(image + h.start, h.end - h.start, h.uncompressed, false, &length));
            e.size = e.bytes ? length : 0;
            if (e.bytes && IsImageName(h.name)) e.decoded = DecodeImage(e.bytes.get(), e.size, e.pixels);
        }
        e.state.store(kDone, std::memory_order_release);
        e.state.notify_all();
    }
}

uint8_t* ArchiveReadAhead::Take(int index, int* outSize)
{
    if (index < 0 || size_t(index) >= headers.size()) return nullptr;
    Entry& e = entries[size_t(index)];
    int state = kWaiting;
    // Not reached: the caller inflates it, and the thread passes it by.
    if (e.state.compare_exchange_strong(state, kTaken)) return nullptr;
    if (state == kWorking) {
        e.state.wait(kWorking);
        state = e.state.load(std::memory_order_acquire);
    }
    if (state != kDone || !e.bytes) return nullptr;
    auto* copy = new uint8_t[e.size ? size_t(e.size) : 1];
    std::memcpy(copy, e.bytes.get(), size_t(e.size));
    if (outSize) *outSize = e.size;
    return copy;
}

const DecodedImage* ArchiveReadAhead::FindImage(const void* data, int size) const
{
    for (size_t i = 0; i < headers.size(); ++i) {
        const Entry& e = entries[i];
        if (e.state.load(std::memory_order_acquire) != kDone || !e.decoded || e.size != size) continue;
        if (std::memcmp(e.bytes.get(), data, size_t(size)) == 0) return &e.pixels;
    }
    return nullptr;
}

const DecodedImage* ArchiveReadAhead::FindDecodedImage(const void* data, int size)
{
    if (!data || size <= 0) return nullptr;
    std::lock_guard<std::mutex> hold(g_liveLock);
    for (const ArchiveReadAhead* ahead : g_live)
        if (const DecodedImage* found = ahead->FindImage(data, size)) return found;
    return nullptr;
}
