// Process entry: hands over to the program's WinMain-style entry.
#include <cstdlib>
#include <string>

#include "app/ProgramMedia.h"
#include "app/WinMain.h"
#include "core/PathResolver.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Window.h"

namespace {
int ConfirmEveryBox(const char*, const char*, unsigned type) { return (type & 0xF) == MB_YESNO ? IDYES : IDOK; }
}  // namespace

int main(int, char**)
{
    // Tests only: answer every message box with yes, so that a close request
    // (SIGTERM included) quits without anybody at the screen.
    if (const char* confirm = std::getenv("VANTREL_TEST_CONFIRM"); confirm && *confirm == '1')
        SetMessageBoxHandler(ConfirmEveryBox);
    // The media are found next to the program, wherever it is started from.
    if (const std::string folder = PlatformProgramFolder(); !folder.empty()) SetMediaRoot(ProgramMediaFolder(folder));
    // The program reads no command line.
    return WinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOW);
}
