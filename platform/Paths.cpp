/*
 * Builds per-user folder paths from an absolute XDG variable, else from HOME or /tmp, with
 * "Vantrel" appended and trailing slashes dropped; finds the executable's folder through the
 * /proc/self/exe link; keeps the message name in one function-local static; and creates folders,
 * reporting failure through errno.
 */
#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// An XDG variable counts only when it holds an absolute path.
std::string BaseFolder(const char* variable, const char* fallbackUnderHome)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    // An unset or empty HOME gives, for example, /tmp/.config.
    std::string base = (home && home[0]) ? home : "/tmp";
    return base + "/" + fallbackUnderHome;
}

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string PlatformConfigFolder()
{
    return WithoutTrailingSlash(BaseFolder("XDG_CONFIG_HOME", ".config")) + "/Vantrel";
}

std::string PlatformUserDataFolder()
{
    return WithoutTrailingSlash(BaseFolder("XDG_DATA_HOME", ".local/share")) + "/Vantrel";
}

std::string PlatformProgramFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : WithoutTrailingSlash(self.parent_path().string());
}

namespace {
std::string& ProgramName()
{
    static std::string name = "Vantrel";
    return name;
}
}  // namespace

void PlatformSetProgramName(const char* name) { ProgramName() = name && *name ? name : "Vantrel"; }

const char* PlatformProgramName() { return ProgramName().c_str(); }

bool PlatformCreateFolders(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // Saved because the is_directory and exists calls below overwrite error.
    const std::error_code made = error;
    if (std::filesystem::is_directory(path, error)) return true;
    // Something else in its place says more than the failed make does.
    errno = std::filesystem::exists(path, error) ? ENOTDIR : made ? made.value() : ENOENT;
    return false;
}
