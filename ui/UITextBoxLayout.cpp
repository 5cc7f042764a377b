// The text box's layout (sideways window, wrap, caret-following top line),
// the character under the mouse and the drawing.
#include <cmath>

#include "render/Font.h"
#include "render/Render2D.h"
#include "render/Texture.h"
#include "ui/UIForm.h"
#include "ui/UIInput.h"
#include "ui/UIScrollBar.h"
#include "ui/UITextBox.h"

// Clamps the caret into the text and sets the minimum size to one 'M' and one line of the font
// inside a 3-pixel border on each side, then lays the text out one way or the other. Without a
// font nothing changes.
void UITextBox::Layout()
{
    if (!font) return;
    if (caret > text.size()) caret = uint32_t(text.size());
    minSize = {CharWidth('M') + 6.0f, float(font->GetHeight()) + 6.0f};
    if (multiLine)
        LayoutLines();
    else
        LayoutSingleLine();
}

void UITextBox::LayoutSingleLine()
{
    // The 6 is the 3-pixel border on both sides.
    const float room = size.x - 6.0f;
    const uint32_t length = uint32_t(text.size());
    if (caret < firstVisible) firstVisible = caret;
    // The earliest start from which the caret still shows.
    uint32_t fitStart = 0;
    float sum = 0.0f;
    // Walks back from the caret, counting the character under the caret when there is one, until
    // the widths pass the room; fitStart is then the first index of the run that fits. Example:
    // room 100, ten-pixel characters, length 20, caret 20: the sum reaches 110 at index 9, so
    // fitStart is 10 and characters 10 to 19 show.
    for (int64_t i = caret; i >= 0; --i) {
        if (uint32_t(i) < length) sum += CharWidth(text[size_t(i)]);
        if (sum > room) {
            fitStart = uint32_t(i) + 1;
            break;
        }
    }
    // A caret at the end snaps the window so the text ends at the right edge; elsewhere the window
    // moves only when the caret would leave it.
    if (firstVisible < fitStart || caret == length) firstVisible = fitStart;
    if (firstVisible > length) firstVisible = length;
    visibleCount = 0;
    sum = 0.0f;
    bool full = false;
    for (uint32_t i = firstVisible; i < length; ++i) {
        const float w = CharWidth(text[i]);
        if (sum + w > room) {
            full = true;
            break;
        }
        sum += w;
        ++visibleCount;
    }
    // Room left at the end: show earlier characters too.
    while (!full && firstVisible > 0 && sum + CharWidth(text[firstVisible - 1]) <= room) {
        sum += CharWidth(text[firstVisible - 1]);
        --firstVisible;
        ++visibleCount;
    }
    caretX = 0.0f;
    // caretX is measured at scale 1 from the first visible character and stops at the window's
    // end.
    for (uint32_t i = firstVisible; i < caret && i < firstVisible + visibleCount; ++i) caretX += CharWidth(text[i]);
    // DrawSingleLine and GetCharIndexAtMouse use this width to place centred and right-justified
    // text.
    visibleWidth = UITextWidth(font, text.c_str() + firstVisible, int(visibleCount), 1.0f);
}

