// What a form does while the program runs: showing and hiding with the
// controls' intro and outro effects, the update that reaches its controls,
// mouse, keyboard and pad input, dragging, the focus with its tab order,
// option and radio groups. Drawing is in UIFormDrawing.cpp.
#include <algorithm>
#include <cmath>

#include "render/Render2D.h"
#include "render/Texture.h"
#include "ui/UIBaseControl.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"
#include "ui/UIHooks.h"
#include "ui/UIInput.h"

void UIForm::Show(bool show, bool modalShow, bool noEffects)
{
    UIFormManager* manager = g_UIFormManager;
    if (show) {
        alpha = 1.0f;
        if (backgroundImage && centred) {
            // A scaled form is centred in design pixels, because drawing maps those onto the
            // layout later. With a design width of 1024 and an area width of 300, x = floor(512 −
            // 150) = 362.
            const IntSize screen = scaled ? UIDesignLayoutSize(designLayoutSize) : UILayoutSize();
            position = {std::floor(float(screen.width) * 0.5f - area.x * 0.5f),
                        std::floor(float(screen.height) * 0.5f - area.y * 0.5f)};
        }
        // A show that is not modal leaves any modal form already set in place.
        if (modalShow && manager) manager->SetModalForm(this);
        modal = modalShow;
        // Showing is entered only when at least one control actually started an intro. Otherwise
        // the form is Shown at once.
        const bool introStarted = !noEffects && effectSet && StartControlEffects(kUIEffectIntro);
        // Focus is reset before the shown callback, so that callback sees the first focusable
        // control already focused.
        ResetFocus();
        RaiseCallback(kUIFormShown, 0);
        if (manager && manager->GetActiveForm() != this) {
            manager->SetActiveForm(this);
            RaiseCallback(kUIFormActivated, 0);
        }
        // The state is set last, so callbacks raised during the show still see the form's earlier
        // state.
        state = introStarted ? kUIShowing : kUIShown;
        return;
    }

    alpha = 0.0f;
    if (manager && manager->GetActiveForm() == this) RaiseCallback(kUIFormDeactivated, 0);
    if (manager && manager->GetModalForm() == this) manager->SetModalForm(nullptr);
    const bool outroStarted = !noEffects && effectSet && StartControlEffects(kUIEffectOutro);
    RaiseCallback(kUIFormHidden, 0);
    // The state is set before the search below, so this form, now hiding or hidden, cannot be
    // chosen as the top shown form.
    state = outroStarted ? kUIHiding : kUIHidden;
    if (manager) {
        if (UIForm* top = manager->GetTopShownForm()) {
            manager->SetActiveForm(top);
            // Modality is restored only from the top form's own modal flag.
            if (top->IsModal()) manager->SetModalForm(top);
            top->RaiseCallback(kUIFormActivated, 0);
        } else {
            manager->SetActiveForm(nullptr);
        }
    }
    // Clearing the focus raises the focus-lost callback on the control that had it and ends its
    // focus effect.
    SetFocusChange(focusControl, nullptr);
}

bool UIForm::StartControlEffects(int kind)
{
    // Starting an effect may reach callbacks that change the list: the walk
    // goes over a copy of it, the outermost walk's kept from show to show.
    const bool outermost = !startingEffects;
    startingEffects = true;
    std::vector<UIBaseControl*> nested;
    // The outermost call reuses the form's scratch list. A nested call, reached from a callback,
    // takes a local one.
    std::vector<UIBaseControl*>& walk = outermost ? effectScratch : nested;
    walk.assign(controls.begin(), controls.end());
    bool started = false;
    for (UIBaseControl* control : walk) {
        // Only visible controls that carry bits for this kind take part.
        if (!control->HasEffectBits(UIEffectMask(kind)) || !control->IsVisible()) continue;
        // An intro first clears a control's earlier effects, and then its hover state, so a
        // re-shown control does not keep an old mouse-over.
        if (kind == kUIEffectIntro) control->ClearEffects();
        control->StartEffect(control->GetEffectBits(), kind, false);
        if (kind == kUIEffectIntro) control->SetMouseOver(false);
        started = true;
    }
    if (outermost) startingEffects = false;
    return started;
}

void UIForm::ShowDelayed(bool show, float seconds, bool modalShow, bool noEffects)
{
    if (g_UIFormManager) g_UIFormManager->QueueShow(this, show, modalShow, noEffects, seconds);
}

