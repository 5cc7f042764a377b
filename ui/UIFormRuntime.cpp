// What a form does while the program runs: showing and hiding with the
// controls' intro and outro effects, the update that reaches its controls,
// the focus and its tab order, and drawing by state.
#include <algorithm>
#include <cmath>

#include "render/Render2D.h"
#include "render/Texture.h"
#include "ui/UIBaseControl.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"
#include "ui/UIHooks.h"

void UIForm::Show(bool show, bool modalShow, bool noEffects)
{
    UIFormManager* manager = g_UIFormManager;
    if (show) {
        alpha = 1.0f;
        if (backgroundImage && centred) {
            const IntSize screen = scaled ? UIDesignLayoutSize(designLayoutSize) : UILayoutSize();
            position = {std::floor(float(screen.width) * 0.5f - area.x * 0.5f),
                        std::floor(float(screen.height) * 0.5f - area.y * 0.5f)};
        }
        if (modalShow && manager) manager->SetModalForm(this);
        modal = modalShow;
        bool introStarted = false;
        if (!noEffects && effectSet) {
            for (UIBaseControl* control : std::vector<UIBaseControl*>(controls)) {
                if (!control->HasEffectBits(UIEffectMask(kUIEffectIntro)) || !control->IsVisible()) continue;
                control->ClearEffects();
                control->StartEffect(control->GetEffectBits(), kUIEffectIntro, false);
                control->SetMouseOver(false);
                introStarted = true;
            }
        }
        ResetFocus();
        RaiseCallback(kUIFormShown, 0);
        if (manager && manager->GetActiveForm() != this) {
            manager->SetActiveForm(this);
            RaiseCallback(kUIFormActivated, 0);
        }
        state = introStarted ? kUIShowing : kUIShown;
        return;
    }

    alpha = 0.0f;
    if (manager && manager->GetActiveForm() == this) RaiseCallback(kUIFormDeactivated, 0);
    if (manager && manager->GetModalForm() == this) manager->SetModalForm(nullptr);
    bool outroStarted = false;
    if (!noEffects && effectSet) {
        for (UIBaseControl* control : std::vector<UIBaseControl*>(controls)) {
            if (!control->HasEffectBits(UIEffectMask(kUIEffectOutro)) || !control->IsVisible()) continue;
            control->StartEffect(control->GetEffectBits(), kUIEffectOutro, false);
            outroStarted = true;
        }
    }
    RaiseCallback(kUIFormHidden, 0);
    state = outroStarted ? kUIHiding : kUIHidden;
    if (manager) {
        std::vector<UIForm*> shown;
        manager->CollectShown(shown);
        if (!shown.empty()) {
            UIForm* top = shown.back();
            manager->SetActiveForm(top);
            if (top->IsModal()) manager->SetModalForm(top);
            top->RaiseCallback(kUIFormActivated, 0);
        } else {
            manager->SetActiveForm(nullptr);
        }
    }
    SetFocusChange(focusControl, nullptr);
}

void UIForm::ShowDelayed(bool show, float seconds, bool modalShow, bool noEffects)
{
    if (g_UIFormManager) g_UIFormManager->QueueShow(this, show, modalShow, noEffects, seconds);
}

void UIForm::Update(float dt, bool takesInput)
{
    caretClock += dt;
    if (state != kUIHidden) {
        UpdateControls(dt, takesInput);
        RaiseCallback(kUIFormPerFrame, dt);
    }
    const auto running = [this](int kind) {
        return std::any_of(controls.begin(), controls.end(),
                           [kind](const UIBaseControl* c) { return c->IsEffectKindRunning(kind); });
    };
    if (state == kUIShowing && !running(kUIEffectIntro)) state = kUIShown;
    else if (state == kUIHiding && !running(kUIEffectOutro)) state = kUIHidden;
}

void UIForm::UpdateControls(float dt, bool takesInput)
{
    // Callbacks may move the focus or remove controls: the walk goes over a
    // copy of the list, skips controls taken out meanwhile, and removed
    // controls are deleted only after the outermost walk.
    const bool outermost = !updatingControls;
    updatingControls = true;
    if (UIBaseControl* first = focusControl) first->Update(dt, takesInput);
    const std::vector<UIBaseControl*> walk(controls);
    for (UIBaseControl* control : walk) {
        if (control == focusControl) continue;
        if (std::find(controls.begin(), controls.end(), control) == controls.end()) continue;
        control->Update(dt, takesInput);
    }
    if (outermost) {
        updatingControls = false;
        FlushRemovedControls();
    }
}

