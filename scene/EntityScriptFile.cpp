/*
 * Reads and writes entity script files. Reading checks a leading integer flag and then skips
 * tokens until an end_file marker. Saving writes the flag and a $scene block holding the scene's
 * file name and two values. It then writes an $entities block with one line per entity, one
 * $script block per entity with its tracks and keys, and end_file. Entities own their keys and
 * delete them when destroyed.
 */
#include "scene/EntityScriptFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/FilePath.h"
#include "core/MemoryFile.h"
#include "core/PathResolver.h"
#include "scene/Scene.h"

// The format's lines end with CR LF, as a text-mode writer produces them.
namespace {
constexpr const char* kLineEnd = "\r\n";

const char* AssetName(const ScriptedEntity& entity) { return entity.assetFile ? entity.assetFile->GetFileName() : ""; }
}  // namespace

void ScriptKey::Write(std::FILE* file, int32_t keyType) const
{
    // Key types 3 and 5 write five values and type 4 writes six; any other type writes only a. f
    // is written as an integer.
    if (keyType == 3 || keyType == 5)
        std::fprintf(file, "\t\t%f\t%d\t%f\t%f\t%f%s", a, int(f), b, c, d, kLineEnd);
    else if (keyType == 4)
        std::fprintf(file, "\t\t%f\t%d\t%f\t%f\t%f\t%f%s", a, int(f), b, c, d, e, kLineEnd);
    else
        std::fprintf(file, "\t\t%f%s", a, kLineEnd);
}

ScriptedEntity::~ScriptedEntity()
{
    for (auto& track : tracks)
        for (ScriptKey* key : track) delete key;
}

void ScriptedEntity::WriteLine(std::FILE* file, int index) const
{
    switch (kind) {
    case kScriptCamera: std::fprintf(file, "\t%d\tCamera%s", index, kLineEnd); break;
    case kScriptMesh: std::fprintf(file, "\t%d\tMesh\t\"%s\"%s", index, AssetName(*this), kLineEnd); break;
    case kScriptParticles: std::fprintf(file, "\t%d\tParticles\t\"%s\"%s", index, AssetName(*this), kLineEnd); break;
    case kScriptSound: std::fprintf(file, "\t%d\tSound\t\"%s\"%s", index, AssetName(*this), kLineEnd); break;
    case 4: break;  // counted and scripted, but given no line
    // An unknown kind still gets a numbered line.
    default: std::fprintf(file, "\t%d\tUnknown%s", index, kLineEnd); break;
    }
}

void ScriptedEntity::WriteScript(std::FILE* file, int index) const
{
    std::fprintf(file, "$script %d%s{%s", index, kLineEnd, kLineEnd);
    // Tracks and key types are paired by position; whichever list is longer has its extra entries
    // dropped.
    for (size_t i = 0; i < tracks.size() && i < keyTypes.size(); ++i) {
        // Each track opens with its key type and key count, for example "3 2" and then a brace
        // line for a type-3 track of two keys.
        std::fprintf(file, "\t%d %d%s\t{%s", int(keyTypes[i]), int(tracks[i].size()), kLineEnd, kLineEnd);
        for (const ScriptKey* key : tracks[i])
            if (key) key->Write(file, keyTypes[i]);
        std::fprintf(file, "\t}%s", kLineEnd);
    }
    std::fprintf(file, "}%s", kLineEnd);
}

EntityScriptFile::EntityScriptFile(const char* file, const char* folder)
{
    MediaLookup lookup;
    lookup.folder = folder;
    lookup.dataArchive = DataArchivePath[0] ? DataArchivePath : nullptr;
    // filePath receives the resolved path. When nothing opens, the script stays empty and unread.
    std::unique_ptr<MemoryFile> data = OpenMediaFile(file, lookup, &filePath);
    if (!data) return;
    Read(*data);
}

EntityScriptFile::EntityScriptFile(Scene* scene_) : scene(scene_) {}

bool EntityScriptFile::Read(MemoryFile& file)
{
    char token[256];
    file.ReadToken(token, sizeof token);
    char* end = nullptr;
    errno = 0;
    const long flag = std::strtol(token, &end, 10);
    // The first token must be a whole decimal integer in range. An empty token, trailing
    // characters or overflow fail the read.
    if (!token[0] || *end || errno) return false;
    headerFlag = flag != 0;
    // The sections hold nothing this reader keeps: every token up to the end
    // marker is passed over.
    for (;;) {
        token[0] = 0;
        file.ReadToken(token, sizeof token);
        if (!token[0]) {
            if (!file.HasData()) return false;  // the data ended without the marker
            continue;  // a long run of blanks: each call moves on
        }
        // Any token beginning with end_file ends the read.
        if (std::strncmp(token, "end_file", 8) == 0) return true;
    }
}

bool EntityScriptFile::SaveAs(const char* file, bool keepName, bool flag)
{
    if (!file || !file[0]) return false;
    const bool written = WriteWholeFileFrom(file, [&](std::FILE* out) {
        std::fprintf(out, "%d%s", flag ? 1 : 0, kLineEnd);
        // A script made from a file refers to no scene: its scene name is empty.
        const char* sceneName = scene ? scene->GetFilePath().GetFileName() : "";
        std::fprintf(out, "$scene%s{%s\t\"%s\" %f %f%s}%s", kLineEnd, kLineEnd, sceneName, sceneValues[0],
                     sceneValues[1], kLineEnd, kLineEnd);
        std::fprintf(out, "$entities %d%s{%s", int(entities.size()), kLineEnd, kLineEnd);
        // Indices are list positions, so a null entry is counted but leaves a gap in the
        // numbering.
        for (size_t i = 0; i < entities.size(); ++i)
            if (entities[i]) entities[i]->WriteLine(out, int(i));
        std::fprintf(out, "}%s", kLineEnd);
        for (size_t i = 0; i < entities.size(); ++i)
            if (entities[i]) entities[i]->WriteScript(out, int(i));
        // Success rests on the final write producing output.
        return std::fprintf(out, "end_file%s", kLineEnd) > 0;
    });
    // A failed save keeps the script's name and state.
    if (written && !keepName) {
        // Taking the new name also clears the modified state.
        filePath.Set(file, nullptr);
        filePath.SetModified(0);
    }
    return written;
}

// Rewrites the current path with flag 1 and keeps the name.
bool EntityScriptFile::Save() { return SaveAs(filePath.GetFullPath(), true, true); }
