// Each skin is a rounded panel: a thin pale-blue rim, a soft inner glow and
// a dark translucent face, readable over the starfield at 800 x 600. Frames
// are made for nine-slice drawing: everything that is not flat lies inside
// the border width, so the stretched edges and centre stay clean.
#include "uiskins.h"

#include <algorithm>
#include <cmath>

#include "uiimage.h"

namespace {

const Rgba kRim{0.55f, 0.78f, 1.0f, 1.0f};
const Rgba kBright{0.85f, 0.93f, 1.0f, 1.0f};
const Rgba kFace{0.06f, 0.09f, 0.18f, 0.95f};
const Rgba kClear{0, 0, 0, 0};

struct PanelStyle {
    float radius;  // corner rounding in pixels
    Rgba rim;  // the outer line
    Rgba glow;  // just inside the rim
    Rgba face;  // the flat centre
    float glowWidth;
    float rimWidth = 2.0f;
};

// Distance from the pixel centre to the panel's rounded outline, inside > 0.
float Inside(int x, int y, int w, int h, float radius)
{
    return -RoundBox(0, 0, float(w), float(h), radius)(float(x) + 0.5f, float(y) + 0.5f);
}

UiImage Panel(int w, int h, const PanelStyle& s)
{
    UiImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float d = Inside(x, y, w, h, s.radius);
            Rgba c = kClear;
            if (d > 0) {
                if (d < s.rimWidth)
                    c = s.rim;
                else if (d < s.rimWidth + s.glowWidth)
                    c = Mix(s.glow, s.face, (d - s.rimWidth) / s.glowWidth);
                else
                    c = s.face;
                if (d < 1.0f) c.a *= d;  // soft outer edge
            }
            img.At(x, y) = c;
        }
    return img;
}

// Check and option cells, 16 x 17: a rimmed box or ring, set with a tick or
// a dot in the rim colour.
UiImage Cell(bool round, bool set)
{
    UiImage img(16, 17);
    const float cx = 8.0f, cy = 8.5f;
    if (round) {
        img.Fill(Circle(cx, cy, 7.0f), kFace);
        img.Fill(Ring(cx, cy, 6.25f, 0.75f), kRim);
        if (set) img.Fill(Circle(cx, cy, 3.0f), kRim);
    } else {
        img.Fill(RoundBox(1, 1, 15, 16, 0.5f), kFace);
        img.Fill(Subtract(RoundBox(1, 1, 15, 16, 0.5f), RoundBox(3, 3, 13, 14, 0.5f)), kRim);
        // A tick: a short stroke down to the right, a long one up.
        if (set) img.Fill(Polyline({{4.5f, 8.5f}, {7.0f, 11.5f}, {11.5f, 4.5f}}, 1.1f), kRim);
    }
    return img;
}

// A triangle pointing up or down, centred in a w x h cell.
Sdf Arrowhead(float cx, float cy, float half, bool up)
{
    const float s = up ? -1.0f : 1.0f;
    return Polygon(
        {{cx - half, cy - s * half * 0.55f}, {cx + half, cy - s * half * 0.55f}, {cx, cy + s * half * 0.6f}});
}

// The spinner's arrows, 17 x 17: an up and a down triangle.
UiImage SpinnerArrows()
{
    UiImage img(17, 17);
    img.Fill(Arrowhead(8.5f, 5.0f, 3.5f, true), kBright);
    img.Fill(Arrowhead(8.5f, 12.0f, 3.5f, false), kBright);
    return img;
}

// A scroll arrow, 16 x 17: a small rimmed button holding a triangle.
UiImage ScrollArrow(bool up)
{
    UiImage img = Panel(16, 17, {3, kRim, {0.2f, 0.32f, 0.55f, 1}, {0.1f, 0.16f, 0.3f, 1}, 2, 1.0f});
    img.Fill(Arrowhead(8.0f, 8.5f, 4.0f, up), kBright);
    return img;
}

