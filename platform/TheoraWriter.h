// TheoraWriter: encodes frames into an Ogg Theora file held in memory, for
// the tools that make video media and for tests that need a clip of known
// frames. Frames are 32-bit B, G, R, A pixels, top row first.
#pragma once

#include <cstdint>
#include <vector>

struct TheoraClip {
    int width = 0, height = 0;
    int fpsNumerator = 16, fpsDenominator = 1;
    int quality = 48;  // 0..63
    std::vector<std::vector<uint32_t>> frames;  // width x height each, 0xAARRGGBB
};

// False when the sizes are unusable or the encoder refuses the set-up.
bool EncodeTheoraClip(const TheoraClip& clip, std::vector<uint8_t>& out);