void UIForm::Update(float dt, bool takesInput)
{
    // The caret clock and the tooltip advance even while the form is hidden.
    caretClock += dt;
    UpdateTooltip(dt);
    // The option-group repeat counts down only while an arrow is held.
    const bool arrowHeld = UIKeyDown(KEY_LEFT) || UIKeyDown(KEY_RIGHT) || UIKeyDown(KEY_UP) || UIKeyDown(KEY_DOWN);
    optionRepeat.Tick(arrowHeld, dt);
    if (state != kUIHidden) {
        HandleInput(dt, takesInput);
        UpdateControls(dt, takesInput);
        if (movable && takesInput) UpdateDrag(dt);
        if (updateCallback) updateCallback(this, dt);
    }
    const auto running = [this](int kind) {
        return std::any_of(controls.begin(), controls.end(),
                           [kind](const UIBaseControl* c) { return c->IsEffectKindRunning(kind); });
    };
    // The checks run after the controls were updated in this pass. Showing becomes Shown, and
    // Hiding becomes Hidden, once no control still runs that kind.
    if (state == kUIShowing && !running(kUIEffectIntro))
        state = kUIShown;
    else if (state == kUIHiding && !running(kUIEffectOutro))
        state = kUIHidden;
}

void UIForm::UpdateControls(float dt, bool takesInput)
{
    // Callbacks may move the focus or remove controls: the walk goes over a
    // copy of the list, skips controls taken out meanwhile, and removed
    // controls are deleted only after the outermost walk.
    const bool outermost = !updatingControls;
    updatingControls = true;
    // The focused control updates first, ahead of the list. The walk below skips it.
    if (UIBaseControl* first = focusControl) first->Update(dt, takesInput);
    // The outermost walk reuses its list; a nested one (a callback updating
    // again) takes its own.
    std::vector<UIBaseControl*> nested;
    std::vector<UIBaseControl*>& walk = outermost ? walkScratch : nested;
    walk.assign(controls.begin(), controls.end());
    for (size_t i = 0; i < walk.size(); ++i) {
        UIBaseControl* control = walk[i];
        if (control == focusControl) continue;
        // A control that a callback took out of the list earlier in this walk is not updated.
        if (std::find(controls.begin(), controls.end(), control) == controls.end()) continue;
        control->Update(dt, takesInput);
    }
    if (outermost) {
        updatingControls = false;
        // Removed controls are deleted only here, once no walk still holds them.
        FlushRemovedControls();
    }
}

void UIForm::SetFocus(UIBaseControl* control)
{
    if (!control) {
        SetFocusChange(focusControl, nullptr);
        return;
    }
    // A control not in this form is ignored and the focus stays where it was.
    if (std::find(controls.begin(), controls.end(), control) != controls.end()) SetFocusChange(focusControl, control);
}

void UIForm::SetFocusChange(UIBaseControl* oldFocus, UIBaseControl* newFocus)
{
    if (oldFocus == newFocus) return;
    // The new focus is stored before any callback, so the focus-lost and focus-gained callbacks
    // already see it.
    focusControl = newFocus;
    if (oldFocus) {
        oldFocus->RaiseCallback(kUIFocusLost);
        // Waiting focus effects are dropped. A running focus effect is stopped and marked to decay
        // instead of ending abruptly.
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
        // A stay effect is preferred. The loop effect starts only when the control has no stay
        // bits.
        if (newFocus->HasEffectBits(UIEffectMask(kUIEffectFocusStay)))
            newFocus->StartEffect(newFocus->GetEffectBits(), kUIEffectFocusStay, false);
        else if (newFocus->HasEffectBits(UIEffectMask(kUIEffectFocusLoop)))
            newFocus->StartEffect(newFocus->GetEffectBits(), kUIEffectFocusLoop, false);
    }
}

void UIForm::FocusNext() { MoveFocus(true); }
void UIForm::FocusPrev() { MoveFocus(false); }

