#include "game/screens/ScreenForms.h"

#include "game/screens/InGameHud.h"
#include "game/screens/MainMenuScreens.h"
#include "game/screens/OptionsScreens.h"
#include "game/screens/PlaySetupScreens.h"
#include "game/screens/PostGameScreens.h"
#include "game/screens/SplashAndDialogs.h"

const DFGame::FormBinder kScreenFormBinders[kFormCount] = {
    BindSplashScreen, BindMainMenu,     BindProfileCreate,  BindProfileSelect, BindAchievements,
    BindOptionsVideo, BindOptionsAudio, BindOptionsCredits, BindCampaignMenu,  BindChallengeMenu,
    BindControls,     BindDlgPause,     BindInGame,         BindPostCampaign,  BindPostChallenge,
    BindJITT,         BindCredits,      BindStory,          BindDlgOK,         BindDlgYesNo,
};
