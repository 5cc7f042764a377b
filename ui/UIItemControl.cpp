/*
 * Implements behaviour shared by item-list controls: a list parsed from one text, plus a font and
 * an image read from and written to the form file. Rows, minimum size and scroll range are derived
 * from these. Every change to the text, items or font ends in RebuildItems, which does nothing
 * until a font is set. Kind-specific code passes one extra integer key through ReadItemBlock and
 * WriteItemBlock.
 */
#include "ui/UIItemControl.h"

#include <algorithm>

#include "core/MemoryFile.h"
#include "render/Font.h"
#include "render/FontManager.h"
#include "render/Texture.h"
#include "ui/UIFileText.h"
#include "ui/UIForm.h"

UIItemControl::UIItemControl(UIForm* owner, int32_t kind) : UIBaseControl(owner) { type = kind; }

UIItemControl::UIItemControl(const UIItemControl& other) = default;
UIItemControl::~UIItemControl() = default;

void UIItemControl::InitAt(const char* controlName, float x, float y, float lines)
{
    name = controlName;
    position = {x, y};
    list.text = "1;2;3";
    if (form) {
        fontName = form->GetBaseFontName();
        imageName = form->GetBaseControlImageName();
        if (g_FontManager) font = g_FontManager->GetFont(fontName.c_str(), nullptr, nullptr);
        image.reset(new Texture(imageName.c_str(), nullptr, nullptr, 1, 0));
    }
    // LineHeight is 0 without a font, which leaves only the 6-pixel margin. The font is loaded
    // above so that the line count takes effect.
    size = {120.0f, lines * LineHeight() + 6.0f};
    RebuildItems();
}

// Reads a block with the shared keys plus ownKey and returns ownKey's integer, or fallback when
// the block lacks it.
int32_t UIItemControl::ReadItemBlock(MemoryFile& file, const char* folder, MediaArchive* archive, const char* ownKey,
                                     int32_t fallback)
{
    int32_t own = fallback;
    UIReadControlBlock(*this, file, [&](const std::string& key, UIFileReader& in) {
        if (key == "$image") {
            imageName = in.Quoted();
            image.reset(new Texture(imageName.c_str(), folder, archive, 1, 0));
        } else if (key == "$font") {
            fontName = in.Quoted();
            if (g_FontManager) font = g_FontManager->GetFont(fontName.c_str(), folder, archive);
        } else if (key == "$text") {
            list.text = in.Quoted();
        } else if (key == "$just") {
            const std::string value = in.Token();
            // Any value other than 1 or 2 becomes 0, which WriteItemBlock omits.
            justify = value == "1" ? 1 : value == "2" ? 2 : 0;
        } else if (key == ownKey) {
            own = in.Int();
        }
    });
    return own;
}

void UIItemControl::WriteItemBlock(std::ostream& out, const char* keyword, const char* ownKey, int32_t ownValue,
                                   bool writeOwn) const
{
    out << keyword << " {" << kUIEol;
    WriteCommonProperties(out);
    // A loaded image is named from its file path, otherwise by the kept name. With neither, no key
    // is written.
    if (image || !imageName.empty())
        UIQuoted(UIKey(out, "$image"), UIMediaName(image ? &image->GetFilePath() : nullptr, imageName)) << kUIEol;
    if (font || !fontName.empty())
        UIQuoted(UIKey(out, "$font"), UIMediaName(font ? &font->GetFilePath() : nullptr, fontName)) << kUIEol;
    UIQuoted(UIKey(out, "$text"), list.text) << kUIEol;
    if (justify == 1 || justify == 2) UIKey(out, "$just") << justify << kUIEol;
    if (writeOwn) UIKey(out, ownKey) << ownValue << kUIEol;
    out << '}' << kUIEol;
}

