/*
 * Draws UI artwork into a float RGBA image from signed distance functions and saves it as a TGA.
 * Each Sdf returns a distance in pixels, negative inside and positive outside. Circle, Ring,
 * RoundBox, Segment, Polyline and Polygon are the primitives, and Union, Subtract and Offset
 * combine them. Lettering builds one shape from a stroke alphabet. Fill turns distance into
 * antialiased coverage at each pixel centre and Glow turns it into a fading halo; both blend
 * through Over, which keeps straight, unpremultiplied alpha.
 */
#include "uiimage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "mediaimage.h"

// Per-channel linear blend: t = 0 gives x and t = 1 gives y; t is not clamped, so values outside
// 0..1 extrapolate.
Rgba Mix(const Rgba& x, const Rgba& y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Pixels start fully transparent black; the count is multiplied in size_t rather than int.
UiImage::UiImage(int w, int h) : w(w), h(h), px(size_t(w) * size_t(h), Rgba{0, 0, 0, 0}) {}

// Straight-alpha "over": the colour covers coverage of the pixel.
void UiImage::Over(int x, int y, const Rgba& c, float coverage)
{
    // The effective alpha is clamped to 0..1, and zero leaves the pixel exactly as it was.
    const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a <= 0) return;
    Rgba& d = At(x, y);
    // Straight-alpha compositing: the colours are weighted by their alphas, then divided by the
    // new alpha. For example, white at a = 0.5 over opaque black gives out = 1 and r = 0.5.
    const float out = a + d.a * (1 - a);
    if (out <= 0) return;
    d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
    d.a = out;
}

void UiImage::Fill(const Sdf& shape, const Rgba& colour)
{
    // A solid fill is the gradient form with a constant colour.
    Fill(shape, [&](float, float) { return colour; });
}

void UiImage::Fill(const Sdf& shape, const std::function<Rgba(float x, float y)>& colour)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Sampling at pixel centres passes the colour function the same coordinates the shape
            // sees.
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            // This gives a one-pixel antialias ramp: distance -0.5 or less is fully covered, +0.5
            // or more is untouched, and an exact edge (0) gets half.
            const float coverage = std::clamp(0.5f - shape(cx, cy), 0.0f, 1.0f);
            if (coverage > 0) Over(x, y, colour(cx, cy), coverage);
        }
}

void UiImage::Glow(const Sdf& shape, const Rgba& colour, float radius)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Inside the shape the distance clamps to 0, so the interior gets full glow. Outside,
            // t falls linearly to zero at radius and is squared; with radius 8 and d = 4, coverage
            // is 0.25. The radius must be above zero.
            const float d = std::max(shape(float(x) + 0.5f, float(y) + 0.5f), 0.0f);
            const float t = std::clamp(1.0f - d / radius, 0.0f, 1.0f);
            if (t > 0) Over(x, y, colour, t * t);
        }
}

void UiImage::Blit(const UiImage& from, int x, int y)
{
    // Pixels are copied, not blended, so transparent pixels of from replace what lay beneath them.
    for (int j = 0; j < from.Height(); ++j)
        for (int i = 0; i < from.Width(); ++i) At(x + i, y + j) = from.At(i, j);
}

bool UiImage::Save(const std::filesystem::path& path) const
{
    MediaImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba& p = At(x, y);
            image.Set(x, y, p.r, p.g, p.b, p.a);
        }
    // Fully transparent pixels are written as zero, so that the bytes do not
    // depend on colours nobody sees.
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        if (image.rgba[i + 3] == 0) std::fill_n(&image.rgba[i], 3, uint8_t(0));
    return image.WriteTga(path);
}

