#include "platform/OggVorbisDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/OggVorbisEncoder.h"

namespace {

TEST(VorbisCallbacks, SeekTellAndReadStayInsideTheData)
{
    uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    VorbisMemorySource src{data, 10, 0};
    uint8_t out[16] = {};
    EXPECT_EQ(VorbisSeek(&src, 0, SEEK_END), 0);
    EXPECT_EQ(VorbisTell(&src), 10);
    EXPECT_EQ(VorbisRead(out, 1, 4, &src), 0u);
    EXPECT_EQ(VorbisSeek(&src, -4, SEEK_END), 0);
    EXPECT_EQ(VorbisRead(out, 2, 8, &src), 4u);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(VorbisSeek(&src, 100, SEEK_SET), 0);
    EXPECT_EQ(VorbisTell(&src), 10);
    EXPECT_EQ(VorbisSeek(&src, -100, SEEK_CUR), 0);
    EXPECT_EQ(VorbisTell(&src), 0);
    EXPECT_EQ(VorbisSeek(&src, 3, SEEK_CUR), 0);
    // An unknown request fails and leaves the position.
    EXPECT_EQ(VorbisSeek(&src, 5, 7), -1);
    EXPECT_EQ(VorbisTell(&src), 3);
}

// Decodes from the decoder's position to the end.
std::vector<int16_t> ReadAll(OggVorbisDecoder& decoder)
{
    std::vector<int16_t> pcm;
    std::vector<uint8_t> block(4096);
    long n = 0;
    while ((n = decoder.Read(block.data(), int(block.size()))) > 0) {
        const size_t at = pcm.size();
        pcm.resize(at + size_t(n) / 2);
        std::memcpy(pcm.data() + at, block.data(), size_t(n) / 2 * 2);
    }
    EXPECT_EQ(n, 0) << "the stream ends without a decode error";
    return pcm;
}

// One second of a stereo tone, left and right in opposite phase, comes back
// in its format and length, with its signal, and a seek lands on the frame
// asked for.
TEST(OggVorbisDecoder, DecodesWhatTheEncoderWroteAndSeeksToAFrame)
{
    const int rate = 22050;
    std::vector<float> tone(size_t(rate) * 2);
    for (int i = 0; i < rate; ++i) {
        const float v = 0.5f * std::sin(2.0f * float(M_PI) * 440.0f * float(i) / float(rate));
        tone[size_t(2 * i)] = v;
        tone[size_t(2 * i + 1)] = -v;
    }
    const std::vector<uint8_t> ogg = EncodeOggVorbis(tone, 2, rate, 0.4f);
    ASSERT_FALSE(ogg.empty());

    OggVorbisDecoder decoder;
    ASSERT_TRUE(decoder.Open(ogg.data(), uint32_t(ogg.size())));
    int channels = 0;
    long decodedRate = 0;
    ASSERT_TRUE(decoder.GetFormat(channels, decodedRate));
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(decodedRate, rate);
    EXPECT_EQ(decoder.GetPcmLength(), rate);
    EXPECT_NEAR(decoder.GetTimeLength(), 1.0, 1e-6);
    ASSERT_TRUE(decoder.IsSeekable());

    const std::vector<int16_t> pcm = ReadAll(decoder);
    ASSERT_EQ(pcm.size(), size_t(rate) * 2);
    EXPECT_EQ(decoder.GetPcmPosition(), rate);
    double peak = 0, sumLR = 0;
    for (size_t i = 0; i < pcm.size(); i += 2) {
        peak = std::max(peak, std::abs(double(pcm[i])));
        sumLR += double(pcm[i]) * double(pcm[i + 1]);
    }
    EXPECT_NEAR(peak, 0.5 * 32767, 0.1 * 32767);
    EXPECT_LT(sumLR, 0.0) << "channels come back in their order, interleaved";

    ASSERT_TRUE(decoder.SeekPcm(rate / 2));
    EXPECT_EQ(decoder.GetPcmPosition(), rate / 2);
    const std::vector<int16_t> tail = ReadAll(decoder);
    ASSERT_EQ(tail.size(), pcm.size() / 2);
    int off = 0;
    for (size_t i = 0; i < tail.size(); ++i) off += std::abs(tail[i] - pcm[pcm.size() / 2 + i]) > 64;
    EXPECT_EQ(off, 0);
}

TEST(OggVorbisDecoder, RefusesBytesThatAreNoOggVorbisStream)
{
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'o', 'g', 'g'};
    OggVorbisDecoder decoder;
    EXPECT_FALSE(decoder.Open(text.data(), uint32_t(text.size())));
    EXPECT_FALSE(decoder.IsOpen());
    EXPECT_FALSE(decoder.Open(nullptr, 0));
    int channels = 0;
    long rate = 0;
    EXPECT_FALSE(decoder.GetFormat(channels, rate));
    uint8_t block[16];
    EXPECT_LT(decoder.Read(block, sizeof block), 0);
}

