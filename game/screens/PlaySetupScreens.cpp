#include "game/screens/PlaySetupScreens.h"

#include <algorithm>
#include <cstdio>

#include "core/Random.h"
#include "game/levels/DFLevel.h"
#include "game/screens/FieldHandOver.h"
#include "game/screens/ScreenSupport.h"
#include "game/screens/SplashAndDialogs.h"
#include "game/screens/Tooltips.h"
#include "game/shell/DFGame.h"
#include "game/shell/DFProfile.h"
#include "game/world/DFWorld.h"
#include "game/world/LevelLaunch.h"
#include "scene/SceneHost.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"
#include "ui/UILabel.h"
#include "ui/UIPicture.h"

namespace {
// "pcHighlight" of uiCampaignMenu, found at binding.
UIBaseControl* g_highlight = nullptr;

const D3DXVECTOR3 kNormalColour{0.65f, 0.75f, 1.0f};
const D3DXVECTOR3 kCurrentColour{1.0f, 0.0f, 0.0f};
const D3DXVECTOR3 kCompletedColour{0.45f, 0.55f, 0.8f};
constexpr int kMissionCount = 30;
constexpr int kTableRows = 10;
const D3DXVECTOR2 kHighlightOffset{14.0f, 18.0f};
// The questions of uiDlgYesNo these screens ask.
constexpr int kQuestionContinue = 3;
constexpr int kQuestionChallengeOverCampaign = 4;
constexpr int kQuestionCampaignOverChallenge = 5;
constexpr float kOfferDelay = 0.5f;

void PlaceHighlight(const UIBaseControl* on)
{
    const D3DXVECTOR2 at = on->GetPosition();
    g_highlight->SetPosition(at.x - kHighlightOffset.x, at.y - kHighlightOffset.y);
}

// The common part of the three show handlers: the skip-controls tick, the
// empty tooltip, the labels typed out.
void ShowSetupScreen(UIForm* form)
{
    const DFGame* game = Screens(form).shell;
    const DFProfile* profile = game ? game->GetCurrentProfile() : nullptr;
    if (UIBaseControl* tick = form->FindControl("pcOption"); tick && profile) {
        const bool skip = !profile->GetShowControls();
        tick->SetVisible(skip, skip, true);
    }
    RevealScreenLabels(form);
}

// The continue question, when the current player saved a game of that mode.
void OfferSavedGame(const ScreenContext& screens, int mode)
{
    const DFGame* game = screens.shell;
    const DFProfile* profile = game ? game->GetCurrentProfile() : nullptr;
    if (!profile || !profile->GetSnapshot() || profile->GetSavedMode() != mode) return;
    g_YesNoRequest = YesNoRequest{ContinueSavedGame, ResumeGame, 0, kQuestionContinue};
    if (UIForm* dialog = ShellForm(screens, kFormDlgYesNo)) dialog->ShowDelayed(true, kOfferDelay, true, false);
}

// The screen hides (a launch, Back, the story): the offer still on its way
// goes with it. Shown later it would stand over play or another screen, and
// its "Yes" would load the saved game over a game just launched.
void DropWaitingOffer(UIForm* form)
{
    UIForm* dialog = ShellForm(Screens(form), kFormDlgYesNo);
    if (dialog && g_UIFormManager && g_YesNoRequest.onYes == ContinueSavedGame)
        g_UIFormManager->CancelQueuedShows(dialog);
}

// Play begins: the display, the sounds at full volume, the game of the
// shell's mode.
void StartPlay(const ScreenContext& screens, bool trimChallenge)
{
    DFGame* game = screens.shell;
    if (!game) return;
    // The pilot's game from here on: the display shows what such a game
    // shows (a challenge's best to beat).
    HandOverField(screens, FieldChange::kLaunch);
    if (UIForm* inGame = game->GetForm(kFormInGame)) inGame->Show(true, false, false);
    game->SetSoundMasterVolume(1.0f);
    if (DFWorld* world = screens.world) LaunchSelectedGame(game, world, trimChallenge);
}

// The launch buttons: play at once, or the controls screen first while the
// player asks for it.
void LaunchNow(UIForm* form, int mode)
{
    const ScreenContext& screens = Screens(form);
    form->Show(false, false, false);
    PlayScreenSound(screens);
    DFGame* game = screens.shell;
    if (!game) return;
    game->SetGameMode(mode);
    const DFProfile* profile = game->GetCurrentProfile();
    if (profile && profile->GetShowControls()) {
        if (UIForm* controls = game->GetForm(kFormControls)) controls->Show(true, false, false);
        return;
    }
    StartPlay(screens, true);
}

// "Yes" to the question below: the launch goes on from the screen of the
// request's mode.
void LaunchOverSavedGame(UIForm* dialog)
{
    const int mode = g_YesNoRequest.argument;
    if (UIForm* setup = ShellForm(Screens(dialog), mode == kGameChallenge ? kFormChallengeMenu : kFormCampaignMenu))
        LaunchNow(setup, mode);
}

// The profile keeps one unfinished game: a game of the other mode would
// replace the saved one when it is saved, lost or ended, so the player is
// asked first. "No" leaves everything as it was, the screen included.
void Launch(UIForm* form, int mode)
{
    const ScreenContext& screens = Screens(form);
    const DFProfile* profile = screens.shell ? screens.shell->GetCurrentProfile() : nullptr;
    UIForm* dialog = ShellForm(screens, kFormDlgYesNo);
    if (profile && profile->GetSnapshot() && profile->GetSavedMode() != mode && dialog) {
        const int question = mode == kGameChallenge ? kQuestionChallengeOverCampaign : kQuestionCampaignOverChallenge;
        g_YesNoRequest = YesNoRequest{LaunchOverSavedGame, nullptr, mode, question};
        dialog->Show(true, true, false);
        PlayScreenSound(screens);
        return;
    }
    LaunchNow(form, mode);
}

void SetRowColour(UIBaseControl* a, UIBaseControl* b, bool current)
{
    a->SetColor(current ? kCurrentColour : kNormalColour);
    if (b) b->SetColor(current ? kCurrentColour : kNormalColour);
}
}  // namespace

