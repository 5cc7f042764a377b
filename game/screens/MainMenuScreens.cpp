#include "game/screens/MainMenuScreens.h"

#include <string>

#include "game/screens/ScreenSupport.h"
#include "game/screens/SplashAndDialogs.h"
#include "game/screens/Tooltips.h"
#include "game/shell/DFGame.h"
#include "game/shell/DFProfile.h"
#include "game/world/DFWorld.h"
#include "ui/UIForm.h"
#include "ui/UILabel.h"
#include "ui/UIListBox.h"
#include "ui/UITextBox.h"

namespace {
constexpr size_t kNameLength = 12;  // a profile name's characters
// The messages of uiDlgOK and uiDlgYesNo these screens ask.
constexpr int kMessageNameTaken = 2;
constexpr int kMessageNameEmpty = 3;
constexpr int kQuestionDeleteProfile = 0;
constexpr int kQuestionSwitchPilot = 6;
constexpr float kDialogDelay = 0.5f;

bool g_tipsBox = true;

UITextBox* FindTextBox(const UIForm* form, const char* name)
{
    UIBaseControl* control = form ? form->FindControl(name) : nullptr;
    return control && control->GetType() == kUITextBox ? static_cast<UITextBox*>(control) : nullptr;
}

UIListBox* FindListBox(const UIForm* form, const char* name)
{
    UIBaseControl* control = form ? form->FindControl(name) : nullptr;
    return control && control->GetType() == kUIListBox ? static_cast<UIListBox*>(control) : nullptr;
}

// The main menu's hand-overs: the menu goes, the target comes, the sound.
void GoTo(UIForm* form, int target)
{
    SwitchScreen(form, target);
    PlayScreenSound(Screens(form));
}

void ToProfileSelect(UIForm* form, UIBaseControl*) { GoTo(form, kFormProfileSelect); }
void ToAchievements(UIForm* form, UIBaseControl*) { GoTo(form, kFormAchievements); }
void ToOptions(UIForm* form, UIBaseControl*) { GoTo(form, kFormOptionsVideo); }
void ToMainMenu(UIForm* form, UIBaseControl*) { GoTo(form, kFormMainMenu); }
void ToProfileCreate(UIForm* form, UIBaseControl*) { GoTo(form, kFormProfileCreate); }

void Campaign(UIForm* form, UIBaseControl*)
{
    DFGame* game = Screens(form).shell;
    if (!game) return;
    game->SetGameMode(kGameCampaign);
    // A new player sees the story once before the campaign map.
    int target = kFormCampaignMenu;
    if (DFProfile* profile = game->GetCurrentProfile(); profile && profile->IsStoryPending()) {
        profile->SetStoryPending(false);
        target = kFormStory;
    }
    GoTo(form, target);
}

void Challenge(UIForm* form, UIBaseControl*)
{
    if (DFGame* game = Screens(form).shell) game->SetGameMode(kGameChallenge);
    GoTo(form, kFormChallengeMenu);
}

void Quit(UIForm* form, UIBaseControl*) { ShowQuitPrompt(Screens(form)); }

// A rejected name: the form goes and the message says why; its OK returns
// to this screen.
void RejectName(UIForm* form, int message)
{
    const ScreenContext& screens = Screens(form);
    form->Show(false, false, false);
    g_OkRequest = OkRequest{ReturnToProfileCreate, 0, message};
    if (UIForm* dialog = ShellForm(screens, kFormDlgOK)) dialog->Show(true, true, false);
    PlayScreenSound(screens);
}

void ListChanged(UIForm* form, UIBaseControl*) { PlayScreenSound(Screens(form)); }

// The profile file keeps one saved game, the current pilot's: making another
// pilot current would lose it at the next save.
bool SwitchLosesSavedGame(const DFGame& game, int pilot)
{
    const DFProfile* current = game.GetCurrentProfile();
    return current && current->GetSnapshot() && pilot != game.GetCurrentProfileIndex();
}

// The pilot becomes current. The saved game of the one who was goes now, as
// the next save would take it, so that it is not offered again later.
void SwitchPilot(DFGame& game, int pilot)
{
    if (pilot == game.GetCurrentProfileIndex()) return;
    if (DFProfile* current = game.GetCurrentProfile()) current->AttachSnapshot(nullptr, true);
    game.SetCurrentProfileIndex(pilot);
}

// Asks before a switch that would lose the saved game, over the screen that
// stays as it is until the answer. False, and nothing asked, when the switch
// loses nothing (or the question has no dialog).
bool AskBeforeSwitch(UIForm* form, int pilot, DialogResult onYes, DialogResult onNo)
{
    const ScreenContext& screens = Screens(form);
    UIForm* dialog = ShellForm(screens, kFormDlgYesNo);
    if (!screens.shell || !dialog || !SwitchLosesSavedGame(*screens.shell, pilot)) return false;
    g_YesNoRequest = YesNoRequest{onYes, onNo, pilot, kQuestionSwitchPilot};
    dialog->Show(true, true, false);
    PlayScreenSound(screens);
    return true;
}

// The name box's text as the name a profile keeps: at most twelve characters.
std::string TypedName(const UIForm* form)
{
    const UITextBox* box = FindTextBox(form, "tbName");
    return box ? std::string(box->GetText().c_str()).substr(0, kNameLength) : std::string();
}

// The new pilot, current with the tips box's choice; the main menu follows.
void CreatePilot(UIForm* form, const std::string& name)
{
    DFGame* game = Screens(form).shell;
    DFProfile* profile = game->AddProfile(name.c_str());
    SwitchPilot(*game, game->GetProfileCount() - 1);
    profile->SetTipsEnabled(g_tipsBox);
    GoTo(form, kFormMainMenu);
}

// "Yes" to losing the saved game for a new pilot: the name box still holds
// the name that was checked.
void CreatePilotOverSavedGame(UIForm* dialog)
{
    if (UIForm* create = ShellForm(Screens(dialog), kFormProfileCreate); create && Screens(dialog).shell)
        CreatePilot(create, TypedName(create));
}

// Choose Pilot gives way to the main menu with the pilot (-1: none chosen).
void LeaveProfileSelect(UIForm* form, int pilot)
{
    const ScreenContext& screens = Screens(form);
    form->Show(false, false, false);
    if (DFGame* game = screens.shell; game && pilot >= 0) SwitchPilot(*game, pilot);
    if (UIForm* menu = ShellForm(screens, kFormMainMenu)) menu->Show(true, false, false);
    PlayScreenSound(screens);
}

void ChoosePilotOverSavedGame(UIForm* dialog)
{
    if (UIForm* select = ShellForm(Screens(dialog), kFormProfileSelect))
        LeaveProfileSelect(select, g_YesNoRequest.argument);
}

// "No": the list shows the current pilot again, who keeps the saved game.
void KeepCurrentPilot(UIForm* dialog)
{
    const ScreenContext& screens = Screens(dialog);
    UIListBox* list = FindListBox(ShellForm(screens, kFormProfileSelect), "lsNames");
    if (list && screens.shell) list->SetSelected(screens.shell->GetCurrentProfileIndex());
}
}  // namespace

