// UIItemList: the items of a list box or combo box: one string of items
// joined by ";", parsed into one record per item, with an enabled flag per
// item position. Both controls keep their items here, so parsing, adding,
// removing and the scroll-into-view rule behave the same in each.
#pragma once

#include <cstdint>
#include <vector>

#include "core/EngineString.h"

class Font;

// One parsed item.
struct UIListItemInfo {
    int32_t length = 0;  // characters of the item
    int32_t visibleLength = 0;  // leading characters that fit in the box
    int32_t start = 0;  // first character's position in the text
    float width = 0.0f;  // sum of the characters' advances
};

class UIItemList {
public:
    // Parses the text into records: an empty text gives no items, a text
    // ending in ";" an empty last item. Characters fit while their running
    // advance stays below boxWidth - 6. With columns (a list box, which
    // draws its column markers as tab stops at columnOrigin plus the
    // marker's number), a marker moves the running advance to its column
    // as drawing does, so a row whose columns fit is not cut by the
    // marker's own characters; without, the markers' characters count by
    // their widths like any other. The enabled flags follow the count, new
    // positions enabled. Without a font nothing changes.
    void Parse(const Font* font, float boxWidth, bool columns = false, float columnOrigin = 0.0f);

    // An empty text adds nothing; otherwise the text becomes the last item,
    // also after an empty last item.
    void Add(const char* item);
    // Erases item index from the text (no parse); false for an index past
    // the last item.
    bool Erase(unsigned index);
    // Replaces the item's characters; false for an index past the last item.
    bool Replace(unsigned index, const char* item);
    void Clear();

    int Count() const { return count; }
    bool Has(int index) const { return index >= 0 && index < int(items.size()); }
    // The item's characters when it exists; out is left alone otherwise.
    void GetText(int index, EngineString& out) const;
    // Positions without a flag count as enabled.
    bool IsEnabled(int index) const;
    void SetEnabled(int index, bool on);

    EngineString text;
    std::vector<UIListItemInfo> items;
    std::vector<bool> enabled;
    int16_t count = 0;
};

// A column marker "$lo<n>$" starting at text[i] (a "$"), in a text of
// available characters: column is n (the digits from i + 3 on), and the
// result is the position of the marker's last character: the first of i + 4,
// i + 5, i + 6 that holds a "$", else i + 3.
int UIColumnMarkerEnd(const char* text, int i, int available, int& column);

// Brings index k into a view of rows rows starting at topRow: k below the
// last row becomes the last row, k above the first the first.
void UIScrollIntoView(int k, int rows, int16_t& topRow);
// After removing item index: the index of an item that followed moves up one,
// the removed item's own index stays unless it now lies past the end
// (count items remain); -1 stays -1.
int UIIndexAfterRemoval(int selected, int index, int count);
