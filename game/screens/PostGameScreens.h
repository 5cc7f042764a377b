// PostGameScreens: what follows a game: the campaign and challenge results
// (uiPostCampaign, uiPostChallenge) and the in-game tips form (uiJITT).
#pragma once

class UIForm;

void BindPostCampaign(UIForm* form);
void BindPostChallenge(UIForm* form);
void BindJITT(UIForm* form);
