// Process entry: hands over to the program's WinMain-style entry.
#include <cstdlib>

#include "app/WinMain.h"
#include "platform/MessageBox.h"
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
    // The program reads no command line.
    return WinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOW);
}
