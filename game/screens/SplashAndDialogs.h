// SplashAndDialogs: the splash screen (uiSplashScreen), the first screen of
// the game, and the two modal dialogs every screen asks through (uiDlgOK,
// uiDlgYesNo), with the quit question.
#pragma once

class UIForm;

void BindSplashScreen(UIForm* form);
void BindDlgOK(UIForm* form);
void BindDlgYesNo(UIForm* form);

// Asks whether to quit (uiDlgYesNo): a game being played pauses while the
// question stands; "Yes" ends the program through its normal shutdown.
void ShowQuitPrompt();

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
};
extern YesNoRequest g_YesNoRequest;
extern OkRequest g_OkRequest;

// Dialog results. Save and exit: the game in progress goes into the current
// profile, which is written at once, and the main menu follows. Continue:
// the current profile's saved game is loaded and played. Resume: a game
// being played eases back in from a standstill.
void SaveGameAndExit(UIForm* dialog);
// Delete-profile question: "Yes" deletes the profile of the request's
// argument; both go back to the profile list (or to creation when no
// profile is left) after half a second.
void DeleteProfileYes(UIForm* dialog);
void DeleteProfileNo(UIForm* dialog);
// Quit question: "Yes" posts the destroy message to the main window.
void QuitYes(UIForm* dialog);
// A rejected profile name: back to profile creation after 0.75 s.
void ReturnToProfileCreate(UIForm* dialog);
void ContinueSavedGame(UIForm* dialog);
void ResumeGame(UIForm* dialog);
