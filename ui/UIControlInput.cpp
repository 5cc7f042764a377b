#include "ui/UIControlInput.h"

#include "ui/UIBaseControl.h"
#include "ui/UIForm.h"
#include "ui/UIInput.h"

namespace {
constexpr int kKindOpsCount = 16;
UIKindOps g_kindOps[kKindOpsCount];
const UIKindOps kNoOps;
}  // namespace

bool UIPressKeyHeld() { return UIKeyDown(kUIKeySpace) || UIKeyDown(kUIKeyReturn) || UIKeyDown(kUIKeyPadEnter); }

bool UIPadPress() { return UIPadConnected() && UIPadDown(kUIPadA, true); }

bool UIPressKeyDown() { return UIPressKeyHeld() || UIPadPress(); }

void UIConsumePressKeys()
{
    UIConsumeKey(kUIKeyReturn);
    UIConsumeKey(kUIKeySpace);
    UIConsumeKey(kUIKeyPadEnter);
}

void UIArrowFocusStep(UIBaseControl& control)
{
    UIForm* form = control.GetForm();
    if (!form || form->GetFocusControl() != &control) return;
    if (UIKeyDown(kUIKeyDown, true) || UIKeyDown(kUIKeyRight, true))
        form->FocusNext();
    else if (UIKeyDown(kUIKeyUp, true) || UIKeyDown(kUIKeyLeft, true))
        form->FocusPrev();
}

bool UIIsFocused(const UIBaseControl& control)
{
    const UIForm* form = control.GetForm();
    return form && form->GetFocusControl() == &control;
}

bool UIReturnFocusStep(UIBaseControl& control)
{
    if (!UIIsFocused(control) || !(UIKeyDown(kUIKeyReturn, true) || UIKeyDown(kUIKeyPadEnter, true))) return false;
    if (UIShiftDown())
        control.GetForm()->FocusPrev();
    else
        control.GetForm()->FocusNext();
    return true;
}

bool UIInputHeldBack(const UIBaseControl& control)
{
    const UIForm* form = control.GetForm();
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
