// The "skin_data" section of the mesh file: bone names, hierarchy, bind
// pose, vertex weights and animations, written in the byte form and read in
// it or in the older all-text form. Every count, index and length read is
// checked against the skin and the bytes there: a section that breaks the
// skin's rules is refused whole (the mesh goes on without a skin).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Math.h"
#include "core/MemoryFile.h"
#include "scene/MeshKV.h"
#include "scene/MeshSkin.h"
#include "scene/SkinFileSupport.h"

namespace skinfile {

// Bytes left between the cursor and the end of the data; every size check in this file compares
// against it.
int Remaining(const MemoryFile& file) { return file.GetSize() - int(file.GetCursor() - file.GetData()); }

bool ReadRaw(MemoryFile& file, void* out, int64_t n)
{
    // A negative or too-large count is refused before any byte moves, so the read never passes the
    // end; the 64-bit count lets callers pass products without overflowing first.
    if (n < 0 || n > Remaining(file)) return false;
    file.Read(out, int(n));
    return true;
}

bool SkipRaw(MemoryFile& file, int64_t n)
{
    if (n < 0 || n > Remaining(file)) return false;
    file.Skip(int(n));
    return true;
}

bool ReadLong(MemoryFile& file, long& value)
{
    char token[256];
    file.ReadToken(token, sizeof token);
    // An empty token means the data ran out; a token that is not a number still succeeds, because
    // strtol then gives 0.
    if (!token[0]) return false;
    value = std::strtol(token, nullptr, 10);
    return true;
}

bool ReadFloat(MemoryFile& file, float& value)
{
    char token[256];
    file.ReadToken(token, sizeof token);
    if (!token[0]) return false;
    value = std::strtof(token, nullptr);
    return true;
}

// Stored name: int32 length, then the bytes; keeps what fits the field.
bool ReadName(MemoryFile& file, char* out, size_t capacity)
{
    int32_t length = 0;
    // The length is checked against the bytes left before anything is read, so skipping the part
    // that is not kept stays inside the data.
    if (!ReadRaw(file, &length, 4) || length < 0 || length > Remaining(file)) return false;
    // Example: a length of 40 into a 32-byte field keeps 31 bytes and skips 9, and the memset
    // leaves the byte after the kept ones zero.
    const int kept = length < int(capacity) - 1 ? length : int(capacity) - 1;
    std::memset(out, 0, capacity);
    file.Read(out, kept);
    file.Skip(length - kept);
    return true;
}

bool ReadKeys(MemoryFile& file, bool binary, long count, std::vector<BoneKey>& out)
{
    // A key is 68 bytes, or 17 tokens of at least two bytes each.
    if (count < 2 || count > Remaining(file) / (binary ? 68 : 34)) return false;
    // On a failure the list is left partly filled, and the whole section then fails.
    out.resize(size_t(count));
    for (BoneKey& key : out) {
        if (binary) {
            if (!ReadRaw(file, &key.time, 4) || !ReadRaw(file, &key.matrix, 64)) return false;
            continue;
        }
        if (!ReadFloat(file, key.time)) return false;
        // Text form: the 16 elements are written through a pointer from _11, which relies on them
        // lying next to each other from _11 to _44.
        for (int e = 0; e < 16; ++e)
            if (!ReadFloat(file, (&key.matrix._11)[e])) return false;
    }
    return true;
}

bool ReadAnimationBlock(MemoryFile& file, bool binary, size_t boneCount, SkinAnimation& record,
                        std::vector<std::vector<BoneKey>>& keys)
{
    if (binary) {
        // Byte header: the name, then loop, speed, blend time and time mode at 4 bytes each; the
        // 14 bytes skipped are the "\t\tkey_data {\r\n" text that WriteOneAnimation puts there.
        if (!ReadName(file, record.name, sizeof record.name) || !ReadRaw(file, &record.loop, 4) ||
            !ReadRaw(file, &record.speed, 4) || !ReadRaw(file, &record.blendTime, 4) ||
            !ReadRaw(file, &record.timeMode, 4) || !SkipRaw(file, 14))
            return false;
    } else {
        file.ReadQuoted(record.name, sizeof record.name);
        // Text header: the quoted name, loop, speed, blend time, time mode and one more number
        // that is read and dropped, then the key block's opening brace.
        long loopValue = 0, mode = 0, unused = 0;
        if (!ReadLong(file, loopValue) || !ReadFloat(file, record.speed) || !ReadFloat(file, record.blendTime) ||
            !ReadLong(file, mode) || !ReadLong(file, unused))
            return false;
        record.loop = int32_t(loopValue);
        record.timeMode = int32_t(mode);
        file.SkipPast('{', true);
    }
    // Lists are stored by bone index, not by entry order, so the entries may name the bones in any
    // order.
    keys.assign(boneCount, {});
    std::vector<bool> seen(boneCount, false);
    record.length = 0.0;
    for (size_t entry = 0; entry < boneCount; ++entry) {
        long bone = 0, n = 0;
        if (binary) {
            int32_t b = 0, k = 0;
            if (!ReadRaw(file, &b, 4) || !ReadRaw(file, &k, 4)) return false;
            bone = b;
            n = k;
        } else if (!ReadLong(file, bone) || !ReadLong(file, n)) {
            return false;
        }
        // There are exactly boneCount entries and no index may repeat or fall outside the range,
        // so every bone ends up with a key list.
        if (bone < 0 || size_t(bone) >= boneCount || seen[size_t(bone)]) return false;
        seen[size_t(bone)] = true;
        std::vector<BoneKey>& list = keys[size_t(bone)];
        if (!ReadKeys(file, binary, n, list)) return false;
        // ReadKeys guarantees at least two keys, so back() is valid. Example: bone 0 ending at 2.0
        // and bone 1 ending at 3.5 give a length of 3.5.
        if (list.back().time > record.length) record.length = list.back().time;
    }
    file.SkipPast('}', true);
    return true;
}

void AppendBytes(std::vector<uint8_t>& out, const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}

void AppendText(std::vector<uint8_t>& out, const char* text) { AppendBytes(out, text, std::strlen(text)); }

void AppendInt(std::vector<uint8_t>& out, int32_t value) { AppendBytes(out, &value, 4); }

void AppendBoneNames(std::vector<uint8_t>& out, const MeshSkin& skin)
{
    // Names are always written as text, even in the byte form, which matches ReadBoneNames, since
    // it has no byte reader.
    AppendText(out, "\tbone_names {\r\n");
    for (int i = 0; i < skin.GetBoneCount(); ++i) {
        char line[64];
        // %.31s caps each name at 31 characters, so the 64-byte line always holds the tabs, the
        // index, the quotes and the line end.
        std::snprintf(line, sizeof line, "\t\t%d\t\"%.31s\"\r\n", i, skin.GetBone(i).name);
        AppendText(out, line);
    }
    AppendText(out, "\t}\r\n");
}

}  // namespace skinfile

