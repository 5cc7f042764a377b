// Backdrop recipes.
//   $size width height                 of every backdrop
//   $stars count                       small stars on every backdrop
//   $background "file.jpg" { $tint r g b; $glow r g b; $seed n;
//                            $nebula strength; $also "folder" }
// The base is the tint, dimmed; the nebula blends tint and glow in clouds
// of value noise; the stars are small soft dots, most of them faint, so
// that everything the game draws reads over the picture.
#include "backgroundmedia.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Math.h"
#include "mediaimage.h"
#include "recipe.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

float SmoothStep(float a, float b, float x)
{
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The clouds vary slowly: they are worked out on a grid a quarter of the
// picture's size and spread over it.
constexpr int kCloudStep = 4;

std::vector<Rgb> Nebula(int width, int height, const D3DXVECTOR3& tint, const D3DXVECTOR3& glow, float strength,
                        uint32_t seed)
{
    const int cw = width / kCloudStep + 2, ch = height / kCloudStep + 2;
    std::vector<Rgb> grid(size_t(cw) * size_t(ch));
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            const float fx = float(x * kCloudStep), fy = float(y * kCloudStep);
            const float body = FractalNoise(fx, fy, 320, 5, seed);
            const float mix = FractalNoise(fx, fy, 200, 3, seed + 17);
            const float lanes = FractalNoise(fx, fy, 90, 3, seed + 31);
            // Broad faint haze, denser clouds, and dark lanes cut through them.
            const float cloud = (0.35f * SmoothStep(0.3f, 0.7f, body) + 0.65f * SmoothStep(0.5f, 0.85f, body)) *
                (0.55f + 0.45f * SmoothStep(0.35f, 0.65f, lanes));
            const float k = cloud * strength;
            const float m = SmoothStep(0.35f, 0.75f, mix);
            grid[size_t(y) * size_t(cw) + size_t(x)] = {
                k * LerpFloat(tint.x, glow.x, m), k * LerpFloat(tint.y, glow.y, m), k * LerpFloat(tint.z, glow.z, m)};
        }
    std::vector<Rgb> out(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int gx = x / kCloudStep, gy = y / kCloudStep;
            const float tx = float(x % kCloudStep) / kCloudStep, ty = float(y % kCloudStep) / kCloudStep;
            const Rgb& a = grid[size_t(gy) * size_t(cw) + size_t(gx)];
            const Rgb& b = grid[size_t(gy) * size_t(cw) + size_t(gx) + 1];
            const Rgb& c = grid[size_t(gy + 1) * size_t(cw) + size_t(gx)];
            const Rgb& d = grid[size_t(gy + 1) * size_t(cw) + size_t(gx) + 1];
            auto blend = [&](float Rgb::*channel) {
                return LerpFloat(LerpFloat(a.*channel, b.*channel, tx), LerpFloat(c.*channel, d.*channel, tx), ty);
            };
            out[size_t(y) * size_t(width) + size_t(x)] = {blend(&Rgb::r), blend(&Rgb::g), blend(&Rgb::b)};
        }
    return out;
}

// A soft dot added at (cx, cy) with the given radius in pixels.
void Star(std::vector<Rgb>& picture, int width, int height, float cx, float cy, float radius, const Rgb& colour)
{
    const int reach = int(std::ceil(radius * 3));
    for (int y = int(cy) - reach; y <= int(cy) + reach; ++y)
        for (int x = int(cx) - reach; x <= int(cx) + reach; ++x) {
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            const float k = std::exp(-(dx * dx + dy * dy) / (radius * radius));
            Rgb& p = picture[size_t(y) * size_t(width) + size_t(x)];
            p = {p.r + colour.r * k, p.g + colour.g * k, p.b + colour.b * k};
        }
}

bool WriteBackground(const RecipeBlock& b, int width, int height, int stars, const fs::path& folder)
{
    const D3DXVECTOR3 tint = b.Vector("$tint", {0.2f, 0.3f, 0.6f});
    const D3DXVECTOR3 glow = b.Vector("$glow", tint);
    const uint32_t seed = uint32_t(b.Int("$seed", 1));
    std::vector<Rgb> picture = Nebula(width, height, tint, glow, b.Float("$nebula", 0.5f), seed);
    // A dim floor of the tint, a little lighter toward the top.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float k = 0.05f + 0.03f * (1.0f - float(y) / float(height));
            Rgb& p = picture[size_t(y) * size_t(width) + size_t(x)];
            p = {p.r + tint.x * k, p.g + tint.y * k, p.b + tint.z * k};
        }
    Lcg random(seed * 7919u + 1u);
    for (int i = 0; i < stars; ++i) {
        const float x = random.Range(0, float(width)), y = random.Range(0, float(height));
        // Most stars are faint pin-pricks; one in forty is a brighter one with a halo.
        const bool bright = random.Next() < 0.025f;
        const float level = bright ? random.Range(0.55f, 0.8f) : 0.12f + 0.35f * std::pow(random.Next(), 3.0f);
        const float warmth = random.Range(-1, 1);
        const Rgb colour{level * (0.9f + 0.1f * warmth), level * 0.93f, level * (0.95f - 0.1f * warmth)};
        Star(picture, width, height, x, y, bright ? 0.9f : random.Range(0.45f, 0.7f), colour);
        if (bright) Star(picture, width, height, x, y, 3.0f, {colour.r * 0.12f, colour.g * 0.12f, colour.b * 0.14f});
    }
    // A grain of a step or so hides the blocks JPEG makes of dark, smooth clouds.
    MediaImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb& p = picture[size_t(y) * size_t(width) + size_t(x)];
            const float grain = (HashNoise(x, y, seed + 99) - 0.5f) * (2.5f / 255.0f);
            image.Set(x, y, p.r + grain, p.g + grain, p.b + grain, 1);
        }
    bool ok = image.WriteJpeg(folder / b.GetName());
    for (const RecipeEntry* also : b.FindAll("$also")) {
        const fs::path other = folder / (also->values.empty() ? std::string() : also->values[0]);
        std::error_code ec;
        fs::create_directories(other, ec);
        ok = ok && !ec && image.WriteJpeg(other / b.GetName());
    }
    return ok;
}

}  // namespace

bool WriteBackgroundMedia(const fs::path& recipe, const fs::path& folder)
{
    int width = 0, height = 0, stars = 0;
    auto size = [&](const Recipe& r) {
        const RecipeBlock& top = r.GetTop();
        width = top.Int("$size", 1024, 0);
        height = top.Int("$size", 768, 1);
        stars = top.Int("$stars", 800);
        if (width >= 16 && height >= 16 && width <= 4096 && height <= 4096) return true;
        top.Fail("$size must lie within 16 and 4096");
        return false;
    };
    return MakeFromRecipe(
        recipe, "mediagen: backdrops", size,
        {{"$background", [&](const RecipeBlock& b) { return WriteBackground(b, width, height, stars, folder); }}});
}
