// The pictures keep to the game's colours: the player's things in cool blue
// and white, currency gold, the multiplier green, enemies red. Line art sits
// on transparent ground so that the buttons and panels behind it show, and
// the pictures the game tints (the mission pictures) are light enough for
// the tint to read.
#include "uipictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "uiimage.h"

namespace {

constexpr float kPi = 3.14159265f;

// The shared palette, with each Rgba given as red, green, blue and alpha. kHalo and kShadow are
// translucent so they blend with what lies under them; the rest are opaque.
const Rgba kRim{0.55f, 0.78f, 1.0f, 1.0f};
const Rgba kWhite{0.92f, 0.96f, 1.0f, 1.0f};
const Rgba kBlue{0.35f, 0.55f, 1.0f, 1.0f};
const Rgba kHalo{0.4f, 0.65f, 1.0f, 0.55f};
const Rgba kGold{1.0f, 0.8f, 0.25f, 1.0f};
const Rgba kGreen{0.4f, 1.0f, 0.45f, 1.0f};
const Rgba kRed{1.0f, 0.3f, 0.25f, 1.0f};
const Rgba kOrange{1.0f, 0.6f, 0.2f, 1.0f};
const Rgba kShadow{0.0f, 0.0f, 0.02f, 0.8f};

// Multiplies only the colour channels by k and replaces alpha rather than scaling it. For example,
// Scaled(tint, 0.22f, 1) is a darkened, opaque tint, and Scaled(kWhite, 1, 0.5f) is the same white
// at half opacity.
Rgba Scaled(const Rgba& c, float k, float alpha) { return {c.r * k, c.g * k, c.b * k, alpha}; }

// Draws a shape with a soft halo behind it.
void Lit(UiImage& img, const Sdf& shape, const Rgba& colour, const Rgba& halo, float radius)
{
    // The halo goes down first so that the shape is painted over it rather than under it.
    img.Glow(shape, halo, radius);
    img.Fill(shape, colour);
}

// A star of n points around (cx, cy), the first pointing up.
Sdf Star(float cx, float cy, float outer, float inner, int n = 5)
{
    // The outline alternates outer and inner radii over 2n vertices spaced pi/n apart, starting at
    // -pi/2, which points up because y grows downward. With n = 5 that gives ten vertices 36
    // degrees apart; with n = 4, eight vertices 45 degrees apart.
    std::vector<Point> points;
    for (int i = 0; i < 2 * n; ++i) {
        const float r = i % 2 ? inner : outer;
        const float a = -kPi / 2 + float(i) * kPi / float(n);
        points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return Polygon(points);
}

// The player's dart seen from above, fitting a box of size s at (x, y), its
// nose up, turned clockwise by angle radians about the box's centre.
Sdf Dart(float x, float y, float s, float angle = 0)
{
    // The dart's outline in a unit box: nose at the top centre, wing tips low at either side, and
    // a notch at 0.62 between them.
    std::vector<Point> points = {{0.5f, 0}, {0.95f, 0.85f}, {0.5f, 0.62f}, {0.05f, 0.85f}};
    const float c = std::cos(angle), n = std::sin(angle);
    for (auto& [u, v] : points) {
        // Each vertex is rotated about the unit box's centre (0.5, 0.5), then scaled by s and
        // moved to (x, y). With y down, a positive angle turns it clockwise on screen. For
        // example, at angle 0.83 the nose (0.5, 0) moves to about (0.87, 0.16).
        const float du = u - 0.5f, dv = v - 0.5f;
        u = x + (0.5f + du * c - dv * n) * s;
        v = y + (0.5f + du * n + dv * c) * s;
    }
    return Polygon(points);
}

// A chevron pointing up, w wide, its tip at (cx, top).
Sdf Chevron(float cx, float top, float w, float halfWidth)
{
    // The arms fall w/2 below the tip on either side. For example, Chevron(6, 8, 8, ...) runs
    // through (2, 12), (6, 8) and (10, 12).
    return Polyline({{cx - w / 2, top + w / 2}, {cx, top}, {cx + w / 2, top + w / 2}}, halfWidth);
}

// A small deterministic generator, independent of the C library.
struct Random {
    uint32_t state;
    float Next()  // 0..1
    {
        // Unsigned arithmetic wraps modulo 2^32, so the same seed always gives the same sequence.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so dividing by 2^24 gives values from 0 up to, but
        // never reaching, 1.
        return float(state >> 8) / float(1u << 24);
    }
};

// ---------------------------------------------------------------------------
// Splash

UiImage Logo()
{
    UiImage img(512, 128);
    const std::string name = "VANTREL";
    const float height = 64, width = LetteringWidth(name, height, 1.8f);
    // The name is centred across the 512 columns. With a top of 22 and a cap height of 64, the
    // letters end at row 86, clear of the rule at row 110.
    const float x = (512 - width) / 2, y = 22;
    const Sdf letters = Lettering(name, x, y, height, 4.5f, 1.8f);
    img.Glow(letters, {0.3f, 0.55f, 1.0f, 0.6f}, 14);
    // The mix factor runs from 0 on the letters' top row to 1 on their bottom row, clamped outside
    // that band, so the colour shifts from kWhite toward kRim down the letters.
    img.Fill(letters, [&](float, float py) { return Mix(kWhite, kRim, std::clamp((py - y) / height, 0.0f, 1.0f)); });
    // A rule under the name with the ship's dart in its middle.
    img.Fill(Union(Segment(x, 110, 230, 110, 1.0f), Segment(282, 110, x + width, 110, 1.0f)), [&](float px, float) {
        // Alpha ramps from 0 to 1 over 60 pixels inward from each end of the name's span, so the
        // rule is exactly as wide as the lettering.
        const float fade = std::clamp(std::min(px - x, x + width - px) / 60.0f, 0.0f, 1.0f);
        return Rgba{kRim.r, kRim.g, kRim.b, fade};
    });
    Lit(img, Dart(244, 96, 24), kWhite, kHalo, 6);
    return img;
}

UiImage PublisherMark()
{
    UiImage img(256, 64);
    // A ringed planet beside the name.
    Lit(img, Circle(30, 32, 11), kBlue, kHalo, 6);
    img.Fill(Circle(27, 29, 6), Scaled(kWhite, 1, 0.5f));
    img.Fill(Subtract(Ring(30, 32, 17, 1.2f), Circle(30, 32, 11.5f)), kRim);
    // Cap height 20 from row 22 puts the name's middle on row 32, level with the planet's centre.
    const Sdf name = Lettering("QUENMIRE", 60, 22, 20, 1.7f);
    Lit(img, name, kWhite, kHalo, 5);
    return img;
}

UiImage DemoBanner()
{
    UiImage img(512, 40);
    const std::string text = "DEMO - CLICK TO PLAY";
    const float height = 16, width = LetteringWidth(text, height);
    const float x = (512 - width) / 2;
    // The text spans rows 12 to 28, so its middle is row 20, the row of the side lines.
    Lit(img, Lettering(text, x, 12, height, 1.6f), kWhite, kHalo, 6);
    const auto line = [&](float from, float to) {
        img.Fill(Segment(from, 20, to, 20, 0.8f), [&](float px, float) {
            // The fade is measured from the image's margins at 8 and 504, not from the text, over
            // 80 pixels. The lines stop 14 pixels short of the text on each side.
            const float fade = std::clamp(std::min(px - 8, 504 - px) / 80.0f, 0.0f, 1.0f);
            return Rgba{kRim.r, kRim.g, kRim.b, fade};
        });
    };
    line(8, x - 14);
    line(x + width + 14, 504);
    return img;
}

// ---------------------------------------------------------------------------
// Campaign

// Ten sector tints, one for each group of three missions.
const Rgba kSectorTints[10] = {
    {0.35f, 0.5f, 1.0f, 1},  {0.3f, 0.8f, 0.9f, 1},    {0.6f, 0.45f, 1.0f, 1}, {0.9f, 0.6f, 0.4f, 1},
    {0.4f, 0.85f, 0.5f, 1},  {0.95f, 0.45f, 0.65f, 1}, {0.5f, 0.65f, 0.9f, 1}, {0.85f, 0.75f, 0.4f, 1},
    {0.5f, 0.45f, 0.95f, 1}, {0.95f, 0.4f, 0.35f, 1},
};

// A 96 x 64 view of the mission's sector: its tint, a planet, stars and the
// mission's number.
UiImage MissionPicture(int mission)
{
    UiImage img(96, 64);
    // Missions 1 to 3 take tint 0 and missions 28 to 30 take tint 9, so mission must be from 1 to
    // 30 to stay inside the ten-entry table.
    const Rgba tint = kSectorTints[(mission - 1) / 3];
    // Each mission seeds its own generator, so its layout is the same every run. Every Next()
    // below advances the same sequence, so adding or reordering a draw moves everything drawn
    // after it.
    Random random{uint32_t(mission) * 7919u + 17u};
    img.Fill(RoundBox(0, 0, 96, 64, 4),
             [&](float, float y) { return Mix(Scaled(tint, 0.22f, 1), Scaled(tint, 0.08f, 1), y / 64.0f); });
    const float nx = 10 + random.Next() * 76, ny = 8 + random.Next() * 48;
    img.Glow(Circle(nx, ny, 4), Scaled(tint, 0.8f, 0.35f), 30);
    for (int i = 0; i < 16; ++i) {
        // Each star consumes four draws from the generator: position x, position y, radius, then
        // alpha.
        const float sx = 3 + random.Next() * 90, sy = 3 + random.Next() * 58;
        img.Fill(Circle(sx, sy, 0.45f + random.Next() * 0.5f), {1, 1, 1, 0.45f + random.Next() * 0.55f});
    }
    // The planet's radius falls between 9 and 19, and its centre between 20 and 60 across and
    // between 18 and 42 down.
    const float pr = 9 + random.Next() * 10;
    const float px = 20 + random.Next() * 40, py = 18 + random.Next() * 24;
    img.Fill(Circle(px, py, pr), [&](float x, float y) {
        // Brightness falls off with distance from a light point 0.45 radii up and left of the
        // centre. At the light point lit is 1. At the centre, hypot(0.45, 0.45) / 1.7 is about
        // 0.37, so lit is about 0.63. Near the lower-right edge lit is close to 0.
        const float lit =
            std::clamp(1.0f - std::hypot((x - px) / pr + 0.45f, (y - py) / pr + 0.45f) / 1.7f, 0.0f, 1.0f);
        return Mix(Scaled(tint, 0.25f, 1), Mix(tint, kWhite, 0.45f), lit);
    });
    if (mission % 2 == 0) {
        // A ring seen at a slant: a flattened ellipse, kept off the planet's face above its middle.
        const float rr = pr * 1.7f, flat = 0.3f;
        const Sdf ring = [=](float x, float y) {
            // Dividing the vertical offset by 0.3 squashes the circle of radius rr into an ellipse
            // 0.3 as tall. Scaling the distance back by 0.3 and subtracting 0.7 gives a thin band.
            return (std::fabs(std::hypot(x - px, (y - py) / flat) - rr)) * flat - 0.7f;
        };
        // The cut is the planet's disk only on rows above its centre and returns 1 (outside)
        // below. The ring is therefore hidden behind the planet's upper half and drawn across its
        // lower half.
        img.Fill(Subtract(ring, [=](float x, float y) { return y < py ? std::hypot(x - px, y - py) - pr : 1.0f; }),
                 Mix(tint, kWhite, 0.6f));
    }
    char number[4];
    // Two digits with a zero pad: mission 7 becomes "07". Four bytes hold up to three digits and
    // the terminator.
    std::snprintf(number, sizeof number, "%02d", mission);
    const float nw = LetteringWidth(number, 14);
    // The shadow is drawn one pixel right and down of the white number. The number's right edge
    // sits 7 pixels from the picture's right side, and its top sits at row 43.
    img.Fill(Lettering(number, 96 - 7 - nw + 1, 64 - 7 - 14 + 1, 14, 1.4f), kShadow);
    img.Fill(Lettering(number, 96 - 7 - nw, 64 - 7 - 14, 14, 1.4f), kWhite);
    // The rim is drawn last so that it lies over the planet, the ring and the stars at the
    // picture's edge.
    img.Fill(Subtract(RoundBox(0, 0, 96, 64, 4), RoundBox(1.2f, 1.2f, 94.8f, 62.8f, 3)), Scaled(kRim, 1, 0.85f));
    return img;
}

// The glowing frame around the chosen mission: 14 pixels wider than the
// picture on each side and 18 taller, as the campaign screen places it.
UiImage Highlight()
{
    // 124 is 96 plus 2 times 14, and 100 is 64 plus 2 times 18. The frame's outer box starts 6
    // pixels in, so the 6-pixel glow fades out right at the image's border.
    UiImage img(124, 100);
    const Sdf ring = Subtract(RoundBox(6, 8, 118, 92, 9), RoundBox(8.5f, 10.5f, 115.5f, 89.5f, 7));
    Lit(img, ring, kWhite, {0.45f, 0.7f, 1.0f, 0.7f}, 6);
    return img;
}

// ---------------------------------------------------------------------------
// Head-up display

UiImage LifeIcon()
{
    UiImage img(24, 24);
    Lit(img, Dart(3, 2, 18), kWhite, kHalo, 3);
    // A smaller dart is drawn inside the large one; both have their noses on column 12, giving a
    // two-tone ship.
    img.Fill(Dart(8, 9, 8), kBlue);
    return img;
}

UiImage BombIcon()
{
    UiImage img(24, 24);
    Lit(img, Circle(11, 13, 6.5f), kBlue, kHalo, 3);
    img.Fill(Circle(9, 11, 2.5f), Scaled(kWhite, 1, 0.8f));
    // The fuse runs up and right from the body to (19, 4), where a four-pointed spark sits at (20,
    // 4).
    img.Fill(Polyline({{15, 8}, {17, 5}, {19, 4}}, 1.0f), kWhite);
    img.Fill(Star(20, 4, 3.5f, 1.2f, 4), kWhite);
    return img;
}

UiImage UpgradeIcon(int i)
{
    UiImage img(28, 28);
    Sdf shape;
    // Cases 1 to 4 are drawn explicitly. Any other value falls to the rings, so the caller's 5
    // shows the repulse blast.
    switch (i) {
    case 1:  // twin shots
        shape = Union(Segment(10, 6, 10, 13, 1.8f), Segment(18, 6, 18, 13, 1.8f));
        shape = Union(shape, Union(Segment(10, 17, 10, 22, 1.8f), Segment(18, 17, 18, 22, 1.8f)));
        break;
    case 2:  // a laser beam
        shape = Union(Segment(14, 3, 14, 25, 1.6f), Circle(14, 23, 3.2f));
        break;
    case 3:  // a missile
        shape = Union(Polygon({{14, 3}, {17, 8}, {17, 20}, {11, 20}, {11, 8}}),
                      Polygon({{11, 16}, {7, 23}, {21, 23}, {17, 16}}));
        break;
    case 4:  // a sidewinder's curve
        shape = Union(Polyline({{6, 24}, {7, 16}, {11, 10}, {17, 7}}, 1.6f), Polygon({{15, 3}, {23, 6}, {17, 11}}));
        break;
    default:  // the repulse blast's rings
        shape = Union(Circle(14, 14, 3.5f), Union(Ring(14, 14, 8, 1.2f), Ring(14, 14, 12, 1.0f)));
        break;
    }
    Lit(img, shape, kWhite, kHalo, 4);
    return img;
}

UiImage UpgradePip()
{
    UiImage img(12, 28);
    // The two chevrons' tips are 6 pixels apart (rows 8 and 14), and their arms reach rows 12 and
    // 18.
    Lit(img, Union(Chevron(6, 8, 8, 1.3f), Chevron(6, 14, 8, 1.3f)), kWhite, kHalo, 3);
    return img;
}

UiImage MultiplierIcon()
{
    UiImage img(24, 24);
    Lit(img, Polygon({{12, 2}, {21, 12}, {12, 22}, {3, 12}}), kGreen, {0.3f, 1, 0.4f, 0.5f}, 3);
    img.Fill(Polygon({{12, 5}, {16, 10}, {12, 12}, {8, 10}}), {0.85f, 1, 0.85f, 0.8f});
    return img;
}

UiImage MusicNextIcon()
{
    UiImage img(24, 24);
    const Sdf shape = Union(Union(Polygon({{3, 5}, {11, 12}, {3, 19}}), Polygon({{11, 5}, {19, 12}, {11, 19}})),
                            RoundBox(19, 5, 22, 19, 0.5f));
    Lit(img, shape, kWhite, kHalo, 3);
    return img;
}

// The bar the weapon progress picture cuts: bright at its leading edge.
UiImage ProgressBar()
{
    UiImage img(128, 8);
    // The box is inset half a pixel so that its softened edge stays inside the 128 x 8 image. The
    // mix factor grows from 0 at the left to 1 at the right.
    img.Fill(RoundBox(0.5f, 0.5f, 127.5f, 7.5f, 3), [](float x, float) {
        return Mix(Rgba{0.2f, 0.4f, 0.9f, 0.9f}, kWhite, x / 128.0f);
    });
    return img;
}

// ---------------------------------------------------------------------------
// Achievements: 40 x 40 line art laid over the achievement buttons.

UiImage AchievementIcon(int i)
{
    UiImage img(40, 40);
    Sdf shape;
    // Indexes 0 to 8 are drawn explicitly; any other index, including the caller's 9, draws the
    // gauge.
    switch (i) {
    case 0:  // three stars: the highest score
        shape = Union(Star(20, 13, 9, 3.6f), Union(Star(10, 28, 8, 3.2f), Star(30, 28, 8, 3.2f)));
        break;
    case 1: shape = Union(Star(12, 20, 9, 3.6f), Star(28, 20, 9, 3.6f)); break;
    case 2: shape = Star(20, 21, 14, 5.6f); break;
    case 3:  // bosses: a crosshair on a large hull
        // The hull is an outline: a hexagon with a smaller hexagon removed, leaving walls about 3
        // pixels thick. The crosshair's ring and ticks are added on top of it.
        shape =
            Union(Subtract(Polygon({{20, 6}, {32, 13}, {32, 27}, {20, 34}, {8, 27}, {8, 13}}),
                           Polygon({{20, 9}, {29, 14.5f}, {29, 25.5f}, {20, 31}, {11, 25.5f}, {11, 14.5f}})),
                  Union(Ring(20, 20, 6, 1.2f), Union(Segment(20, 11, 20, 16, 1.2f), Segment(20, 24, 20, 29, 1.2f))));
        shape = Union(shape, Union(Segment(11, 20, 16, 20, 1.2f), Segment(24, 20, 29, 20, 1.2f)));
        break;
    case 4:  // the whole campaign: a planet and a tick
        shape = Union(Ring(17, 21, 11, 1.5f), Polyline({{16, 21}, {21, 27}, {34, 8}}, 2.2f));
        break;
    case 5:  // hidden
        shape = Union(Ring(20, 20, 15, 1.5f), Lettering("?", 15, 11, 18, 2.0f));
        break;
    case 6:  // patience: an hourglass
        // Only the upper triangle is hollowed out, so the top bulb is an outline while the bottom
        // bulb stays solid.
        shape = Union(Subtract(Polygon({{10, 6}, {30, 6}, {20, 20}, {30, 34}, {10, 34}, {20, 20}}),
                               Polygon({{14, 9}, {26, 9}, {20, 17}})),
                      Union(Segment(8, 5, 32, 5, 1.3f), Segment(8, 35, 32, 35, 1.3f)));
        break;
    case 7:  // survivor: a shield
        shape = Subtract(Polygon({{20, 4}, {33, 9}, {31, 24}, {20, 36}, {9, 24}, {7, 9}}),
                         Polygon({{20, 8}, {29.5f, 11.5f}, {28, 23}, {20, 32}, {12, 23}, {10.5f, 11.5f}}));
        // The dart's box, 12 wide starting at (14, 13), keeps it inside the shield's inner
        // outline.
        shape = Union(shape, Dart(14, 13, 12));
        break;
    case 8:  // the whole upgrade ladder
        shape = Union(Union(Chevron(20, 5, 22, 1.8f), Chevron(20, 13, 22, 1.8f)),
                      Union(Chevron(20, 21, 22, 1.8f), Chevron(20, 29, 22, 1.8f)));
        break;
    default:  // no boost: a gauge with its needle low
        shape = Union(Polyline({{6, 28}, {8, 18}, {13, 11}, {20, 8}, {27, 11}, {32, 18}, {34, 28}}, 1.5f),
                      Union(Segment(20, 27, 11, 22, 1.6f), Circle(20, 27, 3)));
        break;
    }
    Lit(img, shape, kWhite, kHalo, 4);
    return img;
}

// ---------------------------------------------------------------------------
// Tips: 96 x 96 pictures, one shown with each in-game tip.

// A mouse seen from above with one button lit (0 left, 1 right, -1 none).
void Mouse(UiImage& img, float cx, float top, int lit)
{
    // The body is 30 wide and 44 tall. The buttons are the part above row top + 15.
    const Sdf body = RoundBox(cx - 15, top, cx + 15, top + 44, 14);
    img.Fill(body, {0.08f, 0.12f, 0.24f, 0.95f});
    // The lit button fills that side's quarter above the split line. A lit value other than 0 or 1
    // lights neither button.
    if (lit == 0)
        img.Fill(
            Polygon(
                {{cx - 14, top + 15}, {cx - 1, top + 15}, {cx - 1, top + 1}, {cx - 8, top + 2}, {cx - 13, top + 7}}),
            kBlue);
    if (lit == 1)
        img.Fill(
            Polygon(
                {{cx + 14, top + 15}, {cx + 1, top + 15}, {cx + 1, top + 1}, {cx + 8, top + 2}, {cx + 13, top + 7}}),
            kBlue);
    // The 1.5-pixel rim and the dividing lines come after the lit button so that they are drawn
    // over its edges.
    img.Fill(Subtract(body, RoundBox(cx - 13.5f, top + 1.5f, cx + 13.5f, top + 42.5f, 12.5f)), kRim);
    img.Fill(Union(Segment(cx, top, cx, top + 15, 0.8f), Segment(cx - 15, top + 15, cx + 15, top + 15, 0.8f)), kRim);
}

UiImage TipPicture(const std::string& name)
{
    UiImage img(96, 96);
    // Names are compared exactly. Any name not matched here, "Enemy" among them, draws the enemy
    // picture.
    if (name == "Aim") {
        Lit(img, Dart(12, 52, 30, 0.83f), kWhite, kHalo, 4);
        for (int i = 0; i < 4; ++i) {
            const float t = 0.25f + 0.17f * float(i);
            // With the nose near (38, 57), the dots run from about (38.5, 52.5) toward the
            // crosshair at (70, 24), stopping at t = 0.76.
            img.Fill(Circle(28 + (70 - 28) * t, 62 + (24 - 62) * t, 1.6f), kRim);
        }
        Lit(img, Union(Ring(70, 24, 10, 1.4f), Union(Segment(70, 8, 70, 18, 1.3f), Segment(70, 30, 70, 40, 1.3f))),
            kWhite, kHalo, 4);
        img.Fill(Union(Segment(54, 24, 64, 24, 1.3f), Segment(76, 24, 86, 24, 1.3f)), kWhite);
    } else if (name == "Fire") {
        Mouse(img, 48, 44, 0);
        for (int i = 0; i < 3; ++i)
            Lit(img, Segment(30 + 18 * float(i), 10, 30 + 18 * float(i), 24, 2.0f), kWhite, kHalo, 4);
    } else if (name == "Boost") {
        Mouse(img, 48, 44, 1);
        Lit(img, Dart(36, 4, 24), kWhite, kHalo, 4);
        img.Fill(Union(Chevron(48, 30, 14, 1.5f), Chevron(48, 36, 14, 1.5f)), Scaled(kRim, 1, 0.8f));
    } else if (name == "Bomb") {
        for (int i = 0; i < 3; ++i)
            img.Fill(Ring(48, 50, 18 + 10 * float(i), 1.5f - 0.3f * float(i)),
                     Scaled(kRim, 1, 0.9f - 0.25f * float(i)));
        Lit(img, Circle(48, 50, 11), kBlue, kHalo, 6);
        img.Fill(Circle(44, 46, 4), Scaled(kWhite, 1, 0.8f));
    } else if (name == "Currency") {
        Lit(img, Circle(48, 50, 22), kGold, {1, 0.8f, 0.3f, 0.5f}, 8);
        img.Fill(Ring(48, 50, 16, 1.5f), {1, 0.95f, 0.6f, 1});
        img.Fill(Polygon({{48, 40}, {56, 50}, {48, 60}, {40, 50}}), {1, 0.95f, 0.7f, 1});
        img.Fill(Star(72, 24, 9, 2, 4), {1, 1, 0.85f, 1});
    } else if (name == "Multiplier") {
        Lit(img, Polygon({{34, 24}, {56, 48}, {34, 72}, {12, 48}}), kGreen, {0.3f, 1, 0.4f, 0.5f}, 6);
        Lit(img, Lettering("X2", 50, 38, 22, 2.4f), kWhite, {0.3f, 1, 0.4f, 0.5f}, 5);
    } else if (name == "Upgrade") {
        for (int i = 0; i < 3; ++i) Lit(img, Chevron(48, 14 + 20 * float(i), 40, 3), kWhite, kHalo, 5);
    } else if (name == "Pause") {
        img.Fill(Ring(48, 40, 26, 2), kRim);
        Lit(img, Union(RoundBox(36, 26, 44, 54, 1.5f), RoundBox(52, 26, 60, 54, 1.5f)), kWhite, kHalo, 4);
        Lit(img, Lettering("ESC", 33, 76, 12, 1.4f), kWhite, kHalo, 3);
    } else if (name == "Wrap") {
        img.Fill(Subtract(RoundBox(16, 16, 80, 80, 4), RoundBox(18, 18, 78, 78, 3)), Scaled(kRim, 1, 0.8f));
        // Two arrows point right: one reaches the right edge at 92 to 95, and the other starts at
        // the left edge at 2.
        Lit(img, Union(Segment(60, 48, 92, 48, 2), Polygon({{86, 41}, {95, 48}, {86, 55}})), kWhite, kHalo, 4);
        Lit(img, Union(Segment(2, 48, 34, 48, 2), Polygon({{28, 41}, {37, 48}, {28, 55}})), kWhite, kHalo, 4);
    } else {  // an enemy and its shots: red is hostile
        // The hull's nose is its lowest point at (48, 70), and its shots fall below it.
        const Sdf hull = Polygon({{48, 70}, {70, 38}, {58, 44}, {48, 30}, {38, 44}, {26, 38}});
        Lit(img, hull, kRed, {1, 0.3f, 0.2f, 0.5f}, 5);
        for (int i = 0; i < 2; ++i)
            Lit(img, Segment(40 + 16 * float(i), 78, 40 + 16 * float(i), 90, 2), kOrange, {1, 0.5f, 0.2f, 0.5f}, 4);
    }
    return img;
}

}  // namespace

bool WriteUiPictures(const std::filesystem::path& folder)
{
    bool ok = true;
    // After a save fails, ok is false and the && skips every later Save call. The images are still
    // built, but nothing more is written, and the function returns false.
    const auto save = [&](const UiImage& image, const std::string& name) { ok = ok && image.Save(folder / name); };
    save(Logo(), "uiLogo.tga");
    save(PublisherMark(), "uiPublisher.tga");
    save(DemoBanner(), "uiDemo.tga");
    for (int m = 1; m <= 30; ++m) {
        char name[32];
        // Missions are numbered from 01 in the names. The achievements below are numbered from 01
        // too, even though their indexes start at 0.
        std::snprintf(name, sizeof name, "uiMission%02d.tga", m);
        save(MissionPicture(m), name);
    }
    save(Highlight(), "uiHighlight.tga");
    save(LifeIcon(), "uiLife.tga");
    save(BombIcon(), "uiBomb.tga");
    for (int i = 1; i <= 5; ++i) save(UpgradeIcon(i), "uiUpgrade" + std::to_string(i) + ".tga");
    save(UpgradePip(), "uiUpgradePip.tga");
    save(MultiplierIcon(), "uiMultiplier.tga");
    save(MusicNextIcon(), "uiMusicNext.tga");
    save(ProgressBar(), "uiProgress.tga");
    for (int i = 0; i < 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "uiAchieve%02d.tga", i + 1);
        save(AchievementIcon(i), name);
    }
    for (const char* tip :
         {"Aim", "Fire", "Boost", "Bomb", "Currency", "Multiplier", "Upgrade", "Pause", "Wrap", "Enemy"})
        save(TipPicture(tip), std::string("uiTip") + tip + ".tga");
    return ok;
}
