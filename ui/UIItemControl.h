// UIItemControl: what the list box and the combo box share: their skin image
// and font, the ";"-joined items with their records and enabled flags, the
// chosen item, the first shown row, the scroll bar and the arrow repeat,
// with the form-file keys and item operations both offer.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "core/ClonePtr.h"
#include "ui/UIBaseControl.h"
#include "ui/UIControlInput.h"
#include "ui/UIItemList.h"
#include "ui/UIScrollBar.h"

class MediaArchive;
class Texture;

// How far a list box's text stands in from its row's left edge: the focus
// frame, a pixel outside the row, is then as far from a first letter that
// starts at its pen (W, A, T) as from the capitals above.
inline constexpr float kUIListTextIndent = 4.0f;

class UIItemControl : public UIBaseControl {
public:
    // Items: each change of the text parses it again.
    void AddItem(const char* text);
    void SetText(const char* text);
    // The item's text and ";" are erased; the chosen item and the top row
    // move only when the removal shifts them.
    void RemoveItem(unsigned index);
    void SetItemText(const char* text, unsigned index);
    // The same from an engine string, which stays as given (the item list
    // adds its own separator).
    void SetItemText(const EngineString& text, unsigned index) { SetItemText(text.c_str(), index); }
    // Raises the box to its smallest size for the font.
    void SetFont(Font* value);

    int GetSelectedIndex() const { return selected; }
    int GetItemCount() const { return list.count; }
    void GetSelectedText(EngineString& out) const { list.GetText(selected, out); }
    void GetItemText(int index, EngineString& out) const { list.GetText(index, out); }
    bool IsItemEnabled(int index) const { return list.IsEnabled(index); }
    void SetItemEnabled(int index, bool on) { list.SetEnabled(index, on); }

    Font* GetFont() const { return font; }
    Texture* GetImage() const { return image.get(); }
    int GetJustify() const { return justify; }
    const EngineString& GetItemString() const { return list.text; }
    const std::vector<UIListItemInfo>& GetItems() const { return list.items; }
    int GetTopRow() const { return topRow; }
    // Rows shown: those that fit in a list, those of an open drop list.
    int GetRowCount() const { return rows; }
    const UIScrollBar& GetScrollBar() const { return scrollBar; }
    const D3DXVECTOR2& GetMinSize() const { return minSize; }

protected:
    UIItemControl(UIForm* form, int32_t kind);
    ~UIItemControl();
    // A new control named name at (x, y), lines text lines high, with the
    // items "1;2;3" and the form's base font and skin.
    void InitAt(const char* controlName, float x, float y, float lines);
    // A copy has its own Texture sharing the source's device texture, and
    // shares the font.
    UIItemControl(const UIItemControl& other);
    // The block up to "}": the common keys, "$image", "$font", "$text",
    // "$just" and the kind's own integer key, whose value it returns
    // (fallback when absent).
    int32_t ReadItemBlock(MemoryFile& file, const char* folder, MediaArchive* archive, const char* ownKey,
                          int32_t fallback);
    // The whole block; the own key is written when writeOwn is set.
    void WriteItemBlock(std::ostream& out, const char* keyword, const char* ownKey, int32_t ownValue,
                        bool writeOwn) const;
    void RebuildItems();

    // The box's screen position, without effect offsets.
    D3DXVECTOR2 ScreenOrigin() const;
    // A screen rectangle as the current layout shows it.
    IntRect ToLayout(const IntRect& rect) const;
    float LayoutScaleY() const;
    float LineHeight() const;
    // The next enabled item from `from` in steps of step, or -1.
    int NextEnabled(int from, int step) const;
    // A held arrow acts now, then after 0.4 s, then every 0.05 s.
    bool RepeatStep();
    void ResetRepeat() { repeat.Tick(false, 0.0f); }
    // The translucent selection box one line (scaled by scaleY) high.
    void DrawMark(float x, float y, float width, const D3DXVECTOR3& c, float scaleY = 1.0f) const;
    void SetFontScale(float x, float y) const;

    ClonePtr<Texture> image;
    Font* font = nullptr;
    int32_t justify = 0;
    UIItemList list;
    int16_t rows = 0;
    int16_t maxRows = 8;
    int16_t topRow = 0;
    int32_t selected = -1;
    UIScrollBar scrollBar;
    UIKeyRepeat repeat;
    D3DXVECTOR2 minSize;
    std::string imageName;
    std::string fontName;
};
