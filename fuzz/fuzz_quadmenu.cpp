// Reads quad-menu files ("quadmenu.txt") over any bytes, without a device or
// a font (the reader and the layout need neither): the reader stays inside
// the data, puts the fifth and later sections into the last quadrant, cuts
// every title and label at 31 characters and terminates it, the layout keeps
// every column at least 100 wide, and opening keeps the menu point finite.
#include <cmath>
#include <cstring>

#include "editor/menus/QuadMenu.h"

namespace {

void CheckText(const char* field)
{
    if (!std::memchr(field, '\0', kMenuTextLength + 1)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    // A menu of its own for each input: the reader adds to the items it has.
    QuadMenu menu("");
    menu.LoadFrom(data, int(size));
    menu.Layout();
    size_t esses = 0;
    for (size_t i = 0; i < size; ++i) esses += data[i] == 's';
    size_t items = 0;
    for (int q = 0; q < QuadMenu::kQuadrants; ++q) {
        CheckText(menu.GetTitle(q));
        if (menu.GetColumnWidth(q) < QuadMenu::kMinColumnWidth) __builtin_trap();
        for (int i = 0; i < menu.GetItemCount(q); ++i) CheckText(menu.GetItem(q, i)->label);
        items += size_t(menu.GetItemCount(q));
    }
    // Every item is made by an "s" token.
    if (items > esses) __builtin_trap();
    menu.SetLayoutSize([] { return IntSize{640, 480}; });
    for (const float at : {0.0f, 320.0f, 10000.0f}) {
        menu.Open(at, at);
        if (!std::isfinite(menu.GetPosition().x) || !std::isfinite(menu.GetPosition().y)) __builtin_trap();
    }
    return 0;
}