// Where each page of a whole stream begins.
std::vector<size_t> PageStarts(const std::vector<uint8_t>& ogg)
{
    std::vector<size_t> starts;
    for (size_t at = 0; at + 27 <= ogg.size();) {
        starts.push_back(at);
        size_t length = 27 + ogg[at + 26];
        for (int i = 0; i < ogg[at + 26]; ++i) length += ogg[at + 27 + size_t(i)];
        at += length;
    }
    return starts;
}

// Writes the checksum of the page at `at`, as an Ogg writer reckons it.
void SetPageChecksum(std::vector<uint8_t>& ogg, size_t at, size_t length)
{
    std::memset(&ogg[at + 22], 0, 4);
    uint32_t crc = 0;
    for (size_t i = at; i < at + length; ++i) {
        crc ^= uint32_t(ogg[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) ogg[at + 22 + size_t(i)] = uint8_t(crc >> (8 * i));
}

// A stream cut short or damaged at its end would play as a shorter track
// without a word: it is refused when it ends inside a page (even in the
// page's first bytes) or its last page fails its checksum. A stream whose
// pages are all whole plays, the end-of-stream flag on its last page or not
// (recorders that stop leave it off), all of it. Bytes after the
// last page that start no page are left alone, and so is a stream that lost
// bytes inside (it plays up to the hole).
TEST(OggVorbisDecoder, PlaysAStreamThatEndsWithAWholePageAndRefusesOneCutOrDamagedAtItsEnd)
{
    std::vector<float> tone(22050 * 4);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(float(i) * float(i) * 1e-6f);
    const std::vector<uint8_t> ogg = EncodeOggVorbis(tone, 1, 22050, 0.4f);
    ASSERT_FALSE(ogg.empty());
    const std::vector<size_t> pages = PageStarts(ogg);
    ASSERT_GE(pages.size(), 4u) << "two header pages and audio pages";
    const size_t lastPage = pages.back(), middlePage = pages[pages.size() - 2];
    ASSERT_TRUE(ogg[lastPage + 5] & 4) << "the encoder flags its last page";

    std::vector<uint8_t> unflagged = ogg;
    unflagged[lastPage + 5] &= uint8_t(~4);
    std::vector<uint8_t> unflaggedBadSum = unflagged;
    SetPageChecksum(unflagged, lastPage, ogg.size() - lastPage);
    std::vector<uint8_t> badLastSum = ogg;
    badLastSum.back() ^= 0x55;
    std::vector<uint8_t> tagged = ogg;
    for (char c : std::string("TAG after the stream")) tagged.push_back(uint8_t(c));
    std::vector<uint8_t> holed = ogg;
    holed.erase(holed.begin() + long(ogg.size() / 2), holed.begin() + long(ogg.size() / 2 + 500));
    const auto upTo = [&](size_t end) { return std::vector<uint8_t>(ogg.begin(), ogg.begin() + long(end)); };
    constexpr size_t kAll = 22050 * 4;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool opens;
        size_t frames;  // its length, decoded to the end, when not 0
    };
    const Case cases[] = {
        {"whole", ogg, true, kAll},
        {"without the end flag on its last page", unflagged, true, kAll},
        {"with bytes after the last page", tagged, true, 0},
        {"with a hole inside", holed, true, 0},
        {"cut exactly between two pages", upTo(lastPage), true, 0},
        {"cut inside a page in the middle", upTo(middlePage + 40), false, 0},
        {"cut inside its last page", upTo(ogg.size() - 1), false, 0},
        {"cut two bytes into its last page", upTo(lastPage + 2), false, 0},
        {"with its last page's checksum failing", badLastSum, false, 0},
        {"without the end flag and the checksum failing", unflaggedBadSum, false, 0},
    };
    std::vector<int16_t> wholePcm;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OggVorbisDecoder decoder;
        EXPECT_EQ(decoder.Open(c.bytes.data(), uint32_t(c.bytes.size())), c.opens);
        EXPECT_EQ(decoder.IsOpen(), c.opens);
        if (!c.opens || !c.frames) continue;
        EXPECT_EQ(decoder.GetPcmLength(), int64_t(c.frames));
        // Without the flag the decoder does not cut the last block to the
        // stream's length: its few padding frames follow.
        std::vector<int16_t> pcm = ReadAll(decoder);
        EXPECT_GE(pcm.size(), c.frames);
        EXPECT_LT(pcm.size(), c.frames + 1024);
        pcm.resize(c.frames);
        if (wholePcm.empty())
            wholePcm = pcm;
        else
            EXPECT_TRUE(pcm == wholePcm) << "the same samples as the whole stream's";
    }
}

}  // namespace
