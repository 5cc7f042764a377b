// 2,000 sprites and 5,000 glyphs per frame through Render2D (screen mode, so
// the state block is applied once per frame), next to plain GL drawing the
// same quads the cheapest plain way: one draw call per run of quads sharing a
// texture (the sprites in one, the glyphs in another), with nearest texels
// (filter:0) and, to tell apart what filtering costs, filtered as the
// engine's default stage does (filter:1). draw_calls counts each
// side's draws per frame; process_cpu_ms is the CPU time of all threads per
// frame (the software rasteriser's own threads included), next to the main
// thread's in the CPU column. Before it is timed, the baseline checks that
// its frame has exactly the pixels of the engine's (images whose every texel
// differs from its neighbours, one in three half transparent).
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <cstring>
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

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Scene2D : Bench2D {
    std::string text;
    std::vector<float> spriteRects, glyphRects;
    // The texture rectangle each side draws: the whole sprite image, and the
    // glyph's rectangle in the font's picture (every letter has the same).
    const float spriteUV[4] = {0, 0, 1, 1};
    const float glyphUV[4] = {0, 0, float(kBenchGlyphWidth) / kBenchFontPicture,
                              float(kBenchGlyphHeight) / kBenchFontPicture};

    Scene2D() : Bench2D(kWidth, kHeight, "vantrel-bench-render2d", false)
    {
        for (int i = 0; i < kGlyphs; ++i) text += char('A' + i % 26);
        for (int i = 0; i < kSprites; ++i)
            spriteRects.insert(spriteRects.end(),
                               {float(i * 7 % (kWidth - 32)), float(i * 13 % (kHeight - 32)), 32, 32});
        for (int i = 0; i < kGlyphs; ++i)
            glyphRects.insert(
                glyphRects.end(),
                {float(i % 90 * 9), float(i / 90 * 15 % (kHeight - 14)), kBenchGlyphWidth, kBenchGlyphHeight});
    }

    void DrawEngineFrame(FrameControl& frame)
    {
        Render2D& r = *g_Render2D;
        frame.Clear();
        frame.BeginScene();
        r.SetScreenMode(true);
        for (int i = 0; i < kSprites; ++i) {
            sprite->SetPosition(spriteRects[4 * i], spriteRects[4 * i + 1]);
            r.DrawSprite(sprite);
        }
        for (int line = 0; line * 90 < kGlyphs; ++line)
            font->DrawText(0, float(line * 15 % (kHeight - 14)), text.c_str() + line * 90,
                           std::min(90, kGlyphs - line * 90));
        r.SetScreenMode(false);
        frame.EndScene();
    }

    void DrawBaselineFrame(bool linear)
    {
        GraphicsDevice* device = screen.Device();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        DrawQuadsDirectGL(device, sprite->GetD3DTexture(), spriteRects.data(), spriteUV, kSprites, linear);
        DrawQuadsDirectGL(device, font->GetImage()->GetD3DTexture(), glyphRects.data(), glyphUV, kGlyphs, linear);
    }
};

void BM_Render2DSpritesAndGlyphs(benchmark::State& state)
{
    Scene2D scene;
    FrameControl frame(scene.screen.Device());
    const GraphicsDevice::CallCounts& calls = scene.screen.Device()->Calls();
    auto stateCalls = [&] {
        return calls.renderState + calls.stageState + calls.transform + calls.material + calls.texture +
            calls.vertexShader;
    };
    const uint64_t asked0 = g_RenderStateCache->Requests(), reached0 = stateCalls(), draws0 = calls.draw;
    const double cpu0 = ProcessCpuMs();
    for (auto _ : state) {
        scene.DrawEngineFrame(frame);
        frame.Present();
    }
    state.SetItemsProcessed(state.iterations() * (kSprites + kGlyphs));
    // State calls per frame as drawn (asked of the cache: what would reach GL
    // without it) and as they reach the device through the cache.
    const double frames = double(state.iterations());
    state.counters["state_calls_without_cache"] = double(g_RenderStateCache->Requests() - asked0) / frames;
    state.counters["state_calls_with_cache"] = double(stateCalls() - reached0) / frames;
    state.counters["draw_calls"] = double(calls.draw - draws0) / frames;
    state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpu0) / frames;
}
BENCHMARK(BM_Render2DSpritesAndGlyphs)->Unit(benchmark::kMillisecond);

// filter 0: nearest texels, the cheapest way to the engine's pixels (its
// quads put every texel centre on a pixel centre, where filtering changes
// nothing); 1: filtered as the engine's default stage does, to tell apart
// what the filtering costs.
void BM_PlainGLSameQuads(benchmark::State& state)
{
    const bool linear = state.range(0) != 0;
    Scene2D scene;
    GraphicsDevice* device = scene.screen.Device();
    {
        // The engine's frame first: the baseline leaves GL changed behind the device's back.
        FrameControl frame(device);
        std::vector<uint8_t> engine, baseline;
        int w = 0, h = 0;
        scene.DrawEngineFrame(frame);
        device->ReadBackBuffer(engine, w, h);
        scene.DrawBaselineFrame(linear);
        device->ReadBackBuffer(baseline, w, h);
        size_t differing = 0;
        for (size_t i = 0; i + 3 < engine.size() && engine.size() == baseline.size(); i += 4)
            differing += std::memcmp(&engine[i], &baseline[i], 4) != 0;
        if (engine.size() != baseline.size() || differing != 0) {
            std::fprintf(stderr, "%zu of %zu pixels differ\n", differing, engine.size() / 4);
            state.SkipWithError("the baseline's frame differs from the engine's");
            return;
        }
        device->Present();
    }
    const double cpu0 = ProcessCpuMs();
    for (auto _ : state) {
        scene.DrawBaselineFrame(linear);
        device->Present();
    }
    state.SetItemsProcessed(state.iterations() * (kSprites + kGlyphs));
    state.counters["draw_calls"] = 2;
    state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpu0) / double(state.iterations());
}
BENCHMARK(BM_PlainGLSameQuads)->ArgName("filter")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