void UITextBox::LayoutLines()
{
    // A scroll bar takes 19 pixels of the width.
    const float room = size.x - 6.0f - (scrollBar ? 19.0f : 0.0f);
    const uint32_t length = uint32_t(text.size());
    lines.clear();
    caretX = 0.0f;
    // s is the current line's start and n its characters so far; k and wk are the count and width
    // up to its last space, the width including that space.
    uint32_t s = 0, n = 0, k = 0;
    float w = 0.0f, wk = 0.0f;
    uint32_t i = 0;
    // A line cut inside a word has no separator: its end is the next line's
    // start, and the caret there belongs to the earlier line.
    bool cutBefore = false;
    while (i <= length) {
        if (i == length || text[i] == '\n') {
            if (i == caret && !(cutBefore && n == 0)) caretX = w;
            lines.push_back({n, n, s, w});
            s = i + 1;
            n = k = 0;
            w = wk = 0.0f;
            cutBefore = false;
            ++i;
            continue;
        }
        if (i == caret && !(cutBefore && n == 0)) caretX = w;
        const float cw = CharWidth(text[i]);
        w += cw;
        // k is taken before n counts the space, so it excludes the space; a space at a line's very
        // start leaves k at 0, which offers no break.
        if (text[i] == ' ') {
            k = n;
            wk = w;
        }
        // On overflow the line ends and scanning restarts at the next line's start, so characters
        // after a break are measured anew and a caretX set in the overflowing part is overwritten.
        if (w > room) {
            if (k) {
                lines.push_back({k, k, s, wk});
                s += k + 1;
                cutBefore = false;
            } else {
                // Cut inside the word; a line takes at least one character.
                const uint32_t count = n ? n : 1;
                // The line's width drops the overflowing character, except for a lone character
                // wider than the room, which keeps it.
                lines.push_back({count, count, s, n ? w - cw : w});
                s += count;
                cutBefore = true;
                // A cut at the very end leaves no empty line behind.
                if (s >= length) break;
            }
            i = s;
            n = k = 0;
            w = wk = 0.0f;
            continue;
        }
        ++n;
        ++i;
    }
    const int lineHeight = font->GetHeight();
    // Bounded so that a huge box height from a file converts safely.
    const float fit = lineHeight > 0 && size.y > 6.0f ? (size.y - 6.0f) / float(lineHeight) : 0.0f;
    visibleCount = fit < 65536.0f ? uint32_t(fit) : 65536u;
    const int caretLine = CaretLine();
    const int count = int(lines.size()), shown = int(visibleCount);
    int top = int(firstVisible);
    if (caretLine < top) top = caretLine;
    if (top < caretLine - shown + 1) top = caretLine - shown + 1;
    if (count >= shown && top > count - shown) top = count - shown;
    firstVisible = uint32_t(top < 0 ? 0 : top);
    // With no more lines than rows the fraction keeps its last value.
    if (count > shown) thumbFraction = float(shown) / float(count);
}

uint32_t UITextBox::GetCharIndexAtMouse() const
{
    if (!font) return caret;
    // Screen positions of a scaled form: x and y each by their own scale.
    D3DXVECTOR2 scale{1.0f, 1.0f};
    if (form && form->NeedsLayoutScale()) scale = form->GetLayoutScale();
    const float s = scale.x;
    const D3DXVECTOR2 origin = position + (form ? form->GetPosition() : D3DXVECTOR2());
    const D3DXVECTOR2 mouse = UICursor();
    const uint32_t length = uint32_t(text.size());
    uint32_t index = 0, limit = length;
    float x = 0.0f;
    if (multiLine) {
        if (lines.empty()) return 0;
        size_t line = firstVisible < lines.size() ? firstVisible : lines.size() - 1;
        const float height = float(font->GetHeight());
        float y = (origin.y + 3.0f) * scale.y;
        index = lines[line].start;
        // Steps down one line for each line height the mouse lies below, stopping at the last
        // line.
        while (index < length && line + 1 < lines.size() && mouse.y > y + height * scale.y) {
            ++line;
            index = lines[line].start;
            y += height * scale.y;
        }
        const TextBoxLine& l = lines[line];
        // These starts match the ones DrawLines and DrawSingleLine draw at, so a click falls on
        // the drawn glyphs.
        x = justify == 1   ? origin.x + 3.0f + (size.x - l.width) * 0.5f
            : justify == 2 ? origin.x + size.x - l.width - 3.0f
                           : origin.x + 3.0f;
        limit = l.start + l.count;
    } else {
        index = firstVisible;
        x = justify == 1   ? origin.x + (size.x - visibleWidth) * 0.5f
            : justify == 2 ? origin.x + size.x - visibleWidth - 3.0f
                           : origin.x + 3.0f;
    }
    x *= s;
    // Each character whose middle lies at or left of the mouse adds one; x only grows, so the
    // count is those left of the mouse. Example: start 3, ten-pixel glyphs, mouse at 20: midpoints
    // 8 and 18 count and 28 does not, so the index is two past the start.
    for (uint32_t i = index; i < length; ++i) {
        const float w = CharWidth(text[i]) * s;
        x += w;
        if (x - w * 0.5f <= mouse.x) ++index;
    }
    // A multi-line result stops at its line's end, so a click right of a line lands before its
    // separator.
    return index < limit ? index : limit;
}

