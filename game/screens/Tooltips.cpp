/*
 * Looks up the form's tooltip label afresh on each hover event and either types the hovered
 * control's tooltip into it with a beep or hides it again.
 */
#include "game/screens/Tooltips.h"

#include "game/screens/ScreenSupport.h"
#include "game/shell/DFGame.h"
#include "ui/UIForm.h"
#include "ui/UILabel.h"

namespace {
constexpr float kTooltipRevealInterval = 0.03f;
constexpr float kHoverSoundCooldown = 0.05f;

UILabel* TooltipLabel(UIForm* form)
{
    UIBaseControl* control = form ? form->FindControl("lbTooltip") : nullptr;
    // A control of that name that is not a label counts as absent, so both handlers then do
    // nothing.
    return control && control->GetType() == kUILabel ? static_cast<UILabel*>(control) : nullptr;
}
}  // namespace

void ShowTooltip(UIForm* form, UIBaseControl* control)
{
    UILabel* label = TooltipLabel(form);
    if (!label || !control || control->GetTooltip().empty()) return;
    label->SetText(control->GetTooltip().c_str(), false);
    label->StartReveal(kTooltipRevealInterval);
    label->SetVisible(true, true, true);
    // The short cooldown keeps a quick sweep across controls from stacking beeps, because
    // PlaySound skips a sound whose cooldown has not run out.
    if (DFGame* game = Screens(form).shell) game->PlaySound(kSoundMenuBeep, kHoverSoundCooldown, false, 0.0f, nullptr);
}

void HideTooltip(UIForm* form, UIBaseControl* control)
{
    UILabel* label = TooltipLabel(form);
    // Leaving a control without a tooltip does not hide text that another control put up.
    if (!label || !control || control->GetTooltip().empty() || !label->IsVisible()) return;
    label->SetVisible(false, true, true);
}

void BindTooltips(UIForm* form)
{
    if (!form) return;
    form->SetControlEnterCallback(ShowTooltip);
    form->SetControlExitCallback(HideTooltip);
}
