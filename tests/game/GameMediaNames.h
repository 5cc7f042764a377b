// What the game's tables name, as the tests expect them: the twenty forms in
// load order, and the twenty-seven sounds by index with their voices.
#pragma once

#include "game/shell/ShellMedia.h"

// One entry per form, in the order the game loads them. The array bound is kFormCount, so a list
// longer than that fails to compile, while a shorter one leaves null entries at the end.
inline const char* const kExpectedForms[kFormCount] = {
    "uiSplashScreen", "uiMainMenu",     "uiProfileCreate",  "uiProfileSelect", "uiAchievements",
    "uiOptionsVideo", "uiOptionsAudio", "uiOptionsCredits", "uiCampaignMenu",  "uiChallengeMenu",
    "uiControls",     "uiDlgPause",     "uiInGame",         "uiPostCampaign",  "uiPostChallenge",
    "uiJITT",         "uiCredits",      "uiStory",          "uiDlgOK",         "uiDlgYesNo",
};

// A sound file paired with the number of voices it is expected to get, meaning how many copies of
// it can play at once.
struct ExpectedSound {
    const char* file;
    int voices;
};
// Indexed by sound number, so position matters: entry i is the file and voice count expected for
// sound i. The bound kSoundCount makes a longer list a compile error.
inline const ExpectedSound kExpectedSounds[kSoundCount] = {
    {"igMenuBeep.wav", 4},
    {"igMenuWrong.wav", 2},
    {"f-Explosion1.wav", 4},
    {"f-Explosion1-med.wav", 4},
    {"f-Explosion1-sm.wav", 4},
    {"f-Explosion1-vs.wav", 4},
    {"igHit.wav", 4},
    {"igEnemyThrust.wav", 1},
    {"igShipThrust.wav", 1},
    {"igShipPoints.wav", 3},
    {"igShipCharge.wav", 1},
    {"igShipChargeLoad4.wav", 1},
    {"igShipChargeFire.wav", 1},
    {"igShipBullet.wav", 4},
    {"igShipMissile.wav", 6},
    {"igShipSidewinder.wav", 6},
    {"igShipLaser.wav", 8},
    {"igShipUpgradeSucess.wav", 2},
    {"igShipUpgradeFail.wav", 2},
    {"igShipUpdate.wav", 2},
    {"igShipRespawn.wav", 2},
    {"igShipRespawnBig.wav", 2},
    {"igSBNewHighScore.wav", 1},
    {"igEnemyBullet.wav", 3},
    {"igEnemyMissile.wav", 3},
    {"igEnemySidewinder.wav", 3},
    {"igLaserTurret2.wav", 5},
};
