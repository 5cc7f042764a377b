/*
 * Runs the in-game display and the pause dialog. BindInGame attaches callbacks to the form. Show
 * then finds the status and progress controls, resets the values last shown, and switches the
 * music to the play group. ShowWorldEvent turns the world's events into label text, counters, the
 * upgrade ladder, tips and the delayed post-game forms. Each frame, InGameHudUpdate counts down
 * the front status message, pulses the blinking upgrade picture, and rewrites the population and
 * track labels only when they change. HudState carries control pointers, the queue of status
 * messages and durations, and the blink state between these calls; pointers are dropped when the
 * form is destroyed.
 */
#include "game/screens/InGameHud.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/MusicPlayer.h"
#include "audio/StreamingSound.h"
#include "core/FilePath.h"

#include "game/levels/DFLevel.h"
#include "game/screens/ScreenSupport.h"
#include "game/screens/SplashAndDialogs.h"
#include "game/shell/DFGame.h"
#include "game/shell/ShellMediaFiles.h"
#include "game/world/DFWorld.h"
#include "ui/UIForm.h"
#include "ui/UILabel.h"
#include "ui/UIPicture.h"
#include "ui/UISlider.h"

namespace {

constexpr float kStatusRevealInterval = 0.05f;

// The caller keeps this message at the front of the queue. Its duration becomes statusTimeLeft,
// which the update counts down and feeds to the label as alpha.
void ShowFrontMessage(const ScreenContext& screens, int index, float seconds)
{
    HudState& hud = *screens.hud;
    char text[256];
    FormatStatusMessage(screens, index, text);
    hud.statusLabel->SetText(text, false);
    hud.statusLabel->StartReveal(kStatusRevealInterval);
    hud.statusLabel->SetAlpha(1.0f);
    hud.statusTimeLeft = seconds;
}
}  // namespace

