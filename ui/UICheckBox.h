// UICheckBox and UIOptionBox: the twin switches of a form. Each draws a box
// cell cut from the control skin next to a one-line caption and sizes itself
// from its font and text. A check box flips on and off; an option box is
// selected exclusively within its group on its form, and the arrow keys move
// the focus through its group. UICheckCell holds what the twins share.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "core/ClonePtr.h"
#include "ui/UIBaseControl.h"
#include "ui/UIControlInput.h"

class Font;
class MediaArchive;
class MemoryFile;
class Texture;

class UICheckCell : public UIBaseControl {
public:
    void Render() override;
    void DrawFocus() override;

    // Height and text and box offsets from the font and text.
    void Layout();
    void SetText(const char* value);

    int16_t GetValue() const { return value; }
    const EngineString& GetText() const { return text; }
    Font* GetFont() const { return font; }
    Texture* GetImage() const { return image.get(); }
    int32_t GetJustify() const { return justify; }
    float GetTextOffsetY() const { return textOffsetY; }
    float GetBoxOffsetY() const { return boxOffsetY; }

protected:
    UICheckCell(UIForm* form, int32_t typeCode);
    UICheckCell(UIForm* form, int32_t typeCode, float x, float y, const char* caption);
    UICheckCell(const UICheckCell& other);
    ~UICheckCell();

    void Read(MemoryFile& file, const char* folder, MediaArchive* archive);
    void WriteBlock(const char* keyword, std::ostream& out) const;
    // Hidden, disabled, not focused, or held back by the form or an effect:
    // the control takes no input this step.
    bool TakesInput() const;

    ClonePtr<Texture> image;
    Font* font = nullptr;
    EngineString text;
    int32_t justify = 0;
    int16_t value = 0;
    int16_t group = 0;
    float textOffsetY = 0.0f;
    float boxOffsetY = 0.0f;
    std::string imageName, fontName;
};

class UICheckBox final : public UICheckCell {
public:
    UICheckBox(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive);
    // "chCheck01" captioned "CheckBox" in the form's base font and skin.
    UICheckBox(UIForm* form, float x, float y);
    UICheckBox(const UICheckBox& other) = default;
    ~UICheckBox() = default;

    void Update(float dt, uint8_t takesInput) override;
    void SetValue(int16_t v) { value = v ? 1 : 0; }
    void Write(std::ostream& out) const { WriteBlock("$checkbox", out); }
};

class UIOptionBox final : public UICheckCell {
public:
    UIOptionBox(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive);
    // "opOption01" captioned "OptionBox" in the form's base font and skin.
    UIOptionBox(UIForm* form, float x, float y);
    UIOptionBox(const UIOptionBox& other) = default;
    ~UIOptionBox() = default;

    void Update(float dt, uint8_t takesInput) override;
    // 1 or more selects it in its group on the form.
    void SetValue(int16_t v);
    // Stores the value alone; the form's group selection uses it.
    void StoreValue(int16_t v) { value = v; }
    int16_t GetGroup() const { return group; }
    void SetGroup(int16_t g) { group = g; }
    void Write(std::ostream& out) const { WriteBlock("$optionbox", out); }

private:
    void Select();
};

// The group operations the option box gives the form.
UIKindOps OptionBoxKindOps();
