#include "app/GraphicsErrorDialog.h"

#include <memory>

#include "app/WinMain.h"
#include "core/FilePath.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "platform/MessageBox.h"

std::string GraphicsErrorText()
{
    constexpr const char* kName = "ErrorGraphics.txt";
    // After a failed graphics start the media archive is not open yet, so
    // the folders and the data archive are where the text is found.
    MediaLookup lookup;
    lookup.folder = "Testing\\Vantrel\\Media";
    lookup.archive = g_MediaArchive;
    lookup.dataArchive = DataArchivePath[0] ? DataArchivePath : nullptr;
    std::unique_ptr<MemoryFile> file = OpenMediaFile(kName, lookup, nullptr);
    if (!file || !file->GetData() || file->GetSize() <= 0) return {};
    return std::string(reinterpret_cast<const char*>(file->GetData()), size_t(file->GetSize()));
}

void ShowGraphicsErrorDialog(HWND)
{
    const std::string text =
        "Your computer system is not able to run this application due to:\n"
        "Graphics Software or Hardware\n\n" +
        GraphicsErrorText();
    PlatformMessageBox(text.c_str(), "Application Error", MB_OK | MB_ICONERROR);
}
