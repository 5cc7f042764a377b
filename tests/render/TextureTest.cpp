/*
 * Tests loading Texture and Sprite through the TextureManager on the offscreen device: sharing
 * across case and path, rejecting images no decoder can read, logging missing files, colour
 * keying, power-of-two padding and sprite attributes. Each test writes images into the fixture's
 * current folder with MakeTga. It then draws through g_Render2D, either counting device draws or
 * reading pixels back.
 */
#include <memory>

#include "core/MemoryFile.h"
#include "render/Texture.h"
#include "tests/render/RenderFixture.h"

namespace {

using TextureTest = RenderTest;

TEST_F(TextureTest, LoadsOfOneImageUnderDifferentCaseShareOneTexture)
{
    WriteFile("Images/Ship.tga", MakeTga(3, 5, std::vector<Rgba>(15, {1, 2, 3, 255})));
    auto a = std::make_unique<Texture>("Images\\Ship.tga", nullptr, nullptr, 1, 0);
    // A backslash path and a folder given separately with an upper-case name both find the same
    // file.
    auto b = std::make_unique<Sprite>("SHIP.TGA", "images", nullptr, 1, 0, 1);
    ASSERT_NE(a->GetD3DTexture(), nullptr);
    EXPECT_EQ(a->GetD3DTexture(), b->GetD3DTexture());
    // Each holder is registered, yet they share one device texture.
    EXPECT_EQ(g_TextureManager->GetCount(), 2);
    EXPECT_EQ(a->GetSize()[0], 3);
    EXPECT_EQ(b->GetSize()[1], 5);
    // The 3 × 5 image is padded to a 4 × 8 texture, and the centre is half the image size.
    EXPECT_EQ(b->GetTextureSize(), D3DXVECTOR2(4, 8));
    EXPECT_EQ(b->GetCentre(), D3DXVECTOR2(1.5f, 2.5f));
    Texture copy(*a);
    copy.SetColor(0, 0, 1);
    EXPECT_EQ(a->GetColor(), D3DXVECTOR3(1, 1, 1));
    a.reset();
    // The survivor still draws.
    b->SetPosition(0, 0);
    const uint64_t draws = device->Calls().draw;
    g_Render2D->DrawSprite(b.get());
    EXPECT_EQ(device->Calls().draw, draws + 1);
    // The copy and b are still registered after a is reset.
    EXPECT_EQ(g_TextureManager->GetCount(), 2);
}

TEST_F(TextureTest, ImagesNobodyCanDecodeAreNeitherRegisteredNorShared)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string lyingTga = MakeTga(2, 2, std::vector<Rgba>(4, {9, 9, 9, 255}));
    lyingTga[12] = char(0xFF);  // claims 65535 x 65535
    lyingTga[13] = char(0xFF);
    lyingTga[14] = char(0xFF);
    lyingTga[15] = char(0xFF);
    // The header plus 182 of the 16384 pixel bytes it promises.
    std::string shortTga = MakeTga(64, 64, std::vector<Rgba>(64 * 64, {9, 9, 9, 255})).substr(0, 200);
    // The explicit length keeps the embedded zero bytes; the string would otherwise stop at the
    // first one.
    std::string pngHeader("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\x7f\xff\xff\xff\x7f\xff\xff\xff\x08\x06\0\0\0\0\0\0\0", 33);
    const Case cases[] = {{"garbage.tga", "not an image at all"},
                          {"lying.tga", lyingTga},
                          {"short.tga", shortTga},
                          {"huge.png", pngHeader}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.name, c.bytes);
        Texture first(c.name, nullptr, nullptr, 1, 0);
        EXPECT_EQ(first.GetD3DTexture(), nullptr);
        EXPECT_EQ(first.GetSize()[0], 0);
        // A failed decode leaves nothing registered under that name.
        EXPECT_EQ(g_TextureManager->Find(c.name), nullptr);
        // Drawing it does nothing.
        const uint64_t draws = device->Calls().draw;
        g_Render2D->DrawSprite(&first);
        EXPECT_EQ(device->Calls().draw, draws);
    }
    // The same name loads for real once the file is fixed.
    WriteFile("garbage.tga", MakeTga(1, 1, {{5, 5, 5, 255}}));
    Texture fixed("garbage.tga", nullptr, nullptr, 1, 0);
    EXPECT_NE(fixed.GetD3DTexture(), nullptr);
}

