// The editor's look is flat and quiet: grey-blue panels that keep out of the
// scene's way, light text on them, and a black-and-white dashed rubber band
// that shows on any background.
#include "editormedia.h"

#include <cmath>

#include "uiimage.h"

namespace {

const Rgba kPanelFace{0.12f, 0.13f, 0.16f, 0.92f};
const Rgba kPanelRim{0.36f, 0.40f, 0.48f, 1.0f};
const Rgba kButtonFace{0.22f, 0.25f, 0.31f, 1.0f};
const Rgba kButtonDown{0.34f, 0.42f, 0.58f, 1.0f};
const Rgba kButtonRim{0.50f, 0.56f, 0.66f, 1.0f};
const Rgba kFieldFace{0.05f, 0.06f, 0.08f, 1.0f};
const Rgba kFieldRim{0.30f, 0.34f, 0.42f, 1.0f};
const Rgba kArrowFace{0.85f, 0.88f, 0.95f, 1.0f};

// A rounded box with a one-pixel rim, for nine-slice drawing.
UiImage Box(int w, int h, float radius, const Rgba& face, const Rgba& rim)
{
    UiImage img(w, h);
    img.Fill(RoundBox(0.5f, 0.5f, float(w) - 0.5f, float(h) - 0.5f, radius), rim);
    img.Fill(RoundBox(1.5f, 1.5f, float(w) - 1.5f, float(h) - 1.5f, radius - 1.0f), face);
    return img;
}

// Eight pixels, four black then four white, one pixel high: tiled along each
// edge of the band.
UiImage Dashes()
{
    UiImage img(8, 1);
    for (int x = 0; x < 8; ++x) img.At(x, 0) = x < 4 ? Rgba{0, 0, 0, 1} : Rgba{1, 1, 1, 1};
    return img;
}

// A scroll arrow: a button face with a light triangle pointing up or down.
UiImage ScrollArrow(bool up)
{
    UiImage img(16, 17);
    img.Blit(Box(16, 17, 3, kButtonFace, kButtonRim), 0, 0);
    const float tip = up ? 5.0f : 12.0f, base = up ? 11.0f : 6.0f;
    img.Fill(Polygon({{8.0f, tip}, {12.0f, base}, {4.0f, base}}), kArrowFace);
    return img;
}

// The text fields' skin sheet, 128 x 64: the controls draw their box from
// the cell at (1, 1, 42, 31), nine-sliced with an 8-pixel border, and a
// combo box its open list from the one below it (1, 33), square and opaque
// to its edge, so that the list hides whatever lies under it; its drop
// button is a button face (77, 46, stretched down) with a light arrow
// (60, 46) laid over it. The lists' scroll bar takes its arrows (94, 3 and
// 94, 46), its track (94, 21, 16 x 24, stretched down), its thumb (111, 3 to
// 111, 44: top, middle stretched, bottom) and the thumb's grip (111, 49)
// from the columns on the right.
UiImage FieldSheet()
{
    UiImage sheet(128, 64);
    sheet.Blit(Box(41, 30, 3, kFieldFace, kFieldRim), 1, 1);
    UiImage list(41, 30);
    list.Fill(RoundBox(-1.0f, -1.0f, 42.0f, 31.0f, 0.0f), kFieldRim);
    list.Fill(RoundBox(1.0f, 1.0f, 40.0f, 29.0f, 0.0f), kFieldFace);
    sheet.Blit(list, 1, 33);
    UiImage dropArrow(16, 17);
    dropArrow.Fill(Polygon({{4.0f, 6.5f}, {12.0f, 6.5f}, {8.0f, 11.5f}}), kArrowFace);
    sheet.Blit(dropArrow, 60, 46);
    sheet.Blit(Box(16, 17, 3, kButtonFace, kButtonRim), 77, 46);
    sheet.Blit(ScrollArrow(true), 94, 3);
    sheet.Blit(ScrollArrow(false), 94, 46);
    UiImage track(16, 24);
    track.Fill(RoundBox(0, 0, 16, 24, 0), kFieldFace);
    track.Fill(RoundBox(7, 0, 9, 24, 0), kFieldRim);
    sheet.Blit(track, 94, 21);
    sheet.Blit(Box(16, 41, 3, kButtonDown, kButtonRim), 111, 3);
    UiImage grip(16, 14);
    for (float y : {4.0f, 7.0f, 10.0f}) grip.Fill(RoundBox(4, y, 12, y + 1.0f, 0), kButtonRim);
    sheet.Blit(grip, 111, 49);
    return sheet;
}

// A slider's track is drawn at its picture's size, so each width of the
// level editor's sliders has its own: a slim groove across a 16-pixel row.
UiImage SliderTrack(int w)
{
    UiImage img(w, 16);
    img.Blit(Box(w, 6, 3, kFieldFace, kFieldRim), 0, 5);
    return img;
}

// The camera recorder's mark while it records: a red light on a dark disc.
UiImage RecordingMark()
{
    UiImage img(32, 32);
    img.Fill(Circle(16.0f, 16.0f, 15.0f), Rgba{0.05f, 0.05f, 0.06f, 0.85f});
    img.Fill(Circle(16.0f, 16.0f, 10.0f), Rgba{0.92f, 0.12f, 0.10f, 1.0f});
    return img;
}

// The billboards at scene nodes: light shapes with a dark rim, so that they
// show on any background, on a clear 32 x 32 tile.
const Rgba kIconFace{0.92f, 0.92f, 0.86f, 1.0f};
const Rgba kIconRim{0.08f, 0.08f, 0.10f, 1.0f};
const Rgba kIconLight{1.0f, 0.86f, 0.30f, 1.0f};

UiImage Icon(const Sdf& shape, const Rgba& face)
{
    UiImage img(32, 32);
    img.Fill([shape](float x, float y) { return shape(x, y) - 1.5f; }, kIconRim);
    img.Fill(shape, face);
    return img;
}

// A film camera: body, lens and two reels.
UiImage CameraIcon()
{
    const Sdf body = RoundBox(4, 13, 22, 27, 2);
    const Sdf lens = Polygon({{22, 17}, {29, 13}, {29, 27}, {22, 23}});
    const Sdf reels = Union(Circle(9, 8, 5), Circle(18, 8, 5));
    return Icon(Union(Union(body, lens), reels), kIconFace);
}

// A point light: a disc with eight rays.
UiImage PointLightIcon()
{
    Sdf shape = Circle(16, 16, 7);
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * 0.7853982f;
        shape = Union(
            shape,
            Segment(16 + 9 * std::cos(a), 16 + 9 * std::sin(a), 16 + 14 * std::cos(a), 16 + 14 * std::sin(a), 1.5f));
    }
    return Icon(shape, kIconLight);
}

