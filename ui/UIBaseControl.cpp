/*
 * Holds the state every form control shares, and turns it into what gets drawn. Form files are
 * read and written through ReadCommonProperty and WriteCommonProperties. The running effect's
 * offsets are applied to the control's own position, colour, alpha and scale by the GetDraw
 * helpers that each kind's Render calls. SetVisible and SetTabIndex also reach into the owning
 * form: one moves the focus and starts intro or outro effects, the other renumbers the other
 * controls. Two free helpers measure a run of text in a font for the kinds that lay out captions.
 */
#include "ui/UIBaseControl.h"

#include <algorithm>
#include <cstring>

#include "core/MemoryFile.h"
#include "effects/EffectInstance.h"
#include "render/Font.h"
#include "ui/UIFileText.h"
#include "ui/UIForm.h"

UIBaseControl::UIBaseControl(UIForm* form) : form(form) {}

UIBaseControl::UIBaseControl(const UIBaseControl& other) : form(other.form) { CopyFrom(other); }

UIBaseControl::~UIBaseControl() = default;

void UIBaseControl::Update(float, uint8_t) {}
void UIBaseControl::Render() {}
void UIBaseControl::DrawFocus() {}

void UIBaseControl::CopyFrom(const UIBaseControl& other)
{
    type = other.type;
    name = other.name;
    position = other.position;
    size = other.size;
    scale = other.scale;
    color = other.color;
    alpha = other.alpha;
    enabled = other.enabled;
    visible = other.visible;
    tabStop = other.tabStop;
    tabIndex = other.tabIndex;
    controlGroup = other.controlGroup;
    tooltip = other.tooltip;
    mouseOver = other.mouseOver;
    form = other.form;
    currentEffect = other.currentEffect;
    effectDelay = other.effectDelay;
    effectBits = other.effectBits;
    effectDelays = other.effectDelays;
    effectQueue = other.effectQueue;
}

// Slots outside 0..7 give null, so RaiseCallback quietly ignores a bad slot.
UIControlCallback UIBaseControl::GetCallback(int slot) const
{
    return slot >= 0 && slot < kUIControlCallbackCount ? callbacks[slot] : nullptr;
}

void UIBaseControl::SetCallback(int slot, UIControlCallback callback)
{
    if (slot >= 0 && slot < kUIControlCallbackCount) callbacks[slot] = callback;
}

void UIBaseControl::RaiseCallback(int slot)
{
    if (UIControlCallback callback = GetCallback(slot)) callback(form, this);
}

// When the focused control is being hidden, the form is asked to focus the next control first. If
// the focus stays here (no other control can take it), the form is told the focus moves to
// nothing.
void UIBaseControl::SetVisible(bool show, bool withEffects, bool moveFocus)
{
    if (moveFocus && visible && !show && form && form->GetFocusControl() == this) {
        form->FocusNext();
        if (form->GetFocusControl() == this) form->SetFocusChange(this, nullptr);
    }
    // An intro or outro plays only when that kind has bits set. Any queued or playing effect is
    // cleared first so the new one starts at once.
    if (withEffects) {
        const int kind = show ? kUIEffectIntro : kUIEffectOutro;
        if (HasEffectBits(UIEffectMask(kind))) {
            ClearEffects();
            StartEffect(effectBits, kind, false);
        }
    } else if (IsEffectPlaying()) {
        StopEffect();
        currentEffect.kind = moveFocus ? kUIEffectFocusStay : kUIEffectFocusLoop;
    }
    visible = show ? 1 : 0;
}

// Controls at or above the new index are pushed up just enough to follow it, keeping their order.
// Example: indices 0,1,2,3, with this control at 3 set to 1. Index 1 becomes 2 and index 2 becomes
// 3, giving 0,2,3,1. Gaps above the pushed run stay as they were.
void UIBaseControl::SetTabIndex(int32_t index)
{
    if (form) {
        std::vector<UIBaseControl*> order;
        for (int i = 0; i < form->GetControlCount(); ++i) order.push_back(form->GetControl(i));
        // A stable sort keeps controls with equal indices in their form order.
        std::stable_sort(order.begin(), order.end(),
                         [](const UIBaseControl* a, const UIBaseControl* b) { return a->tabIndex < b->tabIndex; });
        int32_t next = index + 1;
        for (UIBaseControl* control : order) {
            if (control == this || control->tabIndex < index) continue;
            control->tabIndex = std::max(control->tabIndex, next);
            next = control->tabIndex + 1;
        }
    }
    tabIndex = index;
}

// The rectangle is form-relative, so the form's origin is added. The form's layout scale is
// applied only when asked and only when the form needs it.
IntRect UIBaseControl::GetScreenRect(bool scaled) const
{
    IntRect rect;
    const D3DXVECTOR2 origin = form ? form->GetPosition() : D3DXVECTOR2();
    rect.FromPositionSize(position + origin, size);
    if (scaled && form && form->NeedsLayoutScale()) rect = form->ScaleRect(rect);
    return rect;
}

D3DXVECTOR2 UIBaseControl::GetDrawPosition() const
{
    const D3DXVECTOR2 origin = form ? form->GetPosition() : D3DXVECTOR2();
    return position + origin + currentEffect.positionOffset;
}

