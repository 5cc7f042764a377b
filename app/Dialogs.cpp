#include "app/Dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/FileNames.h"
#include "core/PathResolver.h"
#include "core/Keyboard.h"
#include "core/Mouse.h"
#include "game/shell/ShellMedia.h"
#include "platform/ChildProcess.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Window.h"

namespace {

constexpr size_t kPathSize = 260;

FileDialogHandler g_fileHandler;
ColorDialogHandler g_colorHandler;
std::function<void(const char*)> g_fileNotice;

void ConsumeOpeningInput(bool mouseButtons)
{
    if (g_Keyboard) {
        for (int key : {KEY_ESCAPE, KEY_ENTER, KEY_SPACE, KEY_KEYPAD_ENTER}) g_Keyboard->Consume(key);
    }
    if (mouseButtons && g_Mouse) {
        g_Mouse->Consume(0);
        g_Mouse->Consume(1);
    }
}

// The dialogs may change the current folder; media lookups rely on it.
void RestoreStartDirectory()
{
    if (StartDirectory[0]) SetCurrentFolder(StartDirectory);
}

// Whether a dialog window can be seen: a display, and the program itself not
// headless (SDL's offscreen or dummy video, as the tests run).
bool HasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* video = std::getenv("SDL_VIDEODRIVER");
    if (video && (std::strcmp(video, "offscreen") == 0 || std::strcmp(video, "dummy") == 0)) return false;
    return (display && *display) || (wayland && *wayland);
}

// zenity's full path, or empty (said once in the log) when it is missing or
// there is no display to show it on.
std::string DialogProgram()
{
    static bool told = false;
    std::string program;
    if (HasDisplay()) program = FindProgramOnPath("zenity");
    if (program.empty() && !told) {
        told = true;
        std::fprintf(stderr,
                     "%s: the file and colour dialogs need zenity and a display; "
                     "without them every dialog is cancelled\n",
                     PlatformProgramName());
    }
    return program;
}

// zenity's answer: one line ending in a newline after exit code 0; anything
// else is a cancel (or an error, logged).
bool RunDialog(const std::vector<std::string>& arguments, std::string& answer)
{
    const std::string program = DialogProgram();
    if (program.empty()) return false;
    int exitCode = -1;
    // zenity's window takes the focus as the program's own message box does,
    // and shows over the program as it finds it, which keeps its picture.
    const bool backdrop = PlatformDrawModalBackdrop();
    const ModalWindowScope modal = PlatformBeginModal();
    bool ran = false;
    PlatformWaitForModal([&] { ran = RunProgram(program, arguments, answer, exitCode, 4 * kPathSize); }, backdrop);
    PlatformEndModal(modal);
    if (!ran) std::fprintf(stderr, "%s: zenity could not be run\n", PlatformProgramName());
    if (!ran || exitCode != 0) return false;
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    if (answer.empty() || answer.find_first_of(std::string("\n\0", 2)) != std::string::npos) {
        std::fprintf(stderr, "%s: zenity gave an answer of more than one line\n", PlatformProgramName());
        return false;
    }
    return true;
}

// "--file-filter=description | pattern pattern", the chosen filter first
// (zenity shows the first one).
std::vector<std::string> FilterArguments(const char* filter, int filterIndex)
{
    std::vector<std::string> filters;
    for (const char* p = filter; p && *p;) {
        std::string description = p;
        p += description.size() + 1;
        std::string patterns = p;
        p += patterns.size() + (*p ? 1 : 0);
        std::replace(description.begin(), description.end(), '|', '/');
        std::replace(patterns.begin(), patterns.end(), ';', ' ');
        if (patterns.empty()) patterns = "*";
        filters.push_back("--file-filter=" + description + " | " + patterns);
    }
    if (filterIndex >= 1 && size_t(filterIndex) <= filters.size())
        std::rotate(filters.begin(), filters.begin() + (filterIndex - 1), filters.begin() + filterIndex);
    return filters;
}

bool HasExtension(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    return std::strchr(name, '.') != nullptr;
}

