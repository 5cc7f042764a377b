// Readers and writers shared by the "skin_data" section and the animation
// files, which carry one animation in the same byte layout. Every read is
// checked against the bytes left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scene/MeshSkin.h"

#include "core/MemoryFile.h"

namespace skinfile {

int Remaining(const MemoryFile& file);
bool ReadRaw(MemoryFile& file, void* out, int64_t n);
bool SkipRaw(MemoryFile& file, int64_t n);
bool ReadLong(MemoryFile& file, long& value);
bool ReadFloat(MemoryFile& file, float& value);
// Stored name: int32 length, then the bytes; keeps what fits the field.
bool ReadName(MemoryFile& file, char* out, size_t capacity);
// At least two keys; 68 bytes each, or 17 tokens.
bool ReadKeys(MemoryFile& file, bool binary, long count, std::vector<BoneKey>& out);
// One animation: its header, then one entry (bone index, key count, keys)
// per bone, each bone once, then the key block's closing brace. The record's
// length is the largest last-key time.
bool ReadAnimationBlock(MemoryFile& file, bool binary, size_t boneCount, SkinAnimation& record,
                        std::vector<std::vector<BoneKey>>& keys);

// Calls entry(first token) for each entry of a text block up to its "}"
// (a "{" is skipped); false as soon as an entry is.
template <typename F>
bool ForEachTextEntry(MemoryFile& file, F entry)
{
    char token[256];
    while (file.HasData()) {
        file.ReadToken(token, sizeof token);
        if (std::strcmp(token, "}") == 0) return true;
        if (std::strcmp(token, "{") == 0 || !token[0]) continue;
        if (!entry(token)) return false;
    }
    return true;
}

void AppendBytes(std::vector<uint8_t>& out, const void* data, size_t n);
void AppendText(std::vector<uint8_t>& out, const char* text);
void AppendInt(std::vector<uint8_t>& out, int32_t value);
void AppendBoneNames(std::vector<uint8_t>& out, const MeshSkin& skin);

}  // namespace skinfile