namespace {

// Projects p onto the segment and clamps t to 0..1, so the ends are round. A zero-length segment
// measures to a. For example, (2,1) against (0,0)-(4,0) gives t = 0.5 and distance 1.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    const float t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The stroke alphabet on a 4 x 6 grid, y down; each glyph a list of polylines.
using Strokes = std::vector<std::vector<Point>>;

// Glyphs span x 0..4 and y 0..6. Q, R and 0 reuse the strokes of O and P. The dots of ? and ! are
// 0.1-long strokes that render as round dots. The space has no strokes, so it takes a slot but
// draws nothing.
const std::map<char, Strokes>& Alphabet()
{
    static const Strokes O = {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}};
    static const Strokes P = {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}};
    static const std::map<char, Strokes> glyphs = {
        {'A', {{{0, 6}, {2, 0}, {4, 6}}, {{0.7f, 4}, {3.3f, 4}}}},
        {'B', {{{0, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}}}},
        {'C', {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}}}},
        {'D', {{{0, 0}, {0, 6}, {3, 6}, {4, 5}, {4, 1}, {3, 0}, {0, 0}}}},
        {'E', {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}},
        {'F', {{{4, 0}, {0, 0}, {0, 6}}, {{0, 3}, {3, 3}}}},
        {'G', {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3}, {2, 3}}}},
        {'H', {{{0, 0}, {0, 6}}, {{4, 0}, {4, 6}}, {{0, 3}, {4, 3}}}},
        {'I', {{{2, 0}, {2, 6}}, {{1, 0}, {3, 0}}, {{1, 6}, {3, 6}}}},
        {'J', {{{4, 0}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}},
        {'K', {{{0, 0}, {0, 6}}, {{4, 0}, {0, 3.5f}}, {{1.3f, 2.7f}, {4, 6}}}},
        {'L', {{{0, 0}, {0, 6}, {4, 6}}}},
        {'M', {{{0, 6}, {0, 0}, {2, 3}, {4, 0}, {4, 6}}}},
        {'N', {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}},
        {'O', O},
        {'P', P},
        {'Q', {O[0], {{2.5f, 4.5f}, {4, 6}}}},
        {'R', {P[0], {{2, 3}, {4, 6}}}},
        {'S', {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}},
        {'T', {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}},
        {'U', {{{0, 0}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 0}}}},
        {'V', {{{0, 0}, {2, 6}, {4, 0}}}},
        {'W', {{{0, 0}, {1, 6}, {2, 3}, {3, 6}, {4, 0}}}},
        {'X', {{{0, 0}, {4, 6}}, {{4, 0}, {0, 6}}}},
        {'Y', {{{0, 0}, {2, 3}, {4, 0}}, {{2, 3}, {2, 6}}}},
        {'Z', {{{0, 0}, {4, 0}, {0, 6}, {4, 6}}}},
        {'0', O},
        {'1', {{{1, 1}, {2, 0}, {2, 6}}, {{1, 6}, {3, 6}}}},
        {'2', {{{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2}, {0, 6}, {4, 6}}}},
        {'3',
         {{{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {1, 6}, {0, 5}},
          {{1.5f, 3}, {3, 3}}}},
        {'4', {{{3, 6}, {3, 0}, {0, 4}, {4, 4}}}},
        {'5', {{{4, 0}, {0, 0}, {0, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {0, 6}}}},
        {'6', {{{3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 4}, {3, 3}, {0, 3}}}},
        {'7', {{{0, 0}, {4, 0}, {1.5f, 6}}}},
        {'8',
         {{{1, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {1, 3}, {0, 2}, {0, 1}, {1, 0}},
          {{1, 3}, {0, 4}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 4}, {3, 3}}}},
        {'9', {{{4, 3}, {1, 3}, {0, 2}, {0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}}}},
        {'-', {{{0.5f, 3}, {3.5f, 3}}}},
        {'?', {{{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2}, {2, 3.5f}, {2, 4.3f}}, {{2, 5.9f}, {2, 6}}}},
        {'!', {{{2, 0}, {2, 4.3f}}, {{2, 5.9f}, {2, 6}}}},
        {' ', {}},
    };
    return glyphs;
}

}  // namespace

