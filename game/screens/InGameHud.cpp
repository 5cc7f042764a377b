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
#include "game/world/DFWorld.h"
#include "ui/UIForm.h"
#include "ui/UILabel.h"
#include "ui/UIPicture.h"
#include "ui/UISlider.h"

namespace {
// The display exists once: its state is the program's, built before start-up.
struct HudState {
    std::vector<int> messages;  // the front one is on screen
    std::vector<float> durations;  // parallel to messages
    UILabel* statusLabel = nullptr;  // "lbStatus", found when uiInGame shows
    float statusTimeLeft = 0.0f;
    int blinkingLevel = -1;  // whose upgrade picture blinks; -1 none
    float blinkPhase = 0.0f;
    UIPicture* progressPicture = nullptr;  // "pcWeaponProgress", found when uiInGame shows
    int64_t shownScore = -1;  // the score the progress bar shows; -1 redraws it
    UILabel* populationLabel = nullptr;  // found at binding
    UILabel* musicLabel = nullptr;  // found at binding
    int shownTrack = -1;  // the track the music label last announced
    int64_t shownPopulation = -1;  // what the population label shows; -1 redraws it
    char musicText[256] = {};  // the title's own buffer: no allocation per frame
};
HudState g_hud;

constexpr float kStatusRevealInterval = 0.05f;

void ShowFrontMessage(const ScreenContext& screens, int index, float seconds)
{
    char text[256];
    FormatStatusMessage(screens, index, text);
    g_hud.statusLabel->SetText(text, false);
    g_hud.statusLabel->StartReveal(kStatusRevealInterval);
    g_hud.statusLabel->SetAlpha(1.0f);
    g_hud.statusTimeLeft = seconds;
}
}  // namespace

