/*
 * Holds the geometry of a skin-drawn vertical scroll bar and draws it from five-piece thumb art.
 * Fit sets the thumb's share of the track. Draw then measures the track and sets thumbTravel,
 * which Drag uses on later updates to clamp the thumb. Unless a drag is under way, Draw also
 * places the thumb from the top row.
 */
#include "ui/UIScrollBar.h"

#include <cmath>

#include "core/Numbers.h"
#include "render/Render2D.h"
#include "render/Texture.h"

void UIDrawSkinPiece(Texture* image, const IntRect& source, float x, float y, float stretchY)
{
    Render2D* render = GetRender2D();
    if (!render || !image) return;
    // A stretch of exactly 1 uses the plain rect draw. Any other stretch scales only the height.
    if (stretchY == 1.0f)
        render->DrawSpriteRect(image, source, {x, y});
    else
        render->DrawSpriteScaled(image, source, {x, y}, {1.0f, stretchY});
}

void UIScrollBar::Fit(int rows, int count)
{
    shown = count > rows;
    // A list of 20 items showing 5 rows gets a thumb a quarter of the track long. When all items
    // fit, the bar is hidden and the fraction is 1.
    thumbFraction = shown && count > 0 ? float(rows) / float(count) : 1.0f;
}

void UIScrollBar::Draw(Texture* image, float x, float top, float span, int topRow, int range, bool dragging)
{
    const float arrow = float(kUIScrollArrowHeight);
    UIDrawSkinPiece(image, kUISkinScrollUp, x, top);
    UIDrawSkinPiece(image, kUISkinScrollDown, x, top + span - arrow);
    const float track = span - 2.0f * arrow;
    // If the span is not taller than the two 17-pixel arrows, only the arrows are drawn.
    if (track <= 0.0f) return;
    // The track piece is 24 pixels tall (45 - 21), so this stretches it over the whole track.
    UIDrawSkinPiece(image, kUISkinScrollTrack, x, top + arrow, track / 24.0f);
    const float length = track * thumbFraction;
    thumbTravel = track - length;
    if (!dragging) FollowRow(topRow, range);
    const float t = std::ceil(top + arrow + thumbOffset);
    UIDrawSkinPiece(image, kUISkinThumbTop, x, t);
    // The thumb's top cap is 4 pixels tall, and the bottom cap is drawn over the last 9 pixels of
    // its length. The 33-pixel middle piece stretches over the length minus 8.
    UIDrawSkinPiece(image, kUISkinThumbMiddle, x, t + 4.0f, (length - 8.0f) / 33.0f);
    UIDrawSkinPiece(image, kUISkinThumbBottom, x, std::ceil(t + 4.0f + length - 9.0f));
    UIDrawSkinPiece(image, kUISkinThumbGrip, x, std::ceil(top + arrow + length * 0.5f - 7.0f + thumbOffset));
}

void UIScrollBar::FollowRow(int topRow, int range)
{
    // Travel 90, top row 10 of range 30 puts the thumb 30 pixels down.
    thumbOffset = range > 0 ? thumbTravel * float(topRow) / float(range) : 0.0f;
}

void UIScrollBar::Drag(float mouseY, int range, int16_t& topRow)
{
    // The anchor holds the thumb offset and the cursor y at the press, so the thumb moves by the
    // cursor's movement since then.
    thumbOffset = ClampFloat(dragAnchor.x + (mouseY - dragAnchor.y), 0.0f, thumbTravel > 0.0f ? thumbTravel : 0.0f);
    if (thumbTravel > 0.0f) topRow = int16_t(float(range) * thumbOffset / thumbTravel);
}
