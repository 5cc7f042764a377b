// Where the program keeps its per-user files: the settings file's folder and
// the folder for player profiles and settings. Both follow the XDG base
// directories, with the program's own "Vantrel" folder under each. And where
// the running program itself is, and the name its messages go by.
#pragma once

#include <string>

// $XDG_CONFIG_HOME/Vantrel (default ~/.config/Vantrel), without a trailing '/'.
std::string PlatformConfigFolder();
// $XDG_DATA_HOME/Vantrel (default ~/.local/share/Vantrel), without a trailing '/'.
std::string PlatformUserDataFolder();
// The folder of the running program's executable (/proc/self/exe), without a
// trailing '/'; empty when it cannot be read.
std::string PlatformProgramFolder();
// The running program's name, the first word of its messages on stderr:
// "Vantrel" until the program sets its own (the editor, "Kestrav Editor").
void PlatformSetProgramName(const char* name);
const char* PlatformProgramName();
// Creates the folder and every missing parent; true when it exists afterwards.
// On false errno tells why (ENOTDIR: something that is not a folder is there).
bool PlatformCreateFolders(const std::string& path);
