// How a form draws: by state, over its nine-slice background, through a
// projection that maps design pixels onto the current layout when the form
// is scaled; the tooltip that fades in over a resting cursor; the dotted
// focus outline; and the scaling of hit rectangles.
#include <algorithm>
#include <cmath>

#include "render/Font.h"
#include "render/Render2D.h"
#include "render/Texture.h"
#include "ui/UIBaseControl.h"
#include "ui/UIForm.h"
#include "ui/UIHooks.h"
#include "ui/UIInput.h"

namespace {
// A quarter turn, as the float whose bits are 0x3FC90FD0.
constexpr float kQuarterTurn = 1.570795f;
constexpr float kTooltipRest = 0.5f;
constexpr float kTooltipFadeRate = 5.0f;
constexpr int kTooltipBorder = 7;
}  // namespace

void UIForm::Render()
{
    if (state == kUIHidden) return;
    Render2D* render = GetRender2D();
    if (!render) return;
    if (backgroundImage.get()) DrawBackground();
    render->SetScreenMode(true);
    if (NeedsLayoutScale()) {
        // Design pixels fill the whole screen; installed once per form.
        const D3DXMATRIX saved = render->GetProjection();
        const IntSize design = UIDesignLayoutSize(designLayoutSize);
        render->SetProjectionRect({0, 0, design.width, design.height});
        render->SetProjection(render->GetProjection());  // applied by the next quad
        if (!controls.empty()) RenderControls();
        RaiseCallback(kUIFormAfterControls, 0);
        render->SetProjection(saved);
    } else {
        if (!controls.empty()) RenderControls();
        RaiseCallback(kUIFormAfterControls, 0);
    }
    render->SetScreenMode(false);
    DrawTooltip();
}

void UIForm::RenderControls()
{
    const IntSize layout = UILayoutSize();
    const IntRect screen{0, 0, layout.width, layout.height};
    // Indexes, not iterators: a control's drawing never changes the list,
    // but nothing here may read past it if it did.
    for (size_t i = 0; i < controls.size(); ++i) {
        UIBaseControl* control = controls[i];
        const bool onScreen = !screen.Intersection(control->GetScreenRect(true)).IsZero();
        bool draw = false;
        switch (state) {
        case kUIShowing: draw = onScreen && control->GetEffectInstance() != nullptr; break;
        case kUIShown: draw = onScreen || control->IsEffectPlaying(); break;
        case kUIHiding: draw = onScreen && control->IsEffectPlaying(); break;
        default: break;
        }
        if (draw) control->Render();
    }
}

void UIForm::DrawBackground()
{
    Render2D* render = GetRender2D();
    if (!render || !backgroundImage) return;
    const bool scale = NeedsLayoutScale();
    const D3DXVECTOR2 s = GetLayoutScale();
    backgroundImage->SetPosition(scale ? D3DXVECTOR2{position.x * s.x, position.y * s.y} : position);
    const int* size = backgroundImage->GetSize();
    const IntRect source{0, 0, size[0], size[1]};
    const IntRect destination = scale ? ScaleRect(GetRect()) : GetRect();
    render->DrawFrame(backgroundImage.get(), source, destination, unsigned(std::max(trim, 0)), false);
}

bool UIForm::NeedsLayoutScale() const { return scaled && UILayoutIndex() != designLayoutSize; }

D3DXVECTOR2 UIForm::GetLayoutScale() const
{
    if (!scaled) return {1, 1};
    const IntSize layout = UILayoutSize();
    const IntSize design = UIDesignLayoutSize(designLayoutSize);
    return {float(layout.width) / float(design.width), float(layout.height) / float(design.height)};
}