namespace {
// Declared ahead here so that the per-frame update and the upgrade functions above its definition
// can call it.
UIBaseControl* UpgradePicture(UIForm* form, int level);

constexpr float kMusicFade = 5.0f;
// The blink phase wraps at a full turn, so the cosine stays continuous and the float never grows
// without bound.
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

namespace {
// The texts the display and the tips change while the game plays get their
// room before it starts: the status line and the track title (made in
// buffers of 256) and the longest tip; so does the queue of status messages.
void ReservePlayTexts(UIForm* inGame, const ScreenContext& screens)
{
    for (const char* name : {"lbStatus", "lbMusicLabel"})
        if (UILabel* label = FindLabel(inGame, name)) label->ReserveText(255);
    const DFGame* game = screens.shell;
    if (UILabel* tip = FindLabel(ShellForm(screens, kFormJITT), "lbMessage"); tip && game) {
        size_t longest = 0;
        for (int i = 0; i < game->GetTipCount(); ++i) longest = std::max(longest, game->GetTipText(i).size());
        tip->ReserveText(longest);
    }
    if (HudState* hud = screens.hud) {
        // 32 is only room reserved ahead; the queue can still grow past it.
        hud->messages.reserve(32);
        hud->durations.reserve(32);
    }
}

// The display's pointers name controls of one loaded uiInGame: they go with
// it, so that a form loaded anew (another shell) never meets stale ones.
void ForgetHudControls(UIForm* form)
{
    // This runs both when binding and when the form is destroyed. The -1 values mean nothing is
    // blinking and force the next update to rewrite the population.
    HudState* hud = Screens(form).hud;
    if (!hud) return;
    hud->statusLabel = nullptr;
    hud->progressPicture = nullptr;
    hud->populationLabel = nullptr;
    hud->musicLabel = nullptr;
    hud->blinkingLevel = -1;
    hud->shownPopulation = -1;
}

// The weapon progress bar, for the score last announced: the share of the
// way from the last upgrade threshold to the next that the score has come
// (none at the top of the ladder), the picture's fill shrinking as it nears
// the next.
void DrawUpgradeProgress(const ScreenContext& screens)
{
    const HudState* hud = screens.hud;
    const DFWorld* world = screens.world;
    if (!hud || !hud->progressPicture || !world || hud->score < 0) return;
    float f = 0.0f;
    // Worked example: last 1000, next 2000, score 1500 gives done 500, span 1000, f 0.5 and fill
    // 0.5. At score 2500, f clamps to 1 and the fill is 0. At level 13, f stays 0 and the fill
    // stays full.
    if (world->upgradeLevel != 13) {
        // Unsigned differences, as the thresholds are.
        const uint32_t done = uint32_t(hud->score) - world->lastUpgradeScore;
        const uint32_t span = world->nextUpgradeScore - world->lastUpgradeScore;
        f = span ? float(done) / float(span) : 1.0f;
    }
    if (f > 1.0f) f = 1.0f;
    hud->progressPicture->SetFillDirection(1);
    hud->progressPicture->SetFill(1.0f - f);
}
}  // namespace

void BindInGame(UIForm* form)
{
    // Pointers into an earlier uiInGame are cleared before binding. The destroyed callback clears
    // them again when this form goes.
    ForgetHudControls(form);
    if (!form) return;
    form->SetCallback(ForgetHudControls, kUIFormDestroyed);
    form->SetCallback(InGameShow, kUIFormShown);
    form->SetCallback(InGameHide, kUIFormHidden);
    form->SetUpdateCallback(InGameHudUpdate, kUIFormPerFrame);
    form->SetControlCallback("slMusicVolume", MusicVolumeChanged, kUIValueChanged);
    form->SetControlCallback("pcMusicNext", MusicNextClicked, kUIAction);
    // Population and music labels are found once, at bind. The status and progress controls are
    // looked up again at each show.
    if (HudState* hud = Screens(form).hud) {
        hud->populationLabel = FindLabel(form, "lbPopulation");
        hud->musicLabel = FindLabel(form, "lbMusicLabel");
    }
}

void BindDlgPause(UIForm* form)
{
    if (!form) return;
    form->SetControlCallback("lbExit", PauseExit, kUIAction);
    form->SetControlCallback("lbResume", PauseResume, kUIAction);
    // lbExit and lbResume each carry two callbacks, one for action and one for mouse enter.
    form->SetControlCallback("lbExit", PlayHoverSound, kUIMouseEnter);
    form->SetControlCallback("lbResume", PlayHoverSound, kUIMouseEnter);
}

void InGameShow(UIForm* form)
{
    DFGame* game = Screens(form).shell;
    // A pilot's challenge shows the best to beat, other games their
    // progress: only a pilot's game keeps a record, and the level editor's
    // test none, whatever mode was played before it.
    const bool challenge = game && game->GetGameMode() == kGameChallenge && game->IsPilotsGameInPlay();
    form->SetGroupVisible(2, !challenge, !challenge);
    form->SetGroupVisible(3, challenge, challenge);
    form->SetFocus(nullptr);
    HudState* hud = Screens(form).hud;
    if (hud) {
        hud->statusLabel = FindLabel(form, "lbStatus");
        hud->progressPicture = FindPicture(form, "pcWeaponProgress");
        // Resetting the shown values makes the first update rewrite the labels.
        hud->shownPopulation = -1;
        hud->musicText[0] = '\0';
        hud->blinkingLevel = -1;
        hud->blinkPhase = 0.0f;
        hud->tipBehindDialog = false;
    }
    ReservePlayTexts(form, Screens(form));
    UpdateLivesDisplay(form);
    UpdateBombsDisplay(form);
    RefreshUpgradeDisplay(form);
    if (UILabel* progress = FindLabel(form, "lbProgress")) progress->SetText("");
    UIBaseControl* slider = form->FindControl("slMusicVolume");
    if (slider && slider->GetType() == kUISlider && game)
        static_cast<UISlider*>(slider)->SetValue(game->GetSettings().musicVolume, false);
    // Group 6 holds the multiplier, which ShowMultiplier shows again once a multiplier above 1
    // arrives.
    form->SetGroupVisible(6, false, false);
    if (game) game->SetPlaying(true);
    if (g_MusicPlayer) {
        g_MusicPlayer->SetShuffle(true);
        g_MusicPlayer->SetGroup(kPlayMusic);
        g_MusicPlayer->Next(kMusicFade);
        if (hud && hud->musicLabel) hud->musicLabel->SetVisible(false, false, true);
        // Recording the track started here means the update does not announce it as a change.
        if (hud) hud->shownTrack = g_MusicPlayer->GetCurrentIndex();
    }
}

void InGameHide(UIForm* form)
{
    if (DFGame* game = Screens(form).shell) game->SetPlaying(false);
    // The track's title goes with the display, not after it.
    if (HudState* hud = Screens(form).hud; hud && hud->musicLabel) hud->musicLabel->ClearEffects();
    if (g_MusicPlayer) {
        g_MusicPlayer->SetGroup(kMenuMusic);
        g_MusicPlayer->Next(kMusicFade);
    }
}

void InGameHudUpdate(UIForm* form, float dt)
{
    const ScreenContext& screens = Screens(form);
    if (!screens.hud) return;
    HudState& hud = *screens.hud;
    const DFWorld* world = screens.world;
    UILabel* status = hud.statusLabel;
    // The countdown runs only while the label is shown and not yet faded. Once the queue empties
    // and alpha reaches 0, it stops.
    if (status && status->GetHiddenCount() == 0 && status->GetAlpha() != 0.0f) {
        hud.statusTimeLeft -= dt;
        if (hud.statusTimeLeft <= 0.0f) {
            hud.statusTimeLeft = 0.0f;
            // The front entry is the message on screen. It leaves the queue only when its time is
            // up, and the next one then takes its place.
            if (!hud.messages.empty()) {
                hud.messages.erase(hud.messages.begin());
                hud.durations.erase(hud.durations.begin());
            }
            if (!hud.messages.empty()) ShowFrontMessage(screens, hud.messages.front(), hud.durations.front());
        }
        // The last second of each message fades it out.
        status->SetAlpha(hud.statusTimeLeft);
    }
    if (UIBaseControl* blinking = hud.blinkingLevel >= 0 ? UpgradePicture(form, hud.blinkingLevel) : nullptr) {
        // The phase advances 3 radians a second, so one blink lasts about 2.1 s and alpha swings
        // between 0.25 and 1.0.
        hud.blinkPhase += 3.0f * dt;
        if (hud.blinkPhase >= kTwoPi) hud.blinkPhase -= kTwoPi;
        blinking->SetAlpha(std::cos(hud.blinkPhase) * 0.375f + 0.625f);
    }
    // Labels change only when their text does: a steady frame allocates nothing.
    if (hud.populationLabel && world && world->hostileWeight != hud.shownPopulation) {
        hud.shownPopulation = world->hostileWeight;
        hud.populationLabel->SetInteger(world->hostileWeight);
    }
    if (!g_MusicPlayer) return;
    if (hud.musicLabel && hud.musicLabel->IsEffectKindRunning(1)) {
        StreamingSound* stream = g_MusicPlayer->GetStream();
        // Whole seconds of playback: 125 prints as "2:05" by way of %.2d.
        const int secs = stream ? int(stream->GetPosition()) : 0;
        const FilePath* track = g_MusicPlayer->GetTrack(g_MusicPlayer->GetCurrentIndex());
        char text[sizeof hud.musicText];
        std::snprintf(text, sizeof text, "%s [%d:%.2d]", track ? track->GetFileName() : "", secs / 60, secs % 60);
        // The label is rewritten only when the printed text changes, which happens at most once a
        // second.
        if (std::strcmp(text, hud.musicText) != 0) {
            std::memcpy(hud.musicText, text, sizeof text);
            hud.musicLabel->SetText(hud.musicText);
        }
    }
    if (g_MusicPlayer->GetCurrentIndex() != hud.shownTrack) {
        hud.shownTrack = g_MusicPlayer->GetCurrentIndex();
        // Hiding plays the label's outro, during which the title shows; a
        // display on its way out announces nothing.
        if (hud.musicLabel && form->GetState() != kUIHiding) hud.musicLabel->SetVisible(false, true, true);
    }
}

void MusicVolumeChanged(UIForm* form, UIBaseControl* control)
{
    DFGame* game = Screens(form).shell;
    const float v = SliderVolume(control);
    // A negative value from SliderVolume, or the lack of a game, changes nothing, not even the
    // player's volume.
    if (v < 0.0f || !game) return;
    if (g_MusicPlayer) g_MusicPlayer->SetVolume(v);
    game->GetSettings().musicVolume = v;
}

void MusicNextClicked(UIForm*, UIBaseControl*)
{
    // A zero fade switches the track at once.
    if (g_MusicPlayer) g_MusicPlayer->Next(0.0f);
}

void PauseResume(UIForm* form, UIBaseControl*)
{
    const ScreenContext& screens = Screens(form);
    form->Show(false, false, false);
    // A tip that was hidden behind the pause dialog comes back instead. The world is not resumed
    // and no sound plays here.
    if (BringTipBack(screens)) return;
    if (DFWorld* world = screens.world) world->Resume();
    PlayScreenSound(screens);
}

void HideTipBehindDialog(const ScreenContext& screens)
{
    UIForm* tip = ShellForm(screens, kFormJITT);
    HudState* hud = screens.hud;
    if (!tip || !hud || !tip->IsVisible()) return;
    tip->Show(false, false, true);
    // The flag records that the tip should return when the dialog closes.
    hud->tipBehindDialog = true;
}

bool BringTipBack(const ScreenContext& screens)
{
    UIForm* tip = ShellForm(screens, kFormJITT);
    HudState* hud = screens.hud;
    if (!tip || !hud || !hud->tipBehindDialog) return false;
    // The flag is cleared before showing, so a tip comes back only once.
    hud->tipBehindDialog = false;
    tip->Show(true, true, true);
    return true;
}

void PauseExit(UIForm* form, UIBaseControl*)
{
    const ScreenContext& screens = Screens(form);
    // Leaving the game takes a tip hidden behind the pause screen with it.
    if (HudState* hud = screens.hud) hud->tipBehindDialog = false;
    form->Show(false, false, false);
    if (UIForm* inGame = ShellForm(screens, kFormInGame)) inGame->Show(false, false, false);
    // Both forms are hidden before the save-and-exit question is asked.
    AskSaveAndExit(screens);
    PlayScreenSound(screens);
}

namespace {

// Up to three as pictures, more as a number with no pictures.
void ShowCount(UIForm* form, int32_t n, const char* pictures, const char* label)
{
    if (!form) return;
    // Pictures stand for 1 to 3 only. For n=2, pictures 1 and 2 are enabled; for n=5, all are
    // disabled and the label shows 5; for n=0, everything is off.
    for (int i = 1; i <= 3; ++i)
        if (UIBaseControl* picture = form->FindControlF(pictures, i)) picture->SetEnabled(n >= i && n <= 3);
    UIBaseControl* control = form->FindControl(label);
    if (!control || control->GetType() != kUILabel) return;
    static_cast<UILabel*>(control)->SetInteger(n);
    control->SetVisible(n > 3, false, true);
}

// The upgrade picture of a level 0..12 ("pcUpgrade%d" for every third
// level, "pcUpgrade%dB%d" between them); null when the form has none.
UIBaseControl* UpgradePicture(UIForm* form, int level)
{
    char name[32];
    // Level 7 gives j=3, k=1, so "pcUpgrade3B1"; level 6 gives "pcUpgrade3".
    const int j = level / 3 + 1, k = level % 3;
    if (k == 0)
        std::snprintf(name, sizeof name, "pcUpgrade%d", j);
    else
        std::snprintf(name, sizeof name, "pcUpgrade%dB%d", j, k);
    return form->FindControl(name);
}
}  // namespace

void UpdateLivesDisplay(UIForm* form)
{
    if (const DFWorld* world = Screens(form).world) ShowCount(form, world->lives, "pcLife%d", "lbLives");
}

void UpdateBombsDisplay(UIForm* form)
{
    if (const DFWorld* world = Screens(form).world) ShowCount(form, world->bombs, "pcBomb%d", "lbBombs");
}

void RefreshUpgradeDisplay(UIForm* form)
{
    const ScreenContext& screens = Screens(form);
    const DFWorld* world = screens.world;
    if (!form || !world || !screens.hud) return;
    const int level = world->upgradeLevel;
    UpdateUpgradeDisplay(form, level);
    // Every picture up to the current level is enabled at full alpha, the blinking one included.
    // The per-frame blink sets that one's alpha again.
    for (int step = 0; step <= 12; ++step) {
        if (UIBaseControl* picture = UpgradePicture(form, step)) {
            picture->SetEnabled(level >= step);
            picture->SetAlpha(1.0f);
        }
    }
    // Progress is drawn after UpdateUpgradeDisplay has reset the fill to full, so it ends up
    // showing the score's share.
    DrawUpgradeProgress(screens);
}

void UpdateUpgradeDisplay(UIForm* form, int level)
{
    HudState* state = Screens(form).hud;
    if (!form || !state) return;
    HudState& hud = *state;
    // Kept as a level, not a control: the forms may be loaded anew.
    auto blinking = [form, &hud] { return hud.blinkingLevel >= 0 ? UpgradePicture(form, hud.blinkingLevel) : nullptr; };
    // The picture that was blinking is returned to a steady, full-alpha state.
    if (UIBaseControl* previous = blinking()) {
        previous->SetEnabled(true);
        previous->SetAlpha(1.0f);
    }
    // 13 stops the blinking. Any other value outside 0..12 keeps the previous level, which is then
    // dimmed again.
    if (level >= 0 && level <= 12)
        hud.blinkingLevel = level;
    else if (level == 13)
        hud.blinkingLevel = -1;
    if (UIBaseControl* now = blinking()) {
        now->SetEnabled(true);
        now->SetAlpha(0.5f);
    }
    if (hud.progressPicture) hud.progressPicture->SetFill(1.0f);
}

int GetBlinkingUpgradeLevel(const ScreenContext& screens) { return screens.hud ? screens.hud->blinkingLevel : -1; }

void ShowStatusMessage(const ScreenContext& screens, int index, float seconds)
{
    if (!screens.hud) return;
    HudState& hud = *screens.hud;
    // A message shows at once only when nothing is queued and the status label exists. Otherwise
    // it waits behind the front message.
    if (hud.statusLabel && hud.messages.empty()) ShowFrontMessage(screens, index, seconds);
    hud.messages.push_back(index);
    hud.durations.push_back(seconds);
}

void ClearStatusMessages(const ScreenContext& screens)
{
    if (!screens.hud) return;
    HudState& hud = *screens.hud;
    // The label itself is left alone: a message already on screen keeps counting down, and the
    // erase on an empty queue is skipped.
    hud.messages.clear();
    hud.durations.clear();
}

const std::vector<int>& GetStatusMessageQueue(const HudState& hud) { return hud.messages; }

const std::vector<float>& GetStatusDurationQueue(const HudState& hud) { return hud.durations; }

void FormatStatusMessage(const ScreenContext& screens, int index, char (&out)[256])
{
    out[0] = '\0';
    const DFGame* game = screens.shell;
    const DFWorld* world = screens.world;
    const DFLevel* level = world ? world->GetLevel() : nullptr;
    if (index == kStatusLevelName) {
        if (level) std::snprintf(out, sizeof out, "%s", level->name.c_str());
    } else if (index == kStatusHiScore) {
        if (!game || !world) return;
        // The larger of the two, compared as the unsigned scores they are.
        const uint32_t best = std::max(uint32_t(world->hiScore), level ? uint32_t(level->hiScore) : 0u);
        std::snprintf(out, sizeof out, "%s %d", game->GetStatusString(0).c_str(), int(best));
    } else if (index > kStatusHiScore && index < kStatusMessageCount) {
        // Indices after the high score take the status string one below their own index.
        if (game) std::snprintf(out, sizeof out, "%s", game->GetStatusString(index - 1).c_str());
    }
}

namespace {
// Returns null when the world has no game.
UIForm* WorldForm(const DFWorld& world, int index) { return world.game ? world.game->GetForm(index) : nullptr; }

// The tip's text on the tips form, with its picture playing its effect;
// false when the form has no message label.
bool ShowTip(const DFWorld& world, int tip)
{
    const DFGame* game = world.game;
    UIForm* tips = WorldForm(world, kFormJITT);
    UIBaseControl* control = tips ? tips->FindControl("lbMessage") : nullptr;
    if (!control || control->GetType() != kUILabel) return false;
    // game is non-null here, because the tips form was obtained from it.
    static_cast<UILabel*>(control)->SetText(game->GetTipText(tip).c_str());
    tips->Show(true, true, false);
    tips->SetGroupVisible(1, false, false);
    if (UIPicture* picture = game->GetTipPicture(tip)) {
        picture->SetVisible(true, true, true);
        // The tip's effect number sits in the four-bit field of kind 7.
        picture->StartEffect(uint32_t(game->GetTipEffect(tip)) << 28, 7, false);
    }
    return true;
}

bool ShowMultiplier(UIForm* inGame, int32_t multiplier)
{
    UILabel* label = FindLabel(inGame, "lbMultiplier");
    if (!label) return false;
    if (multiplier > 1) {
        char text[32];
        std::snprintf(text, sizeof text, "%dx", int(multiplier));
        label->SetText(text);
        inGame->SetGroupVisible(6, true, true);
    } else if (label->IsVisible()) {
        inGame->SetGroupVisible(6, false, true);
    }
    return true;
}
}  // namespace

bool ShowWorldEvent(DFWorld& world, const WorldEvent& event)
{
    UIForm* inGame = WorldForm(world, kFormInGame);
    switch (event.kind) {
    case kEventStatusCleared: ClearStatusMessages(Screens(inGame)); return true;
    case kEventStatus: ShowStatusMessage(Screens(inGame), event.value, event.seconds); return true;
    case kEventScore:
        if (HudState* hud = Screens(inGame).hud) {
            // The world's score is unsigned; the event carries its bits.
            hud->score = int64_t(uint32_t(event.value));
            DrawUpgradeProgress(Screens(inGame));
        }
        // The score event then also writes lbScore, in the shared code below.
        [[fallthrough]];
    case kEventHiScore: {
        UILabel* label = FindLabel(inGame, event.kind == kEventScore ? "lbScore" : "lbHiScore");
        if (label) label->SetInteger(event.value);
        return label != nullptr;
    }
    case kEventMultiplier: return ShowMultiplier(inGame, event.value);
    case kEventProgress: {
        UILabel* label = FindLabel(inGame, "lbProgress");
        // Progress shows as a row of dashes: 4 gives "----".
        if (label) label->SetText(std::string(size_t(event.value), '-').c_str());
        return label != nullptr;
    }
    case kEventLives: UpdateLivesDisplay(inGame); return true;
    case kEventBombs: UpdateBombsDisplay(inGame); return true;
    case kEventUpgrade: UpdateUpgradeDisplay(inGame, event.value); return true;
    case kEventUpgradeRefresh: RefreshUpgradeDisplay(inGame); return true;
    case kEventTip: return ShowTip(world, event.value);
    case kEventPaused:
        // The tip is hidden before the pause dialog shows; PauseResume brings it back.
        HideTipBehindDialog(Screens(inGame));
        if (UIForm* pause = WorldForm(world, kFormDlgPause)) pause->Show(true, true, false);
        return true;
    case kEventGameOver: {
        // The display fades out after 3 s and the post-game form appears after 5 s. A campaign
        // game gets the campaign form, every other mode the challenge form.
        if (inGame) inGame->ShowDelayed(false, 3.0f, false, false);
        const bool campaign = world.game && world.game->GetGameMode() == kGameCampaign;
        if (UIForm* post = WorldForm(world, campaign ? kFormPostCampaign : kFormPostChallenge))
            post->ShowDelayed(true, 5.0f, false, false);
        return true;
    }
    case kEventMissionWon:
        if (inGame) inGame->Show(false, false, false);
        // A won mission hides the display at once and shows the campaign report after 1 s.
        if (UIForm* post = WorldForm(world, kFormPostCampaign)) post->ShowDelayed(true, 1.0f, false, false);
        return true;
    }
    // An event kind with no case returns false.
    return false;
}
