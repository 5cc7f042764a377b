// A device on a hidden window with the renderer's singletons, a private
// current folder for files, and helpers to build images and fonts in memory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/MediaArchive.h"
#include "tests/core/MediaFixture.h"
#include "core/MissingFileLog.h"
#include "core/ScopedSingleton.h"
#include "platform/OffscreenDevice.h"
#include "render/FontManager.h"
#include "render/FrameControl.h"
#include "render/Render2D.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "render/TextureManager.h"

struct Rgba {
    uint8_t r, g, b, a;
};

// An uncompressed 32-bit TGA, top row first; pixels given as RGBA.
inline std::string MakeTga(int w, int h, const std::vector<Rgba>& px)
{
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = char(w & 0xFF);
    s[13] = char(w >> 8);
    s[14] = char(h & 0xFF);
    s[15] = char(h >> 8);
    s[16] = 32;
    s[17] = 0x28;  // top-left origin, 8 alpha bits
    for (const Rgba& p : px) s += {char(p.b), char(p.g), char(p.r), char(p.a)};
    return s;
}

class RenderTest : public MediaFolderTest {
protected:
    static constexpr int kWidth = 256, kHeight = 128;
    RenderTest() : RenderTest(kWidth, kHeight) {}
    // A back buffer of another size (Pixel reads it by its own width).
    RenderTest(int width, int height) : screenWidth(width), screen(width, height) {}

    void SetUp() override
    {
        MediaFolderTest::SetUp();
        ASSERT_NE(device, nullptr);
        missingFileLog.emplace(g_MissingFileLog);
        renderStateCache.emplace(g_RenderStateCache, device);
        shaderManager.emplace(g_ShaderManager);
        textureManager.emplace(g_TextureManager);
        fontManager.emplace(g_FontManager);
        render2D.emplace(g_Render2D, device);
        frameControl.emplace(g_FrameControl, device);
    }
    static void WriteKft(const std::string& path, const std::string& glyphText, const std::string& image,
                         const std::string& imageName = "glyphs.tga")
    {
        const std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        std::vector<ArchiveSource> entries(2);
        entries[0].name = "glyphs.txt";
        entries[0].data.assign(glyphText.begin(), glyphText.end());
        entries[1].name = imageName;
        entries[1].data.assign(image.begin(), image.end());
        ASSERT_TRUE(WriteArchive(path.c_str(), entries));
    }

    void ClearTo(D3DCOLOR c) { g_FrameControl->ClearColor(c); }
    Rgba Pixel(int x, int y)
    {
        if (frame.empty()) Grab();
        const size_t i = (size_t(y) * size_t(screenWidth) + size_t(x)) * 4;
        return {frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
    }
    void Grab()
    {
        int w = 0, h = 0;
        ASSERT_TRUE(device->ReadBackBuffer(frame, w, h));
    }

    int screenWidth;
    OffscreenDevice screen;
    GraphicsDevice* device = screen.Device();
    std::vector<uint8_t> frame;
    // Made in SetUp, in this order, once the folder is current; they go in
    // reverse after the test, before the device.
    std::optional<ScopedSingleton<MissingFileLog>> missingFileLog;
    std::optional<ScopedSingleton<RenderStateCache>> renderStateCache;
    std::optional<ScopedSingleton<ShaderManager>> shaderManager;
    std::optional<ScopedSingleton<TextureManager>> textureManager;
    std::optional<ScopedSingleton<FontManager>> fontManager;
    std::optional<ScopedSingleton<Render2D>> render2D;
    std::optional<ScopedSingleton<FrameControl>> frameControl;
};

// Colour channels equal within one step of 8-bit rounding.
#define EXPECT_RGB_NEAR(p, R, G, B)        \
    do {                                   \
        const Rgba q_ = (p);               \
        EXPECT_NEAR(int(q_.r), int(R), 1); \
        EXPECT_NEAR(int(q_.g), int(G), 1); \
        EXPECT_NEAR(int(q_.b), int(B), 1); \
    } while (0)
