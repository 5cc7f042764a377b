/*
 * Implements the list box: a scrolling list of rows on top of UIItemControl, with single or
 * multiple selection. Update ticks the arrow repeat and the double-click timer, then, for the
 * focused box, tries the keys before the mouse; when neither handles input the press state and the
 * repeat reset. pressState holds what the mouse is pressing: 0 nothing, 1 the scroll track being
 * dragged, 16 and 17 the up and down arrows. Render draws the skin frame, the selection marks, the
 * rows from topRow and the scroll bar, and DrawFocus frames the selected row.
 */
#include "ui/UIListBox.h"

#include <algorithm>
#include <cstring>

#include "core/MemoryFile.h"
#include "core/Numbers.h"
#include "render/Font.h"
#include "render/Render2D.h"
#include "render/Texture.h"
#include "ui/UIFileText.h"
#include "ui/UIForm.h"
#include "ui/UIInput.h"

UIListBox::UIListBox(UIForm* owner, MemoryFile& file, const char* folder, MediaArchive* archive)
    : UIItemControl(owner, kUIListBox)
{
    // Any nonzero "$multi" value turns multi-select on; the items are rebuilt once the whole block
    // is read.
    multiSelect = ReadItemBlock(file, folder, archive, "$multi", 0) != 0;
    RebuildItems();
}

UIListBox::UIListBox(UIForm* owner, float x, float y) : UIItemControl(owner, kUIListBox)
{
    InitAt("lsList01", x, y, 3.0f);
}

UIListBox::UIListBox(const UIListBox& other) = default;

void UIListBox::Write(std::ostream& out) const { WriteItemBlock(out, "$listbox", "$multi", 1, multiSelect); }

// Null texts add empty items, unlike UIItemList::Add, which skips empty ones; the items are
// rebuilt once for the whole batch.
void UIListBox::AddItems(const std::vector<const char*>& texts)
{
    if (texts.empty()) return;
    for (const char* text : texts) {
        if (!list.text.empty()) list.text += ';';
        list.text += text ? text : "";
    }
    RebuildItems();
}

void UIListBox::Clear()
{
    // UIItemList::Clear empties the records too, so no rebuild is needed.
    list.Clear();
    selected = -1;
    topRow = 0;
    scrollBar.shown = false;
    // Outside multi-select nothing here adds to the selection.
    if (multiSelect) selection.clear();
}

void UIListBox::RemoveItem(unsigned index)
{
    if (index >= list.items.size()) return;
    UIItemControl::RemoveItem(index);
    // The selection keeps the items it had: the removed one leaves it, those
    // after it move up.
    selection.erase(std::remove(selection.begin(), selection.end(), int32_t(index)), selection.end());
    for (int32_t& entry : selection)
        if (entry > int32_t(index)) --entry;
}

void UIListBox::SetSelected(int index)
{
    // An index past the end becomes the last item, one below -1 becomes -1; an empty list always
    // gives -1.
    if (index >= list.count) index = list.count - 1;
    if (index < -1) index = -1;
    selected = index;
    UIScrollIntoView(selected, rows, topRow);
    if (multiSelect) {
        selection.clear();
        if (index >= 0) selection.push_back(index);
    }
}

void UIListBox::GetSelectedItemText(unsigned n, EngineString& out) const
{
    if (n < selection.size()) list.GetText(selection[n], out);
}

// Clamped to 0 up to count minus rows, so a list shorter than its rows always starts at 0.
void UIListBox::SetTopRow(int row) { topRow = int16_t(std::max(0, std::min(row, list.count - int(rows)))); }

void UIListBox::SetMultiSelect(bool on)
{
    selected = -1;
    selection.clear();
    multiSelect = on;
}