using namespace skinfile;

bool MeshSkin::Read(MemoryFile& file, bool binary)
{
    char token[256];
    // Tokens are read until the section's closing brace or the mesh file's end marker; a token
    // that names no known block is passed over without failing.
    while (file.HasData()) {
        file.ReadToken(token, sizeof token);
        if (std::strcmp(token, "}") == 0) break;
        if (std::strncmp(token, "end_file", 8) == 0) {
            // Left for the mesh reader, whose end it is.
            file.Skip(-int(std::strlen(token)));
            break;
        }
        bool ok = true;
        if (std::strcmp(token, "bone_names") == 0)
            ok = ReadBoneNames(file);
        else if (std::strcmp(token, "bone_hierarchy") == 0)
            ok = ReadBoneHierarchy(file, binary);
        else if (std::strcmp(token, "bone_inits") == 0)
            ok = ReadBoneInits(file, binary);
        else if (std::strcmp(token, "bone_verts") == 0)
            ok = ReadBoneVerts(file, binary);
        else if (std::strcmp(token, "animation_data") == 0)
            ok = ReadAnimations(file, binary);
        // One failing block makes the whole section fail at once, and the checks below are not
        // reached.
        if (!ok) return false;
    }
    // The blocks may come in any order: what posing and skinning rely on is
    // checked once all are read.
    for (const MeshBone& b : bones) {
        // Each bone needs exactly one key list per animation, because PoseBones and
        // WriteOneAnimation index the key lists by animation number.
        if (b.keys.size() != animations.size()) return false;
        // Every parent, bone 0's included, must name an existing bone, because posing and the
        // skeleton lines index bones by it.
        if (b.parent < 0 || size_t(b.parent) >= bones.size()) return false;
    }
    // One weight entry for every vertex read before the section.
    const size_t vertexCount = mesh ? size_t(std::max(0, mesh->GetGeometry()->GetVertexCount())) : 0;
    if (shared->weights.size() != vertexCount || shared->bindPositions.size() != vertexCount) return false;
    // Only the first count slots, at most four, are checked, since those are the only ones
    // skinning reads.
    for (const SkinVertexWeights& w : shared->weights)
        for (int k = 0; k < w.count && k < 4; ++k)
            if (w.bone[k] < 0 || size_t(w.bone[k]) >= bones.size()) return false;
    if (effectPath && !shared->effectBuffer) FillPalette();
    return true;
}

bool MeshSkin::ReadBoneNames(MemoryFile& file)
{
    // The entry's first token, its number, is ignored: each bone takes the next index in file
    // order.
    return ForEachTextEntry(file, [&](const char*) {
        char name[32];
        file.ReadQuoted(name, sizeof name);
        AddBone(name, 0, IdentityMatrix());
        return true;
    });
}

