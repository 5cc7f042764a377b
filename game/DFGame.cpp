#include "game/DFGame.h"

#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

namespace {
int g_saves = 0;
}

DFGame::~DFGame() { ++g_saves; }

int DFGame::GetSaveCount() { return g_saves; }

UIForm* DFGame::GetForm(int i) const { return i >= 0 && size_t(i) < forms.size() ? forms[size_t(i)] : nullptr; }

void ShowQuitPrompt(UIForm*, bool)
{
    // Only a "No" keeps the game running: when the question cannot be shown
    // the close request the user made stands.
    if (PlatformMessageBox("Do you really want to quit?", "Vantrel", MB_YESNO | MB_ICONQUESTION) != IDNO)
        PostMessage(PlatformMainWindow(), WM_DESTROY, 0, 0);
}