void UIItemControl::RebuildItems()
{
    if (!font) return;
    const float fh = float(font->GetHeight());
    // The narrowest width is two 'M' glyphs plus 6 and 16 pixels of margin; with a 10-pixel 'M'
    // that is 42.
    const float smallest = 2.0f * font->GetCharWidth('M') + 6.0f + 16.0f;
    // A list box draws its rows' column markers as tab stops from its own x,
    // and its text indented, which leaves that much less room on the right.
    const bool listBox = type == kUIListBox;
    list.Parse(font, size.x - (listBox ? kUIListTextIndent : 0.0f), listBox, position.x);
    if (type == kUIListBox) {
        minSize = {smallest, 3.0f * fh + 6.0f};
        // A list box shows as many whole rows as fit below the 6-pixel margin. A height of 70 with
        // a 16-pixel font gives 64 / 16 = 4 rows.
        rows = fh > 0.0f ? int16_t(int((size.y - 6.0f) / fh)) : int16_t(0);
    } else {
        minSize = {smallest, fh + 6.0f};
        // A "$max" of 0 or less still shows one row.
        rows = int16_t(std::min<int>(list.count, std::max<int>(maxRows, 1)));
    }
    scrollBar.Fit(rows, list.count);
}

void UIItemControl::AddItem(const char* text)
{
    list.Add(text);
    RebuildItems();
}

void UIItemControl::SetText(const char* text)
{
    list.text = text ? text : "";
    RebuildItems();
}

void UIItemControl::RemoveItem(unsigned index)
{
    if (!list.Erase(index)) return;
    const int remaining = int(list.items.size()) - 1;
    selected = UIIndexAfterRemoval(selected, int(index), remaining);
    // A removal above the first shown row moves that row up one, so the same items stay in view.
    // The result is then clamped to no more than remaining minus rows, and never below 0.
    if (int(index) < topRow) --topRow;
    topRow = int16_t(std::max(0, std::min<int>(topRow, remaining - rows)));
    UIScrollIntoView(selected, rows, topRow);
    RebuildItems();
}

void UIItemControl::SetItemText(const char* text, unsigned index)
{
    list.Replace(index, text);
    UIScrollIntoView(selected, rows, topRow);
    RebuildItems();
}

void UIItemControl::SetFont(Font* value)
{
    font = value;
    RebuildItems();
    // Rebuilding first yields minSize for the new font. The size then grows to at least that and
    // never shrinks.
    size.x = std::max(size.x, minSize.x);
    size.y = std::max(size.y, minSize.y);
}

D3DXVECTOR2 UIItemControl::ScreenOrigin() const { return position + (form ? form->GetPosition() : D3DXVECTOR2()); }

IntRect UIItemControl::ToLayout(const IntRect& rect) const
{
    return form && form->NeedsLayoutScale() ? form->ScaleRect(rect) : rect;
}

float UIItemControl::LayoutScaleY() const { return form && form->NeedsLayoutScale() ? form->GetLayoutScale().y : 1.0f; }

float UIItemControl::LineHeight() const { return font ? float(font->GetHeight()) : 0.0f; }

int UIItemControl::NextEnabled(int from, int step) const
{
    // Walks from the neighbour of from in the direction of step, which must be nonzero. For
    // example, from 3 with step -1 and item 2 disabled returns 1 if it is enabled, or -1 once past
    // either end.
    for (int i = from + step; i >= 0 && i < list.count; i += step)
        if (list.IsEnabled(i)) return i;
    return -1;
}

bool UIItemControl::RepeatStep()
{
    if (!repeat.Ready()) return false;
    repeat.Stepped();
    return true;
}

void UIItemControl::DrawMark(float x, float y, float width, const D3DXVECTOR3& c, float scaleY) const
{
    if (!font) return;
    // The scale is set on the font's image and stays there until the next SetFontScale.
    SetFontScale(1.0f, scaleY);
    font->SetColor(c.x, c.y, c.z);
    font->SetAlpha(1.0f);
    font->DrawCaret(x, y, width, 0.3f);
}

void UIItemControl::SetFontScale(float x, float y) const
{
    if (font && font->GetImage()) font->GetImage()->SetScale(x, y);
}