bool MeshSkin::ReadBoneHierarchy(MemoryFile& file, bool binary)
{
    // Both indices are checked against the bones named so far, so a hierarchy read before the
    // names sets nothing: the byte form reads no counts, and the text form fails on its first
    // entry.
    const auto setParent = [this](long child, long parent) {
        if (child < 0 || size_t(child) >= bones.size() || parent < 0 || size_t(parent) >= bones.size()) return false;
        bones[size_t(child)].parent = int32_t(parent);
        return true;
    };
    if (binary) {
        // Byte form: one child count per bone, in bone order, each followed by that bone's child
        // indices.
        file.SkipPast('{', true);
        for (size_t i = 0; i < bones.size(); ++i) {
            int32_t count = 0;
            // Bounding the count by a quarter of the bytes left keeps the ReadInt32 calls inside
            // the data.
            if (!ReadRaw(file, &count, 4) || count < 0 || count > Remaining(file) / 4) return false;
            for (int32_t c = 0; c < count; ++c) {
                int32_t child = 0;
                file.ReadInt32(&child);
                if (!setParent(child, long(i))) return false;
            }
        }
        file.SkipPast('}', true);
        return true;
    }
    // Text form: each entry is a parent index, a child count and that many child indices.
    return ForEachTextEntry(file, [&](const char* token) {
        const long parent = std::strtol(token, nullptr, 10);
        long count = 0;
        // Each child token takes at least two bytes, a digit and a separator, which is why half
        // the bytes left is the bound.
        if (!ReadLong(file, count) || count < 0 || count > Remaining(file) / 2) return false;
        for (long c = 0; c < count; ++c) {
            long child = 0;
            if (!ReadLong(file, child) || !setParent(child, parent)) return false;
        }
        return true;
    });
}

bool MeshSkin::ReadBoneInits(MemoryFile& file, bool binary)
{
    // The inverse bind, the current matrix and the position all follow from the bind matrix;
    // posing later combines the inverse with the current pose into each skin matrix.
    const auto setBind = [](MeshBone& b) {
        b.inverseBind = MatrixInverse(b.bind.matrix);
        b.current = b.bind.matrix;
        b.position = MatrixGetTranslation(b.bind.matrix);
    };
    file.SkipPast('{', true);
    if (binary) {
        for (MeshBone& b : bones) {
            if (!ReadRaw(file, &b.bind.time, 4) || !ReadRaw(file, &b.bind.matrix, 64)) return false;
            setBind(b);
        }
        file.SkipPast('}', true);
        return true;
    }
    // Text form: an index and 16 floats per entry, with the time set to 0; bones that are not
    // listed keep what AddBone gave them.
    return ForEachTextEntry(file, [&](const char* token) {
        const long index = std::strtol(token, nullptr, 10);
        if (index < 0 || size_t(index) >= bones.size()) return false;
        MeshBone& b = bones[size_t(index)];
        for (int e = 0; e < 16; ++e)
            if (!ReadFloat(file, (&b.bind.matrix._11)[e])) return false;
        b.bind.time = 0;
        setBind(b);
        return true;
    });
}

bool MeshSkin::ReadBoneVerts(MemoryFile& file, bool binary)
{
    const int vertexCount = mesh ? mesh->GetGeometry()->GetVertexCount() : 0;
    if (vertexCount < 0) return false;
    file.SkipPast('{', true);
    std::vector<SkinVertexWeights>& weights = shared->weights;
    if (binary) {
        // 36 bytes per vertex, compared in 64 bits so that a large vertex count cannot overflow
        // the product.
        if (int64_t(vertexCount) * 36 > Remaining(file)) return false;
        weights.resize(size_t(vertexCount));
        // The bytes are copied straight into the weight records, so their layout must match the
        // file's 36-byte entries.
        file.Read(weights.data(), vertexCount * 36);
    } else {
        // At least one token of two bytes per vertex.
        if (vertexCount > Remaining(file) / 2) return false;
        weights.assign(size_t(vertexCount), SkinVertexWeights{});
        for (SkinVertexWeights& w : weights) {
            long count = 0;
            // Text form: per vertex an influence count from 0 to 4, then that many pairs of bone
            // index and weight; unused slots stay zero from the assign.
            if (!ReadLong(file, count) || count < 0 || count > 4) return false;
            w.count = int32_t(count);
            for (long k = 0; k < count; ++k) {
                long bone = 0;
                if (!ReadLong(file, bone) || !ReadFloat(file, w.weight[k])) return false;
                // Bone indices are not checked here; Read checks them once all the bones are
                // named.
                w.bone[k] = int32_t(bone);
            }
        }
    }
    file.SkipPast('}', true);
    return true;
}

