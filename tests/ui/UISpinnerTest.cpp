// Spinners: key steps on the shared repeat, vertical-drag editing with the
// right-click restore, the shown text, limits that refresh it, the block as
// written, and the frame, highlight and focus mark on screen.
#include <sstream>

#include "UIControlTestSupport.h"
#include "ui/UISpinner.h"

using namespace uitest;

namespace {

class SpinnerTest : public UIControlTest {
protected:
    void Load(const std::string& extra, const std::string& formKeys = "")
    {
        form =
            Show(Block("$spinner", "spA", 10, 10, 80, 20, "\t$image\t\"skin.tga\"\r\n\t$font\t\"ui.kft\"\r\n" + extra) +
                     Block("$spinner", "spB", 10, 60, 80, 20),
                 formKeys);
        form->SetControlCallback("spA", Record<kUIValueChanged>, kUIValueChanged);
        spinner = static_cast<UISpinner*>(form->FindControl("spA"));
        ASSERT_EQ(form->GetFocusControl(), spinner);
    }
    UIForm* form = nullptr;
    UISpinner* spinner = nullptr;
};

TEST_F(SpinnerTest, DraggingUpAddsAndARightClickRestores)
{
    Load("\t$init\t20\r\n");
    FakeInput::Click(40, 20);
    Step();
    FakeInput::MoveTo(40, 10);
    Step();
    EXPECT_EQ(spinner->GetValue(), 30.0f);
    EXPECT_EQ(spinner->GetText(), "30");
    EXPECT_EQ(fired.size(), 1u);
    FakeInput::MoveTo(40, 25);
    Step();
    EXPECT_EQ(spinner->GetValue(), 15.0f);
    FakeInput::mouse[1] = true;
    Step();
    EXPECT_EQ(spinner->GetValue(), 20.0f);
    EXPECT_EQ(spinner->GetText(), "20");
    EXPECT_EQ(fired.size(), 3u);
    EXPECT_EQ(spinner->GetDragState(), 1);  // the drag goes on
}

TEST_F(SpinnerTest, HeldArrowsStepOnTheRepeatAndOtherKeysDoNothing)
{
    Load("\t$init\t97\r\n");
    const std::vector<int> steps = FiringFrames(KEY_UP, 30);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0], 0);
    EXPECT_NEAR(steps[1], 24, 1);
    EXPECT_EQ(steps[2] - steps[1], 3);
    EXPECT_EQ(spinner->GetText(), "100");
    FakeInput::shift = true;
    FakeInput::Press(KEY_DOWN);
    Step();
    EXPECT_EQ(spinner->GetValue(), 95.0f);
    FakeInput::Release(KEY_DOWN);
    FakeInput::shift = false;
    for (int key : {int(KEY_LEFT), int(KEY_RIGHT)}) {
        FakeInput::Press(key);
        Step(2);
        FakeInput::Release(key);
    }
    FakeInput::pad = true;
    FakeInput::padButtons[PAD_BUTTON_DPAD_UP] = FakeInput::padButtons[PAD_BUTTON_A] = true;
    Step(2);
    EXPECT_EQ(spinner->GetValue(), 95.0f);
    FakeInput::Press(KEY_ENTER);
    Step();
    EXPECT_EQ(form->GetFocusControl(), form->FindControl("spB"));
}

TEST_F(SpinnerTest, TheTextFollowsTheDomainAndTheLimits)
{
    Load("\t$min\t-10\r\n\t$init\t50\r\n");
    struct Case {
        float value;
        int domain;
        const char* text;
    } cases[] = {{2.7f, 0, "2"}, {-2.7f, 0, "-2"}, {2.7f, 1, "2.70"}, {-2.7f, 1, "-2.70"}};
    for (const Case& c : cases) {
        spinner->SetDomain(c.domain);
        spinner->SetValue(c.value, false);
        EXPECT_EQ(spinner->GetText(), c.text);
    }
    spinner->SetDomain(0);
    spinner->SetValue(50, false);
    spinner->SetMin(60, false);
    EXPECT_EQ(spinner->GetText(), "60");  // refreshed with the value it raised
    spinner->SetMax(55, false);
    EXPECT_EQ(spinner->GetMax(), 61.0f);
    spinner->SetMax(30, false);
    spinner->SetMin(0, false);
    spinner->SetMax(40, false);
    EXPECT_EQ(spinner->GetText(), "40");
}

TEST_F(SpinnerTest, AnInitialValueOutsideTheRangeStaysUntilTheFirstStepAndWritesBack)
{
    Load("\t$max\t9\r\n\t$init\t12.5\r\n\t$domain\t1\r\n");
    EXPECT_EQ(spinner->GetText(), "12.50");
    std::ostringstream out;
    spinner->Write(out);
    EXPECT_NE(out.str().find("\t$image\t\"skin.tga\"\r\n\t$font\t\"ui.kft\"\r\n\t$min\t0\r\n\t$max\t9\r\n"
                             "\t$init\t12.5\r\n\t$small\t1\r\n\t$big\t5\r\n\t$domain\t1\r\n}\r\n"),
              std::string::npos)
        << out.str();
    FakeInput::Press(KEY_DOWN);
    Step();
    EXPECT_EQ(spinner->GetValue(), 9.0f);
}

// The frame, the button column and the arrows, the highlight in the
// spinner's own colour whatever the font was last drawn with, the focus mark.
TEST_F(SpinnerTest, TheBoxDrawsInItsOwnColoursWithTheFocusMarkOnTheText)
{
    Load("\t$init\t55\r\n");
    Font* font = spinner->GetFont();
    ASSERT_NE(font, nullptr);
    std::vector<Rgba> shots[2];
    for (int i = 0; i < 2; ++i) {
        font->SetColor(float(i), 0, float(1 - i));
        font->SetAlpha(i ? 0.1f : 1.0f);
        Draw();
        shots[i] = {Pixel(17, 16), Pixel(14, 18)};
    }
    for (size_t k = 0; k < shots[0].size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_RGB_NEAR(shots[1][k], shots[0][k].r, shots[0][k].g, shots[0][k].b);
    }
    // The highlight between the two glyphs: white at 0.3 over the frame.
    EXPECT_RGB_NEAR(Pixel(17, 16), 166, 166, 166);
    EXPECT_RGB_NEAR(Pixel(40, 14), 128, 128, 128);  // the frame's centre
    EXPECT_RGB_NEAR(Pixel(14, 18), 255, 255, 255);  // the glyph
    EXPECT_RGB_NEAR(Pixel(76, 13), 255, 255, 255);  // the button column
    EXPECT_RGB_NEAR(Pixel(76, 20), 255, 0, 0);  // the arrows
    EXPECT_RGB_NEAR(Pixel(13, 13), 255, 255, 255);  // the focus mark's top edge
}

// A scaled form maps the focus mark with the rest of the spinner.
TEST_F(SpinnerTest, TheFocusMarkIsScaledWithTheForm)
{
    UIWindowHooks window;
    window.layoutIndex = [] { return 2; };
    window.layoutSize = [] { return IntSize{256, 128}; };
    window.sizeFromIndex = [](int index) { return index == 2 ? IntSize{256, 128} : IntSize{128, 64}; };
    FillUITestImports(window);
    Load("\t$init\t5\r\n", "\t$size\t1\r\n\t$scale\t1\r\n");
    Draw();
    // Unscaled the mark's top edge is row 13 from x 12; scaled, row 26 from 24.
    EXPECT_RGB_NEAR(Pixel(26, 26), 255, 255, 255);
    EXPECT_RGB_NEAR(Pixel(13, 13), 0, 0, 0);
}

}  // namespace
