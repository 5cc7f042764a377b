// Process entry of the editor: the same program shell, with the scene host
// in editor mode.
#include <string>

#include "app/ProgramMedia.h"
#include "app/TerminationSignalsFirst.h"
#include "app/WinMain.h"
#include "core/PathResolver.h"
#include "platform/HeapPolicy.h"
#include "platform/Paths.h"
#include "platform/TerminationSignals.h"
#include "platform/Window.h"

int main(int, char**)
{
    // The handlers are in (app/TerminationSignalsFirst.h); SDL is told to keep
    // its own off.
    PlatformCatchTerminationSignals();
    // Start-up writes tens of megabytes of new blocks: the heap grows for
    // them at once, in huge pages.
    ReserveHeapAhead(kMostHeapAhead);
    // The media are found next to the program, wherever it is started from.
    if (const std::string folder = PlatformProgramFolder(); !folder.empty()) SetMediaRoot(ProgramMediaFolder(folder));
    return WinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOW, ProgramKind::kEditor);
}
