// PostGameScreens: what follows a game: the campaign and challenge results
// (uiPostCampaign, uiPostChallenge) with the achievements earned, the award
// of a won mission and the best challenge score, and the in-game tips form
// (uiJITT), which pauses play until a new click.
#pragma once

#include <vector>

class UIBaseControl;
class UIForm;
struct ScreenContext;

void BindPostCampaign(UIForm* form);
void BindPostChallenge(UIForm* form);
void BindJITT(UIForm* form);

// The selected mission of the current profile is completed and the missions
// next to it open; the node is made first when the profile never had it.
// The profiles are written at once.
void AwardMissionComplete(const ScreenContext& screens);
// The current profile keeps the higher of its best and the world's score;
// the level editor's test is no challenge and leaves the best alone.
void RecordChallengeBest(const ScreenContext& screens);
// The score and the earned achievements' buttons in a row from the first
// button's place, one pixel apart; the rest hidden.
void ShowEarnedAchievements(UIForm* form, const std::vector<int>& earned);

// What a game's report settles as it shows, by the report (kFormPostCampaign
// or kFormPostChallenge): a won mission awarded, the achievements earned
// (returned), a challenge's best recorded and the profiles written, and a
// finished game of the pilot's no longer offered to continue.
std::vector<int> SettleGameOver(const ScreenContext& screens, int report);
// A report on its way (its show queued after the game ended) settles its
// game now, and does not come; nor does the display's hiding before it.
// False when none is on its way.
bool SettleReportOnItsWay(const ScreenContext& screens);

void PostCampaignShow(UIForm* form);
void PostCampaignBack(UIForm* form, UIBaseControl* control);
void PostChallengeShow(UIForm* form);
void PostChallengeBack(UIForm* form, UIBaseControl* control);
void TipShow(UIForm* form);
void TipUpdate(UIForm* form, float dt);
// Whether the last campaign result was a win.
bool WasMissionWon();
