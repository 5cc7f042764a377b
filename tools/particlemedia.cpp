// The default particle media: the sprite images drawn by code (a 2 x 2 atlas
// of soft glow, spark, smoke puff and debris, and the glow, spark and smoke
// alone for systems that use one sprite), and the first particle systems,
// written with the engine's own ".kps" writer.
#include "particlemedia.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/Math.h"
#include "effects/Particles.h"
#include "render/RenderTexture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCell = 64;  // pixels a side of one sprite

struct Image {
    int width, height;
    std::vector<uint8_t> rgba;  // top row first
    Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    void Set(int x, int y, float r, float g, float b, float a)
    {
        uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        const float c[4] = {r, g, b, a};
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
    }
};

// A small deterministic hash noise in 0..1.
float Noise(int x, int y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}

// Value noise smoothed over cells of the given size.
float SmoothNoise(float x, float y, float size, uint32_t seed)
{
    const float fx = x / size, fy = y / size;
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const float tx = fx - float(ix), ty = fy - float(iy);
    const float a = LerpFloat(Noise(ix, iy, seed), Noise(ix + 1, iy, seed), tx);
    const float b = LerpFloat(Noise(ix, iy + 1, seed), Noise(ix + 1, iy + 1, seed), tx);
    return LerpFloat(a, b, ty);
}

using Sprite = void (*)(float x, float y, float out[4]);  // x, y in -1..1

void Glow(float x, float y, float out[4])
{
    const float r = std::sqrt(x * x + y * y);
    const float a = std::pow(std::max(0.0f, 1.0f - r), 2.2f);
    out[0] = out[1] = out[2] = 1.0f;
    out[3] = a;
}

void Spark(float x, float y, float out[4])
{
    // A bright core with a long horizontal and a short vertical streak.
    const float core = std::pow(std::max(0.0f, 1.0f - std::sqrt(x * x + y * y) * 2.5f), 1.5f);
    const float h = std::max(0.0f, 1.0f - std::fabs(x)) * std::exp(-y * y * 400.0f);
    const float v = std::max(0.0f, 1.0f - std::fabs(y) * 1.8f) * std::exp(-x * x * 600.0f);
    out[0] = out[1] = out[2] = 1.0f;
    out[3] = std::min(1.0f, core + h + 0.6f * v);
}

void Smoke(float x, float y, float out[4])
{
    const float px = (x + 1.0f) * 32.0f, py = (y + 1.0f) * 32.0f;
    const float n = 0.55f * SmoothNoise(px, py, 16.0f, 3) + 0.3f * SmoothNoise(px, py, 8.0f, 5) +
        0.15f * SmoothNoise(px, py, 4.0f, 9);
    const float r = std::sqrt(x * x + y * y) + (n - 0.5f) * 0.5f;
    const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
    const float shade = 0.75f + 0.25f * n;
    out[0] = out[1] = out[2] = shade;
    out[3] = a * a * 0.8f;
}

void Debris(float x, float y, float out[4])
{
    // An irregular chunk: a polygon radius that wobbles with the angle.
    const float angle = std::atan2(y, x);
    const float edge = 0.55f + 0.12f * std::sin(angle * 3.0f + 0.7f) + 0.08f * std::sin(angle * 5.0f + 2.1f);
    const float r = std::sqrt(x * x + y * y);
    const float lit = 0.55f + 0.35f * (-x * 0.6f - y * 0.8f);
    out[0] = lit * 0.8f;
    out[1] = lit * 0.75f;
    out[2] = lit * 0.7f;
    out[3] = std::clamp((edge - r) * 24.0f, 0.0f, 1.0f);
}

void DrawSprite(Image& image, int left, int top, Sprite sprite)
{
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            float c[4];
            sprite((float(x) + 0.5f) / kCell * 2.0f - 1.0f, (float(y) + 0.5f) / kCell * 2.0f - 1.0f, c);
            image.Set(left + x, top + y, c[0], c[1], c[2], c[3]);
        }
}

