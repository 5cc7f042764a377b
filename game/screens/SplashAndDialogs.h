// SplashAndDialogs: the splash screen (uiSplashScreen), the first screen of
// the game, and the two modal dialogs every screen asks through (uiDlgOK,
// uiDlgYesNo), with the quit question.
#pragma once

class UIBaseControl;
class UIForm;
class UILabel;
class UIPicture;
struct ScreenContext;

// The splash's timeline: the logo, three demos, the title, then the hand-over.
enum SplashStage : int { kStageLogo = 0, kStageDemos = 1, kStageTitle = 2, kStageFinished = 3 };
// The splash's state in one game: its pictures and where the timeline is.
// The game's screen set owns it.
struct SplashState {
    UIPicture* overlay = nullptr;
    UIPicture* logo = nullptr;
    UIPicture* publisher = nullptr;
    UILabel* title = nullptr;
    float timer = 0.0f;
    int stage = kStageLogo;
    int step = 0;
};

// The splash: the logo for 5 s, three attract demos of 3 s each played in
// the live world, the title for 5 s, then profile creation (no profiles yet)
// or the main menu. A click skips to the hand-over.
void BindSplashScreen(UIForm* form);
void SplashScreenShow(UIForm* form);
void SplashScreenUpdate(UIForm* form, float dt);

void BindDlgOK(UIForm* form);
void BindDlgYesNo(UIForm* form);
// The text of a dialog (uiDlgYesNo's question, uiDlgOK's message) on its
// "lbLabel", its lines (however many) centred in the space between the
// dialog's top edge and its buttons.
void ShowDialogText(UIForm* dialog, const char* text);
// The dialogs' handlers. A yes/no answer hides the dialog before its result
// runs; the OK result runs before the dialog hides. A text's "%s" shows the
// current pilot's name, an OK message's "%d"s the request's numbers.
void YesNoDialogShow(UIForm* dialog);
void YesNoDialogYes(UIForm* dialog, UIBaseControl* control);
void YesNoDialogNo(UIForm* dialog, UIBaseControl* control);
// While the question shows it keeps the input: Escape answers "No", and the
// game behind it does not see its pause keys.
void YesNoDialogUpdate(UIForm* dialog, float dt);
void OkDialogShow(UIForm* dialog);
void OkDialogOk(UIForm* dialog, UIBaseControl* control);
// Sound 0 on entering a control, at most every 0.05 s.
void PlayHoverSound(UIForm* form, UIBaseControl* control);

// Asks whether to quit (uiDlgYesNo): a game being played pauses while the
// question stands; "Yes" ends the program through its normal shutdown.
void ShowQuitPrompt(const ScreenContext& screens);
// The close that the quit question's "Yes" asked for was called off (the
// editor the game runs in kept the program for its work): the game goes on
// as after "No", a question the quit took the dialog from asked again.
void QuitCalledOff(const ScreenContext& screens);

// The pending question of uiDlgYesNo and the pending message of uiDlgOK: a
// screen fills the whole record, then shows the dialog modal.
using DialogResult = void (*)(UIForm* dialog);
struct YesNoRequest {
    DialogResult onYes = nullptr;
    DialogResult onNo = nullptr;
    int argument = 0;
    int message = 0;  // index into the yes/no strings
};
struct OkRequest {
    DialogResult onOk = nullptr;
    int argument = 0;
    int message = 0;  // index into the OK strings
    int numbers[2] = {};  // what the message's "%d"s show, in order
};
extern YesNoRequest g_YesNoRequest;
extern OkRequest g_OkRequest;

// Dialog results. Save and exit: the game in progress goes into the current
// profile (FieldHandOver), which is written at once, the game ends, and the
// main menu follows. Continue:
// the current profile's saved game is loaded and played. Resume: a game
// being played eases back in from a standstill.
void SaveGameAndExit(UIForm* dialog);
// Whether the pause screen's exit waits for the OK of its message (shown
// or on its way): the game it leaves is not saved yet, or, the level
// editor's test, not ended yet.
bool IsSaveAndExitWaiting();
// Something else takes the field (the level editor's Test or Play) while
// the pause screen's exit waits for its OK: what the message said is done
// now as the OK would do it, without the menus after it: a pilot's game is
// saved, the level editor's test ends unsaved, the game in play ends and
// the message goes. Nothing while no such message waits.
void KeepPromisedSave(const ScreenContext& screens);
// The pause screen's exit: the message whose OK saves and leaves, shown after
// half a second. Quitting the program before it is answered saves the game
// all the same.
void AskSaveAndExit(const ScreenContext& screens);
// Delete-profile question: "Yes" deletes the profile of the request's
// argument; both go back to the profile list (or to creation when no
// profile is left) after half a second.
void DeleteProfileYes(UIForm* dialog);
void DeleteProfileNo(UIForm* dialog);
// Quit question: "Yes" posts the destroy message to the main window; "No"
// resumes, and brings back the question it was asked over.
void QuitYes(UIForm* dialog);
// A rejected profile name: back to profile creation after 0.75 s.
void ReturnToProfileCreate(UIForm* dialog);
void ContinueSavedGame(UIForm* dialog);
void ResumeGame(UIForm* dialog);

// Once a tick: what the player must hear of their files and could not be
// told when it happened (a save of progress that failed; a settings file
// that cannot be read, said on the options screens) goes to uiDlgOK at the
// first moment that interrupts nothing: out of play or on the pause screen,
// with no dialog up and no screen change underway.
void ShowDueNotice(const ScreenContext& screens);
