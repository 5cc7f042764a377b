// UIScrollBar: the vertical scroll bar of the list box and the combo box's
// open list: the skin pieces both cut from their image, the thumb geometry
// (its share of the track, its offset and travel) and the thumb drag.
#pragma once

#include <cstdint>

#include "core/MathTypes.h"

class Texture;

// Skin pieces in image pixels (left, top, right, bottom).
inline constexpr IntRect kUISkinFrame{1, 1, 42, 31};
inline constexpr IntRect kUISkinOpenFrame{1, 33, 42, 63};
inline constexpr IntRect kUISkinDropButton{77, 46, 93, 63};
inline constexpr IntRect kUISkinDropArrow{60, 46, 76, 63};
inline constexpr IntRect kUISkinScrollUp{94, 3, 110, 20};
inline constexpr IntRect kUISkinScrollTrack{94, 21, 110, 45};
inline constexpr IntRect kUISkinScrollDown{94, 46, 110, 63};
inline constexpr IntRect kUISkinThumbTop{111, 3, 127, 7};
inline constexpr IntRect kUISkinThumbMiddle{111, 7, 127, 40};
inline constexpr IntRect kUISkinThumbBottom{111, 40, 127, 44};
inline constexpr IntRect kUISkinThumbGrip{111, 49, 127, 63};
inline constexpr int kUISkinBorder = 8;
// Text and rows sit this far inside the box; the bar is this wide and its
// arrows this tall.
inline constexpr int kUIListInset = 3;
inline constexpr int kUIScrollBarWidth = 16;
inline constexpr int kUIScrollArrowHeight = 17;

struct UIScrollBar {
    bool shown = false;
    float thumbFraction = 1.0f;
    float thumbOffset = 0.0f;
    float thumbTravel = 0.0f;
    D3DXVECTOR2 dragAnchor;

    // The thumb's share of the track for rows of count items.
    void Fit(int rows, int count);
    // Draws arrows, track and thumb at x over the rows' span from top; the
    // thumb follows topRow out of range (count - rows) unless dragged.
    void Draw(Texture* image, float x, float top, float span, int topRow, int range, bool dragging);
    // The thumb at topRow, as the arrows move it.
    void FollowRow(int topRow, int range);
    void BeginDrag(float mouseY) { dragAnchor = {thumbOffset, mouseY}; }
    // Moves the thumb with the cursor and gives the top row it shows. A
    // thumb with no travel (short track) leaves the top row as it is.
    void Drag(float mouseY, int range, int16_t& topRow);
};

// Sets the image's alpha and draws source unscaled at (x, y), or stretched.
void UIDrawSkinPiece(Texture* image, const IntRect& source, float x, float y, float stretchY = 1.0f);
