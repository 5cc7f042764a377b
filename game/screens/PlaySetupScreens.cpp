#include "game/screens/PlaySetupScreens.h"

#include "game/shell/Tooltips.h"

void BindCampaignMenu(UIForm* form) { BindTooltips(form); }

void BindChallengeMenu(UIForm* form) { BindTooltips(form); }

void BindControls(UIForm* form) { BindTooltips(form); }
