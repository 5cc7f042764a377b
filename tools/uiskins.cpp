// Each skin is a rounded, bevelled panel: a bright rim, a soft inner glow and
// a dark translucent face, readable over the starfield at 800 x 600. Frames
// are made for nine-slice drawing: everything that is not flat lies inside
// the border width, so the stretched edges and centre stay clean.
#include "uiskins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba Mix(const Rgba& x, const Rgba& y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

class Image {
public:
    Image(int w, int h) : w(w), h(h), px(size_t(w) * size_t(h)) {}
    Rgba& At(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
    const Rgba& At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
    int Width() const { return w; }
    int Height() const { return h; }

    // Uncompressed 32-bit TGA, top row first.
    bool Save(const std::filesystem::path& path) const
    {
        std::ofstream out(path, std::ios::binary);
        const uint8_t header[18] = {0,
                                    0,
                                    2,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    uint8_t(w & 0xFF),
                                    uint8_t(w >> 8),
                                    uint8_t(h & 0xFF),
                                    uint8_t(h >> 8),
                                    32,
                                    0x28};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        for (const Rgba& p : px) {
            const auto byte = [](float v) { return char(uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f))); };
            const char bgra[4] = {byte(p.b), byte(p.g), byte(p.r), byte(p.a)};
            out.write(bgra, 4);
        }
        return bool(out);
    }

private:
    int w, h;
    std::vector<Rgba> px;
};

struct PanelStyle {
    float radius;  // corner rounding in pixels
    Rgba rim;  // the outer line
    Rgba glow;  // just inside the rim
    Rgba face;  // the flat centre
    float glowWidth;
};

// Distance from the pixel centre to the panel's rounded outline, inside > 0.
float Inside(int x, int y, int w, int h, float radius)
{
    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
    const bool cornerX = px < radius || px > float(w) - radius;
    const bool cornerY = py < radius || py > float(h) - radius;
    if (cornerX && cornerY) {
        const float cx = std::clamp(px, radius, float(w) - radius);
        const float cy = std::clamp(py, radius, float(h) - radius);
        return radius - std::hypot(px - cx, py - cy);
    }
    return std::min({px, py, float(w) - px, float(h) - py});
}

Image Panel(int w, int h, const PanelStyle& s)
{
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float d = Inside(x, y, w, h, s.radius);
            Rgba c{0, 0, 0, 0};
            if (d > 0) {
                if (d < 2.0f)
                    c = s.rim;
                else if (d < 2.0f + s.glowWidth)
                    c = Mix(s.glow, s.face, (d - 2.0f) / s.glowWidth);
                else
                    c = s.face;
                if (d < 1.0f) c.a *= d;  // soft outer edge
            }
            img.At(x, y) = c;
        }
    return img;
}

// Copies an image into another at (x, y).
void Blit(Image& to, const Image& from, int x, int y)
{
    for (int j = 0; j < from.Height(); ++j)
        for (int i = 0; i < from.Width(); ++i) to.At(x + i, y + j) = from.At(i, j);
}

// A filled disc or ring of the cell, soft at its edges: coverage of the pixel
// by the band between radii inner and outer around (cx, cy).
float Band(int x, int y, float cx, float cy, float inner, float outer)
{
    const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
    return std::clamp(std::min(outer - d, d - inner) + 0.5f, 0.0f, 1.0f);
}

// Distance from (px, py) to the segment from (ax, ay) to (bx, by).
float Segment(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Check and option cells, 16 x 17: a rimmed box or ring, set with a tick or
// a dot in the rim colour.
Image Cell(bool round, bool set, const Rgba& rim, const Rgba& face)
{
    Image img(16, 17);
    const float cx = 8.0f, cy = 8.5f;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 16; ++x) {
            Rgba c{0, 0, 0, 0};
            if (round) {
                const float disc = Band(x, y, cx, cy, -1.0f, 7.0f);
                const float ring = Band(x, y, cx, cy, 5.5f, 7.0f);
                c = Mix(face, rim, ring);
                c.a = disc * std::max(face.a, ring);
                if (set) c = Mix(c, rim, Band(x, y, cx, cy, -1.0f, 3.0f));
            } else {
                const bool inside = x >= 1 && x <= 14 && y >= 1 && y <= 15;
                const bool edge = inside && (x <= 2 || x >= 13 || y <= 2 || y >= 14);
                if (inside) c = edge ? rim : face;
                if (set && inside && !edge) {
                    // A tick: a short stroke down to the right, a long one up.
                    const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
                    const float d =
                        std::min(Segment(fx, fy, 4.5f, 8.5f, 7.0f, 11.5f), Segment(fx, fy, 7.0f, 11.5f, 11.5f, 4.5f));
                    c = Mix(face, rim, std::clamp(1.6f - d, 0.0f, 1.0f));
                }
            }
            img.At(x, y) = c;
        }
    return img;
}

