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
