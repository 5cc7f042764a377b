// StatusMessages: the messages the world and the level announce on the
// head-up display. The level's name and the hi-score line are made from the
// game; the others are the lines of the status text table, in its order.
#pragma once

enum StatusMessage : int {
    kStatusLevelName = 0,
    kStatusHiScore,
    kStatusGameOver,
    kStatusNewHiScore,
    kStatusLaunchPrompt,  // click to launch the next ship
    kStatusExtraLife,
    kStatusExtraBomb,
    kStatusWeaponUpgrade,
    kStatusLastWave,  // no more waves come
    kStatusMessageCount
};