void UIListBox::Update(float dt, uint8_t)
{
    if (effectInstance) UpdateEffects(dt);
    if (UIInputHeldBack(*this)) return;
    // The repeat and the click timer tick every frame, also while another control has focus.
    repeat.Tick(true, dt);
    clickTimer.Update(dt);
    if (!form || form->GetFocusControl() != this) return;
    // The mouse is read only when no arrow key is held.
    if (!HandleKeys() && !HandleMouse()) {
        pressState = 0;
        ResetRepeat();
    }
}

void UIListBox::StepSelection(int step)
{
    // Nothing moves at either end of the list.
    if (step > 0 ? selected >= list.count - 1 : selected <= 0) return;
    const int next = NextEnabled(selected, step);
    // NextEnabled skips disabled items; -1 means none is enabled in that direction.
    if (next < 0) return;
    selected = next;
    if (multiSelect) selection.assign(1, next);
    // Scrolls just enough to show the new item, like UIScrollIntoView but never above row 0.
    if (topRow < selected - rows + 1)
        topRow = int16_t(std::max(0, selected - rows + 1));
    else if (selected < topRow)
        topRow = int16_t(selected);
    RaiseCallback(kUIValueChanged);
}

bool UIListBox::HandleKeys()
{
    bool handled = false;
    if (UIKeyDown(KEY_DOWN) || (UIPadConnected() && UIPadDown(PAD_BUTTON_DPAD_DOWN, true))) {
        handled = true;
        if (RepeatStep()) StepSelection(1);
    }
    if (UIKeyDown(KEY_UP) || (UIPadConnected() && UIPadDown(PAD_BUTTON_DPAD_UP, true))) {
        handled = true;
        if (RepeatStep()) StepSelection(-1);
    }
    // Enter moves focus on and Shift+Enter back; neither counts as handled, so the mouse is still
    // read.
    if (UIKeyDown(KEY_ENTER, true) || UIKeyDown(KEY_KEYPAD_ENTER, true)) {
        if (UIShiftDown())
            form->FocusPrev();
        else
            form->FocusNext();
    }
    return handled;
}

void UIListBox::ClickRow(int row)
{
    // Rows past the items and disabled items take no click.
    if (row >= int(list.items.size()) || !list.IsEnabled(row)) return;
    const int old = selected;
    bool changed = false;
    // Ctrl toggles the row in the selection and makes it current.
    if (multiSelect && UICtrlDown()) {
        selected = row;
        const auto found = std::find(selection.begin(), selection.end(), row);
        if (found != selection.end())
            selection.erase(found);
        else
            selection.push_back(row);
        changed = true;
    } else if (multiSelect && UIShiftDown() && selected >= 0) {
        selection.clear();
        for (int i = std::min(selected, row); i <= std::max(selected, row); ++i) selection.push_back(i);
        changed = true;
    } else if (multiSelect) {
        changed = selected != row;
        selected = row;
        selection.assign(1, row);
    } else {
        selected = row;
    }
    // The action fires on every accepted click, changed or not.
    UIFireAction(*this);
    // A click that changes the selection restarts the double-click timer with itself as the first
    // click; only an unchanged second click can be a double click.
    if (selected != old || changed) {
        RaiseCallback(kUIValueChanged);
        clickTimer = {};
        clickTimer.Click();  // a second click within the window is a double click
    } else if (clickTimer.Click()) {
        RaiseCallback(kUIDoubleClick);
    }
}

