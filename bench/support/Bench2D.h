// Bench2D: what the 2-D benchmarks draw with: an offscreen device with the
// engine's services and Render2D, and a scratch folder of the run's own
// holding a patterned 32 x 32 image "sprite.tga" and the block font "bench.kft"
// (BenchMedia.h), loaded as sprite and font. Deleted in the reverse order.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/AppWindow.h"
#include "app/EngineServices.h"
#include "bench/support/BenchMedia.h"
#include "bench/support/ScratchFolder.h"
#include "core/ScopedSingleton.h"
#include "platform/OffscreenDevice.h"
#include "render/FontManager.h"
#include "render/Render2D.h"
#include "render/Texture.h"

struct Bench2D {
    OffscreenDevice screen;
    std::unique_ptr<EngineServices> services;
    std::optional<ScopedSingleton<Render2D>> render2D;
    ScratchFolder scratch;
    const std::filesystem::path& folder = scratch.path;
    Sprite* sprite = nullptr;
    Font* font = nullptr;

    // centred: the sprite's centre is the middle of the image. The scratch
    // folder's name begins with folderName.
    Bench2D(int width, int height, const char* folderName, bool centred) : screen(width, height), scratch(folderName)
    {
        const std::string image = (folder / "sprite.tga").string();
        std::ofstream(image, std::ios::binary) << PatternTga(32, 32);
        const std::string fontPath = (folder / "bench.kft").string();
        WriteBenchFont(fontPath);
        g_GraphicsDevice = screen.Device();
        services = std::make_unique<EngineServices>();
        render2D.emplace(g_Render2D, screen.Device());
        sprite = new Sprite(image.c_str(), nullptr, nullptr, 1, 0, centred ? 1 : 0);
        font = g_FontManager->GetFont(fontPath.c_str(), nullptr, nullptr);
    }
    ~Bench2D()
    {
        delete sprite;
        services.reset();
        render2D.reset();  // after the services, as the program deletes them
        g_GraphicsDevice = nullptr;
    }
    Bench2D(const Bench2D&) = delete;
    Bench2D& operator=(const Bench2D&) = delete;
};
