// PlaySetupScreens: the screens before play: the campaign's mission map
// (uiCampaignMenu), the challenge's score table (uiChallengeMenu) and the
// controls screen (uiControls). Their binding functions run when the shell
// loads the forms. Every launch, from either screen or from the controls
// screen, goes through one setup per mode (LaunchSelectedGame). The launch
// buttons ask first when the current profile holds a saved game of the other
// mode, which the new game would replace; "No" leaves it untouched. The offer
// to continue a saved game of the screen's own mode comes half a second after
// the screen opens, unless the screen was left (or play launched) before.
#pragma once

#include <cstdint>
#include <vector>

#include "core/EngineString.h"

class DFGame;
class DFProfile;
class DFWorld;
class UIBaseControl;
class UIForm;

void BindCampaignMenu(UIForm* form);
void BindChallengeMenu(UIForm* form);
void BindControls(UIForm* form);

// One row of the challenge's score table; the ten default rows have no profile.
struct HiScoreEntry {
    HiScoreEntry(EngineString name_, int32_t score_, DFProfile* profile_)
        : name(std::move(name_)), score(score_), profile(profile_)
    {}
    EngineString name;
    int32_t score = 0;
    DFProfile* profile = nullptr;
};
bool HiScoreGreater(const HiScoreEntry& a, const HiScoreEntry& b);
// The ten default rows, then every profile in list order, sorted by score
// with ties kept in that order (a default row before a profile).
std::vector<HiScoreEntry> BuildHiScoreTable(const DFGame& game);

// The handlers.
void ControlsShow(UIForm* form);
void ControlsBack(UIForm* form, UIBaseControl* control);
void ToggleShowControls(UIForm* form, UIBaseControl* control);
void CampaignMenuShow(UIForm* form);
void CampaignBack(UIForm* form, UIBaseControl* control);
void CampaignShowStory(UIForm* form, UIBaseControl* control);
void MissionPicked(UIForm* form, UIBaseControl* control);
void CampaignLaunch(UIForm* form, UIBaseControl* control);
void ChallengeMenuShow(UIForm* form);
void ChallengeBack(UIForm* form, UIBaseControl* control);
void ChallengeLaunch(UIForm* form, UIBaseControl* control);
// The controls screen's launch: the game of the mode the shell holds; the
// challenge launched from here keeps every script of every difficulty.
void LaunchLevel(UIForm* form, UIBaseControl* control);

// The one setup of play for the shell's mode: the level (the selected
// mission's, or the challenge over a random mission's scene, trimmed to 1..6
// scripts of difficulties 0..5 when asked), the world's new game, the scene.
void LaunchSelectedGame(DFGame* game, DFWorld* world, bool trimChallenge);
