// fontmaker: renders the printable ASCII characters (32 to 126) of a TrueType
// font into a `.kft` bitmap font: a two-entry packed archive holding the glyph
// text (line height, spacing, then TOP LEFT BOTTOM RIGHT per glyph) and a
// white-on-transparent TGA image whose bottom-right corner is a solid block
// (the selection mark and the caret are drawn from it).
//
//   fontmaker <font.ttf> <pixel height> <out.kft> [spacing]
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/MediaArchive.h"
#include "platform/ImageFile.h"

namespace {

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: fontmaker <font.ttf> <pixel height> <out.kft> [spacing]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), {});
    stbtt_fontinfo font;
    if (ttf.empty() || !stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        std::fprintf(stderr, "fontmaker: cannot read %s\n", argv[1]);
        return 1;
    }
    const int pixelHeight = std::clamp(std::atoi(argv[2]), 6, 128);
    const float spacing = argc > 4 ? float(std::atof(argv[4])) : 0.0f;
    const float scale = stbtt_ScaleForPixelHeight(&font, float(pixelHeight));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    const int lineHeight = int(std::ceil(float(ascent - descent) * scale));
    const int baseline = int(std::round(float(ascent) * scale));

    std::vector<int> advances;
    int maxAdvance = 0;
    for (int c = 32; c < 127; ++c) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&font, c, &advance, &bearing);
        advances.push_back(std::max(1, int(std::lround(float(advance) * scale))));
        maxAdvance = std::max(maxAdvance, advances.back());
    }
    // Rows of glyph cells, then room for the solid corner block; sides are powers of two.
    int side = 64;
    std::vector<std::array<int, 4>> cells;
    for (;; side *= 2) {
        cells.clear();
        int x = 1, y = 1;
        for (int w : advances) {
            if (x + w + 1 > side) {
                x = 1;
                y += lineHeight + 1;
            }
            cells.push_back({y, x, y + lineHeight, x + w});
            x += w + 1;
        }
        const int blockTop = side - (lineHeight + 3);
        if (y + lineHeight + 1 < blockTop || side >= 2048) break;
    }
    std::vector<uint8_t> rgba(size_t(side) * side * 4, 0);
    auto put = [&](int x, int y, uint8_t alpha) {
        uint8_t* p = &rgba[(size_t(y) * side + x) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = std::max(p[3], alpha);
    };
    for (int i = 0; i < 95; ++i) {
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBox(&font, 32 + i, scale, scale, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        if (w <= 0 || h <= 0) continue;
        std::vector<unsigned char> bitmap(size_t(w) * h);
        stbtt_MakeCodepointBitmap(&font, bitmap.data(), w, h, w, scale, scale, 32 + i);
        const auto& cell = cells[size_t(i)];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int px = cell[1] + x0 + x, py = cell[0] + baseline + y0 + y;
                if (px >= cell[1] && px < cell[3] && py >= cell[0] && py < cell[2] && bitmap[size_t(y) * w + x])
                    put(px, py, bitmap[size_t(y) * w + x]);
            }
    }
    // Solid corner: at least the widest character wide and a line high, plus the caret's 2-pixel margin.
    const int block = std::max(maxAdvance, lineHeight) + 2;
    for (int y = side - (lineHeight + 2); y < side; ++y)
        for (int x = side - block; x < side; ++x) put(x, y, 255);

    std::string text = std::to_string(lineHeight) + "\r\n" + std::to_string(spacing) + "\r\n";
    for (const auto& c : cells)
        text += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + " " +
            std::to_string(c[3]) + "\r\n";
    text += "end_file\r\n";

    std::vector<uint8_t> tga;
    EncodeTga(rgba.data(), side, side, tga);
    const std::string name = BaseName(argv[3]);
    std::vector<ArchiveSource> entries(2);
    entries[0].name = name + ".txt";
    entries[0].data.assign(text.begin(), text.end());
    entries[1].name = name + ".tga";
    entries[1].data = std::move(tga);
    if (!WriteArchive(argv[3], entries)) {
        std::fprintf(stderr, "fontmaker: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