D3DXVECTOR3 UIBaseControl::GetDrawColor() const
{
    const D3DXVECTOR3 c = color + currentEffect.colorOffset;
    return {std::clamp(c.x, 0.0f, 1.0f), std::clamp(c.y, 0.0f, 1.0f), std::clamp(c.z, 0.0f, 1.0f)};
}

// A negative offset fades in proportion and a positive one adds. Alpha 0.8 with offset -0.5 gives
// 0.4; with +0.5 it gives 1.3, clamped to 1. A disabled control then draws at a quarter of that.
float UIBaseControl::GetDrawAlpha() const
{
    const float o = currentEffect.alphaOffset;
    float a = o < 0 ? alpha * (1.0f + o) : alpha + o;
    a = std::clamp(a, 0.0f, 1.0f);
    return enabled ? a : a * 0.25f;
}

// The effect's scale offset is added to the caller's fit scale before the control's own scale
// multiplies it.
D3DXVECTOR2 UIBaseControl::GetDrawScale(float sx, float sy) const
{
    D3DXVECTOR2 s{sx + currentEffect.scaleOffset.x, sy + currentEffect.scaleOffset.y};
    if (scale.x != 1.0f) s.x *= scale.x;
    if (scale.y != 1.0f) s.y *= scale.y;
    return s;
}

bool UIBaseControl::ReadCommonProperty(const char* key, MemoryFile& file)
{
    UIFileReader in(file);
    if (!std::strcmp(key, "$name")) {
        name = in.Quoted();
    } else if (!std::strcmp(key, "$pos")) {
        position.x = in.Float();
        position.y = in.Float();
    } else if (!std::strcmp(key, "$area")) {
        size.x = in.Float();
        size.y = in.Float();
    } else if (!std::strcmp(key, "$color")) {
        color.x = in.Float();
        color.y = in.Float();
        color.z = in.Float();
    } else if (!std::strcmp(key, "$alpha")) {
        alpha = in.Float();
    } else if (!std::strcmp(key, "$enbld")) {
        enabled = in.Int() != 0;
    } else if (!std::strcmp(key, "$vis")) {
        visible = in.Int() != 0;
    } else if (!std::strcmp(key, "$stop")) {
        tabStop = in.Int() != 0;
    } else if (!std::strcmp(key, "$index")) {
        tabIndex = in.Int();
    } else if (!std::strcmp(key, "$ctrlgp")) {
        controlGroup = in.Int();
    } else if (!std::strcmp(key, "$tool")) {
        tooltip = in.Quoted();
    } else if (!std::strcmp(key, "$efbhr")) {
        effectBits = in.UInt32();
    } else if (!std::strcmp(key, "$efdly")) {
        effectDelays = in.UInt32();
    } else {
        return false;
    }
    return true;
}

// "$name", "$pos", "$area" and "$stop" are always written. The other keys are written only when
// they differ from the member defaults, so reading the block back restores the same values.
void UIBaseControl::WriteCommonProperties(std::ostream& out) const
{
    // Positions and sizes keep their fractions: a form read and written
    // keeps what it read.
    UIQuoted(UIKey(out, "$name"), name) << kUIEol;
    UIKey(out, "$pos") << UIFloatText(position.x) << '\t' << UIFloatText(position.y) << kUIEol;
    UIKey(out, "$area") << UIFloatText(size.x) << '\t' << UIFloatText(size.y) << kUIEol;
    if (!visible) UIKey(out, "$vis") << 0 << kUIEol;
    if (!enabled) UIKey(out, "$enbld") << 0 << kUIEol;
    if (color.x != 1.0f || color.y != 1.0f || color.z != 1.0f)
        UIKey(out, "$color") << UIFloatText(color.x) << ' ' << UIFloatText(color.y) << ' ' << UIFloatText(color.z)
                             << kUIEol;
    if (alpha != 1.0f) UIKey(out, "$alpha") << UIFloatText(alpha) << kUIEol;
    if (!tooltip.empty()) UIQuoted(UIKey(out, "$tool"), tooltip) << kUIEol;
    UIKey(out, "$stop") << (tabStop ? 1 : 0) << kUIEol;
    if (tabIndex) UIKey(out, "$index") << uint32_t(tabIndex) << kUIEol;
    if (controlGroup) UIKey(out, "$ctrlgp") << uint32_t(controlGroup) << kUIEol;
    if (effectBits) UIKey(out, "$efbhr") << effectBits << kUIEol;
    if (effectDelays) UIKey(out, "$efdly") << effectDelays << kUIEol;
}

// Example: three characters of width 6, spacing 1, scale 2 give 36 - 2 = 34.
float UITextWidth(const Font* font, const char* text, int length, float scale)
{
    if (!font || !text || !*text) return 0.0f;
    // strnlen stops at a terminator inside the first length characters, so a length past the
    // text's end is safe.
    const int n = length < 0 ? int(std::strlen(text)) : int(strnlen(text, size_t(length)));
    float width = 0.0f;
    for (int i = 0; i < n; ++i) width += scale * font->GetCharWidth(text[i]);
    return width - scale * font->GetSpacing();
}

float UITextHeight(const Font* font, const char* text, int length)
{
    if (!font || !text || !*text) return 0.0f;
    const int n = length < 0 ? int(std::strlen(text)) : int(strnlen(text, size_t(length)));
    float height = 0.0f;
    for (int i = 0; i < n; ++i) height = std::max(height, font->GetCharHeight(text[i]));
    return height;
}