// The scroll bar's pieces at their places in the control skin: arrows, a
// dark groove for the track, a rounded thumb cut into top cap, stretched
// middle and bottom cap, and a ridged grip laid over the thumb's middle.
void ScrollBarPieces(UiImage& skin)
{
    skin.Blit(ScrollArrow(true), 94, 3);
    skin.Blit(ScrollArrow(false), 94, 46);
    UiImage track(16, 24);
    track.Fill(RoundBox(4, -2, 12, 26, 0.0f), {0.02f, 0.04f, 0.09f, 0.9f});
    track.Fill(Subtract(RoundBox(4, -2, 12, 26, 0), RoundBox(5, -2, 11, 26, 0)), {0.25f, 0.38f, 0.6f, 1});
    skin.Blit(track, 94, 21);
    // The thumb spans rows 3 to 43; its rounding stays within the 4-row caps
    // so that the stretched middle is the same on every row.
    UiImage thumb(16, 41);
    thumb.Fill(RoundBox(2, 0, 14, 41, 3.5f), {0.22f, 0.36f, 0.62f, 1});
    thumb.Fill(Subtract(RoundBox(2, 0, 14, 41, 3.5f), RoundBox(3, 1, 13, 40, 2.5f)), kRim);
    skin.Blit(thumb, 111, 3);
    UiImage grip(16, 14);
    for (float y : {4.5f, 7.5f, 10.5f}) grip.Fill(Segment(5, y, 11, y, 0.5f), kBright);
    skin.Blit(grip, 111, 49);
}

}  // namespace

