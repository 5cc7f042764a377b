// Process entry: hands over to the program's WinMain-style entry.
#include "core/app/WinMain.h"
#include "platform/Window.h"

int main(int, char**)
{
    // The program reads no command line.
    return WinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOW);
}
