/*
 * Each chroma sampling gets a clip of three solid-colour frames with an Ogg Vorbis track muxed in,
 * written by EncodeTheoraClip and read back through VideoStream. The test checks each decoded
 * frame's centre pixel against its colour, then checks that no fourth frame follows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/OggVorbisEncoder.h"
#include "platform/TheoraWriter.h"
#include "platform/VideoStream.h"

// Clips in each chroma sampling, with a Vorbis track muxed beside the
// picture: every frame decodes in its colours, the sound is passed over.
TEST(VideoStream, EveryChromaSamplingDecodesBesideASoundTrack)
{
    constexpr int kW = 32, kH = 16;
    // The low byte of each colour is compared with the first of the three bytes at the pixel, and
    // so on up through the third byte.
    const uint32_t colours[] = {0xFFF01010u, 0xFF10F010u, 0xFF1010F0u};
    // 5512 samples at 22050 Hz give a quarter second of tone.
    std::vector<float> tone(5512);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(float(i) * 0.1f);
    const std::vector<uint8_t> sound = EncodeOggVorbis(tone, 1, 22050, 0.1f, 7);
    ASSERT_FALSE(sound.empty());
    for (TheoraChroma chroma : {TheoraChroma::k420, TheoraChroma::k422, TheoraChroma::k444}) {
        SCOPED_TRACE(int(chroma));
        TheoraClip clip;
        clip.width = kW;
        clip.height = kH;
        clip.quality = 63;
        clip.chroma = chroma;
        for (uint32_t c : colours) clip.frames.emplace_back(size_t(kW) * kH, c);
        clip.soundTrack = sound;
        std::vector<uint8_t> file;
        ASSERT_TRUE(EncodeTheoraClip(clip, file));
        // A file larger than the sound alone shows the picture went in beside it.
        ASSERT_GT(file.size(), sound.size());
        VideoStream stream;
        ASSERT_TRUE(stream.Open(file));
        ASSERT_EQ(stream.GetFormat().width, kW);
        ASSERT_EQ(stream.GetFormat().height, kH);
        for (uint32_t c : colours) {
            ASSERT_TRUE(stream.DecodeNextFrame());
            std::vector<uint8_t> rows;
            ASSERT_TRUE(stream.TakeFrame(rows));
            // The centre pixel: row kH/2 = 8 times the pitch, then column kW/2 = 16 at 3 bytes
            // each, 48 bytes into the row.
            const uint8_t* bgr = rows.data() + size_t(kH / 2) * size_t(stream.GetFormat().pitch) + (kW / 2) * 3;
            // The tolerance of 24 levels leaves room for lossy coding at this quality and for
            // reduced chroma.
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(bgr[k], int((c >> (8 * k)) & 0xFF), 24) << k;
        }
        // Three frames were encoded, so a fourth decode must fail.
        EXPECT_FALSE(stream.DecodeNextFrame());
    }
}
