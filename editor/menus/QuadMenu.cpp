/*
 * Runs a menu of four item columns around a point, each column under a title at that point.
 * LoadFrom fills the columns from a token stream, and Layout gives each item its vertical offset
 * from the point and each column its width. Open clamps the point so the columns stay on the
 * layout, and Update and Render handle input and drawing. A separate popup list, built by
 * OpenPopup and AddPopupItem, shares the widths, titles and drawing code through the kPopup slot.
 * hovered and popupHovered point into vectors, so every call that adds or removes items clears
 * them.
 */
#include "editor/menus/QuadMenu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/FilePath.h"
#include "core/MemoryFile.h"
#include "core/Mouse.h"
#include "render/Font.h"
#include "render/FontManager.h"
#include "render/Render2D.h"
#include "render/Texture.h"

namespace {

constexpr unsigned kTokenSize = 256;
// Regions of the picture.
const IntRect kItemRegion{0, 16, 64, 34};
const IntRect kHoveredRegion{0, 34, 64, 52};
const IntRect kSeparatorRegion{0, 13, 64, 14};
const IntRect kCheckRegion{0, 52, 12, 64};
const IntRect kRadioRegion{13, 52, 25, 64};

// Quadrants 0 and 2 lie left of the point and 0 and 1 above it: 0 is upper left, 1 upper right, 2
// lower left and 3 lower right.
bool IsLeft(int quadrant) { return quadrant == 0 || quadrant == 2; }
bool IsUpper(int quadrant) { return quadrant == 0 || quadrant == 1; }

}  // namespace

// The label width is measured only here; Layout and AddPopupItem build column widths from it.
QuadMenuItem::QuadMenuItem(QuadMenu* owner_, const char* label_, Callback callback_, bool checked_)
    : owner(owner_), checked(checked_), callback(std::move(callback_))
{
    CopyMenuText(label, label_);
    width = MeasureMenuText(owner ? owner->GetFont() : nullptr, label);
}

QuadMenu::QuadMenu(const char* file)
{
    picture = std::make_unique<Texture>("QuadMenu.tga", kEditorMediaFolder, nullptr, 1, 0);
    if (g_FontManager) font = g_FontManager->GetFont("arial.kft", kEditorMediaFolder, nullptr);
    Load(file);
    Layout();
}

QuadMenu::~QuadMenu() = default;

float QuadMenu::FontHeight() const { return font ? float(font->GetHeight()) : 0.0f; }

// Null for any index outside 0 to kQuadrants - 1, so the item-editing calls ignore other indices.
std::vector<QuadMenuItem>* QuadMenu::Column(int quadrant)
{
    return quadrant >= 0 && quadrant < kQuadrants ? &items[quadrant] : nullptr;
}

void QuadMenu::Load(const char* file)
{
    // A missing or empty file leaves the columns as they were.
    std::unique_ptr<MemoryFile> data = FindMediaFile(file, kEditorMediaFolder, nullptr, DataArchivePath);
    if (data && data->HasData()) LoadFrom(data->GetCursor(), data->GetRemaining());
}

void QuadMenu::LoadFrom(const uint8_t* data, int size)
{
    // Loaded items are appended to the columns, which can reallocate them, so the hovered pointer
    // is cleared first.
    hovered = nullptr;
    const uint8_t* cursor = data;
    int remaining = data ? size : 0;
    char token[kTokenSize];
    char text[kTokenSize];
    // sections counts $menu: headers and picks the column. count counts s and i tokens within the
    // current section, and the first s of a section is its title rather than an item.
    int sections = 0;
    int count = 0;
    // Before the first header there is no column, so items are dropped; a fifth or later section
    // keeps adding to column 3.
    auto current = [&]() -> std::vector<QuadMenuItem>* {
        return sections ? &items[std::min(sections, 4) - 1] : nullptr;
    };
    auto last = [&]() -> QuadMenuItem* {
        std::vector<QuadMenuItem>* column = current();
        return column && !column->empty() ? &column->back() : nullptr;
    };
    while (remaining > 0) {
        const int before = remaining;
        TextReadToken(token, cursor, remaining, kTokenSize);
        if (std::strcmp(token, "$menu:") == 0) {
            ++sections;
            count = 0;
        } else if (std::strcmp(token, "s") == 0) {
            TextReadQuoted(text, cursor, remaining, kTokenSize);
            if (std::vector<QuadMenuItem>* column = current()) {
                if (count == 0) {
                    // A fifth or later section's title has no place.
                    if (sections <= kQuadrants) CopyMenuText(titles[sections - 1], text);
                } else {
                    column->emplace_back(this, text, nullptr, false);
                }
            }
            ++count;
        } else if (std::strcmp(token, "i") == 0) {
            TextReadQuoted(text, cursor, remaining, kTokenSize);
            // An i token attaches an icon to the latest item, but it also advances count: after an
            // i at the start of a section, the next s becomes an item, not the title.
            if (count != 0)
                if (QuadMenuItem* item = last())
                    item->icon = std::make_shared<Texture>(text, kEditorMediaFolder, nullptr, 1, 0);
            ++count;
        } else if (token[0] == '-') {
            if (QuadMenuItem* item = last()) item->separator = true;
        } else if (std::strcmp(token, "(o)") == 0) {
            if (QuadMenuItem* item = last()) item->radio = 1;
        }
        if (remaining == before) break;
    }
}

