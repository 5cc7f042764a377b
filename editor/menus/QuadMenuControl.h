// QuadMenuControl: the right-click quad menu as the hotkeys and the transform
// tool reach it; the menus install theirs with EditorTools::SetQuadMenu.
// Without one a right click only leaves the walk-through tool.
#pragma once

class QuadMenuControl {
public:
    virtual ~QuadMenuControl() = default;
    virtual bool IsOpen() const = 0;
    virtual void Open(float x, float y) = 0;
    // open false closes the menu.
    virtual void RefreshItems(bool open) = 0;
};
