// Tooltips: the menu screens' shared hover handlers. A control with a
// tooltip text shows it in the form's "lbTooltip" label, typed out, with the
// hover sound; leaving the control hides it again.
#pragma once

class UIBaseControl;
class UIForm;

void ShowTooltip(UIForm* form, UIBaseControl* control);
void HideTooltip(UIForm* form, UIBaseControl* control);
// Registers the pair as the form's control enter and exit callbacks.
void BindTooltips(UIForm* form);
