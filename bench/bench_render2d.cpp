// 2,000 sprites and 5,000 glyphs per frame through Render2D (screen mode, so
// the state block is applied once per frame), next to plain GL drawing the
// same quads the cheapest plain way: one draw call per run of quads sharing a
// texture (the sprites in one, the glyphs in another). draw_calls counts each
// side's draws per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/AppWindow.h"
#include "app/EngineServices.h"
#include "bench/support/Bench2D.h"
#include "core/MediaArchive.h"
#include "platform/OffscreenDevice.h"
#include "render/FontManager.h"
#include "render/FrameControl.h"
#include "render/Render2D.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "render/Texture.h"
#include "render/TextureManager.h"

namespace {

constexpr int kWidth = 800, kHeight = 600, kSprites = 2000, kGlyphs = 5000;

struct Scene2D : Bench2D {
    std::string text;
    std::vector<float> spriteRects, glyphRects;

    Scene2D() : Bench2D(kWidth, kHeight, "vantrel-bench-render2d", false)
    {
        for (int i = 0; i < kGlyphs; ++i) text += char('A' + i % 26);
        for (int i = 0; i < kSprites; ++i)
            spriteRects.insert(spriteRects.end(),
                               {float(i * 7 % (kWidth - 32)), float(i * 13 % (kHeight - 32)), 32, 32});
        for (int i = 0; i < kGlyphs; ++i)
            glyphRects.insert(glyphRects.end(), {float(i % 90 * 9), float(i / 90 * 15 % (kHeight - 14)), 8, 14});
    }
};

void BM_Render2DSpritesAndGlyphs(benchmark::State& state)
{
    Scene2D scene;
    Render2D& r = *g_Render2D;
    FrameControl frame(scene.screen.Device());
    const GraphicsDevice::CallCounts& calls = scene.screen.Device()->Calls();
    auto stateCalls = [&] {
        return calls.renderState + calls.stageState + calls.transform + calls.material + calls.texture +
            calls.vertexShader;
    };
    const uint64_t asked0 = g_RenderStateCache->Requests(), reached0 = stateCalls(), draws0 = calls.draw;
    for (auto _ : state) {
        frame.Clear();
        frame.BeginScene();
        r.SetScreenMode(true);
        for (int i = 0; i < kSprites; ++i) {
            scene.sprite->SetPosition(scene.spriteRects[4 * i], scene.spriteRects[4 * i + 1]);
            r.DrawSprite(scene.sprite);
        }
        for (int line = 0; line * 90 < kGlyphs; ++line)
            scene.font->DrawText(0, float(line * 15 % (kHeight - 14)), scene.text.c_str() + line * 90,
                                 std::min(90, kGlyphs - line * 90));
        r.SetScreenMode(false);
        frame.EndScene();
        frame.Present();
    }
    state.SetItemsProcessed(state.iterations() * (kSprites + kGlyphs));
    // State calls per frame as drawn (asked of the cache: what would reach GL
    // without it) and as they reach the device through the cache.
    const double frames = double(state.iterations());
    state.counters["state_calls_without_cache"] = double(g_RenderStateCache->Requests() - asked0) / frames;
    state.counters["state_calls_with_cache"] = double(stateCalls() - reached0) / frames;
    state.counters["draw_calls"] = double(calls.draw - draws0) / frames;
}
BENCHMARK(BM_Render2DSpritesAndGlyphs)->Unit(benchmark::kMillisecond);

void BM_PlainGLSameQuads(benchmark::State& state)
{
    Scene2D scene;
    GraphicsDevice* device = scene.screen.Device();
    GraphicsTexture* spriteTexture = scene.sprite->GetD3DTexture();
    GraphicsTexture* fontTexture = scene.font->GetImage()->GetD3DTexture();
    for (auto _ : state) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        DrawQuadsDirectGL(device, spriteTexture, scene.spriteRects.data(), kSprites);
        DrawQuadsDirectGL(device, fontTexture, scene.glyphRects.data(), kGlyphs);
        device->Present();
    }
    state.SetItemsProcessed(state.iterations() * (kSprites + kGlyphs));
    state.counters["draw_calls"] = 2;
}
BENCHMARK(BM_PlainGLSameQuads)->Unit(benchmark::kMillisecond);

}  // namespace
