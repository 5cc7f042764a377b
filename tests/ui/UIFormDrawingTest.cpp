// Forms drawn by the real device offscreen: a scaled form through its intro,
// the form callbacks and what a hiding form draws, the tooltip over a resting
// cursor and where it may stand, fill bars and the dotted focus outline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIInputFake.h"
#include "UITestEffects.h"
#include "effects/EffectLibrary.h"
#include "tests/render/RenderFixture.h"
#include "tests/ui/UITestImports.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"
#include "ui/UIHooks.h"
#include "ui/UILabel.h"
#include "ui/UIPicture.h"

namespace {
constexpr float kTick = 0.01666666567f;
constexpr Rgba kClear{0, 0, 0, 255}, kBlue{0, 0, 255, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255},
    kYellow{255, 255, 0, 255}, kWhite{255, 255, 255, 255};

std::string Solid(int w, int h, Rgba c) { return MakeTga(w, h, std::vector<Rgba>(size_t(w) * h, c)); }

// Every glyph a solid block of the given size; advance = width, no spacing.
std::string BlockFontGlyphs(int w, int h)
{
    std::string t = std::to_string(h) + " 0\r\n";
    for (int i = 0; i < 95; ++i) t += "0 0 " + std::to_string(h) + " " + std::to_string(w) + "\r\n";
    return t + "end_file\r\n";
}

// The device's layout is index 9 at 256 x 128; index 1, the forms' design
// layout, is twice that.
IntSize SizeOf(int index)
{
    if (index == 9) return {256, 128};
    if (index == 1) return {512, 256};
    return {};
}

// The form callbacks in calling order, as "<form>:<type> ".
std::string g_formOrder;
template <int Type>
void NoteForm(UIForm* form)
{
    g_formOrder += std::string(form->GetName().c_str()) + ":" + std::to_string(Type) + " ";
}

class FormDrawingTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        FakeInput::Reset();
        FillUITestImports({[] { return 9; }, [] { return SizeOf(9); }, SizeOf});
        effectLibrary.emplace(g_EffectLibrary);
        uiFormManager.emplace(g_UIFormManager);
        manager = g_UIFormManager;
    }
    void TearDown() override
    {
        uiFormManager.reset();
        effectLibrary.reset();
        FillUITestImports();
        FakeInput::Remove();
        RenderTest::TearDown();
    }
    // The form "tips" with a yellow 64 x 32 tooltip frame and a font whose
    // "m" advances 10 pixels and whose line is 16 high, over the buttons.
    UIForm* ShowWithTooltips(const std::string& buttons)
    {
        WriteFile("tip.tga", Solid(64, 32, kYellow));
        WriteKft("tip.kft", BlockFontGlyphs(10, 16), MakeTga(32, 32, std::vector<Rgba>(32 * 32, kWhite)));
        return Show("$form {\r\n\t$name\t\"tips\"\r\n\t$ttfont\t\"tip.kft\"\r\n\t$ttimg\t\"tip.tga\"\r\n}\r\n" +
                    buttons + "end_file\r\n");
    }
    UIForm* Show(const std::string& text)
    {
        WriteFile("f.kfr", text);
        return manager->LoadForm("f.kfr", nullptr, nullptr, nullptr, true, false, false, true);
    }
    void Step()
    {
        FakeInput::Poll();
        manager->Update(kTick);
    }
    void Draw()
    {
        ClearTo(D3DCOLOR_XRGB(0, 0, 0));
        manager->DrawAll();
        frame.clear();
    }
    // Pixels whose colour differs from the reference by more than a rounding
    // or filtering step.
    int Mismatches(const std::vector<Rgba>& reference)
    {
        int bad = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Rgba p = Pixel(x, y), q = reference[size_t(y) * kWidth + x];
                if (std::abs(p.r - q.r) > 48 || std::abs(p.g - q.g) > 48 || std::abs(p.b - q.b) > 48) ++bad;
            }
        return bad;
    }
    static void Fill(std::vector<Rgba>& image, int l, int t, int r, int b, Rgba c)
    {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) image[size_t(y) * kWidth + x] = c;
    }
    std::optional<ScopedSingleton<EffectLibrary>> effectLibrary;
    std::optional<ScopedSingleton<UIFormManager>> uiFormManager;
    UIFormManager* manager = nullptr;
};

}  // namespace