const std::vector<UIBaseControl*>& UIForm::TabOrder(bool forward)
{
    // Tab indexes compare as unsigned numbers; equal ones keep list order in
    // both directions. An insertion sort, stable and in place: a form's few
    // controls need no merge buffer taken from the heap.
    orderScratch.assign(controls.begin(), controls.end());
    const auto before = [forward](const UIBaseControl* a, const UIBaseControl* b) {
        // Casting to unsigned makes a negative tab index very large: −1 becomes 0xFFFFFFFF and
        // sorts after every non-negative index going forward.
        const uint32_t x = uint32_t(a->GetTabIndex()), y = uint32_t(b->GetTabIndex());
        return forward ? x < y : x > y;
    };
    for (size_t i = 1; i < orderScratch.size(); ++i) {
        UIBaseControl* control = orderScratch[i];
        size_t j = i;
        for (; j > 0 && before(control, orderScratch[j - 1]); --j) orderScratch[j] = orderScratch[j - 1];
        orderScratch[j] = control;
    }
    // The reference stays valid only until the next call, which refills the same list.
    return orderScratch;
}

void UIForm::MoveFocus(bool forward)
{
    // With one control or none the focus never moves, so ResetFocus leaves such a form without
    // focus.
    if (controls.size() <= 1) return;
    const std::vector<UIBaseControl*>& order = TabOrder(forward);
    UIBaseControl* candidate = nullptr;
    const auto found = std::find(order.begin(), order.end(), focusControl);
    if (focusControl && found != order.end()) {
        // Tab leaves an option group instead of walking through it.
        const size_t p = size_t(found - order.begin());
        const bool optionRule = focusControl->GetType() == kUIOptionBox;
        for (size_t step = 1; step < order.size() && !candidate; ++step) {
            // The index wraps around: with 4 controls and the focus at p = 3, step 1 looks at
            // index 0.
            UIBaseControl* c = order[(p + step) % order.size()];
            // From an option box, every option box is skipped, whichever group it is in.
            if (c->CanTakeFocus() && !(optionRule && c->GetType() == kUIOptionBox)) candidate = c;
        }
        // When no other control can take the focus, it stays where it is.
        if (!candidate) return;
    } else {
        // With no current focus, the first control in tab order that can take focus is chosen.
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
    // Focus is cleared directly, so the old control gets no focus-lost callback or effect before
    // FocusNext picks the first in tab order.
    focusControl = nullptr;
    FocusNext();
}

// With no focused control the result is 0.
int32_t UIForm::GetFocusedControlType() const { return focusControl ? focusControl->GetType() : 0; }

void UIForm::HandleInput(float, bool takesInput)
{
    UIFormManager* manager = g_UIFormManager;
    UIBaseControl* previousFocus = nullptr;
    bool focusCycled = false;
    // Tab and the pad's left and right only move focus in the active form while it is fully shown.
    if (manager && manager->GetActiveForm() == this && state == kUIShown) {
        if (UIKeyDown(KEY_TAB, true)) {
            previousFocus = focusControl;
            focusCycled = true;
            if (UIShiftDown())
                FocusPrev();
            else
                FocusNext();
        }
        if (UIPadConnected()) {
            if (UIPadDown(PAD_BUTTON_DPAD_LEFT, true)) {
                previousFocus = focusControl;
                focusCycled = true;
                FocusPrev();
            }
            if (UIPadDown(PAD_BUTTON_DPAD_RIGHT, true)) {
                previousFocus = focusControl;
                focusCycled = true;
                FocusNext();
            }
        }
    }

    // A click inside an open drop list belongs to its combo box, whichever
    // form is asked.
    if (UIForm* active = manager ? manager->GetActiveForm() : nullptr) {
        if (UIBaseControl* focused = active->GetFocusControl()) {
            const UIKindOps& ops = GetUIKindOps(focused->GetType());
            IntRect drop;
            if (focused->GetType() == kUIComboBox && ops.openDropList && ops.openDropList(*focused, drop) &&
                UIMouseNewPress(0) && UICursorInRect(drop))
                return;
        }
    }
    if (state != kUIShown) return;

    // The callbacks below may remove controls: deleting them waits until the
    // lists are done. A nested pass (a callback updating the form again)
    // takes lists of its own.
    const bool outermost = !updatingControls;
    updatingControls = true;
    std::vector<UIBaseControl*> nestedEntered, nestedLeft;
    std::vector<UIBaseControl*>& entered = outermost ? enteredScratch : nestedEntered;
    std::vector<UIBaseControl*>& left = outermost ? leftScratch : nestedLeft;
    entered.clear();
    left.clear();
    const bool pressed = UIMouseNewPress(0);
    const bool moved = UIMouseMoved();
    // The walk goes by index over the live list, which its callbacks do not change.
    for (size_t i = 0; i < controls.size(); ++i) {
        UIBaseControl* control = controls[i];
        // With takesInput false every hovered control counts as left, so a form that loses input
        // to a modal form drops its hover states.
        if (takesInput && UICursorInRect(control->GetScreenRect(true))) {
            if (control->IsVisible() && !control->IsMouseOver()) {
                control->SetMouseOver(true);
                if (control->IsEnabled()) entered.push_back(control);
            }
            // Focus follows a new press, or mere movement when focusOnEnter is set. A focus change
            // made by a click makes this form active only while no modal form is set.
            if (control->CanTakeFocus() && control != focusControl && (pressed || (focusOnEnter && moved))) {
                // With focusTriggersEnterExit set, the control that loses focus gets an exit as
                // well.
                if (focusControl && focusTriggersEnterExit) left.push_back(focusControl);
                SetFocusChange(focusControl, control);
                if (manager && !manager->GetModalForm()) manager->SetActiveForm(this);
            }
        } else if (control->IsMouseOver()) {
            control->SetMouseOver(false);
            if (control->IsEnabled()) left.push_back(control);
        }
    }
    const auto addOnce = [](std::vector<UIBaseControl*>& list, UIBaseControl* control) {
        if (control && std::find(list.begin(), list.end(), control) == list.end()) list.push_back(control);
    };
    // Tabbing with focusTriggersEnterExit set gives the new focus an enter and the old one an
    // exit, each added once even if hovering already listed it.
    if (focusCycled && focusTriggersEnterExit) {
        addOnce(entered, focusControl);
        addOnce(left, previousFocus);
    }
    // Callbacks may change the lists' controls; the lists are walked by
    // index over what they held.
    for (size_t i = 0; i < left.size(); ++i) {
        UIBaseControl* control = left[i];
        control->RaiseCallback(kUIMouseExit);
        if (controlExitHook) controlExitHook(this, control);
        // The exit effect starts only while the enter effect is the current one.
        if (control->HasEffectBits(UIEffectMask(kUIEffectMouseExit)) &&
            control->GetCurrentEffect().kind == kUIEffectMouseEnter)
            control->StartEffect(control->GetEffectBits(), kUIEffectMouseExit, true);
    }
    for (size_t i = 0; i < entered.size(); ++i) {
        UIBaseControl* control = entered[i];
        control->RaiseCallback(kUIMouseEnter);
        if (controlEnterHook) controlEnterHook(this, control);
        if (control->HasEffectBits(UIEffectMask(kUIEffectMouseEnter)) &&
            control->GetCurrentEffect().kind != kUIEffectMouseEnter)
            control->StartEffect(control->GetEffectBits(), kUIEffectMouseEnter, true);
    }
    if (outermost) {
        updatingControls = false;
        FlushRemovedControls();
    }
}

void UIForm::UpdateDrag(float)
{
    if (UIMouseNewPress(0)) {
        IntRect strip;
        // The drag strip is the form's top band, as wide as its area and trim pixels high, in
        // design pixels. When the layout is scaled it is mapped to screen pixels.
        strip.Set(int(position.x), int(position.y), int(position.x + area.x), int(position.y + float(trim)));
        if (NeedsLayoutScale()) strip = ScaleRect(strip);
        const bool onFocused = focusControl && UICursorInRect(focusControl->GetScreenRect(true));
        // A press on the focused control does not start a drag, even inside the strip.
        if (UICursorInRect(strip) && !onFocused) {
            // The offset keeps the grabbed point under the cursor as it moves.
            dragOffset = position - UICursor();
            dragging = true;
        }
    }
    if (UIMouseDown(0)) {
        if (dragging) {
            const D3DXVECTOR2 p = dragOffset + UICursor();
            // The position is rounded to whole pixels: 10.5 becomes 11.
            position = {std::floor(p.x + 0.5f), std::floor(p.y + 0.5f)};
        }
    } else {
        // Releasing the button ends the drag. A new drag needs a fresh press inside the strip.
        dragging = false;
    }
}

void UIForm::SelectOption(UIBaseControl* optionBox)
{
    const UIKindOps& ops = GetUIKindOps(kUIOptionBox);
    if (!optionBox || !ops.group || !ops.setValue) return;
    const uint16_t group = ops.group(*optionBox);
    ops.setValue(*optionBox, 1);
    // Only option boxes whose group equals the chosen box's group are cleared; the chosen box
    // stays set.
    for (UIBaseControl* c : controls)
        if (c != optionBox && c->GetType() == kUIOptionBox && ops.group(*c) == group) ops.setValue(*c, 0);
}

void UIForm::SelectButtonInGroup(UIBaseControl* button)
{
    const UIKindOps& ops = GetUIKindOps(kUIButton);
    if (!button || !ops.group || !ops.setValue || !ops.behaviour) return;
    const uint16_t group = ops.group(*button);
    ops.setValue(*button, 1);
    // Only buttons of the same group whose behaviour reads 2 are cleared. Other buttons in the
    // group keep their values.
    for (UIBaseControl* c : controls)
        if (c != button && c->GetType() == kUIButton && ops.group(*c) == group && ops.behaviour(*c) == 2)
            ops.setValue(*c, 0);
}

void UIForm::FocusNextOption(UIBaseControl* optionBox) { StepOption(optionBox, true); }
void UIForm::FocusPrevOption(UIBaseControl* optionBox) { StepOption(optionBox, false); }

void UIForm::StepOption(UIBaseControl* optionBox, bool forward)
{
    const UIKindOps& ops = GetUIKindOps(kUIOptionBox);
    if (!optionBox || !ops.group) return;
    const uint16_t group = ops.group(*optionBox);
    const uint32_t from = uint32_t(optionBox->GetTabIndex());
    // The nearest tab index past the given one in the direction, else the
    // far end of the group; the first in list order wins a tie.
    UIBaseControl* next = nullptr;
    UIBaseControl* wrap = nullptr;
    for (UIBaseControl* c : controls) {
        if (c->GetType() != kUIOptionBox || ops.group(*c) != group) continue;
        const uint32_t t = uint32_t(c->GetTabIndex());
        if (forward) {
            // With tab indexes 3, 5 and 8, stepping forward from 5 gives 8. From 8 no index is
            // greater, so the wrap of 3 is chosen.
            if (t > from && (!next || t < uint32_t(next->GetTabIndex()))) next = c;
            if (!wrap || t < uint32_t(wrap->GetTabIndex())) wrap = c;
        } else {
            if (t < from && (!next || t > uint32_t(next->GetTabIndex()))) next = c;
            if (!wrap || t > uint32_t(wrap->GetTabIndex())) wrap = c;
        }
    }
    // The focus moves with its callbacks and effects. A group with no boxes leaves both candidates
    // null, which clears the focus.
    SetFocusChange(focusControl, next ? next : wrap);
    optionRepeat.Stepped();
}

void UIForm::SetGroupVisible(int32_t group, bool show, bool withEffects)
{
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i]->GetControlGroup() == group) controls[i]->SetVisible(show, withEffects, true);
}