// The spinner's arrows, 17 x 17: an up and a down triangle.
Image Arrows(const Rgba& colour)
{
    Image img(17, 17);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) {
            const float fx = std::fabs(float(x) + 0.5f - 8.5f);
            const bool up = y >= 3 && y <= 6 && fx <= float(y - 3) + 0.5f;
            const bool down = y >= 10 && y <= 13 && fx <= float(13 - y) + 0.5f;
            img.At(x, y) = up || down ? colour : Rgba{0, 0, 0, 0};
        }
    return img;
}

}  // namespace

bool WriteUiSkins(const std::filesystem::path& folder)
{
    const Rgba rim{0.55f, 0.78f, 1.0f, 1.0f};
    bool ok = true;
    // Form background: 64 x 64 for a trim of 16.
    ok = ok &&
        Panel(64, 64, {10, rim, {0.2f, 0.35f, 0.6f, 0.95f}, {0.04f, 0.06f, 0.13f, 0.92f}, 8})
            .Save(folder / "uiFrame.tga");
    // Buttons: normal, pressed and hover, 128 x 32 for a border of 8.
    ok = ok &&
        Panel(128, 32, {6, rim, {0.2f, 0.32f, 0.55f, 1}, {0.08f, 0.12f, 0.24f, 0.95f}, 5})
            .Save(folder / "uiButton.tga");
    ok = ok &&
        Panel(128, 32, {6, {0.9f, 0.95f, 1, 1}, {0.1f, 0.2f, 0.4f, 1}, {0.2f, 0.36f, 0.62f, 1}, 5})
            .Save(folder / "uiButtonDown.tga");
    ok = ok &&
        Panel(128, 32, {6, {0.8f, 0.92f, 1, 1}, {0.3f, 0.5f, 0.8f, 1}, {0.12f, 0.2f, 0.38f, 0.95f}, 5})
            .Save(folder / "uiButtonHover.tga");
    // Tooltip frame: 64 x 32 with 7-pixel borders.
    ok = ok &&
        Panel(64, 32, {5, rim, {0.15f, 0.22f, 0.35f, 0.95f}, {0.05f, 0.07f, 0.12f, 0.95f}, 3})
            .Save(folder / "uiTooltip.tga");
    // The control skin the forms name as their base control image: check
    // and option cells, the spinner's frame, button column and arrows, and
    // the group-box frame of labels, each at its fixed place.
    Image controls(256, 64);
    const Rgba face{0.06f, 0.09f, 0.18f, 0.95f};
    Blit(controls, Panel(41, 30, {4, rim, {0.15f, 0.25f, 0.45f, 1}, face, 2}), 1, 1);
    Blit(controls, Cell(true, false, rim, face), 43, 3);
    Blit(controls, Cell(true, true, rim, face), 43, 25);
    Blit(controls, Cell(false, false, rim, face), 60, 3);
    Blit(controls, Cell(false, true, rim, face), 60, 25);
    Blit(controls, Panel(16, 17, {3, rim, {0.2f, 0.32f, 0.55f, 1}, {0.1f, 0.16f, 0.3f, 1}, 2}), 77, 46);
    Blit(controls, Arrows({0.85f, 0.93f, 1, 1}), 43, 46);
    Image group = Panel(41, 30, {4, rim, {0, 0, 0, 0}, {0, 0, 0, 0}, 1});
    Blit(controls, group, 130, 1);
    ok = ok && controls.Save(folder / "uiControls.tga");
    // Slider: a slim rounded track and a knob taller than it, centred on it.
    Image bar(128, 16);
    Blit(bar, Panel(128, 8, {4, rim, {0.15f, 0.25f, 0.45f, 1}, face, 1}), 0, 4);
    ok = ok && bar.Save(folder / "uiSliderBar.tga");
    ok = ok &&
        Panel(12, 16, {4, {0.9f, 0.95f, 1, 1}, {0.4f, 0.6f, 0.9f, 1}, {0.25f, 0.4f, 0.7f, 1}, 2})
            .Save(folder / "uiSliderKnob.tga");
    // Focus outline tile: two pixels on, two off.
    Image focus(4, 1);
    for (int x = 0; x < 4; ++x) focus.At(x, 0) = x < 2 ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 0};
    ok = ok && focus.Save(folder / "uiFocus.tga");
    return ok;
}
