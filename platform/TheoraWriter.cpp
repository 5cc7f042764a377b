/*
 * Encodes a clip of 0xAARRGGBB frames into an in-memory Ogg Theora file, optionally muxed with a
 * finished Ogg Vorbis file as a second stream. EncodeTheoraClip checks the clip, converts each
 * frame to edge-padded Y'CbCr planes and feeds them to libtheora, with AppendPages moving the
 * stream's pages into the output. When a sound track is given, Mux re-reads both finished files
 * through SplitPages and writes their pages out again in one merged order. On any failure the
 * output is left empty.
 */
#include "platform/TheoraWriter.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cstring>

namespace {

void AppendPages(ogg_stream_state& stream, std::vector<uint8_t>& out, bool flush)
{
    ogg_page page;
    // With flush, every queued packet is emitted even on a partly filled page; without it only
    // full pages come out, so packets stay queued for the next call.
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

uint8_t Luma(uint32_t p)
{
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    // Studio-swing luma from 16 to 235: white gives ((220 * 255 + 128) >> 8) + 16 = 235, and black
    // gives (128 >> 8) + 16 = 16.
    return uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}

struct PageBytes {
    std::vector<uint8_t> bytes;
    bool first = false;  // a stream's first page
    bool header = false;  // holds header packets only (granule position 0)
};

std::vector<PageBytes> SplitPages(const std::vector<uint8_t>& file)
{
    std::vector<PageBytes> pages;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole file goes into the sync buffer at once, so a single pageout loop splits every
    // page.
    char* buffer = ogg_sync_buffer(&sync, long(file.size()));
    std::memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, long(file.size()));
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        PageBytes p;
        p.bytes.assign(page.header, page.header + page.header_len);
        p.bytes.insert(p.bytes.end(), page.body, page.body + page.body_len);
        p.first = ogg_page_bos(&page) != 0;
        // A first page is not also counted as a header page, so Mux's two early passes never put
        // one page out twice.
        p.header = !p.first && ogg_page_granulepos(&page) == 0;
        pages.push_back(std::move(p));
    }
    ogg_sync_clear(&sync);
    return pages;
}

// Two complete Ogg files as one: every stream's first page, then the header
// pages, then the data pages of both interleaved by how far into its own
// stream each is, as a muxer that keeps them in step would.
std::vector<uint8_t> Mux(const std::vector<uint8_t>& video, const std::vector<uint8_t>& sound)
{
    const std::vector<PageBytes> streams[2] = {SplitPages(video), SplitPages(sound)};
    std::vector<uint8_t> out;
    auto put = [&](const PageBytes& p) { out.insert(out.end(), p.bytes.begin(), p.bytes.end()); };
    size_t next[2] = {0, 0};
    // Two passes: first the BOS pages of video then sound, then the header pages of each, each
    // pass stopping at the first page that does not match.
    for (bool (*wanted)(const PageBytes&) :
         {+[](const PageBytes& p) { return p.first; }, +[](const PageBytes& p) { return p.header; }})
        for (int s = 0; s < 2; ++s)
            while (next[s] < streams[s].size() && wanted(streams[s][next[s]])) put(streams[s][next[s]++]);
    const size_t start[2] = {next[0], next[1]};
    auto progress = [&](int s) {
        const size_t count = streams[s].size() - start[s];
        // The share of a stream's data pages written once this page is put, counting from 1 so
        // neither stream starts at zero. With 4 video and 2 sound data pages the order is V V S V
        // V S, since ties go to the video.
        return double(next[s] - start[s] + 1) / double(count);
    };
    while (next[0] < streams[0].size() || next[1] < streams[1].size()) {
        const int s =
            next[1] >= streams[1].size() || (next[0] < streams[0].size() && progress(0) <= progress(1)) ? 0 : 1;
        put(streams[s][next[s]++]);
    }
    return out;
}

}  // namespace

