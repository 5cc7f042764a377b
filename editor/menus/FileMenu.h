// FileMenu: the editor's menu bar along the top of the window, an
// immediate-mode widget of its own read from "filemenu.txt". The file gives
// titles, item labels, shortcut texts, icons, separators and radio marks; the
// editor binds behaviour to items by their label. Each item has one callback
// taking an action: 0 refreshes its enabled and checked state (sent to every
// item of a menu when it opens), 1 runs the command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/MathTypes.h"

class FileMenu;
class Font;
class Texture;

// Titles, labels and shortcut texts hold at most this many characters;
// longer ones are cut.
inline constexpr int kMenuTextLength = 31;

// Copies at most kMenuTextLength characters and terminates the field.
void CopyMenuText(char (&field)[kMenuTextLength + 1], const char* text);
// The sum of the font's character widths (0 without a font).
float MeasureMenuText(const Font* font, const char* text);
// Draws the image's source rectangle into the rectangle, nine-sliced with the
// border (border 0 stretches it). The renderer draws a frame at the image's
// position, so the image is first moved to the rectangle's corner.
void DrawMenuFrame(Texture* image, const IntRect& source, const IntRect& where, unsigned border);

// One entry of a drop-down menu.
struct FileMenuItem {
    using Callback = std::function<void(FileMenuItem* item, int action)>;

    FileMenuItem(FileMenu* owner_, const char* label_, Callback callback_, bool checked_);

    void SetShortcut(const char* text);
    void SetEnabled(bool on) { enabled = on; }
    void SetChecked(bool on) { checked = on; }
    bool IsEnabled() const { return enabled; }
    bool IsChecked() const { return checked; }
    float GetWidth() const;
    float GetHeight() const { return separator ? 27.0f : 24.0f; }

    FileMenu* owner;
    char label[kMenuTextLength + 1] = {};
    float labelWidth = 0;
    char shortcut[kMenuTextLength + 1] = {};
    float shortcutWidth = 0;
    IntRect rect;
    std::shared_ptr<Texture> icon;  // the bar's; shared by the copies of the item
    bool enabled = true;
    bool checked = false;
    int32_t radio = 0;
    bool separator = false;
    Callback callback;
};

// One drop-down menu: its title and items.
struct FileMenuPopup {
    char title[kMenuTextLength + 1] = {};
    float titleWidth = 0;
    D3DXVECTOR2 titlePosition{0, 0};
    IntRect titleRect;
    D3DXVECTOR2 itemAreaSize{0, 0};
    bool enabled = true;
    std::vector<FileMenuItem> items;
};

class FileMenu {
public:
    // Loads the five images and the font, reads the file and lays the bar out.
    explicit FileMenu(const char* file);
    ~FileMenu();
    FileMenu(const FileMenu&) = delete;
    FileMenu& operator=(const FileMenu&) = delete;

    // Reads a menu file from memory: the tokens are those of "filemenu.txt".
    // A missing file gives a bar without menus.
    void Load(const char* file);
    void LoadFrom(const uint8_t* data, int size);
    void Layout();

    // Input, once per update.
    void Update();
    void Render();

    // The first item, in menu order then item order, whose label equals the
    // text exactly; null when none (nothing is bound then).
    FileMenuItem* Bind(const char* label, FileMenuItem::Callback callback);
    FileMenuItem* FindItem(const char* label);
    FileMenuPopup* GetMenu(size_t index) { return index < menus.size() ? &menus[index] : nullptr; }
    size_t GetMenuCount() const { return menus.size(); }
    bool IsVisible() const { return visible; }
    void SetVisible(bool on) { visible = on; }
    bool IsActive() const { return active; }
    // The open menu closes; a title under the mouse still shows its highlight.
    void Close() { active = false; }
    // Set while a title is merely hovered as well as while a menu is open.
    FileMenuPopup* GetOpenMenu() const { return openMenu; }
    FileMenuItem* GetHoveredItem() const { return hoveredItem; }
    Font* GetFont() const { return font; }
    // While it answers true (the rubber band runs) hovering opens no title.
    void SetBusyCheck(std::function<bool()> check) { busy = std::move(check); }

private:
    void DrawOpenMenu();

    D3DXVECTOR2 position{0, 0};
    bool visible = true;
    bool active = false;
    std::unique_ptr<Texture> highlightImage;
    std::unique_ptr<Texture> stripImage;
    std::unique_ptr<Texture> panelImage;
    std::unique_ptr<Texture> optionImage;
    std::unique_ptr<Texture> checkImage;
    Font* font = nullptr;  // the font manager's
    FileMenuPopup* openMenu = nullptr;
    FileMenuItem* hoveredItem = nullptr;
    std::vector<FileMenuPopup> menus;
    std::function<bool()> busy;
};