void QuadMenu::Layout()
{
    // Upper columns count offsets upward. The first item, at -h - kItemHeight + 1, ends exactly at
    // its title's top, and each later item sits one step higher. Lower columns start one font
    // height below the point and go down. A separator adds one pixel to the step after it.
    const float h = FontHeight();
    for (int q = 0; q < kQuadrants; ++q) {
        columnWidths[q] = 0;
        titleWidths[q] = MeasureMenuText(font, titles[q]);
        float offset = IsUpper(q) ? -h - kItemHeight + 1 : h;
        for (QuadMenuItem& item : items[q]) {
            // A column is as wide as its widest label plus 32, at least its title's width, and
            // never less than kMinColumnWidth.
            columnWidths[q] = std::max(columnWidths[q], item.width + 32);
            item.yOffset = offset;
            const float step = kItemHeight + (item.separator ? 1.0f : 0.0f);
            offset += IsUpper(q) ? -step : step;
        }
        columnWidths[q] = std::max(columnWidths[q], titleWidths[q]);
        if (columnWidths[q] <= kMinColumnWidth) columnWidths[q] = kMinColumnWidth;
    }
}

IntSize QuadMenu::LayoutSize() const
{
    // A layoutSize callback takes precedence over the mouse's layout size; with neither, the size
    // is 0 by 0.
    if (layoutSize) return layoutSize();
    return g_Mouse ? g_Mouse->GetLayoutSize() : IntSize{0, 0};
}

void QuadMenu::Open(float x, float y)
{
    // x is first pushed right until each left column fits left of it; for a 100-pixel left column,
    // x 40 becomes 100. It is then pulled left until each right column fits, so on a layout too
    // narrow for both the right columns win.
    const IntSize layout = LayoutSize();
    const float width = float(layout.width), height = float(layout.height);
    const float h = FontHeight();
    if (x < columnWidths[0]) x = columnWidths[0];
    if (x < columnWidths[2]) x = columnWidths[2];
    if (width - columnWidths[1] < x) x = width - columnWidths[1];
    if (width - columnWidths[3] < x) x = width - columnWidths[3];
    // y moves down until each upper column's last, highest item starts at 1 or lower. It then
    // moves up until y plus each lower column's last offset plus the font height is 7 pixels above
    // the bottom; this later clamp wins when both cannot hold.
    for (int q : {0, 1})
        if (!items[q].empty() && y + items[q].back().yOffset < 1) y = 1 - items[q].back().yOffset;
    for (int q : {2, 3}) {
        if (items[q].empty()) continue;
        const float offset = items[q].back().yOffset;
        if (height - 7 < h + y + offset) y = height - 7 - offset - h;
    }
    position = {x, y};
}

void QuadMenu::RefreshItems(bool open_)
{
    // The refresh callback runs only when opening, so it can set the items' state before they are
    // drawn; closing only drops the hover.
    open = open_;
    hovered = nullptr;
    if (open && refresh) refresh(*this);
}

IntRect QuadMenu::ItemRect(int quadrant, const QuadMenuItem& item) const
{
    // Popup items form one column starting at popupPosition.x. Quadrant items hang left or right
    // of the point by the column width, and all are kItemHeight high at the base y plus their
    // offset.
    if (quadrant == kPopup) {
        const int top = int(popupPosition.y + item.yOffset);
        return {int(popupPosition.x), top, int(popupPosition.x + columnWidths[kPopup]), top + int(kItemHeight)};
    }
    const float w = columnWidths[quadrant];
    const int left = int(IsLeft(quadrant) ? position.x - w : position.x);
    const int right = int(IsLeft(quadrant) ? position.x : position.x + w);
    const int top = int(position.y + item.yOffset);
    return {left, top, right, top + int(kItemHeight)};
}

