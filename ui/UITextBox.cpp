/*
 * Runs an editable text box. The box keeps the text, a caret index, a selection (start and end
 * indices with x positions inside the visible window) and a line table that Layout fills. Each
 * focused update first takes one keyboard action in a fixed order of priority (submit, queued
 * editing key, held erase key, cut/copy/paste, typed character, held arrow). It then handles the
 * mouse, which scrolls the bar or places the caret and drags the selection. Nearly every path that
 * changes text or caret ends in Layout, so the lines, visible window and selection positions stay
 * current. All caret movement goes through MoveCaret one character at a time.
 */
#include "ui/UITextBox.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <span>

#include "core/FilePath.h"
#include "render/Font.h"
#include "render/FontManager.h"
#include "render/Render2D.h"
#include "render/Texture.h"
#include "ui/UIControlInput.h"
#include "ui/UIFileText.h"
#include "ui/UIForm.h"
#include "ui/UIInput.h"
#include "ui/UIMediaName.h"
#include "ui/UIScrollBar.h"

namespace {
// After a press, a held key waits 0.4 s and then repeats every 0.05 s. The scroll arrows use the
// same timing.
constexpr float kFirstRepeat = 0.4f, kNextRepeat = 0.05f;
constexpr int kArrowHeight = kUIScrollArrowHeight, kBarWidth = kUIScrollBarWidth;
// The keys that edit the text or move the caret. Each press comes from the
// keyboard's queue in its place among the typed characters, so one counts
// once however short it was, also when several fall between two updates;
// the erasing keys and the arrows held on repeat from their press.
constexpr int kEditingKeys[] = {KEY_BACKSPACE, KEY_DELETE, KEY_HOME, KEY_END, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
// FirstHeld checks these in order, so with both keys held Backspace is the one that repeats.
constexpr int kEraseKeys[] = {KEY_BACKSPACE, KEY_DELETE};
constexpr int kArrowKeys[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};

bool IsEditingKey(int key)
{
    // Only these keys run EditingStep. Any other press is read as a typed character.
    return std::find(std::begin(kEditingKeys), std::end(kEditingKeys), key) != std::end(kEditingKeys);
}

// The first of keys held, in their order; 0 for none.
int FirstHeld(std::span<const int> keys)
{
    // With Left and Up both held this returns Up, because Up comes first in the arrow list.
    for (int key : keys)
        if (UIKeyDown(key)) return key;
    return 0;
}
}  // namespace

UITextBox::UITextBox(UIForm* owner, MemoryFile& file, const char* folder, MediaArchive* archive) : UIBaseControl(owner)
{
    type = kUITextBox;
    Read(file, folder, archive);
    // Layout runs once after the whole block, when the font, text and size are all known.
    Layout();
}

UITextBox::UITextBox(UIForm* owner, float x, float y) : UIBaseControl(owner)
{
    type = kUITextBox;
    name = "tbTextBox01";
    position = {x, y};
    text = "TextBox";
    UIUseBaseMedia(owner, font, fontName, image, imageName);
    // The height fits one line plus 3 pixels above and below.
    size = {120, float(font ? font->GetHeight() : 0) + 6.0f};
    Layout();
}

UITextBox::UITextBox(const UITextBox& other) = default;

UITextBox::~UITextBox() = default;

// --- File block ---

void UITextBox::Read(MemoryFile& file, const char* folder, MediaArchive* archive)
{
    UIReadControlBlock(*this, file, [&](const std::string& key, UIFileReader& in) {
        if (key == "$image") {
            UIReadTexture(in, image, imageName, folder, archive);
        } else if (key == "$multi") {
            multiLine = in.Int() != 0;
        } else if (key == "$text") {
            text = in.Quoted();
        } else if (key == "$max") {
            // Write leaves this key out when the limit is 255.
            maxLength = in.UInt32();
        } else if (key == "$input") {
            inputMode = in.Int();
        } else if (key == "$read") {
            readOnly = in.Int() != 0;
        } else if (key == "$scroll") {
            scrollBar = in.Int() != 0;
        } else if (key == "$just") {
            const std::string value = in.Token();
            // Only the tokens "1" and "2" change the justification. Any other token gives 0.
            justify = value == "1" ? 1 : value == "2" ? 2 : 0;
        } else if (key == "$font") {
            UIReadFont(in, font, fontName, folder, archive);
        }
    });
}

void UITextBox::Write(std::ostream& out) const
{
    out << "$textbox {" << kUIEol;
    WriteCommonProperties(out);
    UIWriteMedia(out, "$image", image, imageName);
    UIWriteMedia(out, "$font", font, fontName);
    UIQuoted(UIKey(out, "$text"), text) << kUIEol;
    if (justify) UIKey(out, "$just") << justify << kUIEol;
    // Each optional key is written only when it differs from 255, 0 or false.
    if (maxLength != 255) UIKey(out, "$max") << maxLength << kUIEol;
    if (multiLine) UIKey(out, "$multi") << 1 << kUIEol;
    if (inputMode) UIKey(out, "$input") << inputMode << kUIEol;
    if (scrollBar) UIKey(out, "$scroll") << 1 << kUIEol;
    if (readOnly) UIKey(out, "$read") << 1 << kUIEol;
    out << '}' << kUIEol;
}

// --- Setters ---

void UITextBox::SetText(const char* value, bool expandEscapes)
{
    text = value ? value : "";
    if (expandEscapes) text.ExpandNewlines();
    // The selection is dropped before Layout, so stale indices never measure the new text.
    ClearSelection();
    Layout();
}

void UITextBox::SetFloat(float value, int decimals)
{
    // Any other count of decimals, including a negative one, uses three. For example, decimals 5
    // formats 1.23456 as "1.235".
    const char* format = decimals == 0 ? "%.0f" : decimals == 1 ? "%.1f" : decimals == 2 ? "%.2f" : "%.3f";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, double(value));
    SetText(buffer, false);
}