void BindCampaignMenu(UIForm* form)
{
    BindTooltips(form);
    g_highlight = nullptr;
    if (!form) return;
    // The highlight goes with its form.
    form->SetCallback([](UIForm*) { g_highlight = nullptr; }, kUIFormDestroyed);
    form->SetCallback(CampaignMenuShow, kUIFormShown);
    form->SetCallback(DropWaitingOffer, kUIFormHidden);
    form->SetControlCallback("bnBack", CampaignBack, kUIAction);
    form->SetControlCallback("bnLaunch", CampaignLaunch, kUIAction);
    form->SetControlCallback("lbShowStory", CampaignShowStory, kUIAction);
    form->SetControlCallback("lbShowControls", ToggleShowControls, kUIAction);
    form->SetControlCallback("pcCheckBox", ToggleShowControls, kUIAction);
    char name[32];
    for (int i = 1; i <= kMissionCount; ++i) {
        std::snprintf(name, sizeof name, "pcLevel%.2d", i);
        form->SetControlCallback(name, MissionPicked, kUIAction);
        form->SetControlCallback(name, CampaignLaunch, kUIDoubleClick);
    }
    g_highlight = form->FindControl("pcHighlight");
}

void BindChallengeMenu(UIForm* form)
{
    BindTooltips(form);
    if (!form) return;
    form->SetCallback(ChallengeMenuShow, kUIFormShown);
    form->SetCallback(DropWaitingOffer, kUIFormHidden);
    form->SetControlCallback("bnBack", ChallengeBack, kUIAction);
    form->SetControlCallback("bnLaunch", ChallengeLaunch, kUIAction);
    form->SetControlCallback("lbShowControls", ToggleShowControls, kUIAction);
    form->SetControlCallback("pcCheckBox", ToggleShowControls, kUIAction);
}

void BindControls(UIForm* form)
{
    BindTooltips(form);
    if (!form) return;
    form->SetCallback(ControlsShow, kUIFormShown);
    form->SetControlCallback("bnBack", ControlsBack, kUIAction);
    form->SetControlCallback("bnLaunch", LaunchLevel, kUIAction);
    form->SetControlCallback("lbShowControls", ToggleShowControls, kUIAction);
    form->SetControlCallback("pcCheckBox", ToggleShowControls, kUIAction);
}

bool HiScoreGreater(const HiScoreEntry& a, const HiScoreEntry& b) { return a.score > b.score; }

std::vector<HiScoreEntry> BuildHiScoreTable(const DFGame& game)
{
    std::vector<HiScoreEntry> table;
    for (int row = 0; row < kTableRows; ++row)
        table.emplace_back(game.GetComScoresString(row), 10000 - 1000 * row, nullptr);
    for (int i = 0; i < game.GetProfileCount(); ++i) {
        DFProfile* profile = game.GetProfile(i);
        table.emplace_back(EngineString(profile->GetName()), profile->GetChallengeBest(), profile);
    }
    std::stable_sort(table.begin(), table.end(), HiScoreGreater);
    return table;
}

void ControlsShow(UIForm* form) { ShowSetupScreen(form); }

void ControlsBack(UIForm* form, UIBaseControl*)
{
    SwitchScreen(form, kFormMainMenu);
    PlayScreenSound(Screens(form));
}

