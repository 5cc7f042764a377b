/*
 * Writes 8-bit RGBA pixels and saves them through the engine's image writer as TGA or JPEG, and
 * provides value noise. HashNoise gives each integer lattice point a 0..1 value, SmoothNoise
 * blends the four corners around a point, and FractalNoise averages several such layers at halving
 * cell sizes.
 */
#include "mediaimage.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "core/Math.h"
#include "platform/ImageFile.h"

void MediaImage::Set(int x, int y, float r, float g, float b, float a)
{
    // Pixels are row-major, four bytes each; size_t arithmetic keeps large images from overflowing
    // int.
    uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    const float c[4] = {r, g, b, a};
    // Rounds to nearest, so 0.5 becomes 127.5 and then 128.
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
}

bool MediaImage::WriteTga(const std::filesystem::path& path) const
{
    return SaveImageFile(path.string().c_str(), D3DXIFF_TGA, rgba.data(), width, height);
}

bool MediaImage::WriteJpeg(const std::filesystem::path& path) const
{
    return SaveImageFile(path.string().c_str(), D3DXIFF_JPG, rgba.data(), width, height);
}

float HashNoise(int x, int y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The low 16 bits over 65535 reach both 0 and 1 exactly.
    return float((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}

float SmoothNoise(float x, float y, float size, uint32_t seed)
{
    const float fx = x / size, fy = y / size;
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    float tx = fx - float(ix), ty = fy - float(iy);
    // Smoothstep flattens the blend at cell edges; 0.5 stays 0.5, 0.25 becomes 0.15625.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = LerpFloat(HashNoise(ix, iy, seed), HashNoise(ix + 1, iy, seed), tx);
    const float b = LerpFloat(HashNoise(ix, iy + 1, seed), HashNoise(ix + 1, iy + 1, seed), tx);
    return LerpFloat(a, b, ty);
}

float FractalNoise(float x, float y, float size, int octaves, uint32_t seed)
{
    float sum = 0, weight = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave offsets the seed by 101 so layers differ.
        sum += weight * SmoothNoise(x, y, size, seed + uint32_t(i) * 101u);
        total += weight;
        weight *= 0.5f;
        size *= 0.5f;
    }
    // Dividing by the summed weights keeps 0..1, e.g. three octaves divide by 1.75; zero octaves
    // return 0.
    return total > 0 ? sum / total : 0;
}