// --- Drawing ---

void UITextBox::Render()
{
    // A hidden box still draws while an effect plays.
    if (!visible && !IsEffectPlaying()) return;
    Render2D* render = GetRender2D();
    if (!render || !image) return;
    const D3DXVECTOR2 p = GetDrawPosition();
    const float a = GetDrawAlpha();
    const D3DXVECTOR3 colour = GetDrawColor();
    const D3DXVECTOR2 s = GetDrawScale(1.0f, 1.0f);
    image->SetPosition(p);
    image->SetAlpha(a);
    const int left = int(p.x), top = int(p.y);
    // Width and height are differences of truncated edges, so the frame covers the box's pixels: x
    // 10.5 and width 20.7 give 31 - 10 = 21.
    const int w = int(position.x + size.x) - int(position.x), h = int(position.y + size.y) - int(position.y);
    render->DrawFrame(image.get(), kUISkinFrame, {left, top, left + w, top + h}, 8, false);
    if (font) {
        if (multiLine)
            DrawLines(p, s, colour, a);
        else
            DrawSingleLine(p, s, colour, a);
        // The font is shared: other users draw at its own scale.
        font->SetScale(1.0f, 1.0f);
        // The caret shows while the time is at most 0.5 and hides until it passes 1, when the time
        // restarts: a one-second blink.
        if (form && form->GetCaretTime() > 1.0f) form->ResetCaretTime();
    }
    if (multiLine && scrollBar) DrawScrollBar(p);
}

void UITextBox::DrawSingleLine(const D3DXVECTOR2& p, const D3DXVECTOR2& s, const D3DXVECTOR3& colour, float a)
{
    float y = p.y + 3.0f;
    const float x = justify == 1 ? p.x + (size.x - visibleWidth) * 0.5f
        : justify == 2           ? p.x + size.x - visibleWidth - 3.0f
                                 : p.x + 3.0f;
    // The highlight is drawn first, in white at full alpha, so the text lies over it; its ends are
    // the layout's x values times the draw scale.
    if (hasSelection && focused == 1 && selectionEndX > selectionStartX) {
        font->SetColor(1, 1, 1);
        font->SetAlpha(1);
        font->SetScale(1, 1);
        font->DrawCaret(x + selectionStartX * s.x, y, (selectionEndX - selectionStartX) * s.x, 0.3f);
    }
    font->SetColor(colour.x, colour.y, colour.z);
    font->SetAlpha(a);
    font->SetScale(s.x, s.y);
    // A scaled line grows about its middle, up as much as down.
    const D3DXVECTOR2 scale = font->GetScale();
    // Example: a height of 16 at scale 2 moves the line up by 8.
    if (scale.y != 1.0f) y -= float(font->GetHeight()) * (scale.y - 1.0f) * 0.5f;
    font->DrawText(x, y, text.c_str() + (firstVisible < text.size() ? firstVisible : text.size()), int(visibleCount));
    // The bar sits a quarter of its width left of the caret's x, snapped to a whole pixel.
    if (enabled && !readOnly && focused == 1 && form && form->GetCaretTime() <= 0.5f)
        font->DrawChar(std::floor(x + caretX * scale.x - CharWidth('|') * 0.25f), y, '|');
}

