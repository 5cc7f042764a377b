// Process entry: hands over to the program's WinMain-style entry.
#include <cstdlib>
#include <cstring>

#include "app/WinMain.h"
#include "game/TestDriftfold.h"
#include "game/shell/DFGame.h"
#include "platform/AudioDevice.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "ui/UIForm.h"

namespace {
int ConfirmEveryBox(const char*, const char*, unsigned type) { return (type & 0xF) == MB_YESNO ? IDYES : IDOK; }

bool TestSwitch(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value == '1';
}

// Ends the run after the pass that first drew the splash screen.
void ExitAtSplash(int)
{
    const TestDriftfold* running = GetRunningGame();
    const UIForm* splash = running && running->GetGame() ? running->GetGame()->GetForm(kFormSplashScreen) : nullptr;
    if (splash && splash->IsVisible()) RequestShutdown();
}
}  // namespace

int main(int, char**)
{
    // Tests only: answer every message box with yes, so that a close request
    // (SIGTERM included) quits without anybody at the screen.
    if (TestSwitch("VANTREL_TEST_CONFIRM")) SetMessageBoxHandler(ConfirmEveryBox);
    // Tests and benchmarks only: the sound output to open ("loopback" renders
    // nothing unless asked, "fail" opens none).
    if (const char* audio = std::getenv("VANTREL_TEST_AUDIO")) {
        if (std::strcmp(audio, "loopback") == 0) AudioSetOpenMode(AudioOpenMode::Loopback);
        if (std::strcmp(audio, "fail") == 0) AudioSetOpenMode(AudioOpenMode::Fail);
    }
    // The start-up benchmark: quit once the splash screen is on screen.
    MainLoopHooks hooks;
    hooks.afterPass = ExitAtSplash;
    if (TestSwitch("VANTREL_TEST_EXIT_AT_SPLASH")) SetMainLoopHooks(&hooks);
    // The program reads no command line.
    return WinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOW);
}