// Uncompressed 32-bit TGA, top row first.
bool WriteTga(const fs::path& path, const Image& image)
{
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = char(image.width & 0xFF);
    bytes[13] = char(image.width >> 8);
    bytes[14] = char(image.height & 0xFF);
    bytes[15] = char(image.height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        bytes += {char(image.rgba[i + 2]), char(image.rgba[i + 1]), char(image.rgba[i]), char(image.rgba[i + 3])};
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out);
}

bool WriteSprite(const fs::path& path, Sprite sprite)
{
    Image image(kCell, kCell);
    DrawSprite(image, 0, 0, sprite);
    return WriteTga(path, image);
}

// A system in code: the texture is named only (the writer stores its name).
struct SystemSpec {
    const char* file;
    const char* texture;
    int texGrid, emit, play, space, max;
    float partEnd, sysEnd, rateValue;
};

std::vector<ParticleKey> ThreeKeys(float a, float b, float c, float end)
{
    std::vector<ParticleKey> keys = StraightParticleKeys(a, c, end);
    const float mid = end * 0.5f, dt = end / 6.0f;
    keys.insert(keys.begin() + 1, ParticleKey{mid, b, b, b, {-dt, 0}, {dt, 0}, 1});
    keys[0].rightTangent[0] = dt;
    keys[0].rightTangent[1] = (b - a) / 3.0f;
    keys[2].leftTangent[0] = -dt;
    keys[2].leftTangent[1] = (b - c) / 3.0f;
    return keys;
}

bool WriteSystem(const fs::path& folder, const SystemSpec& spec,
                 const std::vector<std::pair<int, std::vector<ParticleKey>>>& curves)
{
    Particles p(nullptr, new RenderTexture(spec.texture, nullptr, nullptr, 0, 4, 0), spec.file);
    ParticleSettings& s = *p.GetSettings();
    s.texGrid = spec.texGrid;
    s.emit = spec.emit;
    s.play = spec.play;
    s.space = spec.space;
    s.partEnd = spec.partEnd;
    s.sysEnd = spec.sysEnd;
    p.SetMax(spec.max);
    if (spec.emit == 0) p.SetSystemCurve(0, StraightSystemKeys(spec.rateValue, spec.rateValue, spec.sysEnd));
    for (const auto& [index, keys] : curves) p.SetParticleCurve(index, keys, 10, 0);
    // The bounds cover where the particles can reach.
    BoundingVolume& b = p.GetBounds();
    b.radius = 6.0f;
    b.box = {{4, 4, 4}, {-4, -4, -4}};
    return p.SaveTo((folder / spec.file).string().c_str());
}

}  // namespace

