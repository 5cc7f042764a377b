/*
 * Binds and runs the option screens: the achievements, the video, audio and credits tabs, and the
 * credits and story page shows. Each Bind function adds tooltips first, then the form's show
 * callback and its control handlers. Each show callback fills the controls from the shell's
 * profile and settings, or from the window hooks, and ends by revealing the labels. The fullscreen
 * tick is kept in a file-level flag: it is read from the window on show, flipped by the check box
 * and read again by apply. Credits and story share StartPages and UpdatePages over a PageShow that
 * the screen set owns.
 */
#include "game/screens/OptionsScreens.h"

#include <algorithm>
#include <cstdio>

#include "core/GamePad.h"
#include "core/Mouse.h"
#include "game/levels/DFLevel.h"
#include "game/screens/InGameHud.h"
#include "game/screens/ScreenSupport.h"
#include "game/screens/Tooltips.h"
#include "game/shell/DFGame.h"
#include "game/shell/DFProfile.h"
#include "game/shell/GameImports.h"
#include "game/world/DFWorld.h"
#include "ui/UIForm.h"
#include "ui/UIImports.h"
#include "ui/UILabel.h"
#include "ui/UIListBox.h"
#include "ui/UISlider.h"

namespace {
// Buttons bnAchieve01 to bnAchieve10, made by the %.2d format; achievement i belongs to button i +
// 1.
constexpr int kAchievementCount = 10;
constexpr float kRevealInterval = 0.03f;
constexpr float kHoverSoundCooldown = 0.05f;
constexpr float kDimmed = 0.25f;
// The pad button index that, held, leaves the credits or story for the campaign menu.
constexpr int kPadLeaveButton = 4;
// The demo behind the credits and the story.
constexpr unsigned kDemoDifficulty = 4;
constexpr int kDemoMinimum = 2;  // lives and bombs
constexpr float kDemoRespawnDelay = 2.0f;

// The video screen's fullscreen tick. Each show resets it from the window, so a toggle that was
// never applied is dropped.
bool g_fullscreenTick = false;
// Kept between clicks and handed to PlayNextTestSound on each press of lbTest.
int g_testSound = 0;

void GoTo(UIForm* form, int target)
{
    SwitchScreen(form, target);
    PlayScreenSound(Screens(form));
}

void ToMainMenu(UIForm* form, UIBaseControl*) { GoTo(form, kFormMainMenu); }
void ToVideo(UIForm* form, UIBaseControl*) { GoTo(form, kFormOptionsVideo); }
void ToAudio(UIForm* form, UIBaseControl*) { GoTo(form, kFormOptionsAudio); }
void ToCredits(UIForm* form, UIBaseControl*) { GoTo(form, kFormOptionsCredits); }

// The options screens' tabs; a tab to the own screen shows it again.
void BindTabs(UIForm* form)
{
    form->SetControlCallback("bnBack", ToMainMenu, kUIAction);
    form->SetControlCallback("bnVideo", ToVideo, kUIAction);
    form->SetControlCallback("bnAudio", ToAudio, kUIAction);
    form->SetControlCallback("bnCredits", ToCredits, kUIAction);
}

// The button's number minus one, so bnAchieve01 shows achievement 0. ShowAchievementText ignores
// any result outside 0..9.
void EnterAchievement(UIForm* form, UIBaseControl* control) { ShowAchievementText(form, NumberInName(control) - 1); }
void LeaveAchievement(UIForm* form, UIBaseControl*) { ClearAchievementText(form); }

UIListBox* DisplayList(const UIForm* form)
{
    UIBaseControl* control = form ? form->FindControl("lsDisplay") : nullptr;
    return control && control->GetType() == kUIListBox ? static_cast<UIListBox*>(control) : nullptr;
}

// Any hook here may be null, so every use below checks its pointer before calling it.
const GameWindowHooks& Window() { return g_GameImports.window; }

// Sets the value only when the named control exists and is a slider; otherwise it does nothing.
void SetSlider(UIForm* form, const char* name, float value)
{
    UIBaseControl* control = form->FindControl(name);
    if (control && control->GetType() == kUISlider) static_cast<UISlider*>(control)->SetValue(value, false);
}

void StartPages(UIForm* form, PageShow& pages)
{
    // The clock starts at start, not at zero, so the first page comes sooner. For credits it waits
    // 7 - 6 = 1 s, and each later page waits the full 7 s; the story waits 13 - 12 = 1 s, then 13
    // s per page.
    pages.clock = pages.start;
    pages.page = 0;
    LoadBackdropState(Screens(form), "Credits.bin");
    // Every control starts hidden, so the text appears only as UpdatePages shows control group
    // after control group.
    for (int i = 0; i < form->GetControlCount(); ++i)
        if (UIBaseControl* control = form->GetControl(i)) control->SetVisible(false, false, false);
}

void UpdatePages(UIForm* form, PageShow& pages, float dt)
{
    // When page passes lastPage the reveal stops, but the leave check and the demo still run every
    // frame.
    if (pages.page <= pages.lastPage) {
        pages.clock += dt;
        if (pages.clock > pages.period) {
            form->SetGroupVisible(pages.page, true, true);
            // With lastHidesFirst set, showing the last page also hides group 0. Credits page 7
            // hides page 0, while the story keeps all of its pages.
            if (pages.page == pages.lastPage && pages.lastHidesFirst) form->SetGroupVisible(0, false, true);
            pages.clock = 0.0f;
            ++pages.page;
        }
    }
    // Leaving and demo upkeep happen only while the form's state is kUIShown.
    if (form->GetState() != kUIShown) return;
    const bool leave = (g_Mouse && g_Mouse->IsNewPress(0)) ||
        (g_GamePad && g_GamePad->IsConnected() && g_GamePad->IsDown(kPadLeaveButton, true));
    if (leave) {
        // The return skips the demo upkeep on the frame the screen is left.
        SwitchScreen(form, kFormCampaignMenu);
        return;
    }
    KeepDemoAlive(Screens(form), dt);
}
}  // namespace

