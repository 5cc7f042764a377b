// PlaySetupScreens: the screens before play: the campaign's mission map
// (uiCampaignMenu), the challenge's score table (uiChallengeMenu) and the
// controls screen (uiControls). Their binding functions run when the shell
// loads the forms.
#pragma once

class UIForm;

void BindCampaignMenu(UIForm* form);
void BindChallengeMenu(UIForm* form);
void BindControls(UIForm* form);
