/*
 * Shows an image as a clickable form control. The image is a Sprite whose centre follows the pivot
 * mode; Render scales it so its pixels map onto the control's rectangle, then draws it whole, as a
 * frame of the given border width, or as the part that fill leaves. Clicks and the press key go
 * through a click timer that tells a double click from a single one. Write keeps the key order
 * Read needs, so the mip setting and pivot meet the image they apply to.
 */
#include "ui/UIPicture.h"

#include "core/MemoryFile.h"
#include "core/Utilities.h"
#include "render/Render2D.h"
#include "render/Texture.h"
#include "ui/UIFileText.h"
#include "ui/UIForm.h"
#include "ui/UIInput.h"

UIPicture::UIPicture(UIForm* owner, MemoryFile& file, const char* folder, MediaArchive* archive) : UIBaseControl(owner)
{
    type = kUIPicture;
    tabStop = 0;
    Read(file, folder, archive);
}

UIPicture::UIPicture(UIForm* owner, float x, float y, const char* imageFile) : UIBaseControl(owner)
{
    type = kUIPicture;
    tabStop = 0;
    name = "pcPicture01";
    position = {x, y};
    imageName = imageFile ? imageFile : "";
    image.reset(new Sprite(imageName.c_str(), nullptr, nullptr, 1, 0, 0));
    size = image->GetSizeAsVector();
}

UIPicture::UIPicture(const UIPicture& other) = default;

UIPicture::~UIPicture() = default;

void UIPicture::Read(MemoryFile& file, const char* folder, MediaArchive* archive)
{
    UIReadControlBlock(*this, file, [&](const std::string& key, UIFileReader& in) {
        if (key == "$lod") {
            lod = true;
        } else if (key == "$brdr") {
            border = in.Int();
        } else if (key == "$image") {
            // "$lod" must come before "$image" in the block for the image to load with 0 mip
            // levels asked rather than 1.
            imageName = in.Quoted();
            image.reset(new Sprite(imageName.c_str(), folder, archive, lod ? 0 : 1, 0, 1));
        } else if (key == "$pivot") {
            // "$pivot" before "$image" only stores the mode; after it, the loaded image's centre
            // moves too.
            SetPivot(in.Int());
        }
    });
}

void UIPicture::Write(std::ostream& out) const
{
    out << "$picture {" << kUIEol;
    WriteCommonProperties(out);
    // Border, mip chain and pivot are the picture's own and are kept also
    // when it has no image.
    if (lod) UIKey(out, "$lod") << 1 << kUIEol;
    if (border) UIKey(out, "$brdr") << border << kUIEol;
    if (image || !imageName.empty())
        UIQuoted(UIKey(out, "$image"), UIMediaName(image ? &image->GetFilePath() : nullptr, imageName)) << kUIEol;
    if (pivotMode != 1) UIKey(out, "$pivot") << pivotMode << kUIEol;
    out << '}' << kUIEol;
}

void UIPicture::SetImage(Sprite* value, bool resize, bool deleteOld)
{
    ReplaceOwned(image, value, deleteOld);
    // The name follows the new image, so Write gives back its file name; with no image the name is
    // emptied and no "$image" key is written.
    imageName = image ? image->GetFilePath().GetFileName() : "";
    if (resize && image) size = image->GetSizeAsVector();
}

void UIPicture::SetFill(float value) { fill.x = ClampFloat(value, 0.0f, 1.0f); }
void UIPicture::SetFillY(float value) { fill.y = ClampFloat(value, 0.0f, 1.0f); }
void UIPicture::SetFillXY(const D3DXVECTOR2& value)
{
    SetFill(value.x);
    SetFillY(value.y);
}

void UIPicture::SetPivot(int mode)
{
    pivotMode = mode;
    if (!image) return;
    const D3DXVECTOR2 s = image->GetSizeAsVector();
    // Example: a 64 x 32 image gets centre (32, 16) in mode 1 and (64, 32) in mode 2; any other
    // mode is stored and leaves the centre as it was.
    if (mode == 0)
        image->SetCentre(0, 0);
    else if (mode == 1)
        image->SetCentre(s.x * 0.5f, s.y * 0.5f);
    else if (mode == 2)
        image->SetCentre(s.x, s.y);
}

void UIPicture::ReloadImage(int mipLevels)
{
    const std::string path = image->GetFilePath().GetFullPath();
    image.reset(new Sprite(path.c_str(), nullptr, nullptr, mipLevels, 0, 0));
}

