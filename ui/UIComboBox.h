// UIComboBox: the drop-down list of a form: closed it shows the chosen item
// with a drop button; open it lists up to "$max" rows below the box, or above
// it near the bottom of the screen, with a scroll bar when the items
// outnumber the rows. The open list is drawn above every form and takes the
// clicks that land on it.
#pragma once

#include <algorithm>

#include "ui/UIItemControl.h"

class UIComboBox final : public UIItemControl {
public:
    UIComboBox(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive);
    // "cbCombo01" at (x, y) with the items "1;2;3" and the form's font and skin.
    UIComboBox(UIForm* form, float x, float y);
    UIComboBox(const UIComboBox& other);
    ~UIComboBox() = default;

    void Update(float dt, uint8_t takesInput) override;
    void Render() override;
    void DrawFocus() override;

    // No items and nothing chosen; the open list's rows stay until a parse.
    void Clear();
    // An index at or past the item count is ignored; -1 chooses nothing.
    void SetSelected(int index);
    bool IsOpen() const { return open; }
    bool OpensUpward() const { return opensUpward; }
    int GetHover() const { return hover; }
    int GetMaxRows() const { return maxRows; }
    // The open list's rectangle on the screen.
    IntRect GetDropDownRect() const;
    // Back to rest: closed, no drag.
    void ResetState();

    void Write(std::ostream& out) const;

private:
    void Open();
    bool HandleKeys();
    bool HandleMouse();
    void StepKey(int step);
    // Shown rows of the open list, the first row's top and the bar's span.
    int ShownRows() const { return std::min<int>(rows, list.count); }
    float RowTop() const;
    void DrawButton(const D3DXVECTOR2& p) const;
    void DrawDropList();

    int32_t hover = -1;
    bool open = false;
    bool opensUpward = false;
    bool focused = false;
    bool dragging = false;
};

// Tells the form how to find an open drop list and how to close one.
void InstallComboBoxOps();
