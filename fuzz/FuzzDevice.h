// The renderer's singletons on a device of SDL's headless (offscreen) driver,
// made once per fuzz run, so loaders that create textures run their copy and
// upload loops as in the program.
#pragma once

#include <cstdlib>
#include <optional>

#include "core/MissingFileLog.h"
#include "core/ScopedSingleton.h"
#include "platform/MessageBox.h"
#include "platform/OffscreenDevice.h"
#include "render/Render2D.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "render/TextureEffectsManager.h"
#include "render/TextureManager.h"

// Made in this order after the device, and deleted in reverse at exit, before it.
struct FuzzRenderSingletons {
    explicit FuzzRenderSingletons(GraphicsDevice* d)
        : renderStateCache(g_RenderStateCache, d),
          shaderManager(g_ShaderManager),
          textureManager(g_TextureManager),
          textureEffectsManager(g_TextureEffectsManager, true),
          render2D(g_Render2D, d)
    {}
    ScopedSingleton<RenderStateCache> renderStateCache;
    ScopedSingleton<ShaderManager> shaderManager;
    ScopedSingleton<TextureManager> textureManager;
    ScopedSingleton<TextureEffectsManager> textureEffectsManager;
    ScopedSingleton<Render2D> render2D;
};

inline GraphicsDevice* FuzzDevice()
{
    static GraphicsDevice* device = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SetMessageBoxHandler([](const char*, const char*, unsigned) -> int { return IDOK; });
        static OffscreenDevice screen(64, 64);
        GraphicsDevice* d = screen.Device();
        if (!d) std::abort();  // no headless GL here: nothing would be fuzzed
        static FuzzRenderSingletons singletons(d);
        return d;
    }();
    return device;
}

// A fresh missing-file log for each input, so the log of a long run does not grow.
inline void FuzzFreshMissingFileLog()
{
    static std::optional<ScopedSingleton<MissingFileLog>> log;
    log.emplace(g_MissingFileLog);  // the previous one goes first
}
