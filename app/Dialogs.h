// The editor's file and colour dialogs. Each first consumes the keys that may
// have opened it (Escape, Enter, Space, keypad Enter; the file dialogs also
// the left and right mouse buttons) so they do not act again when it closes.
// The dialog shown is zenity's when it is installed and there is a display;
// without it every dialog reports, after one line in the log, that the user
// cancelled. A handler set by a test answers instead, so no test waits for a
// person or starts a process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/MathTypes.h"

// What a file dialog is asked. filter: pairs of description and pattern
// ("Audio File (*.wav)\0*.wav\0"), ended by an empty description; patterns
// may list several, separated by ';'.
struct FileDialogRequest {
    bool save = false;
    const char* filter = nullptr;
    int filterIndex = 1;
    const char* initialFolder = nullptr;
    const char* defaultExtension = nullptr;  // save only; without the dot
};
// Answers a file dialog: writes the chosen path into path (260 characters)
// and returns the chosen filter index, or 0 for cancel.
using FileDialogHandler = std::function<int(const FileDialogRequest& request, char* path)>;
// Answers a colour dialog: true with the chosen colour (channels 0..1).
using ColorDialogHandler = std::function<bool(const D3DXVECTOR3& initial, D3DXVECTOR3& chosen)>;
// Installs (or, with an empty one, removes) the handler that answers instead of a dialog.
void SetFileDialogHandler(FileDialogHandler handler);
void SetColorDialogHandler(ColorDialogHandler handler);
// Where a file dialog says why it did not take the file chosen (a path
// longer than the 259 characters the editor takes), besides the log line:
// the editor's status line while the editor is up. The dialog then reports
// a cancel.
void SetFileDialogNotice(std::function<void(const char*)> notice);

// The folder a file dialog starts in: the folder of lastFile (the last file
// chosen in a file dialog) while it exists; else the asked folder, a relative
// one within the program's media folder, when it exists; else the game's
// media folder there, when it exists; else the media folder itself (the
// current folder when none is set).
std::string FileDialogStartFolder(const char* askedFolder, const std::string& lastFile);
// zenity's arguments for a file request, starting in startFolder: a save asks
// for a save dialog whose name field holds the suggested name in path, and
// asks before overwriting a file; an open asks for an open dialog.
std::vector<std::string> FileDialogArguments(const FileDialogRequest& request, const char* path,
                                             const std::string& startFolder);

// path holds 260 characters. Returns the chosen filter index (1-based) on
// confirmation, else 0 (the open dialog then empties path, the save dialog
// leaves it as it was given); the current folder is back at StartDirectory
// afterwards. The dialog starts in the
// folder FileDialogStartFolder chooses for initialFolder.
int ShowOpenFileDialog(void* owner, const char* filter, int filterIndex, char* path, const char* initialFolder);
// As the open dialog, starting from the name in path; the default extension
// (without dot) is put on a chosen name that has none. The dialog asked
// about replacing the name it was given; when the name with the extension
// is a file already, a question asks before it is replaced, and any answer
// but Yes cancels.
int ShowSaveFileDialog(void* owner, const char* filter, int filterIndex, char* path, const char* initialFolder,
                       const char* defaultExtension);
// On confirmation fills the ARGB value and the colour (channels 0..1, either
// may be null) and returns true; false when cancelled.
bool ShowColorDialog(void* owner, const D3DXVECTOR3& initialColour, uint32_t customColours[16], uint32_t* argb,
                     D3DXVECTOR3* colour);
