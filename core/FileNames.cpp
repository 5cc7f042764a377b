/*
 * Splits and rewrites media paths as std::strings, treating both '\' and '/' as separators, and
 * copies char-buffer results back into the caller's buffer of kPathBufferSize characters. The
 * folder and copy calls turn backslashes into '/' before they reach the POSIX and std::filesystem
 * calls.
 */
#include "core/FileNames.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

char StartDirectory[kPathBufferSize] = {};

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Index of the last separator, or npos.
size_t LastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

// Copies s into a path buffer, cut to fit.
void CopyOut(char* out, const std::string& s)
{
    // At most 259 characters plus the terminator, so out must hold kPathBufferSize characters.
    const size_t n = s.size() < size_t(kPathBufferSize - 1) ? s.size() : size_t(kPathBufferSize - 1);
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

std::string FileNameOf(const std::string& path)
{
    const size_t sep = LastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// The extension dot of the file name: searched from the end down to the file
// name's second character, so neither a folder's dot nor a leading dot counts.
size_t ExtensionDot(const std::string& path)
{
    const size_t sep = LastSeparator(path);
    // Starting one past the name's first character skips a leading dot: in v1.0\.cfg no dot is
    // found, so SetExtension appends instead of replacing.
    const size_t first = (sep == std::string::npos ? 0 : sep + 1) + 1;
    for (size_t i = path.size(); i-- > first;)
        if (path[i] == '.') return i;
    return std::string::npos;
}

std::string WithExtension(const std::string& path, const char* extension)
{
    const size_t dot = ExtensionDot(path);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + "." + (extension ? extension : "");
}

// Media code writes folders with '\'; the file system wants '/'.
std::string NativePath(const char* path)
{
    std::string s = path ? path : "";
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

}  // namespace

void GetDirectoryPart(char* out, const char* path)
{
    if (!out) return;
    const std::string p = path ? path : "";
    const size_t sep = LastSeparator(p);
    // a\b\c.x gives a\b; a null path, or one with no separator, gives an empty out.
    CopyOut(out, sep == std::string::npos ? std::string() : p.substr(0, sep));
}

void GetFileNamePart(char* out, const char* path)
{
    if (!out || !path || !path[0]) return;
    CopyOut(out, FileNameOf(path));
}

void GetFileNamePartString(EngineString& out, const char* path)
{
    if (!path || !path[0]) return;
    out = FileNameOf(path);
}

void SetExtension(char* path, const char* extension)
{
    if (!path) return;
    CopyOut(path, WithExtension(path, extension));
}

void SetExtensionString(EngineString& path, const char* extension) { path = WithExtension(path, extension); }

void ForceExtension(char* path, const char* extension)
{
    if (!path || !extension) return;
    std::string p = path;
    const size_t extLength = std::strlen(extension);
    // The ending check ignores case, so "ROCK.DDS" already ends with ".dds".
    if (p.size() >= extLength && strcasecmp(p.c_str() + p.size() - extLength, extension) == 0) return;
    size_t dot = std::string::npos;
    // Only the last three characters are scanned, and a separator stops the scan: "tex.tg" with
    // ".dds" becomes "tex.dds", while "mesh.mesh" with ".x" becomes "mesh.mesh.x".
    for (size_t back = 1; back <= 3 && back <= p.size(); ++back) {
        const char c = p[p.size() - back];
        if (IsSeparator(c)) break;
        if (c == '.') {
            dot = p.size() - back;
            break;
        }
    }
    if (dot != std::string::npos) p.resize(dot);
    CopyOut(path, p + extension);
}

std::string ShortPathForMessage(const std::string& path, size_t room)
{
    size_t from = LastSeparator(path);
    if (path.size() <= room || from == std::string::npos) return path;
    // From the separator before the file's name up, while the tail fits.
    while (from > 0) {
        const size_t up = path.find_last_of("\\/", from - 1);
        // For a\bb\cc\f.ksf (13 characters) and room 12, \cc joins because 3 + 13 - 4 = 12, then
        // \bb would need 15 and stops, giving ...\cc\f.ksf. With room 10 the result stays
        // ...\f.ksf, and that tail is returned even when it alone exceeds room.
        if (up == std::string::npos || 3 + path.size() - up > room) break;
        from = up;
    }
    return "..." + path.substr(from);
}

bool CopyFileToFolder(const char* source, const char* folder, const char* fileName)
{
    if (!source || !fileName) return false;
    const std::string target = NativePath(folder) + NativePath(fileName);
    std::error_code error;
    // The error_code overload reports failure as false instead of throwing, and that includes an
    // existing target under copy_options::none.
    return std::filesystem::copy_file(NativePath(source), target, std::filesystem::copy_options::none, error);
}

bool FolderExists(const char* path)
{
    char current[kPathBufferSize];
    if (!GetCurrentFolder(current)) return false;
    // Probes by changing the process's current folder, so the current folder is path for part of
    // the call. If the current folder cannot be read, the result is false even for an existing
    // path.
    if (!SetCurrentFolder(path)) return false;
    SetCurrentFolder(current);
    return true;
}

bool SetCurrentFolder(const char* path)
{
    if (!path || !path[0]) return false;
    return chdir(NativePath(path).c_str()) == 0;
}

bool GetCurrentFolder(char* buffer)
{
    if (!buffer) return false;
    // getcwd fails when the current folder's path does not fit in kPathBufferSize characters.
    if (!getcwd(buffer, kPathBufferSize)) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}