void QuadMenu::Update()
{
    Mouse* mouse = g_Mouse;
    if (!mouse) return;
    // The hovered item is the first enabled item under the mouse, searching the quadrants in
    // order.
    hovered = nullptr;
    for (int q = 0; q < kQuadrants && !hovered; ++q) {
        for (QuadMenuItem& item : items[q]) {
            if (item.enabled && mouse->IsInRect(ItemRect(q, item))) {
                hovered = &item;
                break;
            }
        }
    }
    // Any new press closes the menu and consumes the press, whether or not it lands on an item.
    // Only a hovered item with a callback runs, and unlike the popup the callback gets the item
    // itself.
    if (!mouse->IsNewPress(0)) return;
    QuadMenuItem* chosen = hovered;
    mouse->Consume(0);
    open = false;
    hovered = nullptr;
    if (chosen && chosen->callback) chosen->callback(chosen);
}

void QuadMenu::Render()
{
    // All titles are drawn first, then the items; the last item of each column is flagged so it
    // gets the closing line.
    for (int q = 0; q < kQuadrants; ++q) DrawTitle(q);
    for (int q = 0; q < kQuadrants; ++q)
        for (size_t i = 0; i < items[q].size(); ++i) DrawItem(q, int(i), hovered, i + 1 == items[q].size());
}

void QuadMenu::DrawTitle(int q)
{
    const float h = FontHeight();
    // The title frame spans the column plus one pixel across the point. Upper titles end one pixel
    // below y, and lower titles start at y. Text is 2 pixels from the outer edge: left-aligned in
    // left columns, right-aligned in right ones. The default case covers quadrant 3 and any other
    // value.
    const float x = q == kPopup ? popupPosition.x : position.x;
    const float y = q == kPopup ? popupPosition.y : position.y;
    const float w = columnWidths[q];
    IntRect rect;
    float textX = 0, textY = 0;
    switch (q) {
    case 0:
        rect = {int(x - w), int(y - h + 1), int(x + 1), int(y + 1)};
        textX = x - w + 2;
        textY = y - h + 1;
        break;
    case 1:
        rect = {int(x), int(y - h + 1), int(x + w), int(y + 1)};
        textX = x + w - titleWidths[q] - 2;
        textY = y - h + 1;
        break;
    case 2:
        rect = {int(x - w), int(y), int(x + 1), int(y + h)};
        textX = x - w + 2;
        textY = y;
        break;
    default:
        rect = {int(x), int(y), int(x + w), int(y + h)};
        textX = x + w - titleWidths[q] - 2;
        textY = y;
        break;
    }
    if (g_Render2D && picture && picture->GetD3DTexture()) {
        picture->SetColor(1, 1, 1);
        picture->SetAlpha(1);
        // The source is the picture's top rows, one font height tall, nine-sliced with a 3-pixel
        // border.
        DrawMenuFrame(picture.get(), IntRect{0, 0, 64, int(h)}, rect, 3);
    }
    if (font) {
        font->SetColor(1, 1, 1);
        font->SetAlpha(1);
        font->DrawText(textX, textY, titles[q]);
    }
}

