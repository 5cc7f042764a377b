#include "game/levels/LevelText.h"

#include "core/FilePath.h"
#include "core/MemoryFile.h"
#include "core/Numbers.h"

std::unique_ptr<MemoryFile> OpenLevelText(const char* name, const char* folder, MediaArchive* archive, FilePath& file)
{
    if (!name || !name[0]) return nullptr;
    MediaLookup lookup;
    lookup.folder = folder;
    lookup.archive = archive;
    FilePath found;
    std::unique_ptr<MemoryFile> text = OpenMediaFile(name, lookup, &found);
    if (text) file = found;
    return text;
}

bool WriteLevelText(const char* path, const std::function<void(std::FILE*)>& write)
{
    return WriteWholeFileFrom(path, [&](std::FILE* out) {
        write(out);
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
    return ParseLeadingInt(token);
}

float LevelTextReader::Float()
{
    file.ReadToken(token, sizeof token);
    return ParseLeadingFloat(token);
}

std::string LevelTextReader::Quoted()
{
    char text[260] = {};
    file.ReadQuoted(text, sizeof text);
    return text;
}

void LevelTextReader::SkipBlanks()
{
    while (file.HasData() && *file.GetCursor() <= ' ') file.Skip(1);
}

void LevelTextReader::OpenBlock() { file.SkipPast('{', false); }

bool LevelTextReader::InBlock()
{
    SkipBlanks();
    return file.HasData() && *file.GetCursor() != '}';
}

float LevelTextReader::BlockFloat() { return InBlock() ? Float() : 0.0f; }

void LevelTextReader::CloseBlock() { file.SkipPast('}', false); }

bool LevelTextReader::AtQuoted()
{
    SkipBlanks();
    return file.HasData() && *file.GetCursor() == '"';
}
