#include "platform/VideoStream.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Pictures larger than this are refused: no video of the program comes near
// it, and a damaged header must not ask for gigabytes of frame memory.
constexpr uint32_t kMaxPictureSide = 4096;
constexpr size_t kReadChunk = 4096;

uint8_t Clamp255(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

// libogg and libtheora state of one pass over the file. Restarting builds a
// fresh one, which is how a rewind reads the stream from its first page.
struct VideoStream::Decoder {
    const std::vector<uint8_t>* bytes = nullptr;
    size_t readPos = 0;
    ogg_sync_state sync{};
    ogg_stream_state stream{};
    bool haveStream = false;
    th_info info{};
    th_comment comment{};
    th_setup_info* setup = nullptr;
    th_dec_ctx* ctx = nullptr;
    ogg_page page{};

    Decoder()
    {
        ogg_sync_init(&sync);
        th_info_init(&info);
        th_comment_init(&comment);
    }
    ~Decoder()
    {
        if (ctx) th_decode_free(ctx);
        if (setup) th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
        if (haveStream) ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // The next complete page; false when the data is used up. Every call
    // either returns a page or takes more bytes, so it always ends.
    bool NextPage()
    {
        for (;;) {
            const int r = ogg_sync_pageout(&sync, &page);
            if (r > 0) return true;
            if (r < 0) continue;  // bytes skipped to resynchronise
            if (readPos >= bytes->size()) return false;
            const size_t n = std::min(kReadChunk, bytes->size() - readPos);
            char* buffer = ogg_sync_buffer(&sync, long(n));
            if (!buffer) return false;
            std::memcpy(buffer, bytes->data() + readPos, n);
            ogg_sync_wrote(&sync, long(n));
            readPos += n;
        }
    }

    // Finds the Theora stream among the first (BOS) pages and reads its
    // three header packets; the first video packet stays queued.
    bool ReadHeaders()
    {
        int headers = 0;
        while (NextPage()) {
            if (!ogg_page_bos(&page)) {
                if (haveStream) ogg_stream_pagein(&stream, &page);
                break;
            }
            if (haveStream) continue;
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&page));
            ogg_stream_pagein(&test, &page);
            ogg_packet packet;
            if (ogg_stream_packetpeek(&test, &packet) == 1 &&
                th_decode_headerin(&info, &comment, &setup, &packet) > 0) {
                ogg_stream_packetout(&test, &packet);
                stream = test;
                haveStream = true;
                headers = 1;
            } else {
                ogg_stream_clear(&test);
            }
        }
        if (!haveStream) return false;
        while (headers < 3) {
            ogg_packet packet;
            const int r = ogg_stream_packetpeek(&stream, &packet);
            if (r < 0) {
                ogg_stream_packetout(&stream, &packet);
                continue;
            }
            if (r == 0) {
                if (!NextPage()) return false;
                ogg_stream_pagein(&stream, &page);  // pages of other streams are refused here
                continue;
            }
            const int h = th_decode_headerin(&info, &comment, &setup, &packet);
            if (h < 0) return false;
            if (h == 0) break;  // a video packet before all headers: incomplete set
            ogg_stream_packetout(&stream, &packet);
            ++headers;
        }
        if (headers < 3) return false;
        if (info.pic_width == 0 || info.pic_height == 0 || info.pic_width > kMaxPictureSide ||
            info.pic_height > kMaxPictureSide)
            return false;
        ctx = th_decode_alloc(&info, setup);
        return ctx != nullptr;
    }

    // Decodes packets until one gives a frame; a duplicate frame leaves out
    // unchanged. False at the end of the data. Damaged packets are skipped.
    bool NextFrame(std::vector<uint8_t>& out, int pitch)
    {
        for (;;) {
            ogg_packet packet;
            const int r = ogg_stream_packetout(&stream, &packet);
            if (r == 0) {
                if (!NextPage()) return false;
                ogg_stream_pagein(&stream, &page);
                continue;
            }
            if (r < 0) continue;
            ogg_int64_t granule = 0;
            const int d = th_decode_packetin(ctx, &packet, &granule);
            if (d == TH_DUPFRAME) return true;
            if (d != 0) continue;
            th_ycbcr_buffer planes;
            if (th_decode_ycbcr_out(ctx, planes) != 0) continue;
            Convert(planes, out, pitch);
            return true;
        }
    }

    // Y'CbCr (studio swing) to B, G, R rows, bottom row first.
    void Convert(const th_ycbcr_buffer planes, std::vector<uint8_t>& out, int pitch) const
    {
        const int w = int(info.pic_width), h = int(info.pic_height);
        const int px = int(info.pic_x), py = int(info.pic_y);
        const int xShift = info.pixel_fmt == TH_PF_444 ? 0 : 1;
        const int yShift = info.pixel_fmt == TH_PF_420 ? 1 : 0;
        for (int y = 0; y < h; ++y) {
            const int fy = py + y;
            if (fy >= planes[0].height) break;
            const unsigned char* lum = planes[0].data + ptrdiff_t(fy) * planes[0].stride;
            const int cy = std::min(fy >> yShift, planes[1].height - 1);
            const unsigned char* cb = planes[1].data + ptrdiff_t(cy) * planes[1].stride;
            const unsigned char* cr = planes[2].data + ptrdiff_t(cy) * planes[2].stride;
            uint8_t* row = out.data() + size_t(h - 1 - y) * size_t(pitch);
            for (int x = 0; x < w; ++x) {
                const int fx = std::min(px + x, planes[0].width - 1);
                const int cx = std::min(fx >> xShift, planes[1].width - 1);
                const int c = 298 * (int(lum[fx]) - 16);
                const int d = int(cb[cx]) - 128, e = int(cr[cx]) - 128;
                row[x * 3 + 0] = Clamp255((c + 516 * d + 128) >> 8);
                row[x * 3 + 1] = Clamp255((c - 100 * d - 208 * e + 128) >> 8);
                row[x * 3 + 2] = Clamp255((c + 409 * e + 128) >> 8);
            }
        }
    }
};

