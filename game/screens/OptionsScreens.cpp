#include "game/screens/OptionsScreens.h"

#include "game/shell/Tooltips.h"

void BindAchievements(UIForm* form) { BindTooltips(form); }

void BindOptionsVideo(UIForm* form) { BindTooltips(form); }

void BindOptionsAudio(UIForm* form) { BindTooltips(form); }

void BindOptionsCredits(UIForm* form) { BindTooltips(form); }

// The credits and the story run a demo behind their text and show no tooltips.
void BindCredits(UIForm*) {}

void BindStory(UIForm*) {}
