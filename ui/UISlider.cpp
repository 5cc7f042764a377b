/*
 * Runs a bar-and-knob value control. It keeps value and fraction (the knob's place along the
 * track) in step, and every setter and input path recomputes one from the other through FractionOf
 * or ValueAt. Each update ends a drag or moves the knob after the mouse, then applies key steps,
 * then counts the tooltip timer down. Render places the knob from the fraction. DrawFocus draws
 * the value tooltip, which reads the knob position left by Render.
 */
#include "ui/UISlider.h"

#include <algorithm>
#include <cmath>

#include "core/MemoryFile.h"
#include "render/Font.h"
#include "render/Render2D.h"
#include "render/Texture.h"
#include "ui/UIFileText.h"
#include "ui/UIForm.h"
#include "ui/UIInput.h"
#include "ui/UIMediaName.h"

namespace {
// The tooltip stays up this long after use. DrawTooltip fades it over the final second.
constexpr float kTooltipTime = 1.5f;
// This 7-pixel border is also the text's inset inside the tooltip frame.
constexpr int kTooltipBorder = 7;
constexpr IntRect kTooltipSource{0, 0, 64, 32};
}  // namespace

UISlider::UISlider(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive) : UIBaseControl(form)
{
    type = kUISlider;
    Read(file, folder, archive);
}

UISlider::UISlider(UIForm* form, float x, float y, const char* barFile) : UIBaseControl(form)
{
    type = kUISlider;
    name = "slSlider01";
    position = {x, y};
    barName = barFile ? barFile : "";
    barImage.reset(new Texture(barName.c_str(), nullptr, nullptr, 1, 0));
    // The control starts exactly as large as its bar image.
    size = barImage->GetSizeAsVector();
    fraction = FractionOf(value);
}

UISlider::UISlider(const UISlider& other) = default;

UISlider::~UISlider() = default;

void UISlider::Read(MemoryFile& file, const char* folder, MediaArchive* archive)
{
    float initial = 0.0f;
    UIReadControlBlock(*this, file, [&](const std::string& key, UIFileReader& in) {
        // Keys the range recognises end here. The rest fall through to the slider's own keys.
        if (range.ReadKey(key, in, initial)) return;
        if (key == "$image") {
            UIReadTexture(in, barImage, barName, folder, archive);
        } else if (key == "$nob") {
            UIReadSprite(in, knob, knobName, folder, archive);
        } else if (key == "$ttimg") {
            UIReadTexture(in, tooltipImage, tooltipName, folder, archive);
        } else if (key == "$axis") {
            // Axis 0 follows the cursor's x (horizontal) and 1 its y (vertical). Any non-zero
            // number read becomes 1.
            axis = in.Int() != 0 ? 1 : 0;
        } else if (key == "$domain") {
            // This only ever sets domain to 1, and domain 1 shows the value with two decimals. A 0
            // in the file leaves it as it was.
            if (in.Int() != 0) domain = 1;
        } else if (key == "$flip") {
            flip = in.Int() != 0;
        }
    });
    // The starting value stays as read, even outside the range, until the
    // first step or drag limits it.
    value = initial;
    fraction = FractionOf(value);
}

float UISlider::FractionOf(float v) const
{
    const float length = range.maxValue - range.minValue;
    // With range 0 to 10, value 2.5 gives 0.25, or 0.75 when flipped. An empty or inverted range
    // gives 0, which is 1 when flipped.
    const float place = length > 0.0f ? std::clamp((v - range.minValue) / length, 0.0f, 1.0f) : 0.0f;
    return flip ? 1.0f - place : place;
}

float UISlider::ValueAt(float f) const
{
    // The result is not clamped. It stays inside the range only because callers pass fractions in
    // 0 to 1.
    return range.minValue + (range.maxValue - range.minValue) * (flip ? 1.0f - f : f);
}

void UISlider::Notify(bool notify)
{
    if (notify) RaiseCallback(kUIValueChanged);
}

void UISlider::SetValue(float v, bool notify)
{
    // A value set through here is limited by the range. SetFraction does not call Limit, because
    // any clamped fraction already maps inside the range.
    value = range.Limit(v);
    fraction = FractionOf(value);
    Notify(notify);
}

void UISlider::SetFraction(float f, bool notify)
{
    fraction = std::clamp(f, 0.0f, 1.0f);
    value = ValueAt(fraction);
    Notify(notify);
}

void UISlider::SetMin(float v, bool notify)
{
    range.SetMin(v, value);
    // The bound has moved, so the same value sits at a new place on the track.
    fraction = FractionOf(value);
    Notify(notify);
}

void UISlider::SetMax(float v, bool notify)
{
    range.SetMax(v, value);
    fraction = FractionOf(value);
    Notify(notify);
}

