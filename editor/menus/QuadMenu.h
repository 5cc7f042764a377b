// QuadMenu: the editor's right-click menu, four columns of items (the
// quadrants) laid out around the cursor: 0 upper left, 1 upper right, 2
// lower left, 3 lower right, with a band of titles between the upper and the
// lower pair. Titles and items come from "quadmenu.txt"; the editor binds
// commands to items by their label. A fifth, free-standing pop-up list
// shares the picture, font and drawing and is filled by code.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/MathTypes.h"
#include "editor/base/EditorMedia.h"
#include "editor/menus/FileMenu.h"
#include "editor/menus/QuadMenuControl.h"

class Font;
class QuadMenu;
class Texture;

struct QuadMenuItem {
    using Callback = std::function<void(QuadMenuItem* item)>;

    QuadMenuItem(QuadMenu* owner_, const char* label_, Callback callback_, bool checked_);

    void SetEnabled(bool on) { enabled = on; }
    void SetChecked(bool on) { checked = on; }

    QuadMenu* owner;
    char label[kMenuTextLength + 1] = {};
    std::shared_ptr<Texture> icon;  // the menu's; shared by the copies of the item
    float yOffset = 0;
    float width = 0;
    int32_t data = 0;
    bool enabled = true;
    bool checked = false;
    int32_t radio = 0;
    bool separator = false;
    Callback callback;
};

class QuadMenu : public QuadMenuControl {
public:
    static constexpr int kQuadrants = 4;
    static constexpr int kPopup = 4;  // the pop-up list's index for titles, widths and drawing
    static constexpr float kItemHeight = 18.0f;
    static constexpr float kMinColumnWidth = 100.0f;

    // Loads the picture and the font, reads the file and lays the menu out.
    explicit QuadMenu(const char* file);
    ~QuadMenu() override;
    QuadMenu(const QuadMenu&) = delete;
    QuadMenu& operator=(const QuadMenu&) = delete;

    void Load(const char* file);
    void LoadFrom(const uint8_t* data, int size);
    void Layout();

    // Places the menu point at (x, y), moved so that the columns stay on the
    // layout; the open state does not change.
    void Open(float x, float y) override;
    // Sets the open state and forgets the hovered item; opening refreshes
    // the items' states (SetRefresh).
    void RefreshItems(bool open_) override;
    bool IsOpen() const override { return open; }
    // Input while open: a left click runs the enabled item under the cursor,
    // if any, is consumed and closes the menu.
    void Update();
    void Render();
    void DrawTitle(int quadrant);
    void DrawItem(int quadrant, int index, const QuadMenuItem* hovered, bool last);

    QuadMenuItem* FindItem(const char* label);
    QuadMenuItem* Bind(const char* label, QuadMenuItem::Callback callback);
    void AddItem(int quadrant, const char* label, std::shared_ptr<Texture> icon, int32_t data);
    void RemoveItem(int quadrant, int index);
    int GetItemCount(int quadrant) const;
    QuadMenuItem* GetItem(int quadrant, int index);
    void SetItemEnabled(int quadrant, int index, bool on);
    void SetItemSeparator(int quadrant, int index, bool on);

    // The pop-up list: it opens at the point, below and right of it, and
    // stays inside the layout as items are added (above the point when it
    // would run off the bottom, left of it when it would run off the right).
    void OpenPopup(const D3DXVECTOR2& at, const char* title);
    void AddPopupItem(const char* label, QuadMenuItem::Callback callback, bool checked, bool enabled, bool separator);
    void UpdatePopup();
    void RenderPopup();
    bool IsPopupOpen() const { return popupOpen; }
    void ClosePopup() { popupOpen = false; }
    int GetPopupItemCount() const { return int(popupItems.size()); }
    QuadMenuItem* GetPopupItem(int index);
    const D3DXVECTOR2& GetPopupPosition() const { return popupPosition; }

    // The editor's refresh rules, run when the menu opens.
    void SetRefresh(std::function<void(QuadMenu&)> refresh_) { refresh = std::move(refresh_); }
    // The layout's size, which Open keeps the columns on.
    void SetLayoutSize(std::function<IntSize()> size) { layoutSize = std::move(size); }

    const D3DXVECTOR2& GetPosition() const { return position; }
    const char* GetTitle(int quadrant) const { return titles[quadrant]; }
    float GetColumnWidth(int quadrant) const { return columnWidths[quadrant]; }
    QuadMenuItem* GetHoveredItem() const { return hovered; }
    Font* GetFont() const { return font; }
    float FontHeight() const;
    // Where an item lies on the screen (quadrants 0 to 3, or kPopup).
    IntRect ItemRect(int quadrant, const QuadMenuItem& item) const;

private:
    std::vector<QuadMenuItem>* Column(int quadrant);
    IntSize LayoutSize() const;
    void PlacePopup();

    D3DXVECTOR2 position{0, 0};
    bool open = false;
    std::unique_ptr<Texture> picture;
    Font* font = nullptr;  // the font manager's
    char titles[5][kMenuTextLength + 1] = {"Menu1", "Menu2", "Menu3", "Menu4", ""};
    float titleWidths[5] = {};
    float columnWidths[5] = {};
    QuadMenuItem* hovered = nullptr;
    std::vector<QuadMenuItem> items[kQuadrants];
    D3DXVECTOR2 popupAnchor{0, 0};  // where the pop-up was asked to open
    D3DXVECTOR2 popupPosition{0, 0};
    bool popupOpen = false;
    QuadMenuItem* popupHovered = nullptr;
    std::vector<QuadMenuItem> popupItems;
    std::function<void(QuadMenu&)> refresh;
    std::function<IntSize()> layoutSize;
};
