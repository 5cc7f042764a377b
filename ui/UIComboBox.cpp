/*
 * Runtime of the drop-down list: building from a form file or from defaults, focused input,
 * drawing the closed box and the open list, and the operations that let the form find and close an
 * open list. Update runs HandleKeys and then HandleMouse only while the control holds the focus;
 * both share the repeat timer, the hover row and the topRow scroll position. Open decides once per
 * opening whether the list goes below or above the box, and RowTop, DrawDropList, DrawFocus and
 * GetDropDownRect all read that choice. The open list itself is drawn from DrawFocus, not Render.
 */
#include "ui/UIComboBox.h"

#include <cmath>

#include "core/MemoryFile.h"
#include "core/Numbers.h"
#include "render/Font.h"
#include "render/Render2D.h"
#include "render/Texture.h"
#include "ui/UIFileText.h"
#include "ui/UIForm.h"
#include "ui/UIHooks.h"
#include "ui/UIInput.h"

UIComboBox::UIComboBox(UIForm* owner, MemoryFile& file, const char* folder, MediaArchive* archive)
    : UIItemControl(owner, kUIComboBox)
{
    selected = 0;
    rows = 8;
    // The "$max" value read by ReadItemBlock, with 8 passed alongside it, becomes maxRows; the
    // shown row count stays at 8 here.
    maxRows = int16_t(ReadItemBlock(file, folder, archive, "$max", 8));
    RebuildItems();
}

UIComboBox::UIComboBox(UIForm* owner, float x, float y) : UIItemControl(owner, kUIComboBox)
{
    selected = 0;
    rows = 8;
    InitAt("cbCombo01", x, y, 1.0f);
}

UIComboBox::UIComboBox(const UIComboBox& other) = default;

// maxRows != 8 is passed as the last argument, so the "$max" entry is tied to maxRows differing
// from 8.
void UIComboBox::Write(std::ostream& out) const { WriteItemBlock(out, "$combobox", "$max", maxRows, maxRows != 8); }

void UIComboBox::Clear()
{
    list.Clear();
    selected = -1;
}

// An index at or past the count leaves everything as it was; anything below -1 becomes -1 (-5
// gives -1). The window then scrolls so the choice is in view.
void UIComboBox::SetSelected(int index)
{
    if (index >= list.count) return;
    selected = index < -1 ? -1 : index;
    UIScrollIntoView(selected, rows, topRow);
}

void UIComboBox::ResetState()
{
    open = false;
    dragging = false;
}

// Hover starts on the current choice. The list opens upward when its bottom would pass the layout
// height: with height 600, origin.y 500, size.y 20 and 5 shown rows of 20, the bottom is 620 >
// 600, so it opens upward.
void UIComboBox::Open()
{
    open = true;
    hover = selected;
    UIScrollIntoView(selected, rows, topRow);
    const D3DXVECTOR2 origin = ScreenOrigin();
    opensUpward = float(UILayoutSize().height) < origin.y + size.y + float(ShownRows()) * LineHeight();
}

// Rows start 3 px inside the frame. Upward, the frame spans from origin.y - n*fh - 6 to origin.y,
// so the first row sits 3 below its top. Downward, they start 3 below the box.
float UIComboBox::RowTop() const
{
    const D3DXVECTOR2 origin = ScreenOrigin();
    return opensUpward ? origin.y - float(ShownRows()) * LineHeight() - 3.0f : origin.y + size.y + 3.0f;
}

// Effects advance before the held-back test, so an intro or outro still plays while input waits.
void UIComboBox::Update(float dt, uint8_t)
{
    if (effectInstance) UpdateEffects(dt);
    if (UIInputHeldBack(*this)) return;
    repeat.Tick(true, dt);
    const bool hasFocus = form && form->GetFocusControl() == this;
    // When focused but neither handler took anything, the drag ends and the repeat resets, so the
    // next press steps at once.
    if (hasFocus && !HandleKeys() && !HandleMouse()) {
        dragging = false;
        ResetRepeat();
    }
    focused = hasFocus;
    // Losing the focus closes the list without choosing.
    if (!hasFocus) open = false;
}

// Closed, the choice itself moves to the next enabled item and raises value-changed; nothing
// happens when none is enabled that way. Open, only hover moves.
void UIComboBox::StepKey(int step)
{
    if (!open) {
        const int next = NextEnabled(selected, step);
        if (next < 0) return;
        selected = next;
        RaiseCallback(kUIValueChanged);
        return;
    }
    // topRow follows k one row per step, so skipped disabled rows also scroll. With rows 8, topRow
    // 0 and hover 7, a step down gives k 8, and 8 - 0 > 7 sets topRow to 1. With no enabled row
    // left, hover stays but the scroll may have moved.
    for (int k = hover + step; k >= 0 && k < list.count; k += step) {
        if (step > 0 && k - topRow > rows - 1) ++topRow;
        if (step < 0 && k < topRow) --topRow;
        if (list.IsEnabled(k)) {
            hover = k;
            return;
        }
    }
}

