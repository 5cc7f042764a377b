#include "audio/WaveFile.h"

#include <algorithm>
#include <cstring>

#include "core/MemoryFile.h"

namespace {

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

uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Get16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

void Set32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

}  // namespace

WaveFile::~WaveFile()
{
    Close();
    if (!m_rawMemory)
        FreeFormat();
}

void WaveFile::FreeFormat()
{
    delete[] reinterpret_cast<uint8_t*>(m_format);
    m_format = nullptr;
}

HRESULT WaveFile::Open(const char* fileName, const WAVEFORMATEX*, DWORD mode, const uint8_t* image, DWORD imageSize)
{
    m_mode = mode;
    m_rawMemory = false;
    if (!fileName && !image)
        return E_INVALIDARG;
    if (mode != kRead)
        return E_INVALIDARG;
    FreeFormat();
    m_image.clear();
    if (image) {
        m_image.assign(image, image + imageSize);
    } else {
        int size = 0;
        uint8_t* bytes = ReadWholeFile(fileName, &size);
        if (!bytes)
            return E_FAIL;
        m_image.assign(bytes, bytes + size);
        delete[] bytes;
    }
    m_open = true;
    m_position = 0;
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
    m_dataSize = m_data.size;
    return S_OK;
}

HRESULT WaveFile::OpenMemory(const uint8_t* data, DWORD size, WAVEFORMATEX* format, DWORD mode)
{
    if (mode != kRead)
        return E_NOTIMPL;
    if (!m_rawMemory)
        FreeFormat();
    m_mode = mode;
    m_rawMemory = true;
    m_format = format;
    m_rawStart = m_rawPosition = data;
    m_rawSize = size;
    m_dataSize = size;
    return S_OK;
}

HRESULT WaveFile::CreateImage()
{
    Close();
    FreeFormat();
    m_rawMemory = false;
    m_mode = kWrite;
    m_image.clear();
    m_open = true;
    return S_OK;
}