IntRect UIForm::ScaleRect(const IntRect& rect) const
{
    const IntPoint topLeft = ScalePoint({rect.left, rect.top});
    const IntPoint bottomRight = ScalePoint({rect.right, rect.bottom});
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

IntPoint UIForm::ScalePoint(const IntPoint& point) const
{
    // The products are taken wider than the scale: 100 x 1.2799999714 must
    // truncate to 127, which a float product would round up to 128 first.
    const D3DXVECTOR2 s = GetLayoutScale();
    return {int(point.x * double(s.x)), int(point.y * double(s.y))};
}

D3DXVECTOR2 UIForm::ScaleVector(const D3DXVECTOR2& v) const
{
    const D3DXVECTOR2 s = GetLayoutScale();
    return {v.x * s.x, v.y * s.y};
}

D3DXVECTOR2 UIForm::UnscaleVector(const D3DXVECTOR2& v) const
{
    const D3DXVECTOR2 s = GetLayoutScale();
    return {v.x / s.x, v.y / s.y};
}

void UIForm::UpdateTooltip(float dt)
{
    if (!tooltipFont || state != kUIShown || UIMouseMoved()) {
        tooltipPrepared = false;
        restTime = 0.0f;
        tooltipFade = 0.0f;
        return;
    }
    // A click or key sends the tooltip away until the mouse moves and rests
    // again.
    if (UIMouseDown(0) || UIAnyKeyDown()) tooltipText.clear();
    restTime += dt;
    if (restTime < kTooltipRest) return;
    tooltipFade += kTooltipFadeRate * dt;
    if (tooltipPrepared) return;
    const D3DXVECTOR2 cursor = UICursor();
    const float m = tooltipFont->GetCharWidth('m');
    tooltipPosition = {cursor.x - 2.0f * m, cursor.y - 2.0f * float(tooltipFont->GetHeight())};
    PrepareTooltip();
}

void UIForm::PrepareTooltip()
{
    // The last control under the cursor in list order speaks, also with no
    // text of its own.
    tooltipText.clear();
    for (const UIBaseControl* control : controls)
        if (UICursorInRect(control->GetScreenRect(true))) tooltipText = control->GetTooltip();
    MeasureTooltip();
    const float m = tooltipFont ? tooltipFont->GetCharWidth('m') : 0.0f;
    const float width = float(UILayoutSize().width);
    if (tooltipPosition.x + tooltipSize.x >= width - 10.0f - m) tooltipPosition.x = width - tooltipSize.x - 10.0f - m;
    if (tooltipPosition.y < 10.0f) tooltipPosition.y = 10.0f;
    tooltipPrepared = true;
}

void UIForm::MeasureTooltip()
{
    tooltipSize = {0, 0};
    if (!tooltipImage || !tooltipFont || tooltipText.empty()) return;
    for (const char c : tooltipText) {
        tooltipSize.x += tooltipFont->GetCharWidth(c);
        tooltipSize.y = std::max(tooltipSize.y, tooltipFont->GetCharHeight(c));
    }
}

void UIForm::DrawTooltip()
{
    Render2D* render = GetRender2D();
    if (!render || !tooltipImage || !tooltipFont || tooltipFade <= 0.0f || tooltipText.empty()) return;
    const int left = int(tooltipPosition.x), top = int(tooltipPosition.y);
    const IntRect frame{left, top, int(float(left) + tooltipSize.x + 14.0f), int(float(top) + tooltipSize.y + 14.0f)};
    tooltipImage->SetPosition(tooltipPosition);
    tooltipImage->SetAlpha(tooltipFade);
    render->DrawFrame(tooltipImage.get(), {0, 0, 64, 32}, frame, kTooltipBorder, false);
    tooltipFont->SetAlpha(tooltipFade);
    tooltipFont->SetColor(tooltipColor.x, tooltipColor.y, tooltipColor.z);
    tooltipFont->DrawText(tooltipPosition.x + float(kTooltipBorder), tooltipPosition.y + float(kTooltipBorder),
                          tooltipText.c_str(), -1, 0, 0, 0);
}

void UIForm::DrawFocusImage(int left, int top, int right, int bottom)
{
    Render2D* render = GetRender2D();
    if (!render || !focusControl || !focusImage) return;
    const int w = focusImage->GetSize()[0], h = focusImage->GetSize()[1];
    if (w <= 0) return;
    // One tile at the point, cut where it would pass the edge's end.
    const auto tile = [&](int x, int y, int end, int along) {
        focusImage->SetPosition(float(x), float(y));
        if (along + w > end)
            render->DrawSpriteSourceTransformed(focusImage.get(), {0, 0, end - along, h});
        else
            render->DrawSpriteTransformed(focusImage.get());
    };
    focusImage->SetCentre(0, 0);
    focusImage->SetRotation(0.0f);
    for (int x = left; x < right; x += w) tile(x, top, right, x);
    focusImage->SetRotation(kQuarterTurn);
    for (int y = top + 2; y < bottom; y += w) tile(left + 1, y, bottom, y);
    focusImage->SetRotation(0.0f);
    // The parity steps keep a one-pixel dotted image continuous at corners.
    for (int x = left + ((bottom - top) % 2 == 0 ? 1 : 0); x < right; x += w) tile(x, bottom - 1, right, x);
    focusImage->SetRotation(kQuarterTurn);
    for (int y = top + ((right - left) % 2 == 0 ? 1 : 0); y < bottom; y += w) tile(right, y, bottom, y);
    focusImage->SetRotation(0.0f);
}