TEST_F(FormDrawingTest, AScaledFormShowsThroughItsIntroAndEndsAsTheReference)
{
    // The picture slides in from 100 design pixels to the left in 0.5 s.
    ASSERT_TRUE(WriteEffectSet("fx.kfx", {kUIEffectIntro}, 0.5f, {0}, -100.0f, 0.0f));
    WriteFile("back.tga", Solid(16, 16, kBlue));
    WriteFile("pic.tga", Solid(8, 8, kRed));
    WriteKft("font.kft", BlockFontGlyphs(8, 10), MakeTga(32, 32, std::vector<Rgba>(32 * 32, kWhite)));
    UIForm* form = Show(
        "$form {\r\n\t$name\t\"drawn\"\r\n\t$size\t1\r\n\t$scale\t1\r\n\t$image\t\"back.tga\"\r\n\t$area\t400 200\r\n"
        "\t$trim\t0\r\n\t$effects\t\"fx.kfx\"\r\n}\r\n"
        "$picture {\r\n\t$name\t\"pc\"\r\n\t$pos\t40 40\r\n\t$area\t100 "
        "60\r\n\t$efbhr\t1\r\n\t$image\t\"pic.tga\"\r\n}\r\n"
        "$label {\r\n\t$name\t\"lb\"\r\n\t$pos\t300 60\r\n\t$color\t0 1 0\r\n\t$font\t\"font.kft\"\r\n"
        "\t$text\t\"AB\"\r\n}\r\nend_file\r\n");
    form->SetPosition(56, 28);
    ASSERT_EQ(form->GetState(), kUIShowing);
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);

    // Mid-intro: the picture is on its way and the label, which has no
    // effect, is not drawn yet.
    for (int i = 0; i < 15; ++i) Step();
    EXPECT_EQ(form->GetState(), kUIShowing);
    Draw();
    EXPECT_RGB_NEAR(Pixel(182, 46), 0, 0, 255);
    EXPECT_RGB_NEAR(Pixel(95, 50), 0, 0, 255);

    int steps = 15;
    while (form->GetState() == kUIShowing && steps < 60) {
        Step();
        ++steps;
    }
    EXPECT_EQ(form->GetState(), kUIShown);
    EXPECT_LE(steps, 32);
    Draw();
    // Design pixels at half size: the background over (56, 28)-(456, 228),
    // the picture over (96, 68)-(196, 128), the label's two 8 x 10 glyphs
    // at (356, 88).
    std::vector<Rgba> reference(size_t(kWidth) * kHeight, kClear);
    Fill(reference, 28, 14, 228, 114, kBlue);
    Fill(reference, 48, 34, 98, 64, kRed);
    Fill(reference, 178, 44, 186, 49, kGreen);
    EXPECT_LE(Mismatches(reference), kWidth * kHeight / 200);
    EXPECT_RGB_NEAR(Pixel(182, 46), 0, 255, 0);
    EXPECT_RGB_NEAR(Pixel(95, 50), 255, 0, 0);
}

TEST_F(FormDrawingTest, ATooltipAppearsAfterHalfASecondAtRestUpAndLeftOfTheCursor)
{
    UIForm* form = ShowWithTooltips(
        "$button {\r\n\t$name\t\"bn\"\r\n\t$pos\t50 50\r\n\t$area\t100 60\r\n\t$tool\t\"Hi\"\r\n}\r\n");
    ASSERT_EQ(form->GetState(), kUIShown);
    FakeInput::MoveTo(100, 80);
    Step();
    for (int i = 0; i < 29; ++i) Step();  // 0.48 s at rest
    EXPECT_EQ(form->GetTooltipFade(), 0.0f);
    Draw();
    EXPECT_RGB_NEAR(Pixel(85, 52), 0, 0, 0);
    for (int i = 0; i < 14; ++i) Step();  // past 0.5 s and faded in
    EXPECT_EQ(form->GetTooltipText(), "Hi");
    EXPECT_EQ(form->GetTooltipPosition(), (D3DXVECTOR2{80, 48}));
    EXPECT_GE(form->GetTooltipFade(), 1.0f);
    Draw();
    // The frame spans the text (20 x 16) plus 7 pixels on every side.
    EXPECT_RGB_NEAR(Pixel(82, 50), 255, 255, 0);
    EXPECT_RGB_NEAR(Pixel(113, 77), 255, 255, 0);
    EXPECT_RGB_NEAR(Pixel(90, 60), 255, 255, 255);  // the text
    EXPECT_RGB_NEAR(Pixel(115, 80), 0, 0, 0);

    // A click sends it away until the mouse moves and rests again.
    FakeInput::mouse[0] = true;
    Step();
    Draw();
    EXPECT_RGB_NEAR(Pixel(82, 50), 0, 0, 0);
}