bool MeshSkin::ReadAnimations(MemoryFile& file, bool binary)
{
    long count = 0;
    if (!ReadLong(file, count)) return false;
    file.SkipPast('{', true);
    // An animation header takes at least 34 bytes in either form.
    if (count < 0 || count > Remaining(file) / 34) return false;
    for (long a = 0; a < count; ++a)
        if (!ReadOneAnimation(file, binary, count > 1)) return false;
    file.SkipPast('}', true);
    return true;
}

bool MeshSkin::ReadOneAnimation(MemoryFile& file, bool binary, bool setSkinLoop)
{
    SkinAnimation record;
    std::vector<std::vector<BoneKey>> keys;
    // The block is read into locals and added only when it passes all its checks, so a failing
    // animation adds nothing.
    if (!ReadAnimationBlock(file, binary, bones.size(), record, keys)) return false;
    const bool first = animations.empty();
    if (!AddAnimation(record, std::move(keys))) return false;
    // first is taken before AddAnimation, so only the first animation read sets the skin's loop
    // flag, and only when the section holds more than one.
    if (first && setSkinLoop) loop = record.loop != 0;
    return true;
}

void MeshSkin::Write(std::vector<uint8_t>& out) const
{
    AppendText(out, "skin_data 1 {\r\n");
    AppendBoneNames(out, *this);
    AppendText(out, "\tbone_hierarchy {\r\n");
    // Bone 0's parent field is 0, so it lists itself first.
    for (size_t i = 0; i < bones.size(); ++i) {
        std::vector<int32_t> children;
        for (size_t j = 0; j < bones.size(); ++j)
            if (bones[j].parent == int32_t(i)) children.push_back(int32_t(j));
        // Child count, then child indices, per bone: the order in which ReadBoneHierarchy's byte
        // form reads them.
        AppendInt(out, int32_t(children.size()));
        AppendBytes(out, children.data(), children.size() * 4);
    }
    AppendText(out, "\r\n\t}\r\n\tbone_inits {\r\n");
    for (const MeshBone& b : bones) {
        AppendBytes(out, &b.bind.time, 4);
        AppendBytes(out, &b.bind.matrix, 64);
    }
    AppendText(out, "\r\n\t}\r\n\tbone_verts {\r\n");
    const MeshGeometry* g = mesh ? mesh->GetGeometry() : nullptr;
    const size_t vertexCount = g ? size_t(std::max(0, g->GetVertexCount())) : 0;
    // Weights are written as one 36-byte record per vertex only when their count matches the
    // geometry's.
    if (shared->weights.size() == vertexCount) {
        AppendBytes(out, shared->weights.data(), vertexCount * 36);
    } else if (g && g->GetVertexStride() > 0) {
        // Weights never set: every vertex held goes without influence. A
        // header count the vertices do not back is not padded out.
        out.insert(out.end(), std::min(vertexCount, g->vertices.size() / size_t(g->GetVertexStride())) * 36, 0);
    }
    AppendText(out, "\r\n\t}\r\n");
    WriteAnimations(out);
    AppendText(out, "}\r\n");
}

void MeshSkin::WriteAnimations(std::vector<uint8_t>& out) const
{
    char line[64];
    std::snprintf(line, sizeof line, "\t\tanimation_data %d {\r\n", int(animations.size()));
    AppendText(out, line);
    for (size_t a = 0; a < animations.size(); ++a) WriteOneAnimation(out, int(a));
    AppendText(out, "\t}\r\n");
}

void MeshSkin::WriteOneAnimation(std::vector<uint8_t>& out, int index) const
{
    const SkinAnimation& record = animations[size_t(index)];
    // At most 31 bytes of the name, written after its length and without a terminator.
    const int32_t length = int32_t(strnlen(record.name, sizeof record.name - 1));
    AppendInt(out, length);
    AppendBytes(out, record.name, size_t(length));
    AppendInt(out, record.loop);
    AppendBytes(out, &record.speed, 4);
    AppendBytes(out, &record.blendTime, 4);
    AppendInt(out, record.timeMode);
    AppendText(out, "\t\tkey_data {\r\n");
    for (size_t b = 0; b < bones.size(); ++b) {
        // Relies on Read's rule that every bone holds one key list per animation.
        const std::vector<BoneKey>& keys = *bones[b].keys[size_t(index)];
        AppendInt(out, int32_t(b));
        AppendInt(out, int32_t(keys.size()));
        for (const BoneKey& k : keys) {
            AppendBytes(out, &k.time, 4);
            AppendBytes(out, &k.matrix, 64);
        }
    }
    // This closing brace is what the last SkipPast in ReadAnimationBlock finds.
    AppendText(out, "\t\t}\r\n");
}
