// Reads menu-bar files ("filemenu.txt") over any bytes, without a device or a
// font (the reader and the layout need neither): the reader stays inside the
// data, makes no menu without its closing "}", cuts every title, label and
// shortcut at 31 characters and terminates it, and the layout stacks each
// menu's items without gaps or overlaps.
#include <cstring>

#include "editor/menus/FileMenu.h"

namespace {

void CheckText(const char (&field)[kMenuTextLength + 1])
{
    if (!std::memchr(field, '\0', sizeof field)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    // A bar of its own for each input: the reader adds to the menus it has.
    FileMenu bar("");
    bar.LoadFrom(data, int(size));
    bar.Layout();
    size_t closings = 0, esses = 0;
    for (size_t i = 0; i < size; ++i) {
        closings += data[i] == '}';
        esses += data[i] == 's';
    }
    // Every menu is closed by a "}" token and every item made by an "s" token.
    if (bar.GetMenuCount() > closings) __builtin_trap();
    size_t items = 0;
    for (size_t m = 0; m < bar.GetMenuCount(); ++m) {
        const FileMenuPopup& menu = *bar.GetMenu(m);
        CheckText(menu.title);
        float height = 0;
        int top = menu.titleRect.bottom - 1;
        for (const FileMenuItem& item : menu.items) {
            CheckText(item.label);
            CheckText(item.shortcut);
            if (item.rect.top != top || item.rect.GetHeight() != 24) __builtin_trap();
            if (item.GetWidth() > menu.itemAreaSize.x) __builtin_trap();
            top += int(item.GetHeight());
            height += item.GetHeight();
        }
        if (height != menu.itemAreaSize.y) __builtin_trap();
        items += menu.items.size();
    }
    if (items > esses) __builtin_trap();
    // Binding by label finds an item of exactly that label.
    if (bar.GetMenuCount() && !bar.GetMenu(0)->items.empty()) {
        const char* label = bar.GetMenu(0)->items[0].label;
        const FileMenuItem* found = bar.FindItem(label);
        if (!found || std::strcmp(found->label, label) != 0) __builtin_trap();
    }
    return 0;
}
