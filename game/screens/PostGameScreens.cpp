/*
 * The result screens settle a finished game as they show. SettleGameOver decides whether a
 * campaign mission was won and awards it, gathers the achievements the world reports, records a
 * challenge best and drops the pilot's saved game. The show handlers then lay out the earned
 * buttons and hand the field over. g_missionWon is the state these share: it is written when a
 * campaign report settles and read later by PostCampaignBack, to pick the credits or the menu, and
 * by WasMissionWon. SettleReportOnItsWay does the same settling for a report whose show is still
 * queued, then cancels that show. The tips form pauses the world while it is up.
 */
#include "game/screens/PostGameScreens.h"

#include <algorithm>
#include <cstdint>

#include "core/GamePad.h"
#include "core/Mouse.h"
#include "effects/CutScene.h"
#include "game/levels/DFLevel.h"
#include "game/screens/FieldHandOver.h"
#include "game/screens/ScreenSupport.h"
#include "game/screens/Tooltips.h"
#include "game/shell/DFGame.h"
#include "game/shell/DFProfile.h"
#include "game/world/DFWorld.h"
#include "scene/Scene.h"
#include "scene/SceneHost.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"
#include "ui/UILabel.h"

namespace {
// Only the campaign branch of SettleGameOver writes this, so after a challenge report it still
// holds the result of the last campaign settled.
bool g_missionWon = false;

// The buttons are bnAchieve01 to bnAchieve10; earned index i belongs to button i + 1.
constexpr int kAchievementButtons = 10;
constexpr int kFailScene = 30;
// A bit of the profile's achievement mask; together with a won mission it sends PostCampaignBack
// to the credits instead of the campaign menu.
constexpr uint32_t kAllMissionsAchievement = 1u << 4;
// The same pad button is consumed when the tip shows and polled by TipUpdate to close it.
constexpr int kPadTipButton = 4;

DFProfile* CurrentProfile(const ScreenContext& screens)
{
    DFGame* game = screens.shell;
    return game ? game->GetCurrentProfile() : nullptr;
}

// A finished game of the pilot's cannot be continued. The level editor's
// test, or its own field, was never the pilot's saved game: the one the
// pilot saved stays.
void DiscardSavedGame(const ScreenContext& screens)
{
    // Attaching a null snapshot is how the profile's saved game is dropped here; without the
    // pilot's game in play the snapshot is left untouched.
    if (!screens.shell || !screens.shell->IsPilotsGameInPlay()) return;
    if (DFProfile* profile = CurrentProfile(screens)) profile->AttachSnapshot(nullptr, true);
}

// The world appends achievement indices for the current profile, which may be null; with no world
// the list comes back empty.
std::vector<int> EvaluateEarned(const ScreenContext& screens)
{
    std::vector<int> earned;
    if (DFWorld* world = screens.world) world->EvaluateAchievements(CurrentProfile(screens), earned);
    return earned;
}
}  // namespace

void BindPostCampaign(UIForm* form)
{
    BindTooltips(form);
    if (!form) return;
    form->SetCallback(PostCampaignShow, kUIFormShown);
    form->SetControlCallback("bnBack", PostCampaignBack, kUIAction);
}

void BindPostChallenge(UIForm* form)
{
    BindTooltips(form);
    if (!form) return;
    form->SetCallback(PostChallengeShow, kUIFormShown);
    form->SetControlCallback("bnBack", PostChallengeBack, kUIAction);
}

void BindJITT(UIForm* form)
{
    if (!form) return;
    form->SetCallback(TipShow, kUIFormShown);
    form->SetUpdateCallback(TipUpdate, kUIFormPerFrame);
}

void AwardMissionComplete(const ScreenContext& screens)
{
    DFGame* game = screens.shell;
    DFProfile* profile = game ? game->GetCurrentProfile() : nullptr;
    if (!profile) return;
    const int mission = game->GetSelectedMission();
    // A selection outside 0..kMissionSceneCount-1 is ignored, and so is a missing profile: nothing
    // is unlocked, flagged or saved.
    if (mission < 0 || mission >= DFGame::kMissionSceneCount) return;
    // A mission the profile never opened (a continued game, a level tried
    // out from the editor) has no node yet.
    if (!profile->IsMissionUnlocked(mission)) profile->SetMissionUnlocked(mission, true);
    game->UnlockAdjacentMissions(mission, profile);
    // Bit 1 of the mission flags marks the mission completed; the OR keeps the other bits already
    // set.
    profile->SetMissionFlags(mission, profile->GetMissionFlags(mission) | 1);
    // Every award is written at once, so the completion survives even if the report is never left.
    game->SaveProgress();
}