bool WaveFile::FindChunk(uint32_t id, uint32_t from, uint32_t end, Chunk* out) const
{
    end = std::min<uint64_t>(end, m_image.size());
    uint64_t at = from;
    while (at + 8 <= end) {
        uint32_t cid = Get32(&m_image[at]);
        uint32_t size = Get32(&m_image[at + 4]);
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
    if (m_image.size() < 12 || Get32(&m_image[0]) != kRiff || Get32(&m_image[8]) != kWave)
        return E_FAIL;
    m_riff.id = kRiff;
    m_riff.size = Get32(&m_image[4]);
    m_riff.dataOffset = 8;
    m_riff.formType = kWave;
    uint32_t riffEnd = uint32_t(std::min<uint64_t>(uint64_t(m_riff.size) + 8, m_image.size()));

    Chunk fmt;
    if (!FindChunk(kFmt, 12, riffEnd, &fmt) || fmt.size < 16 || uint64_t(fmt.dataOffset) + 16 > m_image.size())
        return E_FAIL;
    const uint8_t* p = &m_image[fmt.dataOffset];
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = Get16(p);
    pcm.nChannels = Get16(p + 2);
    pcm.nSamplesPerSec = Get32(p + 4);
    pcm.nAvgBytesPerSec = Get32(p + 8);
    pcm.nBlockAlign = Get16(p + 12);
    pcm.wBitsPerSample = Get16(p + 14);
    if (pcm.wFormatTag == WAVE_FORMAT_PCM) {
        auto* f = reinterpret_cast<WAVEFORMATEX*>(new uint8_t[sizeof(WAVEFORMATEX)]);
        *f = pcm;
        f->cbSize = 0;
        m_format = f;
    } else {
        // Other formats carry a count of extra bytes inside the chunk.
        if (fmt.size < 18 || uint64_t(fmt.dataOffset) + 18 > m_image.size())
            return E_FAIL;
        uint16_t extra = Get16(p + 16);
        if (uint64_t(extra) + 18 > fmt.size || uint64_t(fmt.dataOffset) + 18 + extra > m_image.size())
            return E_FAIL;
        auto* bytes = new uint8_t[sizeof(WAVEFORMATEX) + extra];
        auto* f = reinterpret_cast<WAVEFORMATEX*>(bytes);
        *f = pcm;
        f->cbSize = extra;
        std::memcpy(bytes + sizeof(WAVEFORMATEX), p + 18, extra);
        m_format = f;
    }
    return S_OK;
}

HRESULT WaveFile::Rewind()
{
    if (m_rawMemory) {
        m_rawPosition = m_rawStart;
        return S_OK;
    }
    if (!m_open)
        return CO_E_NOTINITIALIZED;
    if (m_mode == kWrite) {
        m_image.insert(m_image.end(), {'d', 'a', 't', 'a', 0, 0, 0, 0});
        m_data.id = kData;
        m_data.size = 0;
        m_data.dataOffset = uint32_t(m_image.size());
        return S_OK;
    }
    uint32_t riffEnd = uint32_t(std::min<uint64_t>(uint64_t(m_riff.size) + 8, m_image.size()));
    if (!FindChunk(kData, m_riff.dataOffset + 4, riffEnd, &m_data))
        return E_FAIL;
    // A "data" chunk that claims more than the image holds is taken as
    // damaged: its size cannot be trusted for allocating a buffer.
    if (uint64_t(m_data.dataOffset) + m_data.size > m_image.size())
        return E_FAIL;
    m_position = m_data.dataOffset;
    return S_OK;
}

HRESULT WaveFile::Read(uint8_t* buffer, DWORD count, DWORD* read)
{
    if (m_rawMemory) {
        if (!m_rawPosition)
            return CO_E_NOTINITIALIZED;
        DWORD left = DWORD(m_rawStart + m_rawSize - m_rawPosition);
        DWORD n = std::min(count, left);
        if (n && buffer)
            std::memcpy(buffer, m_rawPosition, n);
        m_rawPosition += n;
        if (read)
            *read = n;
        return S_OK;
    }
    if (!buffer || !read)
        return E_INVALIDARG;
    if (!m_open || m_mode != kRead)
        return CO_E_NOTINITIALIZED;
    DWORD n = std::min(count, m_data.size);
    if (uint64_t(m_position) + n > m_image.size())
        return E_FAIL;
    std::memcpy(buffer, &m_image[m_position], n);
    m_position += n;
    m_data.size -= n;
    *read = n;
    return S_OK;
}

HRESULT WaveFile::Close()
{
    if (!m_open)
        return S_OK;
    if (m_mode == kWrite) {
        // Sizes of "data" and "RIFF", and the sample count of "fact", are
        // known only now.
        if (m_data.dataOffset >= 8) {
            if (m_data.size & 1)
                m_image.push_back(0);
            Set32(m_image, m_data.dataOffset - 4, m_data.size);
        }
        if (m_image.size() >= 8)
            Set32(m_image, 4, uint32_t(m_image.size() - 8));
        Chunk fact;
        if (m_image.size() >= 12 && FindChunk(kFact, 12, uint32_t(m_image.size()), &fact) && fact.size >= 4)
            Set32(m_image, fact.dataOffset, 0);
    } else {
        m_image.clear();
        m_image.shrink_to_fit();
    }
    m_open = false;
    return S_OK;
}

HRESULT WaveFile::WriteHeader(const WAVEFORMATEX* format)
{
    if (!m_open || m_mode != kWrite)
        return CO_E_NOTINITIALIZED;
    if (!format)
        return E_INVALIDARG;
    m_image.clear();
    Put32(m_image, kRiff);
    Put32(m_image, 0);
    Put32(m_image, kWave);
    uint32_t fmtBytes = format->wFormatTag == WAVE_FORMAT_PCM ? 16 : 18u + format->cbSize;
    Put32(m_image, kFmt);
    Put32(m_image, fmtBytes);
    const auto* f = reinterpret_cast<const uint8_t*>(format);
    m_image.insert(m_image.end(), f, f + std::min<uint32_t>(fmtBytes, 18));
    if (fmtBytes > 18)
        m_image.insert(m_image.end(), f + 18, f + fmtBytes);
    if (fmtBytes & 1)
        m_image.push_back(0);
    Put32(m_image, kFact);
    Put32(m_image, 4);
    Put32(m_image, 0xFFFFFFFFu);
    return Rewind();
}

HRESULT WaveFile::Write(DWORD count, const uint8_t* data, DWORD* written)
{
    if (m_rawMemory)
        return E_NOTIMPL;
    if (!m_open || m_mode != kWrite)
        return CO_E_NOTINITIALIZED;
    if (!data || !written)
        return E_INVALIDARG;
    m_image.insert(m_image.end(), data, data + count);
    m_data.size += count;
    *written = count;
    return S_OK;
}