void UITextBox::SetInt(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    SetText(buffer, false);
}

void UITextBox::ClearSelection()
{
    hasSelection = false;
    // The selection collapses onto its start. The caret does not move.
    selectionEnd = selectionStart;
}

void UITextBox::BeginEdit(bool caretAtEnd)
{
    hasSelection = true;
    // This selects all of the text. SetSelection measures x positions only inside the visible
    // window.
    SetSelection(0, uint32_t(text.size()));
    caret = caretAtEnd ? selectionEnd : 0;
    // The caret's x position is set to the visible width, not measured.
    caretX = caretAtEnd ? visibleWidth : 0.0f;
}

void UITextBox::SetFont(Font* value)
{
    font = value;
    Layout();
    // The box only grows to the minimum size that Layout found and never shrinks.
    if (size.x < minSize.x) size.x = minSize.x;
    if (size.y < minSize.y) size.y = minSize.y;
}

void UITextBox::SetMultiLine(bool on)
{
    multiLine = on;
    Layout();
}

void UITextBox::Focus()
{
    if (!form) return;
    // The caret blink restarts before focus moves, so the caret shows at once.
    form->ResetCaretTime();
    form->SetFocus(this);
}

// --- Caret and selection ---

float UITextBox::CharWidth(char c) const { return font ? font->GetCharWidth(c) : 0.0f; }

void UITextBox::SetSelection(uint32_t start, uint32_t end)
{
    selectionStart = start;
    selectionEnd = end;
    selectionStartX = selectionEndX = 0.0f;
    float sum = 0.0f;
    const uint32_t last = firstVisible + visibleCount;
    // The bound is inclusive, so an index just past the last visible character still gets an x
    // position. For visible text "cdef" starting at index 2, a start at 4 gets the width of "cd".
    // Indices outside the window keep x 0.
    for (uint32_t i = firstVisible; i <= last; ++i) {
        if (i == start) selectionStartX = sum;
        if (i == end) selectionEndX = sum;
        if (i < text.size()) sum += CharWidth(text[i]);
    }
}