void UIForm::SetGroupEnabled(int32_t group, bool enable)
{
    for (UIBaseControl* c : controls)
        if (c->GetControlGroup() == group) c->SetEnabled(enable);
}

void UIForm::CollectGroup(int32_t group, std::vector<UIBaseControl*>& out) const
{
    out.clear();
    for (UIBaseControl* c : controls)
        if (c->GetControlGroup() == group) out.push_back(c);
}

D3DXVECTOR2 UIForm::GetControlsExtent() const
{
    bool any = false;
    D3DXVECTOR2 low, high;
    for (const UIBaseControl* c : controls) {
        // Hidden controls do not count toward the extent.
        if (!c->IsVisible()) continue;
        const D3DXVECTOR2 a = c->GetPosition(), b = c->GetPosition() + c->GetSize();
        if (!any) {
            low = a;
            high = b;
            any = true;
            continue;
        }
        low = {std::min(low.x, a.x), std::min(low.y, a.y)};
        high = {std::max(high.x, b.x), std::max(high.y, b.y)};
    }
    // The result is the size of the bounding box: controls at (10,10) sized (20,20) and at (50,0)
    // sized (10,10) give low (10,0), high (60,30) and a size of (50,30). With no visible control
    // it is the default vector.
    return any ? high - low : D3DXVECTOR2();
}

void UIForm::ResetAllStates()
{
    for (UIBaseControl* c : controls)
        if (const UIKindOps& ops = GetUIKindOps(c->GetType()); ops.resetState) ops.resetState(*c);
    ResetFocus();
    // ResetFocus has already run the focus-gained callback and effect for the first control. Focus
    // is then cleared without a focus-lost callback, so the form ends with nothing focused.
    focusControl = nullptr;
}
