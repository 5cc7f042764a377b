#include "ui/UIItemList.h"

#include "render/Font.h"

void UIItemList::Parse(const Font* font, float boxWidth)
{
    if (!font) return;
    count = 0;
    items.clear();
    UIListItemInfo record;
    const int length = text.Length();
    for (int i = 0; i <= length; ++i) {
        const bool end = i == length;
        if ((!end && text[size_t(i)] == ';') || (end && i > 0)) {
            ++count;
            items.push_back(record);
            record = {};
            record.start = i + 1;
            continue;
        }
        if (end) break;
        record.width += font->GetCharWidth(text[size_t(i)]);
        if (boxWidth - 6.0f > record.width) ++record.visibleLength;
        ++record.length;
    }
    enabled.resize(items.size(), true);
}

void UIItemList::Add(const char* item)
{
    if (!item || !*item) return;
    // Appending after any text keeps every item, an empty last one included.
    if (!text.empty()) text += ';';
    text += item;
}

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
    return index < 0 || index >= int(enabled.size()) || enabled[size_t(index)];
}

void UIItemList::SetEnabled(int index, bool on)
{
    if (index >= 0 && index < int(enabled.size())) enabled[size_t(index)] = on;
}

void UIScrollIntoView(int k, int rows, int16_t& topRow)
{
    if (k - topRow > rows - 1) topRow = int16_t(k - rows + 1);
    if (k >= 0 && k < topRow) topRow = int16_t(k);
}

int UIIndexAfterRemoval(int selected, int index, int count)
{
    if (selected < 0) return selected;
    if (selected > index) --selected;
    return selected < count ? selected : count - 1;
}
