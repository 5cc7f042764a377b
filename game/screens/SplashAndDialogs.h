// SplashAndDialogs: the splash screen (uiSplashScreen), the first screen of
// the game, and the two modal dialogs every screen asks through (uiDlgOK,
// uiDlgYesNo), with the quit question.
#pragma once

class UIForm;

void BindSplashScreen(UIForm* form);
void BindDlgOK(UIForm* form);
void BindDlgYesNo(UIForm* form);

// Opens the yes/no quit prompt; on yes the application window receives
// WM_DESTROY, which runs the shutdown sequence.
void ShowQuitPrompt(UIForm* form, bool flag);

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
void ContinueSavedGame(UIForm* dialog);
void ResumeGame(UIForm* dialog);
