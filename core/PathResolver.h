// PathResolver: turns a media name as the engine writes it ('\' separators,
// any letter case, e.g. "Testing\Vantrel\Media\Scenes\DFScene30.KSF") into a
// path that opens on a case-sensitive Linux file system.
#pragma once

#include <filesystem>
#include <string>

#include "core/EngineString.h"

// The folder that relative names are found in: the program's media folder,
// which the program sets once at start (next to its executable, not the
// current folder); empty, the default, means the current folder. Global
// because every reader and writer of media resolves through it.
void SetMediaRoot(const std::string& folder);
const std::string& GetMediaRoot();

// For readers: '\' becomes '/', and every part of the path that does not exist
// exactly as written is matched without regard to ASCII letter case against
// the entries of its folder. A part with no match is kept as written (and the
// rest after it too), so the open that follows fails as it would have.
std::string ResolvePathForReading(const char* path);

// For writers: the folders are resolved as for reading; the file name is kept
// exactly as asked, so a writer creates the name it was given.
std::string ResolvePathForWriting(const char* path);

// Whether a write to path, resolved as writers resolve it, would replace the
// file that file names, resolved as readers resolve it: both are the one file
// on disk. False when either is empty or names no file.
bool WriteReplacesFile(const char* path, const char* file);

// The name as the engine writes it (a path with '\' separators) by which a
// file is reached from a folder, both given as absolute, canonical paths on
// disk; empty when there is none.
std::string MediaNameFrom(const std::filesystem::path& file, const std::filesystem::path& folder);