void BindAchievements(UIForm* form)
{
    BindTooltips(form);
    if (!form) return;
    form->SetCallback(AchievementsShow, kUIFormShown);
    form->SetControlCallback("bnBack", ToMainMenu, kUIAction);
    char name[32];
    // Both the hover handler and the leave handler are bound to each of the ten buttons.
    for (int i = 1; i <= kAchievementCount; ++i) {
        std::snprintf(name, sizeof name, "bnAchieve%.2d", i);
        form->SetControlCallback(name, EnterAchievement, kUIMouseEnter);
        form->SetControlCallback(name, LeaveAchievement, kUIMouseExit);
    }
}

void BindOptionsVideo(UIForm* form)
{
    BindTooltips(form);
    if (!form) return;
    form->SetCallback(OptionsVideoShow, kUIFormShown);
    BindTabs(form);
    form->SetControlCallback("lbFullscreen", ToggleFullscreenCheckBox, kUIAction);
    form->SetControlCallback("pcCheckBox", ToggleFullscreenCheckBox, kUIAction);
    form->SetControlCallback("lbApply", ApplyVideoOptions, kUIAction);
}

void BindOptionsAudio(UIForm* form)
{
    BindTooltips(form);
    if (!form) return;
    form->SetCallback(OptionsAudioShow, kUIFormShown);
    BindTabs(form);
    form->SetControlCallback("slSound", SoundSliderChanged, kUIValueChanged);
    form->SetControlCallback("slMusic", MusicVolumeChanged, kUIValueChanged);
    form->SetControlCallback("lbTest", PlayTestSound, kUIAction);
}

void BindOptionsCredits(UIForm* form)
{
    BindTooltips(form);
    if (!form) return;
    form->SetCallback(RevealScreenLabels, kUIFormShown);
    BindTabs(form);
}

// The credits and the story run a demo behind their text and show no tooltips.
void BindCredits(UIForm* form)
{
    if (!form) return;
    form->SetCallback(CreditsShow, kUIFormShown);
    form->SetUpdateCallback(CreditsUpdate, kUIFormPerFrame);
}

void BindStory(UIForm* form)
{
    if (!form) return;
    form->SetCallback(StoryShow, kUIFormShown);
    form->SetUpdateCallback(StoryUpdate, kUIFormPerFrame);
}

void AchievementsShow(UIForm* form)
{
    const DFGame* game = Screens(form).shell;
    const DFProfile* profile = game ? game->GetCurrentProfile() : nullptr;
    // With no game or no current profile, every button is dimmed to 0.25.
    for (int i = 0; i < kAchievementCount; ++i)
        if (UIBaseControl* button = form->FindControlF("bnAchieve%.2d", i + 1))
            button->SetAlpha(profile && profile->HasAchievement(i) ? 1.0f : kDimmed);
    ClearAchievementText(form);
    RevealScreenLabels(form);
}

void ShowAchievementText(UIForm* form, int achievement)
{
    UILabel* name = FindLabel(form, "lbName");
    UILabel* description = FindLabel(form, "lbDescription");
    DFGame* game = Screens(form).shell;
    // A missing label, a missing game or an index outside 0..9 returns before any text changes,
    // and no beep plays.
    if (!name || !description || !game || achievement < 0 || achievement >= kAchievementCount) return;
    name->SetText(game->GetAchieveString(achievement).c_str());
    description->SetText(game->GetAchieveSubString(achievement).c_str());
    name->StartReveal(kRevealInterval);
    description->StartReveal(kRevealInterval);
    game->PlaySound(kSoundMenuBeep, kHoverSoundCooldown, false, 0.0f, nullptr);
}

void ClearAchievementText(UIForm* form)
{
    UILabel* name = FindLabel(form, "lbName");
    UILabel* description = FindLabel(form, "lbDescription");
    if (!name || !description) return;
    name->SetText("");
    description->SetText("");
}

