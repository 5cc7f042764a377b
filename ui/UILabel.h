// UILabel: the text control of a form. One line or several wrapped lines of
// bitmap-font text, left, centre or right justified, optionally scaled, on a
// fixed advance, inside a group-box frame titled by the text, clipped to its
// rectangle, or typed out one character at a time. A single-line label grows
// to fit its text (a right-justified one keeping its right edge). Focused, it
// fires its action on Space, Return, the pad's A button or a click.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/ClonePtr.h"
#include "ui/UIBaseControl.h"

class Font;
class MediaArchive;
class MemoryFile;
class Texture;

// A label's copy loads its own texture by the file name of the source's
// image, without folder or archive, so the texture already loaded is shared.
struct UIReloadTexture {
    Texture* operator()(const Texture& source) const;
};

struct LabelLine {
    int32_t count = 0;
    int32_t start = 0;
    // At the horizontal text scale, with the space the line broke at.
    float width = 0.0f;
};

class UILabel final : public UIBaseControl {
public:
    // Reads the block after its "$label" keyword, then lays the text out.
    UILabel(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive);
    // "lbLabel01" showing "Label" in the form's base font and control image.
    UILabel(UIForm* form, float x, float y);
    UILabel(const UILabel& other);
    ~UILabel();

    void Update(float dt, uint8_t takesInput) override;
    void Render() override;
    void DrawFocus() override {}

    void SetText(const char* value, bool expandEscapes = false);
    // Room for texts of up to length characters and their wrapped lines: a
    // label given such texts while the game plays then allocates nothing.
    void ReserveText(size_t length);
    void SetInteger(int value);
    void SetFloat(float value, int decimals);
    void SetFont(Font* value);
    void SetJustify(int value);
    void SetKern(char value);
    void SetMultiLine(bool value);
    void SetScale(const D3DXVECTOR2& value);
    void SetScaleX(float value);
    void SetScaleY(float value);
    void StartReveal(float interval);
    void Press();

    const EngineString& GetText() const { return text; }
    int GetTextLength() const { return int(text.size()); }
    // Centre of the text: 0 in the label, 1 in the form, 2 on the screen.
    D3DXVECTOR2 GetTextCenter(int space) const;
    int GetShownCount() const { return GetTextLength() - hiddenCount; }
    // Characters the reveal still hides; 0 once it is complete.
    int GetHiddenCount() const { return hiddenCount; }
    bool IsRevealing() const { return revealing; }
    float GetRevealInterval() const { return revealInterval; }
    const std::vector<LabelLine>& GetLines() const { return lines; }
    float GetTextWidth() const { return textWidth; }
    float GetTextOffsetX() const { return textOffsetX; }
    Font* GetFont() const { return font; }
    int GetJustify() const { return justify; }

    void Write(std::ostream& out) const;

private:
    void Read(MemoryFile& file, const char* folder, MediaArchive* archive);
    void Layout();
    void Wrap();
    void DrawGroupFrame(const D3DXVECTOR2& drawPosition, float alpha);

    ClonePtr<Texture, UIReloadTexture> image;
    Font* font = nullptr;
    EngineString text;
    int32_t justify = 0;
    bool multiLine = false;
    bool group = false;
    float textWidth = 0.0f;
    float textOffsetX = 0.0f;
    D3DXVECTOR2 contentSize;
    D3DXVECTOR2 textScale{1, 1};
    char kern = 0;
    int32_t lineSpacing = 0;
    int32_t hiddenCount = 0;
    float revealTimer = 0.0f;
    float revealInterval = 0.05f;
    bool revealing = false;
    bool clip = false;
    IntRect savedClipRect;
    bool savedClipEnabled = false;
    std::vector<LabelLine> lines;
    // The media names as read, written back also when the medium is missing.
    std::string imageName;
    std::string fontName;
};

// The label's entry in the control kind table.
