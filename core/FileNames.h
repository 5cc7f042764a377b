// File-name surgery on media paths ('\' and '/' both separate folders),
// the current folder, and the start-up folder the file dialogs return to.
#pragma once

#include <cstddef>
#include <string>

#include "core/EngineString.h"

// Path buffers handed to these functions hold this many characters
// (terminator included); longer results are cut.
constexpr int kPathBufferSize = 260;

// The current folder taken once by the program's entry at start-up (empty
// until then, or when it cannot be read): screenshots are written into it
// and the file dialogs return to it. Media are not found from here but from
// the program's media folder (core/PathResolver.h).
extern char StartDirectory[kPathBufferSize];

// The path up to its last separator (removed); empty when there is none.
void GetDirectoryPart(char* out, const char* path);
// The text after the last separator, or the whole path; an empty path leaves
// out as it was.
void GetFileNamePart(char* out, const char* path);
void GetFileNamePartString(EngineString& out, const char* path);
// Replaces the file name's extension (the text after its last '.') or
// appends "." + extension. A dot in a folder name, or a leading dot of the
// file name, is not an extension.
void SetExtension(char* path, const char* extension);
void SetExtensionString(EngineString& path, const char* extension);
// extension carries its dot. Nothing when the path already ends with it (in
// any letter case); else overwrites a dot among the file name's last three
// characters, else appends.
void ForceExtension(char* path, const char* extension);

// A path as a message names it in about room characters: whole when it
// fits, else cut at a separator, "..." standing for the folders in front:
// the file's name with as many of the folders just above it as fit
// (".../folder/file.ksf", ".../file.ksf"). The file's own name is never cut:
// a name longer than room, or one with no folders, is shown whole.
std::string ShortPathForMessage(const std::string& path, size_t room);

// Copies source to folder + fileName (joined as given: the folder carries its
// own separator); fails when the target exists.
bool CopyFileToFolder(const char* source, const char* folder, const char* fileName);
// True when the current folder can be set to path; the current folder is
// restored afterwards.
bool FolderExists(const char* path);
bool SetCurrentFolder(const char* path);
// buffer holds kPathBufferSize characters; empty (and false) on failure.
bool GetCurrentFolder(char* buffer);