void UISlider::SetFlip(bool on)
{
    // The value stays the same while the knob moves to the mirrored place. For example, fraction
    // 0.3 becomes 0.7.
    if (on != flip) fraction = 1.0f - fraction;
    flip = on;
}

void UISlider::ResetState()
{
    tooltipHeld = false;
    dragState = 0;
}

void UISlider::Update(float dt, uint8_t)
{
    if (effectInstance) UpdateEffects(dt);
    UIReturnFocusStep(*this);
    // An input hold-back or a disabled slider also stops the tooltip fade, so a tooltip shown at
    // that moment stays up.
    if (UIInputHeldBack(*this) || !enabled) return;
    UpdateDrag();
    UpdateKeys(dt);
    if (!tooltipHeld && tooltipTimer > 0.0f) tooltipTimer = std::max(0.0f, tooltipTimer - dt);
}

void UISlider::UpdateDrag()
{
    const bool focused = UIIsFocused(*this);
    // Release, lost focus or a missing knob each end the drag and let the tooltip start fading.
    if (!focused || !UIMouseDown(0) || !knob) {
        dragState = 0;
        tooltipHeld = false;
        return;
    }
    // This is decided on the first held update only. A press that began outside (state 2) never
    // grabs the knob, even if the cursor later slides over it.
    if (dragState == 0) dragState = UICursorInRect(GetScreenRect(true)) ? 1 : 2;
    if (dragState != 1) return;
    tooltipHeld = true;
    tooltipTimer = kTooltipTime;
    // The cursor is brought back into the form's unscaled layout space before it is compared with
    // the unscaled position.
    const D3DXVECTOR2 cursor = form->UnscaleVector(UICursor());
    const D3DXVECTOR2 origin = position + form->GetPosition();
    const D3DXVECTOR2 bar = barImage ? barImage->GetSizeAsVector() : size;
    const D3DXVECTOR2 knobSize = knob->GetSizeAsVector();
    // A knob as long as the bar or longer leaves no track: the bar's own
    // length stands in, so the slider still follows the cursor.
    const auto place = [](float along, float barLength, float knobLength) {
        const float track = barLength - knobLength;
        // The knob's centre follows the cursor. With a bar of 200 and a knob of 20, a cursor 110
        // pixels in gives (110 - 10) / 180 = 0.56.
        if (track > 0.0f) return (along - knobLength * 0.5f) / track;
        return barLength > 0.0f ? along / barLength : 0.0f;
    };
    float f = fraction;
    if (axis == 0)
        f = place(cursor.x - origin.x, bar.x, knobSize.x);
    else if (axis == 1)
        f = 1.0f - place(cursor.y - origin.y, bar.y, knobSize.y);
    fraction = std::clamp(f, 0.0f, 1.0f);
    const float before = value;
    value = ValueAt(fraction);
    // The callback fires only when the value really changed, so holding the mouse still raises
    // nothing.
    if (value != before) RaiseCallback(kUIValueChanged);
}

void UISlider::UpdateKeys(float dt)
{
    const bool focused = UIIsFocused(*this);
    const bool pad = UIPadConnected();
    // If decrease and increase are held together, decrease wins. The d-pad acts on either axis.
    const bool decrease = focused &&
        ((axis == 0 && UIKeyDown(KEY_LEFT)) || (axis == 1 && UIKeyDown(KEY_DOWN)) ||
         (pad && UIPadDown(PAD_BUTTON_DPAD_DOWN)));
    const bool increase = focused && !decrease &&
        ((axis == 0 && UIKeyDown(KEY_RIGHT)) || (axis == 1 && UIKeyDown(KEY_UP)) ||
         (pad && UIPadDown(PAD_BUTTON_DPAD_UP)));
    if (!decrease && !increase) {
        repeat.Tick(false, dt);
        // The tooltip is released unless a mouse drag still holds it.
        if (!UIMouseDown(0)) tooltipHeld = false;
        return;
    }
    tooltipHeld = true;
    tooltipTimer = kTooltipTime;
    if (!repeat.Poll(true, dt)) return;
    const float step = range.Step(UIShiftDown());
    // A flipped slider reverses the keys. Right on a flipped horizontal slider lowers the value,
    // keeping the knob moving the way the arrow points.
    value += (decrease != flip) ? -step : step;
    value = range.Limit(value);
    fraction = FractionOf(value);
    // Called also when the step was cut off at a limit.
    RaiseCallback(kUIValueChanged);
}

