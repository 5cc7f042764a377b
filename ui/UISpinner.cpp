/*
 * Runs a numeric up/down box whose value is always shown as formatted text. Every path that
 * changes the value (setters, mouse drag, key steps, the right-click restore) calls UpdateText so
 * the text and its measured width follow. Update runs the mouse and then the keys, and only when
 * input is not held back and the control is enabled. It then records focus for DrawFocus. Render
 * draws the frame, the highlight and text, and the button column. DrawFocus frames the text using
 * the width that UpdateText measured.
 */
#include "ui/UISpinner.h"

#include <algorithm>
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

namespace {
// Pieces of the control skin.
constexpr IntRect kBoxSource{1, 1, 42, 31};
// The frame's border, in pixels, for the box piece.
constexpr unsigned kBoxBorder = 3;
constexpr IntRect kButtonColumn{77, 46, 93, 63};
constexpr IntRect kArrows{43, 46, 60, 63};
// This is the height of the button column piece (63 - 46). DrawButtons stretches that piece by
// multiples of it.
constexpr float kCellHeight = 17.0f;
// The button column starts 19 pixels in from the right edge.
constexpr float kButtonsInset = 19.0f;
constexpr float kTextInset = 3.0f;
constexpr float kHighlightAlpha = 0.3f;
}  // namespace

UISpinner::UISpinner(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive) : UIBaseControl(form)
{
    type = kUISpinner;
    Read(file, folder, archive);
}

UISpinner::UISpinner(UIForm* form, float x, float y) : UIBaseControl(form)
{
    type = kUISpinner;
    name = "spSpinner01";
    position = {x, y};
    text = "0";
    UIUseBaseMedia(form, font, fontName, image, imageName);
    // The height leaves 3 pixels above and below the line for the frame's border. A missing font
    // gives 6.
    size = {120, float(font ? font->GetHeight() : 0) + 6};
    if (font) ComputeBoxSize();
    UpdateText();
}

UISpinner::UISpinner(const UISpinner& other) = default;

UISpinner::~UISpinner() = default;

void UISpinner::Read(MemoryFile& file, const char* folder, MediaArchive* archive)
{
    float initial = 0.0f;
    UIReadControlBlock(*this, file, [&](const std::string& key, UIFileReader& in) {
        // Keys the range recognises end here. The rest fall through to the spinner's own keys.
        if (range.ReadKey(key, in, initial)) return;
        if (key == "$image") {
            UIReadTexture(in, image, imageName, folder, archive);
        } else if (key == "$font") {
            UIReadFont(in, font, fontName, folder, archive);
        } else if (key == "$domain") {
            // This only ever sets domain to 1 (two decimals). A 0 in the file leaves the default.
            if (in.Int() != 0) domain = 1;
        }
    });
    // The box size needs the font read by the block, so it is computed after the whole block.
    if (font) ComputeBoxSize();
    // Stays as read, even outside the range, until the first step or drag.
    value = initial;
    UpdateText();
}

void UISpinner::Limit() { value = range.Limit(value); }

void UISpinner::SetValue(float v, bool notify)
{
    value = v;
    Limit();
    UpdateText();
    if (notify) RaiseCallback(kUIValueChanged);
}

void UISpinner::SetMin(float v, bool notify)
{
    range.SetMin(v, value);
    // The shown text follows the value it limited at once.
    UpdateText();
    if (notify) RaiseCallback(kUIValueChanged);
}

void UISpinner::SetMax(float v, bool notify)
{
    range.SetMax(v, value);
    UpdateText();
    if (notify) RaiseCallback(kUIValueChanged);
}

void UISpinner::SetFont(Font* value)
{
    font = value;
    if (!font) return;
    ComputeBoxSize();
    // The control only grows to fit the new font and never shrinks.
    size.x = std::max(size.x, boxSize.x);
    size.y = std::max(size.y, boxSize.y);
}

void UISpinner::SetDomain(int32_t value)
{
    domain = value;
    UpdateText();
}

void UISpinner::ComputeBoxSize()
{
    if (!font) return;
    boxSize = {2.0f * font->GetCharWidth('M') + 6.0f + 16.0f, float(font->GetHeight()) + 6.0f};
}

void UISpinner::UpdateText()
{
    // Without a font, both the text and its width keep their old contents.
    if (!font) return;
    if (domain == 0)
        text = EngineString(int(value));
    else if (domain == 1)
        text = EngineString(value, 2);
    else
        return;
    textWidth = UITextWidth(font, text.c_str(), -1, 1.0f);
}

void UISpinner::Update(float dt, uint8_t)
{
    if (effectInstance) UpdateEffects(dt);
    UIReturnFocusStep(*this);
    if (!UIInputHeldBack(*this) && enabled) {
        UpdateMouse();
        UpdateKeys(dt);
    }
    // This is refreshed on every update, even when disabled or held back. DrawFocus does not read
    // it.
    focused = UIIsFocused(*this) ? 1 : 0;
}

void UISpinner::UpdateMouse()
{
    const bool isFocus = UIIsFocused(*this);
    // Release or lost focus ends the drag, so the next press decides again.
    if (!isFocus || !UIMouseDown(0)) {
        dragState = 0;
        return;
    }
    if (dragState == 0) {
        // The step that starts the drag only saves the value: the cursor's
        // way to the press is no edit.
        if (UICursorInRect(GetScreenRect(true))) {
            dragState = 1;
            savedValue = value;
        } else {
            dragState = 2;
        }
        return;
    }
    // A press that began outside (state 2) does nothing until it is released.
    if (dragState != 1) return;
    const D3DXVECTOR2 delta = UIMouseDelta();
    if (delta.y != 0.0f) {
        // Each pixel of vertical movement is one small step. Moving 3 pixels up with a small step
        // of 0.5 adds 1.5.
        value -= delta.y * range.smallStep;  // up raises the value
        Limit();
        UpdateText();
        RaiseCallback(kUIValueChanged);
    }
    // The right button restores the value from the drag's start. The press is consumed so nothing
    // else acts on that click.
    if (UIMouseNewPress(1)) {
        value = savedValue;
        UpdateText();
        RaiseCallback(kUIValueChanged);
        UIConsumeMouse(1);
    }
}

