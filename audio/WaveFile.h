// WaveFile: reads the format and the PCM bytes of RIFF WAVE data (a file or a
// whole image in memory, or raw PCM bytes with a given format), and writes
// RIFF WAVE images. A sound keeps its wave open so a voice can be refilled.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/AudioTypes.h"

class WaveFile {
public:
    enum Mode : DWORD { kRead = 1, kWrite = 2 };

    WaveFile() = default;
    ~WaveFile();
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    // Read mode only: from the named file, or from a copy of the image (the
    // caller may free the image as soon as this returns). format is ignored.
    HRESULT Open(const char* fileName, const WAVEFORMATEX* format, DWORD mode, const uint8_t* image, DWORD imageSize);
    // Raw PCM bytes in the caller's memory with the caller's format.
    HRESULT OpenMemory(const uint8_t* data, DWORD size, WAVEFORMATEX* format, DWORD mode);
    // Starts a RIFF WAVE image in memory, for WriteHeader and Write.
    HRESULT CreateImage();

    HRESULT Rewind();
    HRESULT Read(uint8_t* buffer, DWORD count, DWORD* read);
    DWORD GetDataSize() const { return dataSize; }
    WAVEFORMATEX* GetFormat() const { return waveFormat; }
    HRESULT Close();

    HRESULT WriteHeader(const WAVEFORMATEX* format);
    HRESULT Write(DWORD count, const uint8_t* data, DWORD* written);
    // The image made by the writer, complete after Close.
    const std::vector<uint8_t>& GetImage() const { return ownImage; }

private:
    struct Chunk {
        uint32_t id = 0;
        uint32_t size = 0;  // bytes of the chunk's data
        uint32_t dataOffset = 0;  // offset of its data in the image
        uint32_t formType = 0;  // RIFF only
    };
    HRESULT ParseHeader();
    bool FindChunk(uint32_t id, uint32_t from, uint32_t end, Chunk* out) const;
    void FreeFormat();

    WAVEFORMATEX* waveFormat = nullptr;
    bool isOpen = false;  // the image is open for reading or writing
    Chunk dataChunk;  // "data"; size counts down while reading
    Chunk riffChunk;
    DWORD dataSize = 0;
    DWORD openMode = 0;
    bool rawMemory = false;
    const uint8_t* rawStart = nullptr;
    const uint8_t* rawPosition = nullptr;
    DWORD rawSize = 0;
    std::vector<uint8_t> ownImage;  // own copy read from, or the image written
    uint32_t readPosition = 0;  // read position in the image
};
