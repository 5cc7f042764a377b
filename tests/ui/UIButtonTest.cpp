// Buttons: push, toggle and radio behaviour from the mouse, the keys and
// code, the block as read and written, and the three state images on screen.
#include <sstream>

#include "UIControlTestSupport.h"
#include "ui/UIButton.h"

using namespace uitest;

namespace {

std::string Button(const char* name, int x, int y, const std::string& extra = "")
{
    // A 32 by 16 button with three images. As the drawing test shows, red is normal, green is
    // pressed and blue is hover.
    return Block("$button", name, x, y, 32, 16,
                 "\t$image\t\"red.tga\"\r\n\t$img2\t\"green.tga\"\r\n\t$img3\t\"blue.tga\"\r\n" + extra);
}

class ButtonTest : public UIControlTest {
protected:
    UIButton* Get(const char* name) { return static_cast<UIButton*>(form->FindControl(name)); }
    // Each of the four names records both its action and its double-click into fired, as the name
    // and the event code.
    void Load(const std::string& controls)
    {
        form = Show(controls);
        for (const char* n : {"bnA", "bnB", "bnC", "bnD"}) {
            form->SetControlCallback(n, Record<kUIAction>, kUIAction);
            form->SetControlCallback(n, Record<kUIDoubleClick>, kUIDoubleClick);
        }
    }
    UIForm* form = nullptr;
};

TEST_F(ButtonTest, APushButtonFiresOnceOnReleaseOverItAndDraggingOffCancels)
{
    Load(Button("bnA", 20, 20) + Button("bnB", 100, 20));
    // 36,28 is the centre of bnA: 20 + 16 across, 20 + 8 down.
    FakeInput::Click(36, 28);
    Step();
    EXPECT_EQ(form->GetFocusControl(), Get("bnA"));  // one click focuses and presses
    EXPECT_EQ(Get("bnA")->GetState(), kUIButtonDown);
    // Holding the button down fires nothing. The action comes only on release.
    Step(3);
    EXPECT_TRUE(fired.empty());
    FakeInput::Up();
    Step(2);
    EXPECT_EQ(fired, (std::vector<std::string>{"bnA:2"}));
    EXPECT_EQ(Get("bnA")->GetState(), kUIButtonHover);  // the cursor rests on it

    fired.clear();
    Step(40);  // past the double-click time
    FakeInput::Click(36, 28);
    Step();
    // Dragging off while held puts the button back to normal, and the release away from it fires
    // nothing.
    FakeInput::MoveTo(200, 100);
    Step();
    EXPECT_EQ(Get("bnA")->GetState(), kUIButtonNormal);
    FakeInput::Up();
    Step(2);
    EXPECT_TRUE(fired.empty());
}

TEST_F(ButtonTest, ASecondPressWithinHalfASecondIsADoubleClick)
{
    Load(Button("bnA", 20, 20) + Button("bnB", 100, 20));
    for (int i = 0; i < 2; ++i) {
        FakeInput::Click(36, 28);
        Step();
        FakeInput::Up();
        Step(5);
    }
    // The second press within the double-click time gives the action, then the double-click, then
    // the action of its own release.
    EXPECT_EQ(fired, (std::vector<std::string>{"bnA:2", "bnA:4", "bnA:2"}));
}

TEST_F(ButtonTest, HeldSpaceTogglesOnceAndTheMouseToggles)
{
    // $bhvr 1 makes bnA a toggle button.
    Load(Button("bnA", 20, 20, "\t$bhvr\t1\r\n") + Button("bnB", 100, 20));
    ASSERT_EQ(form->GetFocusControl(), Get("bnA"));
    FakeInput::Press(KEY_SPACE);
    // Thirty frames of held space toggle it once, not on every repeat.
    Step(30);
    EXPECT_EQ(Get("bnA")->GetState(), kUIButtonDown);
    EXPECT_EQ(Count("bnA:2"), 1);
    FakeInput::Release(KEY_SPACE);
    Step();
    FakeInput::Press(KEY_SPACE);
    Step();
    EXPECT_EQ(Get("bnA")->GetState(), kUIButtonNormal);
    EXPECT_EQ(Count("bnA:2"), 2);
    FakeInput::Release(KEY_SPACE);
    FakeInput::Click(36, 28);
    Step();
    EXPECT_EQ(Get("bnA")->GetState(), kUIButtonDown);
    FakeInput::Up();
    Step(2);
    FakeInput::Click(36, 28);
    Step();
    // Turned off under the cursor it shows its hover image.
    EXPECT_EQ(Get("bnA")->GetState(), kUIButtonHover);
    // Two key toggles and two mouse toggles make four actions.
    EXPECT_EQ(Count("bnA:2"), 4);
}

TEST_F(ButtonTest, RadioGroupsSelectOneAndLeavePushAndToggleButtonsAlone)
{
    // bnA and bnB are radio buttons in group 1. bnC is a push button and bnD a toggle button in
    // the same group, and bnE is a radio button in group 2.
    Load(Button("bnA", 20, 20, "\t$bhvr\t2\r\n\t$group\t1\r\n") +
         Button("bnB", 60, 20, "\t$bhvr\t2\r\n\t$group\t1\r\n") + Button("bnC", 100, 20, "\t$group\t1\r\n") +
         Button("bnD", 140, 20, "\t$bhvr\t1\r\n\t$group\t1\r\n") +
         Button("bnE", 180, 20, "\t$bhvr\t2\r\n\t$group\t2\r\n"));
    Get("bnA")->Press();
    Get("bnE")->Press();
    Get("bnD")->Press();
    EXPECT_EQ(Get("bnA")->GetState(), kUIButtonDown);
    form->SetFocus(Get("bnB"));
    // Return on the focused bnB selects it and releases bnA, the other radio button of its group.
    FakeInput::Press(KEY_ENTER);
    Step(5);
    EXPECT_EQ(Get("bnA")->GetState(), kUIButtonNormal);
    EXPECT_EQ(Get("bnB")->GetState(), kUIButtonDown);
    EXPECT_EQ(Get("bnD")->GetState(), kUIButtonDown);
    EXPECT_EQ(Get("bnE")->GetState(), kUIButtonDown);  // another group
    EXPECT_EQ(Count("bnB:2"), 1);

    Get("bnC")->SetState(kUIButtonDown);
    // Selecting bnC in the group releases the radio button bnB but leaves the toggle button bnD
    // down.
    form->SelectButtonInGroup(Get("bnC"));
    EXPECT_EQ(Get("bnB")->GetState(), kUIButtonNormal);
    EXPECT_EQ(Get("bnC")->GetState(), kUIButtonDown);
    EXPECT_EQ(Get("bnD")->GetState(), kUIButtonDown);
}

TEST_F(ButtonTest, PressActsOnlyOnAVisibleEnabledButton)
{
    Load(Button("bnA", 20, 20, "\t$enbld\t0\r\n") + Button("bnB", 100, 20, "\t$bhvr\t1\r\n"));
    // bnA is disabled, so this records nothing.
    Get("bnA")->Press();
    Get("bnB")->Press();
    // The second press toggles bnB off again, and each press records one action.
    Get("bnB")->Press();
    // Turned off with a hover image it shows the hover state.
    EXPECT_EQ(Get("bnB")->GetState(), kUIButtonHover);
    EXPECT_EQ(fired, (std::vector<std::string>{"bnB:2", "bnB:2"}));
}

TEST_F(ButtonTest, TextReadBeforeItsFontIsMeasuredAndTheBlockWritesBack)
{
    Load(Block("$button", "bnA", 0, 0, 80, 20, "\t$text\t\"abc\"\r\n\t$font\t\"ui.kft\"\r\n\t$just\t2\r\n") +
         Block("$button", "bnB", 0, 40, 80, 20));
    EXPECT_EQ(Get("bnA")->GetTextWidth(), 14.0f);  // 3 x 5 less the last gap
    std::ostringstream out;
    // A button with nothing but a name, position and area writes $stop, $bhvr and an empty $text
    // as well.
    Get("bnB")->Write(out);
    EXPECT_EQ(out.str(),
              "$button {\r\n\t$name\t\"bnB\"\r\n\t$pos\t0\t40\r\n\t$area\t80\t20\r\n\t$stop\t1\r\n"
              "\t$bhvr\t0\r\n\t$text\t\"\"\r\n}\r\n");
    std::ostringstream a;
    Get("bnA")->Write(a);
    // Keys are written as font, text, justification, whatever order they were read in.
    EXPECT_NE(a.str().find("\t$font\t\"ui.kft\"\r\n\t$text\t\"abc\"\r\n\t$just\t2\r\n}"), std::string::npos);
}

// The three state images on screen, the frame placed by the form.
TEST_F(ButtonTest, EachStateDrawsItsImageWhereTheFormPutsIt)
{
    Load(Button("bnA", 20, 20) + Button("bnB", 100, 20, "\t$brdr\t4\r\n"));
    // The form moves by 10,30, so bnA's centre 36,28 is drawn at 46,58 and bnB's 116,28 at 126,58.
    form->SetPosition(10, 30);
    Draw();
    EXPECT_RGB_NEAR(Pixel(46, 58), 255, 0, 0);
    EXPECT_RGB_NEAR(Pixel(126, 58), 255, 0, 0);  // framed: moved with the form
    // A point outside both buttons stays black.
    EXPECT_RGB_NEAR(Pixel(104, 24), 0, 0, 0);

    FakeInput::MoveTo(46, 58);
    Step();
    Draw();
    EXPECT_RGB_NEAR(Pixel(46, 58), 0, 0, 255);  // hover
    FakeInput::Click(46, 58);
    Step();
    Draw();
    EXPECT_RGB_NEAR(Pixel(46, 58), 0, 255, 0);  // pressed
}

TEST_F(ButtonTest, WithoutANormalImageTheStateImagesDrawAtTheirOwnSize)
{
    // A 64 by 32 button with only a pressed image and an icon.
    Load(Block("$button", "bnA", 20, 20, 64, 32, "\t$img2\t\"green.tga\"\r\n\t$bnicn\t\"icon.tga\"\r\n") +
         Button("bnB", 100, 20));
    Get("bnA")->SetState(kUIButtonDown);
    Draw();
    // The green image covers the top left but not x 60, so it is drawn smaller than the button's
    // area.
    EXPECT_RGB_NEAR(Pixel(22, 22), 0, 255, 0);
    EXPECT_RGB_NEAR(Pixel(60, 22), 0, 0, 0);
    // The icon sits in the middle, a pixel lower and right while pressed.
    EXPECT_RGB_NEAR(Pixel(20 + 32 - 3 + 1, 20 + 16 - 3 + 1), 255, 255, 0);
}

}  // namespace
