// ShellMediaFiles: the files behind the shell's numbers: each screen form by
// name (its file is the name with ".kfr"), each sound's file with the voices
// it may sound on at once, and the music tracks with their groups. The shell
// loads them from these lists in this order; the build's list of sound
// files and music tracks and the media audits read them too.
#pragma once

#include "game/shell/ShellMedia.h"

// The screen forms by GameForm; a form file carries its form's name.
inline constexpr const char* kGameFormNames[kFormCount] = {
    "uiSplashScreen", "uiMainMenu",     "uiProfileCreate",  "uiProfileSelect", "uiAchievements",
    "uiOptionsVideo", "uiOptionsAudio", "uiOptionsCredits", "uiCampaignMenu",  "uiChallengeMenu",
    "uiControls",     "uiDlgPause",     "uiInGame",         "uiPostCampaign",  "uiPostChallenge",
    "uiJITT",         "uiCredits",      "uiStory",          "uiDlgOK",         "uiDlgYesNo",
};
inline constexpr const char* kGameFormExtension = ".kfr";

// A sound's file, and how many of it may sound at once: one more start takes
// over one of its voices.
struct GameSoundFile {
    const char* file;
    int voices;
};
// The sounds by GameSound.
inline constexpr GameSoundFile kGameSoundFiles[kSoundCount] = {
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
static_assert(kGameSoundFiles[kSoundCount - 1].file != nullptr, "every GameSound has its file");
static_assert(kGameFormNames[kFormCount - 1] != nullptr, "every GameForm has its name");

// The music player's groups: the menus' music and the music in play.
enum MusicGroup : int { kMenuMusic = 0, kPlayMusic = 1 };

struct GameMusicTrack {
    const char* file;
    MusicGroup group;
};
// The tracks in the player's order.
inline constexpr GameMusicTrack kGameMusicTracks[] = {
    {"music_out.ogg", kMenuMusic}, {"drift_sector.ogg", kPlayMusic}, {"ion_wake.ogg", kPlayMusic},
    {"red_giant.ogg", kPlayMusic}, {"last_light.ogg", kPlayMusic},
};