void BindMainMenu(UIForm* form)
{
    BindTooltips(form);
    if (!form) return;
    form->SetCallback(MainMenuShow, kUIFormShown);
    form->SetCallback(MainMenuHide, kUIFormHidden);
    form->SetControlCallback("lbNotYou", ToProfileSelect, kUIAction);
    form->SetControlCallback("lbView", ToAchievements, kUIAction);
    form->SetControlCallback("bnCampaign", Campaign, kUIAction);
    form->SetControlCallback("bnArcade", Challenge, kUIAction);
    form->SetControlCallback("bnOptions", ToOptions, kUIAction);
    form->SetControlCallback("bnQuit", Quit, kUIAction);
}

void BindProfileCreate(UIForm* form)
{
    BindTooltips(form);
    if (!form) return;
    form->SetCallback(ProfileCreateShow, kUIFormShown);
    form->SetControlCallback("lbShowTooltips", ToggleTipsCheckBox, kUIAction);
    form->SetControlCallback("pcCheckBox", ToggleTipsCheckBox, kUIAction);
    form->SetControlCallback("tbName", ProfileCreateOK, kUITextSubmitted);
    form->SetControlCallback("lbOK", ProfileCreateOK, kUIAction);
    form->SetControlCallback("bnBack", ToMainMenu, kUIAction);
}

void BindProfileSelect(UIForm* form)
{
    BindTooltips(form);
    if (!form) return;
    form->SetCallback(ProfileSelectShow, kUIFormShown);
    form->SetControlCallback("lsNames", ListChanged, kUIValueChanged);
    form->SetControlCallback("lsNames", ProfileSelectChoose, kUIDoubleClick);
    form->SetControlCallback("bnBack", ProfileSelectChoose, kUIAction);
    form->SetControlCallback("lbDelete", ProfileSelectDelete, kUIAction);
    form->SetControlCallback("lbCreate", ToProfileCreate, kUIAction);
}

