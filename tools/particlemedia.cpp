// Particle recipes.
//   $atlas "file.tga" { $cell pixels; four $sprite blocks }   a 2 x 2 sprite atlas
//     $sprite { $core amount width; $ring amount radius width; $rays amount count
//               sharpness; $puff amount; $seed n }   white, shaped by its alpha
//   $system "file.kps" { ... }
//     $texture "file"  $texgrid n  $emit continuous|burst|explicit  $play 0|1
//     $space 0|1|2  $axis 0|1  $max n  $life seconds  $cycle seconds
//     $rate perSecond [perSecondAtEnd]  $bounds radius  $sharedseed
//     (whether a system plays from the start is the loader's choice: its
//     constructor's flag overrides the file's)
//     particle curves over each particle's life: $posX $posY $posZ $red $green
//     $blue $alpha $scaleX $scaleY $scale (both scales) $rot, each a list of
//     values spread evenly over the life, or "fraction:value" pairs, and an
//     optional last "~band" for the random band around them.
#include "particlemedia.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "effects/Particles.h"
#include "mediaimage.h"
#include "recipe.h"
#include "render/RenderTexture.h"

namespace fs = std::filesystem;

namespace {

struct SpriteShape {
    float core = 0, coreWidth = 0.3f;
    float ring = 0, ringRadius = 0.7f, ringWidth = 0.08f;
    float rays = 0, rayCount = 6, raySharpness = 8;
    float puff = 0;
    uint32_t seed = 1;
};

// Alpha of a sprite at (x, y) in -1..1: the parts added, faded out before
// the cell's edge so that neighbouring cells never bleed in.
float SpriteAlpha(const SpriteShape& s, float x, float y)
{
    const float r = std::sqrt(x * x + y * y);
    const float angle = std::atan2(y, x);
    float a = s.core * std::exp(-(r / s.coreWidth) * (r / s.coreWidth));
    const float dr = (r - s.ringRadius) / s.ringWidth;
    a += s.ring * std::exp(-dr * dr);
    if (s.rays > 0) {
        const float spoke = std::pow(std::fabs(std::cos(angle * s.rayCount * 0.5f)), s.raySharpness);
        a += s.rays * spoke * std::max(0.0f, 1.0f - r) * std::max(0.0f, 1.0f - r);
    }
    if (s.puff > 0) {
        const float px = (x + 1) * 32, py = (y + 1) * 32;
        const float n = FractalNoise(px, py, 16, 3, s.seed);
        a += s.puff * std::clamp(1.0f - r * 1.25f + (n - 0.5f) * 0.6f, 0.0f, 1.0f);
    }
    const float edge = std::clamp((0.98f - r) / 0.12f, 0.0f, 1.0f);
    return std::clamp(a, 0.0f, 1.0f) * edge;
}

SpriteShape ReadSprite(const RecipeBlock& b)
{
    SpriteShape s;
    s.core = b.Float("$core", 0, 0);
    s.coreWidth = b.Float("$core", s.coreWidth, 1);
    s.ring = b.Float("$ring", 0, 0);
    s.ringRadius = b.Float("$ring", s.ringRadius, 1);
    s.ringWidth = b.Float("$ring", s.ringWidth, 2);
    s.rays = b.Float("$rays", 0, 0);
    s.rayCount = b.Float("$rays", s.rayCount, 1);
    s.raySharpness = b.Float("$rays", s.raySharpness, 2);
    s.puff = b.Float("$puff", 0);
    s.seed = uint32_t(b.Int("$seed", 1));
    return s;
}

bool WriteAtlas(const RecipeBlock& atlas, const fs::path& folder)
{
    const int cell = atlas.Int("$cell", 64);
    std::vector<SpriteShape> sprites;
    for (const RecipeBlock& b : atlas.GetBlocks()) {
        if (b.GetKind() != "$sprite") {
            b.Fail("an atlas holds $sprite blocks only");
            return false;
        }
        sprites.push_back(ReadSprite(b));
    }
    if (sprites.size() != 4 || cell < 8 || cell > 512) {
        atlas.Fail("an atlas is four $sprite blocks of 8 to 512 pixels");
        return false;
    }
    MediaImage image(cell * 2, cell * 2);
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                const float fx = (float(x) + 0.5f) / float(cell) * 2 - 1, fy = (float(y) + 0.5f) / float(cell) * 2 - 1;
                image.Set((i % 2) * cell + x, (i / 2) * cell + y, 1, 1, 1, SpriteAlpha(sprites[size_t(i)], fx, fy));
            }
    return image.WriteTga(folder / atlas.GetName());
}