void UITextBox::MoveCaret(int direction, bool extend)
{
    if (form) form->ResetCaretTime();
    if (!extend) ClearSelection();
    // At index 0, moving left only clears the selection (when not extending).
    if (direction < 0 && caret == 0) return;
    // A new extended selection is anchored at the caret.
    if (extend && !hasSelection) selectionStart = selectionEnd = caret;
    const uint32_t old = caret;
    // Moving right is not bounded here. CaretRight and the targets callers pass keep the caret
    // within the text.
    caret = direction < 0 ? caret - 1 : caret + 1;
    if (!extend) return;
    uint32_t start = selectionStart, end = selectionEnd;
    // The end of the selection that sat at the caret follows it. For selection 2..5, a caret at 5
    // moving right gives 2..6, while a caret at 2 moving right gives 3..5.
    if (direction > 0) {
        if (old == end)
            end = caret;
        else
            start = caret;
    } else {
        if (old == start)
            start = caret;
        else
            end = caret;
    }
    SetSelection(start, end);
    // A selection that shrinks to nothing counts as no selection.
    hasSelection = start != end;
}

// Moves the caret one step at a time, so the Shift rule holds on the way.
void UITextBox::MoveCaretTo(uint32_t target, bool extend)
{
    if (!extend) ClearSelection();
    while (caret != target) MoveCaret(target < caret ? -1 : 1, extend);
    if (form) form->ResetCaretTime();
}

int UITextBox::CaretLine() const
{
    // A caret on the boundary between two lines belongs to the earlier line, because the test
    // includes the line's end. A caret beyond every line belongs to the last line.
    for (size_t i = 0; i < lines.size(); ++i)
        if (caret >= lines[i].start && caret <= lines[i].start + lines[i].count) return int(i);
    return lines.empty() ? 0 : int(lines.size()) - 1;
}

void UITextBox::Home(bool shift)
{
    uint32_t target = 0;
    // In a single-line box, or before any lines exist, Home goes to index 0.
    if (multiLine && !lines.empty()) target = lines[size_t(CaretLine())].start;
    MoveCaretTo(target, shift);
}

void UITextBox::End(bool shift)
{
    uint32_t target = uint32_t(text.size());
    if (multiLine && !lines.empty()) {
        const TextBoxLine& line = lines[size_t(CaretLine())];
        // End stops after the last character of the caret's line.
        target = line.start + line.count;
    }
    MoveCaretTo(target, shift);
}

bool UITextBox::RepeatStep()
{
    // The first call after a reset steps at once and arms the 0.4 s wait. Later calls step each
    // time the timer has run out, every 0.05 s.
    if (repeatTimer > 0.0f) return false;
    repeatTimer = firstRepeat ? kFirstRepeat : kNextRepeat;
    firstRepeat = false;
    return true;
}

void UITextBox::CaretLeft(bool shift)
{
    if (caret > 0)
        MoveCaret(-1, shift);
    else if (!shift)
        ClearSelection();
}

void UITextBox::CaretRight(bool shift)
{
    if (caret < text.size())
        MoveCaret(1, shift);
    else if (!shift)
        ClearSelection();
}

void UITextBox::CaretUp(bool shift)
{
    // A single-line box treats Up as Left and Down as Right.
    if (!multiLine) return CaretLeft(shift);
    const int line = CaretLine();
    // On the top line, Up only drops the selection (without Shift) and restarts the blink.
    if (line <= 0 || lines.empty()) {
        if (!shift) ClearSelection();
        if (form) form->ResetCaretTime();
        return;
    }
    const TextBoxLine& from = lines[size_t(line)];
    const TextBoxLine& to = lines[size_t(line) - 1];
    const uint32_t column = caret - from.start;
    // The column is kept, clamped to the shorter line. Column 8 moving onto a 5-character line
    // lands at that line's end.
    MoveCaretTo(to.start + (column < to.count ? column : to.count), shift);
}

void UITextBox::CaretDown(bool shift)
{
    if (!multiLine) return CaretRight(shift);
    const int line = CaretLine();
    if (lines.empty() || line + 1 >= int(lines.size())) {
        if (!shift) ClearSelection();
        if (form) form->ResetCaretTime();
        return;
    }
    const TextBoxLine& from = lines[size_t(line)];
    const TextBoxLine& to = lines[size_t(line) + 1];
    const uint32_t column = caret - from.start;
    MoveCaretTo(to.start + (column < to.count ? column : to.count), shift);
}