bool UIListBox::HandleMouse()
{
    bool handled = false;
    const D3DXVECTOR2 origin = ScreenOrigin();
    const float fh = LineHeight();
    const float mouseY = UICursor().y;
    IntRect area;
    area.left = int(origin.x + 3.0f);
    area.top = int(origin.y + 3.0f);
    area.right = int(float(area.left) + size.x - 6.0f) - (scrollBar.shown ? kUIScrollBarWidth : 0);
    area.bottom = int(float(area.top) + size.y - 6.0f);
    if (pressState == 0 && font && fh > 0.0f && UIMouseNewPress(0) && UICursorInRect(ToLayout(area))) {
        handled = true;
        // The cursor is brought back to box units before finding the row. Example: top 100 plus 3,
        // line height 12, cursor 130 at scale 1 gives (130 - 103) / 12 = 2.25, row 2.
        int row = ClampInt(int((mouseY / LayoutScaleY() - (origin.y + 3.0f)) / fh), 0, std::max(0, rows - 1));
        // Only a shown bar offsets the row by topRow.
        if (scrollBar.shown) row += topRow;
        ClickRow(row);
    }
    if (scrollBar.shown) {
        // The bar spans the rows, as Render draws it, not the whole box: a
        // box a few pixels taller than its rows would else take clicks on
        // the down arrow below where it shows.
        const int right = int(origin.x + size.x - 3.0f);
        const int left = right - kUIScrollBarWidth;
        const int range = list.count - rows;
        const int top = int(origin.y + 3.0f);
        const int bottom = int(origin.y + 3.0f + ScrollBarSpan());
        const IntRect arrows[2] = {{left, top, right, top + kUIScrollArrowHeight},
                                   {left, bottom - kUIScrollArrowHeight, right, bottom}};
        for (int i = 0; i < 2; ++i) {
            // Each arrow has its own state, so a held press keeps repeating only the arrow it
            // started on; during a track drag the arrows are skipped.
            const int16_t state = int16_t(16 + i);
            if (pressState == 1 || !UICursorInRect(ToLayout(arrows[i]))) continue;
            if (!UIMouseNewPress(0) && pressState != state) continue;
            pressState = state;
            handled = true;
            // The repeat lets a held arrow scroll at once, then in steps.
            if (!RepeatStep()) continue;
            if (i == 0 && topRow > 0) --topRow;
            if (i == 1 && topRow + rows < list.count) ++topRow;
            scrollBar.FollowRow(topRow, range);
        }
        const IntRect track{left, top + kUIScrollArrowHeight, right, bottom - kUIScrollArrowHeight};
        if (UIMouseNewPress(0) && UICursorInRect(ToLayout(track))) {
            pressState = 1;
            scrollBar.BeginDrag(mouseY);
            handled = true;
        }
        if (pressState == 1) {
            handled = true;
            scrollBar.Drag(mouseY, range, topRow);
        }
        // One wheel notch of 120 moves one row; less than a notch does nothing, and turning it
        // forward moves the view up.
        if (const int wheel = UIMouseWheel()) topRow = int16_t(ClampInt(topRow - wheel / 120, 0, range));
    }
    // Releasing the button ends any press and the repeat.
    if (!UIMouseDown(0)) {
        pressState = 0;
        ResetRepeat();
    }
    return handled;
}

// The bar is as tall as the shown rows, not the box.
float UIListBox::ScrollBarSpan() const { return float(rows) * LineHeight(); }