// Whether a save may go to path: no file is there, or the user agrees to
// replace it (a question that could not be shown keeps the file).
bool MayReplace(const char* path)
{
    std::error_code ec;
    if (!std::filesystem::exists(ResolvePathForWriting(path), ec)) return true;
    const char* slash = std::strrchr(path, '/');
    const std::string question =
        std::string("A file named \"") + (slash ? slash + 1 : path) + "\" already exists. Do you want to replace it?";
    return PlatformMessageBox(question.c_str(), "Save", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The last file chosen in a file dialog: the next one starts in its folder.
std::string g_lastChosenFile;

int ShowFileDialog(const FileDialogRequest& request, char* path)
{
    ConsumeOpeningInput(true);
    char given[kPathSize];
    std::memcpy(given, path, kPathSize);
    int chosen = 0;
    if (g_fileHandler) {
        char answer[kPathSize] = {};
        std::memcpy(answer, path, kPathSize);
        answer[kPathSize - 1] = '\0';
        chosen = g_fileHandler(request, answer);
        if (chosen) std::memcpy(path, answer, kPathSize);
        // What the program's window got meanwhile is dropped as after a dialog.
        PlatformDropModalInput();
    } else {
        const std::string start = FileDialogStartFolder(request.initialFolder, g_lastChosenFile);
        std::string answer;
        if (RunDialog(FileDialogArguments(request, path, start), answer)) {
            if (answer.size() < kPathSize) {
                std::memcpy(path, answer.c_str(), answer.size() + 1);
                chosen = std::max(request.filterIndex, 1);
            } else {
                std::fprintf(stderr, "%s: the chosen file's path is longer than %zu characters\n",
                             PlatformProgramName(), kPathSize - 1);
                char text[96];
                std::snprintf(text, sizeof text, "could not %s: the chosen file's path is longer than %zu characters",
                              request.save ? "save" : "open", kPathSize - 1);
                if (g_fileNotice) g_fileNotice(text);
            }
        }
    }
    if (chosen && path[0]) g_lastChosenFile = path;
    if (chosen && request.save && request.defaultExtension && *request.defaultExtension && !HasExtension(path)) {
        const size_t length = strnlen(path, kPathSize);
        if (length + 1 + std::strlen(request.defaultExtension) < kPathSize) {
            path[length] = '.';
            std::strcpy(path + length + 1, request.defaultExtension);
            // The dialog confirmed the name without the extension: a file
            // under the name that is written is asked about here.
            if (!MayReplace(path)) chosen = 0;
        }
    }
    // What the caller gave stays when nothing was chosen: a refused name is
    // not left behind as if it were the file's.
    if (!chosen) std::memcpy(path, given, kPathSize);
    RestoreStartDirectory();
    return chosen;
}

// zenity's colour: "rgb(r,g,b)", "rgba(r,g,b,a)" or, in older versions,
// "#rrggbb" or "#rrrrggggbbbb".
bool ParseColour(const std::string& answer, D3DXVECTOR3& colour)
{
    const char* a = answer.c_str();
    int r = -1, g = -1, b = -1;
    unsigned hr = 0, hg = 0, hb = 0;
    if (std::sscanf(a, "rgb(%d,%d,%d)", &r, &g, &b) == 3 || std::sscanf(a, "rgba(%d,%d,%d", &r, &g, &b) == 3) {
    } else if ((answer.size() == 7 && std::sscanf(a, "#%2x%2x%2x", &hr, &hg, &hb) == 3) ||
               (answer.size() == 13 && std::sscanf(a, "#%2x%*2x%2x%*2x%2x", &hr, &hg, &hb) == 3)) {
        r = int(hr), g = int(hg), b = int(hb);
    }
    if (std::min({r, g, b}) < 0 || std::max({r, g, b}) > 255) return false;
    colour = {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f};
    return true;
}

}  // namespace

void SetFileDialogHandler(FileDialogHandler handler) { g_fileHandler = std::move(handler); }
void SetColorDialogHandler(ColorDialogHandler handler) { g_colorHandler = std::move(handler); }
void SetFileDialogNotice(std::function<void(const char*)> notice) { g_fileNotice = std::move(notice); }

std::string FileDialogStartFolder(const char* askedFolder, const std::string& lastFile)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!lastFile.empty()) {
        const fs::path folder = fs::absolute(fs::path(lastFile), ec).parent_path();
        if (!ec && fs::is_directory(folder, ec)) return folder.string();
    }
    const std::string media = GetMediaRoot().empty() ? fs::current_path(ec).string() : GetMediaRoot();
    // The asked folder, else the game's media folder, where a designer's
    // scenes and levels are. Relative names are the media folder's, as the
    // media lookups take them.
    for (const char* name : {askedFolder, kGameMediaFolder}) {
        if (!name || !*name) continue;
        const fs::path asked = ResolvePathForReading(name);
        const fs::path folder = asked.is_absolute() ? asked : fs::path(media) / asked;
        if (fs::is_directory(folder, ec)) return folder.lexically_normal().string();
    }
    return media;
}

