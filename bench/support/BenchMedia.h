// BenchMedia: the media the 2-D benchmarks draw, written on the fly: a
// patterned image and a font whose 95 glyphs are 8 x 14 blocks (advance 9)
// of a patterned picture.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/MediaArchive.h"

// An uncompressed 32-bit TGA, top row first, whose texels all differ from
// their neighbours (ramps across and down, a 4 x 4 checker) and one in
// three half transparent: a picture drawn with the wrong texels, filter or
// blend shows it.
inline std::string PatternTga(int w, int h)
{
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = char(w & 0xFF);
    s[13] = char(w >> 8);
    s[14] = char(h & 0xFF);
    s[15] = char(h >> 8);
    s[16] = 32;
    s[17] = 0x28;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s += {char(x * 255 / std::max(1, w - 1)), char(y * 255 / std::max(1, h - 1)),
                  char((x / 4 + y / 4) % 2 ? 220 : 60), char((x + y) % 3 == 0 ? 128 : 255)};
    return s;
}

// The font's picture and glyph: every glyph is the top-left 8 x 14 of a
// 128 x 128 picture.
constexpr int kBenchFontPicture = 128, kBenchGlyphWidth = 8, kBenchGlyphHeight = 14;

inline bool WriteBenchFont(const std::string& path)
{
    std::string glyphs = std::to_string(kBenchGlyphHeight) + " 1\r\n";
    for (int i = 0; i < 95; ++i)
        glyphs += "0 0 " + std::to_string(kBenchGlyphHeight) + " " + std::to_string(kBenchGlyphWidth) + "\r\n";
    std::vector<ArchiveSource> entries(2);
    entries[0].name = "bench.txt";
    entries[0].data.assign(glyphs.begin(), glyphs.end());
    const std::string atlas = PatternTga(kBenchFontPicture, kBenchFontPicture);
    entries[1].name = "bench.tga";
    entries[1].data.assign(atlas.begin(), atlas.end());
    return WriteArchive(path.c_str(), entries);
}
