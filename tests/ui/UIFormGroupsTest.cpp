// Form operations over real controls: control groups, resetting every
// control's state, the manager's hovered clickable control and focused text
// box, and the focus around an option group.
#include <string>
#include <vector>

#include "UIControlTestSupport.h"
#include "UITestEffects.h"
#include "ui/UIButton.h"
#include "ui/UIComboBox.h"
#include "ui/UISlider.h"

using namespace uitest;

namespace {

class FormGroupsTest : public UIControlTest {
protected:
    void Tab()
    {
        FakeInput::Press(KEY_TAB);
        Step();
        FakeInput::Release(KEY_TAB);
    }
};

}  // namespace

TEST_F(FormGroupsTest, GroupsShowHideAndEnableTheirControlsTogether)
{
    UIForm* form = Show(Block("$button", "bnA", 10, 10, 30, 20, "\t$ctrlgp\t1\r\n") +
                        Block("$button", "bnB", 10, 40, 30, 20, "\t$ctrlgp\t2\r\n") +
                        Block("$button", "bnC", 10, 70, 30, 20, "\t$ctrlgp\t2\r\n") +
                        Block("$label", "lbD", 50, 10, 30, 20, "\t$ctrlgp\t2\r\n\t$text\t\"D\"\r\n"));
    UIBaseControl* a = form->FindControl("bnA");
    UIBaseControl* b = form->FindControl("bnB");
    UIBaseControl* c = form->FindControl("bnC");
    UIBaseControl* d = form->FindControl("lbD");
    form->SetFocus(b);
    form->SetGroupVisible(2, false, false);
    EXPECT_FALSE(b->IsVisible() || c->IsVisible() || d->IsVisible());
    EXPECT_TRUE(a->IsVisible());
    EXPECT_EQ(form->GetFocusControl(), a);  // the hidden focus moved on
    form->SetGroupVisible(2, true, false);
    EXPECT_TRUE(b->IsVisible() && c->IsVisible() && d->IsVisible());

    form->SetGroupEnabled(2, false);
    EXPECT_FALSE(b->IsEnabled() || c->IsEnabled() || d->IsEnabled());
    EXPECT_TRUE(a->IsEnabled());
    std::vector<UIBaseControl*> group;
    form->CollectGroup(2, group);
    EXPECT_EQ(group, (std::vector<UIBaseControl*>{b, c, d}));
    // Disabled, the group's buttons take no focus: Tab finds no other stop.
    Tab();
    EXPECT_EQ(form->GetFocusControl(), a);
}

TEST_F(FormGroupsTest, ResettingAllStatesLetsGoOfPressesDropListsDragsAndTheFocus)
{
    UIForm* form = Show(Block("$slider", "slC", 10, 10, 100, 10,
                              "\t$image\t\"bar.tga\"\r\n\t$nob\t\"knob.tga\"\r\n\t$ttimg\t\"tip.tga\"\r\n") +
                        Block("$button", "bnA", 150, 10, 30, 20) +
                        Block("$combobox", "cbB", 150, 40, 60, 16, "\t$text\t\"1;2;3\"\r\n"));
    auto* slider = static_cast<UISlider*>(form->FindControl("slC"));
    auto* button = static_cast<UIButton*>(form->FindControl("bnA"));
    auto* combo = static_cast<UIComboBox*>(form->FindControl("cbB"));
    // The slider's knob held and dragged.
    FakeInput::Click(60, 15);
    Step();
    FakeInput::MoveTo(400, 15);
    Step();
    ASSERT_NE(slider->GetDragState(), 0);
    ASSERT_TRUE(slider->IsTooltipHeld());
    form->ResetAllStates();
    EXPECT_EQ(slider->GetDragState(), 0);
    EXPECT_FALSE(slider->IsTooltipHeld());
    EXPECT_EQ(form->GetFocusControl(), nullptr);
    FakeInput::Up();
    Step();

    // A pressed button and an open drop list.
    button->SetState(1);
    form->SetFocus(combo);
    FakeInput::Press(KEY_SPACE);
    Step();
    FakeInput::Release(KEY_SPACE);
    ASSERT_TRUE(combo->IsOpen());
    form->ResetAllStates();
    EXPECT_EQ(button->GetState(), 0);
    EXPECT_FALSE(combo->IsOpen());
    EXPECT_EQ(form->GetFocusControl(), nullptr);
}

