// ShellTextFiles: the readers of the shell's text media: the six text tables
// (a count, then that many quoted strings) and the tip file (a count, then
// records of a quoted text, a quoted picture name and an effect number).
// Both stop at the end of the data whatever the count says, and cut a string
// at 255 characters.
#pragma once

#include <memory>
#include <vector>

#include "core/EngineString.h"

class MediaArchive;
class MemoryFile;

// The archive's entry of that name when the archive has one, else the file
// found as name or folder\name; null when neither exists.
std::unique_ptr<MemoryFile> OpenShellTextFile(const char* name, const char* folder, MediaArchive* archive);

// The next token as the C library converts a decimal string: a non-number
// gives 0; a value beyond int is clamped to it.
int ReadDecimalToken(MemoryFile& file);

std::vector<EngineString> ReadStringTable(MemoryFile& file);

struct TipRecord {
    EngineString text;
    EngineString picture;  // a picture control of the tips form
    int effect = 0;
};
std::vector<TipRecord> ReadTipRecords(MemoryFile& file);
