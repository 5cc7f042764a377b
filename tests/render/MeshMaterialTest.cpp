/*
 * Checks that MeshMaterial reads and writes its block: a keyword, an opening brace, the 96-byte
 * record, then a closing brace. The record holds colours, power, the index range, the reflection
 * colour and mask bytes. Record builds that record by hand in the stored field order, and Block
 * wraps it in CRLF-framed text. The tests cover defaults, an exact byte round trip, blocks read
 * back to back from a MemoryFile, a brace with no line end, truncated input, and RGB setters that
 * keep the alpha.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/MemoryFile.h"
#include "render/MeshMaterial.h"

namespace {

void ExpectColour(const D3DCOLORVALUE& c, float r, float g, float b, float a)
{
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}

void Put(std::vector<uint8_t>& out, const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}

void PutText(std::vector<uint8_t>& out, const char* text) { Put(out, text, std::strlen(text)); }

// A 96-byte record laid out by hand at the stored offsets.
std::vector<uint8_t> Record()
{
    std::vector<uint8_t> r;
    // Seventeen floats fill 68 bytes: diffuse, ambient, specular and emissive as r, g, b, a each,
    // then power 12.5.
    const float colours[17] = {0.1f, 0.2f,  0.3f,  0.4f, 0.5f,   0.6f,   0.7f, 0.8f, 0.9f,
                               1.0f, 0.25f, 0.75f, 0.0f, 0.125f, 0.375f, 1.0f, 12.5f};
    Put(r, colours, sizeof colours);
    // Start index and primitive count take bytes 68 to 75.
    const uint32_t range[2] = {300, 42};
    Put(r, range, sizeof range);
    // The reflection colour takes bytes 76 to 91, and the 4-byte tail brings the record to 96.
    const float reflection[4] = {0.2f, 0.4f, 0.6f, 0.5f};
    Put(r, reflection, sizeof reflection);
    const uint8_t tail[4] = {1, 2, 0xAB, 0xCD};  // mask bytes, then padding as a foreign writer left it
    Put(r, tail, sizeof tail);
    return r;
}

std::vector<uint8_t> Block(const std::vector<uint8_t>& record)
{
    std::vector<uint8_t> b;
    // The 17-byte header and the 5-byte trailer around the 96-byte record make the 118 bytes
    // asserted below.
    PutText(b, "material_data {\r\n");
    Put(b, record.data(), record.size());
    PutText(b, "\r\n}\r\n");
    return b;
}

}  // namespace

TEST(MeshMaterial, Defaults)
{
    const MeshMaterial m;
    ExpectColour(m.material.Diffuse, 1, 1, 1, 1);
    ExpectColour(m.material.Ambient, 1, 1, 1, 1);
    ExpectColour(m.material.Specular, 1, 1, 1, 0);
    ExpectColour(m.material.Emissive, 0, 0, 0, 1);
    EXPECT_EQ(m.material.Power, 0);
    ExpectColour(m.GetReflectionColour(), 1, 1, 1, 0);
    EXPECT_FALSE(m.SpecularMasked());
    EXPECT_FALSE(m.ReflectionMasked());
    EXPECT_EQ(m.startIndex, 0u);
    EXPECT_EQ(m.primitiveCount, 0u);
}

TEST(MeshMaterial, BlockReadsAndWritesBackByteForByte)
{
    const std::vector<uint8_t> block = Block(Record());
    ASSERT_EQ(block.size(), 118u);

    MeshMaterial m;
    // The mesh reader has taken the keyword; the brace and what follows remain.
    const size_t keyword = std::strlen("material_data ");
    // Read returns the bytes it consumed: all 104 left after the keyword, including the closing
    // brace and its line end.
    EXPECT_EQ(m.Read(block.data() + keyword, block.size() - keyword), block.size() - keyword);
    ExpectColour(m.GetDiffuse(), 0.1f, 0.2f, 0.3f, 0.4f);
    ExpectColour(m.GetAmbient(), 0.5f, 0.6f, 0.7f, 0.8f);
    ExpectColour(m.GetSpecular(), 0.9f, 1.0f, 0.25f, 0.75f);
    ExpectColour(m.material.Emissive, 0.0f, 0.125f, 0.375f, 1.0f);
    EXPECT_EQ(m.material.Power, 12.5f);
    EXPECT_EQ(m.startIndex, 300u);
    EXPECT_EQ(m.primitiveCount, 42u);
    ExpectColour(m.GetReflectionColour(), 0.2f, 0.4f, 0.6f, 0.5f);
    EXPECT_TRUE(m.SpecularMasked());
    EXPECT_TRUE(m.ReflectionMasked());
    EXPECT_EQ(m.GetDiffuseAlpha(), 0.4f);

    std::ostringstream out;
    m.Write(out);
    const std::string written = out.str();
    // The write puts the keyword back and keeps the padding bytes 0xAB 0xCD as read, so the output
    // equals the original block.
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), block);
}

TEST(MeshMaterial, ConsecutiveBlocksThroughTheMemoryFile)
{
    std::vector<uint8_t> file;
    MeshMaterial first, second;
    first.startIndex = 0;
    first.primitiveCount = 10;
    second.startIndex = 30;
    second.primitiveCount = 5;
    second.SetReflectionRGB(0.5f, 0.25f, 0.125f);
    first.AppendBlock(file);
    second.AppendBlock(file);

    auto* owned = new uint8_t[file.size()];
    std::memcpy(owned, file.data(), file.size());
    MemoryFile memory(owned, int(file.size()));
    char keyword[64];
    MeshMaterial a, b;
    memory.ReadToken(keyword, sizeof keyword);
    EXPECT_STREQ(keyword, "material_data");
    // Each Read must stop right after its block's closing line, so that the next ReadToken finds
    // the second keyword. HasData being false afterwards shows nothing is left over.
    a.Read(memory);
    memory.ReadToken(keyword, sizeof keyword);
    EXPECT_STREQ(keyword, "material_data");
    b.Read(memory);
    EXPECT_EQ(a.primitiveCount, 10u);
    EXPECT_EQ(b.startIndex, 30u);
    // The alpha stays at its default 0 because SetReflectionRGB sets only r, g and b.
    ExpectColour(b.GetReflectionColour(), 0.5f, 0.25f, 0.125f, 0);
    EXPECT_FALSE(memory.HasData());
}

TEST(MeshMaterial, RecordStartsRightAfterABraceWithoutLineEnd)
{
    std::vector<uint8_t> block;
    PutText(block, "{");
    const std::vector<uint8_t> record = Record();
    Put(block, record.data(), record.size());
    PutText(block, "}\r\n");
    MeshMaterial m;
    // One brace, 96 record bytes and the 3-byte closing line make 100, and all of them are
    // consumed.
    EXPECT_EQ(m.Read(block.data(), block.size()), block.size());
    EXPECT_EQ(m.startIndex, 300u);
    std::vector<uint8_t> again;
    m.AppendBlock(again);
    // AppendBlock writes the standard 17-byte header, so the record starts at offset 17 whatever
    // framing it was read from.
    EXPECT_TRUE(std::equal(record.begin(), record.end(), again.begin() + 17));
}

TEST(MeshMaterial, TruncatedBlockReadsZerosAndStopsAtTheEnd)
{
    const std::vector<uint8_t> block = Block(Record());
    // Offset 17 skips the header. The 68 colour bytes and 4 start-index bytes then leave 2 of the
    // primitive count's 4 bytes.
    const size_t cut = 17 + 74;  // two bytes into the primitive count
    MeshMaterial m;
    m.reflectionStrength = 9;
    // The keyword is still in front here, and Read still finds the record after the brace.
    EXPECT_EQ(m.Read(block.data(), cut), cut);
    EXPECT_EQ(m.startIndex, 300u);
    // The two low bytes of 42 arrive and the missing bytes read as zero, which gives 42. Fields
    // past the cut also read as zero, overwriting the 9 set above.
    EXPECT_EQ(m.primitiveCount, 42u & 0xFFFFu);
    EXPECT_EQ(m.reflectionStrength, 0);
    EXPECT_EQ(m.maskReflection, 0);
    // A null buffer reads nothing and returns 0.
    EXPECT_EQ(MeshMaterial().Read(nullptr, 10), 0u);
}

TEST(MeshMaterial, ColourSettersLeaveTheAlphaAlone)
{
    MeshMaterial m;
    m.material.Diffuse.a = 0.5f;
    m.SetDiffuseRGB(0, 0, 0);
    m.SetAmbientRGB(D3DXVECTOR3(0.1f, 0.2f, 0.3f));
    m.SetEmissiveRGB(1, 0, 1);
    m.SetSpecularRGB(D3DXVECTOR3(0.5f, 0.5f, 0.5f));
    // The RGB setters change only r, g and b: diffuse keeps the 0.5 set above, and the others keep
    // their default alphas.
    ExpectColour(m.GetDiffuse(), 0, 0, 0, 0.5f);
    ExpectColour(m.GetAmbient(), 0.1f, 0.2f, 0.3f, 1);
    ExpectColour(m.material.Emissive, 1, 0, 1, 1);
    ExpectColour(m.GetSpecular(), 0.5f, 0.5f, 0.5f, 0);
}
