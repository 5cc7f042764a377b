#include "game/screens/ScreenForms.h"

#include "game/screens/InGameHud.h"
#include "game/screens/MainMenuScreens.h"
#include "game/screens/OptionsScreens.h"
#include "game/screens/PlaySetupScreens.h"
#include "game/screens/PostGameScreens.h"
#include "game/screens/SplashAndDialogs.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"

const DFGame::FormBinder kScreenFormBinders[kFormCount] = {
    BindSplashScreen, BindMainMenu,     BindProfileCreate,  BindProfileSelect, BindAchievements,
    BindOptionsVideo, BindOptionsAudio, BindOptionsCredits, BindCampaignMenu,  BindChallengeMenu,
    BindControls,     BindDlgPause,     BindInGame,         BindPostCampaign,  BindPostChallenge,
    BindJITT,         BindCredits,      BindStory,          BindDlgOK,         BindDlgYesNo,
};

void AttachScreenForms(const DFGame& shell, const ScreenContext& screens)
{
    for (int i = 0; i < kFormCount; ++i) AttachScreens(shell.GetForm(i), &screens);
}

void DetachScreenForms(const ScreenContext& screens)
{
    if (!g_UIFormManager) return;
    for (int i = 0; i < g_UIFormManager->GetFormCount(); ++i)
        if (UIForm* form = g_UIFormManager->GetForm(i); form && form->GetUserData() == &screens)
            AttachScreens(form, nullptr);
}
