#include "game/shell/ShellTextFiles.h"

#include <climits>
#include <cstdlib>

#include "core/FilePath.h"
#include "core/MemoryFile.h"

namespace {
// Each string is read into 256 bytes: 255 characters and the terminator.
constexpr unsigned kStringBuffer = 256;

// Past the whitespace before the next entry; true when a quoted string
// starts there. At the end of the data, or at anything else, the list ends.
bool AtQuotedString(MemoryFile& file)
{
    while (file.HasData() && *file.GetCursor() <= ' ') file.Skip(1);
    return file.HasData() && *file.GetCursor() == '"';
}

// A count says how many entries to expect, never how many to make: every
// entry is a quoted string in the data, so the loop ends with the data.
template <class ReadOne>
void ReadCounted(MemoryFile& file, ReadOne readOne)
{
    const int count = ReadDecimalToken(file);
    for (int i = 0; i < count && AtQuotedString(file); ++i) readOne();
}

EngineString ReadQuotedString(MemoryFile& file)
{
    char text[kStringBuffer] = {};
    file.ReadQuoted(text, kStringBuffer);
    return EngineString(text);
}
}  // namespace

std::unique_ptr<MemoryFile> OpenShellTextFile(const char* name, const char* folder, MediaArchive* archive)
{
    MediaLookup lookup;
    lookup.folder = folder;
    lookup.archive = archive;
    return OpenMediaFile(name, lookup, nullptr);
}

int ReadDecimalToken(MemoryFile& file)
{
    char token[kStringBuffer] = {};
    file.ReadToken(token, kStringBuffer);
    const long value = std::strtol(token, nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

std::vector<EngineString> ReadStringTable(MemoryFile& file)
{
    std::vector<EngineString> table;
    ReadCounted(file, [&] { table.push_back(ReadQuotedString(file)); });
    return table;
}

std::vector<TipRecord> ReadTipRecords(MemoryFile& file)
{
    std::vector<TipRecord> tips;
    ReadCounted(file, [&] {
        TipRecord tip;
        tip.text = ReadQuotedString(file);
        tip.picture = ReadQuotedString(file);
        tip.effect = ReadDecimalToken(file);
        tips.push_back(std::move(tip));
    });
    return tips;
}
