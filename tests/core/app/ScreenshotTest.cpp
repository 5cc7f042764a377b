/*
 * Runs the whole program through the harness for a few passes: it presses Print Screen to save a
 * BMP, then presses it again with Shift held to save a JPEG, and then asks the window to close.
 * Afterwards it checks each file's opening bytes, decodes both files with stb_image and checks
 * their size and that the cleared frame came out black.
 */
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "ProgramHarness.h"
#include "core/app/AppWindow.h"
#include "platform/Window.h"

namespace {
// Decoded RGB pixels, freed with stbi_image_free, together with the brightest channel value among
// them; maxChannel stays 255 when loading fails.
struct Image {
    int width = 0, height = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels{nullptr, stbi_image_free};
    int maxChannel = 255;
};

Image Load(const char* path)
{
    Image image;
    int channels = 0;
    // Asking for 3 channels makes the buffer width * height * 3 bytes, whatever the file itself
    // stores.
    image.pixels.reset(stbi_load(path, &image.width, &image.height, &channels, 3));
    if (image.pixels) {
        const stbi_uc* p = image.pixels.get();
        image.maxChannel = *std::max_element(p, p + size_t(image.width) * size_t(image.height) * 3);
    }
    return image;
}
}  // namespace

TEST(Program, PrintScreenSavesTheFrameAsBmpAndWithShiftAsJpeg)
{
    ProgramRun run(1, 0);
    bool bmpAfterFirst = false, jpgAfterFirst = true;
    // The script presses at pass 3, checks the files at pass 5 before releasing the key and
    // holding Shift, presses again at pass 6 and requests the close at pass 8.
    ProgramRun::onPass = [&](int pass) {
        switch (pass) {
        case 3: PlatformPushKey(PlatformKey::PrintScreen, true); break;
        case 5:
            // Sampled while the first press is still held, so only the BMP may exist by now.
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

    // The frames are cleared to black (no scene yet): every pixel of the BMP
    // is black, the JPEG decodes to the same size with at most a little noise.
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
    EXPECT_EQ(bmp.maxChannel, 0);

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
    // Lossy JPEG coding may leave small non-zero values in a black frame, so channels up to 8 are
    // accepted.
    EXPECT_LE(jpg.maxChannel, 8);
}
