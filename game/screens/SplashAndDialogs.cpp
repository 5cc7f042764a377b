#include "game/screens/SplashAndDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

#include "audio/MusicPlayer.h"
#include "core/GamePad.h"
#include "core/Keyboard.h"
#include "core/MemoryFile.h"
#include "core/Mouse.h"
#include "game/levels/DFLevel.h"
#include "game/screens/InGameHud.h"
#include "game/screens/FieldHandOver.h"
#include "game/screens/ScreenSupport.h"
#include "game/shell/DFGame.h"
#include "game/shell/ShellMediaFiles.h"
#include "game/world/DFWorld.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "render/Font.h"
#include "scene/SceneHost.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"
#include "ui/UILabel.h"
#include "ui/UIPicture.h"

YesNoRequest g_YesNoRequest;
OkRequest g_OkRequest;

namespace {
constexpr float kLogoSeconds = 5.0f;
constexpr float kDemoSeconds = 3.0f;
constexpr float kTitleSeconds = 5.0f;
constexpr int kDemoCount = 3;
constexpr float kHandOverDelay = 0.1f;
constexpr int kOverlayEffect = 6;
constexpr int kPadSkipButton = 4;
constexpr int kMenuScene = 29;
constexpr float kHoverSoundCooldown = 0.05f;
constexpr float kBackToProfilesDelay = 0.5f;
constexpr float kBackToCreateDelay = 0.75f;
constexpr float kMainMenuDelay = 0.5f;
constexpr int kQuitMessage = 2;
constexpr int kSaveAndExitMessage = 5;
constexpr float kSaveAndExitDelay = 0.5f;
constexpr int kProfileDamagedMessage = 6;
constexpr int kCannotSaveMessage = 7;
constexpr int kProfilesUnreadableMessage = 8;
constexpr int kSaveFailedMessage = 9;
constexpr int kSettingsUnreadableMessage = 10;
constexpr int kNoProfileReadMessage = 12;
constexpr int kProfileDamagedLeftAloneMessage = 13;
// Messages 6 and 13 with the saved game the file held lost.
constexpr int kProfileDamagedGameLostMessage = 14;
constexpr int kProfileDamagedLeftAloneGameLostMessage = 15;
// Messages 6 and 13 with the reading stopped at the damage: whatever came
// after it, a saved game too, could not be read.
constexpr int kProfileDamagedRestUnreadMessage = 16;
constexpr int kProfileDamagedLeftAloneRestUnreadMessage = 17;
// Message 12 with the reading stopped at the damage, or with the saved game
// the file held lost.
constexpr int kNoProfileReadRestUnreadMessage = 19;
constexpr int kNoProfileReadGameLostMessage = 20;
// The pause screen's exit when the session's progress does not reach the
// disk: the game is kept until the program ends, and no longer.
constexpr int kKeptUntilQuitMessage = 11;
// The pause screen's exit from the level editor's test, which is not saved.
constexpr int kLevelTestNotSavedMessage = 18;
// The pause screen's exit was chosen and its game is not saved yet.
bool g_saveAndExitAsked = false;

void PlayDialogSound(const ScreenContext& screens, int index, float cooldown)
{
    if (DFGame* game = screens.shell) game->PlaySound(index, cooldown, false, 0.0f, nullptr);
}

// The demos over or skipped: a fresh field behind the menus, at full speed,
// under the cover, with the menus' scene.
void ResetWorldForMenus(const ScreenContext& screens)
{
    DFWorld* world = screens.world;
    DFGame* game = screens.shell;
    if (!world) return;
    world->ResetForMenus();
    if (Scene* menus = game ? game->GetScene(kMenuScene) : nullptr; menus && g_SceneHost)
        g_SceneHost->SetScene(menus, false);
}

UIForm* ScreenAfterSplash(const ScreenContext& screens) { return MenuOrFirstPilot(screens, kFormMainMenu); }

// The result of the hand-over's notice. It runs before the notice hides, and
// the hide hands the input to the top form that stands by then: the next
// screen comes once the notice is gone, so that it takes the input (the
// name box its focus) as it does without a notice.
void ShowScreenAfterSplash(UIForm* form)
{
    if (UIForm* next = ScreenAfterSplash(Screens(form))) next->ShowDelayed(true, kHandOverDelay, false, false);
}

void LeaveSplash(UIForm* form, bool resetWorld)
{
    const ScreenContext& screens = Screens(form);
    form->Show(false, false, true);
    DFGame* game = screens.shell;
    UIForm* notice = ShellForm(screens, kFormDlgOK);
    // What the start found of the profile file, or a folder for the
    // player's files that could not be made: the player hears of it once,
    // and the next screen follows when the message is dismissed.
    int message = -1;
    if (game && notice) {
        switch (game->GetProfilesNotice()) {
        case ProfilesNotice::kNone: break;
        case ProfilesNotice::kDamagedKeptAside:
            message = game->IsDamagedRestUnread() ? kProfileDamagedRestUnreadMessage
                : game->IsDamagedSavedGameLost()  ? kProfileDamagedGameLostMessage
                                                  : kProfileDamagedMessage;
            break;
        case ProfilesNotice::kDamagedNoneRead:
            message = game->IsDamagedRestUnread() ? kNoProfileReadRestUnreadMessage
                : game->IsDamagedSavedGameLost()  ? kNoProfileReadGameLostMessage
                                                  : kNoProfileReadMessage;
            break;
        case ProfilesNotice::kDamagedLeftAlone:
            message = game->IsDamagedRestUnread() ? kProfileDamagedLeftAloneRestUnreadMessage
                : game->IsDamagedSavedGameLost()  ? kProfileDamagedLeftAloneGameLostMessage
                                                  : kProfileDamagedLeftAloneMessage;
            break;
        case ProfilesNotice::kUnreadable: message = kProfilesUnreadableMessage; break;
        }
        // A file left alone says that nothing will be kept: one message is
        // enough.
        if (!game->AreProfilesWritable()) game->ClearCannotSaveNotice();
        game->ClearProfilesNotice();
        if (message < 0 && game->IsCannotSaveNoticePending()) {
            game->ClearCannotSaveNotice();
            message = kCannotSaveMessage;
        }
    }
    if (message >= 0) {
        g_OkRequest = {
            ShowScreenAfterSplash, 0, message, {game->GetDamagedProfilesKept(), game->GetDamagedProfilesDropped()}};
        notice->ShowDelayed(true, kHandOverDelay, true, false);
    } else if (UIForm* next = ScreenAfterSplash(screens)) {
        next->ShowDelayed(true, kHandOverDelay, false, false);
    }
    if (resetWorld) ResetWorldForMenus(screens);
    if (SplashState* splash = Screens(form).splash) splash->stage = kStageFinished;
}

void LoadAttractDemo(const ScreenContext& screens, int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "snapshot%d.bin", number);
    LoadBackdropState(screens, name);
}

