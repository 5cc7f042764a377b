#include "game/screens/SplashAndDialogs.h"

#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

void BindSplashScreen(UIForm*) {}

void BindDlgOK(UIForm*) {}

void BindDlgYesNo(UIForm*) {}

void ShowQuitPrompt(UIForm*, bool)
{
    // Only a "No" keeps the game running: when the question cannot be shown
    // the close request the user made stands.
    if (PlatformMessageBox("Do you really want to quit?", "Vantrel", MB_YESNO | MB_ICONQUESTION) != IDNO)
        PostMessage(PlatformMainWindow(), WM_DESTROY, 0, 0);
}