void UITextBox::EditingStep(int key, bool shift)
{
    switch (key) {
    case KEY_BACKSPACE:
        // Backspace raises its own change callback, and only when something was erased.
        if (!readOnly) Backspace();
        break;
    case KEY_DELETE:
        if (readOnly) return;
        DeleteForward();
        // Delete raises the change callback whether or not a character was removed.
        RaiseCallback(kUIValueChanged);
        break;
    case KEY_HOME: Home(shift); break;
    case KEY_END: End(shift); break;
    case KEY_UP: CaretUp(shift); break;
    case KEY_DOWN: CaretDown(shift); break;
    case KEY_LEFT: CaretLeft(shift); break;
    case KEY_RIGHT: CaretRight(shift); break;
    default: return;
    }
    // A read-only Delete and unknown keys return before this, so they skip Layout.
    Layout();
}

// --- Editing ---

void UITextBox::ReplaceSelection(char c)
{
    const uint32_t length = uint32_t(text.size());
    // Both ends are clamped to the text length. A start past the end erases nothing.
    const uint32_t start = selectionStart < length ? selectionStart : length;
    const uint32_t end = selectionEnd < length ? selectionEnd : length;
    text.erase(start, end > start ? end - start : 0);
    caret = start;
    // A zero character only erases. Delete and Cut pass 0.
    if (c) {
        text.insert(text.begin() + start, c);
        ++caret;
    }
    hasSelection = false;
    selectionStart = selectionEnd = caret;
}

void UITextBox::ReplaceSelectionText(const std::string& s)
{
    // With no selection the text goes in at the caret.
    if (!hasSelection) selectionStart = selectionEnd = caret;
    const uint32_t length = uint32_t(text.size());
    const uint32_t start = selectionStart < length ? selectionStart : length;
    const uint32_t end = selectionEnd < length ? selectionEnd : length;
    text.replace(start, end > start ? end - start : 0, s);
    if (text.size() > maxLength) text.resize(maxLength);
    const uint64_t after = uint64_t(start) + s.size();
    // Text past maxLength is cut off and the caret stops at the limit. With limit 10, pasting
    // "abcd" into 8 characters at the end keeps 10 and puts the caret at 10.
    caret = uint32_t(after < maxLength ? after : maxLength);
    if (caret > text.size()) caret = uint32_t(text.size());
    hasSelection = false;
    selectionStart = selectionEnd = caret;
}

void UITextBox::Backspace()
{
    if (hasSelection) {
        ReplaceSelectionText("");
        RaiseCallback(kUIValueChanged);
    } else if (caret > 0 && caret <= text.size()) {
        text.erase(caret - 1, 1);
        MoveCaret(-1, false);
        RaiseCallback(kUIValueChanged);
    }
}

void UITextBox::DeleteForward()
{
    if (hasSelection)
        ReplaceSelection(0);
    else if (caret < text.size())
        text.erase(caret, 1);
}

void UITextBox::Type(char c)
{
    if (hasSelection) {
        ReplaceSelection(c);
    } else {
        // An insert that would exceed maxLength is refused, so a full box takes no more
        // characters.
        if (text.size() + 1 > maxLength) return;
        text.insert(text.begin() + (caret < text.size() ? caret : text.size()), c);
        MoveCaret(1, false);
    }
    RaiseCallback(kUIValueChanged);
}

bool UITextBox::Copy()
{
    // An empty or out-of-range selection puts an empty string on the clipboard.
    if (selectionEnd <= selectionStart || selectionStart >= text.size()) return UISetClipboard("");
    return UISetClipboard(text.substr(selectionStart, selectionEnd - selectionStart).c_str());
}

void UITextBox::Cut()
{
    // The selection is erased only if the clipboard accepted the text.
    if (Copy()) ReplaceSelection(0);
}

bool UITextBox::Paste()
{
    std::string pasted;
    if (!UIGetClipboard(pasted)) return false;
    ReplaceSelectionText(FilterPasted(pasted));
    // After a paste KeyChain also raises the change callback, so a paste fires both callbacks.
    RaiseCallback(kUITextSubmitted);
    return true;
}

char UITextBox::Filter(char c) const
{
    // Modes 1 to 4 accept digits and line feeds. Mode 2 also accepts '-', mode 3 '.', and mode 4
    // both. Every other character gives 0, which means rejected.
    if (inputMode < 1 || inputMode > 4) return c;
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '\n') return c;
    if (c == '-' && (inputMode == 2 || inputMode == 4)) return c;
    if (c == '.' && (inputMode == 3 || inputMode == 4)) return c;
    return 0;
}