bool WriteParticleMedia(const fs::path& folder)
{
    Image atlas(kCell * 2, kCell * 2);
    DrawSprite(atlas, 0, 0, Glow);
    DrawSprite(atlas, kCell, 0, Spark);
    DrawSprite(atlas, 0, kCell, Smoke);
    DrawSprite(atlas, kCell, kCell, Debris);
    bool ok = WriteTga(folder / "VTParticleAtlas.tga", atlas);
    ok = ok && WriteSprite(folder / "VTGlow.tga", Glow);
    ok = ok && WriteSprite(folder / "VTSpark.tga", Spark);
    ok = ok && WriteSprite(folder / "VTSmoke.tga", Smoke);
    if (!ok) return false;

    // Positions are random bands about 0, so every particle takes its own
    // direction; colours, alpha and scale run over each particle's life.
    const float e = 1.2f;
    ok = ok &&
        WriteSystem(folder, {"VTExplosion.kps", "VTParticleAtlas.tga", 1, 1, 0, 1, 48, e, 3.0f, 0},
                    {{0, StraightParticleKeys(0, 0, e, 4.0f)},
                     {1, StraightParticleKeys(0, 1.0f, e, 3.0f)},
                     {2, StraightParticleKeys(0, 0, e, 4.0f)},
                     {4, StraightParticleKeys(0.9f, 0.25f, e)},
                     {5, StraightParticleKeys(0.5f, 0.05f, e)},
                     {6, StraightParticleKeys(1.0f, 0.0f, e)},
                     {7, StraightParticleKeys(0.5f, 1.6f, e, 0.2f)},
                     {8, StraightParticleKeys(0.5f, 1.6f, e, 0.2f)},
                     {9, StraightParticleKeys(0, 0, e, 3.0f)}});
    const float smoke = 1.5f;
    ok = ok &&
        WriteSystem(folder, {"VTSmokeTrail.kps", "VTSmoke.tga", 0, 0, 1, 1, 96, smoke, 3.0f, 5.0f},
                    {{1, StraightParticleKeys(0, 0.6f, smoke, 0.2f)},
                     {3, StraightParticleKeys(0.7f, 0.5f, smoke)},
                     {4, StraightParticleKeys(0.7f, 0.5f, smoke)},
                     {5, StraightParticleKeys(0.7f, 0.55f, smoke)},
                     {6, StraightParticleKeys(0.55f, 0.0f, smoke)},
                     {7, StraightParticleKeys(0.25f, 1.1f, smoke, 0.1f)},
                     {8, StraightParticleKeys(0.25f, 1.1f, smoke, 0.1f)},
                     {9, StraightParticleKeys(0, 1.5f, smoke, 1.5f)}});
    const float flame = 0.45f;
    ok = ok &&
        WriteSystem(folder, {"VTEngineFlame.kps", "VTGlow.tga", 0, 0, 1, 0, 48, flame, 3.0f, 6.0f},
                    {{0, StraightParticleKeys(0, 0, flame, 0.12f)},
                     {1, StraightParticleKeys(0, 0, flame, 0.12f)},
                     {2, StraightParticleKeys(0, -2.6f, flame, 0.3f)},
                     {4, StraightParticleKeys(0.85f, 0.3f, flame)},
                     {5, StraightParticleKeys(0.45f, 0.05f, flame)},
                     {6, StraightParticleKeys(0.95f, 0.0f, flame)},
                     {7, StraightParticleKeys(0.7f, 0.2f, flame, 0.08f)},
                     {8, StraightParticleKeys(0.7f, 0.2f, flame, 0.08f)}});
    const float spark = 0.6f;
    ok = ok &&
        WriteSystem(folder, {"VTSparks.kps", "VTSpark.tga", 0, 1, 0, 1, 24, spark, 3.0f, 0},
                    {{0, StraightParticleKeys(0, 0, spark, 3.0f)},
                     {1, StraightParticleKeys(0, 1.0f, spark, 1.5f)},
                     {2, StraightParticleKeys(0, 0, spark, 3.0f)},
                     {4, StraightParticleKeys(0.9f, 0.5f, spark)},
                     {5, StraightParticleKeys(0.5f, 0.1f, spark)},
                     {6, StraightParticleKeys(1.0f, 0.0f, spark)},
                     {7, StraightParticleKeys(0.35f, 0.15f, spark)},
                     {8, StraightParticleKeys(0.12f, 0.06f, spark)},
                     {9, StraightParticleKeys(0, 0, spark, 3.14f)}});
    const float glint = 0.8f;
    ok = ok &&
        WriteSystem(folder, {"VTGlint.kps", "VTSpark.tga", 0, 0, 1, 0, 8, glint, 3.0f, 0.5f},
                    {{4, StraightParticleKeys(0.9f, 0.8f, glint)},
                     {5, StraightParticleKeys(0.4f, 0.3f, glint)},
                     {6, ThreeKeys(0.0f, 1.0f, 0.0f, glint)},
                     {7, ThreeKeys(0.0f, 0.7f, 0.0f, glint)},
                     {8, ThreeKeys(0.0f, 0.7f, 0.0f, glint)},
                     {9, StraightParticleKeys(0.0f, 1.6f, glint)}});
    if (!ok) std::fprintf(stderr, "mediagen: particle media not written\n");
    return ok;
}
