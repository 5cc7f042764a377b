/*
 * Parses and edits the ";"-joined item string that list and combo boxes keep, and holds the index
 * rules both controls share. Parse rebuilds the per-item records from the text and resizes the
 * enabled flags to match. Add, Erase and Replace edit only the text, so the records stay those of
 * the last parse until Parse runs again. UIColumnMarkerEnd is also called by the list box's
 * drawing, so fitting and drawing read a column marker the same way.
 */
#include "ui/UIItemList.h"

#include <algorithm>

#include "render/Font.h"

int UIColumnMarkerEnd(const char* text, int i, int available, int& column)
{
    column = 0;
    // At most nine digits are read, so column stays within int: the largest value is 999999999.
    // Example: "$lo12$" at i reads the digits at i + 3 and i + 4, giving 12.
    for (int j = i + 3; j < available && j < i + 3 + 9 && text[j] >= '0' && text[j] <= '9'; ++j)
        column = column * 10 + (text[j] - '0');
    // The closing "$" is sought only at i + 4 to i + 6; for "$lo12$" it sits at i + 5, which is
    // returned.
    for (int j = i + 4; j <= i + 6; ++j)
        if (j < available && text[j] == '$') return j;
    return i + 3;
}

void UIItemList::Parse(const Font* font, float boxWidth, bool columns, float columnOrigin)
{
    if (!font) return;
    count = 0;
    items.clear();
    UIListItemInfo record;
    // Where the drawn text has reached in the current item, and whether
    // every character so far fits.
    float pen = 0.0f;
    bool fitting = true;
    const int length = text.Length();
    const char* chars = text.CStr();
    // The loop runs one step past the text so the last item is closed at the end. Example: "a;b"
    // gives a (start 0, length 1) and b (start 2); "a;" gives a and an empty item starting at 2;
    // an empty text gives none.
    for (int i = 0; i <= length; ++i) {
        const bool end = i == length;
        if ((!end && chars[i] == ';') || (end && i > 0)) {
            ++count;
            items.push_back(record);
            record = {};
            record.start = i + 1;
            pen = 0.0f;
            fitting = true;
            continue;
        }
        if (end) break;
        if (columns && chars[i] == '$') {
            // The marker ends at the item's end at the latest.
            int itemEnd = i;
            while (itemEnd < length && chars[itemEnd] != ';') ++itemEnd;
            int column = 0;
            // The marker's end is clamped to the character before the ";", so its characters never
            // run into the next item.
            const int last = std::min(UIColumnMarkerEnd(chars, i, itemEnd, column), itemEnd - 1);
            // The pen jumps to the column rather than adding the marker's widths, matching where
            // the list box draws the text after it.
            pen = float(column) + columnOrigin;
            fitting = fitting && boxWidth - 6.0f > pen;
            for (; i <= last; ++i) {
                record.width += font->GetCharWidth(chars[i]);
                if (fitting) ++record.visibleLength;
                ++record.length;
            }
            // Undoes the for loop's own increment, which would otherwise skip the character after
            // the marker.
            --i;
            continue;
        }
        const float advance = font->GetCharWidth(chars[i]);
        record.width += advance;
        pen += advance;
        if (columns) {
            fitting = fitting && boxWidth - 6.0f > pen;
            if (fitting) ++record.visibleLength;
        } else if (boxWidth - 6.0f > record.width) {
            ++record.visibleLength;
        }
        ++record.length;
    }
    // Flags belong to positions, not to items: existing positions keep their flag and only new
    // ones start enabled.
    enabled.resize(items.size(), true);
}

void UIItemList::Add(const char* item)
{
    if (!item || !*item) return;
    // Appending after any text keeps every item, an empty last one included.
    if (!text.empty()) text += ';';
    text += item;
}

// Uses the records of the last parse. Example: "a;bb;c" has starts 0, 2, 5; erasing item 1 removes
// "bb;" to give "a;c", erasing item 2 removes ";c" to give "a;bb".
bool UIItemList::Erase(unsigned index)
{
    if (index >= items.size()) return false;
    const UIListItemInfo& item = items[index];
    if (index + 1 < items.size()) {
        text.Erase(item.start, items[index + 1].start - item.start);
    } else {
        // The last item goes with the ";" before it, unless it is alone.
        const int from = index > 0 ? item.start - 1 : item.start;
        text.Erase(from, text.Length() - from);
    }
    return true;
}

bool UIItemList::Replace(unsigned index, const char* item)
{
    if (index >= items.size()) return false;
    const UIListItemInfo& info = items[index];
    if (index + 1 < items.size())
        text.Replace(info.start, items[index + 1].start - info.start, (EngineString(item) + ";").CStr());
    else
        text.Replace(info.start, text.Length() - info.start, item ? item : "");
    return true;
}

void UIItemList::Clear()
{
    text.clear();
    count = 0;
    items.clear();
}

void UIItemList::GetText(int index, EngineString& out) const
{
    if (!Has(index)) return;
    const UIListItemInfo& item = items[size_t(index)];
    out = text.Substr(item.start, item.length);
}

bool UIItemList::IsEnabled(int index) const
{
    // Any index without a flag, negative ones included, reads as enabled.
    return index < 0 || index >= int(enabled.size()) || enabled[size_t(index)];
}

void UIItemList::SetEnabled(int index, bool on)
{
    if (index >= 0 && index < int(enabled.size())) enabled[size_t(index)] = on;
}

void UIScrollIntoView(int k, int rows, int16_t& topRow)
{
    // Example: rows 3, topRow 0, k 5 gives topRow 3; k 1 with topRow 3 gives topRow 1; k -1 leaves
    // topRow alone.
    if (k - topRow > rows - 1) topRow = int16_t(k - rows + 1);
    if (k >= 0 && k < topRow) topRow = int16_t(k);
}

int UIIndexAfterRemoval(int selected, int index, int count)
{
    // Example: selected 4 after removing item 2 of six (count 5) becomes 3; selected 4 after
    // removing item 4 of five (count 4) becomes 3.
    if (selected < 0) return selected;
    if (selected > index) --selected;
    return selected < count ? selected : count - 1;
}
