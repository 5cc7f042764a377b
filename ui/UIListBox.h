// UIListBox: the scrolling list of a form: one item a row on a nine-slice
// frame, a scroll bar when the items outnumber the rows, one selected item or
// (multi-select) any set of them. Disabled items are drawn faint and skipped
// by the arrows and the mouse. Items may hold "$lo<n>$" column markers.
#pragma once

#include <vector>

#include "ui/UIItemControl.h"

class UIListBox final : public UIItemControl {
public:
    UIListBox(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive);
    // "lsList01" at (x, y) with the items "1;2;3" and the form's font and skin.
    UIListBox(UIForm* form, float x, float y);
    UIListBox(const UIListBox& other);
    ~UIListBox() = default;

    void Update(float dt, uint8_t takesInput) override;
    void Render() override;
    void DrawFocus() override;

    // Appends each in order; one parse at the end.
    void AddItems(const std::vector<const char*>& texts);
    // No items, no selection, top row 0.
    void Clear();
    void RemoveItem(unsigned index);
    // An index past the last item selects the last; -1 selects nothing.
    void SetSelected(int index);
    void GetSelectedItemText(unsigned n, EngineString& out) const;
    void SetTopRow(int row);
    void ScrollToSelected() { UIScrollIntoView(selected, rows, topRow); }
    void SetMultiSelect(bool on);
    bool IsMultiSelect() const { return multiSelect; }
    const std::vector<int32_t>& GetSelection() const { return selection; }
    int GetPressState() const { return pressState; }

    void Write(std::ostream& out) const;

private:
    bool HandleKeys();
    bool HandleMouse();
    void ClickRow(int row);
    void StepSelection(int step);
    void DrawItemText(float x, float y, const char* text, int count) const;
    // The scroll bar's height, drawn and clicked alike: the rows', from the
    // first row's top.
    float ScrollBarSpan() const;

    std::vector<int32_t> selection;
    bool multiSelect = false;
    int16_t pressState = 0;
    UIClickTimer clickTimer;
};
