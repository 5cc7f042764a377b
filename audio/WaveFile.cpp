/*
 * Reads and writes RIFF WAVE images held in a byte vector, or reads raw sample memory the caller
 * supplies. Open copies a file or image into ownImage, ParseHeader builds waveFormat from the fmt
 * chunk, and Rewind finds the data chunk and sets readPosition. Read then copies bytes and counts
 * dataChunk.size down, so it holds what remains. For writing, CreateImage, WriteHeader and Write
 * append to ownImage, and Close patches the sizes that are known only at the end. In raw-memory
 * mode the destructor leaves waveFormat to the caller.
 */
#include "audio/WaveFile.h"

#include <algorithm>
#include <cstring>

#include "core/MemoryFile.h"

namespace {

// Packs four characters little-endian, the byte order chunk ids have in the file, so a tag
// compares equal to Get32 of the same bytes.
constexpr uint32_t FourCC(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
        uint32_t(uint8_t(s[3])) << 24;
}

constexpr uint32_t kRiff = FourCC("RIFF");
constexpr uint32_t kWave = FourCC("WAVE");
constexpr uint32_t kFmt = FourCC("fmt ");
constexpr uint32_t kData = FourCC("data");
constexpr uint32_t kFact = FourCC("fact");

// Little-endian reads; callers check beforehand that the bytes lie inside the image.
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The sub-format GUID of plain PCM samples (KSDATAFORMAT_SUBTYPE_PCM).
constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// An extensible format record (p at the chunk's data, fmtSize its bytes)
// whose samples are plain 8- or 16-bit PCM, every bit of them or fewer
// valid (the rest zero): the same samples as the plain PCM record.
bool IsExtensiblePlainPcm(const uint8_t* p, uint32_t fmtSize)
{
    // Offsets within the extensible record are 14 for bits per sample, 16 for the extra-byte count
    // (at least 22 here), 18 for valid bits and 24 for the sub-format.
    if (fmtSize < 40 || Get16(p) != WAVE_FORMAT_EXTENSIBLE || Get16(p + 16) < 22) return false;
    const uint16_t bits = Get16(p + 14), validBits = Get16(p + 18);
    return (bits == 8 || bits == 16) && validBits <= bits && std::memcmp(p + 24, kPcmSubFormat, 16) == 0;
}

void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

void Set32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

}  // namespace

WaveFile::~WaveFile()
{
    Close();
    // A raw-memory format came from the caller, so it is not freed here.
    if (!rawMemory) FreeFormat();
}

void WaveFile::FreeFormat()
{
    // waveFormat is allocated as a byte array so that extra format bytes can follow the structure,
    // and it is freed as one.
    delete[] reinterpret_cast<uint8_t*>(waveFormat);
    waveFormat = nullptr;
}

HRESULT WaveFile::Open(const char* fileName, const WAVEFORMATEX*, DWORD mode, const uint8_t* image, DWORD imageSize)
{
    openMode = mode;
    rawMemory = false;
    // Only reading is accepted here; a write image starts with CreateImage.
    if (!fileName && !image) return E_INVALIDARG;
    if (mode != kRead) return E_INVALIDARG;
    FreeFormat();
    ownImage.clear();
    if (image) {
        // The image is copied, so the caller's bytes need not outlive the object.
        ownImage.assign(image, image + imageSize);
    } else {
        int size = 0;
        uint8_t* bytes = ReadWholeFile(fileName, &size);
        if (!bytes) return E_FAIL;
        ownImage.assign(bytes, bytes + size);
        delete[] bytes;
    }
    isOpen = true;
    readPosition = 0;
    HRESULT hr = ParseHeader();
    if (FAILED(hr)) {
        Close();
        return hr;
    }
    hr = Rewind();
    if (FAILED(hr)) {
        Close();
        return hr;
    }
    // dataSize keeps the data chunk's full size, because Read counts dataChunk.size down.
    dataSize = dataChunk.size;
    return S_OK;
}

// Raw mode parses no header: the bytes are samples in the given format, and the stored pointers
// are valid only while the caller's memory is.
HRESULT WaveFile::OpenMemory(const uint8_t* data, DWORD size, WAVEFORMATEX* format, DWORD mode)
{
    if (mode != kRead) return E_NOTIMPL;
    if (!rawMemory) FreeFormat();
    openMode = mode;
    rawMemory = true;
    waveFormat = format;
    rawStart = rawPosition = data;
    rawSize = size;
    dataSize = size;
    return S_OK;
}