void OptionsVideoShow(UIForm* form)
{
    const GameWindowHooks& window = Window();
    if (UIListBox* list = DisplayList(form)) {
        list->Clear();
        // The count is zero unless both layout hooks exist. The list then stays empty and the
        // selection is -1.
        const int count = window.supportedLayoutCount && window.supportedLayout ? window.supportedLayoutCount() : 0;
        const int current = window.layoutIndex ? window.layoutIndex() : -1;
        IntSize (*sizeOf)(int) = g_UIImports.window.sizeFromIndex;
        int selected = -1;
        char item[32];
        for (int i = 0; i < count; ++i) {
            const int layout = window.supportedLayout(i);
            // Without the size hook each row is formatted from a default IntSize.
            const IntSize size = sizeOf ? sizeOf(layout) : IntSize{};
            std::snprintf(item, sizeof item, "%d x %d", size.width, size.height);
            list->AddItem(item);
            // The row whose layout equals the window's current one is selected; if none matches,
            // the selection stays -1.
            if (layout == current) selected = i;
        }
        list->SetSelected(selected);
    }
    g_fullscreenTick = window.isFullscreen && window.isFullscreen();
    if (UIBaseControl* tick = form->FindControl("pcFullscreen"))
        tick->SetVisible(g_fullscreenTick, g_fullscreenTick, true);
    RevealScreenLabels(form);
}

void ToggleFullscreenCheckBox(UIForm* form, UIBaseControl*)
{
    g_fullscreenTick = !g_fullscreenTick;
    if (UIBaseControl* tick = form->FindControl("pcFullscreen")) tick->SetVisible(g_fullscreenTick, true, true);
    PlayScreenSound(Screens(form));
}

bool IsFullscreenTicked() { return g_fullscreenTick; }

void ApplyVideoOptions(UIForm* form, UIBaseControl*)
{
    const ScreenContext& screens = Screens(form);
    const GameWindowHooks& window = Window();
    const UIListBox* list = DisplayList(form);
    DFGame* game = screens.shell;
    // Nothing is resized without a selected row, a game, and both window hooks, but the screen
    // sound still plays.
    if (list && list->GetSelectedIndex() >= 0 && game && window.supportedLayout && window.changeWindowSize) {
        // The row index is mapped back to a layout through supportedLayout, the same mapping used
        // to fill the list.
        window.changeWindowSize(window.supportedLayout(list->GetSelectedIndex()), g_fullscreenTick, true);
        // What the window really took, which may differ from what was asked.
        // Inside the editor the window is the editor's: the game's settings
        // keep the player's values.
        DFSettings& settings = game->GetSettings();
        // The settings are read back from the window after the change, not copied from the
        // request. With fullscreen ticked, if the window stays windowed, 0 is stored.
        if (DFGame::IsWindowTheGames()) {
            if (window.isFullscreen) settings.fullscreen = window.isFullscreen() ? 1 : 0;
            if (window.layoutIndex) settings.layoutSize = window.layoutIndex();
        }
    }
    PlayScreenSound(screens);
}

void OptionsAudioShow(UIForm* form)
{
    if (DFGame* game = Screens(form).shell) {
        SetSlider(form, "slSound", game->GetSettings().soundVolume);
        SetSlider(form, "slMusic", game->GetSettings().musicVolume);
    }
    RevealScreenLabels(form);
}

void SoundSliderChanged(UIForm* form, UIBaseControl* control)
{
    DFGame* game = Screens(form).shell;
    // A negative volume from the slider changes nothing.
    const float v = SliderVolume(control);
    if (v < 0.0f || !game) return;
    game->SetSoundVolume(v);
    // The new volume goes both to the running game and to the stored settings, so it takes effect
    // now and is kept.
    game->GetSettings().soundVolume = v;
}

void PlayTestSound(UIForm* form, UIBaseControl*)
{
    if (DFGame* game = Screens(form).shell) game->PlayNextTestSound(g_testSound);
}

void CreditsShow(UIForm* form)
{
    // A screen set without a credits PageShow leaves the form as it is; the story below works the
    // same way.
    if (PageShow* pages = Screens(form).credits) StartPages(form, *pages);
}

void CreditsUpdate(UIForm* form, float dt)
{
    if (PageShow* pages = Screens(form).credits) UpdatePages(form, *pages, dt);
}

void StoryShow(UIForm* form)
{
    if (PageShow* pages = Screens(form).story) StartPages(form, *pages);
}

void StoryUpdate(UIForm* form, float dt)
{
    if (PageShow* pages = Screens(form).story) UpdatePages(form, *pages, dt);
}

void KeepDemoAlive(const ScreenContext& screens, float dt)
{
    DFWorld* world = screens.world;
    if (!world) return;
    // When the running level's position reaches its order count, the level restarts at difficulty
    // 4. This keeps the demo looping for as long as the pages show.
    if (DFLevel* level = world->GetLevel();
        level && level->IsRunning() && level->GetPosition() >= level->GetOrderCount())
        level->StartAtDifficulty(kDemoDifficulty, false);
    world->KeepStocked(kDemoMinimum);
    world->RespawnDemoShip(dt, kDemoRespawnDelay);
}