// The keys of a particle curve: straight segments between the points given,
// all spread evenly over the life or all placed at fractions of it.
std::vector<ParticleKey> CurveKeys(const RecipeBlock& system, const RecipeEntry& entry, float life)
{
    std::vector<std::pair<float, float>> points;
    float band = 0;
    size_t placed = 0;
    for (size_t i = 0; i < entry.values.size(); ++i) {
        const std::string& v = entry.values[i];
        const size_t colon = v.find(':');
        float time = 0, value = 0;
        bool ok = true;
        if (v[0] == '~') {
            ok = ParseRecipeNumber(v.substr(1), band);
            band = std::fabs(band);
        } else if (colon == std::string::npos) {
            ok = ParseRecipeNumber(v, value);
            points.push_back({0, value});
        } else {
            ok = ParseRecipeNumber(v.substr(0, colon), time) && ParseRecipeNumber(v.substr(colon + 1), value);
            points.push_back({time * life, value});
            ++placed;
        }
        if (!ok) {
            system.Fail(entry.key + ": \"" + v + "\" is not a value, fraction:value or ~band", &entry);
            return {};
        }
    }
    if (placed && placed != points.size()) {
        system.Fail(entry.key + ": either every point has its time or none has", &entry);
        return {};
    }
    if (points.size() == 1) points.push_back(points[0]);
    if (points.size() < 2) {
        system.Fail(entry.key + " needs a value", &entry);
        return {};
    }
    if (!placed)
        for (size_t i = 0; i < points.size(); ++i) points[i].first = life * float(i) / float(points.size() - 1);
    points.front().first = 0;
    points.back().first = life;
    std::vector<ParticleKey> keys;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto [t, v] = points[i];
        if (i > 0 && !(t > points[i - 1].first)) {
            system.Fail(entry.key + ": times must rise", &entry);
            return {};
        }
        ParticleKey k{t, v, v + band, v - band, {0, 0}, {0, 0}, 2};
        if (i > 0) {
            k.leftTangent[0] = (points[i - 1].first - t) / 3;
            k.leftTangent[1] = (points[i - 1].second - v) / 3;
        }
        if (i + 1 < points.size()) {
            k.rightTangent[0] = (points[i + 1].first - t) / 3;
            k.rightTangent[1] = (points[i + 1].second - v) / 3;
        }
        keys.push_back(k);
    }
    return keys;
}

constexpr const char* kCurveKeys[10] = {"$posX", "$posY",  "$posZ",   "$red",    "$green",
                                        "$blue", "$alpha", "$scaleX", "$scaleY", "$rot"};

int EmitMode(const RecipeBlock& system)
{
    const std::string emit = system.Text("$emit", "continuous");
    if (emit == "continuous") return 0;
    if (emit == "burst") return 1;
    if (emit == "explicit") return 2;
    system.Fail("$emit is continuous, burst or explicit");
    return 0;
}

bool WriteSystem(const RecipeBlock& system, const fs::path& folder)
{
    const std::string texture = system.Text("$texture", "");
    // The texture is named only: the system's folder holds it.
    Particles p(nullptr, new RenderTexture(texture.c_str(), nullptr, nullptr, 0, 4, 0), system.GetName().c_str());
    ParticleSettings& s = *p.GetSettings();
    s.texGrid = system.Int("$texgrid", 0);
    s.emit = EmitMode(system);
    s.play = system.Int("$play", 1);
    s.space = system.Int("$space", 0);
    s.axis = system.Int("$axis", 0);
    s.partEnd = system.Float("$life", 1.0f);
    s.sysEnd = system.Float("$cycle", 3.0f);
    p.SetMax(system.Int("$max", 16));
    const std::vector<float> rate = system.Floats("$rate");
    if (!rate.empty())
        p.SetSystemCurve(0, StraightSystemKeys(rate[0] / 10, (rate.size() > 1 ? rate[1] : rate[0]) / 10, s.sysEnd));
    const int32_t shared = system.Has("$sharedseed") ? 1 : 0;
    auto curve = [&](int i, const RecipeEntry& e) {
        std::vector<ParticleKey> keys = CurveKeys(system, e, s.partEnd);
        if (!keys.empty()) p.SetParticleCurve(i, keys, 10, shared);
    };
    for (int i = 0; i < 10; ++i)
        if (const RecipeEntry* e = system.Find(kCurveKeys[i])) curve(i, *e);
    if (const RecipeEntry* e = system.Find("$scale"))
        for (int i : {7, 8}) curve(i, *e);
    // The bounds hold everywhere the particles reach, around the node.
    const float reach = system.Float("$bounds", 4.0f);
    BoundingVolume& b = p.GetBounds();
    b.radius = reach * std::numbers::sqrt3_v<float>;
    b.box = {{reach, reach, reach}, {-reach, -reach, -reach}};
    return p.SaveTo((folder / system.GetName()).string().c_str());
}

}  // namespace

bool WriteParticleMedia(const fs::path& recipe, const fs::path& folder)
{
    return MakeFromRecipe(recipe, "mediagen: particles", nullptr,
                          {{"$atlas", [&](const RecipeBlock& b) { return WriteAtlas(b, folder); }},
                           {"$system", [&](const RecipeBlock& b) { return WriteSystem(b, folder); }}});
}