void SetVisibleIf(UIBaseControl* control, bool show, bool withEffects)
{
    if (control) control->SetVisible(show, withEffects, true);
}

// The rule of each stage once its time is up.
void AdvanceSplash(UIForm* form)
{
    const ScreenContext& screens = Screens(form);
    if (!screens.splash) return;
    SplashState& s = *screens.splash;
    switch (s.stage) {
    case kStageLogo:
        if (s.overlay) {
            s.overlay->SetVisible(true, true, true);
            s.overlay->StartEffect(uint32_t(kOverlayEffect) << 28, kUIEffectCustom, false);
        }
        SetVisibleIf(s.logo, false, false);
        s.stage = kStageDemos;
        s.step = 0;
        [[fallthrough]];
    case kStageDemos:
        if (s.step >= kDemoCount) {
            SetVisibleIf(s.overlay, false, false);
            SetVisibleIf(s.title, true, true);
            ResetWorldForMenus(screens);
            s.stage = kStageTitle;
        } else {
            LoadAttractDemo(screens, s.step + 1);
        }
        ++s.step;
        break;
    case kStageTitle: LeaveSplash(form, false); break;
    default: break;
    }
}
}  // namespace

void BindSplashScreen(UIForm* form)
{
    SplashState* splash = Screens(form).splash;
    if (splash) *splash = SplashState();
    if (!form) return;
    form->SetCallback(SplashScreenShow, kUIFormShown);
    form->SetUpdateCallback(SplashScreenUpdate, kUIFormPerFrame);
    if (!splash) return;
    splash->overlay = FindPicture(form, "pcOverlay");
    splash->logo = FindPicture(form, "pcLogo");
    splash->publisher = FindPicture(form, "pcPublisher");
    splash->title = FindLabel(form, "lbTitle");
}

