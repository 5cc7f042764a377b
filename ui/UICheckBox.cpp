/*
 * Implements the check box and the option box on a shared base, UICheckCell. The base draws a 16 x
 * 17 box cell from the control skin with a caption beside it. It also lays out size and offsets
 * from the font, and reads and writes the block under the keyword its kind gives. Check boxes flip
 * their value on a press or click. Option boxes only ever switch themselves on: the form turns off
 * the rest of the group through SelectOption, and the arrow keys ask the form to move focus
 * between options.
 */
#include "ui/UICheckBox.h"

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

// Box cells of the control skin, 16 x 17 each.
constexpr IntRect kCheckCell[2] = {{60, 3, 76, 20}, {60, 25, 76, 42}};
// Cell 0 is drawn for value 0 and cell 1 for value 1, for both kinds.
constexpr IntRect kOptionCell[2] = {{43, 3, 59, 20}, {43, 25, 59, 42}};
constexpr float kBoxWidth = 16.0f;
constexpr float kBoxHeight = 17.0f;
constexpr float kTextGap = 2.0f;

// Space, Return or keypad Enter taken once per press, or the pad's A button.
bool PressTaken()
{
    return UIKeyDown(KEY_SPACE, true) || UIKeyDown(KEY_ENTER, true) || UIKeyDown(KEY_KEYPAD_ENTER, true) ||
        UIPadPress();
}

}  // namespace

UICheckCell::UICheckCell(UIForm* form, int32_t typeCode) : UIBaseControl(form) { type = typeCode; }

UICheckCell::UICheckCell(UIForm* form, int32_t typeCode, float x, float y, const char* caption) : UIBaseControl(form)
{
    type = typeCode;
    position = {x, y};
    text = caption;
    UIUseBaseMedia(form, font, fontName, image, imageName);
    Layout();
}

UICheckCell::UICheckCell(const UICheckCell& other) = default;

UICheckCell::~UICheckCell() = default;

void UICheckCell::Read(MemoryFile& file, const char* folder, MediaArchive* archive)
{
    UIReadControlBlock(*this, file, [&](const std::string& key, UIFileReader& in) {
        if (key == "$image") {
            UIReadTexture(in, image, imageName, folder, archive);
        } else if (key == "$group" && type == kUIOptionBox) {
            group = int16_t(in.Int());
        } else if (key == "$font") {
            UIReadFont(in, font, fontName, folder, archive);
        } else if (key == "$text") {
            text = in.Quoted();
        } else if (key == "$just") {
            const std::string v = in.Token();
            justify = v == "1" ? 1 : v == "2" ? 2 : 0;
        } else if (key == "$value") {
            // Any non-zero value is stored as 1.
            value = in.Int() != 0 ? 1 : 0;
        }
    });
    Layout();
}

void UICheckCell::WriteBlock(const char* keyword, std::ostream& out) const
{
    out << keyword << " {" << kUIEol;
    WriteCommonProperties(out);
    UIWriteMedia(out, "$image", image, imageName);
    UIWriteMedia(out, "$font", font, fontName);
    UIQuoted(UIKey(out, "$text"), text) << kUIEol;
    if (justify == 1 || justify == 2) UIKey(out, "$just") << justify << kUIEol;
    // Value 0 is the default, so only a set value is written.
    if (value == 1) UIKey(out, "$value") << 1 << kUIEol;
    if (type == kUIOptionBox) UIKey(out, "$group") << group << kUIEol;
    out << "}" << kUIEol;
}

// Without a font nothing is laid out and the size stays as read. The height is the font's, or 17
// when the font is 16 or shorter. The width is box, gap and caption. Examples: font 12 gives
// height 17, text offset ceil(2.5) = 3 and box offset 0. Font 21 gives height 21, text offset 0
// and box offset 2.
void UICheckCell::Layout()
{
    if (!font) return;
    const float h = float(font->GetHeight());
    size.y = h > kBoxHeight - 1.0f ? h : kBoxHeight;
    float width = kBoxWidth + kTextGap;
    for (char c : text) width += font->GetCharWidth(c);
    size.x = width;
    textOffsetY = std::ceil((size.y - h) * 0.5f);
    boxOffsetY = h - kBoxHeight >= 0 ? (h - kBoxHeight) * 0.5f : 0.0f;
}

void UICheckCell::SetText(const char* value)
{
    text = value;
    Layout();
}

bool UICheckCell::TakesInput() const
{
    // A hidden or disabled control that still holds the focus does not act.
    return visible && enabled && UIIsFocused(*this) && !UIInputHeldBack(*this);
}