bool WriteUiSkins(const std::filesystem::path& folder)
{
    bool ok = true;
    const auto save = [&](const UiImage& image, const char* name) { ok = ok && image.Save(folder / name); };
    // Form backgrounds: the load screen's frame (64 x 64 for a trim of 16)
    // and the menus' panel, thinner and more translucent (trim 12).
    save(Panel(64, 64, {10, kRim, {0.2f, 0.35f, 0.6f, 0.95f}, {0.04f, 0.06f, 0.13f, 0.92f}, 8}), "uiFrame.tga");
    save(Panel(64, 64, {7, kRim, {0.12f, 0.22f, 0.42f, 0.85f}, {0.02f, 0.04f, 0.10f, 0.80f}, 5, 1.5f}), "uiPanel.tga");
    // The dialogs' and the pause screen's panel: the menus' look, opaque, so
    // that nothing under it (a tip, the pause screen's buttons) is read
    // through it.
    save(Panel(64, 64, {7, kRim, {0.12f, 0.22f, 0.42f, 1.0f}, {0.02f, 0.04f, 0.10f, 1.0f}, 5, 1.5f}), "uiDialog.tga");
    // Buttons: normal, pressed and hover, 128 x 32 for a border of 8.
    save(Panel(128, 32, {6, kRim, {0.2f, 0.32f, 0.55f, 1}, {0.08f, 0.12f, 0.24f, 0.95f}, 5}), "uiButton.tga");
    save(Panel(128, 32, {6, {0.9f, 0.95f, 1, 1}, {0.1f, 0.2f, 0.4f, 1}, {0.2f, 0.36f, 0.62f, 1}, 5}),
         "uiButtonDown.tga");
    save(Panel(128, 32, {6, {0.8f, 0.92f, 1, 1}, {0.3f, 0.5f, 0.8f, 1}, {0.12f, 0.2f, 0.38f, 0.95f}, 5}),
         "uiButtonHover.tga");
    // Tooltip frame: 64 x 32 with 7-pixel borders.
    save(Panel(64, 32, {5, kRim, {0.15f, 0.22f, 0.35f, 0.95f}, {0.05f, 0.07f, 0.12f, 0.95f}, 3}), "uiTooltip.tga");

    // The control skin the forms name as their base control image, each
    // piece at the fixed place the controls cut it from: the closed and the
    // open box frames, check and option cells, the spinner's arrows and
    // button column (also the combo box's drop button), the combo box's drop
    // arrow, the scroll bar, and the group-box frame of labels.
    UiImage controls(256, 64);
    const PanelStyle field{4, kRim, {0.15f, 0.25f, 0.45f, 1}, kFace, 2};
    controls.Blit(Panel(41, 30, field), 1, 1);
    controls.Blit(Panel(41, 30, {4, kRim, {0.12f, 0.2f, 0.38f, 1}, {0.04f, 0.07f, 0.15f, 0.98f}, 2}), 1, 33);
    controls.Blit(Cell(true, false), 43, 3);
    controls.Blit(Cell(true, true), 43, 25);
    controls.Blit(Cell(false, false), 60, 3);
    controls.Blit(Cell(false, true), 60, 25);
    controls.Blit(SpinnerArrows(), 43, 46);
    UiImage dropArrow(16, 17);
    dropArrow.Fill(Arrowhead(8.0f, 8.5f, 4.5f, false), kBright);
    controls.Blit(dropArrow, 60, 46);
    controls.Blit(Panel(16, 17, {3, kRim, {0.2f, 0.32f, 0.55f, 1}, {0.1f, 0.16f, 0.3f, 1}, 2}), 77, 46);
    ScrollBarPieces(controls);
    controls.Blit(Panel(41, 30, {4, kRim, kClear, kClear, 1}), 130, 1);
    save(controls, "uiControls.tga");
    // A list box draws its rows 3 pixels into its box, on the box's rim and
    // glow: the game's lists stand instead in a field frame of their own, a
    // few pixels larger (a picture, 64 x 32 for a border of 8), on a skin
    // whose box frame is clear.
    save(Panel(64, 32, field), "uiField.tga");
    controls.Blit(UiImage(41, 30), 1, 1);
    save(controls, "uiListSkin.tga");

    // Slider: a slim rounded track and a knob taller than it, centred on it.
    UiImage bar(128, 16);
    bar.Blit(Panel(128, 8, {4, kRim, {0.15f, 0.25f, 0.45f, 1}, kFace, 1}), 0, 4);
    save(bar, "uiSliderBar.tga");
    save(Panel(12, 16, {4, {0.9f, 0.95f, 1, 1}, {0.4f, 0.6f, 0.9f, 1}, {0.25f, 0.4f, 0.7f, 1}, 2}), "uiSliderKnob.tga");
    // Focus outline tile: two pixels on, two off.
    UiImage focus(4, 1);
    for (int x = 0; x < 2; ++x) focus.At(x, 0) = {1, 1, 1, 1};
    save(focus, "uiFocus.tga");

    // The forms' own check box: a box and, laid over it, its tick.
    UiImage box(20, 20);
    box.Fill(RoundBox(1, 1, 19, 19, 3), kFace);
    box.Fill(Subtract(RoundBox(1, 1, 19, 19, 3), RoundBox(2.5f, 2.5f, 17.5f, 17.5f, 2)), kRim);
    save(box, "uiCheckBox.tga");
    UiImage tick(20, 20);
    tick.Glow(Polyline({{5, 10.5f}, {8.5f, 14}, {15, 5.5f}}, 1.5f), {0.4f, 0.7f, 1, 0.5f}, 3);
    tick.Fill(Polyline({{5, 10.5f}, {8.5f, 14}, {15, 5.5f}}, 1.5f), kBright);
    save(tick, "uiCheckMark.tga");
    // A thin rule under headings, fading out at both ends.
    UiImage rule(256, 4);
    rule.Fill(Segment(2, 2, 254, 2, 0.6f), [](float x, float) {
        const float t = std::min(x, 256 - x) / 64.0f;
        return Rgba{kRim.r, kRim.g, kRim.b, std::clamp(t, 0.0f, 1.0f) * 0.8f};
    });
    save(rule, "uiRule.tga");
    return ok;
}