void SplashScreenShow(UIForm* form)
{
    if (SplashState* splash = Screens(form).splash) {
        SetVisibleIf(splash->overlay, false, false);
        SetVisibleIf(splash->title, false, false);
        SetVisibleIf(splash->publisher, false, false);
        splash->timer = 0.0f;
        splash->stage = kStageLogo;
        splash->step = 0;
    }
    if (g_MusicPlayer) {
        g_MusicPlayer->SetGroup(kMenuMusic);
        g_MusicPlayer->Next(0.0f);
    }
}

void SplashScreenUpdate(UIForm* form, float dt)
{
    if (!Screens(form).splash) return;
    SplashState& s = *Screens(form).splash;
    s.timer += dt;
    // One stage a frame at most; the timer keeps what is over.
    bool advance = false;
    if (form->GetState() == kUIShown) {
        const float lengths[3] = {kLogoSeconds, kDemoSeconds, kTitleSeconds};
        if (s.stage >= kStageLogo && s.stage <= kStageTitle && s.timer > lengths[s.stage]) {
            advance = true;
            s.timer -= lengths[s.stage];
        }
    }
    const bool skip = (g_Mouse && g_Mouse->IsNewPress(0)) ||
        (g_GamePad && g_GamePad->IsConnected() && g_GamePad->IsDown(kPadSkipButton, true));
    if (skip && (form->GetState() == kUIShown || form->GetState() == kUIShowing)) {
        LeaveSplash(form, true);
        return;
    }
    if (advance) AdvanceSplash(form);
    // The demos show uncovered.
    if (s.stage == kStageDemos)
        if (DFWorld* world = Screens(form).world) world->Uncover();
}

void PlayHoverSound(UIForm* form, UIBaseControl*)
{
    PlayDialogSound(Screens(form), kSoundMenuBeep, kHoverSoundCooldown);
}

void BindDlgYesNo(UIForm* form)
{
    if (!form) return;
    form->SetCallback(YesNoDialogShow, kUIFormShown);
    form->SetUpdateCallback(YesNoDialogUpdate, kUIFormPerFrame);
    form->SetControlCallback("lbYes", YesNoDialogYes, kUIAction);
    form->SetControlCallback("lbNo", YesNoDialogNo, kUIAction);
    form->SetControlCallback("lbYes", PlayHoverSound, kUIMouseEnter);
    form->SetControlCallback("lbNo", PlayHoverSound, kUIMouseEnter);
}

void BindDlgOK(UIForm* form)
{
    g_saveAndExitAsked = false;
    if (!form) return;
    form->SetCallback(OkDialogShow, kUIFormShown);
    form->SetControlCallback("lbOK", OkDialogOk, kUIAction);
    form->SetControlCallback("lbOK", PlayHoverSound, kUIMouseEnter);
}