HRESULT WaveFile::CreateImage()
{
    // Close runs first so that an open write image gets its sizes patched; the image is then
    // emptied, and WriteHeader must come before Write.
    Close();
    FreeFormat();
    rawMemory = false;
    openMode = kWrite;
    ownImage.clear();
    isOpen = true;
    return S_OK;
}

bool WaveFile::FindChunk(uint32_t id, uint32_t from, uint32_t end, Chunk* out) const
{
    // Bounds are clamped to the image, and positions are 64-bit, so a huge chunk size ends the
    // walk instead of wrapping. For example, a chunk at 12 with size 17 spans 8+17+1 bytes, which
    // puts the next header at 38.
    end = std::min<uint64_t>(end, ownImage.size());
    uint64_t at = from;
    while (at + 8 <= end) {
        uint32_t cid = Get32(&ownImage[at]);
        uint32_t size = Get32(&ownImage[at + 4]);
        if (cid == id) {
            out->id = cid;
            out->size = size;
            out->dataOffset = uint32_t(at + 8);
            return true;
        }
        at += 8 + uint64_t(size) + (size & 1);  // chunks are word aligned
    }
    return false;
}

HRESULT WaveFile::ParseHeader()
{
    // The RIFF size is clamped to the image, so a header claiming more than the file holds only
    // limits the search.
    if (ownImage.size() < 12 || Get32(&ownImage[0]) != kRiff || Get32(&ownImage[8]) != kWave) return E_FAIL;
    riffChunk.id = kRiff;
    riffChunk.size = Get32(&ownImage[4]);
    riffChunk.dataOffset = 8;
    riffChunk.formType = kWave;
    uint32_t riffEnd = uint32_t(std::min<uint64_t>(uint64_t(riffChunk.size) + 8, ownImage.size()));

    Chunk fmt;
    // The fmt chunk needs at least the 16-byte plain PCM record, lying wholly inside the image.
    if (!FindChunk(kFmt, 12, riffEnd, &fmt) || fmt.size < 16 || uint64_t(fmt.dataOffset) + 16 > ownImage.size())
        return E_FAIL;
    const uint8_t* p = &ownImage[fmt.dataOffset];
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = Get16(p);
    pcm.nChannels = Get16(p + 2);
    pcm.nSamplesPerSec = Get32(p + 4);
    pcm.nAvgBytesPerSec = Get32(p + 8);
    pcm.nBlockAlign = Get16(p + 12);
    pcm.wBitsPerSample = Get16(p + 14);
    // Extensible records of plain PCM are read as the plain record they stand
    // for (the speaker mask of one or two channels says nothing more).
    if (uint64_t(fmt.dataOffset) + 40 <= ownImage.size() && IsExtensiblePlainPcm(p, fmt.size))
        pcm.wFormatTag = WAVE_FORMAT_PCM;
    if (pcm.wFormatTag == WAVE_FORMAT_PCM) {
        auto* f = reinterpret_cast<WAVEFORMATEX*>(new uint8_t[sizeof(WAVEFORMATEX)]);
        *f = pcm;
        f->cbSize = 0;
        waveFormat = f;
    } else {
        // Other formats carry a count of extra bytes inside the chunk.
        if (fmt.size < 18 || uint64_t(fmt.dataOffset) + 18 > ownImage.size()) return E_FAIL;
        uint16_t extra = Get16(p + 16);
        // The extra bytes must fit in both the chunk and the image; a 50-byte chunk, for example,
        // allows up to 32 extra bytes.
        if (uint64_t(extra) + 18 > fmt.size || uint64_t(fmt.dataOffset) + 18 + extra > ownImage.size()) return E_FAIL;
        auto* bytes = new uint8_t[sizeof(WAVEFORMATEX) + extra];
        auto* f = reinterpret_cast<WAVEFORMATEX*>(bytes);
        *f = pcm;
        f->cbSize = extra;
        std::memcpy(bytes + sizeof(WAVEFORMATEX), p + 18, extra);
        waveFormat = f;
    }
    return S_OK;
}

HRESULT WaveFile::Rewind()
{
    if (rawMemory) {
        rawPosition = rawStart;
        return S_OK;
    }
    if (!isOpen) return CO_E_NOTINITIALIZED;
    if (openMode == kWrite) {
        ownImage.insert(ownImage.end(), {'d', 'a', 't', 'a', 0, 0, 0, 0});
        dataChunk.id = kData;
        dataChunk.size = 0;
        dataChunk.dataOffset = uint32_t(ownImage.size());
        return S_OK;
    }
    uint32_t riffEnd = uint32_t(std::min<uint64_t>(uint64_t(riffChunk.size) + 8, ownImage.size()));
    // The search starts after the form type, at offset 12.
    if (!FindChunk(kData, riffChunk.dataOffset + 4, riffEnd, &dataChunk)) return E_FAIL;
    // A "data" chunk that claims more than the image holds is taken as
    // damaged: its size cannot be trusted for allocating a buffer.
    if (uint64_t(dataChunk.dataOffset) + dataChunk.size > ownImage.size()) return E_FAIL;
    readPosition = dataChunk.dataOffset;
    return S_OK;
}

