// TheoraWriter: encodes frames into an Ogg Theora file held in memory, for
// the tools that make video media and for tests that need a clip of known
// frames. Frames are 32-bit B, G, R, A pixels, top row first.
#pragma once

#include <cstdint>
#include <vector>

// How finely the colour planes are sampled against the brightness plane.
enum class TheoraChroma { k420, k422, k444 };

struct TheoraClip {
    int width = 0, height = 0;
    int fpsNumerator = 16, fpsDenominator = 1;
    int quality = 48;  // 0..63
    TheoraChroma chroma = TheoraChroma::k420;
    std::vector<std::vector<uint32_t>> frames;  // width x height each, 0xAARRGGBB
    // An Ogg Vorbis file image (EncodeOggVorbis) muxed beside the video as a
    // second stream; empty for none.
    std::vector<uint8_t> soundTrack;
};

// False when the sizes are unusable or the encoder refuses the set-up.
bool EncodeTheoraClip(const TheoraClip& clip, std::vector<uint8_t>& out);