void QuadMenu::DrawItem(int q, int index, const QuadMenuItem* hoveredItem, bool last)
{
    if (!picture) return;
    // Popup items come from popupItems and quadrant items from their column; an index outside the
    // list draws nothing.
    const std::vector<QuadMenuItem>& column = q == kPopup ? popupItems : items[q];
    if (index < 0 || size_t(index) >= column.size()) return;
    const QuadMenuItem& item = column[size_t(index)];
    IntRect rect = ItemRect(q, item);
    // Left items reach one pixel right, across the point, as their titles do.
    if (q != kPopup && IsLeft(q)) rect.right += 1;
    const float w = columnWidths[q];
    const bool drawable = g_Render2D && picture->GetD3DTexture();
    if (drawable) {
        picture->SetColor(1, 1, 1);
        picture->SetAlpha(1);
        DrawMenuFrame(picture.get(), &item == hoveredItem ? kHoveredRegion : kItemRegion, rect, 3);
    }
    if (item.icon && g_Render2D && item.icon->GetD3DTexture()) {
        // Icons sit 2 pixels inside a left column's outer edge, or 18 pixels in from a right
        // column's; popup icons keep their own x and only take the item's row.
        if (q != kPopup)
            item.icon->SetPosition(IsLeft(q) ? position.x - w + 2 : position.x + w - 16 - 2, float(rect.top + 1));
        else
            item.icon->SetPosition(item.icon->GetPosition().x, float(rect.top + 1));
        g_Render2D->DrawSprite(item.icon.get());
    }
    if (item.checked && drawable) {
        // Check and radio marks sit by the point: 14 pixels left of it in a left column, 2 pixels
        // right of it in a right column, and at the item's left edge in the popup.
        const float markX = q == kPopup ? float(rect.left)
            : IsLeft(q)                 ? float(rect.left) + w - 14
                                        : float(rect.left + 2);
        picture->SetPosition(markX, float(rect.top + 4));
        g_Render2D->DrawSpriteSource(picture.get(), item.radio ? kRadioRegion : kCheckRegion);
    }
    if ((last || item.separator) && drawable) {
        // Upper columns grow upward, so their line goes above the item; lower columns and the
        // popup draw it below. The last item of every column gets a line as well, closing the
        // column.
        const int lineY = q != kPopup && IsUpper(q) ? rect.top - 1 : rect.bottom;
        DrawMenuFrame(picture.get(), kSeparatorRegion, IntRect{rect.left, lineY, rect.right, lineY + 1}, 0);
    }
    if (font) {
        // Left labels end 16 pixels left of the point; right and popup labels start 16 pixels in.
        const float labelX = q == kPopup ? popupPosition.x + 16
            : IsLeft(q)                  ? position.x - item.width - 16
                                         : position.x + 16;
        // The font's line centred on the item, which the line's height
        // about fills (16 pixels of 18, a face between two-pixel edges): the
        // capitals sit in the middle of the face and the descenders stay on
        // the item's own pixels, clear of the next item's frame and of the
        // separator line.
        const float labelY = (q == kPopup ? popupPosition.y : position.y) + item.yOffset +
            std::floor((kItemHeight - FontHeight()) * 0.5f);
        font->SetColor(0, 0, 0);
        // Disabled labels are drawn at one tenth opacity.
        font->SetAlpha(item.enabled ? 1.0f : 0.1f);
        font->DrawText(labelX, labelY, item.label);
        font->SetAlpha(1.0f);
    }
}

// Only the quadrant columns are searched, not the popup; the first exact, case-sensitive match
// wins.
QuadMenuItem* QuadMenu::FindItem(const char* label)
{
    if (!label) return nullptr;
    for (auto& column : items)
        for (QuadMenuItem& item : column)
            if (std::strcmp(item.label, label) == 0) return &item;
    return nullptr;
}

QuadMenuItem* QuadMenu::Bind(const char* label, QuadMenuItem::Callback callback)
{
    QuadMenuItem* item = FindItem(label);
    if (item) item->callback = std::move(callback);
    return item;
}

// The item is appended without a new layout: its offset and the column's width wait for the next
// Layout. Appending can reallocate the column, so hovered is cleared.
void QuadMenu::AddItem(int quadrant, const char* label, std::shared_ptr<Texture> icon, int32_t data)
{
    std::vector<QuadMenuItem>* column = Column(quadrant);
    if (!column) return;
    hovered = nullptr;
    column->emplace_back(this, label, nullptr, false);
    column->back().icon = std::move(icon);
    column->back().data = data;
}

// Erasing shifts later items down and could leave hovered on another item, so it is cleared; the
// remaining offsets stay as they were until Layout.
void QuadMenu::RemoveItem(int quadrant, int index)
{
    std::vector<QuadMenuItem>* column = Column(quadrant);
    if (!column || index < 0 || size_t(index) >= column->size()) return;
    hovered = nullptr;
    column->erase(column->begin() + index);
}

int QuadMenu::GetItemCount(int quadrant) const
{
    return quadrant >= 0 && quadrant < kQuadrants ? int(items[quadrant].size()) : 0;
}

QuadMenuItem* QuadMenu::GetItem(int quadrant, int index)
{
    std::vector<QuadMenuItem>* column = Column(quadrant);
    return column && index >= 0 && size_t(index) < column->size() ? &(*column)[size_t(index)] : nullptr;
}

void QuadMenu::SetItemEnabled(int quadrant, int index, bool on)
{
    if (QuadMenuItem* item = GetItem(quadrant, index)) item->enabled = on;
}

