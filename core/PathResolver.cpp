/*
 * Resolve turns backslashes into slashes and puts the media root before relative names. It then
 * splits the path into parts and rebuilds it from the start: each part that does not exist exactly
 * is replaced by a case-insensitive match from its folder. After the first part with no match, the
 * rest is copied as written. The reading and writing wrappers differ only in whether the last part
 * is looked up. WriteReplacesFile compares the two results on disk, and MediaNameFrom turns a disk
 * path back into a media name.
 */
#include "core/PathResolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

namespace {

std::string g_mediaRoot;

bool PathExists(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// Finds the entry of folder whose name equals part ignoring case.
bool FindNoCase(const std::string& folder, const std::string& part, std::string& found)
{
    // An empty folder means the first part of a relative path, so the current folder is listed.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool ok = false;
    while (dirent* e = ::readdir(dir)) {
        // Comparing lengths first rules out prefix matches. When several entries differ only in
        // case, the first one readdir returns wins.
        if (std::strlen(e->d_name) == part.size() && EqualsNoCaseN(e->d_name, part.c_str(), part.size())) {
            found = e->d_name;
            ok = true;
            break;
        }
    }
    ::closedir(dir);
    return ok;
}

std::string Resolve(const char* path, bool keepLastPart)
{
    if (!path) return {};
    std::string in(path);
    for (char& c : in)
        if (c == '\\') c = '/';
    // Names that start with '/' are absolute and get no media root.
    if (!g_mediaRoot.empty() && !in.empty() && in[0] != '/') in = g_mediaRoot + '/' + in;

    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= in.size()) {
        size_t next = in.find('/', pos);
        if (next == std::string::npos) next = in.size();
        // Doubled and trailing separators make no part, so "a//b/" becomes the parts a and b.
        if (next > pos) parts.push_back(in.substr(pos, next - pos));
        pos = next + 1;
    }

    std::string out = (!in.empty() && in[0] == '/') ? "/" : "";
    bool resolving = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string folder = out;
        std::string candidate = out + part;
        const bool last = i + 1 == parts.size();
        // "." and ".." pass through as written. An exact match on disk skips the folder scan. For
        // example, "Media/scenes/X.ksf" against disk "Media/Scenes/x.KSF" becomes the disk
        // spelling.
        if (resolving && part != "." && part != ".." && !(last && keepLastPart) && !PathExists(candidate)) {
            std::string found;
            // Strip the trailing separator for opendir.
            std::string dir = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
            if (FindNoCase(dir, part, found))
                candidate = out + found;
            else
                resolving = false;  // nothing below a missing part can exist
        }
        out = candidate;
        if (!last) out += '/';
    }
    return out;
}

}  // namespace

void SetMediaRoot(const std::string& folder) { g_mediaRoot = folder; }
const std::string& GetMediaRoot() { return g_mediaRoot; }

std::string ResolvePathForReading(const char* path) { return Resolve(path, false); }

std::string ResolvePathForWriting(const char* path) { return Resolve(path, true); }

bool WriteReplacesFile(const char* path, const char* file)
{
    if (!path || !*path || !file || !*file) return false;
    std::error_code ec;
    // With the error_code overload, a path that does not exist gives false instead of throwing.
    return std::filesystem::equivalent(ResolvePathForWriting(path), ResolvePathForReading(file), ec);
}

std::string MediaNameFrom(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    std::string name = file.lexically_relative(folder).generic_string();
    // lexically_relative gives an empty path when the file cannot be reached from the folder, and
    // the empty name stays empty.
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}