void UITextBox::DrawLines(const D3DXVECTOR2& p, const D3DXVECTOR2& s, const D3DXVECTOR3& colour, float a)
{
    font->SetColor(colour.x, colour.y, colour.z);
    font->SetAlpha(a);
    font->SetScale(s.x, s.y);
    float y = p.y + 3.0f;
    const bool caretShows = !readOnly && focused == 1 && form && form->GetCaretTime() <= 0.5f;
    // Draws at most visibleCount lines from firstVisible, one font height apart.
    for (size_t i = firstVisible, shown = 0; i < lines.size() && shown < visibleCount; ++i, ++shown) {
        const TextBoxLine& line = lines[i];
        const float shift = justify == 1 ? (size.x - line.width) * 0.5f
            : justify == 2               ? size.x - line.width - 6.0f
                                         : 0.0f;
        const EngineString part = text.Substr(int(line.start), int(line.count));
        // The selection bounds are passed relative to the line's start, so they can fall below 0
        // or past the line.
        if (hasSelection && focused == 1)
            font->DrawText(p.x + 3.0f + shift, y, part.c_str(), -1, int(selectionStart) - int(line.start),
                           int(selectionEnd) - int(line.start));
        else
            font->DrawText(p.x + 3.0f + shift, y, part.c_str());
        // caretX from LayoutLines is relative to the caret's own line, so only a line whose range
        // holds the caret draws it.
        if (caretShows && caret >= line.start && caret <= line.start + line.count)
            font->DrawChar(p.x + 3.0f + caretX - CharWidth('|') * 0.25f + shift, y, '|');
        y += float(font->GetHeight());
    }
}

void UITextBox::DrawScrollBar(const D3DXVECTOR2& p)
{
    Render2D* render = GetRender2D();
    if (!render || !font) return;
    const int count = int(lines.size()), shown = int(visibleCount);
    // With nothing to scroll, the whole bar is drawn at a quarter of the image's alpha, which is
    // restored at the end.
    const bool scrollable = count > shown;
    const float alpha = image->GetAlpha();
    if (!scrollable) image->SetAlpha(alpha * 0.25f);
    const float lineHeight = float(font->GetHeight());
    const float x = p.x + size.x - 16.0f - 3.0f;
    render->DrawSpriteRect(image.get(), kUISkinScrollUp, {x, p.y + 3.0f});
    render->DrawSpriteRect(image.get(), kUISkinScrollDown, {x, p.y + lineHeight * float(shown) + 3.0f - 17.0f});
    // The track spans the shown rows less the 17 pixels at each end taken by the arrows.
    const float t = lineHeight * float(shown) - 34.0f;
    if (t > 0.0f) {
        render->DrawSpriteScaled(image.get(), kUISkinScrollTrack, {x, p.y + 20.0f}, {1.0f, t / 24.0f});
        const float l = t * thumbFraction;
        if (scrollable && !draggingThumb) thumbOffset = (t - l) * float(firstVisible) / float(count - shown);
        if (scrollable) {
            const float top = std::floor(p.y + 20.0f + thumbOffset);
            render->DrawSpriteRect(image.get(), kUISkinThumbTop, {x, top});
            // The middle piece stretches between the top and bottom pieces, and the grip centres
            // on the thumb.
            render->DrawSpriteScaled(image.get(), kUISkinThumbMiddle, {x, top + 4.0f}, {1.0f, (l - 8.0f) / 33.0f});
            render->DrawSpriteRect(image.get(), kUISkinThumbBottom, {x, std::floor(top + 4.0f + l - 9.0f)});
            render->DrawSpriteRect(image.get(), kUISkinThumbGrip,
                                   {x, std::floor(p.y + 20.0f + l * 0.5f - 7.0f + thumbOffset)});
        }
    }
    image->SetAlpha(alpha);
}
