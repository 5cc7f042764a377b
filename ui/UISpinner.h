// UISpinner: the numeric up/down box of a form: a framed box showing a value
// as text with a column of up/down buttons at its right edge. The focused
// spinner steps with Up and Down (a big step with Shift) on the shared key
// repeat, or follows vertical mouse movement after a press inside it; a right
// click during that drag restores the value it had when the drag began.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "core/ClonePtr.h"
#include "ui/UIBaseControl.h"
#include "ui/UIControlInput.h"
#include "ui/UIValueRange.h"

class Font;
class MediaArchive;
class MemoryFile;
class Texture;

class UISpinner final : public UIBaseControl {
public:
    // Reads the block after its "$spinner" keyword.
    UISpinner(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive);
    // "spSpinner01" in the form's base font and control skin, 120 wide.
    UISpinner(UIForm* form, float x, float y);
    UISpinner(const UISpinner& other);
    ~UISpinner();

    void Update(float dt, uint8_t takesInput) override;
    void Render() override;
    void DrawFocus() override;

    float GetValue() const { return value; }
    float GetMin() const { return range.minValue; }
    float GetMax() const { return range.maxValue; }
    const EngineString& GetText() const { return text; }
    float GetTextWidth() const { return textWidth; }
    const D3DXVECTOR2& GetBoxSize() const { return boxSize; }
    int16_t GetDragState() const { return dragState; }
    bool IsFocused() const { return focused != 0; }
    Font* GetFont() const { return font; }

    void SetValue(float v, bool notify);
    void SetMin(float v, bool notify);
    void SetMax(float v, bool notify);
    // Grows the control to hold two "M"s, the buttons and the margins.
    void SetFont(Font* value);
    void SetDomain(int32_t value);
    void ComputeBoxSize();
    void UpdateText();

    void Write(std::ostream& out) const;

private:
    void Read(MemoryFile& file, const char* folder, MediaArchive* archive);
    void Limit();
    void UpdateMouse();
    void UpdateKeys(float dt);
    void DrawButtons(const D3DXVECTOR2& p);

    ClonePtr<Texture> image;
    Font* font = nullptr;
    UIValueRange range;
    float value = 0.0f;
    float savedValue = 0.0f;
    int32_t domain = 0;
    EngineString text;
    D3DXVECTOR2 boxSize{50, 10};
    int16_t focused = 0;
    float textWidth = 0.0f;
    UIKeyRepeat repeat;
    int16_t dragState = 0;
    std::string imageName, fontName;
};