TEST_F(FormGroupsTest, TheManagerFindsTheTopmostHoveredClickableControlAndAFocusedTextBox)
{
    // A quarter-second intro that moves nothing.
    ASSERT_TRUE(WriteEffectSet("fx.kfx", {kUIEffectIntro}, 0.25f, {0}, 0.0f, 0.0f));
    UIForm* below = Show(Block("$button", "bnUnder", 10, 10, 100, 50), "", "fmBelow");
    UIForm* above = Show(Block("$button", "bnPlain", 10, 10, 100, 50) + Block("$button", "bnOff", 10, 10, 100, 50) +
                             Block("$textbox", "tbName", 10, 100, 100, 16, "\t$efbhr\t1\r\n"),
                         "\t$level\t1\r\n\t$effects\t\"fx.kfx\"\r\n", "fmAbove");
    above->Show(true, false, false);  // again, with its intro
    ASSERT_EQ(above->GetState(), kUIShowing);
    ASSERT_EQ(manager->GetActiveForm(), above);
    above->SetFocus(above->FindControl("tbName"));
    EXPECT_FALSE(manager->IsTextBoxFocused());  // not while the form is showing
    Step(20);
    ASSERT_EQ(above->GetState(), kUIShown);
    EXPECT_TRUE(manager->IsTextBoxFocused());
    above->SetFocus(above->FindControl("bnPlain"));
    EXPECT_FALSE(manager->IsTextBoxFocused());

    below->SetControlCallback("bnUnder", Record<kUIAction>, kUIAction);
    above->SetControlCallback("bnOff", Record<kUIAction>, kUIAction);
    above->FindControl("bnOff")->SetEnabled(false);
    FakeInput::MoveTo(50, 30);
    Step();
    // Above, one has no action and the other is disabled: the search goes down.
    EXPECT_EQ(manager->GetHoveredClickableControl(), below->FindControl("bnUnder"));
    above->SetControlCallback("bnPlain", Record<kUIAction>, kUIAction);
    EXPECT_EQ(manager->GetHoveredClickableControl(), above->FindControl("bnPlain"));
    FakeInput::MoveTo(200, 120);
    Step();
    EXPECT_EQ(manager->GetHoveredClickableControl(), nullptr);
}

TEST_F(FormGroupsTest, TabLeavesAnOptionGroupAndThePreviousOptionWrapsWithinIt)
{
    UIForm* form = Show(Block("$optionbox", "opA", 10, 10, 60, 12, "\t$group\t1\r\n\t$index\t0\r\n") +
                        Block("$optionbox", "opB", 10, 25, 60, 12, "\t$group\t1\r\n\t$index\t1\r\n") +
                        Block("$optionbox", "opC", 10, 40, 60, 12, "\t$group\t1\r\n\t$index\t2\r\n") +
                        Block("$button", "bnD", 10, 60, 30, 20, "\t$index\t3\r\n"));
    const auto focused = [&] { return std::string(form->GetFocusControl()->GetName()); };
    form->SetFocus(form->FindControl("opA"));
    std::vector<std::string> stops;
    for (int i = 0; i < 2; ++i) {
        Tab();
        stops.push_back(focused());
    }
    // Over the other options to the button, and from it back into the group.
    EXPECT_EQ(stops, (std::vector<std::string>{"bnD", "opA"}));

    form->FocusPrevOption(form->FindControl("opA"));
    EXPECT_EQ(focused(), "opC");  // wrapped to the highest tab index
    form->FocusPrevOption(form->FindControl("opC"));
    EXPECT_EQ(focused(), "opB");
    // With the button out, every other stop is an option: Tab stays.
    form->FindControl("bnD")->SetEnabled(false);
    Tab();
    EXPECT_EQ(focused(), "opB");
}
