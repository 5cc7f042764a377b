// Shared set-up of the control tests: a real offscreen device with the
// renderer's singletons, the form manager, scripted input, a small test font
// and flat-coloured images whose colours tell which piece was drawn, and a
// form-file builder. Forms load from the test's private current folder.
#pragma once

#include <string>
#include <vector>

#include "UIInputFake.h"
#include "effects/EffectLibrary.h"
#include "tests/render/RenderFixture.h"
#include "tests/ui/UITestImports.h"
#include "ui/UIBaseControl.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"
#include "ui/UIHooks.h"

namespace uitest {

constexpr float kTick = 1.0f / 60.0f;

// Colours of the test images.
inline constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kYellow{255, 255, 0, 255},
    kGrey{128, 128, 128, 255}, kWhite{255, 255, 255, 255}, kClear{0, 0, 0, 0};

inline std::string Solid(int w, int h, Rgba c) { return MakeTga(w, h, std::vector<Rgba>(size_t(w) * size_t(h), c)); }

// The control skin: each cell the controls cut is filled with its own colour.
inline std::string Skin()
{
    std::vector<Rgba> px(128 * 64, kClear);
    const auto fill = [&](int l, int t, int r, int b, Rgba c) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) px[size_t(y) * 128 + x] = c;
    };
    fill(1, 1, 42, 31, kGrey);  // spinner frame
    fill(43, 3, 59, 20, kBlue);  // option, not set
    fill(43, 25, 59, 42, kYellow);  // option, set
    fill(60, 3, 76, 20, kRed);  // check, not set
    fill(60, 25, 76, 42, kGreen);  // check, set
    fill(77, 46, 93, 63, kWhite);  // spinner button column
    fill(43, 52, 60, 58, kRed);  // spinner arrows, clear above and below
    return MakeTga(128, 64, px);
}

// Glyphs 4 x 8 solid white, advance 5 (spacing 1), line height 12; 'A' and
// 'B' advance 7 and 8. The bottom-right block serves highlights.
inline std::string GlyphImage()
{
    std::vector<Rgba> px(32 * 32, kClear);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if ((x < 8 && y < 8) || (x >= 8 && y >= 8)) px[size_t(y) * 32 + x] = kWhite;
    return MakeTga(32, 32, px);
}
inline std::string GlyphText(int lineHeight)
{
    std::string t = std::to_string(lineHeight) + " 1\r\n";
    for (int c = 32; c < 127; ++c) t += c == 'A' ? "0 0 8 6\r\n" : c == 'B' ? "0 0 8 7\r\n" : "0 0 8 4\r\n";
    return t + "end_file\r\n";
}

inline std::string Block(const char* kind, const char* name, int x, int y, int w, int h, const std::string& extra = "")
{
    return std::string(kind) + " {\r\n\t$name\t\"" + name + "\"\r\n\t$pos\t" + std::to_string(x) + "\t" +
        std::to_string(y) + "\r\n\t$area\t" + std::to_string(w) + "\t" + std::to_string(h) + "\r\n" + extra + "}\r\n";
}

}  // namespace uitest

class UIControlTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        effectLibrary.emplace(g_EffectLibrary);
        uiFormManager.emplace(g_UIFormManager);
        manager = g_UIFormManager;
        FakeInput::Reset();
        FakeInput::MoveTo(250, 125);
        FakeInput::Poll();
        FillUITestImports();
        using namespace uitest;
        WriteKft("ui.kft", GlyphText(12), GlyphImage(), "ui.tga");
        WriteKft("tall.kft", GlyphText(21), GlyphImage(), "tall.tga");
        WriteFile("skin.tga", Skin());
        WriteFile("focus.tga", Solid(4, 1, kWhite));
        WriteFile("tip.tga", Solid(64, 32, kGrey));
        WriteFile("red.tga", Solid(32, 16, kRed));
        WriteFile("green.tga", Solid(32, 16, kGreen));
        WriteFile("blue.tga", Solid(32, 16, kBlue));
        WriteFile("icon.tga", Solid(6, 6, kYellow));
        WriteFile("bar.tga", Solid(100, 10, kGrey));
        WriteFile("knob.tga", Solid(10, 10, kYellow));
        fired.clear();
    }
    void TearDown() override
    {
        uiFormManager.reset();
        manager = nullptr;
        effectLibrary.reset();
        FillUITestImports();
        FakeInput::Remove();
        RenderTest::TearDown();
    }

    // Loads and shows a form of the controls, with the test font as its
    // base and tooltip font, the skin as its base control image and a white
    // focus outline.
    UIForm* Show(const std::string& controls, const std::string& formKeys = "", const std::string& name = "fmTest")
    {
        const std::string text = "$form {\r\n\t$name\t\"" + name +
            "\"\r\n\t$basfnt\t\"ui.kft\"\r\n\t$ttfont\t\"ui.kft\"\r\n"
            "\t$basctl\t\"skin.tga\"\r\n\t$focimg\t\"focus.tga\"\r\n\t$ttimg\t\"tip.tga\"\r\n" +
            formKeys + "}\r\n" + controls + "end_file\r\n";
        const std::string file = name + ".kfr";
        WriteFile(file, text);
        return manager->LoadForm(file.c_str(), nullptr, nullptr, nullptr, true, false, true, true);
    }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            FakeInput::Poll();
            manager->Update(uitest::kTick);
        }
    }
    // One frame of every form with the focus mark, read back.
    void Draw()
    {
        ClearTo(0xFF000000);
        g_FrameControl->BeginScene();
        manager->DrawAll();
        g_FrameControl->EndScene();
        frame.clear();
        Grab();
    }

    // Steps the frames with the key held and gives the frames in which a
    // callback fired.
    std::vector<int> FiringFrames(int key, int frames)
    {
        std::vector<int> at;
        FakeInput::Press(key);
        for (int frame = 0; frame < frames; ++frame) {
            const size_t before = fired.size();
            Step();
            if (fired.size() != before) at.push_back(frame);
        }
        FakeInput::Release(key);
        return at;
    }

    // Callbacks record "<control>:<slot>".
    static inline std::vector<std::string> fired;
    template <int Slot>
    static void Record(UIForm*, UIBaseControl* c)
    {
        fired.push_back(std::string(c->GetName()) + ":" + std::to_string(Slot));
    }
    static int Count(const std::string& what)
    {
        int n = 0;
        for (const std::string& f : fired) n += f == what;
        return n;
    }

    std::optional<ScopedSingleton<EffectLibrary>> effectLibrary;
    std::optional<ScopedSingleton<UIFormManager>> uiFormManager;
    UIFormManager* manager = nullptr;
};
