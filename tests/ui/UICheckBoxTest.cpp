// Check boxes and option boxes: layout from the font, toggling and group
// selection from keys, pad and mouse, option-group arrow navigation with the
// form's key repeat, the blocks as written, and the cells on screen.
#include <sstream>

#include "UIControlTestSupport.h"
#include "ui/UICheckBox.h"

using namespace uitest;

namespace {

// Forms with check boxes and option boxes, and an action recorder on the names the tests press.
class CheckBoxTest : public UIControlTest {
protected:
    // Defaults to the cell base class, so value and layout checks need no cast.
    template <class T = UICheckCell>
    T* Get(const char* name)
    {
        return static_cast<T*>(form->FindControl(name));
    }
    // A distinct form name gives each call its own form, as the sizing test needs when it loads
    // twice.
    void Load(const std::string& controls, const std::string& name = "fmTest")
    {
        form = Show(controls, "", name);
        for (const char* n : {"chA", "opA", "opB", "opC", "opD"})
            form->SetControlCallback(n, Record<kUIAction>, kUIAction);
    }
    static std::string Check(const char* name, int y, const std::string& extra = "")
    {
        // Placed at x 10 with a zero area, so the control takes its size from its font and
        // caption.
        return Block("$checkbox", name, 10, y, 0, 0, "\t$image\t\"skin.tga\"\r\n\t$font\t\"ui.kft\"\r\n" + extra);
    }
    static std::string Option(const char* name, int y, int index, int group, const std::string& extra = "")
    {
        // Index and group go into the block as $index and $group.
        return Block("$optionbox", name, 10, y, 0, 0,
                     "\t$image\t\"skin.tga\"\r\n\t$font\t\"ui.kft\"\r\n\t$text\t\"opt\"\r\n\t$index\t" +
                         std::to_string(index) + "\r\n\t$group\t" + std::to_string(group) + "\r\n" + extra);
    }
    UIForm* form = nullptr;
};

TEST_F(CheckBoxTest, TheControlSizesItselfFromItsFontAndCaption)
{
    struct Case {
        const char* font;
        const char* text;
        float width, height, textOffset, boxOffset;
    } cases[] = {
        {"ui.kft", "AB", 33, 17, 3, 0},  // line height 12; advances 7 and 8
        {"tall.kft", "ab", 28, 21, 0, 2},  // line height 21
    };
    // The taller of box and line sets the height, and the shorter part is moved down toward the
    // middle: in the tall font (21 - 17) / 2 = 2.
    for (const Case& c : cases) {
        Load(Block("$checkbox", "chA", 10, 10, 99, 99,
                   std::string("\t$font\t\"") + c.font + "\"\r\n\t$text\t\"" + c.text + "\"\r\n"),
             std::string("fm") + c.font);
        const UICheckCell* box = Get("chA");
        EXPECT_EQ(box->GetSize(), (D3DXVECTOR2{c.width, c.height})) << c.font;
        EXPECT_EQ(box->GetTextOffsetY(), c.textOffset) << c.font;
        EXPECT_EQ(box->GetBoxOffsetY(), c.boxOffset) << c.font;
    }
}

TEST_F(CheckBoxTest, HeldSpaceTogglesOnceAndADisabledOrHiddenBoxDoesNotAct)
{
    Load(Check("chA", 10) + Check("chB", 40));
    ASSERT_EQ(form->GetFocusControl(), Get("chA"));
    FakeInput::Press(KEY_SPACE);
    // Forty frames of held space toggle it once.
    Step(40);
    EXPECT_EQ(Get("chA")->GetValue(), 1);
    FakeInput::Release(KEY_SPACE);
    Step();
    FakeInput::Press(KEY_SPACE);
    Step();
    EXPECT_EQ(Get("chA")->GetValue(), 0);
    EXPECT_EQ(Count("chA:2"), 2);
    FakeInput::Release(KEY_SPACE);
    Step();

    // Still focused after being disabled or hidden, it takes no input.
    for (int hidden = 0; hidden < 2; ++hidden) {
        if (hidden) {
            Get("chA")->SetEnabled(true);
            Get("chA")->SetVisible(false, false, false);
        } else {
            Get("chA")->SetEnabled(false);
        }
        FakeInput::Press(KEY_ENTER);
        // 15,18 lies in chA's cell at 10,10, so the click would toggle an active box.
        FakeInput::Click(15, 18);
        Step();
        FakeInput::Release(KEY_ENTER);
        FakeInput::Up();
        Step();
        EXPECT_EQ(Get("chA")->GetValue(), 0) << hidden;
    }
    EXPECT_EQ(Count("chA:2"), 2);
}

TEST_F(CheckBoxTest, HeldDownStepsThroughTheOptionGroupOnTheRepeatAndWraps)
{
    Load(Option("opA", 10, 0, 1, "\t$value\t1\r\n") + Option("opB", 30, 1, 1) + Option("opC", 50, 2, 1) +
         Check("chA", 70, "\t$index\t3\r\n"));
    ASSERT_EQ(form->GetFocusControl(), Get("opA"));
    FakeInput::Press(KEY_DOWN);
    std::vector<std::pair<int, std::string>> moves;
    UIBaseControl* last = form->GetFocusControl();
    // Each change of focus is recorded with the frame it happened on.
    for (int frame = 0; frame < 40; ++frame) {
        Step();
        if (form->GetFocusControl() != last) {
            last = form->GetFocusControl();
            moves.emplace_back(frame, last->GetName());
        }
    }
    // At once, after 0.4 s, then every 0.05 s, wrapping to the first.
    ASSERT_GE(moves.size(), 4u);
    EXPECT_EQ(moves[0], (std::pair<int, std::string>{0, "opB"}));
    // With the 1/60 s step these tests take, 0.4 s is frame 24 and 0.05 s is 3 frames.
    EXPECT_NEAR(moves[1].first, 24, 1);
    EXPECT_EQ(moves[1].second, "opC");
    EXPECT_EQ(moves[2].first - moves[1].first, 3);
    EXPECT_EQ(moves[2].second, "opA");
    EXPECT_EQ(moves[3].second, "opB");
    EXPECT_EQ(Get("opA")->GetValue(), 1);  // moving the focus does not select
    EXPECT_EQ(Get("opB")->GetValue(), 0);
    EXPECT_TRUE(fired.empty());
}

TEST_F(CheckBoxTest, OptionsSelectWithinTheirGroupOnTheirFormOnly)
{
    Load(Check("chZ", 90) + Option("opA", 10, 1, 1, "\t$value\t1\r\n") + Option("opB", 30, 2, 1) +
         Option("opC", 50, 3, 2, "\t$value\t1\r\n") + Check("chA", 70, "\t$index\t4\r\n"));
    UIForm* first = form;
    // A second form with an option in group 1, to show that selecting on the first form does not
    // reach it.
    UIForm* other = Show(Option("opD", 10, 0, 1, "\t$value\t1\r\n") + Check("chB", 70), "", "fmOther");
    form = first;
    // Showing the other form left it active, so the first is made active again before input.
    manager->SetActiveForm(form);
    form->SetFocus(Get("opA"));

    FakeInput::Click(15, 18);  // the selected one: nothing
    Step();
    FakeInput::Up();
    Step();
    EXPECT_TRUE(fired.empty());
    // y 38 lies inside opB, placed at y 30.
    FakeInput::Click(15, 38);
    Step();
    FakeInput::Up();
    Step();
    EXPECT_EQ(fired, (std::vector<std::string>{"opB:2"}));
    EXPECT_EQ(Get("opA")->GetValue(), 0);
    EXPECT_EQ(Get("opB")->GetValue(), 1);
    EXPECT_EQ(Get("opC")->GetValue(), 1);  // another group
    EXPECT_EQ(static_cast<UICheckCell*>(other->FindControl("opD"))->GetValue(), 1);  // another form

    // Return selects and moves on; Shift+Return moves back.
    form->SetFocus(Get("opA"));
    FakeInput::Press(KEY_ENTER);
    Step();
    FakeInput::Release(KEY_ENTER);
    EXPECT_EQ(Get("opA")->GetValue(), 1);
    // From opA the focus goes to chA, past the rest of the group.
    EXPECT_EQ(form->GetFocusControl(), Get("chA"));
    form->SetFocus(Get("opB"));
    FakeInput::shift = true;
    FakeInput::Press(KEY_ENTER);
    Step();
    EXPECT_EQ(Get("opB")->GetValue(), 1);
    // Shift+Return from opB moves back to chZ, before the group.
    EXPECT_EQ(form->GetFocusControl(), Get("chZ"));
}

TEST_F(CheckBoxTest, TheBlocksWriteTheirOwnKeys)
{
    Load(Block("$optionbox", "opA", 0, 0, 10, 10) +
         Check("chA", 70, "\t$text\t\"x\"\r\n\t$value\t3\r\n\t$just\t2\r\n"));
    std::ostringstream option, check;
    static_cast<UIOptionBox*>(Get("opA"))->Write(option);
    EXPECT_EQ(option.str(),
              "$optionbox {\r\n\t$name\t\"opA\"\r\n\t$pos\t0\t0\r\n\t$area\t10\t10\r\n\t$stop\t1\r\n"
              "\t$text\t\"\"\r\n\t$group\t0\r\n}\r\n");
    static_cast<UICheckBox*>(Get("chA"))->Write(check);
    EXPECT_NE(check.str().find("\t$image\t\"skin.tga\"\r\n\t$font\t\"ui.kft\"\r\n\t$text\t\"x\"\r\n\t$just\t2\r\n"
                               "\t$value\t1\r\n}\r\n"),
              std::string::npos);
}

// The cell of each value and the focus outline round the caption.
TEST_F(CheckBoxTest, EachValueDrawsItsCellAndTheFocusSurroundsTheCaption)
{
    Load(Check("chA", 10, "\t$text\t\"abc\"\r\n") + Option("opA", 40, 1, 1) + Option("opB", 70, 2, 1));
    Draw();
    // Unset, the check box cell draws red and the option cell blue.
    EXPECT_RGB_NEAR(Pixel(15, 18), 255, 0, 0);  // check box, not set
    EXPECT_RGB_NEAR(Pixel(15, 48), 0, 0, 255);  // option, not set
    // Caption at x 28, 3 down; the outline's top edge one row above it.
    EXPECT_RGB_NEAR(Pixel(29, 14), 255, 255, 255);
    // Row 12 is the outline's top edge. Row 11 above it stays black.
    EXPECT_RGB_NEAR(Pixel(30, 12), 255, 255, 255);
    EXPECT_RGB_NEAR(Pixel(30, 11), 0, 0, 0);

    static_cast<UICheckBox*>(Get("chA"))->SetValue(1);
    static_cast<UIOptionBox*>(Get("opB"))->SetValue(1);
    Draw();
    EXPECT_RGB_NEAR(Pixel(15, 18), 0, 255, 0);
    // Set, the check box draws green and the option yellow, while the unset opA keeps its blue.
    EXPECT_RGB_NEAR(Pixel(15, 78), 255, 255, 0);
    EXPECT_RGB_NEAR(Pixel(15, 48), 0, 0, 255);
}

}  // namespace
