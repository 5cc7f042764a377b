// LevelLaunch: how play begins, shared by the play setup screens' launch
// buttons: the campaign mission's level or the challenge level read from the
// game's media, then the world's new game over the mission's scene.
#pragma once

#include <string>

class DFGame;
class DFLevel;
class DFWorld;

// The level file of campaign mission 0..29: "Level01.lvl".."Level30.lvl".
std::string CampaignLevelFile(int mission);
// A new level of the mission, from the game's media folder and archive,
// restarted. A missing file gives an empty level that still plays.
DFLevel* MakeCampaignLevel(int mission);
// The challenge level, its scripts shuffled within each difficulty; with
// limit, only the first d + 1 scripts of each difficulty d below 6 stay in
// play (the challenge screen's launch); restarted.
DFLevel* MakeChallengeLevel(bool limit);
// The world takes the level (owned from here on) and starts a new game with
// the opening asteroids; the mission's scene becomes the host's background
// when it is not already. Whose game it is (the pilot's, for a launch from
// the menus) the caller settles first through the field's hand-over.
void StartLevelPlay(DFGame* game, DFWorld* world, DFLevel* level, int mission);