bool UIComboBox::HandleKeys()
{
    bool handled = false;
    const bool enter = UIKeyDown(KEY_ENTER) || UIKeyDown(KEY_KEYPAD_ENTER);
    // Enter or Space opens a closed list and commits hover when open. Only Enter also moves the
    // focus, back with Shift.
    if (enter || UIKeyDown(KEY_SPACE)) {
        handled = true;
        if (!open) {
            Open();
        } else {
            selected = hover;
            open = false;
            RaiseCallback(kUIValueChanged);
            if (enter && form) {
                if (UIShiftDown())
                    form->FocusPrev();
                else
                    form->FocusNext();
            }
        }
        UIConsumePressKeys();  // a hold toggles once
    }
    if (UIKeyDown(KEY_DOWN) || (UIPadConnected() && UIPadDown(PAD_BUTTON_DPAD_DOWN, true))) {
        handled = true;
        // RepeatStep paces held arrows: one step at once, then the repeat delays.
        if (RepeatStep()) StepKey(1);
    }
    if (UIKeyDown(KEY_UP) || (UIPadConnected() && UIPadDown(PAD_BUTTON_DPAD_UP, true))) {
        handled = true;
        if (RepeatStep()) StepKey(-1);
    }
    return handled;
}

bool UIComboBox::HandleMouse()
{
    bool handled = false;
    const D3DXVECTOR2 origin = ScreenOrigin();
    const float fh = LineHeight();
    const float mouseY = UICursor().y;
    const int boxLeft = int(origin.x), boxTop = int(origin.y);
    const IntRect box{boxLeft, boxTop, int(float(boxLeft) + size.x), int(float(boxTop) + size.y)};
    // A new left press on the box toggles the list; it is ignored during a scroll-bar drag.
    if (UIMouseNewPress(0) && !dragging && UICursorInRect(ToLayout(box))) {
        handled = true;
        if (open)
            open = false;
        else
            Open();
    }
    if (!open) return handled;
    // A right click closes without choosing and consumes the button.
    if (UIMouseNewPress(1)) {
        UIConsumeMouse(1);
        open = false;
        return handled;
    }
    const int barWidth = scrollBar.shown ? kUIScrollBarWidth : 0;
    const int rowTop = int(RowTop());
    IntRect area;
    area.left = int(origin.x + 3.0f);
    area.right = int(float(area.left) + size.x - 6.0f) - barWidth;
    area.top = rowTop;
    area.bottom = int(float(rowTop) + float(rows) * fh);
    if (!dragging && font && fh > 0.0f && UICursorInRect(ToLayout(area))) {
        if (UIMouseMoved()) {
            // The cursor is turned from layout to form units and then into a row. With rowTop 100,
            // fh 20 and mouse y 145 at scale 1, (145 - 100) / 20 gives row 2, clamped to
            // 0..rows-1.
            hover = ClampInt(int((mouseY / LayoutScaleY() - float(rowTop)) / fh), 0, std::max(0, rows - 1));
            if (scrollBar.shown) hover += topRow;
        }
        // A click on an enabled hovered row commits it and consumes the button. It fires action
        // and value-changed, and returns at once so the scroll-bar code never sees the press.
        if (UIMouseNewPress(0) && list.Has(hover) && list.IsEnabled(hover)) {
            selected = hover;
            open = false;
            UIConsumeMouse(0);
            UIFireAction(*this);
            RaiseCallback(kUIValueChanged);
            return true;
        }
    }
    if (scrollBar.shown) {
        const int right = int(origin.x + size.x - 3.0f);
        const int left = right - kUIScrollBarWidth;
        const int downBottom = opensUpward ? int(origin.y - 3.0f) : int(origin.y + size.y + 3.0f + float(rows) * fh);
        // Up and down arrow boxes at each end of the bar. While held they scroll one row per
        // repeat step, with topRow kept within 0..count-rows.
        const IntRect arrows[2] = {{left, rowTop, right, rowTop + kUIScrollArrowHeight},
                                   {left, downBottom - kUIScrollArrowHeight, right, downBottom}};
        for (int i = 0; i < 2; ++i) {
            if (dragging || !UIMouseDown(0) || !UICursorInRect(ToLayout(arrows[i]))) continue;
            handled = true;
            if (!RepeatStep()) continue;
            if (i == 0 && topRow > 0) --topRow;
            if (i == 1 && topRow + rows < list.count) ++topRow;
        }
        const int trackTop = rowTop + kUIScrollArrowHeight;
        const IntRect track{left, trackTop, right, int(float(trackTop) + float(rows) * fh) - 2 * kUIScrollArrowHeight};
        // A press on the track between the arrows starts a drag anchored at the cursor y. The drag
        // then follows the cursor even off the track until the button is released below.
        if (UIMouseDown(0) && UICursorInRect(ToLayout(track))) {
            handled = true;
            if (!dragging) {
                dragging = true;
                scrollBar.BeginDrag(mouseY);
            }
        }
        if (dragging) {
            handled = true;
            scrollBar.Drag(mouseY, list.count - rows, topRow);
        }
    }
    if (!UIMouseDown(0)) {
        dragging = false;
        ResetRepeat();
    }
    return handled;
}

