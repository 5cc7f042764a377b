// The one writer of every file the program saves for the player or the
// editor (settings, scenes, meshes, splines, entity scripts, archives, memory
// files, screenshots): a save either replaces the whole file or leaves the old
// one as it was, and says which.
#pragma once

#include <cstddef>
#include <string>

// Writes the bytes to "<path>.tmp" beside the target, flushes them to disk,
// and renames the temporary file over the target (then flushes the folder, so
// the rename itself survives a power cut). On any failure the temporary file
// is removed, the target is untouched, the result is false and errno tells
// why. A temporary file left by an earlier crash is simply replaced. The path
// is a file-system path ('/' separators).
bool WriteFileAtomically(const std::string& path, const void* data, size_t size);

// The temporary name WriteFileAtomically uses for a target (tests look for it).
std::string AtomicTempPath(const std::string& path);

// Tests: called once the temporary file is complete, just before the rename.
// When it returns false the save stops there, as if the program had died at
// that moment: the temporary file stays, the target is untouched and the
// result is false. Null (the default) lets every save through.
void SetAtomicWriteCheckpoint(bool (*proceed)(const std::string& path));