HRESULT WaveFile::Read(uint8_t* buffer, DWORD count, DWORD* read)
{
    if (rawMemory) {
        if (!rawPosition) return CO_E_NOTINITIALIZED;
        // Raw reads stop at the end of the caller's memory and return S_OK with a short count; a
        // null buffer only advances the position.
        DWORD left = DWORD(rawStart + rawSize - rawPosition);
        DWORD n = std::min(count, left);
        if (n && buffer) std::memcpy(buffer, rawPosition, n);
        rawPosition += n;
        if (read) *read = n;
        return S_OK;
    }
    if (!buffer || !read) return E_INVALIDARG;
    if (!isOpen || openMode != kRead) return CO_E_NOTINITIALIZED;
    // A read never goes past the data chunk; once it is used up, Read returns S_OK with zero
    // bytes.
    DWORD n = std::min(count, dataChunk.size);
    if (uint64_t(readPosition) + n > ownImage.size()) return E_FAIL;
    std::memcpy(buffer, &ownImage[readPosition], n);
    readPosition += n;
    dataChunk.size -= n;
    *read = n;
    return S_OK;
}

HRESULT WaveFile::Close()
{
    if (!isOpen) return S_OK;
    if (openMode == kWrite) {
        // Sizes of "data" and "RIFF", and the sample count of "fact", are
        // known only now.
        if (dataChunk.dataOffset >= 8) {
            // An odd data size gets a pad byte to keep chunks word aligned, and the pad is not
            // counted in the size.
            if (dataChunk.size & 1) ownImage.push_back(0);
            Set32(ownImage, dataChunk.dataOffset - 4, dataChunk.size);
        }
        if (ownImage.size() >= 8) Set32(ownImage, 4, uint32_t(ownImage.size() - 8));
        Chunk fact;
        if (ownImage.size() >= 12 && FindChunk(kFact, 12, uint32_t(ownImage.size()), &fact) && fact.size >= 4)
            Set32(ownImage, fact.dataOffset, 0);
    } else {
        // Read images are freed on close.
        ownImage.clear();
        ownImage.shrink_to_fit();
    }
    isOpen = false;
    return S_OK;
}

HRESULT WaveFile::WriteHeader(const WAVEFORMATEX* format)
{
    if (!isOpen || openMode != kWrite) return CO_E_NOTINITIALIZED;
    if (!format) return E_INVALIDARG;
    ownImage.clear();
    Put32(ownImage, kRiff);
    Put32(ownImage, 0);
    Put32(ownImage, kWave);
    // PCM writes the 16-byte record; other formats write 18 bytes plus cbSize extra bytes that
    // follow the structure in memory.
    uint32_t fmtBytes = format->wFormatTag == WAVE_FORMAT_PCM ? 16 : 18u + format->cbSize;
    Put32(ownImage, kFmt);
    Put32(ownImage, fmtBytes);
    const auto* f = reinterpret_cast<const uint8_t*>(format);
    ownImage.insert(ownImage.end(), f, f + std::min<uint32_t>(fmtBytes, 18));
    if (fmtBytes > 18) ownImage.insert(ownImage.end(), f + 18, f + fmtBytes);
    if (fmtBytes & 1) ownImage.push_back(0);
    Put32(ownImage, kFact);
    Put32(ownImage, 4);
    // Close overwrites this value.
    Put32(ownImage, 0xFFFFFFFFu);
    // In write mode, Rewind appends the data header with a zero size and records where the samples
    // start.
    return Rewind();
}

HRESULT WaveFile::Write(DWORD count, const uint8_t* data, DWORD* written)
{
    if (rawMemory) return E_NOTIMPL;
    if (!isOpen || openMode != kWrite) return CO_E_NOTINITIALIZED;
    if (!data || !written) return E_INVALIDARG;
    // Samples are appended unchecked against the format, and Close fills in the sizes.
    ownImage.insert(ownImage.end(), data, data + count);
    dataChunk.size += count;
    *written = count;
    return S_OK;
}
