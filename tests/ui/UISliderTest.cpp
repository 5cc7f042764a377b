// Sliders: the value and the knob's place (flipped or not), key steps on the
// shared repeat, dragging, empty ranges and oversized knobs, the value
// tooltip, the block as written, and the bar, knob and tooltip on screen.
#include <cmath>
#include <sstream>

#include "UIControlTestSupport.h"
#include "ui/UISlider.h"

using namespace uitest;

namespace {

class SliderTest : public UIControlTest {
protected:
    void Load(const std::string& extra, const std::string& knobFile = "knob.tga", const std::string& name = "fmTest")
    {
        form =
            Show(Block("$slider", "slA", 10, 10, 100, 10,
                       "\t$image\t\"bar.tga\"\r\n\t$nob\t\"" + knobFile + "\"\r\n\t$ttimg\t\"tip.tga\"\r\n" + extra) +
                     Block("$slider", "slB", 10, 60, 100, 10, "\t$image\t\"bar.tga\"\r\n"),
                 "", name);
        form->SetControlCallback("slA", Record<kUIValueChanged>, kUIValueChanged);
        slider = static_cast<UISlider*>(form->FindControl("slA"));
        ASSERT_EQ(form->GetFocusControl(), slider);
    }
    UIForm* form = nullptr;
    UISlider* slider = nullptr;
};

TEST_F(SliderTest, AFlippedSliderRunsAgainstItsTrack)
{
    Load("\t$flip\t1\r\n\t$init\t25\r\n");
    EXPECT_EQ(slider->GetFraction(), 0.75f);
    Draw();
    EXPECT_RGB_NEAR(Pixel(10 + 68 + 5, 15), 255, 255, 0);  // knob three quarters along
    FakeInput::Press(KEY_LEFT);
    Step();
    EXPECT_EQ(slider->GetValue(), 26.0f);
    EXPECT_LT(slider->GetFraction(), 0.75f);
    FakeInput::Release(KEY_LEFT);
    // Dragged to the left end it reads the maximum.
    FakeInput::Click(15, 15);
    Step();
    FakeInput::MoveTo(0, 15);
    Step();
    EXPECT_EQ(slider->GetValue(), 100.0f);
}

TEST_F(SliderTest, HeldKeysStepOnTheRepeatAndEveryStepNotifies)
{
    Load("\t$init\t97\r\n");
    const std::vector<int> steps = FiringFrames(KEY_RIGHT, 30);
    // At once, after 0.4 s, then every 0.05 s; cut off at 100 it still calls.
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0], 0);
    EXPECT_NEAR(steps[1], 24, 1);
    EXPECT_EQ(steps[2] - steps[1], 3);
    EXPECT_EQ(slider->GetValue(), 100.0f);
    FakeInput::shift = true;
    FakeInput::Press(KEY_LEFT);
    Step();
    EXPECT_EQ(slider->GetValue(), 95.0f);
    FakeInput::Release(KEY_LEFT);
    // The vertical arrows do nothing on a horizontal slider; the pad does.
    FakeInput::Press(KEY_DOWN);
    Step(2);
    EXPECT_EQ(slider->GetValue(), 95.0f);
    FakeInput::Release(KEY_DOWN);
    FakeInput::shift = false;
    FakeInput::pad = true;
    FakeInput::padButtons[PAD_BUTTON_DPAD_DOWN] = true;
    Step();
    EXPECT_EQ(slider->GetValue(), 94.0f);
}

TEST_F(SliderTest, ADragStartsOnlyInsideAndNotifiesOnlyOnChange)
{
    Load("");
    FakeInput::Click(200, 15);  // outside, then onto the slider
    Step();
    FakeInput::MoveTo(60, 15);
    Step();
    EXPECT_EQ(slider->GetValue(), 0.0f);
    EXPECT_EQ(slider->GetDragState(), 2);
    FakeInput::Up();
    Step();
    FakeInput::Click(60, 15);  // 50 - 5 of a 90-pixel track
    Step();
    EXPECT_EQ(slider->GetValue(), 50.0f);
    Step(3);
    EXPECT_EQ(Count("slA:3"), 1);
    FakeInput::MoveTo(400, 15);  // far outside, limited to the end
    Step();
    EXPECT_EQ(slider->GetValue(), 100.0f);
    EXPECT_TRUE(slider->IsTooltipHeld());
    FakeInput::Up();
    Step();
    EXPECT_FALSE(slider->IsTooltipHeld());
    EXPECT_LT(slider->GetTooltipTime(), 1.5f);
}

