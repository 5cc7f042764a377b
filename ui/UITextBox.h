// UITextBox: the text entry control of a form. It holds one editable string
// on a frame cut from its skin image, on one line that scrolls sideways to
// keep the caret in view or wrapped into lines with an optional scroll bar.
// It takes typed characters through an optional digits-only filter, moves a
// blinking caret, selects with Shift and the mouse, and exchanges text with
// the system clipboard through Ctrl+X, Ctrl+C and Ctrl+V.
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

// One wrapped line: its characters exclude the space or line feed it ends
// at; its width includes that space.
struct TextBoxLine {
    uint32_t count = 0;
    uint32_t count2 = 0;
    uint32_t start = 0;
    float width = 0.0f;
};

class UITextBox final : public UIBaseControl {
public:
    UITextBox(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive);
    // "tbTextBox01" at (x, y) with the form's base font and control image.
    UITextBox(UIForm* form, float x, float y);
    UITextBox(const UITextBox& other);
    ~UITextBox();

    void Update(float dt, uint8_t takesInput) override;
    void Render() override;
    void DrawFocus() override {}

    const EngineString& GetText() const { return text; }
    int GetInt() const { return text.ToInt(); }
    void SetText(const char* value, bool expandEscapes);
    void SetFloat(float value, int decimals);
    void SetInt(int value);
    void ClearSelection();
    // Selects the whole text; the caret at its end or at 0.
    void BeginEdit(bool caretAtEnd);
    void SetFont(Font* value);
    void SetMultiLine(bool on);
    void SetReadOnly(bool on) { readOnly = on; }
    void SetMaxLength(uint32_t value) { maxLength = value; }
    void SetInputMode(int32_t value) { inputMode = value; }
    void SetScrollBar(bool on) { scrollBar = on; }
    void SetJustify(int32_t value) { justify = value; }
    void Focus();

    void Layout();
    uint32_t GetCharIndexAtMouse() const;

    uint32_t GetCaret() const { return caret; }
    void SetCaret(uint32_t value) { caret = value; }
    bool HasSelection() const { return hasSelection; }
    uint32_t GetSelectionStart() const { return selectionStart; }
    uint32_t GetSelectionEnd() const { return selectionEnd; }
    uint32_t GetFirstVisible() const { return firstVisible; }
    uint32_t GetVisibleCount() const { return visibleCount; }
    float GetCaretX() const { return caretX; }
    const std::vector<TextBoxLine>& GetLines() const { return lines; }
    Font* GetFont() const { return font; }

    void Write(std::ostream& out) const;

    // What the box takes of a pasted text: the text through the input
    // filter; control characters other than a line feed of a multi-line box
    // go.
    std::string FilterPasted(const std::string& pasted) const;

private:
    void Read(MemoryFile& file, const char* folder, MediaArchive* archive);
    void LayoutSingleLine();
    void LayoutLines();
    // The character after the input mode's filter; 0 when it is dropped.
    char Filter(char c) const;
    bool RepeatStep();
    void KeyChain();
    void MouseAndScrollBar(float dt);

    void MoveCaret(int direction, bool extend);
    void MoveCaretTo(uint32_t target, bool extend);
    void SetSelection(uint32_t start, uint32_t end);
    void ReplaceSelection(char c);
    void ReplaceSelectionText(const std::string& s);
    void Backspace();
    void DeleteForward();
    void Type(char c);
    bool Copy();
    void Cut();
    bool Paste();
    // The caret's moves; shift extends the selection.
    void Home(bool shift);
    void End(bool shift);
    void CaretLeft(bool shift);
    void CaretRight(bool shift);
    void CaretUp(bool shift);
    void CaretDown(bool shift);
    // One step of an editing key (BackSpace, Delete, Home, End, an arrow).
    void EditingStep(int key, bool shift);
    int CaretLine() const;
    float CharWidth(char c) const;

    // s: the effect's draw scale, which the glyphs take.
    void DrawSingleLine(const D3DXVECTOR2& p, const D3DXVECTOR2& s, const D3DXVECTOR3& colour, float a);
    void DrawLines(const D3DXVECTOR2& p, const D3DXVECTOR2& s, const D3DXVECTOR3& colour, float a);
    void DrawScrollBar(const D3DXVECTOR2& p);

    ClonePtr<Texture> image;
    Font* font = nullptr;
    EngineString text;
    int32_t justify = 0;
    int32_t inputMode = 0;
    bool multiLine = false;
    bool readOnly = false;
    bool scrollBar = false;
    uint32_t maxLength = 255;
    bool hasSelection = false;
    uint32_t selectionStart = 0, selectionEnd = 0;
    float selectionStartX = 0.0f, selectionEndX = 0.0f;
    uint32_t caret = 0;
    float caretX = 0.0f;
    uint32_t firstVisible = 0;
    uint32_t visibleCount = 0;
    float visibleWidth = 0.0f;
    int16_t focused = 0;
    int16_t pressState = 0;
    bool firstRepeat = true;
    float repeatTimer = 0.0f;
    D3DXVECTOR2 minSize;
    float thumbOffset = 0.0f;
    float thumbFraction = 1.0f;
    bool draggingThumb = false;
    D3DXVECTOR2 dragAnchor;
    bool firstScrollRepeat = true;
    float scrollTimer = 0.0f;
    std::vector<TextBoxLine> lines;
    // The media names as read, written back also when a file is missing.
    std::string imageName, fontName;
};
