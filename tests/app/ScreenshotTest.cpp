#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "ProgramHarness.h"
#include "core/MediaArchive.h"
#include "app/AppWindow.h"
#include "render/FontManager.h"
#include "platform/Window.h"

namespace {
struct Image {
    int width = 0, height = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels{nullptr, stbi_image_free};
    int maxChannel = 255;
    int minChannel = 0;
};

Image Load(const char* path)
{
    Image image;
    int channels = 0;
    image.pixels.reset(stbi_load(path, &image.width, &image.height, &channels, 3));
    if (image.pixels) {
        const stbi_uc* p = image.pixels.get();
        const auto [low, high] = std::minmax_element(p, p + size_t(image.width) * size_t(image.height) * 3);
        image.minChannel = *low;
        image.maxChannel = *high;
    }
    return image;
}
}  // namespace

TEST(Program, PrintScreenSavesTheFrameAsBmpAndWithShiftAsJpeg)
{
    ProgramRun run(1, 0);
    bool bmpAfterFirst = false, jpgAfterFirst = true;
    ProgramRun::onPass = [&](int pass) {
        switch (pass) {
        case 3: PlatformPushKey(PlatformKey::PrintScreen, true); break;
        case 5:
            bmpAfterFirst = std::filesystem::exists("ScreenShot.bmp");
            jpgAfterFirst = std::filesystem::exists("ScreenShot.jpg");
            PlatformPushKey(PlatformKey::PrintScreen, false);
            PlatformPushKey(PlatformKey::LeftShift, true);
            break;
        case 6: PlatformPushKey(PlatformKey::PrintScreen, true); break;
        case 8: PlatformPushCloseRequest(g_AppWindow.GetHwnd()); break;
        default: break;
        }
    };
    EXPECT_EQ(run.Run(), 0);
    // One press saves once: the held key does not save again as a JPEG.
    EXPECT_TRUE(bmpAfterFirst);
    EXPECT_FALSE(jpgAfterFirst);

    // The frames are cleared to the host's empty scene's background grey
    // (0x8c in every channel), which the world's cover darkens by half behind
    // the menus (0x46): every pixel of the BMP has it, the JPEG decodes to the
    // same size with at most a little noise.
    std::FILE* bmpFile = std::fopen("ScreenShot.bmp", "rb");
    ASSERT_NE(bmpFile, nullptr);
    char magic[2] = {};
    EXPECT_EQ(std::fread(magic, 1, 2, bmpFile), 2u);
    std::fclose(bmpFile);
    EXPECT_EQ(std::string(magic, 2), "BM");
    const Image bmp = Load("ScreenShot.bmp");
    ASSERT_TRUE(bmp.pixels);
    EXPECT_EQ(bmp.width, 800);
    EXPECT_EQ(bmp.height, 600);
    EXPECT_EQ(bmp.minChannel, 0x46);
    EXPECT_EQ(bmp.maxChannel, 0x46);

    std::FILE* jpgFile = std::fopen("ScreenShot.jpg", "rb");
    ASSERT_NE(jpgFile, nullptr);
    unsigned char soi[2] = {};
    EXPECT_EQ(std::fread(soi, 1, 2, jpgFile), 2u);
    std::fclose(jpgFile);
    EXPECT_EQ(soi[0], 0xFF);
    EXPECT_EQ(soi[1], 0xD8);
    const Image jpg = Load("ScreenShot.jpg");
    ASSERT_TRUE(jpg.pixels);
    EXPECT_EQ(jpg.width, 800);
    EXPECT_EQ(jpg.height, 600);
    EXPECT_GE(jpg.minChannel, 0x46 - 8);
    EXPECT_LE(jpg.maxChannel, 0x46 + 8);
}

TEST(Program, TheFrameRateReadOutDrawsOnlyWhileSwitchedOnWithAFont)
{
    ProgramRun run(1, 0);
    // A font whose every glyph is an opaque 8x14 block of one colour.
    std::string glyphs = "14 1\r\n";
    for (int i = 0; i < 95; ++i) glyphs += "0 0 14 8\r\n";
    std::string atlas(18, '\0');
    atlas[2] = 2;
    atlas[12] = 16;
    atlas[14] = 16;
    atlas[16] = 32;
    atlas[17] = 0x28;
    for (int i = 0; i < 16 * 16; ++i) atlas += {char(40), char(220), char(40), char(255)};
    std::vector<ArchiveSource> entries(2);
    entries[0].name = "fps.txt";
    entries[0].data.assign(glyphs.begin(), glyphs.end());
    entries[1].name = "fps.tga";
    entries[1].data.assign(atlas.begin(), atlas.end());
    ASSERT_TRUE(WriteArchive("fps.kft", entries));

    ProgramRun::onPass = [&](int pass) {
        switch (pass) {
        case 2:
            g_FrameRateFont = g_FontManager->GetFont("fps.kft", nullptr, nullptr);
            g_ShowFrameRate = true;
            break;
        case 4: PlatformPushKey(PlatformKey::PrintScreen, true); break;
        case 6: PlatformPushKey(PlatformKey::PrintScreen, false); break;
        case 7: PlatformPushCloseRequest(g_AppWindow.GetHwnd()); break;
        default: break;
        }
    };
    EXPECT_EQ(run.Run(), 0);
    g_ShowFrameRate = false;
    g_FrameRateFont = nullptr;

    const Image shot = Load("ScreenShot.bmp");
    ASSERT_TRUE(shot.pixels);
    auto green = [&](int x, int y) {
        const stbi_uc* p = shot.pixels.get() + (size_t(y) * size_t(shot.width) + size_t(x)) * 3;
        return p[1] > 0xc0 && p[0] < 0x60;
    };
    // The first digit's block starts at (10, 10); the rest of the frame is the background.
    EXPECT_TRUE(green(12, 14));
    EXPECT_FALSE(green(8, 8));
    EXPECT_FALSE(green(400, 300));
}
