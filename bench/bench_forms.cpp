// Ten shown forms holding 200 labels and pictures in total: one form update
// and one DrawAll per frame, next to Render2D drawing the same quads and
// glyphs directly. The form frame also reports its heap allocations.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/AppWindow.h"
#include "app/EngineServices.h"
#include "bench/support/Bench2D.h"
#include "bench/support/CountingAllocator.h"
#include "core/MediaArchive.h"
#include "platform/OffscreenDevice.h"
#include "render/Font.h"
#include "render/FontManager.h"
#include "render/FrameControl.h"
#include "render/Render2D.h"
#include "render/Texture.h"
#include "ui/UIFormManager.h"

namespace {

// Ten forms of twenty controls make the 200 items each frame reports through SetItemsProcessed.
constexpr int kWidth = 800, kHeight = 600, kForms = 10, kPerForm = 20;
constexpr float kStep = 1.0f / 60.0f;
const char* const kText = "Score 001234";

// Where control i of form f lies; pictures on even i, labels on odd.
float ControlX(int f, int i) { return float(f % 5 * 150 + i % 4 * 36); }
// Forms 0 to 4 fill the top row and forms 5 to 9 start at y 300; controls sit in rows of four, 36
// apart across and 40 down. For f 7, i 9: x = 2*150 + 1*36 = 336, y = 1*300 + 2*40 = 380.
float ControlY(int f, int i) { return float(f / 5 * 300 + i / 4 * 40); }

// The constructor only writes the ten form files into the scene's folder; LoadForms must run
// afterwards to hand them to the form manager.
struct FormScene : Bench2D {
    FormScene() : Bench2D(kWidth, kHeight, "vantrel-bench-forms", true)
    {
        for (int f = 0; f < kForms; ++f) {
            // Each file is a CRLF script with tab-separated fields: a $form block naming the form
            // and setting its level to f, then one block per control, then end_file.
            std::string text =
                "$form {\r\n\t$name\t\"form" + std::to_string(f) + "\"\r\n\t$level\t" + std::to_string(f) + "\r\n}\r\n";
            for (int i = 0; i < kPerForm; ++i) {
                // std::to_string prints floats with six decimals, so the 336 above is written as
                // 336.000000.
                const std::string pos =
                    "\t$pos\t" + std::to_string(ControlX(f, i)) + "\t" + std::to_string(ControlY(f, i)) + "\r\n";
                if (i % 2 == 0)
                    text += "$picture {\r\n\t$name\t\"pc" + std::to_string(i) + "\"\r\n" + pos +
                        "\t$area\t32 32\r\n\t$image\t\"sprite.tga\"\r\n}\r\n";
                else
                    text += "$label {\r\n\t$name\t\"lb" + std::to_string(i) + "\"\r\n" + pos +
                        "\t$font\t\"bench.kft\"\r\n\t$text\t\"" + kText + "\"\r\n}\r\n";
            }
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before any load; binary mode keeps the \r\n exactly as built.
            std::ofstream((folder / ("form" + std::to_string(f) + ".kfr")).string(), std::ios::binary)
                << text << "end_file\r\n";
        }
    }
    void LoadForms()
    {
        for (int f = 0; f < kForms; ++f)
            g_UIFormManager->LoadForm(("form" + std::to_string(f) + ".kfr").c_str(), folder.string().c_str(), nullptr,
                                      nullptr, true, false, true, true);
    }
};

void BM_FormsUpdateAndDraw(benchmark::State& state)
{
    FormScene scene;
    scene.LoadForms();
    FrameControl frame(scene.screen.Device());
    // Only the Update call is counted here; allocations made while drawing appear solely in
    // allocs/frame.
    uint64_t updateAllocations = 0;
    const auto drawFrame = [&] {
        const uint64_t beforeUpdate = HeapAllocationCount();
        g_UIFormManager->Update(kStep);
        updateAllocations += HeapAllocationCount() - beforeUpdate;
        frame.Clear();
        frame.BeginScene();
        g_UIFormManager->DrawAll();
        frame.EndScene();
        frame.Present();
    };
    // Ten untimed frames come first so the timed loop does not count growth that happens once.
    for (int i = 0; i < 10; ++i) drawFrame();  // warm: scratch lists and device buffers grown
    // Reset so that update_allocs/frame covers only the timed frames, like allocs/frame, which
    // starts from before.
    updateAllocations = 0;
    const uint64_t before = HeapAllocationCount();
    for (auto _ : state) drawFrame();
    // The device's driver allocates per draw call in both benchmarks alike;
    // the forms' own share is the difference, and all of the update's.
    state.counters["allocs/frame"] = double(HeapAllocationCount() - before) / double(state.iterations());
    state.counters["update_allocs/frame"] = double(updateAllocations) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kForms * kPerForm);
}
BENCHMARK(BM_FormsUpdateAndDraw)->Unit(benchmark::kMicrosecond);

void BM_Render2DSameQuadsAndGlyphs(benchmark::State& state)
{
    // The forms are never loaded here; the scene supplies only the device, the sprite and the
    // font.
    FormScene scene;
    Render2D& r = *g_Render2D;
    Sprite& sprite = *scene.sprite;
    Font& font = *scene.font;
    FrameControl frame(scene.screen.Device());
    const auto drawFrame = [&] {
        frame.Clear();
        frame.BeginScene();
        for (int f = 0; f < kForms; ++f) {
            // Screen mode goes on and off once per form, ten times each frame.
            r.SetScreenMode(true);
            for (int i = 0; i < kPerForm; ++i) {
                if (i % 2 == 0) {
                    // Centred like the pictures, placed by its top-left corner.
                    sprite.SetScale(1, 1);
                    sprite.SetPosition(ControlX(f, i), ControlY(f, i));
                    r.DrawSpriteTransformed(&sprite);
                } else {
                    font.DrawText(ControlX(f, i), ControlY(f, i), kText, -1, 0, 0, 0);
                }
            }
            r.SetScreenMode(false);
        }
        frame.EndScene();
        frame.Present();
    };
    // Warm-up matches the form benchmark, so both allocation counts start from grown buffers.
    for (int i = 0; i < 10; ++i) drawFrame();
    const uint64_t before = HeapAllocationCount();
    for (auto _ : state) drawFrame();
    state.counters["allocs/frame"] = double(HeapAllocationCount() - before) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kForms * kPerForm);
}
BENCHMARK(BM_Render2DSameQuadsAndGlyphs)->Unit(benchmark::kMicrosecond);

}  // namespace