void UICheckCell::Render()
{
    if (!visible && !IsEffectPlaying()) return;
    Render2D* render = GetRender2D();
    if (!render || !image) return;
    const D3DXVECTOR2 p = GetDrawPosition();
    const float a = GetDrawAlpha();
    const D3DXVECTOR3 c = GetDrawColor();
    const D3DXVECTOR2 s = GetDrawScale(1.0f, 1.0f);
    const IntRect* cells = type == kUIOptionBox ? kOptionCell : kCheckCell;
    image->SetPosition(p.x, p.y + boxOffsetY);
    image->SetAlpha(a);
    // The box takes the alpha but not the colour or the effect scale.
    render->DrawSpriteSource(image.get(), cells[value == 1 ? 1 : 0]);
    if (!font || text.empty()) return;
    const float h = float(font->GetHeight());
    font->SetColor(c.x, c.y, c.z);
    font->SetAlpha(a);
    font->SetScale(s.x, s.y);
    // The caption scales from its top, so it is moved up by half the added height to stay centred.
    font->DrawText(p.x + kBoxWidth + kTextGap, p.y + textOffsetY - h * (s.y - 1.0f) * 0.5f, text.c_str());
    font->SetScale(1.0f, 1.0f);
}

void UICheckCell::DrawFocus()
{
    if (!form) return;
    // Around the caption; without a font the control's own height stands in
    // for the line height.
    const D3DXVECTOR2 f = form->GetPosition();
    const float lineHeight = font ? float(font->GetHeight()) : size.y;
    // The rectangle runs from 2 pixels before the caption to 2 pixels after it. Left is box width
    // from the position; right adds caption width plus 4.
    const int left = int(position.x + f.x + kBoxWidth);
    const int right = int(float(left) + size.x + kTextGap - kBoxWidth);
    const int top = int(position.y + f.y + textOffsetY - 1.0f);
    const int bottom = top + int(lineHeight) + 1;
    // A rectangle of all zeros draws nothing.
    if (!left && !right && !top && !bottom) return;
    IntRect r{left, top, right, bottom};
    if (form->NeedsLayoutScale()) r = form->ScaleRect(r);
    form->DrawFocusImage(r.left, r.top, r.right, r.bottom);
}

UICheckBox::UICheckBox(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive)
    : UICheckCell(form, kUICheckBox)
{
    Read(file, folder, archive);
}

UICheckBox::UICheckBox(UIForm* form, float x, float y) : UICheckCell(form, kUICheckBox, x, y, "CheckBox")
{
    name = "chCheck01";
}

void UICheckBox::Update(float dt, uint8_t)
{
    if (effectInstance) UpdateEffects(dt);
    if (!visible || !enabled) return;
    // The arrow focus step runs before the focus check, so it applies whenever the box is visible
    // and enabled.
    UIArrowFocusStep(*this);
    if (!TakesInput()) return;
    if (PressTaken() || (UIMouseNewPress(0) && mouseOver)) {
        // A value of 1 becomes 0, and any other value becomes 1.
        value = value == 1 ? 0 : 1;
        UIFireAction(*this);
    }
}

UIOptionBox::UIOptionBox(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive)
    : UICheckCell(form, kUIOptionBox)
{
    Read(file, folder, archive);
}

UIOptionBox::UIOptionBox(UIForm* form, float x, float y) : UICheckCell(form, kUIOptionBox, x, y, "OptionBox")
{
    name = "opOption01";
}

void UIOptionBox::SetValue(int16_t v)
{
    value = v;
    // Values of 1 or more go through Select, so the form can switch off the rest of the group.
    if (v >= 1) Select();
}

void UIOptionBox::Select()
{
    if (form)
        form->SelectOption(this);
    else
        value = 1;
}

void UIOptionBox::Update(float dt, uint8_t)
{
    if (effectInstance) UpdateEffects(dt);
    if (!TakesInput()) return;
    if (UIPressKeyHeld() || UIPadPress()) {
        // Acting only when not yet selected means a press on the chosen option fires no action.
        if (value != 1) {
            Select();
            UIFireAction(*this);
        }
        // When the return focus step handles the press, the update ends there. Otherwise Space is
        // consumed.
        if (UIReturnFocusStep(*this)) return;
        UIConsumeKey(KEY_SPACE);
    }
    // The arrows move the focus along the options only when the form's key repeat allows a step.
    if (form->IsKeyRepeatReady()) {
        if (UIKeyDown(KEY_RIGHT) || UIKeyDown(KEY_DOWN))
            form->FocusNextOption(this);
        else if (UIKeyDown(KEY_LEFT) || UIKeyDown(KEY_UP))
            form->FocusPrevOption(this);
    }
    if (UIIsFocused(*this) && UIMouseNewPress(0) && mouseOver && value != 1) {
        Select();
        UIFireAction(*this);
    }
}

// Only group and value operations are given, unlike the button's four.
UIKindOps OptionBoxKindOps()
{
    UIKindOps ops;
    ops.group = [](const UIBaseControl& c) { return uint16_t(static_cast<const UIOptionBox&>(c).GetGroup()); };
    ops.setValue = [](UIBaseControl& c, int v) { static_cast<UIOptionBox&>(c).StoreValue(int16_t(v)); };
    return ops;
}
