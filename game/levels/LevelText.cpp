/*
 * Finds level and script texts through the media lookup, works out the name that, once written
 * into a file, reads a given file back, writes whole files through a print callback, and tokenizes
 * them with LevelTextReader. OpenLevelText and LevelTextName rely on the same lookup that
 * LevelTextFinds checks, comparing the archive entry or disk file found under a name with the
 * target file. The reader wraps one MemoryFile, and its calls advance that file's cursor. PassOver
 * works on a copy of the cursor and records only where the skipped value ends. Any read that finds
 * nothing where the format expects something clears the whole flag, and no code here sets it back.
 */
#include "game/levels/LevelText.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/EngineString.h"
#include "core/FilePath.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/Numbers.h"
#include "core/PathResolver.h"

std::unique_ptr<MemoryFile> OpenLevelText(const char* name, const char* folder, MediaArchive* archive, FilePath& file)
{
    if (!name || !name[0]) return nullptr;
    MediaLookup lookup;
    lookup.folder = folder;
    lookup.archive = archive;
    FilePath found;
    std::unique_ptr<MemoryFile> text = OpenMediaFile(name, lookup, &found);
    // The caller's path is assigned only on success, so a failed lookup leaves it as it was.
    if (text) file = found;
    return text;
}

bool LevelTextFinds(const char* name, const char* folder, MediaArchive* archive, const FilePath& file)
{
    if (!name || !*name || !TextQuotedReadsBack(name)) return false;
    // An empty full path means any file of that name counts as a match.
    const bool any = !*file.GetFullPath();
    if (archive && archive->HasEntry(name)) {
        if (any) return true;
        // A target inside an archive matches only this same archive's entry under this exact name.
        if (file.GetArchive()) return file.GetArchive() == archive && file.IsNamed(name);
        // A file on disk that the entry holds too, as the media folder holds
        // the archive's scripts.
        const std::unique_ptr<MemoryFile> entry(archive->OpenEntry(name));
        // The target is on disk, but the archive entry wins the lookup, so they match only when
        // their bytes are equal. Sizes are compared first, and two empty files match without a
        // memcmp.
        const MemoryFile disk(file.GetFullPath());
        return entry && entry->GetSize() == disk.GetSize() &&
            (disk.GetSize() == 0 || std::memcmp(entry->GetData(), disk.GetData(), size_t(disk.GetSize())) == 0);
    }
    char found[260];
    if (!FindMediaPathOnDisk(name, folder, nullptr, found)) return false;
    if (any) return true;
    // A disk lookup can never reach a file that lives inside an archive.
    if (file.GetArchive()) return false;
    std::error_code ec;
    // The error_code overload reports a failure, such as a missing path, as false instead of
    // throwing.
    return std::filesystem::equivalent(ResolvePathForReading(found), ResolvePathForReading(file.GetFullPath()), ec);
}

std::string LevelTextName(const FilePath& file, const char* folder, MediaArchive* archive)
{
    const std::string bare = file.GetFileName();
    if (LevelTextFinds(bare.c_str(), folder, archive, file)) return bare;
    // A relative name is tried only for a disk file when there is a folder to measure it from.
    if (file.GetArchive() || !*file.GetFullPath() || !folder || !*folder) return {};
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path source = fs::weakly_canonical(fs::absolute(ResolvePathForReading(file.GetFullPath()), ec), ec);
    const fs::path from = fs::weakly_canonical(fs::absolute(ResolvePathForReading(folder), ec), ec);
    const std::string relative = MediaNameFrom(source, from);
    // The relative name must pass LevelTextFinds too, because another file might be found first
    // under it.
    return !relative.empty() && LevelTextFinds(relative.c_str(), folder, archive, file) ? relative : std::string();
}

bool WriteLevelText(const char* path, const std::function<void(std::FILE*)>& write)
{
    return WriteWholeFileFrom(path, [&](std::FILE* out) {
        write(out);
        // A failed print returns false to WriteWholeFileFrom, so the write as a whole fails.
        return std::ferror(out) == 0;
    });
}

bool LevelTextReader::HasData() const { return file.HasData(); }

std::string_view LevelTextReader::Token()
{
    file.ReadToken(token, sizeof token);
    return token;
}

int LevelTextReader::Int()
{
    file.ReadToken(token, sizeof token);
    // An empty token means the data ended, so the value is missing and parses as 0.
    if (!token[0]) whole = false;
    return ParseLeadingInt(token);
}

float LevelTextReader::Float()
{
    file.ReadToken(token, sizeof token);
    if (!token[0]) whole = false;
    return ParseLeadingFloat(token);
}

std::string LevelTextReader::Quoted()
{
    char text[260] = {};
    bool read = false;
    file.ReadQuoted(text, sizeof text, &read);
    if (!read) whole = false;
    return text;
}

void LevelTextReader::PassOver(bool quoted)
{
    // Copies of the cursor and remaining count are advanced here, so the reader's own position
    // does not move.
    const uint8_t* cursor = file.GetCursor();
    int remaining = file.GetRemaining();
    bool read = false;
    if (quoted) {
        char text[260];
        TextReadQuoted(text, cursor, remaining, sizeof text, &read);
    } else {
        char value[256];
        TextReadToken(value, cursor, remaining, sizeof value);
        read = value[0] != 0;
    }
    if (!read) whole = false;
    passedEnd = cursor;
}

// Before any PassOver, passedEnd is null, so this returns false.
bool LevelTextReader::InPassedValue() const { return passedEnd && file.GetCursor() <= passedEnd; }

void LevelTextReader::SkipBlanks()
{
    while (file.HasData() && *file.GetCursor() <= ' ') file.Skip(1);
}

void LevelTextReader::Expect(char c)
{
    SkipBlanks();
    // Expect only checks the byte and does not consume it. OpenBlock and CloseBlock then skip past
    // it.
    if (!file.HasData() || *file.GetCursor() != uint8_t(c)) whole = false;
}

void LevelTextReader::OpenBlock()
{
    Expect('{');
    file.SkipPast('{', false);
}

bool LevelTextReader::InBlock()
{
    SkipBlanks();
    // This is also false at the end of the data, so a loop driven by a block's count stops even
    // when the closing brace is missing.
    return file.HasData() && *file.GetCursor() != '}';
}

float LevelTextReader::BlockFloat()
{
    // Checking InBlock first keeps Float from taking the closing "}" as a number token.
    if (InBlock()) return Float();
    whole = false;
    return 0.0f;
}

void LevelTextReader::CloseBlock()
{
    Expect('}');
    file.SkipPast('}', false);
}

bool LevelTextReader::AtQuoted()
{
    SkipBlanks();
    return file.HasData() && *file.GetCursor() == '"';
}
