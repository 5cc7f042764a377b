// Labels drawn by the real device offscreen: the fixed advance, text scales
// and centring of single lines, the justification and spacing of wrapped
// lines, the group frame, and clipping to the label's rectangle at two
// layouts of a scaled form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIInputFake.h"
#include "effects/EffectLibrary.h"
#include "tests/render/RenderFixture.h"
#include "tests/ui/UITestImports.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"
#include "ui/UIHooks.h"
#include "ui/UILabel.h"

namespace {
constexpr Rgba kWhite{255, 255, 255, 255}, kGreen{0, 255, 0, 255}, kClear{0, 0, 0, 0};

// Line height 10, no spacing: every glyph a white block 8 wide, "i" 2 wide.
std::string Glyphs()
{
    std::string t = "10 0\r\n";
    for (int c = 32; c < 127; ++c) t += c == 'i' ? "0 0 10 2\r\n" : "0 0 10 8\r\n";
    return t + "end_file\r\n";
}

IntSize SizeOf(int index)
{
    switch (index) {
    case 0: return {640, 480};
    case 1: return {800, 600};
    case 2: return {1024, 768};
    default: return {256, 128};  // the fixture device's own
    }
}

std::string Label(const char* name, int x, int y, int w, int h, const std::string& keys)
{
    return std::string("$label {\r\n\t$name\t\"") + name + "\"\r\n\t$pos\t" + std::to_string(x) + " " +
        std::to_string(y) + "\r\n\t$area\t" + std::to_string(w) + " " + std::to_string(h) +
        "\r\n\t$font\t\"font.kft\"\r\n" + keys + "}\r\n";
}

class LabelTest : public RenderTest {
protected:
    LabelTest() = default;
    LabelTest(int layoutIndex) : RenderTest(SizeOf(layoutIndex).width, SizeOf(layoutIndex).height)
    {
        layout = layoutIndex;
    }
    void SetUp() override
    {
        RenderTest::SetUp();
        FakeInput::Reset();
        FillUITestImports({[] { return layout; }, [] { return SizeOf(layout); }, SizeOf});
        effectLibrary.emplace(g_EffectLibrary);
        uiFormManager.emplace(g_UIFormManager);
        WriteKft("font.kft", Glyphs(), MakeTga(32, 32, std::vector<Rgba>(32 * 32, kWhite)));
    }
    void TearDown() override
    {
        uiFormManager.reset();
        effectLibrary.reset();
        FillUITestImports();
        layout = 9;
        RenderTest::TearDown();
    }
    UIForm* Show(const std::string& formKeys, const std::string& labels)
    {
        WriteFile("f.kfr", "$form {\r\n\t$name\t\"f\"\r\n" + formKeys + "}\r\n" + labels + "end_file\r\n");
        return g_UIFormManager->LoadForm("f.kfr", nullptr, nullptr, nullptr, true, false, false, true);
    }
    void Draw()
    {
        ClearTo(D3DCOLOR_XRGB(0, 0, 0));
        g_UIFormManager->DrawAll();
        frame.clear();
    }
    bool Lit(int x, int y)
    {
        const Rgba p = Pixel(x, y);
        return p.r > 128 || p.g > 128 || p.b > 128;
    }
    // Columns lit on row y from x0 up to x1 (exclusive), as a string of '#' and '.'.
    std::string Row(int y, int x0, int x1)
    {
        std::string out;
        for (int x = x0; x < x1; ++x) out += Lit(x, y) ? '#' : '.';
        return out;
    }

    static inline int layout = 9;
    std::optional<ScopedSingleton<EffectLibrary>> effectLibrary;
    std::optional<ScopedSingleton<UIFormManager>> uiFormManager;
};

}  // namespace

TEST_F(LabelTest, SingleLinesTakeTheKernAdvanceTheirTextScaleAndAWholePixelCentre)
{
    UIForm* form = Show("",
                        Label("kern", 0, 0, 0, 0, "\t$text\t\"ii\"\r\n\t$kern\tW\r\n") +
                            Label("scaled", 0, 20, 0, 0, "\t$text\t\"AB\"\r\n\t$sclx\t2\r\n\t$scly\t0.5\r\n") +
                            Label("centred", 0, 40, 51, 10, "\t$text\t\"ii\"\r\n\t$just\t1\r\n"));
    // Every character advances by the width of "W": two 2-pixel glyphs 8 apart.
    EXPECT_EQ(form->FindControl("kern")->GetSize(), (D3DXVECTOR2{16, 10}));
    // Twice as wide, half as high.
    EXPECT_EQ(form->FindControl("scaled")->GetSize(), (D3DXVECTOR2{32, 5}));
    // (51 - 4) / 2 = 23.5, floored.
    EXPECT_EQ(static_cast<UILabel*>(form->FindControl("centred"))->GetTextOffsetX(), 23.0f);
    Draw();
    EXPECT_EQ(Row(5, 0, 12), "##......##..");
    EXPECT_EQ(Row(22, 28, 36), "####....");
    EXPECT_FALSE(Lit(10, 26));  // the scaled text is 5 high
    EXPECT_EQ(Row(45, 21, 29), "..####..");
}

