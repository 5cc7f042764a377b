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

// A stream cut short would play as a shorter track without a word: it is
// refused whether it ends inside a page or after a whole page that is not
// the last. Bytes after the last page that start no page are left alone, and
// so is a stream that lost bytes inside (it plays up to the hole).
TEST(OggVorbisDecoder, RefusesAStreamCutShort)
{
    std::vector<float> tone(22050 * 4);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(float(i) * float(i) * 1e-6f);
    const std::vector<uint8_t> ogg = EncodeOggVorbis(tone, 1, 22050, 0.4f);
    ASSERT_FALSE(ogg.empty());
    size_t lastPage = 0;
    for (size_t i = 0; i + 4 <= ogg.size(); ++i)
        if (std::memcmp(ogg.data() + i, "OggS", 4) == 0) lastPage = i;
    ASSERT_GT(lastPage, 0u);
    std::vector<uint8_t> tagged = ogg;
    for (char c : std::string("TAG after the stream")) tagged.push_back(uint8_t(c));
    std::vector<uint8_t> holed = ogg;
    holed.erase(holed.begin() + long(ogg.size() / 2), holed.begin() + long(ogg.size() / 2 + 500));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool opens;
    };
    const Case cases[] = {
        {"whole", ogg, true},
        {"with bytes after the last page", tagged, true},
        {"with a hole inside", holed, true},
        {"cut in half", std::vector<uint8_t>(ogg.begin(), ogg.begin() + long(ogg.size() / 2)), false},
        {"without its last page", std::vector<uint8_t>(ogg.begin(), ogg.begin() + long(lastPage)), false},
        {"cut inside its last page", std::vector<uint8_t>(ogg.begin(), ogg.end() - 1), false},
    };
    for (const Case& c : cases) {
        OggVorbisDecoder decoder;
        EXPECT_EQ(decoder.Open(c.bytes.data(), uint32_t(c.bytes.size())), c.opens) << c.name;
        EXPECT_EQ(decoder.IsOpen(), c.opens) << c.name;
    }
}

}  // namespace
