// BenchMedia: the media the 2-D benchmarks draw, written on the fly: a solid
// image and a font whose 95 glyphs are 8 x 14 blocks (advance 9).
#pragma once

#include <string>
#include <vector>

#include "core/MediaArchive.h"

// An uncompressed 32-bit TGA of one opaque colour.
inline std::string SolidTga(int w, int h)
{
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = char(w & 0xFF);
    s[13] = char(w >> 8);
    s[14] = char(h & 0xFF);
    s[15] = char(h >> 8);
    s[16] = 32;
    s[17] = 0x28;
    for (int i = 0; i < w * h; ++i) s += {char(200), char(150), char(100), char(255)};
    return s;
}

inline bool WriteBenchFont(const std::string& path)
{
    std::string glyphs = "14 1\r\n";
    for (int i = 0; i < 95; ++i) glyphs += "0 0 14 8\r\n";
    std::vector<ArchiveSource> entries(2);
    entries[0].name = "bench.txt";
    entries[0].data.assign(glyphs.begin(), glyphs.end());
    const std::string atlas = SolidTga(128, 128);
    entries[1].name = "bench.tga";
    entries[1].data.assign(atlas.begin(), atlas.end());
    return WriteArchive(path.c_str(), entries);
}