namespace {
VideoTestClock* g_VideoTestClock = nullptr;
}

void VideoStream::SetTestClock(VideoTestClock* clock) { g_VideoTestClock = clock; }

VideoStream::VideoStream() = default;

VideoStream::~VideoStream() { Stop(); }

bool VideoStream::Open(std::vector<uint8_t> bytes)
{
    Stop();
    file = std::move(bytes);
    format = VideoStreamFormat();
    decoder = std::make_unique<Decoder>();
    decoder->bytes = &file;
    if (!decoder->ReadHeaders()) {
        decoder.reset();
        return false;
    }
    const th_info& info = decoder->info;
    format.width = int(info.pic_width);
    format.height = int(info.pic_height);
    format.pitch = (format.width * 3 + 3) & ~3;
    // A damaged rate falls back to 25 frames a second rather than dividing by zero.
    format.frameSeconds = info.fps_numerator && info.fps_denominator
        ? double(info.fps_denominator) / double(info.fps_numerator)
        : 1.0 / 25.0;
    frame.assign(size_t(format.pitch) * size_t(format.height), 0);
    frameIsNew = false;
    events.clear();
    return true;
}

bool VideoStream::DecodeNextFrame()
{
    if (!decoder || IsRunning()) return false;
    if (!decoder->NextFrame(frame, format.pitch)) return false;
    frameIsNew = true;
    return true;
}

bool VideoStream::Run()
{
    if (!decoder) return false;
    if (IsRunning()) return true;
    quit = false;
    clock = g_VideoTestClock;
    worker = std::thread([this] { StreamLoop(); });
    return true;
}

void VideoStream::Stop()
{
    if (!worker.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(lock);
        quit = true;
    }
    wake.notify_all();
    worker.join();
    quit = false;
}

void VideoStream::Rewind()
{
    if (!decoder) return;
    if (!IsRunning()) {
        decoder = std::make_unique<Decoder>();
        decoder->bytes = &file;
        if (!decoder->ReadHeaders()) decoder.reset();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        rewindRequested = true;
    }
    wake.notify_all();
}

bool VideoStream::GetEvent(long* code)
{
    std::lock_guard<std::mutex> guard(lock);
    if (events.empty()) return false;
    if (code) *code = events.front();
    events.pop_front();
    return true;
}

bool VideoStream::TakeFrame(std::vector<uint8_t>& rows)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!frameIsNew) return false;
    rows.assign(frame.begin(), frame.end());
    frameIsNew = false;
    return true;
}

double VideoStream::Now() const
{
    if (clock) return clock->now.load();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool VideoStream::WaitUntilDue(std::unique_lock<std::mutex>& guard, double due)
{
    auto stopped = [this] { return quit || rewindRequested; };
    if (clock) {
        // A hand-moved clock cannot signal: look again every millisecond.
        while (!stopped() && clock->now.load() < startTime + due) wake.wait_for(guard, std::chrono::milliseconds(1));
    } else {
        const auto at =
            std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(startTime + due)));
        wake.wait_until(guard, at, stopped);
    }
    return !stopped();
}

// The streaming thread. Decoding runs outside the lock; only the hand-over
// of a finished frame and the events take it. Frame n is handed over when
// the stream's time reaches n frame times, so a slow consumer sees frames
// dropped, never late; the end is announced when the last frame's time is up.
void VideoStream::StreamLoop()
{
    std::vector<uint8_t> decoded(frame.size(), 0);
    std::unique_lock<std::mutex> guard(lock);
    startTime = Now();
    int64_t index = 0;
    bool atEnd = false;
    while (!quit) {
        if (rewindRequested) {
            rewindRequested = false;
            guard.unlock();
            auto fresh = std::make_unique<Decoder>();
            fresh->bytes = &file;
            const bool ok = fresh->ReadHeaders();
            guard.lock();
            if (!ok) break;  // the same bytes read before: cannot happen, but never spin
            decoder = std::move(fresh);
            startTime = Now();
            index = 0;
            atEnd = false;
            continue;
        }
        if (atEnd) {
            wake.wait(guard, [this] { return quit || rewindRequested; });
            continue;
        }
        guard.unlock();
        const bool ok = decoder->NextFrame(decoded, format.pitch);
        guard.lock();
        if (quit || rewindRequested) continue;
        if (!WaitUntilDue(guard, double(index) * format.frameSeconds)) continue;
        if (!ok) {
            atEnd = true;
            events.push_back(kEventComplete);
            continue;
        }
        std::copy(decoded.begin(), decoded.end(), frame.begin());
        frameIsNew = true;
        ++index;
    }
}