void UIComboBox::Render()
{
    // A control that is hidden but still playing an effect is drawn, so fade-outs stay visible.
    if (!visible && !IsEffectPlaying()) return;
    Render2D* render = GetRender2D();
    if (!render) return;
    const D3DXVECTOR2 p = GetDrawPosition();
    const float a = GetDrawAlpha();
    const D3DXVECTOR3 c = GetDrawColor();
    const D3DXVECTOR2 s = GetDrawScale(1.0f, 1.0f);
    const float fh = LineHeight();
    if (!image) return;
    image->SetPosition(p);
    image->SetAlpha(a);
    render->DrawFrame(image.get(), kUISkinFrame, {int(p.x), int(p.y), int(p.x + size.x), int(p.y + size.y)},
                      kUISkinBorder, false);
    if (font) {
        SetFontScale(1.0f, 1.0f);
        font->SetColor(c.x, c.y, c.z);
        // The closed box marks its text area only while enabled and focused.
        if (enabled && !open && focused) {
            const D3DXVECTOR2 origin = ScreenOrigin();
            const float width = size.x - 6.0f - (scrollBar.shown ? float(kUIScrollBarWidth) : 0.0f);
            DrawMark(origin.x + 3.0f, origin.y + (size.y - fh) * 0.5f, width, c);
        }
        if (list.Has(selected)) {
            const UIListItemInfo& item = list.items[size_t(selected)];
            font->SetColor(c.x, c.y, c.z);
            // Disabled items, or a disabled control, draw at a quarter of the alpha.
            font->SetAlpha(list.IsEnabled(selected) && enabled ? a : a * 0.25f);
            SetFontScale(s.x, s.y);
            // Centres the text in the box, then lifts it by half the extra height the scale adds,
            // so scaled text stays centred on the same middle.
            const float y = std::floor(p.y + (size.y - fh) * 0.5f) - fh * (s.y - 1.0f) * 0.5f;
            font->DrawText(p.x + 3.0f, y, list.text.CStr() + item.start, item.visibleLength);
            SetFontScale(1.0f, 1.0f);
        }
    }
    DrawButton(p);
}

void UIComboBox::DrawButton(const D3DXVECTOR2& p) const
{
    const float x = p.x + size.x - 16.0f - 3.0f;
    // The button piece is stretched against a 17 px height. With size.y 40, stretch is 36/17 ≈
    // 2.12, and the arrow drops floor((1.06 - 0.5) * 17) = 9 px to sit mid-button.
    const float stretch = (size.y - 6.0f + 2.0f) / 17.0f;
    UIDrawSkinPiece(image.get(), kUISkinDropButton, x, p.y + 3.0f - 1.0f, stretch);
    UIDrawSkinPiece(image.get(), kUISkinDropArrow, x, p.y + 3.0f - 1.0f + std::floor((stretch * 0.5f - 0.5f) * 17.0f));
}

