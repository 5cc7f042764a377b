#include "platform/OggVorbisDecoder.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

// ---------------------------------------------------------------------------
// Decoder callbacks over the file in memory

size_t VorbisRead(void* destination, size_t size, size_t count, void* source)
{
    auto* s = static_cast<VorbisMemorySource*>(source);
    size_t n = size * count;
    n = std::min<size_t>(n, s->size - s->position);
    if (n) {
        std::memcpy(destination, s->data + s->position, n);
        s->position += uint32_t(n);
    }
    return n;
}

int VorbisSeek(void* source, int64_t offset, int whence)
{
    auto* s = static_cast<VorbisMemorySource*>(source);
    int64_t size = s->size, pos = s->position, target;
    switch (whence) {
    case SEEK_SET: target = std::min<int64_t>(offset, size); break;
    case SEEK_CUR: target = pos + std::min<int64_t>(offset, size - pos); break;
    case SEEK_END: target = size + offset; break;
    default:
        // The decoder must not take an unknown request as done.
        std::printf("*** ERROR *** Unknown seek command in VorbisSeek\n");
        return -1;
    }
    s->position = uint32_t(std::clamp<int64_t>(target, 0, size));
    return 0;
}

int VorbisClose(void*)
{
    // The memory belongs to the decoder's owner, which frees it.
    return 1;
}

long VorbisTell(void* source) { return long(static_cast<VorbisMemorySource*>(source)->position); }

// ---------------------------------------------------------------------------

namespace {
// Whether the page of length bytes at page holds the checksum of its bytes,
// reckoned as the decoder's sync layer reckons it (over the page with its
// checksum field zeroed).
bool PageChecksumHolds(const uint8_t* page, uint64_t length)
{
    const long headerLength = 27 + page[26];
    uint8_t header[27 + 255];
    std::memcpy(header, page, size_t(headerLength));
    // The body is only read.
    ogg_page copy{header, headerLength, const_cast<uint8_t*>(page) + headerLength, long(length) - headerLength};
    ogg_page_checksum_set(&copy);
    return std::memcmp(header + 22, page + 22, 4) == 0;
}
}  // namespace

bool OggStreamEndsWhole(const uint8_t* data, uint32_t size)
{
    // Page by page: "OggS", the segment count at 26, the segment table, then
    // the body. A page that runs past the end or fails its checksum is
    // passed over to the next capture pattern, as the decoder passes over
    // it: within the stream that is a hole, played up to. What decides is
    // the last page: the stream ends whole when it is whole and its checksum
    // holds, whether or not it carries the end-of-stream flag (recorders and
    // streamers that stop leave it off; a file cut exactly between two pages
    // looks the same, and plays what it holds). Bytes after the last page
    // that start no page (a tag, padding) are left alone.
    const uint8_t* const stop = data + size;
    static constexpr uint8_t kCapture[4] = {'O', 'g', 'g', 'S'};
    const auto nextPage = [&](const uint8_t* from) {
        return std::search(from, stop, std::begin(kCapture), std::end(kCapture));
    };
    bool whole = false;
    const uint8_t* wholeEnd = data;
    for (const uint8_t* page = nextPage(data); page != stop;) {
        const uint64_t left = uint64_t(stop - page);
        uint64_t length = 27;
        if (left >= 27) length += page[26];
        if (left >= length)
            for (int i = 0; i < page[26]; ++i) length += page[27 + i];
        whole = length <= left && PageChecksumHolds(page, length);
        if (whole) {
            wholeEnd = page + length;
            page = nextPage(wholeEnd);
        } else {
            page = nextPage(page + 1);
        }
    }
    // The data ending in the first bytes of a capture pattern: a page cut
    // off before its header.
    const size_t tail = size_t(stop - wholeEnd);
    if (whole && tail > 0 && tail < sizeof kCapture && std::memcmp(wholeEnd, kCapture, tail) == 0) return false;
    return whole;
}

struct OggVorbisDecoder::State {
    VorbisMemorySource source;
    OggVorbis_File file{};
};

OggVorbisDecoder::OggVorbisDecoder() = default;

OggVorbisDecoder::~OggVorbisDecoder() { Close(); }

bool OggVorbisDecoder::Open(const uint8_t* data, uint32_t size)
{
    Close();
    if (!data || !OggStreamEndsWhole(data, size)) return false;
    auto state = std::make_unique<State>();
    state->source = {data, size, 0};
    const ov_callbacks callbacks{VorbisRead, VorbisSeek, VorbisClose, VorbisTell};
    // A failed open leaves nothing to clear.
    if (ov_open_callbacks(&state->source, &state->file, nullptr, 0, callbacks) != 0) return false;
    openStream = std::move(state);
    return true;
}

void OggVorbisDecoder::Close()
{
    if (openStream) ov_clear(&openStream->file);
    openStream.reset();
}

bool OggVorbisDecoder::GetFormat(int& channels, long& rate) const
{
    const vorbis_info* info = openStream ? ov_info(&openStream->file, -1) : nullptr;
    if (!info) return false;
    channels = info->channels;
    rate = info->rate;
    return true;
}

int64_t OggVorbisDecoder::GetPcmLength() const { return openStream ? ov_pcm_total(&openStream->file, -1) : -1; }

double OggVorbisDecoder::GetTimeLength() const { return openStream ? ov_time_total(&openStream->file, -1) : -1.0; }

int64_t OggVorbisDecoder::GetPcmPosition() const { return openStream ? ov_pcm_tell(&openStream->file) : -1; }

bool OggVorbisDecoder::IsSeekable() const { return openStream && ov_seekable(&openStream->file); }

bool OggVorbisDecoder::SeekPcm(int64_t frame) { return openStream && ov_pcm_seek(&openStream->file, frame) == 0; }

long OggVorbisDecoder::Read(uint8_t* destination, int bytes)
{
    if (!openStream) return -1;
    int bitstream = 0;
    return ov_read(&openStream->file, reinterpret_cast<char*>(destination), bytes, 0, 2, 1, &bitstream);
}