void UIPicture::SetLod(bool value)
{
    // Without an image there is nothing to load again.
    if (value == lod || !image) return;
    const unsigned levels = image->GetD3DTexture() ? image->GetD3DTexture()->GetLevelCount() : 0;
    // The texture's level count decides: one already of two or more levels is not reloaded when
    // lod is asked, nor a one-level one when it is dropped, and lod keeps its value.
    if (value && levels < 2) {
        ReloadImage(0);
        lod = true;
    } else if (!value && levels >= 2) {
        ReloadImage(1);
        lod = false;
    }
}

void UIPicture::ResizeToImage()
{
    if (image.get()) size = image->GetSizeAsVector();
}

void UIPicture::Click()
{
    // A second click while the timer still runs raises the double-click callback instead of the
    // action.
    if (clickTimer.Click())
        RaiseCallback(kUIDoubleClick);
    else
        UIFireAction(*this);
}

void UIPicture::Update(float dt, uint8_t)
{
    if (effectInstance) UpdateEffects(dt);
    clickTimer.Update(dt);
    UIArrowFocusStep(*this);
    if (UIInputHeldBack(*this)) return;
    // The mouse press needs no focus, only the pointer over a visible, enabled picture.
    if (visible && enabled && mouseOver && UIMouseNewPress(0)) Click();
    // A hidden or disabled picture takes no press either, focused or not.
    const bool focused = form && form->GetFocusControl() == this;
    if (focused && visible && enabled && UIPressKeyDown()) {
        Click();
        UIConsumePressKeys();
    }
}

void UIPicture::Render()
{
    if ((!visible && !IsEffectPlaying()) || !image) return;
    Render2D* render = GetRender2D();
    const int* imageSize = image->GetSize();
    // An image without pixels (a missing file) has no fit scale: nothing.
    if (!render || imageSize[0] <= 0 || imageSize[1] <= 0) return;
    // Example: a 128 x 64 control with a 64 x 32 image gives fit (2, 2); with centre (32, 16) the
    // fitted position lies 32 right of and 16 below the draw position.
    const D3DXVECTOR2 fit{size.x / float(imageSize[0]), size.y / float(imageSize[1])};
    D3DXVECTOR2 p = GetDrawPosition();
    const D3DXVECTOR2 s = GetDrawScale(fit.x, fit.y);
    const D3DXVECTOR3 c = GetDrawColor();
    const float a = GetDrawAlpha();
    if (a <= 0.0f) return;
    image->SetScale(s.x, s.y);
    image->SetColor(c.x, c.y, c.z);
    image->SetAlpha(a);
    // At the plain fit the image covers the rectangle exactly, whole or in
    // part; effect scaling happens about the pivot.
    const D3DXVECTOR2 centre = image->GetCentre();
    const D3DXVECTOR2 fitted{p.x + (fit.x - 1.0f) * centre.x, p.y + (fit.y - 1.0f) * centre.y};
    if (fill.x == 0.0f && fill.y == 0.0f) {
        if (!border) {
            image->SetPosition(fitted);
            render->DrawSpriteTransformed(image.get());
        } else {
            image->SetPosition(p);
            const D3DXVECTOR2 origin = position + (form ? form->GetPosition() : D3DXVECTOR2());
            const int left = int(origin.x), top = int(origin.y);
            // The frame covers the control's rectangle in whole pixels, taken from position and
            // form rather than the effect-moved draw position.
            const IntRect destination{left, top, int(origin.x + size.x), int(origin.y + size.y)};
            render->DrawFrame(image.get(), {0, 0, imageSize[0], imageSize[1]}, destination, unsigned(border), false);
        }
        return;
    }
    // The part left stands where it lies in the whole image, also when the
    // picture is stretched about a pivot that is not its corner.
    p = fitted;
    IntRect source;
    const float w = float(imageSize[0]), h = float(imageSize[1]);
    if (fillDirection == 0) {
        // Direction 0 cuts from the top left: with a 64-pixel-wide image and fill.x 0.25 the
        // source starts at x 16, and the draw moves right by 16 times the x scale so the rest
        // stays in place.
        source = {int(w * fill.x), int(h * fill.y), imageSize[0], imageSize[1]};
        p.x += float(source.left) * s.x;
        p.y += float(source.top) * s.y;
    } else if (fillDirection == 1) {
        // Direction 1 cuts from the bottom right: the same numbers keep the first 48 columns,
        // drawn at the fitted position.
        source = {0, 0, int((1.0f - fill.x) * w), int((1.0f - fill.y) * h)};
    }
    image->SetPosition(p);
    render->DrawSpriteSourceTransformed(image.get(), source);
}
