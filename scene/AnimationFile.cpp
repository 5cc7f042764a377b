// Animation files: one animation carried between skins of the same
// skeleton, in the byte layout of the "skin_data" section reduced to the
// bone names and one animation. Import appends the animation only when the
// file's bone names are this skin's, in order.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/FilePath.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "scene/MeshSkin.h"
#include "scene/SkinFileSupport.h"

using namespace skinfile;

namespace {

std::unique_ptr<MemoryFile> OpenAnimationFile(const char* fileName, const char* folder)
{
    if (!fileName || !*fileName) return nullptr;
    // Animations sit with the meshes; a missing one is the caller's to report.
    MediaLookup lookup;
    lookup.folder = folder;
    lookup.kindFolder = MediaKindFolder(kMissingMesh);
    lookup.dataArchive = DataArchivePath[0] ? DataArchivePath : nullptr;
    return OpenMediaFile(fileName, lookup, nullptr);
}

// Past "skin_data", its version and brace, "bone_names" and its brace.
bool ReadUpToBoneNames(MemoryFile& file)
{
    char token[256];
    file.ReadToken(token, sizeof token);
    if (std::strcmp(token, "skin_data") != 0) return false;
    file.ReadToken(token, sizeof token);
    file.SkipPast('{', false);
    file.ReadToken(token, sizeof token);
    file.SkipPast('{', false);
    return std::strcmp(token, "bone_names") == 0;
}

// Calls f(index token, quoted name) for each entry up to the block's "}".
template <typename F>
void ForEachBoneName(MemoryFile& file, F f)
{
    ForEachTextEntry(file, [&](const char* index) {
        char name[32];
        file.ReadQuoted(name, sizeof name);
        f(index, name);
        return true;
    });
}

// Past "animation_data", its count and its brace.
void SkipToAnimation(MemoryFile& file)
{
    char token[256];
    file.ReadToken(token, sizeof token);
    file.ReadToken(token, sizeof token);
    file.SkipPast('{', true);
}

}  // namespace

bool MeshSkin::ImportAnimation(const char* fileName, const char* folder)
{
    std::unique_ptr<MemoryFile> file = OpenAnimationFile(fileName, folder);
    return file && ImportAnimation(*file);
}

bool MeshSkin::ImportAnimation(MemoryFile& file)
{
    if (!ReadUpToBoneNames(file)) return false;
    bool match = true;
    size_t entries = 0;
    ForEachBoneName(file, [&](const char* index, const char* name) {
        const long i = std::strtol(index, nullptr, 10);
        if (i < 0 || size_t(i) >= bones.size() || std::strcmp(bones[size_t(i)].name, name) != 0) match = false;
        ++entries;
    });
    if (!match || entries != bones.size()) return false;
    SkipToAnimation(file);
    return ReadOneAnimation(file, true, false);
}

void MeshSkin::ReadAnimationInfo(const char* fileName, const char* folder, SkinAnimationInfo* info) const
{
    if (!info) return;
    std::unique_ptr<MemoryFile> file = OpenAnimationFile(fileName, folder);
    if (file) ReadAnimationInfo(*file, info);
}

void MeshSkin::ReadAnimationInfo(MemoryFile& file, SkinAnimationInfo* info) const
{
    if (!info || !ReadUpToBoneNames(file)) return;
    ForEachBoneName(file, [&](const char*, const char* name) { info->boneNames.emplace_back(name); });
    SkipToAnimation(file);
    SkinAnimation record;
    std::vector<std::vector<BoneKey>> keys;
    if (!ReadAnimationBlock(file, true, bones.size(), record, keys)) return;
    record.flags = 0;
    info->animation = record;
}

void MeshSkin::ExportAnimation(int index, const char* fileName) const
{
    if (index < 0 || size_t(index) >= animations.size() || !fileName) return;
    std::vector<uint8_t> out;
    AppendText(out, "skin_data 1 {\r\n");
    AppendBoneNames(out, *this);
    AppendText(out, "\t\tanimation_data 1 {\r\n");
    WriteOneAnimation(out, index);
    AppendText(out, "\t}\r\n}\r\n");
    WriteWholeFile(fileName, out.data(), out.size());
}
