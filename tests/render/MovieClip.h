// Test clips for movies: flat-coloured frames encoded with the engine's own
// Theora writer, and telling a frame apart by the colour a pixel shows.
#pragma once

#include <cstdlib>
#include <random>
#include <vector>

#include "platform/TheoraWriter.h"
#include "tests/render/RenderFixture.h"

namespace movieclip {

constexpr int kClipW = 64, kClipH = 48, kFrames = 16;

// Frame n is a flat colour, far enough apart to tell after a lossy round trip.
Rgba FrameColour(int n)
{
    static const Rgba table[kFrames] = {
        {240, 16, 16, 255},  {16, 240, 16, 255},  {16, 16, 240, 255},   {240, 240, 16, 255},
        {16, 240, 240, 255}, {240, 16, 240, 255}, {128, 128, 128, 255}, {240, 240, 240, 255},
        {64, 160, 96, 255},  {240, 128, 16, 255}, {16, 128, 240, 255},  {128, 240, 16, 255},
        {240, 16, 128, 255}, {128, 16, 240, 255}, {16, 240, 128, 255},  {128, 64, 32, 255}};
    return table[n];
}

// Which frame's colour a pixel shows; -1 when it is none of them.
int FrameOf(const Rgba& p)
{
    int best = -1, bestDistance = 3 * 40 * 40;
    for (int n = 0; n < kFrames; ++n) {
        const Rgba c = FrameColour(n);
        const int dr = p.r - c.r, dg = p.g - c.g, db = p.b - c.b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) bestDistance = d, best = n;
    }
    return best;
}

uint32_t Argb(const Rgba& c) { return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

// The bottom half of every frame, a colour no frame has, so the picture's
// orientation shows.
const Rgba kBottom = {80, 0, 160, 255};

bool IsBottom(const Rgba& p)
{
    return std::abs(p.r - kBottom.r) < 16 && std::abs(p.g - kBottom.g) < 16 && std::abs(p.b - kBottom.b) < 16;
}

// 16 frames at 16 frames a second: frame n's top half in its own colour.
// A noisy bottom half makes every frame's packet large, so that the data
// pages, not the headers, make up most of the file.
std::vector<uint8_t> MakeClip(bool noisy = false)
{
    TheoraClip clip;
    clip.width = kClipW;
    clip.height = kClipH;
    clip.fpsNumerator = 16;
    clip.quality = 63;
    for (int n = 0; n < kFrames; ++n) {
        std::vector<uint32_t> px(size_t(kClipW) * kClipH, Argb(FrameColour(n)));
        std::mt19937 random(n);
        for (size_t i = px.size() / 2; i < px.size(); ++i)
            px[i] = noisy ? 0xFF000000u | (random() & 0xFFFFFF) : Argb(kBottom);
        clip.frames.push_back(std::move(px));
    }
    std::vector<uint8_t> out;
    EXPECT_TRUE(EncodeTheoraClip(clip, out));
    return out;
}

}  // namespace movieclip