TEST_F(FormDrawingTest, ATooltipStaysOnTheScreenAndTheLastControlUnderTheCursorSpeaks)
{
    UIForm* form = ShowWithTooltips(
        "$button {\r\n\t$name\t\"wide\"\r\n\t$pos\t100 0\r\n\t$area\t156 60\r\n\t$tool\t\"Long\"\r\n}\r\n"
        "$button {\r\n\t$name\t\"quiet\"\r\n\t$pos\t100 0\r\n\t$area\t60 60\r\n}\r\n");
    const auto restAt = [&](int x, int y) {
        FakeInput::MoveTo(x, y);
        for (int i = 0; i < 45; ++i) Step();  // 0.75 s at rest: shown and faded in
    };
    // Up and left of the cursor would be (220, -12): the text (40 wide) is
    // pushed left of the right edge's margin and down to y 10.
    restAt(240, 20);
    EXPECT_EQ(form->GetTooltipText(), "Long");
    EXPECT_EQ(form->GetTooltipPosition(), (D3DXVECTOR2{196, 10}));
    Draw();
    EXPECT_RGB_NEAR(Pixel(198, 12), 255, 255, 0);

    // Over both buttons the later one speaks, though it has nothing to say.
    restAt(130, 20);
    EXPECT_EQ(form->GetTooltipText(), "");
    EXPECT_GT(form->GetTooltipFade(), 0.0f);
    Draw();
    for (const auto& [x, y] : {std::pair{112, 12}, std::pair{198, 12}}) EXPECT_RGB_NEAR(Pixel(x, y), 0, 0, 0);
}

TEST_F(FormDrawingTest, ShowingAndHidingCallBackInOrderAndAHidingFormDrawsOnlyItsPlayingOutros)
{
    // An intro and an outro of a quarter second that move nothing.
    ASSERT_TRUE(WriteEffectSet("fx.kfx", {kUIEffectIntro, kUIEffectOutro}, 0.25f, {0}, 0.0f, 0.0f));
    WriteFile("red.tga", Solid(8, 8, kRed));
    WriteFile("green.tga", Solid(8, 8, kGreen));
    const auto picture = [](const char* name, int x, const char* image, int bits) {
        return std::string("$picture {\r\n\t$name\t\"") + name + "\"\r\n\t$pos\t" + std::to_string(x) +
            " 10\r\n\t$area\t20 20\r\n\t$image\t\"" + image + "\"\r\n\t$efbhr\t" + std::to_string(bits) + "\r\n}\r\n";
    };
    WriteFile("back.kfr", "$form {\r\n\t$name\t\"back\"\r\n}\r\nend_file\r\n");
    WriteFile("front.kfr",
              "$form {\r\n\t$name\t\"front\"\r\n\t$level\t1\r\n\t$effects\t\"fx.kfx\"\r\n}\r\n" +
                  picture("pcOut", 10, "red.tga", 0x11) + picture("pcGone", 50, "green.tga", 0x1) + "end_file\r\n");
    UIForm* back = manager->LoadForm("back.kfr", nullptr, nullptr, nullptr, false, false, false, true);
    UIForm* front = manager->LoadForm("front.kfr", nullptr, nullptr, nullptr, false, false, false, true);
    for (UIForm* form : {back, front}) {
        form->SetCallback(NoteForm<kUIFormActivated>, kUIFormActivated);
        form->SetCallback(NoteForm<kUIFormDeactivated>, kUIFormDeactivated);
        form->SetCallback(NoteForm<kUIFormShown>, kUIFormShown);
        form->SetCallback(NoteForm<kUIFormHidden>, kUIFormHidden);
    }
    g_formOrder.clear();
    back->Show(true, false, false);
    front->Show(true, false, false);
    EXPECT_EQ(g_formOrder, "back:2 back:0 front:2 front:0 ");
    const auto stepsWhile = [&](int state) {
        int steps = 0;
        while (front->GetState() == state && steps < 60) {
            Step();
            ++steps;
        }
        return steps;
    };
    EXPECT_EQ(front->GetState(), kUIShowing);
    EXPECT_GE(stepsWhile(kUIShowing), 15);
    EXPECT_EQ(front->GetState(), kUIShown);

    // Deactivated, then hidden, then the form below is active again.
    g_formOrder.clear();
    front->Show(false, false, false);
    EXPECT_EQ(g_formOrder, "front:1 front:3 back:0 ");
    EXPECT_EQ(manager->GetActiveForm(), back);
    EXPECT_EQ(front->GetState(), kUIHiding);
    // While it hides only the picture whose outro plays is drawn.
    Draw();
    EXPECT_RGB_NEAR(Pixel(14, 14), 255, 0, 0);
    EXPECT_RGB_NEAR(Pixel(54, 14), 0, 0, 0);
    EXPECT_GE(stepsWhile(kUIHiding), 14);
    EXPECT_EQ(front->GetState(), kUIHidden);
    Draw();
    EXPECT_RGB_NEAR(Pixel(14, 14), 0, 0, 0);
}