std::string UITextBox::FilterPasted(const std::string& pasted) const
{
    std::string out;
    for (char c : pasted) {
        // Control characters would be stored invisibly; a line feed belongs
        // only to a multi-line box.
        if (static_cast<unsigned char>(c) < 32 && !(c == '\n' && multiLine)) continue;
        if (Filter(c)) out += c;
    }
    return out;
}

// --- Update ---

void UITextBox::KeyChain()
{
    KeyPress press;
    const bool pressed = UIGetPress(press, kEditingKeys);
    const bool editing = pressed && IsEditingKey(press.key);
    // A character is taken only from a press that is not an editing key, and is filtered for the
    // input mode. 0 means no character.
    const char c = pressed && !editing ? Filter(press.c) : char(0);
    const bool shift = UIShiftDown();
    // A line feed is never inserted. It submits the text, and in a single-line box it moves focus
    // (back with Shift). Both Enter keys are consumed so the next control does not see them.
    if (c == '\n') {
        RaiseCallback(kUITextSubmitted);
        if (!multiLine && form) {
            if (shift)
                form->FocusPrev();
            else
                form->FocusNext();
            UIConsumeKey(KEY_ENTER);
            UIConsumeKey(KEY_KEYPAD_ENTER);
        }
    } else if (editing) {
        // Shift as it was at the press, which may have been let go since.
        EditingStep(press.key, press.shift);
        // After a queued press, holding the key waits the full first delay before it repeats.
        repeatTimer = kFirstRepeat;
        firstRepeat = false;
    } else if (const int erase = c == 0 && !readOnly ? FirstHeld(kEraseKeys) : 0) {
        // Held with nothing waiting: its press was taken already.
        if (RepeatStep()) EditingStep(erase, shift);
    } else if (UICtrlDown() && UIKeyDown(KEY_X, true) && hasSelection) {
        // Cut in a read-only box only copies.
        if (!readOnly) {
            Cut();
            Layout();
            RaiseCallback(kUIValueChanged);
        } else {
            Copy();
        }
    } else if (UICtrlDown() && UIKeyDown(KEY_C, true) && hasSelection) {
        Copy();
    } else if (UICtrlDown() && UIKeyDown(KEY_V, true) && !readOnly) {
        Paste();
        Layout();
        RaiseCallback(kUIValueChanged);
    } else if (static_cast<unsigned char>(c) >= 32 && c != 127 && !readOnly) {
        // Control characters (Ctrl+letter without a selection) are never
        // typed into the text.
        Type(c);
        // Typing arms the timer, so a held arrow does not step until that time has passed.
        repeatTimer = firstRepeat ? kFirstRepeat : kNextRepeat;
        firstRepeat = false;
        Layout();
    } else if (const int arrow = FirstHeld(kArrowKeys)) {
        if (RepeatStep()) EditingStep(arrow, shift);
    } else if (!readOnly) {
        // With nothing held, the repeat resets so the next hold waits the first delay again.
        repeatTimer = 0.0f;
        firstRepeat = true;
    }
}

