// UiImage: the canvas the UI skins and pictures are drawn on. A float RGBA
// image, saved through MediaImage as its 32-bit TGA, painted with
// anti-aliased shapes given as signed distances (negative inside, in pixels),
// and a small stroke alphabet for the lettering of logos, numbers and marks.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct Rgba {
    float r, g, b, a;
};

Rgba Mix(const Rgba& x, const Rgba& y, float t);

// Signed distance from a point (pixel units, y down) to a shape's outline.
using Sdf = std::function<float(float x, float y)>;

class UiImage {
public:
    UiImage(int w, int h);
    Rgba& At(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
    const Rgba& At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
    int Width() const { return w; }
    int Height() const { return h; }

    // Paints the shape over the image, its edge softened over one pixel.
    void Fill(const Sdf& shape, const Rgba& colour);
    // The same, the colour taken at each pixel centre.
    void Fill(const Sdf& shape, const std::function<Rgba(float x, float y)>& colour);
    // A halo outside the shape fading to nothing at radius pixels.
    void Glow(const Sdf& shape, const Rgba& colour, float radius);
    // Copies an image into this one at (x, y), replacing what lies there.
    void Blit(const UiImage& from, int x, int y);
    // Uncompressed 32-bit TGA, top row first, through MediaImage.
    bool Save(const std::filesystem::path& path) const;

private:
    void Over(int x, int y, const Rgba& c, float coverage);
    int w, h;
    std::vector<Rgba> px;
};

using Point = std::pair<float, float>;

Sdf Circle(float cx, float cy, float r);
Sdf Ring(float cx, float cy, float r, float halfWidth);
Sdf RoundBox(float left, float top, float right, float bottom, float radius);
Sdf Segment(float ax, float ay, float bx, float by, float halfWidth);
Sdf Polyline(const std::vector<Point>& points, float halfWidth);
// A closed polygon, filled by the even-odd rule.
Sdf Polygon(const std::vector<Point>& points);
Sdf Union(Sdf a, Sdf b);
Sdf Subtract(Sdf a, Sdf b);
Sdf Offset(Sdf shape, float dx, float dy);

// Lettering from the stroke alphabet (A-Z, 0-9, "-", "?", "!" and the
// space): glyphs are 4 units wide and 6 high, drawn with lines of halfWidth
// pixels; height is the cap height in pixels, gap the space between letters
// in units. The text's top-left corner is (x, y).
Sdf Lettering(const std::string& text, float x, float y, float height, float halfWidth, float gap = 1.5f);
float LetteringWidth(const std::string& text, float height, float gap = 1.5f);