// A loudspeaker with two sound waves.
UiImage SoundIcon()
{
    const Sdf speaker = Polygon({{4, 12}, {10, 12}, {17, 5}, {17, 27}, {10, 20}, {4, 20}});
    const Sdf wave1 = Subtract(Ring(17, 16, 6, 1.5f), RoundBox(0, 0, 19, 32, 0));
    const Sdf wave2 = Subtract(Ring(17, 16, 11, 1.5f), RoundBox(0, 0, 19, 32, 0));
    return Icon(Union(speaker, Union(wave1, wave2)), kIconFace);
}

// The menu bar draws black text on light panels: a pale face, a blue-grey
// hover frame, a grey strip down the icon column, and small dark marks.
const Rgba kMenuFace{0.94f, 0.94f, 0.92f, 1.0f};
const Rgba kMenuRim{0.45f, 0.48f, 0.55f, 1.0f};
const Rgba kMenuHover{0.72f, 0.80f, 0.94f, 1.0f};
const Rgba kMenuHoverRim{0.30f, 0.42f, 0.66f, 1.0f};
const Rgba kMenuStrip{0.80f, 0.81f, 0.84f, 1.0f};
const Rgba kMenuMark{0.08f, 0.08f, 0.12f, 1.0f};

// The strip down the drop-down's icon column; its top row, which also draws
// the separator lines, is a darker grey.
UiImage MenuStrip()
{
    UiImage img(32, 32);
    img.Fill(RoundBox(0, 0, 32, 32, 0), kMenuStrip);
    for (int x = 0; x < 32; ++x) img.At(x, 0) = kMenuRim;
    return img;
}

const Sdf kCheckShape = Polyline({{2, 6}, {5, 9}, {10, 2}}, 1.2f);
const Sdf kRadioShape = Circle(6, 6, 3);

UiImage Mark(const Sdf& shape)
{
    UiImage img(12, 12);
    img.Fill(shape, kMenuMark);
    return img;
}

// The quad menu's skin, 64 x 64: the title band, taken from the top rows as
// deep as a line of the 16-pixel label font (rows 0 to 15), the separator
// line (row 13, so a rule inside the band's lower border), the item (rows 16
// to 33) and hovered item (34 to 51) frames, and the check and radio marks
// side by side in the last rows.
UiImage QuadMenuSheet()
{
    UiImage sheet(64, 64);
    sheet.Blit(Box(64, 16, 2, Rgba{0.20f, 0.22f, 0.28f, 1.0f}, kMenuRim), 0, 0);
    for (int x = 0; x < 64; ++x) sheet.At(x, 13) = kMenuRim;
    sheet.Blit(Box(64, 18, 2, kMenuFace, kMenuRim), 0, 16);
    sheet.Blit(Box(64, 18, 2, kMenuHover, kMenuHoverRim), 0, 34);
    sheet.Blit(Mark(kCheckShape), 0, 52);
    sheet.Blit(Mark(kRadioShape), 13, 52);
    return sheet;
}

}  // namespace

bool WriteEditorMedia(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
    return Dashes().Save(folder / "focimage.tga") &&
        Box(32, 32, 5, kPanelFace, kPanelRim).Save(folder / "edPanel.tga") &&
        Box(24, 24, 4, kButtonFace, kButtonRim).Save(folder / "edButton.tga") &&
        Box(24, 24, 4, kButtonDown, kButtonRim).Save(folder / "edButtonDown.tga") &&
        FieldSheet().Save(folder / "edField.tga") && RecordingMark().Save(folder / "Recording.tga") &&
        SliderTrack(216).Save(folder / "edSliderBar.tga") && SliderTrack(156).Save(folder / "edSliderBarShort.tga") &&
        Box(10, 16, 3, kButtonDown, kButtonRim).Save(folder / "edSliderKnob.tga") &&
        CameraIcon().Save(folder / "IconCamera.tga") && PointLightIcon().Save(folder / "IconPointLight.tga") &&
        SoundIcon().Save(folder / "IconSound.tga") &&
        Box(32, 32, 4, kMenuHover, kMenuHoverRim).Save(folder / "filemenu1.tga") &&
        MenuStrip().Save(folder / "filemenu2.tga") &&
        Box(32, 32, 3, kMenuFace, kMenuRim).Save(folder / "filemenu3.tga") &&
        Mark(kRadioShape).Save(folder / "fileMenuOption.tga") && Mark(kCheckShape).Save(folder / "fileMenuCheck.tga") &&
        QuadMenuSheet().Save(folder / "QuadMenu.tga");
}
