/*
 * Tests loading cube files, which are a CubeFileHeader followed by six faces of edge by edge
 * pixels, into a GL cube texture whose faces are read back. Formats with 2 or 3 stored bytes, or
 * no alpha, are converted to A8R8G8B8. A file whose header disagrees with its size is refused and
 * logged once as a missing cube texture. A cube from an archive is reloaded after a device reset.
 * The fixture sets up the render test first, then puts a scoped cube-texture manager in place for
 * each test.
 */
#include <cstring>

#include "platform/GLCubeTexture.h"
#include "render/CubeTexture.h"
#include "render/CubeTextureManager.h"
#include "tests/render/RenderFixture.h"

namespace {

// A cube file whose face f is filled with colours[f] (4 stored bytes of the
// format) except pixel (1, 0), which is white, so row order shows.
std::string MakeCube(uint32_t edge, uint32_t format, int bpp, const uint32_t colours[6], uint32_t pool = 1)
{
    // Five 32-bit fields, so the header is 20 bytes; this test passes pool 1 by default and 0 in
    // the archive case.
    CubeFileHeader h{edge, edge, format, pool, 0};
    std::string s(reinterpret_cast<const char*>(&h), sizeof h);
    for (int f = 0; f < 6; ++f)
        for (uint32_t y = 0; y < edge; ++y)
            for (uint32_t x = 0; x < edge; ++x) {
                const uint32_t c = (x == 1 && y == 0) ? 0xFFFFFFFFu : colours[f];
                // Only the first bpp bytes of the colour in memory are stored, so 2- and 3-byte
                // formats take the value's low bytes on a little-endian host.
                s.append(reinterpret_cast<const char*>(&c), size_t(bpp));
            }
    return s;
}

uint32_t At(const std::vector<uint8_t>& face, uint32_t edge, uint32_t x, uint32_t y)
{
    uint32_t c = 0;
    // Faces read back from GL are 4 bytes per pixel in rows of edge pixels, so (x, y) starts at
    // byte (y * edge + x) * 4.
    std::memcpy(&c, face.data() + (size_t(y) * edge + x) * 4, 4);
    return c;
}

class CubeTextureTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        cubeTextureManager.emplace(g_CubeTextureManager);
    }
    static constexpr uint32_t kFaces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    std::optional<ScopedSingleton<CubeTextureManager>> cubeTextureManager;
};

