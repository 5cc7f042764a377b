/*
 * Moves a MeshMaterial to and from a mesh file as its 96 raw bytes between a text head and tail.
 * Writing copies the object's memory straight after the head; reading skips past the opening
 * brace, copies 96 bytes over the object and skips past the closing brace, through one template
 * shared by MemoryFile and a plain byte range. The static asserts pin the field offsets that this
 * memory copy depends on.
 */
#include "render/MeshMaterial.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <ostream>

#include "core/MemoryFile.h"

// Floats and integers are copied as memory, so the stored byte order must match the machine's.
static_assert(std::endian::native == std::endian::little, "stored records are little-endian");
static_assert(offsetof(MeshMaterial, startIndex) == 68);
static_assert(offsetof(MeshMaterial, primitiveCount) == 72);
static_assert(offsetof(MeshMaterial, reflectionColour) == 76);
static_assert(offsetof(MeshMaterial, reflectionStrength) == 88);
static_assert(offsetof(MeshMaterial, maskSpecular) == 92);
static_assert(offsetof(MeshMaterial, maskReflection) == 93);

namespace {

const char kBlockHead[] = "material_data {\r\n";
const char kBlockTail[] = "\r\n}\r\n";

// A read cursor over raw bytes with the memory file's skip and read rules.
struct ByteReader {
    const uint8_t* cursor;
    int remaining;

    void SkipPast(char c, bool lineEnd) { TextSkipPast(cursor, remaining, c, lineEnd); }
    void Read(void* dest, int n)
    {
        // A negative remaining count is treated as zero, and a short read fills the rest with
        // zeros: 40 bytes left for a 96-byte read copies 40 and zeroes 56.
        const int take = std::min(n, std::max(remaining, 0));
        if (take > 0) std::memcpy(dest, cursor, size_t(take));
        if (take < n) std::memset(static_cast<uint8_t*>(dest) + take, 0, size_t(n - take));
        cursor += take;
        remaining -= take;
    }
};

template <typename Reader>
void ReadBlock(MeshMaterial& material, Reader& reader)
{
    reader.SkipPast('{', true);
    uint8_t bytes[MeshMaterial::kRecordSize];
    reader.Read(bytes, int(sizeof bytes));
    std::memcpy(&material, bytes, sizeof bytes);
    reader.SkipPast('}', true);
}

}  // namespace

MeshMaterial::MeshMaterial()
{
    material.Diffuse = {1, 1, 1, 1};
    material.Ambient = {1, 1, 1, 1};
    material.Specular = {1, 1, 1, 0};
    material.Emissive = {0, 0, 0, 1};
    material.Power = 0;
    reflectionColour = {1, 1, 1};
}

void MeshMaterial::Write(std::ostream& out) const
{
    std::vector<uint8_t> block;
    AppendBlock(block);
    out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
}

void MeshMaterial::AppendBlock(std::vector<uint8_t>& out) const
{
    const auto* raw = reinterpret_cast<const uint8_t*>(this);
    // The terminating nul of each string is left out by taking one from sizeof.
    out.insert(out.end(), kBlockHead, kBlockHead + sizeof kBlockHead - 1);
    out.insert(out.end(), raw, raw + kRecordSize);
    out.insert(out.end(), kBlockTail, kBlockTail + sizeof kBlockTail - 1);
}

void MeshMaterial::Read(MemoryFile& file) { ReadBlock(*this, file); }

size_t MeshMaterial::Read(const uint8_t* data, size_t size)
{
    // Null data gives a zero count, so the whole record reads as zeros; sizes over INT_MAX are
    // capped because the reader counts in int.
    ByteReader reader{data, data ? int(std::min<size_t>(size, INT_MAX)) : 0};
    ReadBlock(*this, reader);
    // The count includes the skipped head and tail, not only the 96 record bytes.
    return size_t(reader.cursor - data);
}