TEST_F(TextureTest, MissingImageIsLoggedAndLeftEmpty)
{
    Texture t("Nowhere\\none.tga", nullptr, nullptr, 1, 0);
    EXPECT_EQ(t.GetD3DTexture(), nullptr);
    ASSERT_EQ(g_MissingFileLog->GetCount(), 1);
    EXPECT_EQ(g_MissingFileLog->GetRecord(0).kind, 6);
    // The name is logged exactly as it was given, backslash included.
    EXPECT_STREQ(g_MissingFileLog->GetRecord(0).name, "Nowhere\\none.tga");
    EXPECT_EQ(g_TextureManager->GetCount(), 0);
}

TEST_F(TextureTest, ColourKeyAndPaddingAreTransparent)
{
    // Left pixel magenta (the key), right pixel white; texture 2 x 1 -> no padding in x, so use 3 x 1.
    WriteFile("key.tga", MakeTga(3, 1, {{255, 0, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}}));
    // The key is magenta with full alpha, which matches the left pixel.
    Texture t("key.tga", nullptr, nullptr, 1, int(0xFFFF00FF));
    ASSERT_NE(t.GetD3DTexture(), nullptr);
    g_FrameControl->ClearColor(D3DCOLOR_XRGB(0, 0, 255));
    t.SetPosition(4, 4);
    g_Render2D->DrawSprite(&t);
    EXPECT_RGB_NEAR(Pixel(4, 4), 0, 0, 255);  // keyed out
    EXPECT_RGB_NEAR(Pixel(5, 4), 255, 255, 255);  // image
    // A width of 3 pads to 4, so x = 7 (4 + 3) is the padded column.
    EXPECT_RGB_NEAR(Pixel(7, 4), 0, 0, 255);  // padding
}

TEST_F(TextureTest, AttributesAndSpriteRectangles)
{
    WriteFile("img.tga", MakeTga(100, 50, std::vector<Rgba>(5000, {0, 0, 0, 255})));
    Sprite s("img.tga", nullptr, nullptr, 1, 0, 1);
    // The 100 × 50 image sits in a 128 × 64 texture, and its centre is half the image size.
    EXPECT_EQ(s.GetCentre(), D3DXVECTOR2(50, 25));
    // Alpha is clamped to the range 0 to 1.
    s.SetAlpha(1.5f);
    EXPECT_EQ(s.GetAlpha(), 1.0f);
    s.SetAlpha(-0.2f);
    EXPECT_EQ(s.GetAlpha(), 0.0f);
    s.SetColorARGB(0x80FF8000);
    EXPECT_EQ(s.GetColor(), D3DXVECTOR3(1, 128.0f / 255, 0));
    // A rectangle 64 wide in a 128-wide texture gives scale 0.5. GetRect then reports right 10 +
    // 100 × 0.5 = 60 and bottom 20 + 50 × 0.5 = 45.
    s.SetRect({10, 20, 74, 52});  // measured against the 128 x 64 texture
    EXPECT_EQ(s.GetScale(), D3DXVECTOR2(0.5f, 0.5f));
    const IntRect r = s.GetRect();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 60);
    EXPECT_EQ(r.bottom, 45);
    EXPECT_EQ(NextPowerOfTwo(0), 1u);
    EXPECT_EQ(NextPowerOfTwo(65), 128u);
}

TEST_F(TextureTest, ManagerDeletesWhatIsStillRegistered)
{
    WriteFile("a.tga", MakeTga(1, 1, {{1, 1, 1, 255}}));
    WriteFile("b.tga", MakeTga(1, 1, {{1, 1, 1, 255}}));
    // Nothing in this test deletes these. Both case variants of a.tga count, giving 3
    // registrations.
    new Texture("a.tga", nullptr, nullptr, 1, 0);
    new Texture("A.TGA", nullptr, nullptr, 1, 0);
    new Sprite("b.tga", nullptr, nullptr, 1, 0, 0);
    EXPECT_EQ(g_TextureManager->GetCount(), 3);
    // TearDown deletes the manager; the leak checker proves all three went.
}

}  // namespace
