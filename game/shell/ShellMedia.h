// ShellMedia: where the game's media are and the numbers the game gives
// them: the media folders and archive, the twenty screen forms in load order
// and the twenty-seven sounds by index. Every screen and every entity names
// a form or a sound by these constants.
#pragma once

class MediaArchive;

inline constexpr const char* kGameMediaFolder = "Testing\\Vantrel\\Media";
inline constexpr const char* kGameScenesFolder = "Testing\\Vantrel\\Media\\Scenes";
inline constexpr const char* kGameArchiveName = "VTMedia.kzf";

// The game's media archive when one is open, else null: the media are then
// read from the folders alone.
MediaArchive* GameArchive();

// The screen forms, in load order (DFGame::GetForm).
enum GameForm : int {
    kFormSplashScreen = 0,
    kFormMainMenu,
    kFormProfileCreate,
    kFormProfileSelect,
    kFormAchievements,
    kFormOptionsVideo,
    kFormOptionsAudio,
    kFormOptionsCredits,
    kFormCampaignMenu,
    kFormChallengeMenu,
    kFormControls,
    kFormDlgPause,
    kFormInGame,
    kFormPostCampaign,
    kFormPostChallenge,
    kFormJITT,
    kFormCredits,
    kFormStory,
    kFormDlgOK,
    kFormDlgYesNo,
    kFormCount
};

// The sounds by index (DFGame::PlaySound).
enum GameSound : int {
    kSoundMenuBeep = 0,
    kSoundMenuWrong,
    kSoundExplosion,
    kSoundExplosionMedium,
    kSoundExplosionSmall,
    kSoundExplosionVerySmall,
    kSoundHit,
    kSoundEnemyThrust,
    kSoundShipThrust,
    kSoundShipPoints,
    kSoundShipCharge,
    kSoundShipChargeLoad,
    kSoundShipChargeFire,
    kSoundShipBullet,
    kSoundShipMissile,
    kSoundShipSidewinder,
    kSoundShipLaser,
    kSoundUpgradeSuccess,
    kSoundUpgradeFail,
    kSoundShipUpdate,
    kSoundShipRespawn,
    kSoundShipRespawnBig,
    kSoundNewHighScore,
    kSoundEnemyBullet,
    kSoundEnemyMissile,
    kSoundEnemySidewinder,
    kSoundLaserTurret,
    kSoundCount
};