// Unlike Render, the open list is placed in layout-scaled coordinates (multiplied by l), since it
// is drawn over every form.
void UIComboBox::DrawDropList()
{
    Render2D* render = GetRender2D();
    if (!render || !image || !font || list.count <= 0) return;
    const bool layoutScaled = form && form->IsLayoutScaled();
    const D3DXVECTOR2 l = layoutScaled ? form->GetLayoutScale() : D3DXVECTOR2(1.0f, 1.0f);
    const D3DXVECTOR2 p = GetDrawPosition();
    const float a = GetDrawAlpha();
    const D3DXVECTOR3 c = GetDrawColor();
    const float fh = LineHeight();
    const float n = float(ShownRows());
    const D3DXVECTOR2 at{p.x * l.x, (opensUpward ? p.y - n * fh - 6.0f : p.y + size.y) * l.y};
    // The frame holds the shown rows plus 3 px of border at each end.
    D3DXVECTOR2 extent{size.x, n * fh + 6.0f};
    if (layoutScaled && form->NeedsLayoutScale()) extent = form->ScaleVector(extent);
    image->SetPosition(at);
    image->SetAlpha(a);
    render->DrawFrame(image.get(), kUISkinOpenFrame, {int(at.x), int(at.y), int(at.x + extent.x), int(at.y + extent.y)},
                      kUISkinBorder, false);
    const float rowTop = RowTop();
    if (hover - topRow >= 0 && hover - topRow < rows) {
        const D3DXVECTOR2 origin = ScreenOrigin();
        const float width = size.x - 6.0f - (scrollBar.shown ? float(kUIScrollBarWidth) : 0.0f);
        DrawMark((origin.x + 3.0f) * l.x, (rowTop + fh * float(hover - topRow)) * l.y, width * l.x, c, l.y);
    }
    font->SetColor(c.x, c.y, c.z);
    SetFontScale(1.0f, 1.0f);
    const D3DXVECTOR2 first{(p.x + 3.0f) * l.x, (opensUpward ? p.y - n * fh - 3.0f : p.y + size.y + 3.0f) * l.y};
    // Draws only the window from topRow, stopping at the item count or rows past it.
    const int last = std::min<int>(int(list.items.size()), topRow + rows);
    for (int i = std::max<int>(topRow, 0); i < last; ++i) {
        const UIListItemInfo& item = list.items[size_t(i)];
        font->SetAlpha(list.IsEnabled(i) && enabled ? a : a * 0.25f);
        font->DrawText(first.x, first.y + fh * float(i - topRow), list.text.CStr() + item.start, item.visibleLength);
    }
    // The bar appears only when items outnumber the rows. Its range is count - rows, the largest
    // topRow.
    if (rows < list.count) {
        const D3DXVECTOR2 origin = ScreenOrigin();
        scrollBar.Draw(image.get(), origin.x + size.x - 16.0f - 3.0f, rowTop, float(rows) * fh, topRow,
                       list.count - rows, dragging);
    }
}

void UIComboBox::DrawFocus()
{
    if (!font || !form) return;
    // The open list is drawn first, so the focus rectangle lands on top of it.
    if (open) DrawDropList();
    const D3DXVECTOR2 origin = ScreenOrigin();
    const float fh = LineHeight();
    IntRect rect;
    rect.left = int(origin.x + 3.0f - 1.0f);
    if (!open) {
        // Closed, the rectangle wraps the text line and leaves out the drop button: 16 px for the
        // button plus 6 of insets.
        rect.right = int(float(rect.left) + size.x - 16.0f - 6.0f + 1.0f);
        rect.top = int(origin.y + (size.y - fh) * 0.5f - 1.0f);
        rect.bottom = int(float(rect.top) + fh + 2.0f);
    } else {
        const int k = hover - topRow;
        // Open, it wraps the hover row, and nothing is drawn when hover is scrolled out of the
        // window.
        if (k < 0 || k >= rows) return;
        rect.right = int(float(rect.left) + size.x - 6.0f + 1.0f) - (scrollBar.shown ? kUIScrollBarWidth : 0);
        rect.top = opensUpward ? int(origin.y - 3.0f - fh * float(ShownRows() - k) - 1.0f)
                               : int(origin.y + size.y + 3.0f + fh * float(k) - 1.0f);
        rect.bottom = int(float(rect.top) + fh + 1.0f);
    }
    rect = ToLayout(rect);
    form->DrawFocusImage(rect.left, rect.top, rect.right, rect.bottom);
}

IntRect UIComboBox::GetDropDownRect() const
{
    const D3DXVECTOR2 origin = ScreenOrigin();
    IntRect rect;
    rect.left = int(origin.x);
    rect.right = int(float(rect.left) + size.x);
    rect.top = int(origin.y + size.y + 1.0f);
    rect.bottom = int(float(rect.top) + LineHeight() * float(rows) + 6.0f);
    rect = ToLayout(rect);
    // The rectangle is built below the box and turned into layout units. When opening upward, it
    // moves up by its own height plus the box height at layout scale.
    if (opensUpward) {
        const float scaleY = form ? form->GetLayoutScale().y : 1.0f;
        const int shift = int(size.y * scaleY + float(rect.bottom - rect.top));
        rect.top -= shift;
        rect.bottom -= shift;
    }
    return rect;
}

void InstallComboBoxOps()
{
    // Starts from the kind's current operations so entries set elsewhere stay.
    UIKindOps ops = GetUIKindOps(kUIComboBox);
    ops.openDropList = [](const UIBaseControl& control, IntRect& rect) {
        const auto& combo = static_cast<const UIComboBox&>(control);
        // The rectangle is written only when the list is open; otherwise the caller's value is
        // left alone.
        if (combo.IsOpen()) rect = combo.GetDropDownRect();
        return combo.IsOpen();
    };
    ops.resetState = [](UIBaseControl& control) { static_cast<UIComboBox&>(control).ResetState(); };
    SetUIKindOps(kUIComboBox, ops);
}