namespace {
UIBaseControl* UpgradePicture(UIForm* form, int level);

constexpr float kMusicFade = 5.0f;
constexpr int kMenuMusic = 0;
constexpr int kPlayMusic = 1;
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

namespace {
// The display's pointers name controls of one loaded uiInGame: they go with
// it, so that a form loaded anew (another shell) never meets stale ones.
void ForgetHudControls(UIForm*)
{
    g_hud.statusLabel = nullptr;
    g_hud.progressPicture = nullptr;
    g_hud.populationLabel = nullptr;
    g_hud.musicLabel = nullptr;
    g_hud.blinkingLevel = -1;
    g_hud.shownScore = -1;
    g_hud.shownPopulation = -1;
}
}  // namespace

void BindInGame(UIForm* form)
{
    ForgetHudControls(form);
    if (!form) return;
    form->SetCallback(ForgetHudControls, kUIFormDestroyed);
    form->SetCallback(InGameShow, kUIFormShown);
    form->SetCallback(InGameHide, kUIFormHidden);
    form->SetUpdateCallback(InGameHudUpdate, kUIFormPerFrame);
    form->SetControlCallback("slMusicVolume", MusicVolumeChanged, kUIValueChanged);
    form->SetControlCallback("pcMusicNext", MusicNextClicked, kUIAction);
    g_hud.populationLabel = FindLabel(form, "lbPopulation");
    g_hud.musicLabel = FindLabel(form, "lbMusicLabel");
}

void BindDlgPause(UIForm* form)
{
    if (!form) return;
    form->SetControlCallback("lbExit", PauseExit, kUIAction);
    form->SetControlCallback("lbResume", PauseResume, kUIAction);
    form->SetControlCallback("lbExit", PlayHoverSound, kUIMouseEnter);
    form->SetControlCallback("lbResume", PlayHoverSound, kUIMouseEnter);
}

void InGameShow(UIForm* form)
{
    DFGame* game = Screens(form).shell;
    const bool challenge = game && game->GetGameMode() == kGameChallenge;
    form->SetGroupVisible(2, !challenge, !challenge);
    form->SetGroupVisible(3, challenge, challenge);
    form->SetFocus(nullptr);
    g_hud.statusLabel = FindLabel(form, "lbStatus");
    g_hud.progressPicture = FindPicture(form, "pcWeaponProgress");
    g_hud.shownScore = -1;
    g_hud.shownPopulation = -1;
    g_hud.musicText[0] = '\0';
    g_hud.blinkingLevel = -1;
    g_hud.blinkPhase = 0.0f;
    UpdateLivesDisplay(form);
    UpdateBombsDisplay(form);
    RefreshUpgradeDisplay(form);
    if (UILabel* progress = FindLabel(form, "lbProgress")) progress->SetText("");
    UIBaseControl* slider = form->FindControl("slMusicVolume");
    if (slider && slider->GetType() == kUISlider && game)
        static_cast<UISlider*>(slider)->SetValue(game->GetSettings().musicVolume, false);
    form->SetGroupVisible(6, false, false);
    if (game) game->SetPlaying(true);
    if (g_MusicPlayer) {
        g_MusicPlayer->SetShuffle(true);
        g_MusicPlayer->SetGroup(kPlayMusic);
        g_MusicPlayer->Next(kMusicFade);
        if (g_hud.musicLabel) g_hud.musicLabel->SetVisible(false, false, true);
        g_hud.shownTrack = g_MusicPlayer->GetCurrentIndex();
    }
}

void InGameHide(UIForm* form)
{
    if (DFGame* game = Screens(form).shell) game->SetPlaying(false);
    // The track's title goes with the display, not after it.
    if (g_hud.musicLabel) g_hud.musicLabel->ClearEffects();
    if (g_MusicPlayer) {
        g_MusicPlayer->SetGroup(kMenuMusic);
        g_MusicPlayer->Next(kMusicFade);
    }
}

void InGameHudUpdate(UIForm* form, float dt)
{
    const DFWorld* world = Screens(form).world;
    UILabel* status = g_hud.statusLabel;
    if (status && status->GetHiddenCount() == 0 && status->GetAlpha() != 0.0f) {
        g_hud.statusTimeLeft -= dt;
        if (g_hud.statusTimeLeft <= 0.0f) {
            g_hud.statusTimeLeft = 0.0f;
            if (!g_hud.messages.empty()) {
                g_hud.messages.erase(g_hud.messages.begin());
                g_hud.durations.erase(g_hud.durations.begin());
            }
            if (!g_hud.messages.empty())
                ShowFrontMessage(Screens(form), g_hud.messages.front(), g_hud.durations.front());
        }
        // The last second of each message fades it out.
        status->SetAlpha(g_hud.statusTimeLeft);
    }
    if (UIBaseControl* blinking = g_hud.blinkingLevel >= 0 ? UpgradePicture(form, g_hud.blinkingLevel) : nullptr) {
        g_hud.blinkPhase += 3.0f * dt;
        if (g_hud.blinkPhase >= kTwoPi) g_hud.blinkPhase -= kTwoPi;
        blinking->SetAlpha(std::cos(g_hud.blinkPhase) * 0.375f + 0.625f);
    }
    if (g_hud.progressPicture && world && int64_t(world->score) != g_hud.shownScore) {
        g_hud.shownScore = int64_t(world->score);
        float f = 0.0f;
        if (world->upgradeLevel != 13) {
            // Unsigned differences, as the thresholds are.
            const uint32_t done = world->score - world->lastUpgradeScore;
            const uint32_t span = world->nextUpgradeScore - world->lastUpgradeScore;
            f = span ? float(done) / float(span) : 1.0f;
        }
        if (f > 1.0f) f = 1.0f;
        g_hud.progressPicture->SetFillDirection(1);
        g_hud.progressPicture->SetFill(1.0f - f);
    }
    // Labels change only when their text does: a steady frame allocates nothing.
    if (g_hud.populationLabel && world && world->hostileWeight != g_hud.shownPopulation) {
        g_hud.shownPopulation = world->hostileWeight;
        g_hud.populationLabel->SetInteger(world->hostileWeight);
    }
    if (!g_MusicPlayer) return;
    if (g_hud.musicLabel && g_hud.musicLabel->IsEffectKindRunning(1)) {
        StreamingSound* stream = g_MusicPlayer->GetStream();
        const int secs = stream ? int(stream->GetPosition()) : 0;
        const FilePath* track = g_MusicPlayer->GetTrack(g_MusicPlayer->GetCurrentIndex());
        char text[sizeof g_hud.musicText];
        std::snprintf(text, sizeof text, "%s [%d:%.2d]", track ? track->GetFileName() : "", secs / 60, secs % 60);
        if (std::strcmp(text, g_hud.musicText) != 0) {
            std::memcpy(g_hud.musicText, text, sizeof text);
            g_hud.musicLabel->SetText(g_hud.musicText);
        }
    }
    if (g_MusicPlayer->GetCurrentIndex() != g_hud.shownTrack) {
        g_hud.shownTrack = g_MusicPlayer->GetCurrentIndex();
        // Hiding plays the label's outro, during which the title shows; a
        // display on its way out announces nothing.
        if (g_hud.musicLabel && form->GetState() != kUIHiding) g_hud.musicLabel->SetVisible(false, true, true);
    }
}

void MusicVolumeChanged(UIForm* form, UIBaseControl* control)
{
    DFGame* game = Screens(form).shell;
    const float v = SliderVolume(control);
    if (v < 0.0f || !game) return;
    if (g_MusicPlayer) g_MusicPlayer->SetVolume(v);
    game->GetSettings().musicVolume = v;
}

void MusicNextClicked(UIForm*, UIBaseControl*)
{
    if (g_MusicPlayer) g_MusicPlayer->Next(0.0f);
}

void PauseResume(UIForm* form, UIBaseControl*)
{
    const ScreenContext& screens = Screens(form);
    if (DFWorld* world = screens.world) world->Resume();
    form->Show(false, false, false);
    PlayScreenSound(screens);
}

void PauseExit(UIForm* form, UIBaseControl*)
{
    const ScreenContext& screens = Screens(form);
    form->Show(false, false, false);
    if (UIForm* inGame = ShellForm(screens, kFormInGame)) inGame->Show(false, false, false);
    AskSaveAndExit(screens);
    PlayScreenSound(screens);
}

namespace {

// Up to three as pictures, more as a number with no pictures.
void ShowCount(UIForm* form, int32_t n, const char* pictures, const char* label)
{
    if (!form) return;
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
    const DFWorld* world = Screens(form).world;
    if (!form || !world) return;
    const int level = world->upgradeLevel;
    UpdateUpgradeDisplay(form, level);
    for (int step = 0; step <= 12; ++step) {
        if (UIBaseControl* picture = UpgradePicture(form, step)) {
            picture->SetEnabled(level >= step);
            picture->SetAlpha(1.0f);
        }
    }
    g_hud.shownScore = -1;  // the progress bar is drawn anew
}

void UpdateUpgradeDisplay(UIForm* form, int level)
{
    if (!form) return;
    // Kept as a level, not a control: the forms may be loaded anew.
    auto blinking = [form] { return g_hud.blinkingLevel >= 0 ? UpgradePicture(form, g_hud.blinkingLevel) : nullptr; };
    if (UIBaseControl* previous = blinking()) {
        previous->SetEnabled(true);
        previous->SetAlpha(1.0f);
    }
    if (level >= 0 && level <= 12)
        g_hud.blinkingLevel = level;
    else if (level == 13)
        g_hud.blinkingLevel = -1;
    if (UIBaseControl* now = blinking()) {
        now->SetEnabled(true);
        now->SetAlpha(0.5f);
    }
    if (g_hud.progressPicture) g_hud.progressPicture->SetFill(1.0f);
}

int GetBlinkingUpgradeLevel() { return g_hud.blinkingLevel; }

void ShowStatusMessage(const ScreenContext& screens, int index, float seconds)
{
    if (g_hud.statusLabel && g_hud.messages.empty()) ShowFrontMessage(screens, index, seconds);
    g_hud.messages.push_back(index);
    g_hud.durations.push_back(seconds);
}

void ClearStatusMessages()
{
    g_hud.messages.clear();
    g_hud.durations.clear();
}

const std::vector<int>& GetStatusMessageQueue() { return g_hud.messages; }

const std::vector<float>& GetStatusDurationQueue() { return g_hud.durations; }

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
        if (game) std::snprintf(out, sizeof out, "%s", game->GetStatusString(index - 1).c_str());
    }
}

