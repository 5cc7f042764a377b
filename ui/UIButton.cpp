/*
 * Implements the button control. Read and Write cover its form block, and Update turns the mouse,
 * the press keys and the pad into state changes and actions. State holds normal, down or hover,
 * and it is written both by input and by the form's group operations (ButtonKindOps). Render uses
 * that state to pick the image. Push buttons act on release, while toggle and radio buttons act on
 * the press itself. Radio buttons leave the choice of which button in the group is down to the
 * form. The text width is measured once per text or block read, and rendering uses it to justify
 * the caption.
 */
#include "ui/UIButton.h"

#include <cmath>

#include "core/MemoryFile.h"
#include "render/Font.h"
#include "render/FontManager.h"
#include "render/Render2D.h"
#include "render/Texture.h"
#include "ui/UIFileText.h"
#include "ui/UIForm.h"
#include "ui/UIInput.h"
#include "ui/UIMediaName.h"

UIButton::UIButton(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive) : UIBaseControl(form)
{
    type = kUIButton;
    Read(file, folder, archive);
}

// The font is looked up only with a form, because the name comes from the form's base font. The
// image is always created, so size can be taken from it.
UIButton::UIButton(UIForm* form, float x, float y, const char* imageFile) : UIBaseControl(form)
{
    type = kUIButton;
    name = "bnButton01";
    position = {x, y};
    justify = 1;
    if (form) fontName = form->GetBaseFontName();
    if (form && g_FontManager) font = g_FontManager->GetFont(fontName.c_str(), nullptr, nullptr);
    image.reset(new Sprite(imageFile, nullptr, nullptr, 1, 0, 1));
    imageName = imageFile ? imageFile : "";
    size = image->GetSizeAsVector();
    SetText("Button");
}

UIButton::UIButton(const UIButton& other) = default;

UIButton::~UIButton() = default;

void UIButton::Read(MemoryFile& file, const char* folder, MediaArchive* archive)
{
    UIReadControlBlock(*this, file, [&](const std::string& key, UIFileReader& in) {
        if (key == "$image") {
            UIReadSprite(in, image, imageName, folder, archive);
        } else if (key == "$img2") {
            UIReadSprite(in, downImage, downImageName, folder, archive);
        } else if (key == "$img3") {
            UIReadSprite(in, hoverImage, hoverImageName, folder, archive);
        } else if (key == "$bnicn") {
            UIReadSprite(in, icon, iconName, folder, archive);
        } else if (key == "$imgClr") {
            foreColor.x = in.Float();
            foreColor.y = in.Float();
            foreColor.z = in.Float();
        } else if (key == "$bhvr") {
            behaviour = int16_t(in.Int());
        } else if (key == "$group") {
            group = int16_t(in.Int());
        } else if (key == "$brdr") {
            border = in.Int();
        } else if (key == "$font") {
            UIReadFont(in, font, fontName, folder, archive);
        } else if (key == "$text") {
            text = in.Quoted();
        } else if (key == "$just") {
            const std::string value = in.Token();
            // Only the tokens "1" (centre) and "2" (right) are kept; anything else means left.
            justify = value == "1" ? 1 : value == "2" ? 2 : 0;
        }
    });
    // Measured once the whole block is read: a "$text" before its "$font"
    // is centred and right-justified by its real width all the same.
    Measure();
}

// Measured at scale 1. Render applies the effect scale only for right justification.
void UIButton::Measure() { textWidth = UITextWidth(font, text.c_str(), -1, 1.0f); }

void UIButton::SetImage(Sprite* sprite)
{
    ReplaceOwned(image, sprite, false);
    // A null sprite leaves the size as it was.
    if (image.get()) size = image->GetSizeAsVector();
}

void UIButton::SetText(const char* value)
{
    text = value;
    Measure();
}

void UIButton::SetIcon(Sprite* sprite, bool deleteOld) { ReplaceOwned(icon, sprite, deleteOld); }

bool UIButton::Toggle()
{
    const int16_t before = state;
    // From down this goes to hover or normal; from normal or hover it goes to down.
    state = state == kUIButtonDown ? (hoverImage ? kUIButtonHover : kUIButtonNormal) : kUIButtonDown;
    return state != before;
}

void UIButton::SelectInGroup()
{
    // With a form, the form decides the group's states, so callers check whether this button ended
    // up down before firing.
    if (form)
        form->SelectButtonInGroup(this);
    else
        state = kUIButtonDown;
}

void UIButton::Press()
{
    if (!visible || !enabled) return;
    switch (behaviour) {
    case kUIButtonPush: UIFireAction(*this); break;
    case kUIButtonToggle:
        if (Toggle()) UIFireAction(*this);
        break;
    case kUIButtonRadio:
        SelectInGroup();
        if (state == kUIButtonDown) UIFireAction(*this);
        break;
    default: break;
    }
}