TEST_F(LabelTest, WrappedLinesAreJustifiedOneByOneAndSpacedByTheExtraLineGap)
{
    Show("",
         Label("right", 0, 0, 40, 40, "\t$text\t\"aa\nbbbb\"\r\n\t$multi\t1\r\n\t$just\t2\r\n\t$vkern\t4\r\n") +
             Label("centre", 100, 0, 40, 40, "\t$text\t\"aa\nbbbb\"\r\n\t$multi\t1\r\n\t$just\t1\r\n"));
    Draw();
    // Right: each line ends at the right edge; the second line 14 lower.
    EXPECT_EQ(Row(5, 20, 44), "....################....");
    EXPECT_FALSE(Lit(30, 12));
    EXPECT_EQ(Row(19, 4, 44), "....################################....");
    EXPECT_FALSE(Lit(30, 25));
    // Centred: each line about the middle, the second right below the first.
    EXPECT_EQ(Row(5, 108, 132), "....################....");
    EXPECT_EQ(Row(15, 100, 140), "....################################....");
}

TEST_F(LabelTest, AGroupFrameRunsAroundTheLabelAndLeavesAGapForItsTitle)
{
    // The frame's cells fill the image's region (130, 1) to (171, 31).
    std::vector<Rgba> px(172 * 32, kClear);
    for (int y = 1; y < 31; ++y)
        for (int x = 130; x < 171; ++x) px[size_t(y) * 172 + x] = kGreen;
    WriteFile("frame.tga", MakeTga(172, 32, px));
    UIForm* form =
        Show("", Label("group", 20, 20, 100, 40, "\t$text\t\"ab\"\r\n\t$group\t1\r\n\t$image\t\"frame.tga\"\r\n"));
    // The title is indented by the width of "o".
    EXPECT_EQ(static_cast<UILabel*>(form->FindControl("group"))->GetTextOffsetX(), 8.0f);
    Draw();
    const auto green = [&](int x, int y) {
        const Rgba p = Pixel(x, y);
        return p.g > 200 && p.r < 50 && p.b < 50;
    };
    // The top edge runs through the middle of the title (y 25 to 30): the
    // corner, a gap, the title, then the edge in pieces to the corner.
    EXPECT_TRUE(green(22, 27));
    EXPECT_FALSE(Lit(26, 27));
    EXPECT_RGB_NEAR(Pixel(35, 27), 255, 255, 255);
    for (int x : {50, 80, 110, 117}) EXPECT_TRUE(green(x, 27)) << x;
    EXPECT_FALSE(Lit(121, 27));
    // The sides from y 30 down to the bottom edge at 56 to 60.
    for (int y : {35, 50}) {
        EXPECT_TRUE(green(22, y)) << y;
        EXPECT_TRUE(green(118, y)) << y;
        EXPECT_FALSE(Lit(70, y)) << y;
    }
    for (int x : {22, 70, 118}) EXPECT_TRUE(green(x, 58)) << x;
    EXPECT_FALSE(Lit(70, 61));
}

// A scaled form (designed for 800 x 600) at a smaller and a larger layout: a
// clipped label's text, wider than the label, lights no pixel outside the
// label's rectangle on the screen; a label after it draws unclipped again.
class LabelClipTest : public LabelTest, public ::testing::WithParamInterface<int> {
protected:
    LabelClipTest() : LabelTest(GetParam()) {}
};

TEST_P(LabelClipTest, AClippedLabelTouchesNoPixelOutsideItsRectangle)
{
    const std::string wide(40, 'A');  // 320 design pixels
    UIForm* form = Show("\t$scale\t1\r\n",
                        Label("clipped", 100, 100, 200, 20, "\t$text\t\"" + wide + "\"\r\n\t$clip\t1\r\n") +
                            Label("free", 100, 200, 0, 0, "\t$text\t\"" + wide + "\"\r\n"));
    ASSERT_TRUE(form->NeedsLayoutScale());
    UIBaseControl* clipped = form->FindControl("clipped");
    EXPECT_EQ(clipped->GetSize(), (D3DXVECTOR2{200, 20}));  // a clipped label keeps its size
    const IntRect box = clipped->GetScreenRect(true);
    const IntSize screen = SizeOf(GetParam());
    Draw();
    Grab();
    int inside = 0, outside = 0;
    const int freeTop = int(200 * form->GetLayoutScale().y) - 1;
    for (int y = 0; y < freeTop; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const bool lit = Lit(x, y);
            const bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            (in ? inside : outside) += lit;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    // The free label still reaches past the clipped one's right edge.
    const int freeRow = int(205 * form->GetLayoutScale().y);
    EXPECT_TRUE(Lit(box.right + 10, freeRow));
    EXPECT_FALSE(g_RenderStateCache->IsScissorEnabled());
}

INSTANTIATE_TEST_SUITE_P(Layouts, LabelClipTest, ::testing::Values(0, 2));