// On a scaled form the cursor is taken back to design pixels.
TEST_F(SliderTest, OnAScaledFormTheKnobFollowsTheCursor)
{
    UIWindowHooks window;
    window.layoutIndex = [] { return 2; };
    window.layoutSize = [] { return IntSize{256, 128}; };
    window.sizeFromIndex = [](int index) { return index == 2 ? IntSize{256, 128} : IntSize{128, 64}; };
    FillUITestImports(window);
    form = Show(Block("$slider", "slA", 10, 10, 100, 10, "\t$image\t\"bar.tga\"\r\n\t$nob\t\"knob.tga\"\r\n") +
                    Block("$slider", "slB", 10, 40, 100, 10),
                "\t$size\t1\r\n\t$scale\t1\r\n");
    slider = static_cast<UISlider*>(form->FindControl("slA"));
    FakeInput::Click(2 * 60, 2 * 15);  // the track's middle in design pixels
    Step();
    EXPECT_EQ(slider->GetValue(), 50.0f);
    Draw();
    EXPECT_RGB_NEAR(Pixel(2 * 60, 2 * 15), 255, 255, 0);
}

TEST_F(SliderTest, AnEmptyRangeOrAKnobLongerThanTheBarStaysUsable)
{
    WriteFile("wide.tga", Solid(120, 10, kYellow));
    Load("", "wide.tga");
    FakeInput::Click(60, 15);
    Step();
    EXPECT_TRUE(std::isfinite(slider->GetFraction()));
    EXPECT_NEAR(slider->GetValue(), 50.0f, 0.01f);
    FakeInput::Up();
    Step();

    slider->SetMin(300, false);  // not below the maximum: the range is empty
    EXPECT_EQ(slider->GetMin(), 100.0f);
    EXPECT_EQ(slider->GetValue(), 100.0f);
    EXPECT_EQ(slider->GetFraction(), 0.0f);
    FakeInput::Press(KEY_RIGHT);
    Step();
    EXPECT_EQ(slider->GetValue(), 100.0f);
    EXPECT_TRUE(std::isfinite(slider->GetFraction()));
    Draw();  // and it draws
}

TEST_F(SliderTest, SettersLimitAndTheTooltipShowsTheValue)
{
    Load("\t$min\t-10\r\n");
    slider->SetValue(150, true);
    EXPECT_EQ(slider->GetValue(), 100.0f);
    EXPECT_EQ(fired.size(), 1u);
    slider->SetMax(-20, false);
    EXPECT_EQ(slider->GetMax(), -9.0f);
    slider->SetMax(100, false);
    struct Case {
        float value;
        int domain;
        const char* text;
    } cases[] = {{25.9f, 0, "25"}, {-0.5f, 0, "0"}};
    for (const Case& c : cases) {
        slider->SetValue(c.value, false);
        EXPECT_EQ(slider->GetValueText(), c.text) << c.value;
    }
    Load("\t$domain\t1\r\n\t$init\t25.9\r\n", "knob.tga", "fmDecimals");
    EXPECT_EQ(slider->GetValueText(), "25.90");

    // Return moves the focus on, Shift+Return back.
    FakeInput::Press(KEY_ENTER);
    Step();
    EXPECT_EQ(form->GetFocusControl(), form->FindControl("slB"));
}

TEST_F(SliderTest, TheBlockWritesEveryValue)
{
    Load("\t$axis\t3\r\n\t$min\t-1.5\r\n\t$init\t200\r\n\t$big\t10\r\n\t$flip\t1\r\n");
    std::ostringstream out;
    slider->Write(out);
    EXPECT_NE(out.str().find("\t$image\t\"bar.tga\"\r\n\t$nob\t\"knob.tga\"\r\n\t$ttimg\t\"tip.tga\"\r\n\t$axis\t1\r\n"
                             "\t$min\t-1.5\r\n\t$max\t100\r\n\t$init\t200\r\n\t$small\t1\r\n\t$big\t10\r\n"
                             "\t$domain\t0\r\n\t$flip\t1\r\n}\r\n"),
              std::string::npos)
        << out.str();
}

// The bar and the knob, the knob following a drag, the tooltip under it.
TEST_F(SliderTest, TheKnobFollowsTheValueAndTheTooltipShowsBelow)
{
    Load("\t$init\t0\r\n");
    Draw();
    EXPECT_RGB_NEAR(Pixel(14, 15), 255, 255, 0);
    EXPECT_RGB_NEAR(Pixel(60, 15), 128, 128, 128);
    EXPECT_RGB_NEAR(Pixel(14, 30), 0, 0, 0);  // no tooltip at rest
    FakeInput::Click(60, 15);
    Step();
    Draw();
    EXPECT_RGB_NEAR(Pixel(60, 15), 255, 255, 0);
    EXPECT_RGB_NEAR(Pixel(14, 15), 128, 128, 128);
    // "50" is 9 wide: the box runs from the knob's left edge minus 4.5 down
    // from the slider's bottom edge, 23 wide and 26 high.
    EXPECT_RGB_NEAR(Pixel(55, 22), 128, 128, 128);
    EXPECT_RGB_NEAR(Pixel(55 + 7 + 1, 20 + 7 + 1), 255, 255, 255);  // the text
}

}  // namespace