namespace {

// A dialog's text with each "%d" in it replaced by the next of the numbers
// (0 once they run out) and each "%s" by the current pilot's name; nothing
// else in the text is read as a format.
std::string FilledIn(const ScreenContext& screens, const char* text, const int (&numbers)[2])
{
    const DFProfile* pilot = screens.shell ? screens.shell->GetCurrentProfile() : nullptr;
    std::string out;
    size_t next = 0;
    for (const char* c = text; *c; ++c) {
        if (c[0] == '%' && c[1] == 'd') {
            out += std::to_string(next < std::size(numbers) ? numbers[next] : 0);
            ++next;
            ++c;
        } else if (c[0] == '%' && c[1] == 's') {
            out += pilot ? pilot->GetName() : "";
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}

// A question keeps the input until it is answered. It stands above every
// other form, so a form shown while it stands (a message that came due) is
// drawn below it and must not take the mouse and keys from it.
void KeepInputForQuestion(const ScreenContext& screens)
{
    UIForm* question = ShellForm(screens, kFormDlgYesNo);
    UIFormManager* manager = g_UIFormManager;
    if (!question || !manager || manager->GetModalForm() == question) return;
    if (question->GetState() != kUIShowing && question->GetState() != kUIShown) return;
    manager->SetModalForm(question);
    manager->SetActiveForm(question);
}

// The click that answered must not act on the screen below as well.
void FinishDialog(const ScreenContext& screens)
{
    if (g_Mouse) {
        g_Mouse->Consume(0);
        g_Mouse->Consume(1);
    }
    PlayScreenSound(screens);
}

void AnswerYesNo(UIForm* dialog, DialogResult result)
{
    dialog->Show(false, false, false);
    if (result) result(dialog);
    FinishDialog(Screens(dialog));
}
}  // namespace

void ShowDialogText(UIForm* dialog, const char* text)
{
    UILabel* label = FindLabel(dialog, "lbLabel");
    if (!label) return;
    label->SetText(text);
    // The buttons keep their places (clicks land where they always did);
    // the text moves.
    float buttons = -1.0f;
    for (const char* name : {"pcYesFrame", "pcNoFrame", "pcOKFrame"})
        if (const UIBaseControl* frame = dialog->FindControl(name))
            buttons = buttons < 0.0f ? frame->GetPosition().y : std::min(buttons, frame->GetPosition().y);
    const Font* font = label->GetFont();
    if (buttons < 0.0f || !font) return;
    const float height = float(std::max<size_t>(label->GetLines().size(), 1)) * float(font->GetHeight());
    label->SetPosition(label->GetPosition().x, std::max(0.0f, std::floor((buttons - height) * 0.5f)));
}

void YesNoDialogShow(UIForm* dialog)
{
    if (const DFGame* game = Screens(dialog).shell)
        ShowDialogText(dialog,
                       FilledIn(Screens(dialog), game->GetYesNoString(g_YesNoRequest.message).c_str(), {}).c_str());
}

void YesNoDialogYes(UIForm* dialog, UIBaseControl*) { AnswerYesNo(dialog, g_YesNoRequest.onYes); }

void YesNoDialogNo(UIForm* dialog, UIBaseControl*) { AnswerYesNo(dialog, g_YesNoRequest.onNo); }

void YesNoDialogUpdate(UIForm* dialog, float)
{
    if (dialog->GetState() != kUIShowing && dialog->GetState() != kUIShown) return;
    KeepInputForQuestion(Screens(dialog));
    if (!g_Keyboard) return;
    if (g_Keyboard->IsKeyDown(KEY_ESCAPE, true)) {
        YesNoDialogNo(dialog, nullptr);
        return;
    }
    // The game behind the question does not see its pause keys.
    g_Keyboard->Consume(KEY_SPACE);
}

void OkDialogShow(UIForm* dialog)
{
    if (const DFGame* game = Screens(dialog).shell)
        ShowDialogText(
            dialog,
            FilledIn(Screens(dialog), game->GetOkString(g_OkRequest.message).c_str(), g_OkRequest.numbers).c_str());
    KeepInputForQuestion(Screens(dialog));
}

void OkDialogOk(UIForm* dialog, UIBaseControl*)
{
    // The reverse of the yes/no dialog: the result first, then the hide.
    if (g_OkRequest.onOk) g_OkRequest.onOk(dialog);
    dialog->Show(false, false, false);
    FinishDialog(Screens(dialog));
}

namespace {
void SaveAndLeaveGame(const ScreenContext& screens);

// A game the player was told will be saved is saved before the program
// ends, also when the message was not answered yet. The program is asked to
// close, not ended: when the game runs inside the editor, the editor may
// first ask about its scene's unsaved changes, and may stay.
void QuitProgram(const ScreenContext& screens)
{
    if (g_saveAndExitAsked) SaveAndLeaveGame(screens);
    PostMessage(PlatformMainWindow(), WM_CLOSE, 0, 0);
}
}  // namespace

namespace {
// A question that was asked, or is about to be, when the quit question took
// its dialog: it comes back when the quit is answered "No".
std::optional<YesNoRequest> g_questionUnderQuit;

bool IsQuestionOpen(UIForm* dialog)
{
    return dialog->GetState() == kUIShowing || dialog->GetState() == kUIShown ||
        (g_UIFormManager && g_UIFormManager->IsShowQueued(dialog));
}

void QuitNo(UIForm* dialog)
{
    // A tip the question hid comes back; one behind the pause screen waits
    // for it to go.
    const ScreenContext& screens = Screens(dialog);
    if (const UIForm* pause = ShellForm(screens, kFormDlgPause); !pause || !pause->IsVisible()) BringTipBack(screens);
    ResumeGame(dialog);
    if (!g_questionUnderQuit) return;
    g_YesNoRequest = *g_questionUnderQuit;
    g_questionUnderQuit.reset();
    dialog->Show(true, true, false);
}
}  // namespace

void ShowQuitPrompt(const ScreenContext& screens)
{
    DFGame* game = screens.shell;
    UIForm* dialog = ShellForm(screens, kFormDlgYesNo);
    // Without its media the dialog could not be answered: the platform's
    // box asks instead, and only a "Yes" quits (a box closed unanswered, or
    // one that could not be shown, is a Cancel: the game runs on).
    if (!dialog || !dialog->FindControl("lbYes") || !dialog->FindControl("lbNo")) {
        if (PlatformMessageBox("Quit Vantrel?", "Vantrel", MB_YESNO | MB_ICONQUESTION) == IDYES) QuitProgram(screens);
        return;
    }
    if (g_YesNoRequest.onYes != QuitYes) {
        g_questionUnderQuit = IsQuestionOpen(dialog) ? std::optional(g_YesNoRequest) : std::nullopt;
        // A question still on its way comes back through "No" alone: its
        // delayed show would otherwise put it up again later, over the quit
        // question or after it was answered, with whatever request stands
        // then.
        if (g_questionUnderQuit && g_UIFormManager) g_UIFormManager->CancelQueuedShows(dialog);
    }
    g_YesNoRequest = {QuitYes, QuitNo, 0, kQuitMessage};
    if (game && game->IsPlaying()) HideTipBehindDialog(screens);
    dialog->Show(true, true, false);
    if (DFWorld* world = screens.world; world && game && game->IsPlaying()) world->SetPaused(true);
    PlayScreenSound(screens);
}

void QuitYes(UIForm* dialog) { QuitProgram(Screens(dialog)); }

void QuitCalledOff(const ScreenContext& screens)
{
    if (UIForm* dialog = ShellForm(screens, kFormDlgYesNo)) QuitNo(dialog);
}

void AskSaveAndExit(const ScreenContext& screens)
{
    // The player is never told that a game is saved when it will not be:
    // only a pilot's game is, and the level editor's test or its own field
    // never.
    const DFGame* game = screens.shell;
    const bool kept = !game || game->IsProgressSaved();
    const int message = game && !game->IsPilotsGameInPlay() ? kLevelTestNotSavedMessage
        : kept                                              ? kSaveAndExitMessage
                                                            : kKeptUntilQuitMessage;
    g_OkRequest = OkRequest{SaveGameAndExit, 0, message};
    g_saveAndExitAsked = true;
    if (UIForm* message = ShellForm(screens, kFormDlgOK)) message->ShowDelayed(true, kSaveAndExitDelay, true, false);
}

void DeleteProfileYes(UIForm* form)
{
    const ScreenContext& screens = Screens(form);
    DFGame* game = screens.shell;
    if (!game) return;
    if (g_YesNoRequest.argument >= 0 && g_YesNoRequest.argument < game->GetProfileCount())
        game->DeleteProfile(g_YesNoRequest.argument);
    if (UIForm* next = ShellForm(screens, game->GetProfileCount() > 0 ? kFormProfileSelect : kFormProfileCreate))
        next->ShowDelayed(true, kBackToProfilesDelay, false, false);
}

void DeleteProfileNo(UIForm* form)
{
    if (UIForm* list = ShellForm(Screens(form), kFormProfileSelect))
        list->ShowDelayed(true, kBackToProfilesDelay, false, false);
}

void ReturnToProfileCreate(UIForm* form)
{
    if (UIForm* create = ShellForm(Screens(form), kFormProfileCreate))
        create->ShowDelayed(true, kBackToCreateDelay, false, false);
}

namespace {
// The game in play ends, saved when it is a pilot's: its state becomes the
// current pilot's saved game, with its mode, and is on disk before the
// player can do anything else. The level editor's test ends unsaved: the
// pilot's saved game stays.
bool SaveAndEndGameInPlay(const ScreenContext& screens)
{
    g_saveAndExitAsked = false;
    DFGame* game = screens.shell;
    DFWorld* world = screens.world;
    if (!game || !world) return false;
    world->SetPaused(false);
    HandOverField(screens, FieldChange::kSaveAndExit);
    if (DFLevel* level = world->GetLevel()) level->SetRunning(false);
    world->Reset(true);
    game->SaveProgress();
    return true;
}

void SaveAndLeaveGame(const ScreenContext& screens)
{
    if (!SaveAndEndGameInPlay(screens)) return;
    DFGame* game = screens.shell;
    if (UIForm* menu = MenuOrFirstPilot(screens, kFormMainMenu)) menu->ShowDelayed(true, kMainMenuDelay, false, false);
    game->PlaySound(kSoundUpgradeSuccess, 0.0f, false, 0.0f, nullptr);
}
}  // namespace

void SaveGameAndExit(UIForm* dialog) { SaveAndLeaveGame(Screens(dialog)); }

bool IsSaveAndExitWaiting() { return g_saveAndExitAsked; }

void KeepPromisedSave(const ScreenContext& screens)
{
    if (!g_saveAndExitAsked || !SaveAndEndGameInPlay(screens)) return;
    // The message, shown or on its way, has nothing left to do: its game is
    // saved (or, the level editor's test, ended unsaved as it said), and the
    // field is another's now.
    if (UIForm* message = ShellForm(screens, kFormDlgOK); message && g_UIFormManager)
        g_UIFormManager->Withdraw(message, false);
}

void ContinueSavedGame(UIForm* form)
{
    const ScreenContext& screens = Screens(form);
    DFGame* game = screens.shell;
    DFWorld* world = screens.world;
    DFProfile* profile = game ? game->GetCurrentProfile() : nullptr;
    if (!world || !profile || !profile->GetSnapshot()) return;
    for (int menu : {kFormCampaignMenu, kFormChallengeMenu})
        if (UIForm* form = game->GetForm(menu); form && form->IsVisible()) form->Show(false, false, false);
    game->SetSoundMasterVolume(1.0f);
    HandOverField(screens, FieldChange::kContinue);
    // The hand-over may have made the saved game another: continued is the one held now.
    if (!profile->GetSnapshot()) return;
    profile->GetSnapshot()->Rewind();
    world->LoadState(profile->GetSnapshot(), kGameMediaFolder, GameArchive());
    world->ContinueFromStandstill();
    world->SetPaused(false);
    if (UIForm* inGame = game->GetForm(kFormInGame)) inGame->Show(true, false, false);
}

void ResumeGame(UIForm* form)
{
    const ScreenContext& screens = Screens(form);
    DFWorld* world = screens.world;
    const DFGame* game = screens.shell;
    if (!world || !game || !game->IsPlaying()) return;
    // The pause screen and a tip keep the pause they made: a question asked
    // over them does not start the game behind them.
    for (int owner : {kFormDlgPause, kFormJITT})
        if (const UIForm* form = game->GetForm(owner); form && form->IsVisible()) return;
    world->SetPaused(false);
    world->RampUpFromStandstill();
}

void ShowDueNotice(const ScreenContext& screens)
{
    DFGame* game = screens.shell;
    UIForm* notice = ShellForm(screens, kFormDlgOK);
    UIForm* question = ShellForm(screens, kFormDlgYesNo);
    const UIFormManager* manager = g_UIFormManager;
    if (!game || !notice || !manager) return;
    // Checked every tick: nothing more to look at while nothing is due.
    if (!game->IsSaveFailedNoticePending() && !game->IsSettingsNoticePending()) return;
    // Never in play, and never over a dialog or a screen change underway:
    // the menus, or the pause screen once it stands.
    if (const UIForm* splash = game->GetForm(kFormSplashScreen); splash && splash->IsVisible()) return;
    if (notice->IsVisible() || (question && question->IsVisible()) || manager->GetPendingShowCount() > 0) return;
    const UIForm* pause = game->GetForm(kFormDlgPause);
    if (game->IsPlaying() && !(pause && pause->GetState() == kUIShown)) return;
    int message = -1;
    if (game->IsSaveFailedNoticePending()) {
        game->ClearSaveFailedNotice();
        message = kSaveFailedMessage;
    } else if (game->IsSettingsNoticePending()) {
        // Said where the player sets them.
        for (int options : {kFormOptionsVideo, kFormOptionsAudio})
            if (const UIForm* form = game->GetForm(options); form && form->GetState() == kUIShown) {
                game->ClearSettingsNotice();
                message = kSettingsUnreadableMessage;
            }
    }
    if (message < 0) return;
    g_OkRequest = OkRequest{nullptr, 0, message};
    notice->Show(true, true, false);
}
