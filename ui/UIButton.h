// UIButton: the clickable control the game's menus are built from. It draws
// one of three state images (normal, pressed or on, hover), stretched or as a
// nine-slice frame, with a centred icon or a line of justified text on top,
// and behaves as a push, toggle or radio button. It reacts to the mouse, the
// press keys and the pad while focused; the game also presses it from code.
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
class Sprite;

enum UIButtonBehaviour : int16_t { kUIButtonPush = 0, kUIButtonToggle = 1, kUIButtonRadio = 2 };
enum UIButtonState : int16_t { kUIButtonNormal = 0, kUIButtonDown = 1, kUIButtonHover = 2 };

class UIButton final : public UIBaseControl {
public:
    // Reads the block after its "$button" keyword.
    UIButton(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive);
    // "bnButton01" showing "Button", centred, in the form's base font, sized
    // to its image.
    UIButton(UIForm* form, float x, float y, const char* imageFile);
    UIButton(const UIButton& other);
    ~UIButton();

    void Update(float dt, uint8_t takesInput) override;
    void Render() override;
    void DrawFocus() override;

    // A click from code: acts as the behaviour says when visible and enabled.
    void Press();

    int16_t GetState() const { return state; }
    void SetState(int16_t value) { state = value; }
    int16_t GetBehaviour() const { return behaviour; }
    int16_t GetGroup() const { return group; }
    int32_t GetBorder() const { return border; }
    int32_t GetJustify() const { return justify; }
    const EngineString& GetText() const { return text; }
    float GetTextWidth() const { return textWidth; }
    Font* GetFont() const { return font; }
    Sprite* GetImage() const { return image.get(); }
    Sprite* GetIcon() const { return icon.get(); }
    // The caller keeps the previous image.
    void SetImage(Sprite* sprite);
    void SetText(const char* value);
    void SetIcon(Sprite* sprite, bool deleteOld);

    void Write(std::ostream& out) const;

private:
    void Read(MemoryFile& file, const char* folder, MediaArchive* archive);
    void Measure();
    void UpdateKeys();
    void UpdateMouse();
    // Toggle: on becomes hover (with a hover image) or off, anything else on.
    bool Toggle();
    void SelectInGroup();

    ClonePtr<Sprite> image;
    ClonePtr<Sprite> downImage;
    ClonePtr<Sprite> hoverImage;
    ClonePtr<Sprite> icon;
    D3DXVECTOR3 foreColor{1, 1, 1};
    Font* font = nullptr;
    EngineString text;
    int32_t justify = 0;
    float textWidth = 0.0f;
    int16_t state = kUIButtonNormal;
    int16_t behaviour = kUIButtonPush;
    int16_t group = 0;
    int32_t border = 0;
    UIClickTimer clickTimer;
    // Names as read, written back also when the medium is missing.
    std::string imageName, downImageName, hoverImageName, iconName, fontName;
};

// The group operations the button gives the form.
UIKindOps ButtonKindOps();