void UISlider::Render()
{
    // A hidden slider still draws while an effect plays on it.
    if (!visible && !IsEffectPlaying()) return;
    Render2D* render = GetRender2D();
    if (!render) return;
    const D3DXVECTOR2 p = GetDrawPosition();
    const D3DXVECTOR2 s = GetDrawScale(1.0f, 1.0f);
    const D3DXVECTOR3 c = GetDrawColor();
    const float a = GetDrawAlpha();
    if (barImage.get()) {
        barImage->SetPosition(p);
        barImage->SetAlpha(a);
        render->DrawSprite(barImage.get());
    }
    // A disabled slider, or one without a knob, shows only the bar.
    if (!enabled || !knob) return;
    const D3DXVECTOR2 bar = barImage ? barImage->GetSizeAsVector() : size;
    const D3DXVECTOR2 knobSize = knob->GetSizeAsVector();
    D3DXVECTOR2 k = p;
    if (axis == 0)
        k.x += std::max(0.0f, bar.x - knobSize.x) * fraction;
    else
        k.y += std::max(0.0f, bar.y - knobSize.y) * (1.0f - fraction);
    knob->SetPosition(k);
    knob->SetScale(s.x, s.y);
    knob->SetColor(c.x, c.y, c.z);
    knob->SetAlpha(a);
    render->DrawSpriteTransformed(knob.get());
}

// With domain 0 the value is truncated, so 2.7 shows as "2".
EngineString UISlider::GetValueText() const { return domain != 0 ? EngineString(value, 2) : EngineString(int(value)); }

void UISlider::DrawFocus()
{
    if (!form) return;
    const IntRect r = GetScreenRect(true);
    form->DrawFocusImage(r.left, r.top, r.right, r.bottom);
    // The tooltip shows while input holds it and through its fade.
    if ((tooltipHeld || tooltipTimer != 0.0f) && tooltipImage) DrawTooltip();
}

void UISlider::DrawTooltip()
{
    Font* font = form->GetTooltipFont();
    Render2D* render = GetRender2D();
    if (!font || !render) return;
    const EngineString text = GetValueText();
    const float w = std::floor(UITextWidth(font, text.c_str(), -1, 1.0f));
    // Text that measures zero width draws nothing, not even the frame.
    if (w == 0.0f) return;
    const float lineHeight = float(font->GetHeight());
    const D3DXVECTOR2 origin = position + form->GetPosition();
    // This is the knob position Render set most recently.
    const D3DXVECTOR2 k = knob ? knob->GetPosition() : origin;
    float x, y;
    // A vertical slider shows the tooltip to its right, centred on the knob's y. A horizontal one
    // shows it below, centred on the knob's left edge.
    if (axis == 1) {
        x = origin.x + size.x;
        y = std::floor(k.y - lineHeight * 0.5f);
    } else {
        x = k.x - w * 0.5f;
        y = origin.y + size.y;
    }
    const int left = int(x);
    const int top = int(y);
    // The frame is 14 pixels wider and taller than the text, giving the 7-pixel border on each
    // side.
    const IntRect box{left, top, int(float(left) + w + 14.0f), top + int(lineHeight) + 14};
    const float drawAlpha = GetDrawAlpha();
    // Alpha follows the timer's final second. At 0.5 s left the tooltip is drawn at half the
    // control's alpha.
    const float a = tooltipTimer >= 1.0f ? drawAlpha : drawAlpha * tooltipTimer;
    tooltipImage->SetPosition(x, y);
    tooltipImage->SetAlpha(a);
    render->DrawFrame(tooltipImage.get(), kTooltipSource, box, kTooltipBorder, false);
    // The text takes the form's tooltip colour, not what earlier drawing
    // left on the shared font.
    const D3DXVECTOR3& colour = form->GetTooltipColor();
    font->SetColor(colour.x, colour.y, colour.z);
    font->SetAlpha(a);
    font->SetScale(1.0f, 1.0f);
    font->DrawText(x + float(kTooltipBorder), y + float(kTooltipBorder), text.c_str());
}

void UISlider::Write(std::ostream& out) const
{
    out << "$slider {" << kUIEol;
    WriteCommonProperties(out);
    UIWriteMedia(out, "$image", barImage, barName);
    UIWriteMedia(out, "$nob", knob, knobName);
    UIWriteMedia(out, "$ttimg", tooltipImage, tooltipName);
    UIKey(out, "$axis") << axis << kUIEol;
    // The range writes its own keys together with the current value, so a file read back starts at
    // this value.
    range.Write(out, value);
    UIKey(out, "$domain") << domain << kUIEol;
    UIKey(out, "$flip") << (flip ? 1 : 0) << kUIEol;
    out << "}" << kUIEol;
}

UIKindOps SliderKindOps()
{
    UIKindOps ops;
    // The slider fills only the reset operation. The other operations keep whatever UIKindOps
    // starts with.
    ops.resetState = [](UIBaseControl& c) { static_cast<UISlider&>(c).ResetState(); };
    return ops;
}
