/*
 * Checks WaveFile reading from memory. Images built by WaveImage are opened with Open in kRead
 * mode and read back for format and data, and damaged images must fail to open. OpenMemory wraps
 * raw PCM with a given format and supports reading only. Put32 patches 32-bit fields
 * little-endian, low byte first, as RIFF stores sizes.
 */
#include "audio/WaveFile.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"

using namespace audiotest;

namespace {

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

}  // namespace

TEST(WaveFile, WrittenImageReadsBackFormatAndSamples)
{
    std::vector<uint8_t> pcm = Tone(1000, 0.01);
    pcm.push_back(0x55);  // odd length: the chunk gets a pad byte, the data do not
    pcm.push_back(0x66);
    pcm.push_back(0x77);
    WAVEFORMATEX format = PcmFormat(1, 22050, 8);
    std::vector<uint8_t> image = WaveImage(pcm, format);
    // The three extra bytes make the data length odd, so the even image size shows the pad byte
    // was added.
    ASSERT_EQ(image.size() % 2, 0u);

    WaveFile w;
    ASSERT_EQ(w.Open(nullptr, nullptr, WaveFile::kRead, image.data(), DWORD(image.size())), S_OK);
    image.assign(image.size(), 0);  // the reader keeps its own copy
    EXPECT_EQ(w.GetDataSize(), pcm.size());
    EXPECT_EQ(w.GetFormat()->nSamplesPerSec, 22050u);
    EXPECT_EQ(w.GetFormat()->wBitsPerSample, 8);
    EXPECT_EQ(w.GetFormat()->cbSize, 0);

    // Asking for 10 bytes more than the data, with the buffer pre-filled with 0xEE, checks that
    // Read stops at the end of the data and reports only the real bytes, without the pad.
    std::vector<uint8_t> back(pcm.size() + 10, 0xEE);
    DWORD read = 0;
    ASSERT_EQ(w.Read(back.data(), DWORD(back.size()), &read), S_OK);
    ASSERT_EQ(read, pcm.size());
    back.resize(read);
    EXPECT_EQ(back, pcm);
    // Rewind reads the same bytes again.
    ASSERT_EQ(w.Rewind(), S_OK);
    ASSERT_EQ(w.Read(back.data(), 4, &read), S_OK);
    EXPECT_EQ(0, std::memcmp(back.data(), pcm.data(), 4));
}

TEST(WaveFile, NonPcmFormatKeepsItsExtraBytes)
{
    std::vector<uint8_t> bytes(sizeof(WAVEFORMATEX) + 4);
    auto* f = reinterpret_cast<WAVEFORMATEX*>(bytes.data());
    *f = PcmFormat(1, 22050, 4);
    // Format tag 2 is not PCM, so cbSize is honoured: the four bytes after WAVEFORMATEX must come
    // back right behind the returned format.
    f->wFormatTag = 2;
    f->cbSize = 4;
    std::memcpy(bytes.data() + sizeof(WAVEFORMATEX), "\x01\x02\x03\x04", 4);
    std::vector<uint8_t> image = WaveImage(std::vector<uint8_t>(64, 9), *f);

    WaveFile w;
    ASSERT_EQ(w.Open(nullptr, nullptr, WaveFile::kRead, image.data(), DWORD(image.size())), S_OK);
    ASSERT_EQ(w.GetFormat()->wFormatTag, 2);
    ASSERT_EQ(w.GetFormat()->cbSize, 4);
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<uint8_t*>(w.GetFormat()) + sizeof(WAVEFORMATEX), "\x01\x02\x03\x04", 4));
}

TEST(WaveFile, DamagedImagesFailToOpen)
{
    const std::vector<uint8_t> good = WaveImage(Tone(1000, 0.01), PcmFormat(1, 22050, 16));
    // good: RIFF(12) "fmt "(8+16) "fact"(8+4) "data"(8+n)
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    };
    // In good, the fmt size field is at 16, the data id at 48 and the data size at 52, while the
    // fmt body runs from 20 to 36, so a resize to 30 ends inside it.
    const Case cases[] = {
        {"fmt chunk of 14 bytes", [](std::vector<uint8_t>& v) { Put32(v, 16, 14); }},
        {"not RIFF", [](std::vector<uint8_t>& v) { v[0] = 'X'; }},
        {"not WAVE", [](std::vector<uint8_t>& v) { v[8] = 'X'; }},
        {"no data chunk", [](std::vector<uint8_t>& v) { v[48] = 'X'; }},
        {"data larger than the file", [](std::vector<uint8_t>& v) { Put32(v, 52, 0x7FFFFFF0u); }},
        {"cut inside fmt", [](std::vector<uint8_t>& v) { v.resize(30); }},
        {"empty", [](std::vector<uint8_t>& v) { v.clear(); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = good;
        c.damage(image);
        WaveFile w;
        EXPECT_EQ(w.Open(nullptr, nullptr, WaveFile::kRead, image.data(), DWORD(image.size())), E_FAIL) << c.what;
        // A failed open leaves the data size at zero.
        EXPECT_EQ(w.GetDataSize(), 0u) << c.what;
    }
    WaveFile w;
    EXPECT_EQ(w.Open(nullptr, nullptr, WaveFile::kRead, good.data(), DWORD(good.size())), S_OK);
    // After a successful open on the same object, a null image of size 0 gives E_INVALIDARG rather
    // than E_FAIL.
    EXPECT_EQ(w.Open(nullptr, nullptr, WaveFile::kRead, nullptr, 0), E_INVALIDARG);
}

TEST(WaveFile, RawMemoryReadsOnlyWhatIsThere)
{
    std::vector<uint8_t> pcm = {1, 2, 3, 4, 5};
    WAVEFORMATEX f = PcmFormat(1, 22050, 8);
    WaveFile w;
    EXPECT_EQ(w.OpenMemory(pcm.data(), DWORD(pcm.size()), &f, WaveFile::kWrite), E_NOTIMPL);
    ASSERT_EQ(w.OpenMemory(pcm.data(), DWORD(pcm.size()), &f, WaveFile::kRead), S_OK);
    uint8_t out[8] = {};
    DWORD read = 0;
    ASSERT_EQ(w.Read(out, 3, &read), S_OK);
    // After 3 of the 5 bytes are read, a request for 8 returns only the 2 that remain.
    ASSERT_EQ(w.Read(out + 3, 8, &read), S_OK);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(0, std::memcmp(out, pcm.data(), 5));
    DWORD written = 0;
    EXPECT_EQ(w.Write(1, out, &written), E_NOTIMPL);
}