TEST_F(CubeTextureTest, SixFacesLandOnTheirCubeSidesInTheDevice)
{
    const std::string bytes = MakeCube(64, D3DFMT_A8R8G8B8, 4, kFaces);
    // 20 header bytes plus 6 faces of 64 * 64 * 4 bytes: 20 + 98304 = 98324.
    EXPECT_EQ(bytes.size(), 98324u);
    WriteFile("sky.cube", bytes);
    auto* cube = new CubeTexture("sky.cube", nullptr, nullptr);
    ASSERT_NE(cube->GetTexture(), nullptr);
    // The lookup ignores case and the folder part of the name.
    EXPECT_EQ(g_CubeTextureManager->FindByFileName("X\\SKY.CUBE"), cube);
    for (uint32_t f = 0; f < 6; ++f) {
        const auto face = cube->GetTexture()->ReadFaceFromGL(D3DCUBEMAP_FACES(f));
        ASSERT_EQ(face.size(), 64u * 64u * 4u);
        EXPECT_EQ(At(face, 64, 0, 0), kFaces[f]) << "face " << f;
        // The white pixel at (1, 0) coming back at (1, 0) shows rows are not flipped.
        EXPECT_EQ(At(face, 64, 1, 0), 0xFFFFFFFFu) << "face " << f;
        EXPECT_EQ(At(face, 64, 63, 63), kFaces[f]) << "face " << f;
    }
    // Saved back: the same bytes.
    ASSERT_TRUE(cube->Save("copy.cube"));
    std::ifstream in("copy.cube", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

TEST_F(CubeTextureTest, OtherFormatsAreConvertedNotCopiedRaw)
{
    const struct {
        uint32_t format;
        int bpp;
        uint32_t stored;
        uint32_t expected;
    } cases[] = {
        {D3DFMT_R5G6B5, 2, 0xF800, 0xFFFF0000},
        {D3DFMT_R5G6B5, 2, 0x07E0, 0xFF00FF00},
        {D3DFMT_R8G8B8, 3, 0x0000FF, 0xFF0000FF},
        {D3DFMT_X8R8G8B8, 4, 0x00123456, 0xFF123456},
        {26, 2, 0x8F00, 0x88FF0000},  // A4R4G4B4
    };
    for (const auto& c : cases) {
        const uint32_t colours[6] = {c.stored, c.stored, c.stored, c.stored, c.stored, c.stored};
        CubeTexture cube("", nullptr, nullptr);
        // Both MakeCube calls build the same bytes, so the size matches the data, whose temporary
        // lives to the end of the statement.
        ASSERT_TRUE(cube.LoadFrom(reinterpret_cast<const uint8_t*>(MakeCube(4, c.format, c.bpp, colours).data()),
                                  int(MakeCube(4, c.format, c.bpp, colours).size())))
            << c.format;
        const auto face = cube.GetTexture()->ReadFaceFromGL(D3DCUBEMAP_FACE_NEGATIVE_Z);
        // Pixel (3, 3) lies away from the white pixel at (1, 0), so it holds the converted stored
        // colour.
        EXPECT_EQ(At(face, 4, 3, 3), c.expected) << "format " << c.format << " stored " << c.stored;
    }
}

TEST_F(CubeTextureTest, AHeaderThatDisagreesWithTheSizeIsRefused)
{
    const std::string good = MakeCube(8, D3DFMT_A8R8G8B8, 4, kFaces);
    auto withHeader = [&](uint32_t w, uint32_t h, uint32_t format) {
        std::string s = good;
        const CubeFileHeader header{w, h, format, 1, 0};
        std::memcpy(s.data(), &header, sizeof header);
        return s;
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"width != height", withHeader(8, 4, D3DFMT_A8R8G8B8)},
        {"unknown format", withHeader(8, 8, 77)},
        {"too wide for the data", withHeader(9, 9, D3DFMT_A8R8G8B8)},
        {"huge", withHeader(0x40000000, 0x40000000, D3DFMT_A8R8G8B8)},
        {"zero edge", withHeader(0, 0, D3DFMT_A8R8G8B8)},
        {"truncated", good.substr(0, good.size() - 1)},
        {"trailing byte", good + "x"},
        {"header only", good.substr(0, 20)},
        {"short header", good.substr(0, 7)},
    };
    // Each is logged as a missing file would be, once.
    for (const auto& c : cases) {
        WriteFile("bad.cube", c.bytes);
        const int before = g_MissingFileLog->GetCount();
        CubeTexture cube("bad.cube", nullptr, nullptr);
        EXPECT_EQ(cube.GetTexture(), nullptr) << c.what;
        // Each refused file adds exactly one log record, named as it was given.
        ASSERT_EQ(g_MissingFileLog->GetCount(), before + 1) << c.what;
        EXPECT_EQ(g_MissingFileLog->GetRecord(before).kind, kMissingCubeTexture);
        EXPECT_STREQ(g_MissingFileLog->GetRecord(before).name, "bad.cube");
    }
    const int before = g_MissingFileLog->GetCount();
    CubeTexture missing("nowhere.cube", nullptr, nullptr);
    EXPECT_EQ(missing.GetTexture(), nullptr);
    ASSERT_EQ(g_MissingFileLog->GetCount(), before + 1);
    EXPECT_EQ(g_MissingFileLog->GetRecord(before).kind, kMissingCubeTexture);
}

TEST_F(CubeTextureTest, ACubeFromAnArchiveComesBackAfterADeviceReset)
{
    std::vector<ArchiveSource> entries(1);
    entries[0].name = "Textures\\env.cube";
    const std::string bytes = MakeCube(4, D3DFMT_A8R8G8B8, 4, kFaces, 0);
    entries[0].data.assign(bytes.begin(), bytes.end());
    ASSERT_TRUE(WriteArchive("pack.kzf", entries));
    MediaArchive archive("pack.kzf");
    auto* cube = new CubeTexture("Textures\\env.cube", nullptr, &archive);
    ASSERT_NE(cube->GetTexture(), nullptr);

    g_CubeTextureManager->OnLostDevice();
    EXPECT_EQ(cube->GetTexture(), nullptr);
    g_CubeTextureManager->OnResetDevice();
    ASSERT_NE(cube->GetTexture(), nullptr);
    // POSITIVE_Y is face 2, so after the reload it must hold kFaces[2].
    EXPECT_EQ(At(cube->GetTexture()->ReadFaceFromGL(D3DCUBEMAP_FACE_POSITIVE_Y), 4, 2, 2), kFaces[2]);
    // A reload from the archive logs nothing.
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);
    delete cube;
    EXPECT_EQ(g_CubeTextureManager->GetCount(), 0);
}

}  // namespace
