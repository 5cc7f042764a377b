// Shared set-up of the list and combo box tests: the real offscreen device, a
// 256 x 128 layout, scripted input, a block font (8 x 10 per character) and a
// skin whose pieces have their own colours, and a record of the callbacks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "UIInputFake.h"
#include "effects/EffectLibrary.h"
#include "tests/render/RenderFixture.h"
#include "tests/ui/UITestImports.h"
#include "ui/UIBaseControl.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"
#include "ui/UIHooks.h"

namespace itemtest {
constexpr float kTick = 0.01666666567f;
constexpr Rgba kFrame{0, 0, 128, 255}, kScroll{0, 255, 0, 255}, kThumb{255, 0, 0, 255}, kButton{255, 255, 0, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

// The skin: frames dark blue, scroll arrows and track green, thumb red,
// drop button yellow.
inline std::string Skin()
{
    std::vector<Rgba> px(128 * 64, kBlack);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            Rgba& p = px[size_t(y) * 128 + x];
            if (x >= 1 && x < 42 && y >= 1 && y < 63) p = kFrame;
            if (x >= 60 && x < 93 && y >= 46 && y < 63) p = kButton;
            if (x >= 94 && x < 110 && y >= 3 && y < 63) p = kScroll;
            if (x >= 111 && x < 127 && y >= 3 && y < 63) p = kThumb;
        }
    return MakeTga(128, 64, px);
}

inline std::string BlockFont()
{
    std::string t = "10 0\r\n";
    for (int i = 0; i < 95; ++i) t += "0 0 10 8\r\n";
    return t + "end_file\r\n";
}

// (control name, callback slot) in firing order.
inline std::vector<std::pair<std::string, int>> g_fired;
template <int Slot>
void Record(UIForm*, UIBaseControl* control)
{
    g_fired.emplace_back(control->GetName(), Slot);
}

class ItemControlTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        FakeInput::Reset();
        g_fired.clear();
        const auto size = [](int) { return IntSize{kWidth, kHeight}; };
        FillUITestImports({[] { return 1; }, [] { return IntSize{kWidth, kHeight}; }, size});
        effectLibrary.emplace(g_EffectLibrary);
        uiFormManager.emplace(g_UIFormManager);
        manager = g_UIFormManager;
        WriteFile("skin.tga", Skin());
        WriteKft("font.kft", BlockFont(), MakeTga(32, 32, std::vector<Rgba>(32 * 32, kWhite)));
    }
    void TearDown() override
    {
        uiFormManager.reset();
        effectLibrary.reset();
        FillUITestImports();
        FakeInput::Remove();
        RenderTest::TearDown();
    }
    // A shown form of the given control blocks.
    UIForm* Show(const std::string& blocks)
    {
        WriteFile("f.kfr", "$form {\r\n\t$name\t\"f\"\r\n\t$area\t256 128\r\n}\r\n" + blocks + "end_file\r\n");
        UIForm* form = manager->LoadForm("f.kfr", nullptr, nullptr, nullptr, true, false, false, true);
        for (int i = 0; i < 3; ++i) Step();
        return form;
    }
    static std::string Block(const char* keyword, const char* name, int x, int y, int w, int h, const std::string& text,
                             const std::string& extra = "")
    {
        return std::string(keyword) + " {\r\n\t$name\t\"" + name + "\"\r\n\t$pos\t" + std::to_string(x) + " " +
            std::to_string(y) + "\r\n\t$area\t" + std::to_string(w) + " " + std::to_string(h) +
            "\r\n\t$image\t\"skin.tga\"\r\n\t$font\t\"font.kft\"\r\n\t$text\t\"" + text + "\"\r\n" + extra + "}\r\n";
    }
    void Step(float dt = kTick)
    {
        FakeInput::Poll();
        manager->Update(dt);
    }
    // Press and release of button 0 (or 1) at (x, y), one step each.
    void Click(int x, int y, int button = 0)
    {
        FakeInput::MoveTo(x, y);
        FakeInput::mouse[button] = true;
        Step();
        FakeInput::mouse[button] = false;
        Step();
    }
    void Tap(int key)
    {
        FakeInput::Press(key);
        Step();
        FakeInput::Release(key);
        Step();
    }
    void Draw()
    {
        ClearTo(D3DCOLOR_XRGB(0, 0, 0));
        manager->DrawAll();
        frame.clear();
    }
    std::optional<ScopedSingleton<EffectLibrary>> effectLibrary;
    std::optional<ScopedSingleton<UIFormManager>> uiFormManager;
    UIFormManager* manager = nullptr;
};
}  // namespace itemtest