void UIListBox::DrawItemText(float x, float y, const char* text, int count) const
{
    // count comes from the item's visibleLength; the length bound keeps the loop within the
    // string.
    const int available = int(std::strlen(text));
    float pen = x;
    for (int i = 0; i < count && i < available; ++i) {
        const char c = text[i];
        if (c == '$') {
            // "$lo<n>$": the pen moves to column n past the row's start.
            int column = 0;
            // Parse counts a marker's characters in visibleLength, so jumping past the marker
            // keeps count in step.
            i = UIColumnMarkerEnd(text, i, available, column);
            pen = x + float(column) + position.x;
            continue;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        // Control and non-ASCII characters are skipped without moving the pen.
        if (u < 32 || u > 127) continue;
        font->DrawChar(pen, y, c);
        pen += font->GetScaledCharWidth(c);
    }
}

void UIListBox::Render()
{
    if (!visible && !IsEffectPlaying()) return;
    Render2D* render = GetRender2D();
    if (!render) return;
    const D3DXVECTOR2 p = GetDrawPosition();
    const float a = GetDrawAlpha();
    const D3DXVECTOR3 c = GetDrawColor();
    const D3DXVECTOR2 s = GetDrawScale(1.0f, 1.0f);
    const float fh = LineHeight();
    if (image.get()) {
        image->SetPosition(p);
        image->SetAlpha(a);
        const IntRect box{int(p.x), int(p.y), int(p.x + size.x), int(p.y + size.y)};
        render->DrawFrame(image.get(), kUISkinFrame, box, kUISkinBorder, false);
    }
    // The mark spans the inner width, less the bar when it shows.
    const float markWidth = size.x - 6.0f - (scrollBar.shown ? float(kUIScrollBarWidth) : 0.0f);
    const auto shown = [&](int item) { return item - topRow >= 0 && item - topRow < rows; };
    if (enabled && font) {
        if (multiSelect) {
            for (int32_t item : selection)
                if (shown(item)) DrawMark(p.x + 3.0f, p.y + 3.0f + fh * float(item - topRow), markWidth, c);
        } else if (selected != -1 && shown(selected)) {
            DrawMark(p.x + 3.0f, p.y + 3.0f + fh * float(selected - topRow), markWidth, c);
        }
    }
    if (image && font) {
        font->SetColor(c.x, c.y, c.z);
        // Draws from topRow through rows rows, or up to the last item.
        const int last = std::min<int>(int(list.items.size()), topRow + rows);
        for (int i = std::max<int>(topRow, 0); i < last; ++i) {
            const UIListItemInfo& item = list.items[size_t(i)];
            float y = p.y + 3.0f + fh * float(i - topRow);
            // Disabled items, or every item of a disabled box, draw at a quarter of the alpha.
            font->SetAlpha(list.IsEnabled(i) && enabled ? a : a * 0.25f);
            // Only the selected row takes the effect scale, moved up by half its growth. Example:
            // line height 12, scale 1.5 moves it up 3.
            if (i == selected) {
                SetFontScale(s.x, s.y);
                y -= fh * (s.y - 1.0f) * 0.5f;
            } else {
                SetFontScale(1.0f, 1.0f);
            }
            DrawItemText(p.x + 3.0f + kUIListTextIndent, y, list.text.CStr() + item.start, item.visibleLength);
        }
        // The shared font goes back to its own scale.
        SetFontScale(1.0f, 1.0f);
    }
    if (scrollBar.shown && image)
        scrollBar.Draw(image.get(), p.x + size.x - 16.0f - 3.0f, p.y + 3.0f, ScrollBarSpan(), topRow, list.count - rows,
                       pressState == 1);
}

void UIListBox::DrawFocus()
{
    // Nothing is drawn when the selected row is out of view, which includes no selection at the
    // top of the list.
    if (!font || !form || selected - topRow < 0 || selected - topRow >= rows) return;
    const D3DXVECTOR2 origin = ScreenOrigin();
    const float fh = LineHeight();
    // Outside the row (right and bottom exclusive), never on its own pixels:
    // one pixel out at the left (the text stands in from there), top and
    // right, where a line's glyphs keep clear of its edge; two under it,
    // whose last row the descenders reach, so that a clear row stays between
    // them and the dots (the next row's first rows are blank above its
    // capitals).
    IntRect rect;
    rect.left = int(origin.x + 3.0f - 1.0f);
    rect.right = int(float(rect.left) + size.x - 3.0f - 3.0f + 2.0f) - (scrollBar.shown ? kUIScrollBarWidth : 0);
    rect.top = int(origin.y + 3.0f - 1.0f + fh * float(selected - topRow));
    rect.bottom = int(float(rect.top) + fh + 3.0f);
    // The rectangle is worked out in box units and then mapped to the layout the form draws in.
    rect = ToLayout(rect);
    form->DrawFocusImage(rect.left, rect.top, rect.right, rect.bottom);
}
