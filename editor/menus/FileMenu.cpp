/*
 * Builds and runs a menu bar. LoadFrom turns a token stream into popups of items, and Layout
 * places the titles left to right from x 10, with each drop-down's item rectangles under its
 * title. Update turns mouse hover and presses into the open, hovered and active state, and Render
 * draws the titles and the open drop-down from five images. The constructor loads the font before
 * Load, because each item measures its label when it is created. openMenu and hoveredItem point
 * into the menus' vectors, so LoadFrom clears them before it adds menus. The text and frame
 * helpers defined here are shared with the quad menu.
 */
#include "editor/menus/FileMenu.h"

#include <algorithm>
#include <cstring>

#include "core/FilePath.h"
#include "core/MemoryFile.h"
#include "core/Mouse.h"
#include "editor/base/EditorMedia.h"
#include "render/Font.h"
#include "render/FontManager.h"
#include "render/Render2D.h"
#include "render/Texture.h"

namespace {

// Tokens are read into a buffer of this size; the fields take less.
constexpr unsigned kTokenSize = 256;
// The rectangle of each frame image that DrawFrame nine-slices into its target.
const IntRect kFrameSource{0, 0, 32, 32};

// The texture is always created; whether it can be drawn is left to Drawable.
std::unique_ptr<Texture> LoadImage(const char* file)
{
    return std::make_unique<Texture>(file, kEditorMediaFolder, nullptr, 1, 0);
}

// Every draw helper checks the renderer, the image and its device texture, so a missing image or
// renderer draws nothing instead of failing.
bool Drawable(const Texture* image) { return g_Render2D && image && image->GetD3DTexture(); }

void DrawFrame(Texture* image, const IntRect& where, unsigned border, float grey)
{
    if (!Drawable(image)) return;
    image->SetColor(grey, grey, grey);
    image->SetAlpha(1.0f);
    DrawMenuFrame(image, kFrameSource, where, border);
}

// Like DrawFrame, but with the caller's source rectangle and border 0, so the source is stretched
// over the whole target.
void DrawStretched(Texture* image, const IntRect& source, const IntRect& where, float grey)
{
    if (!Drawable(image)) return;
    image->SetColor(grey, grey, grey);
    image->SetAlpha(1.0f);
    DrawMenuFrame(image, source, where, 0);
}

// Draws the image unscaled at the point, in white at the given alpha; used for icons and check
// marks.
void DrawMark(Texture* image, float x, float y, float alpha)
{
    if (!Drawable(image)) return;
    image->SetColor(1, 1, 1);
    image->SetAlpha(alpha);
    image->SetPosition(x, y);
    g_Render2D->DrawSprite(image);
}

// A negative amount shrinks: Grown(r, -2) insets each side by two pixels.
IntRect Grown(const IntRect& r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

}  // namespace

// A null text gives an empty field. A 40-character text keeps its first 31 characters, and the
// terminator goes at index 31, the field's last slot.
void CopyMenuText(char (&field)[kMenuTextLength + 1], const char* text)
{
    if (!text) text = "";
    const size_t n = std::min(std::strlen(text), size_t(kMenuTextLength));
    std::memcpy(field, text, n);
    field[n] = '\0';
}

// text must not be null. Without a font the width is 0, so items and titles then lay out as if
// their text were empty.
float MeasureMenuText(const Font* font, const char* text)
{
    float width = 0;
    if (font)
        for (const char* c = text; *c; ++c) width += font->GetCharWidth(*c);
    return width;
}

void DrawMenuFrame(Texture* image, const IntRect& source, const IntRect& where, unsigned border)
{
    if (!Drawable(image)) return;
    image->SetPosition(float(where.left), float(where.top));
    g_Render2D->DrawFrame(image, source, where, border, false);
}

// The label width is measured only here, with the owner's font; an item without an owner measures
// 0.
FileMenuItem::FileMenuItem(FileMenu* owner_, const char* label_, Callback callback_, bool checked_)
    : owner(owner_), checked(checked_), callback(std::move(callback_))
{
    CopyMenuText(label, label_);
    labelWidth = MeasureMenuText(owner ? owner->GetFont() : nullptr, label);
}

// Measured like the label. An empty text gives width 0, which GetWidth reads as having no
// shortcut.
void FileMenuItem::SetShortcut(const char* text)
{
    CopyMenuText(shortcut, text);
    shortcutWidth = MeasureMenuText(owner ? owner->GetFont() : nullptr, shortcut);
}

float FileMenuItem::GetWidth() const
{
    // 32 pixels for the icon column plus an 8-pixel margin; a shortcut adds its width and a
    // 24-pixel gap. For a 50-pixel label and a 30-pixel shortcut: 50 + 40 + 30 + 24 = 144.
    float width = labelWidth + 32 + 8;
    if (shortcutWidth != 0) width += shortcutWidth + 24;
    return width;
}

FileMenu::FileMenu(const char* file)
{
    highlightImage = LoadImage("filemenu1.tga");
    stripImage = LoadImage("filemenu2.tga");
    panelImage = LoadImage("filemenu3.tga");
    optionImage = LoadImage("fileMenuOption.tga");
    checkImage = LoadImage("fileMenuCheck.tga");
    // The font must exist before Load so the items made there can measure their labels.
    if (g_FontManager) font = g_FontManager->GetFont("arial.kft", kEditorMediaFolder, nullptr);
    Load(file);
    Layout();
}

FileMenu::~FileMenu() = default;

void FileMenu::Load(const char* file)
{
    // A file that is not found or is empty leaves the bar with the menus it already had.
    std::unique_ptr<MemoryFile> data = FindMediaFile(file, kEditorMediaFolder, nullptr, DataArchivePath);
    if (data && data->HasData()) LoadFrom(data->GetCursor(), data->GetRemaining());
}

void FileMenu::LoadFrom(const uint8_t* data, int size)
{
    // Pointers into menus could dangle once push_back below reallocates, so they are cleared
    // first. Menus already loaded are kept, and the new ones are appended.
    openMenu = nullptr;
    hoveredItem = nullptr;
    const uint8_t* cursor = data;
    // A null buffer reads as empty whatever the size.
    int remaining = data ? size : 0;
    char token[kTokenSize];
    char text[kTokenSize];
    FileMenuPopup current;
    // The item tokens c, i, - and (o) attach to the latest s item of the menu being read; before
    // the first item they are ignored.
    auto lastItem = [&]() -> FileMenuItem* { return current.items.empty() ? nullptr : &current.items.back(); };
    while (remaining > 0) {
        const int before = remaining;
        TextReadToken(token, cursor, remaining, kTokenSize);
        // Reads the quoted title and skips to the opening brace; a title given twice keeps the
        // later one.
        if (std::strcmp(token, "$menu") == 0) {
            TextReadQuoted(text, cursor, remaining, kTokenSize);
            CopyMenuText(current.title, text);
            TextSkipPast(cursor, remaining, '{', true);
        } else if (std::strcmp(token, "s") == 0) {
            TextReadQuoted(text, cursor, remaining, kTokenSize);
            // Items from the file start enabled, unchecked and without a command; Bind attaches
            // commands by label.
            current.items.emplace_back(this, text, nullptr, false);
        } else if (std::strcmp(token, "c") == 0) {
            TextReadQuoted(text, cursor, remaining, kTokenSize);
            if (FileMenuItem* item = lastItem()) item->SetShortcut(text);
        } else if (std::strcmp(token, "i") == 0) {
            TextReadQuoted(text, cursor, remaining, kTokenSize);
            if (FileMenuItem* item = lastItem()) item->icon = LoadImage(text);
        } else if (token[0] == '-') {
            if (FileMenuItem* item = lastItem()) item->separator = true;
        } else if (std::strcmp(token, "(o)") == 0) {
            if (FileMenuItem* item = lastItem()) item->radio = 1;
        } else if (std::strcmp(token, "}") == 0) {
            // A menu is kept only when its closing brace is read; a menu still open at the end of
            // the data is dropped.
            menus.push_back(std::move(current));
            current = FileMenuPopup();
        }
        if (remaining == before) break;  // nothing left but what cannot be read
    }
}

void FileMenu::Layout()
{
    // For a 30-pixel title the text is at x 10 and its 24-pixel-high rectangle runs from 2 to 48.
    // The next title then starts at 56.
    float x = 10;
    for (FileMenuPopup& menu : menus) {
        menu.titleWidth = MeasureMenuText(font, menu.title);
        menu.titlePosition = {x, 2};
        menu.titleRect.FromPositionSize({x - 8, 2}, {menu.titleWidth + 16, 24});
        menu.itemAreaSize = {0, 0};
        for (const FileMenuItem& item : menu.items) {
            // The drop-down is as wide as its widest item and as tall as the sum of its items'
            // heights.
            menu.itemAreaSize.x = std::max(menu.itemAreaSize.x, item.GetWidth());
            menu.itemAreaSize.y += item.GetHeight();
        }
        // The first item overlaps the title rectangle's bottom row by one pixel. Each item
        // rectangle is 24 high, and a separator leaves a 3-pixel gap below it, matching
        // GetHeight's 27.
        float y = float(menu.titleRect.bottom - 1);
        for (FileMenuItem& item : menu.items) {
            item.rect.FromPositionSize({x - 8, y}, {menu.itemAreaSize.x, 24});
            y += 24;
            if (item.separator) y += 3;
        }
        x += menu.titleWidth + 16;
    }
}

void FileMenu::Update()
{
    Mouse* mouse = g_Mouse;
    if (!mouse) return;
    FileMenuPopup* previous = openMenu;
    // Outside an active menu the open menu is only a hover: it is cleared each update and found
    // again from the title under the mouse.
    if (!active) openMenu = nullptr;
    // While active, moving onto another title switches the open menu to it. While the busy check
    // answers true the open menu is left as it is, which means none when the bar is inactive.
    if (!busy || !busy()) {
        for (FileMenuPopup& menu : menus) {
            if (mouse->IsInRect(menu.titleRect.Offset(position))) {
                openMenu = &menu;
                break;
            }
        }
    }
    // A newly opened or hovered menu sends action 0 to each of its items with a callback, so they
    // can refresh their state before they are drawn.
    if (openMenu && openMenu != previous) {
        for (FileMenuItem& item : openMenu->items)
            if (item.callback) item.callback(&item, 0);
    }
    if (openMenu && active) {
        // Only enabled items can be hovered, so disabled ones can never be chosen.
        hoveredItem = nullptr;
        for (FileMenuItem& item : openMenu->items) {
            if (item.enabled && mouse->IsInRect(item.rect.Offset(position))) {
                hoveredItem = &item;
                break;
            }
        }
    }
    // Any new press while active ends the menu. On an item with a callback it runs the command;
    // anywhere else, including a disabled item, an item without a command or the title itself, it
    // only closes the menu.
    if (active && mouse->IsNewPress(0)) {
        if (hoveredItem && hoveredItem->callback) {
            // The command may close or rebuild the bar: it runs on a copy of
            // the pointer and the bar's state is reset first.
            FileMenuItem* chosen = hoveredItem;
            mouse->Consume(0);
            openMenu = nullptr;
            hoveredItem = nullptr;
            active = false;
            chosen->callback(chosen, 1);
            return;
        }
        openMenu = nullptr;
        hoveredItem = nullptr;
        active = false;
    }
    // A press on a hovered title activates its menu. A press on the title of an already active
    // menu does not reopen it, because the branch above has already cleared openMenu.
    if (mouse->IsNewPress(0) && openMenu && mouse->IsInRect(openMenu->titleRect.Offset(position))) {
        active = true;
        mouse->Consume(0);
    }
}

void FileMenu::Render()
{
    if (!visible) return;
    if (font) font->SetColor(0, 0, 0);
    // The open drop-down is drawn before the titles, so title text stays on top of the highlight
    // and panel.
    if (openMenu) DrawOpenMenu();
    if (!font) return;
    for (const FileMenuPopup& menu : menus) {
        // Disabled menus draw their title at quarter opacity; title text sits 6 pixels below the
        // title position.
        font->SetAlpha(menu.enabled ? 1.0f : 0.25f);
        font->DrawText(position.x + menu.titlePosition.x, position.y + menu.titlePosition.y + 6, menu.title);
    }
    font->SetAlpha(1.0f);
}

void FileMenu::DrawOpenMenu()
{
    const IntRect title = openMenu->titleRect.Offset(position);
    // A hovered but inactive menu shows only the title highlight, at 0.8 grey.
    if (!active) {
        DrawFrame(highlightImage.get(), title, 8, 0.8f);
        return;
    }
    const int l = title.left, b = title.bottom;
    // One panel frames the title 3 pixels out on every side. A second panel, 6 pixels larger than
    // the item area, starts 4 pixels above the title's bottom so the two panels join.
    DrawFrame(panelImage.get(), Grown(title, 3), 8, 1.0f);
    IntRect panel;
    panel.FromPositionSize({float(l - 3), float(b - 4)}, openMenu->itemAreaSize + D3DXVECTOR2{6, 6});
    DrawFrame(panelImage.get(), panel, 8, 1.0f);
    // The strip runs down the icon column, one pixel inside the first and
    // the last item.
    IntRect strip;
    strip.FromPositionSize({float(l + 1), float(b)}, {24, openMenu->itemAreaSize.y - 2});
    if (Drawable(stripImage.get())) {
        const int* size = stripImage->GetSize();
        DrawStretched(stripImage.get(), {0, 0, size[0], size[1]}, strip, 1.0f);
    }
    // The hovered item's highlight sits 2 pixels inside its rectangle.
    if (hoveredItem) {
        const IntRect r = hoveredItem->rect.Offset(position);
        DrawFrame(highlightImage.get(), Grown(r, -2), 8, 0.8f);
    }
    for (const FileMenuItem& item : openMenu->items) {
        const IntRect r = item.rect.Offset(position);
        const float alpha = item.enabled ? 1.0f : 0.25f;
        if (font) {
            font->SetAlpha(alpha);
            // Labels start 32 pixels right of the title's left edge, past the icon column;
            // shortcuts end 8 pixels before the item's right edge.
            font->DrawText(float(l + 32), float(r.top + 7), item.label);
            if (item.shortcut[0])
                font->DrawText(float(r.right) - item.shortcutWidth - 8, float(r.top + 7), item.shortcut);
        }
        // An icon takes the place of a check mark. Disabled items dim their label and icon to a
        // quarter, while check and radio marks stay opaque.
        if (item.icon) {
            DrawMark(item.icon.get(), float(l + 4), float(r.top + 4), alpha);
        } else if (item.checked) {
            if (item.radio)
                DrawMark(optionImage.get(), float(l + 6), float(r.top + 6), 1.0f);
            else
                DrawMark(checkImage.get(), float(l + 7), float(r.top + 7), 1.0f);
        }
        if (item.separator) {
            IntRect line;
            // Across the drop-down: the item's own width would underline
            // only a short label.
            line.FromPositionSize({float(l + 32), float(r.bottom + 1)}, {float(r.right - r.left) - 33, 1});
            DrawStretched(stripImage.get(), {0, 0, 32, 1}, line, 0.8f);
        }
    }
    if (font) font->SetAlpha(1.0f);
}

FileMenuItem* FileMenu::Bind(const char* label, FileMenuItem::Callback callback)
{
    // With duplicate labels only the first item gets the callback, and the callback replaces any
    // earlier one.
    FileMenuItem* item = FindItem(label);
    if (item) item->callback = std::move(callback);
    return item;
}

// Only items of loaded menus are searched, and the comparison is exact and case-sensitive.
FileMenuItem* FileMenu::FindItem(const char* label)
{
    if (!label) return nullptr;
    for (FileMenuPopup& menu : menus)
        for (FileMenuItem& item : menu.items)
            if (std::strcmp(item.label, label) == 0) return &item;
    return nullptr;
}
