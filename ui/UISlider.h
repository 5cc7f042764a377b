// UISlider: a knob that moves along a bar, horizontally or vertically,
// choosing a value between a minimum and a maximum. The knob follows the
// mouse after a press inside the control; the arrow keys and the pad's d-pad
// step the value (a big step with Shift) with the shared key repeat. While it
// is used, and for 1.5 s after, a tooltip next to the knob shows the value.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "core/ClonePtr.h"
#include "ui/UIBaseControl.h"
#include "ui/UIControlInput.h"
#include "ui/UIValueRange.h"

class MediaArchive;
class MemoryFile;
class Sprite;
class Texture;

class UISlider final : public UIBaseControl {
public:
    // Reads the block after its "$slider" keyword.
    UISlider(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive);
    // "slSlider01" sized to its bar, without knob or tooltip image.
    UISlider(UIForm* form, float x, float y, const char* barFile);
    UISlider(const UISlider& other);
    ~UISlider();

    void Update(float dt, uint8_t takesInput) override;
    void Render() override;
    void DrawFocus() override;

    float GetValue() const { return value; }
    // The knob's place along the track, 0 at the left or bottom end.
    float GetFraction() const { return fraction; }
    float GetMin() const { return range.minValue; }
    float GetMax() const { return range.maxValue; }
    bool IsFlipped() const { return flip; }
    int16_t GetAxis() const { return axis; }
    int32_t GetDomain() const { return domain; }
    bool IsTooltipHeld() const { return tooltipHeld; }
    float GetTooltipTime() const { return tooltipTimer; }
    int16_t GetDragState() const { return dragState; }
    Sprite* GetKnob() const { return knob.get(); }
    Texture* GetBar() const { return barImage.get(); }
    // The value as the tooltip shows it.
    EngineString GetValueText() const;

    void SetValue(float v, bool notify);
    void SetFraction(float f, bool notify);
    void SetMin(float v, bool notify);
    void SetMax(float v, bool notify);
    void SetFlip(bool on);
    // Back to rest: no drag, no held tooltip.
    void ResetState();

    void Write(std::ostream& out) const;

private:
    void Read(MemoryFile& file, const char* folder, MediaArchive* archive);
    // The knob's place for a value and the value at a knob place, with the
    // flip applied; an empty range keeps the knob at the value's end.
    float FractionOf(float v) const;
    float ValueAt(float f) const;
    void Notify(bool notify);
    void UpdateDrag();
    void UpdateKeys(float dt);
    void DrawTooltip();

    ClonePtr<Texture> barImage;
    ClonePtr<Sprite> knob;
    int16_t axis = 0;
    UIValueRange range;
    float value = 0.0f;
    float fraction = 0.0f;
    int32_t domain = 0;
    bool flip = false;
    ClonePtr<Texture> tooltipImage;
    bool tooltipHeld = false;
    UIKeyRepeat repeat;
    float tooltipTimer = 0.0f;
    int16_t dragState = 0;
    std::string barName, knobName, tooltipName;
};

// The reset operation the slider gives the form.
UIKindOps SliderKindOps();