bool EncodeTheoraClip(const TheoraClip& clip, std::vector<uint8_t>& out)
{
    out.clear();
    if (clip.width <= 0 || clip.height <= 0 || clip.width > 4096 || clip.height > 4096 || clip.frames.empty() ||
        clip.fpsNumerator <= 0 || clip.fpsDenominator <= 0)
        return false;
    const size_t pixels = size_t(clip.width) * size_t(clip.height);
    for (const auto& f : clip.frames)
        if (f.size() != pixels) return false;

    th_info info;
    th_info_init(&info);
    // Coded frames are rounded up to whole 16-pixel macroblocks, e.g. 100 becomes 112; the picture
    // keeps the clip's size at the top-left corner.
    info.frame_width = (clip.width + 15) & ~15;
    info.frame_height = (clip.height + 15) & ~15;
    info.pic_width = clip.width;
    info.pic_height = clip.height;
    info.pic_x = 0;
    info.pic_y = 0;
    info.colorspace = TH_CS_UNSPECIFIED;
    // 4:2:0 halves the colour planes both ways, 4:2:2 only across, and 4:4:4 keeps them at full
    // size.
    const int chromaShiftX = clip.chroma == TheoraChroma::k444 ? 0 : 1;
    const int chromaShiftY = clip.chroma == TheoraChroma::k420 ? 1 : 0;
    info.pixel_fmt = clip.chroma == TheoraChroma::k444 ? TH_PF_444
        : clip.chroma == TheoraChroma::k422            ? TH_PF_422
                                                       : TH_PF_420;
    info.target_bitrate = 0;
    info.quality = clip.quality;
    info.fps_numerator = clip.fpsNumerator;
    info.fps_denominator = clip.fpsDenominator;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    th_enc_ctx* ctx = th_encode_alloc(&info);
    th_info_clear(&info);
    if (!ctx) return false;

    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5654);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    bool ok = true;
    // The first header alone on the first page, as Ogg's rules for a
    // stream's beginning ask; the other two headers end on a page of their own.
    for (int n = 0;; ++n) {
        const int r = th_encode_flushheader(ctx, &comment, &packet);
        // A return of 0 means all headers are out; a positive one means a header packet was
        // produced.
        if (r == 0) break;
        if (r < 0) {
            ok = false;
            break;
        }
        ogg_stream_packetin(&stream, &packet);
        if (n == 0) AppendPages(stream, out, true);
    }
    AppendPages(stream, out, true);
    th_comment_clear(&comment);

    const int fw = (clip.width + 15) & ~15, fh = (clip.height + 15) & ~15;
    const int cw = fw >> chromaShiftX, ch = fh >> chromaShiftY;
    const int block = (1 << chromaShiftX) * (1 << chromaShiftY);
    std::vector<uint8_t> y(size_t(fw) * fh), cb(size_t(cw) * ch), cr(cb.size());
    for (size_t f = 0; ok && f < clip.frames.size(); ++f) {
        const auto& src = clip.frames[f];
        auto at = [&](int px, int py) {
            // Reads past the right or bottom edge repeat the last column or row, which fills the
            // padding up to the macroblock size.
            return src[size_t(std::min(py, clip.height - 1)) * clip.width + size_t(std::min(px, clip.width - 1))];
        };
        for (int py = 0; py < fh; ++py)
            for (int px = 0; px < fw; ++px) y[size_t(py) * fw + px] = Luma(at(px, py));
        for (int py = 0; py < ch; ++py)
            for (int px = 0; px < cw; ++px) {
                int sb = 0, sr = 0;
                for (int k = 0; k < block; ++k) {
                    // For 4:2:0, k from 0 to 3 visits offsets (0,0), (1,0), (0,1) and (1,1); for
                    // 4:2:2 only (0,0) and (1,0); for 4:4:4 just the pixel itself.
                    const uint32_t p = at((px << chromaShiftX) + (k & chromaShiftX),
                                          (py << chromaShiftY) + ((k >> chromaShiftX) & chromaShiftY));
                    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
                    sb += ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
                    sr += ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
                }
                // Each chroma sample is the average of the colour-difference values of the pixels
                // it covers.
                cb[size_t(py) * cw + px] = uint8_t(sb / block);
                cr[size_t(py) * cw + px] = uint8_t(sr / block);
            }
        th_ycbcr_buffer planes;
        planes[0] = {fw, fh, fw, y.data()};
        planes[1] = {cw, ch, cw, cb.data()};
        planes[2] = {cw, ch, cw, cr.data()};
        if (th_encode_ycbcr_in(ctx, planes) != 0) {
            ok = false;
            break;
        }
        // The last frame is passed to packetout with its end-of-stream flag set, so the final
        // packet is marked as the end of the stream.
        const bool last = f + 1 == clip.frames.size();
        while (th_encode_packetout(ctx, last ? 1 : 0, &packet) > 0) ogg_stream_packetin(&stream, &packet);
        AppendPages(stream, out, false);
    }
    // Flushes whatever the last frames left on a partly filled page.
    AppendPages(stream, out, true);
    ogg_stream_clear(&stream);
    th_encode_free(ctx);
    if (!ok) out.clear();
    // Mux takes only finished files, so it runs after the video stream has been closed and freed.
    if (ok && !clip.soundTrack.empty()) out = Mux(out, clip.soundTrack);
    return ok;
}