// The extra pixel a separator adds takes effect only at the next Layout.
void QuadMenu::SetItemSeparator(int quadrant, int index, bool on)
{
    if (QuadMenuItem* item = GetItem(quadrant, index)) item->separator = on;
}

// Starts an empty popup at the point. The title is stored and measured, and the list and width are
// reset. Items are then added with AddPopupItem, which re-places the popup after each one.
void QuadMenu::OpenPopup(const D3DXVECTOR2& at, const char* title)
{
    CopyMenuText(titles[kPopup], title);
    titleWidths[kPopup] = MeasureMenuText(font, titles[kPopup]);
    popupAnchor = at;
    popupPosition = at;
    popupOpen = true;
    columnWidths[kPopup] = 0;
    popupHovered = nullptr;
    popupItems.clear();
}

void QuadMenu::AddPopupItem(const char* label, QuadMenuItem::Callback callback, bool checked, bool enabled,
                            bool separator)
{
    // push_back below can reallocate popupItems, so the hovered pointer is cleared before it.
    popupHovered = nullptr;
    QuadMenuItem item(this, label, std::move(callback), checked);
    item.enabled = enabled;
    item.separator = separator;
    // The popup column is as wide as its widest label plus 32; unlike Layout, there is no minimum
    // and the title's width is not taken into account.
    columnWidths[kPopup] = std::max(columnWidths[kPopup], item.width + 32);
    // Each item below the one before, one pixel further after a separator.
    item.yOffset = popupItems.empty()
        ? FontHeight()
        : popupItems.back().yOffset + kItemHeight + (popupItems.back().separator ? 1.0f : 0.0f);
    popupItems.push_back(std::move(item));
    PlacePopup();
}

void QuadMenu::PlacePopup()
{
    // A zero-sized layout or an empty list leaves the popup where OpenPopup put it.
    const IntSize layout = LayoutSize();
    if (layout.width <= 0 || layout.height <= 0 || popupItems.empty()) return;
    // From the title's top to the line under the last item.
    const float height = popupItems.back().yOffset + kItemHeight + 1.0f;
    const float width = columnWidths[kPopup];
    D3DXVECTOR2 at = popupAnchor;
    // A list that would run off the bottom hangs above the point instead;
    // one taller than the layout keeps its top on it.
    if (at.y + height > float(layout.height)) at.y = popupAnchor.y - height;
    // On a 600-high layout, a 100-high list anchored at 550 would end at 650, so it moves up to
    // 450. A 700-high list at the same anchor gets -150 and is clamped to 0.
    at.y = std::max(0.0f, std::min(at.y, float(layout.height) - height));
    // A list wider than the layout is pinned at x 0.
    at.x = std::max(0.0f, std::min(at.x, float(layout.width) - width));
    popupPosition = at;
}

QuadMenuItem* QuadMenu::GetPopupItem(int index)
{
    return index >= 0 && size_t(index) < popupItems.size() ? &popupItems[size_t(index)] : nullptr;
}

void QuadMenu::UpdatePopup()
{
    Mouse* mouse = g_Mouse;
    // A left press anywhere closes the popup, and only a left press on a hovered item runs a
    // command. A right press closes it without running anything, and both presses are consumed.
    if (!mouse || !popupOpen) return;
    popupHovered = nullptr;
    for (QuadMenuItem& item : popupItems) {
        if (item.enabled && mouse->IsInRect(ItemRect(kPopup, item))) {
            popupHovered = &item;
            break;
        }
    }
    if (mouse->IsNewPress(0)) {
        QuadMenuItem* chosen = popupHovered;
        mouse->Consume(0);
        popupOpen = false;
        popupHovered = nullptr;
        // The command may fill the list again: it runs on a copy.
        if (chosen && chosen->callback) {
            // Changes the callback makes through its item pointer land on the copy, not on the
            // list.
            QuadMenuItem run = *chosen;
            run.callback(&run);
        }
    } else if (mouse->IsNewPress(1)) {
        mouse->Consume(1);
        popupOpen = false;
        popupHovered = nullptr;
    }
}

void QuadMenu::RenderPopup()
{
    // A closed popup draws nothing; an open one is drawn with the quadrants' drawing code through
    // kPopup.
    if (!popupOpen) return;
    DrawTitle(kPopup);
    for (size_t i = 0; i < popupItems.size(); ++i) DrawItem(kPopup, int(i), popupHovered, i + 1 == popupItems.size());
}