void UITextBox::MouseAndScrollBar(float dt)
{
    const int lineCount = int(lines.size());
    // The bar exists only for a multi-line box with scrolling on, a font, and more lines than fit.
    if (multiLine && scrollBar && lineCount > int(visibleCount) && font) {
        if (scrollTimer > 0.0f) scrollTimer -= dt;
        const D3DXVECTOR2 origin = position + (form ? form->GetPosition() : D3DXVECTOR2());
        const int x = int(origin.x + size.x - 3);
        const int upTop = int(origin.y + 3), downBottom = int(origin.y + size.y - 3);
        IntRect up{x - kBarWidth, upTop, x, upTop + kArrowHeight};
        IntRect down{x - kBarWidth, downBottom - kArrowHeight, x, downBottom};
        // The arrows are 17 pixels tall and the bar is 16 wide, 3 pixels inside the right, top and
        // bottom edges.
        IntRect track{x - kBarWidth, int(origin.y + 3 + kArrowHeight), x, int(origin.y + size.y - 3 - kArrowHeight)};
        if (form && form->NeedsLayoutScale()) {
            // The rectangles are scaled like the cursor, so hit tests match on a scaled form.
            up = form->ScaleRect(up);
            down = form->ScaleRect(down);
            track = form->ScaleRect(track);
        }
        const bool newPress = UIMouseNewPress(0);
        auto scrollStep = [this] {
            if (scrollTimer > 0.0f) return false;
            scrollTimer = firstScrollRepeat ? kFirstRepeat : kNextRepeat;
            firstScrollRepeat = false;
            return true;
        };
        // A press on an arrow latches it in pressState, so holding scrolls one line per repeat
        // step while the cursor stays on that arrow.
        if (!draggingThumb && UICursorInRect(up) && (newPress || pressState == 16)) {
            pressState = 16;
            if (scrollStep() && firstVisible > 0) --firstVisible;
        }
        if (!draggingThumb && UICursorInRect(down) && (newPress || pressState == 17)) {
            pressState = 17;
            if (scrollStep() && int(firstVisible + visibleCount) < lineCount) ++firstVisible;
        }
        // The thumb drag starts from a press anywhere on the track, without jumping the thumb to
        // the cursor.
        if (newPress && UICursorInRect(track)) {
            draggingThumb = true;
            dragAnchor = {thumbOffset, UICursor().y};
        }
        if (draggingThumb) {
            // The track is the visible lines' height minus both 17-pixel arrows. With 10 lines of
            // 16 and a quarter share, the track is 126, the thumb 31.5 and the travel 94.5, so an
            // offset of 47.25 shows the middle of the scroll range.
            const float t = float(font->GetHeight()) * float(visibleCount) - 34.0f;
            const float l = t * thumbFraction;
            if (t - l > 0.0f) {
                float offset = dragAnchor.x + (UICursor().y - dragAnchor.y);
                offset = offset < 0.0f ? 0.0f : offset > t - l ? t - l : offset;
                thumbOffset = offset;
                firstVisible = uint32_t(float(lineCount - int(visibleCount)) * thumbOffset / (t - l));
            }
        }
        if (const int wheel = UIMouseWheel()) {
            const int top = int(firstVisible) - wheel / 120;
            const int bottom = lineCount - int(visibleCount);
            firstVisible = uint32_t(top < 0 ? 0 : top > bottom ? bottom : top);
        }
    }
    if (!UIMouseDown(0)) {
        // Release resets every press, drag and scroll-repeat state.
        pressState = 0;
        draggingThumb = false;
        firstScrollRepeat = true;
        scrollTimer = 0.0f;
        return;
    }
    // Presses on the scroll bar never move the caret.
    if (draggingThumb || pressState == 16 || pressState == 17) return;
    if (pressState == 0) {
        // A press inside the text area (the bar's width excluded) places the caret. A press
        // elsewhere drops focus and the selection for the rest of that hold.
        if (mouseOver) {
            IntRect area = GetScreenRect(true);
            if (multiLine && scrollBar) area.right -= kBarWidth;
            if (UICursorInRect(area)) {
                pressState = 1;
                ClearSelection();
                if (form) form->ResetCaretTime();
                caret = GetCharIndexAtMouse();
                // The action callback and effect start only on the press's first update.
                if (UIMouseNewPress(0)) {
                    RaiseCallback(kUIAction);
                    if (HasEffectBits(UIEffectMask(kUIEffectAction))) StartEffect(effectBits, kUIEffectAction, false);
                }
            }
        } else {
            pressState = 2;
            focused = 0;
            ClearSelection();
        }
    }
    if (pressState == 1) {
        focused = 1;
        const uint32_t target = GetCharIndexAtMouse();
        while (caret != target) MoveCaret(target < caret ? -1 : 1, true);
    }
    Layout();
}

void UITextBox::Update(float dt, uint8_t)
{
    if (effectInstance) UpdateEffects(dt);
    if (UIInputHeldBack(*this)) return;
    // The repeat timer counts down even while unfocused.
    if (repeatTimer > 0.0f) repeatTimer -= dt;
    focused = form && form->GetFocusControl() == this ? 1 : 0;
    if (!focused) return;
    // A disabled box ignores keys but still scrolls and places the caret with the mouse.
    if (enabled) KeyChain();
    MouseAndScrollBar(dt);
}
