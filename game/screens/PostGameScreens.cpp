#include "game/screens/PostGameScreens.h"

#include "game/shell/Tooltips.h"

void BindPostCampaign(UIForm* form) { BindTooltips(form); }

void BindPostChallenge(UIForm* form) { BindTooltips(form); }

void BindJITT(UIForm*) {}