void UIButton::Update(float dt, uint8_t)
{
    // Effects advance even while hidden or disabled, so an outro started by SetVisible can play
    // out.
    if (effectInstance) UpdateEffects(dt);
    if (!visible || !enabled) return;
    UIArrowFocusStep(*this);
    clickTimer.Update(dt);
    if (UIInputHeldBack(*this)) return;
    // Hover is refreshed only while no mouse button or press key is held, so a button held down is
    // not switched to hover. Only normal and hover swap here; down is left alone.
    if (!UIMouseDown(0) && !UIPressKeyHeld()) {
        if (mouseOver && hoverImage && state == kUIButtonNormal)
            state = kUIButtonHover;
        else if (!mouseOver && state == kUIButtonHover)
            state = kUIButtonNormal;
    }
    // Only the focused button reads keys and the mouse.
    if (!UIIsFocused(*this)) return;
    UpdateKeys();
    UpdateMouse();
}

void UIButton::UpdateKeys()
{
    const bool pressed = UIPressKeyHeld() || UIPadPress();
    switch (behaviour) {
    // A push from the keys holds the button down while the key is held. The action fires on
    // release, unless the mouse is still holding it down.
    case kUIButtonPush:
        if (pressed) {
            state = kUIButtonDown;
        } else if (state == kUIButtonDown && !UIMouseDown(0)) {
            state = kUIButtonNormal;
            UIFireAction(*this);
        }
        break;
    case kUIButtonToggle:
        if (pressed) {
            const int16_t before = state;
            // Keys toggle only between normal and down; a hover state is left unchanged and fires
            // nothing.
            if (state == kUIButtonNormal)
                state = kUIButtonDown;
            else if (state == kUIButtonDown)
                state = kUIButtonNormal;
            if (state != before) UIFireAction(*this);
            UIConsumePressKeys();
        }
        break;
    case kUIButtonRadio:
        if (pressed) {
            SelectInGroup();
            if (state == kUIButtonDown) UIFireAction(*this);
            UIConsumePressKeys();
        }
        break;
    default: break;
    }
}

void UIButton::UpdateMouse()
{
    // A click counts only when the press starts over the button.
    const bool click = UIMouseNewPress(0) && mouseOver;
    switch (behaviour) {
    case kUIButtonPush:
        if (click) {
            state = kUIButtonDown;
            // The click timer decides whether this press completes a double click, which gets its
            // own callback in addition to the action on release.
            if (clickTimer.Click()) RaiseCallback(kUIDoubleClick);
        } else if (state == kUIButtonDown && mouseOver && !UIMouseDown(0) && !UIPressKeyHeld()) {
            state = kUIButtonNormal;
            UIFireAction(*this);
        } else if (state == kUIButtonDown && UIMouseDown(0) && !mouseOver) {
            state = kUIButtonNormal;  // dragged off: the press is cancelled
        }
        break;
    case kUIButtonToggle:
        if (click) {
            if (Toggle()) UIFireAction(*this);
            UIConsumeMouse(0);
        }
        break;
    case kUIButtonRadio:
        if (click) {
            SelectInGroup();
            if (state == kUIButtonDown) UIFireAction(*this);
        }
        break;
    default: break;
    }
}