void ToggleShowControls(UIForm* form, UIBaseControl*)
{
    const ScreenContext& screens = Screens(form);
    UIBaseControl* tick = form->FindControl("pcOption");
    DFProfile* profile = screens.shell ? screens.shell->GetCurrentProfile() : nullptr;
    if (!tick || !profile) return;
    profile->SetShowControls(!profile->GetShowControls());
    // Ticked means the controls screen is skipped.
    tick->SetVisible(!profile->GetShowControls(), true, true);
    PlayScreenSound(screens);
}

void CampaignMenuShow(UIForm* form)
{
    DFGame* game = Screens(form).shell;
    const DFProfile* profile = game ? game->GetCurrentProfile() : nullptr;
    int selected = 0;
    UIBaseControl* highlighted = nullptr;
    for (int i = 0; i < kMissionCount; ++i) {
        UIBaseControl* picture = form->FindControlF("pcLevel%.2d", i + 1);
        if (!picture) continue;
        const bool unlocked = profile && profile->IsMissionUnlocked(i);
        picture->SetEnabled(unlocked);
        picture->SetColor(profile && profile->IsMissionCompleted(i) ? kCompletedColour : kNormalColour);
        // The highest open mission becomes the selection.
        if (unlocked) {
            selected = i;
            highlighted = picture;
        }
    }
    if (game) game->SetSelectedMission(selected);
    if (highlighted && g_highlight) {
        PlaceHighlight(highlighted);
        g_highlight->StartEffect(g_highlight->GetEffectBits(), 7, false);
    }
    ShowSetupScreen(form);
    OfferSavedGame(Screens(form), kGameCampaign);
}

void CampaignBack(UIForm* form, UIBaseControl*)
{
    SwitchScreen(form, kFormMainMenu);
    PlayScreenSound(Screens(form));
}

void CampaignShowStory(UIForm* form, UIBaseControl*) { SwitchScreen(form, kFormStory); }

void MissionPicked(UIForm* form, UIBaseControl* control)
{
    const ScreenContext& screens = Screens(form);
    if (!control) return;
    const int n = NumberInName(control);
    if (DFGame* game = screens.shell) game->SetSelectedMission(n - 1);
    if (g_highlight) {
        PlaceHighlight(control);
        g_highlight->StartEffect(g_highlight->GetEffectBits(), 0, true);
        g_highlight->StartEffect(g_highlight->GetEffectBits(), 7, false);
    }
    PlayScreenSound(screens);
}

void CampaignLaunch(UIForm* form, UIBaseControl*) { Launch(form, kGameCampaign); }

void ChallengeMenuShow(UIForm* form)
{
    const ScreenContext& screens = Screens(form);
    DFGame* game = screens.shell;
    if (!game) return;
    const std::vector<HiScoreEntry> table = BuildHiScoreTable(*game);
    const DFProfile* current = game->GetCurrentProfile();
    for (int j = 0; j < kTableRows; ++j) {
        char nameLabel[16], scoreLabel[16];
        std::snprintf(nameLabel, sizeof nameLabel, "lbName%.2d", j + 1);
        std::snprintf(scoreLabel, sizeof scoreLabel, "lbScore%.2d", j + 1);
        UILabel* name = FindLabel(form, nameLabel);
        UILabel* score = FindLabel(form, scoreLabel);
        if (!name || !score) continue;
        name->SetText(table[size_t(j)].name.c_str());
        score->SetInteger(table[size_t(j)].score);
        SetRowColour(name, score, current && table[size_t(j)].profile == current);
    }
    // The top score is the one to beat in the next game.
    if (DFWorld* world = screens.world) world->SetHiScore(table[0].score);
    if (UILabel* title = FindLabel(form, "lbTitle")) {
        title->SetText(table[0].name.c_str());
        SetRowColour(title, nullptr, current && table[0].profile == current);
    }
    ShowSetupScreen(form);
    OfferSavedGame(screens, kGameChallenge);
}

void ChallengeBack(UIForm* form, UIBaseControl*)
{
    SwitchScreen(form, kFormMainMenu);
    PlayScreenSound(Screens(form));
}

void ChallengeLaunch(UIForm* form, UIBaseControl*) { Launch(form, kGameChallenge); }

void LaunchLevel(UIForm* form, UIBaseControl*)
{
    if (form) {
        form->Show(false, false, false);
        PlayScreenSound(Screens(form));
    }
    // From the controls screen the challenge keeps every script.
    StartPlay(Screens(form), false);
}

void LaunchSelectedGame(DFGame* game, DFWorld* world, bool trimChallenge)
{
    DFLevel* level = nullptr;
    if (game->GetGameMode() == kGameChallenge) {
        level = MakeChallengeLevel(trimChallenge);
        // The challenge is played over a random mission's scene.
        game->SetSelectedMission(RandomInt(0, kMissionCount - 1));
    } else {
        level = MakeCampaignLevel(game->GetSelectedMission());
    }
    StartLevelPlay(game, world, level, game->GetSelectedMission());
}
