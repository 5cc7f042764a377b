// The renderer's singletons on a device of SDL's headless (offscreen) driver,
// made once per fuzz run, so loaders that create textures run their copy and
// upload loops as in the program.
#pragma once

#include <cstdlib>

#include "core/MissingFileLog.h"
#include "platform/MessageBox.h"
#include "platform/OffscreenDevice.h"
#include "render/Render2D.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "render/TextureEffectsManager.h"
#include "render/TextureManager.h"

inline GraphicsDevice* FuzzDevice()
{
    static GraphicsDevice* device = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SetMessageBoxHandler([](const char*, const char*, unsigned) -> int { return IDOK; });
        static OffscreenDevice screen(64, 64);
        GraphicsDevice* d = screen.Device();
        if (!d) std::abort();  // no headless GL here: nothing would be fuzzed
        g_RenderStateCache = new RenderStateCache(d);
        g_ShaderManager = new ShaderManager();
        g_TextureManager = new TextureManager();
        g_TextureEffectsManager = new TextureEffectsManager(true);
        g_Render2D = new Render2D(d);
        return d;
    }();
    return device;
}

// A fresh missing-file log for each input, so the log of a long run does not grow.
inline void FuzzFreshMissingFileLog()
{
    delete g_MissingFileLog;
    g_MissingFileLog = new MissingFileLog();
}
