/*
 * Binds each screen form to its handlers through a table indexed by form, and attaches or detaches
 * the ScreenContext through which those handlers later reach the game.
 */
#include "game/screens/ScreenForms.h"

#include "game/screens/InGameHud.h"
#include "game/screens/MainMenuScreens.h"
#include "game/screens/OptionsScreens.h"
#include "game/screens/PlaySetupScreens.h"
#include "game/screens/PostGameScreens.h"
#include "game/screens/SplashAndDialogs.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"

// Entry n binds form n, so this order must follow the form indices one to one; a swapped entry
// would bind the wrong screen's handlers.
const ScreenFormBinder kScreenFormBinders[kFormCount] = {
    BindSplashScreen, BindMainMenu,     BindProfileCreate,  BindProfileSelect, BindAchievements,
    BindOptionsVideo, BindOptionsAudio, BindOptionsCredits, BindCampaignMenu,  BindChallengeMenu,
    BindControls,     BindDlgPause,     BindInGame,         BindPostCampaign,  BindPostChallenge,
    BindJITT,         BindCredits,      BindStory,          BindDlgOK,         BindDlgYesNo,
};

void BindScreenForm(int index, UIForm* form, const ScreenContext& screens)
{
    // An index outside the table binds nothing and leaves no context attached.
    if (index < 0 || index >= kFormCount) return;
    AttachScreens(form, &screens);
    kScreenFormBinders[index](form);
}

void DetachScreenForms(const ScreenContext& screens)
{
    if (!g_UIFormManager) return;
    // Only forms holding this very context are cleared; forms attached to another context keep
    // theirs.
    for (int i = 0; i < g_UIFormManager->GetFormCount(); ++i)
        if (UIForm* form = g_UIFormManager->GetForm(i); form && form->GetUserData() == &screens)
            AttachScreens(form, nullptr);
}
