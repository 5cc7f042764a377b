// OggVorbisDecoder: one Ogg Vorbis stream held in memory, decoded on demand
// into 16-bit signed little-endian interleaved PCM. The layers above reach
// libvorbisfile only through it (audio/StreamingSound streams the music).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The decoder's view of a file held in memory, and the read callbacks over
// it (also the plain-libvorbisfile baseline of the audio benchmark uses them).
struct VorbisMemorySource {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
};

size_t VorbisRead(void* destination, size_t size, size_t count, void* source);
int VorbisSeek(void* source, int64_t offset, int whence);
int VorbisClose(void* source);
long VorbisTell(void* source);

// Whether the Ogg stream in data ends whole: its last page is there in full
// and its checksum holds, with or without the end-of-stream flag. A file cut
// short inside a page, or whose last page is damaged, does not.
bool OggStreamEndsWhole(const uint8_t* data, uint32_t size);

class OggVorbisDecoder {
public:
    OggVorbisDecoder();
    ~OggVorbisDecoder();
    OggVorbisDecoder(const OggVorbisDecoder&) = delete;
    OggVorbisDecoder& operator=(const OggVorbisDecoder&) = delete;

    // The bytes stay the caller's and must outlive the open decoder. False
    // when they hold no Ogg Vorbis stream, or one that does not end whole
    // (the decoder stays closed).
    bool Open(const uint8_t* data, uint32_t size);
    void Close();
    bool IsOpen() const { return openStream != nullptr; }

    // The current link's channels and sample rate; false when it has none.
    bool GetFormat(int& channels, long& rate) const;
    // Length in sample frames (negative when unknown) and in seconds.
    int64_t GetPcmLength() const;
    double GetTimeLength() const;
    // The decoder's read position in sample frames; negative on failure.
    int64_t GetPcmPosition() const;
    bool IsSeekable() const;
    // Moves the read position to the given sample frame; false on failure.
    bool SeekPcm(int64_t frame);
    // Decodes up to `bytes` bytes: the count decoded, 0 at the end of the
    // stream, negative where the stream is damaged.
    long Read(uint8_t* destination, int bytes);

private:
    struct State;
    std::unique_ptr<State> openStream;
};