// A bar 40 x 10 at (10, 10), left half red, right half green: an image of
// that size, and a small image stretched over the rectangle about its middle
// (the pivot the head-up display's bar has). The part left of a partly
// filled bar stands where it lies in the whole bar.
TEST_F(FormDrawingTest, FillBarsShowTheFractionAskedInPlaceAlsoWhenStretched)
{
    for (const int w : {40, 8}) {
        SCOPED_TRACE(w == 40 ? "image of the bar's size" : "image stretched five times");
        const int h = w / 4;
        std::vector<Rgba> px(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = x < w / 2 ? kRed : kGreen;
        const std::string image = "bar" + std::to_string(w) + ".tga";
        WriteFile(image, MakeTga(w, h, px));
        const std::string file = "bars" + std::to_string(w) + ".kfr";
        WriteFile(file,
                  "$form {\r\n\t$name\t\"bars\"\r\n}\r\n$picture {\r\n\t$name\t\"pc\"\r\n\t$pos\t10 10\r\n"
                  "\t$area\t40 10\r\n\t$image\t\"" +
                      image + "\"\r\n}\r\nend_file\r\n");
        UIForm* form = manager->LoadForm(file.c_str(), nullptr, nullptr, nullptr, true, false, false, true);
        auto* bar = static_cast<UIPicture*>(form->FindControl("pc"));
        ASSERT_NE(bar, nullptr);
        struct Span {
            int from, to;
            Rgba colour;
        };
        struct Look {
            int direction;
            float fill;
            std::vector<Span> row;  // along y = 15
        };
        // Mode 1 keeps the left three quarters; mode 0 the right three
        // quarters in place; the head-up display's bar at fill 1 shows
        // nothing.
        const Look looks[] = {
            {1, 0.25f, {{0, 10, kClear}, {10, 30, kRed}, {30, 40, kGreen}, {40, 52, kClear}}},
            {0, 0.25f, {{0, 20, kClear}, {20, 30, kRed}, {30, 50, kGreen}, {50, 60, kClear}}},
            {1, 1.0f, {{0, 60, kClear}}},
        };
        for (const Look& look : looks) {
            SCOPED_TRACE(testing::Message() << "mode " << look.direction << " fill " << look.fill);
            bar->SetFillDirection(look.direction);
            bar->SetFill(look.fill);
            Draw();
            // A stretched image blends its colours over a few pixels at each
            // edge: only the pixels clear of the edges are compared.
            const int margin = w == 40 ? 0 : 3;
            for (const Span& span : look.row)
                for (int x = span.from + margin; x < span.to - margin; ++x) {
                    SCOPED_TRACE(testing::Message() << "x " << x);
                    EXPECT_RGB_NEAR(Pixel(x, 15), span.colour.r, span.colour.g, span.colour.b);
                }
        }
        form->Show(false, false, true);
    }
}

TEST_F(FormDrawingTest, TheFocusOutlineCutsItsLastTileAtTheEdge)
{
    // A 4 x 1 dotted tile: white, clear, white, clear.
    WriteFile("dot.tga", MakeTga(4, 1, {kWhite, {0, 0, 0, 0}, kWhite, {0, 0, 0, 0}}));
    UIForm* form = Show(
        "$form {\r\n\t$name\t\"focus\"\r\n\t$focimg\t\"dot.tga\"\r\n}\r\n"
        "$button {\r\n\t$name\t\"bn\"\r\n\t$pos\t0 0\r\n\t$area\t10 10\r\n}\r\nend_file\r\n");
    form->SetFocus(form->FindControl("bn"));
    ClearTo(D3DCOLOR_XRGB(0, 0, 0));
    form->DrawFocusImage(20, 20, 30, 30);
    // Two whole tiles and one cut to 2 pixels along the top edge.
    for (int x = 18; x < 34; ++x) {
        SCOPED_TRACE(testing::Message() << "x " << x);
        const bool dot = x >= 20 && x < 30 && x % 2 == 0;
        EXPECT_RGB_NEAR(Pixel(x, 20), dot ? 255 : 0, dot ? 255 : 0, dot ? 255 : 0);
    }
    // Without a focused control nothing is drawn.
    form->SetFocus(nullptr);
    ClearTo(D3DCOLOR_XRGB(0, 0, 0));
    frame.clear();
    form->DrawFocusImage(20, 20, 30, 30);
    EXPECT_RGB_NEAR(Pixel(20, 20), 0, 0, 0);
}

TEST_F(FormDrawingTest, APictureWhoseImageIsMissingDrawsNothing)
{
    UIForm* form = Show(
        "$form {\r\n\t$name\t\"gone\"\r\n}\r\n$picture {\r\n\t$name\t\"pc\"\r\n\t$pos\t10 10\r\n"
        "\t$area\t40 10\r\n\t$image\t\"nowhere.tga\"\r\n}\r\nend_file\r\n");
    ASSERT_NE(static_cast<UIPicture*>(form->FindControl("pc"))->GetImage(), nullptr);
    Draw();
    EXPECT_RGB_NEAR(Pixel(20, 15), 0, 0, 0);
}

TEST_F(FormDrawingTest, LabelsFitTheirTextAndWrapAtTheirWidth)
{
    // Every character advances 8 pixels and the line is 10 high.
    WriteKft("font.kft", BlockFontGlyphs(8, 10), MakeTga(32, 32, std::vector<Rgba>(32 * 32, kWhite)));
    const auto label = [](const char* name, int x, int w, const std::string& keys) {
        return std::string("$label {\r\n\t$name\t\"") + name + "\"\r\n\t$pos\t" + std::to_string(x) +
            " 0\r\n\t$area\t" + std::to_string(w) + " 0\r\n\t$font\t\"font.kft\"\r\n" + keys + "}\r\n";
    };
    UIForm* form = Show("$form {\r\n\t$name\t\"labels\"\r\n}\r\n" + label("grow", 0, 0, "\t$text\t\"Hello\"\r\n") +
                        label("right", 100, 50, "\t$text\t\"Hi\"\r\n\t$just\t2\r\n") +
                        label("wrap", 0, 50, "\t$text\t\"aaa bbb cc\ndd\"\r\n\t$multi\t1\r\n") +
                        label("cut", 0, 20, "\t$text\t\"abcdefg\"\r\n\t$multi\t1\r\n") +
                        label("narrow", 0, 5, "\t$text\t\"ab\"\r\n\t$multi\t1\r\n") + "end_file\r\n");
    EXPECT_EQ(form->FindControl("grow")->GetSize(), (D3DXVECTOR2{40, 10}));

    // A right-justified label grows to the left; a shorter text leaves it.
    auto* right = static_cast<UILabel*>(form->FindControl("right"));
    EXPECT_EQ(right->GetTextOffsetX(), 34.0f);
    right->SetText("Hello world!!");
    EXPECT_EQ(right->GetPosition().x + right->GetSize().x, 150.0f);
    EXPECT_EQ(right->GetSize().x, 104.0f);
    right->SetText("Hi");
    EXPECT_EQ(right->GetSize().x, 104.0f);
    EXPECT_EQ(right->GetTextOffsetX(), 88.0f);

    using Lines = std::vector<std::vector<float>>;
    const auto lines = [&](const char* name) {
        Lines out;
        for (const LabelLine& l : static_cast<UILabel*>(form->FindControl(name))->GetLines())
            out.push_back({float(l.count), float(l.start), l.width});
        return out;
    };
    // Broken at the space (its width counted), at the line feed, and at
    // the end; inside a word when no space came, without losing a letter.
    EXPECT_EQ(lines("wrap"), (Lines{{3, 0, 32}, {6, 4, 48}, {2, 11, 16}}));
    EXPECT_EQ(lines("cut"), (Lines{{2, 0, 16}, {2, 2, 16}, {2, 4, 16}, {1, 6, 8}}));
    EXPECT_EQ(lines("narrow"), (Lines{{1, 0, 8}, {1, 1, 8}}));

    // Drawn: the wrapped label's second line starts one line lower. (A
    // control of no height lies off the screen and is not drawn.)
    form->FindControl("wrap")->SetSize(50, 30);
    for (int i = 0; i < form->GetControlCount(); ++i)
        if (form->GetControl(i) != form->FindControl("wrap")) form->GetControl(i)->SetVisible(false, false, false);
    Draw();
    EXPECT_RGB_NEAR(Pixel(4, 14), 255, 255, 255);  // "bbb"
    EXPECT_RGB_NEAR(Pixel(44, 14), 255, 255, 255);  // "cc"
    EXPECT_RGB_NEAR(Pixel(52, 14), 0, 0, 0);
    EXPECT_RGB_NEAR(Pixel(20, 24), 0, 0, 0);  // "dd" ends at 16
}
