#include "core/ArchiveReadAhead.h"

#include <cstring>
#include <initializer_list>

#include "core/Compress33.h"
#include "core/MediaArchive.h"

namespace {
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
    worker = std::thread([this, order = std::move(order)]() mutable { Run(std::move(order)); });
}

ArchiveReadAhead::~ArchiveReadAhead()
{
    stopping = true;
    if (worker.joinable()) worker.join();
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
            Taken& work = e.work;
            work.bytes.reset(InflateStored(image + h.start, h.end - h.start, h.uncompressed, false, &length));
            work.size = work.bytes ? length : 0;
            if (work.bytes && IsImageName(h.name)) {
                auto picture = std::make_unique<DecodedImage>();
                if (DecodeImage(work.bytes.get(), work.size, *picture)) work.picture = std::move(picture);
            }
        }
        e.state.store(kDone, std::memory_order_release);
        e.state.notify_all();
    }
}

ArchiveReadAhead::Taken ArchiveReadAhead::Take(int index)
{
    if (index < 0 || size_t(index) >= headers.size()) return {};
    Entry& e = entries[size_t(index)];
    int state = kWaiting;
    // Not reached: the caller inflates it, and the thread passes it by.
    if (e.state.compare_exchange_strong(state, kTaken)) return {};
    if (state == kWorking) {
        e.state.wait(kWorking);
        state = e.state.load(std::memory_order_acquire);
    }
    // Done: the one caller that moves it from done to taken owns the work;
    // any later read of the entry inflates it itself.
    if (state != kDone || !e.state.compare_exchange_strong(state, kTaken, std::memory_order_acq_rel)) return {};
    return std::move(e.work);
}
