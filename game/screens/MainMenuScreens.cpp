#include "game/screens/MainMenuScreens.h"

#include "game/shell/Tooltips.h"

void BindMainMenu(UIForm* form) { BindTooltips(form); }

void BindProfileCreate(UIForm* form) { BindTooltips(form); }

void BindProfileSelect(UIForm* form) { BindTooltips(form); }