// The control keeps drawing while hidden if an effect is playing, so outros stay visible.
void UIButton::Render()
{
    if (!visible && !IsEffectPlaying()) return;
    Render2D* render = GetRender2D();
    if (!render) return;
    // Without a normal image (or an empty one) the state images are drawn at
    // their own size: the fit scale never divides by zero.
    const D3DXVECTOR2 reference = image ? image->GetSizeAsVector() : D3DXVECTOR2();
    // The fit scale stretches the image to the control's size. An image of 64 x 32 on a control of
    // 128 x 32 gives sx 2 and sy 1.
    const float sx = reference.x > 0 ? size.x / reference.x : 1.0f;
    const float sy = reference.y > 0 ? size.y / reference.y : 1.0f;
    const D3DXVECTOR2 p = GetDrawPosition();
    const D3DXVECTOR2 s = GetDrawScale(sx, sy);
    const D3DXVECTOR3 c = GetDrawColor();
    const float a = GetDrawAlpha();

    Sprite* face = image.get();
    if (state == kUIButtonHover && hoverImage)
        face = hoverImage.get();
    else if (state == kUIButtonDown && downImage)
        face = downImage.get();
    if (face) {
        face->SetScale(s.x, s.y);
        face->SetColor(c.x, c.y, c.z);
        face->SetAlpha(a);
        if (border == 0) {
            const D3DXVECTOR2 centre = image ? image->GetCentre() : face->GetCentre();
            // The draw point moves by (scale - 1) times the normal image's centre. With centre
            // (32, 16) and sx 2, it moves 32 pixels right.
            face->SetPosition(p.x + (sx - 1.0f) * centre.x, p.y + (sy - 1.0f) * centre.y);
            render->DrawSpriteTransformed(face);
        } else {
            // The frame goes where the form and the running effect put the
            // button, as every other drawing of it does.
            face->SetPosition(p);
            const Sprite* sourceImage = image ? image.get() : face;
            // The whole normal image is the nine-slice source, stretched into the control's size
            // at the draw position. border gives the slice width.
            const IntRect source{0, 0, sourceImage->GetSize()[0], sourceImage->GetSize()[1]};
            const IntRect destination{int(p.x), int(p.y), int(p.x + size.x), int(p.y + size.y)};
            render->DrawFrame(face, source, destination, unsigned(border), false);
        }
    }

    // A pressed button draws its icon or text one pixel right and down.
    const float pressedShift = state == kUIButtonDown ? 1.0f : 0.0f;
    if (icon.get()) {
        const D3DXVECTOR2 half = icon->GetHalfSize();
        icon->SetPosition(std::floor(size.x * 0.5f + p.x - half.x) + pressedShift,
                          std::floor(size.y * 0.5f + p.y - half.y) + pressedShift);
        icon->SetColor(foreColor.x, foreColor.y, foreColor.z);
        icon->SetAlpha(a);
        render->DrawSpriteTransformed(icon.get());
        // An icon replaces the caption: text is never drawn when an icon is set.
        return;
    }
    if (!image || !font || text.empty()) return;
    float x = p.x;
    float y = (size.y - float(font->GetHeight())) * 0.5f + p.y;
    // Centring uses the unscaled width, while right justification uses the width times the
    // effect's x scale.
    if (justify == 1)
        x += (size.x - textWidth) * 0.5f;
    else if (justify == 2)
        x += size.x - s.x * textWidth;
    font->SetColor(foreColor.x, foreColor.y, foreColor.z);
    font->SetAlpha(a);
    // The shared font is reset to scale 1, since other controls may have left it scaled.
    font->SetScale(1.0f, 1.0f);
    font->DrawText(std::floor(x + pressedShift), std::floor(y + pressedShift), text.c_str());
}

void UIButton::DrawFocus()
{
    if (!form) return;
    const IntRect r = GetScreenRect(true);
    form->DrawFocusImage(r.left, r.top, r.right, r.bottom);
}

void UIButton::Write(std::ostream& out) const
{
    out << "$button {" << kUIEol;
    WriteCommonProperties(out);
    UIWriteMedia(out, "$image", image, imageName);
    UIWriteMedia(out, "$img2", downImage, downImageName);
    UIWriteMedia(out, "$img3", hoverImage, hoverImageName);
    UIWriteMedia(out, "$bnicn", icon, iconName);
    UIKey(out, "$bhvr") << behaviour << kUIEol;
    // The group is written only for radio buttons, although Read accepts it for any behaviour.
    if (behaviour == kUIButtonRadio) UIKey(out, "$group") << group << kUIEol;
    if (border) UIKey(out, "$brdr") << border << kUIEol;
    UIWriteMedia(out, "$font", font, fontName);
    if (foreColor.x != 1.0f || foreColor.y != 1.0f || foreColor.z != 1.0f)
        UIKey(out, "$imgClr") << UIFloatText(foreColor.x) << ' ' << UIFloatText(foreColor.y) << ' '
                              << UIFloatText(foreColor.z) << kUIEol;
    UIQuoted(UIKey(out, "$text"), text) << kUIEol;
    if (justify == 1 || justify == 2) UIKey(out, "$just") << justify << kUIEol;
    out << "}" << kUIEol;
}

// These casts assume the form calls them only on buttons. setValue sets the state directly and
// fires no action.
UIKindOps ButtonKindOps()
{
    UIKindOps ops;
    ops.group = [](const UIBaseControl& c) { return uint16_t(static_cast<const UIButton&>(c).GetGroup()); };
    ops.setValue = [](UIBaseControl& c, int value) { static_cast<UIButton&>(c).SetState(int16_t(value)); };
    ops.behaviour = [](const UIBaseControl& c) { return int(static_cast<const UIButton&>(c).GetBehaviour()); };
    ops.resetState = [](UIBaseControl& c) { static_cast<UIButton&>(c).SetState(kUIButtonNormal); };
    return ops;
}