void MainMenuShow(UIForm* form)
{
    const ScreenContext& screens = Screens(form);
    const DFGame* game = screens.shell;
    if (DFWorld* world = screens.world) world->StartAttract();
    const DFProfile* profile = game ? game->GetCurrentProfile() : nullptr;
    if (UILabel* name = FindLabel(form, "lbName"); name && profile) name->SetText(profile->GetName());
    RevealScreenLabels(form);
}

void MainMenuHide(UIForm* form)
{
    const ScreenContext& screens = Screens(form);
    DFWorld* world = screens.world;
    const DFGame* game = screens.shell;
    if (!world || !world->EndAttract()) return;
    if (world->ship && !(game && game->IsPlaying())) world->WarpOutShip();
}

void ProfileCreateShow(UIForm* form)
{
    g_tipsBox = true;
    if (UITextBox* name = FindTextBox(form, "tbName")) {
        name->SetText("Player", false);
        name->BeginEdit(false);
        form->SetFocus(name);
    }
    if (UIBaseControl* tick = form->FindControl("pcShowTooltips")) tick->SetVisible(g_tipsBox, true, false);
    // On the first run there is no profile to go back to.
    const DFGame* game = Screens(form).shell;
    if (UIBaseControl* back = form->FindControl("bnBack")) back->SetEnabled(game && game->GetProfileCount() > 0);
    RevealScreenLabels(form);
}

void ToggleTipsCheckBox(UIForm* form, UIBaseControl*)
{
    g_tipsBox = !g_tipsBox;
    if (UIBaseControl* tick = form->FindControl("pcShowTooltips")) tick->SetVisible(g_tipsBox, true, true);
    PlayScreenSound(Screens(form));
}

bool IsTipsBoxTicked() { return g_tipsBox; }

void ProfileCreateOK(UIForm* form, UIBaseControl*)
{
    DFGame* game = Screens(form).shell;
    if (!FindTextBox(form, "tbName") || !game) return;
    // A longer text is compared as the name it would become.
    const std::string name = TypedName(form);
    for (int i = 0; i < game->GetProfileCount(); ++i)
        if (EqualsNoCase(game->GetProfile(i)->GetName(), name.c_str())) {
            RejectName(form, kMessageNameTaken);
            return;
        }
    if (name.empty()) {
        RejectName(form, kMessageNameEmpty);
        return;
    }
    // The new pilot becomes current: "No" leaves the screen as it is.
    if (AskBeforeSwitch(form, game->GetProfileCount(), CreatePilotOverSavedGame, nullptr)) return;
    CreatePilot(form, name);
}

void FillProfileList(const DFGame& game, UIListBox* list)
{
    if (!list) return;
    list->Clear();
    for (int i = 0; i < game.GetProfileCount(); ++i) list->AddItem(game.GetProfile(i)->GetName());
    list->SetSelected(game.GetCurrentProfileIndex());
}

void ProfileSelectShow(UIForm* form)
{
    if (const DFGame* game = Screens(form).shell) FillProfileList(*game, FindListBox(form, "lsNames"));
    RevealScreenLabels(form);
}

void ProfileSelectChoose(UIForm* form, UIBaseControl*)
{
    const UIListBox* list = FindListBox(form, "lsNames");
    const int pilot = list ? list->GetSelectedIndex() : -1;
    if (pilot >= 0 && AskBeforeSwitch(form, pilot, ChoosePilotOverSavedGame, KeepCurrentPilot)) return;
    LeaveProfileSelect(form, pilot);
}

void ProfileSelectDelete(UIForm* form, UIBaseControl*)
{
    const ScreenContext& screens = Screens(form);
    const UIListBox* list = FindListBox(form, "lsNames");
    if (!list || list->GetSelectedIndex() < 0) return;
    form->Show(false, false, false);
    g_YesNoRequest = YesNoRequest{DeleteProfileYes, DeleteProfileNo, list->GetSelectedIndex(), kQuestionDeleteProfile};
    if (UIForm* dialog = ShellForm(screens, kFormDlgYesNo)) dialog->ShowDelayed(true, kDialogDelay, true, false);
    PlayScreenSound(screens);
}