void RecordChallengeBest(const ScreenContext& screens)
{
    DFProfile* profile = CurrentProfile(screens);
    const DFWorld* world = screens.world;
    // A non-null profile means screens.shell is set, which is what lets the third test dereference
    // it.
    if (!profile || !world || !screens.shell->IsPilotsGameInPlay()) return;
    // The higher value is kept: best 4200 with score 5100 stores 5100, while best 6000 with score
    // 5100 keeps 6000.
    profile->SetChallengeBest(int32_t(std::max(uint32_t(profile->GetChallengeBest()), world->score)));
}

void ShowEarnedAchievements(UIForm* form, const std::vector<int>& earned)
{
    const ScreenContext& screens = Screens(form);
    const bool any = !earned.empty();
    if (UILabel* score = FindLabel(form, "lbScore"); score && screens.world)
        score->SetInteger(int(screens.world->score));
    for (const char* name : {"lbAchievements", "pcAchievement"})
        if (UIBaseControl* heading = form->FindControl(name)) heading->SetVisible(any, any, true);
    const UIBaseControl* first = form->FindControl("bnAchieve01");
    // Earned buttons are packed left to right from bnAchieve01's place, each step being that
    // button's width plus one pixel. With bnAchieve01 at (100, 200), 40 wide, and earned {2, 5},
    // button 03 goes to x 100 and button 06 to x 141. Without bnAchieve01 every shown button lands
    // at (0, 0).
    D3DXVECTOR2 origin = first ? first->GetPosition() : D3DXVECTOR2{0.0f, 0.0f};
    const D3DXVECTOR2 step = first ? first->GetSize() : D3DXVECTOR2{0.0f, 0.0f};
    for (int i = 0; i < kAchievementButtons; ++i) {
        UIBaseControl* button = form->FindControlF("bnAchieve%.2d", i + 1);
        if (!button) continue;
        if (std::find(earned.begin(), earned.end(), i) == earned.end()) {
            button->SetVisible(false, false, true);
            continue;
        }
        button->SetVisible(true, true, true);
        button->SetPosition(origin.x, origin.y);
        origin.x += step.x + 1.0f;
    }
}

// Any report value other than the two result forms settles nothing and returns an empty list.
std::vector<int> SettleGameOver(const ScreenContext& screens, int report)
{
    std::vector<int> earned;
    if (report == kFormPostCampaign) {
        const DFWorld* world = screens.world;
        const DFLevel* level = world ? world->GetLevel() : nullptr;
        // A game over (no ship, no lives left) is never a win.
        g_missionWon = world && level && (world->GetShip() || world->lives != 0) &&
            level->GetDuration() <= level->GetElapsed() && world->hostileWeight <= 0;
        // The award comes before EvaluateEarned, so achievements are evaluated against a profile
        // that already has this mission completed and its neighbours open.
        if (g_missionWon) AwardMissionComplete(screens);
        earned = EvaluateEarned(screens);
        // The saved game goes last, after the award and achievements have read the profile.
        DiscardSavedGame(screens);
    } else if (report == kFormPostChallenge) {
        earned = EvaluateEarned(screens);
        RecordChallengeBest(screens);
        DiscardSavedGame(screens);
        // In the campaign branch the profiles are written only through AwardMissionComplete, that
        // is, only on a win.
        if (DFGame* game = screens.shell) game->SaveProgress();
    }
    return earned;
}