std::vector<std::string> FileDialogArguments(const FileDialogRequest& request, const char* path,
                                             const std::string& startFolder)
{
    // A save starts from its suggested name (a full path alone), in the
    // start folder; an open from the folder itself.
    const std::string name(request.save && path ? path : "", request.save && path ? strnlen(path, kPathSize - 1) : 0);
    std::string start = startFolder.empty() ? "." : startFolder;
    if (start.back() != '/') start += '/';
    start = name.starts_with('/') ? name : start + name;
    std::vector<std::string> arguments{"zenity", "--file-selection"};
    if (request.save) {
        for (const char* a : {"--save", "--confirm-overwrite", "--title=Save"}) arguments.emplace_back(a);
    } else {
        arguments.emplace_back("--title=Open");
    }
    arguments.push_back("--filename=" + start);
    for (std::string& f : FilterArguments(request.filter, request.filterIndex)) arguments.push_back(std::move(f));
    return arguments;
}

int ShowOpenFileDialog(void*, const char* filter, int filterIndex, char* path, const char* initialFolder)
{
    if (!filter || !path) return 0;
    FileDialogRequest request;
    request.filter = filter;
    request.filterIndex = filterIndex;
    request.initialFolder = initialFolder;
    const int chosen = ShowFileDialog(request, path);
    if (!chosen) path[0] = '\0';
    return chosen;
}

int ShowSaveFileDialog(void*, const char* filter, int filterIndex, char* path, const char* initialFolder,
                       const char* defaultExtension)
{
    if (!filter || !path) return 0;
    FileDialogRequest request;
    request.save = true;
    request.filter = filter;
    request.filterIndex = filterIndex;
    request.initialFolder = initialFolder;
    request.defaultExtension = defaultExtension;
    return ShowFileDialog(request, path);
}

bool ShowColorDialog(void*, const D3DXVECTOR3& initialColour, uint32_t*, uint32_t* argb, D3DXVECTOR3* colour)
{
    ConsumeOpeningInput(false);
    D3DXVECTOR3 chosen = initialColour;
    bool ok = false;
    if (g_colorHandler) {
        ok = g_colorHandler(initialColour, chosen);
        PlatformDropModalInput();
    } else {
        auto channel = [](float c) { return int(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
        char start[64];
        std::snprintf(start, sizeof start, "--color=rgb(%d,%d,%d)", channel(initialColour.x), channel(initialColour.y),
                      channel(initialColour.z));
        std::string answer;
        ok = RunDialog({"zenity", "--color-selection", start}, answer) && ParseColour(answer, chosen);
    }
    RestoreStartDirectory();
    if (!ok) return false;
    for (float* c : {&chosen.x, &chosen.y, &chosen.z}) *c = std::clamp(*c, 0.0f, 1.0f);
    auto byte = [](float c) { return uint32_t(c * 255.0f + 0.5f); };
    if (argb) *argb = 0xFF000000u | byte(chosen.x) << 16 | byte(chosen.y) << 8 | byte(chosen.z);
    if (colour) *colour = chosen;
    return true;
}
