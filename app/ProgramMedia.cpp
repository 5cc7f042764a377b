/*
 * Picks the media folder: the executable's folder when it holds the media, else the build-time
 * relative data folder, else the executable's folder anyway.
 */
#include "app/ProgramMedia.h"

#include <filesystem>
#include <system_error>

#ifndef VANTREL_MEDIA_FROM_BINDIR
#define VANTREL_MEDIA_FROM_BINDIR "../share/vantrel"
#endif

namespace {
bool HoldsMedia(const std::filesystem::path& folder)
{
    // A failing check counts as absent instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(folder / "VTMedia.kzf", error) ||
        std::filesystem::is_directory(folder / "Testing", error);
}
}  // namespace

std::string ProgramMediaFolder(const std::string& programFolder)
{
    const std::filesystem::path own(programFolder);
    if (HoldsMedia(own)) return programFolder;
    // "/usr/bin" joins to "/usr/bin/../share/vantrel" and normalizes to "/usr/share/vantrel";
    // trailing slashes are then dropped, though a bare "/" is kept.
    const std::filesystem::path installed = (own / VANTREL_MEDIA_FROM_BINDIR).lexically_normal();
    if (HoldsMedia(installed)) {
        std::string path = installed.string();
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    }
    return programFolder;
}