// Only the first report found queued is settled; the loop returns as soon as one is handled.
bool SettleReportOnItsWay(const ScreenContext& screens)
{
    UIFormManager* manager = g_UIFormManager;
    if (!manager) return false;
    for (int report : {kFormPostCampaign, kFormPostChallenge}) {
        UIForm* form = ShellForm(screens, report);
        if (!form || !manager->IsShowQueued(form)) continue;
        // The earned list is not used here, because no report is shown to lay its buttons out.
        SettleGameOver(screens, report);
        // The report does not come, nor does its taking down of the display.
        manager->CancelQueued(form);
        manager->CancelQueued(ShellForm(screens, kFormInGame));
        return true;
    }
    return false;
}

void PostCampaignShow(UIForm* form)
{
    const ScreenContext& screens = Screens(form);
    DFGame* game = screens.shell;
    DFWorld* world = screens.world;
    // Settling runs before anything below, so g_missionWon is current when the win branch and the
    // later Back are decided.
    ShowEarnedAchievements(form, SettleGameOver(screens, kFormPostCampaign));
    // The ship warps out whether or not the mission was won; the reset and warp scene follow only
    // on a win.
    if (world && world->GetShip()) world->WarpOutShip();
    if (g_missionWon && world) {
        world->Reset(false);
        // The ship leaves on the warp cut scene behind the screen.
        if (Scene* warp = game ? game->GetShipWarpScene() : nullptr; warp && g_SceneHost) {
            g_SceneHost->SetScene(warp, false);
            if (CutSceneSet* cut = warp->GetCutScene())
                cut->Play(g_SceneHost->GetScene() ? g_SceneHost->GetScene()->GetCamera() : nullptr, false, 0);
        }
    }
    HandOverField(screens, FieldChange::kReport);
    RevealScreenLabels(form);
}

void PostCampaignBack(UIForm* form, UIBaseControl*)
{
    const ScreenContext& screens = Screens(form);
    form->Show(false, false, false);
    DFGame* game = screens.shell;
    // The fail scene is set on every Back from the campaign report, win or loss, before the world
    // is reset.
    if (Scene* fail = game ? game->GetScene(kFailScene) : nullptr; fail && g_SceneHost)
        g_SceneHost->SetScene(fail, false);
    if (DFWorld* world = screens.world) world->Reset(false);
    const DFProfile* profile = CurrentProfile(screens);
    const bool finale = g_missionWon && profile && (profile->GetAchievements() & kAllMissionsAchievement);
    // Without a current profile MenuOrFirstPilot opens profile creation instead of the campaign
    // menu.
    if (UIForm* next = finale ? ShellForm(screens, kFormCredits) : MenuOrFirstPilot(screens, kFormCampaignMenu))
        next->Show(true, false, false);
    PlayScreenSound(screens);
}

void PostChallengeShow(UIForm* form)
{
    const ScreenContext& screens = Screens(form);
    ShowEarnedAchievements(form, SettleGameOver(screens, kFormPostChallenge));
    RevealScreenLabels(form);
    HandOverField(screens, FieldChange::kReport);
}

void PostChallengeBack(UIForm* form, UIBaseControl*)
{
    form->Show(false, false, false);
    if (UIForm* next = MenuOrFirstPilot(Screens(form), kFormChallengeMenu)) next->Show(true, false, false);
    PlayScreenSound(Screens(form));
}

void TipShow(UIForm* form)
{
    const ScreenContext& screens = Screens(form);
    // Play stays paused until TipUpdate sees a new press.
    if (DFWorld* world = screens.world) world->SetPaused(true);
    // The click or button that was firing must not close the tip at once.
    if (g_Mouse) g_Mouse->Consume(0);
    if (g_GamePad) g_GamePad->Consume(kPadTipButton);
    PlayScreenSound(screens);
}

void TipUpdate(UIForm* form, float)
{
    const ScreenContext& screens = Screens(form);
    // The per-frame callback can run while the form is not fully shown; only the shown state
    // reacts to input.
    if (form->GetState() != kUIShown) return;
    // The mouse counts only on a new press of button 0; the pad counts only while connected.
    const bool clicked = (g_Mouse && g_Mouse->IsNewPress(0)) ||
        (g_GamePad && g_GamePad->IsConnected() && g_GamePad->IsDown(kPadTipButton, true));
    if (!clicked) return;
    form->Show(false, false, false);
    if (DFWorld* world = screens.world) world->SetPaused(false);
    PlayScreenSound(screens);
}

bool WasMissionWon() { return g_missionWon; }