Sdf Circle(float cx, float cy, float r)
{
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

// This is the distance from the circle of radius r, so the ring is a band 2 * halfWidth wide
// centred on it.
Sdf Ring(float cx, float cy, float r, float halfWidth)
{
    return [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - halfWidth; };
}

Sdf RoundBox(float left, float top, float right, float bottom, float radius)
{
    const float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
    // hx and hy are the half-extents of the box shrunk by radius; the rounding is added back by
    // subtracting radius. For the box 0,0,10,10 with radius 2, the centre gives qx = qy = -3 and a
    // result of -5.
    const float hx = (right - left) * 0.5f - radius, hy = (bottom - top) * 0.5f - radius;
    return [=](float x, float y) {
        const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        // The first term is the distance outside the shrunk box; the second is the negative depth
        // inside it.
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Sdf Segment(float ax, float ay, float bx, float by, float halfWidth)
{
    return [=](float x, float y) { return SegmentDistance(x, y, ax, ay, bx, by) - halfWidth; };
}

// The result is the nearest of consecutive segments. A single point gives a round dot, and an
// empty list stays at 1e9, which is never covered.
Sdf Polyline(const std::vector<Point>& points, float halfWidth)
{
    return [=](float x, float y) {
        float d = 1e9f;
        for (size_t i = 1; i < points.size(); ++i)
            d = std::min(
                d, SegmentDistance(x, y, points[i - 1].first, points[i - 1].second, points[i].first, points[i].second));
        if (points.size() == 1) d = std::hypot(x - points[0].first, y - points[0].second);
        return d - halfWidth;
    };
}

Sdf Polygon(const std::vector<Point>& points)
{
    return [=](float x, float y) {
        float d = 1e9f;
        bool inside = false;
        // j starts at the last point, so the closing edge is included. Even-odd crossings of a ray
        // towards +x decide the sign, and the nearest edge gives the magnitude.
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const auto [xi, yi] = points[i];
            const auto [xj, yj] = points[j];
            d = std::min(d, SegmentDistance(x, y, xi, yi, xj, yj));
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
        return inside ? -d : d;
    };
}

Sdf Union(Sdf a, Sdf b)
{
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

Sdf Subtract(Sdf a, Sdf b)
{
    // The result keeps a only where the point lies outside b.
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

Sdf Offset(Sdf shape, float dx, float dy)
{
    // The shape moves by (dx, dy) because it is sampled back at x - dx, y - dy.
    return [shape = std::move(shape), dx, dy](float x, float y) { return shape(x - dx, y - dy); };
}

float LetteringWidth(const std::string& text, float height, float gap)
{
    if (text.empty()) return 0;
    // Each glyph is 4 units plus gap, and the trailing gap is dropped; a unit is height / 6. For
    // example, "AB" at height 12 with gap 1 gives (10 - 1) * 2 = 18 pixels.
    return (float(text.size()) * (4 + gap) - gap) * height / 6.0f;
}

Sdf Lettering(const std::string& text, float x, float y, float height, float halfWidth, float gap)
{
    // All strokes of the text in pixels, with their bounds for a quick reject.
    const float unit = height / 6.0f;
    std::vector<std::vector<Point>> lines;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto found = Alphabet().find(text[i]);
        // Characters outside the alphabet, such as lower case, draw nothing, but they keep their
        // slot because left is computed from i.
        if (found == Alphabet().end()) continue;
        const float left = x + float(i) * (4 + gap) * unit;
        for (const auto& stroke : found->second) {
            std::vector<Point> line;
            for (const auto& [u, v] : stroke) line.push_back({left + u * unit, y + v * unit});
            lines.push_back(std::move(line));
        }
    }
    // The stroke extents never leave x..right and y..bottom.
    const float reach = halfWidth + 2;
    const float right = x + LetteringWidth(text, height, gap), bottom = y + height;
    return [=](float px, float py) {
        // Past this margin every stroke edge is at least 66 pixels away. The constant 64 then
        // still gives Fill no coverage and Glow nothing for any radius up to 64, without scanning
        // the strokes.
        if (px < x - reach - 64 || px > right + reach + 64 || py < y - reach - 64 || py > bottom + reach + 64)
            return 64.0f;
        float d = 1e9f;
        for (const auto& line : lines)
            for (size_t i = 1; i < line.size(); ++i)
                d = std::min(
                    d, SegmentDistance(px, py, line[i - 1].first, line[i - 1].second, line[i].first, line[i].second));
        return d - halfWidth;
    };
}