void UIForm::Render()
{
    if (state == kUIHidden) return;
    Render2D* render = GetRender2D();
    if (!render) return;
    if (backgroundImage) DrawBackground();
    render->SetScreenMode(true);
    if (!controls.empty()) RenderControls();
    RaiseCallback(kUIFormAfterControls, 0);
    render->SetScreenMode(false);
}

void UIForm::RenderControls()
{
    const IntSize layout = UILayoutSize();
    const IntRect screen{0, 0, layout.width, layout.height};
    for (UIBaseControl* control : std::vector<UIBaseControl*>(controls)) {
        const bool onScreen = !screen.Intersection(control->GetScreenRect(true)).IsZero();
        const bool hasInstance = control->GetEffectInstance() != nullptr;
        const bool playing = control->IsEffectPlaying();
        bool draw = false;
        switch (state) {
        case kUIShowing: draw = onScreen && hasInstance; break;
        case kUIShown: draw = onScreen || playing; break;
        case kUIHiding: draw = onScreen && playing; break;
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
    render->DrawFrame(backgroundImage, source, destination, unsigned(std::max(trim, 0)), false);
}

void UIForm::SetFocus(UIBaseControl* control)
{
    if (!control) {
        SetFocusChange(focusControl, nullptr);
        return;
    }
    if (std::find(controls.begin(), controls.end(), control) != controls.end()) SetFocusChange(focusControl, control);
}

void UIForm::SetFocusChange(UIBaseControl* oldFocus, UIBaseControl* newFocus)
{
    if (oldFocus == newFocus) return;
    focusControl = newFocus;
    if (oldFocus) {
        oldFocus->RaiseCallback(kUIFocusLost);
        if (oldFocus->GetEffectInstance()) {
            oldFocus->DropQueuedKind(kUIEffectFocusStay);
            oldFocus->DropQueuedKind(kUIEffectFocusLoop);
            const int kind = oldFocus->GetCurrentEffect().kind;
            if (kind == kUIEffectFocusStay || kind == kUIEffectFocusLoop) {
                oldFocus->StopEffect();
                oldFocus->CurrentEffect().decaying = 1;
            }
        }
    }
    if (newFocus) {
        newFocus->RaiseCallback(kUIFocusGained);
        if (newFocus->HasEffectBits(UIEffectMask(kUIEffectFocusStay)))
            newFocus->StartEffect(newFocus->GetEffectBits(), kUIEffectFocusStay, false);
        else if (newFocus->HasEffectBits(UIEffectMask(kUIEffectFocusLoop)))
            newFocus->StartEffect(newFocus->GetEffectBits(), kUIEffectFocusLoop, false);
    }
}

void UIForm::FocusNext() { MoveFocus(true); }
void UIForm::FocusPrev() { MoveFocus(false); }

void UIForm::MoveFocus(bool forward)
{
    if (controls.size() <= 1) return;
    std::vector<UIBaseControl*> order(controls);
    std::stable_sort(order.begin(), order.end(), [](const UIBaseControl* a, const UIBaseControl* b) {
        return uint32_t(a->GetTabIndex()) < uint32_t(b->GetTabIndex());
    });
    if (!forward) {
        // Descending, equal tab indexes still in list order.
        std::stable_sort(order.begin(), order.end(), [](const UIBaseControl* a, const UIBaseControl* b) {
            return uint32_t(a->GetTabIndex()) > uint32_t(b->GetTabIndex());
        });
    }
    UIBaseControl* candidate = nullptr;
    const auto found = std::find(order.begin(), order.end(), focusControl);
    if (focusControl && found != order.end()) {
        const size_t p = size_t(found - order.begin());
        const bool optionRule = focusControl->GetType() == kUIOptionBox;
        for (size_t step = 1; step < order.size() && !candidate; ++step) {
            UIBaseControl* c = order[(p + step) % order.size()];
            if (c->CanTakeFocus() && !(optionRule && c->GetType() == kUIOptionBox)) candidate = c;
        }
        if (!candidate) return;
    } else {
        for (UIBaseControl* c : order)
            if (c->CanTakeFocus()) {
                candidate = c;
                break;
            }
    }
    SetFocusChange(focusControl, candidate);
}

void UIForm::ResetFocus()
{
    focusControl = nullptr;
    FocusNext();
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
    const D3DXVECTOR2 s = GetLayoutScale();
    return {int(float(rect.left) * s.x), int(float(rect.top) * s.y), int(float(rect.right) * s.x),
            int(float(rect.bottom) * s.y)};
}
