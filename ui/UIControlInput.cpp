/*
 * Input helpers every control kind calls, and a table of per-kind operations that the form reads
 * for groups and drop lists. The table has 16 entries indexed by control type. Writes outside that
 * range are ignored, and reads outside it return one shared empty set.
 */
#include "ui/UIControlInput.h"

#include "ui/UIBaseControl.h"
#include "ui/UIForm.h"
#include "ui/UIInput.h"

namespace {
constexpr int kKindOpsCount = 16;
UIKindOps g_kindOps[kKindOpsCount];
const UIKindOps kNoOps;
}  // namespace

bool UIPressKeyHeld() { return UIKeyDown(KEY_SPACE) || UIKeyDown(KEY_ENTER) || UIKeyDown(KEY_KEYPAD_ENTER); }

bool UIPadPress() { return UIPadConnected() && UIPadDown(PAD_BUTTON_A, true); }

bool UIPressKeyDown() { return UIPressKeyHeld() || UIPadPress(); }

void UIConsumePressKeys()
{
    UIConsumeKey(KEY_ENTER);
    UIConsumeKey(KEY_SPACE);
    UIConsumeKey(KEY_KEYPAD_ENTER);
}

void UIArrowFocusStep(UIBaseControl& control)
{
    UIForm* form = control.GetForm();
    if (!form || form->GetFocusControl() != &control) return;
    // Down and Right win over Up and Left when both are held, and only one focus move happens per
    // call.
    if (UIKeyDown(KEY_DOWN, true) || UIKeyDown(KEY_RIGHT, true))
        form->FocusNext();
    else if (UIKeyDown(KEY_UP, true) || UIKeyDown(KEY_LEFT, true))
        form->FocusPrev();
}

bool UIIsFocused(const UIBaseControl& control)
{
    const UIForm* form = control.GetForm();
    return form && form->GetFocusControl() == &control;
}

bool UIReturnFocusStep(UIBaseControl& control)
{
    // Acts only on the focused control; the true argument makes the Return press count once.
    if (!UIIsFocused(control) || !(UIKeyDown(KEY_ENTER, true) || UIKeyDown(KEY_KEYPAD_ENTER, true))) return false;
    if (UIShiftDown())
        control.GetForm()->FocusPrev();
    else
        control.GetForm()->FocusNext();
    return true;
}

bool UIInputHeldBack(const UIBaseControl& control)
{
    const UIForm* form = control.GetForm();
    // A hiding form, or an intro or outro running, holds input back, even while the control is
    // focused.
    return (form && form->GetState() == kUIHiding) || control.IsEffectKindRunning(kUIEffectIntro) ||
        control.IsEffectKindRunning(kUIEffectOutro);
}

void UIFireAction(UIBaseControl& control)
{
    control.RaiseCallback(kUIAction);
    if (control.HasEffectBits(UIEffectMask(kUIEffectAction)))
        control.StartEffect(control.GetEffectBits(), kUIEffectAction, false);
}

void SetUIKindOps(int32_t type, const UIKindOps& ops)
{
    if (type >= 0 && type < kKindOpsCount) g_kindOps[type] = ops;
}

const UIKindOps& GetUIKindOps(int32_t type) { return type >= 0 && type < kKindOpsCount ? g_kindOps[type] : kNoOps; }