void UISpinner::UpdateKeys(float dt)
{
    const bool isFocus = UIIsFocused(*this);
    const bool down = isFocus && UIKeyDown(KEY_DOWN);
    // If both keys are held, Down wins.
    const bool up = isFocus && !down && UIKeyDown(KEY_UP);
    // Poll is called on every update, even with no key held, so the shared repeat sees the
    // release.
    if (!repeat.Poll(down || up, dt)) return;
    const float step = range.Step(UIShiftDown());
    value += down ? -step : step;
    Limit();
    UpdateText();
    // Called also when the value stayed at a limit.
    RaiseCallback(kUIValueChanged);
}

void UISpinner::Render()
{
    if (!visible && !IsEffectPlaying()) return;
    Render2D* render = GetRender2D();
    if (!render || !image) return;
    const D3DXVECTOR2 p = GetDrawPosition();
    const float a = GetDrawAlpha();
    const D3DXVECTOR3 c = GetDrawColor();
    const D3DXVECTOR2 s = GetDrawScale(1.0f, 1.0f);
    const D3DXVECTOR2 origin = position + (form ? form->GetPosition() : D3DXVECTOR2());
    // The size is taken from rounded screen edges so the frame covers the same pixels as the
    // control's rectangle. For origin 10.5 and width 20.2 this gives 30 - 10 = 20.
    const int w = int(origin.x + size.x) - int(origin.x);
    const int h = int(origin.y + size.y) - int(origin.y);
    image->SetPosition(p);
    image->SetAlpha(a);
    // The frame is drawn untinted. Only the text takes the control's colour.
    image->SetColor(1, 1, 1);
    render->DrawFrame(image.get(), kBoxSource, {int(p.x), int(p.y), int(p.x) + w, int(p.y) + h}, kBoxBorder, false);
    if (font) {
        const float lineHeight = float(font->GetHeight());
        // The text line is centred vertically in the box.
        const float textY = p.y + (size.y - lineHeight) * 0.5f;
        // The highlight takes this spinner's colour and alpha, not whatever
        // the shared font was last drawn with.
        font->SetColor(c.x, c.y, c.z);
        font->SetAlpha(a);
        font->SetScale(1.0f, 1.0f);
        if (enabled)
            font->DrawCaret(p.x + kTextInset, textY, std::min(size.x - 22.0f, s.x * textWidth), kHighlightAlpha);
        font->SetScale(s.x, s.y);
        // Scaled text is shifted up by half its extra height so it stays centred. Scale 1.5 on a
        // 16-pixel line moves it up 4 pixels.
        font->DrawText(p.x + kTextInset, textY - lineHeight * (s.y - 1.0f) * 0.5f, text.c_str());
        font->SetScale(1.0f, 1.0f);
    }
    DrawButtons(p);
}

void UISpinner::DrawButtons(const D3DXVECTOR2& p)
{
    Render2D* render = GetRender2D();
    // The column fills the height minus 2 pixels top and bottom. Box height 22 gives a stretch of
    // 18 / 17.
    const float stretch = (size.y - 4.0f) / kCellHeight;
    const float x = p.x + size.x - kButtonsInset;
    render->DrawSpriteScaled(image.get(), kButtonColumn, {x, p.y + 2.0f}, {1.0f, stretch});
    // The 17-pixel arrows are centred in the stretched column. For a 40-pixel box the column is 36
    // tall, and (36 / 17 / 2 - 0.5) * 17 = 9.5 floors to 9.
    render->DrawSpriteRect(image.get(), kArrows, {x, p.y + 2.0f + std::floor((stretch * 0.5f - 0.5f) * kCellHeight)});
}

void UISpinner::DrawFocus()
{
    if (!form) return;
    // Around the value text; without a font the box's height stands in for
    // the line height.
    const D3DXVECTOR2 f = form->GetPosition();
    const float lineHeight = font ? float(font->GetHeight()) : size.y - 6.0f;
    const int left = int(position.x + f.x + 2.0f);
    const int right = int(float(left) + textWidth + 1.0f);
    const int top = int((size.y - lineHeight) * 0.5f + position.y + f.y - 1.0f);
    // The rectangle spans from 2 pixels in, for the text's measured width, and is one pixel larger
    // than the line on each side vertically.
    const int bottom = int(lineHeight + float(top) + 1.0f);
    IntRect r{left, top, right, bottom};
    // Mapped like every other focus mark, so it stays on the text of a
    // scaled form.
    if (form->NeedsLayoutScale()) r = form->ScaleRect(r);
    form->DrawFocusImage(r.left, r.top, r.right, r.bottom);
}

void UISpinner::Write(std::ostream& out) const
{
    out << "$spinner {" << kUIEol;
    WriteCommonProperties(out);
    UIWriteMedia(out, "$image", image, imageName);
    UIWriteMedia(out, "$font", font, fontName);
    // The range writes its own keys together with the current value.
    range.Write(out, value);
    UIKey(out, "$domain") << domain << kUIEol;
    out << "}" << kUIEol;
}