namespace {
UIForm* WorldForm(const DFWorld& world, int index) { return world.game ? world.game->GetForm(index) : nullptr; }

// The tip's text on the tips form, with its picture playing its effect;
// false when the form has no message label.
bool ShowTip(const DFWorld& world, int tip)
{
    const DFGame* game = world.game;
    UIForm* tips = WorldForm(world, kFormJITT);
    UIBaseControl* control = tips ? tips->FindControl("lbMessage") : nullptr;
    if (!control || control->GetType() != kUILabel) return false;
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
    case kEventStatusCleared: ClearStatusMessages(); return true;
    case kEventStatus: ShowStatusMessage(Screens(inGame), event.value, event.seconds); return true;
    case kEventScore:
    case kEventHiScore: {
        UILabel* label = FindLabel(inGame, event.kind == kEventScore ? "lbScore" : "lbHiScore");
        if (label) label->SetInteger(event.value);
        return label != nullptr;
    }
    case kEventMultiplier: return ShowMultiplier(inGame, event.value);
    case kEventProgress: {
        UILabel* label = FindLabel(inGame, "lbProgress");
        if (label) label->SetText(std::string(size_t(event.value), '-').c_str());
        return label != nullptr;
    }
    case kEventLives: UpdateLivesDisplay(inGame); return true;
    case kEventBombs: UpdateBombsDisplay(inGame); return true;
    case kEventUpgrade: UpdateUpgradeDisplay(inGame, event.value); return true;
    case kEventUpgradeRefresh: RefreshUpgradeDisplay(inGame); return true;
    case kEventTip: return ShowTip(world, event.value);
    case kEventPaused:
        if (UIForm* pause = WorldForm(world, kFormDlgPause)) pause->Show(true, true, false);
        return true;
    case kEventGameOver: {
        if (inGame) inGame->ShowDelayed(false, 3.0f, false, false);
        const bool campaign = world.game && world.game->GetGameMode() == kGameCampaign;
        if (UIForm* post = WorldForm(world, campaign ? kFormPostCampaign : kFormPostChallenge))
            post->ShowDelayed(true, 5.0f, false, false);
        return true;
    }
    case kEventMissionWon:
        if (inGame) inGame->Show(false, false, false);
        if (UIForm* post = WorldForm(world, kFormPostCampaign)) post->ShowDelayed(true, 1.0f, false, false);
        return true;
    }
    return false;
}
