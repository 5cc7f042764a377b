// The editor's look is flat and quiet: grey-blue panels that keep out of the
// scene's way, light text on them, and a black-and-white dashed rubber band
// that shows on any background.
#include "editormedia.h"

#include "uiimage.h"

namespace {

const Rgba kPanelFace{0.12f, 0.13f, 0.16f, 0.92f};
const Rgba kPanelRim{0.36f, 0.40f, 0.48f, 1.0f};
const Rgba kButtonFace{0.22f, 0.25f, 0.31f, 1.0f};
const Rgba kButtonDown{0.34f, 0.42f, 0.58f, 1.0f};
const Rgba kButtonRim{0.50f, 0.56f, 0.66f, 1.0f};
const Rgba kFieldFace{0.05f, 0.06f, 0.08f, 1.0f};
const Rgba kFieldRim{0.30f, 0.34f, 0.42f, 1.0f};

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

// The text fields' skin sheet: the controls draw their box from the cell at
// (1, 1, 42, 31) of a 128 x 64 sheet, nine-sliced with an 8-pixel border.
UiImage FieldSheet()
{
    UiImage sheet(128, 64);
    sheet.Blit(Box(41, 30, 3, kFieldFace, kFieldRim), 1, 1);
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
        FieldSheet().Save(folder / "edField.tga");
}
