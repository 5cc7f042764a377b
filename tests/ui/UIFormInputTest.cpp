// Form behaviour driven by scripted input: the callback order of focus moves
// and of the form's mouse hooks, focus on enter, centring, modal forms, timed
// showing, scaled hit rectangles, the game pad, and the clicks, presses and
// reveal timing of pictures and labels.
#include <string>
#include <vector>

#include "UIInputFake.h"
#include "UITestSupport.h"
#include "ui/UILabel.h"
#include "ui/UIPicture.h"

namespace {
constexpr float kTick = 0.01666666567f;

std::string Block(const char* kind, const char* name, int x, int y, int w, int h, const std::string& extra = "")
{
    return std::string(kind) + " {\r\n\t$name\t\"" + name + "\"\r\n\t$pos\t" + std::to_string(x) + "\t" +
        std::to_string(y) + "\r\n\t$area\t" + std::to_string(w) + "\t" + std::to_string(h) + "\r\n" + extra + "}\r\n";
}

std::string Form(const char* name, const std::string& formKeys, const std::string& controls, int level = 0)
{
    return std::string("$form {\r\n\t$name\t\"") + name + "\"\r\n\t$level\t" + std::to_string(level) + "\r\n" +
        formKeys + "}\r\n" + controls + "end_file\r\n";
}

IntSize SizeOf(int index)
{
    switch (index) {
    case 1: return {800, 600};
    case 2: return {1024, 768};
    case 4: return {1280, 960};
    default: return {};
    }
}

class FormInputTest : public UITest {
protected:
    void SetUp() override
    {
        UITest::SetUp();
        FakeInput::Reset();
        FakeInput::MoveTo(790, 590);
        FakeInput::Poll();
        trace.clear();
    }
    void TearDown() override
    {
        FakeInput::Remove();
        UITest::TearDown();
    }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            FakeInput::Poll();
            manager->Update(kTick);
        }
    }
    UIForm* Show(const std::string& file, const std::string& text, bool modal = false)
    {
        WriteText(file, text);
        return manager->LoadForm(file.c_str(), folder.c_str(), nullptr, nullptr, true, modal, false, true);
    }
    // Records "<name><event>" for focus gained (+), lost (-), enter (>),
    // exit (<), action (!) and double click (!!).
    static void Trace(UIBaseControl* c, const char* what) { trace += c->GetName() + what + " "; }
    static void Watch(UIForm* form, const char* name)
    {
        form->SetControlCallback(
            name, [](UIForm*, UIBaseControl* c) { Trace(c, "+"); }, kUIFocusGained);
        form->SetControlCallback(
            name, [](UIForm*, UIBaseControl* c) { Trace(c, "-"); }, kUIFocusLost);
        form->SetControlCallback(
            name, [](UIForm*, UIBaseControl* c) { Trace(c, ">"); }, kUIMouseEnter);
        form->SetControlCallback(
            name, [](UIForm*, UIBaseControl* c) { Trace(c, "<"); }, kUIMouseExit);
        form->SetControlCallback(
            name, [](UIForm*, UIBaseControl* c) { Trace(c, "!"); }, kUIAction);
        form->SetControlCallback(
            name, [](UIForm*, UIBaseControl* c) { Trace(c, "!!"); }, kUIDoubleClick);
    }
    // A form of one label "L" with the given keys of its own.
    UILabel* LoadLabel(const std::string& keys)
    {
        WriteText("lb.kfr", Form("lb", "", Block("$label", "L", 0, 0, 100, 20, keys)));
        return static_cast<UILabel*>(Load("lb.kfr")->FindControl("L"));
    }
    static inline std::string trace;
};

}  // namespace

TEST_F(FormInputTest, TabCallsFocusLostAndGainedBeforeExitAndEnter)
{
    UIForm* form = Show(
        "tab.kfr",
        Form("tab", "\t$ftme\t1\r\n", Block("$button", "A", 10, 10, 50, 20) + Block("$button", "B", 10, 40, 50, 20)));
    Watch(form, "A");
    Watch(form, "B");
    ASSERT_EQ(form->GetFocusControl(), form->FindControl("A"));
    FakeInput::Press(KEY_TAB);
    Step();
    EXPECT_EQ(trace, "A- B+ A< B> ");
    EXPECT_EQ(form->GetFocusControl(), form->FindControl("B"));
    // Held, the key moves the focus once; Shift+Tab goes back.
    Step();
    EXPECT_EQ(form->GetFocusControl(), form->FindControl("B"));
    FakeInput::Release(KEY_TAB);
    FakeInput::shift = true;
    FakeInput::Press(KEY_TAB);
    Step();
    EXPECT_EQ(form->GetFocusControl(), form->FindControl("A"));
}

TEST_F(FormInputTest, FormMouseHooksFollowEachControlsOwnCallbacksAndFocusOnEnterWantsAMove)
{
    UIForm* form = Show("hooks.kfr",
                        Form("hooks", "\t$foe\t1\r\n",
                             Block("$button", "A", 0, 0, 100, 100) + Block("$button", "B", 200, 0, 100, 100) +
                                 Block("$button", "C", 400, 0, 100, 100)));
    for (const char* name : {"A", "B", "C"}) Watch(form, name);
    form->SetControlEnterCallback([](UIForm*, UIBaseControl* c) { Trace(c, "H>"); });
    form->SetControlExitCallback([](UIForm*, UIBaseControl* c) { Trace(c, "H<"); });
    form->FindControl("C")->SetEnabled(false);
    ASSERT_EQ(form->GetFocusControl(), form->FindControl("A"));
    trace.clear();
    FakeInput::MoveTo(50, 50);
    Step();
    FakeInput::MoveTo(250, 50);
    Step();
    // The move over B takes the focus first; then A is left and B entered,
    // each control's own callback before the form's hook.
    EXPECT_EQ(trace, "A> AH> A- B+ A< AH< B> BH> ");
    EXPECT_EQ(form->GetFocusControl(), form->FindControl("B"));

    // A mouse resting over B does not take the focus back from A.
    form->SetFocus(form->FindControl("A"));
    Step(3);
    EXPECT_EQ(form->GetFocusControl(), form->FindControl("A"));
    // A disabled control is moused over silently and takes no focus.
    trace.clear();
    FakeInput::MoveTo(450, 50);
    Step();
    EXPECT_EQ(trace, "B< BH< ");
    EXPECT_TRUE(form->FindControl("C")->IsMouseOver());
    EXPECT_EQ(form->GetFocusControl(), form->FindControl("A"));
}

TEST_F(FormInputTest, ACentredFormWithABackgroundTakesTheMiddleOfItsLayoutWhenShown)
{
    // The window at 1024 x 768; the forms designed for 800 x 600.
    FillUITestImports({[] { return 2; }, [] { return SizeOf(2); }, SizeOf});
    const struct {
        const char* keys;
        D3DXVECTOR2 at;
    } cases[] = {
        {"\t$image\t\"bg.tga\"\r\n\t$center\t1\r\n", {411, 333}},  // floor(512 - 100.5), floor(384 - 50.5)
        {"\t$image\t\"bg.tga\"\r\n\t$center\t1\r\n\t$scale\t1\r\n", {299, 249}},  // in the design layout
        {"\t$center\t1\r\n", {7, 9}},  // no background: it stays
        {"\t$image\t\"bg.tga\"\r\n", {7, 9}},  // not centred
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        WriteText("c.kfr", Form("c", std::string("\t$area\t201 101\r\n") + c.keys, ""));
        UIForm* form = Load("c.kfr");
        form->SetPosition(7, 9);
        form->Show(true, false, false);
        EXPECT_EQ(form->GetPosition(), c.at);
        manager->RemoveForm(form);
    }
}

TEST_F(FormInputTest, AModalFormTakesTheInputFromTheOthers)
{
    UIForm* under =
        Show("under.kfr",
             Form("under", "", Block("$button", "A", 0, 0, 100, 100) + Block("$button", "B", 0, 200, 100, 100)));
    Watch(under, "A");
    UIForm* dialog = Show("dialog.kfr", Form("dialog", "", Block("$button", "C", 400, 400, 50, 50), 1), true);
    EXPECT_EQ(manager->GetModalForm(), dialog);
    trace.clear();
    FakeInput::Click(50, 50);
    Step();
    EXPECT_EQ(trace, "");
    EXPECT_FALSE(under->FindControl("A")->IsMouseOver());
    EXPECT_EQ(static_cast<ProbeControl*>(under->FindControl("A"))->lastTakesInput, 0);

    dialog->Show(false, false, true);
    EXPECT_EQ(manager->GetModalForm(), nullptr);
    FakeInput::MoveTo(51, 51);
    Step();
    EXPECT_EQ(trace, "A> ");
}

TEST_F(FormInputTest, ADelayedShowHappensOnTheThirtyFirstUpdate)
{
    WriteText("late.kfr", Form("late", "", Block("$button", "A", 0, 0, 10, 10)));
    UIForm* form = Load("late.kfr");
    form->ShowDelayed(true, 0.5f, false, false);
    int shownAt = 0;
    for (int i = 1; i <= 40 && !shownAt; ++i) {
        Step();
        if (form->IsVisible()) shownAt = i;
    }
    EXPECT_EQ(shownAt, 31);
}

TEST_F(FormInputTest, AScaledFormHitTestsItsControlsWhereTheyAreDrawn)
{
    static int index = 2;
    FillUITestImports({[] { return index; }, [] { return SizeOf(index); }, SizeOf});
    UIForm* form = Show("scaled.kfr",
                        Form("scaled", "\t$scale\t1\r\n\t$size\t1\r\n",
                             Block("$button", "B", 700, 500, 50, 50) + Block("$button", "A", 100, 50, 200, 40)));
    const UIBaseControl* a = form->FindControl("A");
    // 1024 / 800 is held as 1.2799999714: the left edge truncates to 127.
    EXPECT_EQ(a->GetScreenRect(true).left, 127);
    EXPECT_EQ(a->GetScreenRect(false), (IntRect{100, 50, 300, 90}));

    // A click right of the design rectangle but inside the scaled one lands.
    ASSERT_EQ(form->GetFocusControl(), form->FindControl("B"));
    FakeInput::Click(370, 100);
    Step();
    EXPECT_EQ(form->GetFocusControl(), a);

    index = 4;
    EXPECT_EQ(a->GetScreenRect(true), (IntRect{160, 80, 480, 144}));
    index = 1;  // at its design layout the form is not scaled
    EXPECT_FALSE(form->NeedsLayoutScale());
    EXPECT_EQ(a->GetScreenRect(true), (IntRect{100, 50, 300, 90}));
    index = 2;
}

TEST_F(FormInputTest, TheGamePadMovesTheFocusAndPresses)
{
    UIForm* form = Show("pad.kfr",
                        Form("pad", "",
                             Block("$picture", "A", 0, 0, 50, 50, "\t$stop\t1\r\n") +
                                 Block("$picture", "B", 0, 60, 50, 50, "\t$stop\t1\r\n")));
    Watch(form, "A");
    Watch(form, "B");
    FakeInput::pad = true;
    trace.clear();
    FakeInput::padButtons[PAD_BUTTON_DPAD_RIGHT] = true;
    Step();
    EXPECT_EQ(form->GetFocusControl(), form->FindControl("B"));
    FakeInput::padButtons[PAD_BUTTON_DPAD_RIGHT] = false;
    FakeInput::padButtons[PAD_BUTTON_A] = true;
    Step();
    EXPECT_EQ(trace, "A- B+ B! ");
    Step();  // taken once per press
    EXPECT_EQ(trace, "A- B+ B! ");
    FakeInput::padButtons[PAD_BUTTON_A] = false;
    FakeInput::padButtons[PAD_BUTTON_DPAD_LEFT] = true;
    Step();
    EXPECT_EQ(form->GetFocusControl(), form->FindControl("A"));
}

TEST_F(FormInputTest, ASecondClickWithinHalfASecondIsADoubleClick)
{
    UIForm* form = Show("pic.kfr", Form("pic", "", Block("$picture", "P", 10, 10, 50, 50)));
    Watch(form, "P");
    FakeInput::MoveTo(20, 20);
    Step();
    trace.clear();
    FakeInput::Click(20, 20);
    Step();
    Step(17);  // 0.3 s after the first
    FakeInput::Click(20, 20);
    Step();
    FakeInput::Click(20, 20);  // the one after a double click starts over
    Step();
    Step(36);  // 0.6 s later: a second action
    FakeInput::Click(20, 20);
    Step();
    EXPECT_EQ(trace, "P! P!! P! P! ");
    // A click beside the picture does nothing.
    trace.clear();
    FakeInput::Click(100, 100);
    Step();
    EXPECT_EQ(trace, "P< ");
}

TEST_F(FormInputTest, AFocusedPictureTakesNoPressWhileDisabledOrHidden)
{
    UIForm* form = Show("press.kfr", Form("press", "", Block("$picture", "P", 10, 10, 50, 50, "\t$stop\t1\r\n")));
    Watch(form, "P");
    UIBaseControl* p = form->FindControl("P");
    form->SetFocus(p);
    trace.clear();
    p->SetEnabled(false);
    FakeInput::Press(KEY_ENTER);
    Step();
    p->SetEnabled(true);
    p->SetVisible(false, false, false);
    form->SetFocus(p);
    Step();
    EXPECT_EQ(trace, "");
    p->SetVisible(true, false, false);
    Step();
    EXPECT_EQ(trace, "P! ");
    Step();  // one press fires once
    EXPECT_EQ(trace, "P! ");
}

TEST_F(FormInputTest, HoldingAnArrowOnAnOptionGroupStepsAtOnceThenAfterAPauseThenQuickly)
{
    // Option boxes are stood in by probes whose group comes from their
    // control group; the arrow handling is the option box's own.
    const UIControlKind optionKind = SetControlKind(kUIOptionBox, {"$optionbox", ReadProbe, WriteProbe, DeleteProbe});
    UIKindOps ops;
    ops.group = [](const UIBaseControl& c) { return uint16_t(c.GetControlGroup()); };
    SetUIKindOps(kUIOptionBox, ops);
    std::string controls;
    for (int i = 0; i < 3; ++i)
        controls += Block("$optionbox", ("O" + std::to_string(i)).c_str(), 0, 30 * i, 20, 20,
                          "\t$ctrlgp\t1\r\n\t$index\t" + std::to_string(i) + "\r\n");
    UIForm* form = Show("opt.kfr", Form("opt", "", controls));
    for (int i = 0; i < 3; ++i) static_cast<ProbeControl*>(form->GetControl(i))->SetTypeForTest(kUIOptionBox);
    ProbeControl::onUpdate = [](ProbeControl* c) {
        UIForm* f = c->GetForm();
        if (f->GetFocusControl() == c && f->IsKeyRepeatReady() && FakeInput::keys[KEY_DOWN]) {
            f->FocusNextOption(c);
            trace += "step ";
        }
    };
    FakeInput::Press(KEY_DOWN);
    std::vector<int> steps;
    for (int i = 1; i <= 40; ++i) {
        const size_t before = trace.size();
        Step();
        if (trace.size() != before) steps.push_back(i);
    }
    // At once, after 0.4 s, then every 0.05 s; in single precision 24 and 3
    // steps of 1/60 s fall just short of the delays, so each wait takes one
    // step more (as a 0.5 s delayed show fires on the 31st update).
    EXPECT_EQ(steps, (std::vector<int>{1, 26, 30, 34, 38}));
    // Released, the next press steps at once again.
    FakeInput::Release(KEY_DOWN);
    Step();
    FakeInput::Press(KEY_DOWN);
    const size_t before = trace.size();
    Step();
    EXPECT_NE(trace.size(), before);
    ProbeControl::onUpdate = nullptr;
    manager->RemoveForm(form);
    SetControlKind(kUIOptionBox, optionKind);
    SetUIKindOps(kUIOptionBox, {});
}

TEST_F(FormInputTest, ALabelRevealsItsTextOneCharacterAtATime)
{
    UILabel* label = LoadLabel("\t$text\t\"" + std::string(40, 'x') + "\"\r\n");
    ASSERT_NE(label, nullptr);
    label->StartReveal(0.03f);
    std::vector<int> counts;
    for (int i = 0; i < 60; ++i) {
        label->Update(kTick, 1);
        if (i < 12) counts.push_back(label->GetShownCount());
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 7, 7}));
    EXPECT_EQ(label->GetShownCount(), 34);
    EXPECT_EQ(label->GetHiddenCount(), 6);

    // An interval of 0 (also what a negative one becomes) shows everything
    // in the first update instead of spinning forever.
    label->StartReveal(-1.0f);
    EXPECT_EQ(label->GetRevealInterval(), 0.0f);
    label->Update(kTick, 1);
    EXPECT_EQ(label->GetShownCount(), 40);
    EXPECT_EQ(label->GetHiddenCount(), 0);
    EXPECT_FALSE(label->IsRevealing());
    label->StartReveal(2.0f);
    EXPECT_EQ(label->GetRevealInterval(), 1.0f);
}

TEST_F(FormInputTest, LabelTextsAreBoundedWhereTheyAreReadAndWhole)
{
    UILabel* label = LoadLabel("\t$text\t\"" + std::string(1500, 'y') + "\"\r\n\t$just\t2\r\n");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetTextLength(), 1023);
    EXPECT_EQ(label->GetJustify(), 2);  // the keys after it still read
    label->SetFloat(3.0e38f, 7);
    EXPECT_GT(label->GetTextLength(), 31);
    EXPECT_EQ(std::stod(label->GetText()), double(3.0e38f));
    EXPECT_EQ(label->GetText().substr(label->GetText().size() - 4), ".000");
    label->SetFloat(-2.5f, 1);
    EXPECT_EQ(label->GetText(), "-2.5");
}

TEST_F(FormInputTest, APictureWithoutAnImageKeepsItsOwnKeysWhenWritten)
{
    WriteText("pics.kfr",
              Form("pics", "", Block("$picture", "P", 0, 0, 10, 10, "\t$lod\t1\r\n\t$brdr\t6\r\n\t$pivot\t2\r\n")));
    UIForm* form = Load("pics.kfr");
    auto* picture = static_cast<UIPicture*>(form->FindControl("P"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetImage(), nullptr);
    ASSERT_TRUE(form->WriteFormFile(Path("back.kfr").c_str()));
    UIForm back(Path("back.kfr").c_str(), nullptr, nullptr);
    auto* again = static_cast<UIPicture*>(back.FindControl("P"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsLod());
    EXPECT_EQ(again->GetBorder(), 6);
    EXPECT_EQ(again->GetPivot(), 2);
    EXPECT_EQ(ReadText(Path("back.kfr")).find("$image"), std::string::npos);
    // Fills are limited to 0..1.
    again->SetFill(1.5f);
    again->SetFillY(-0.2f);
    EXPECT_EQ(again->GetFill(), (D3DXVECTOR2{1, 0}));
}

TEST_F(FormInputTest, AMovableFormIsDraggedByItsTopStripInWholePixels)
{
    UIForm* form = Show("drag.kfr",
                        Form("drag", "\t$move\t1\r\n\t$trim\t20\r\n\t$area\t300 200\r\n",
                             Block("$button", "A", 100, 2, 50, 15) + Block("$button", "B", 100, 100, 50, 15)));
    form->SetPosition(10.25f, 10);
    // A press in the strip on the focused control starts no drag.
    ASSERT_EQ(form->GetFocusControl(), form->FindControl("A"));
    FakeInput::Click(120, 20);
    Step();
    EXPECT_FALSE(form->IsDragging());
    FakeInput::mouse[0] = false;
    Step();

    FakeInput::Click(30, 20);
    Step();
    EXPECT_TRUE(form->IsDragging());
    FakeInput::MoveTo(45, 27);
    Step();
    EXPECT_EQ(form->GetPosition(), (D3DXVECTOR2{25, 17}));  // 25.25 rounds to a whole pixel
    FakeInput::mouse[0] = false;
    Step();
    EXPECT_FALSE(form->IsDragging());
    FakeInput::MoveTo(60, 60);
    Step();
    EXPECT_EQ(form->GetPosition(), (D3DXVECTOR2{25, 17}));
}

TEST_F(FormInputTest, RadioButtonsOfAGroupTurnOffWhenOneIsSelected)
{
    // Buttons are stood in by probes: group from the control group, radio
    // behaviour from the tab index, state kept in the alpha.
    UIKindOps ops;
    ops.group = [](const UIBaseControl& c) { return uint16_t(c.GetControlGroup()); };
    ops.behaviour = [](const UIBaseControl& c) { return int(c.GetTabIndex()); };
    ops.setValue = [](UIBaseControl& c, int v) { c.SetAlpha(float(v)); };
    SetUIKindOps(kUIButton, ops);
    const auto button = [](const char* name, int group, int behaviour) {
        return Block("$button", name, 0, 0, 5, 5,
                     "\t$ctrlgp\t" + std::to_string(group) + "\r\n\t$index\t" + std::to_string(behaviour) +
                         "\r\n\t$alpha\t1\r\n");
    };
    UIForm* form = Show("radio.kfr",
                        Form("radio", "",
                             button("push", 1, 0) + button("r1", 1, 2) + button("toggle", 1, 1) + button("r2", 1, 2) +
                                 button("other", 2, 2)));
    form->SelectButtonInGroup(form->FindControl("push"));
    EXPECT_EQ(form->FindControl("push")->GetAlpha(), 1.0f);
    EXPECT_EQ(form->FindControl("r1")->GetAlpha(), 0.0f);
    EXPECT_EQ(form->FindControl("r2")->GetAlpha(), 0.0f);
    EXPECT_EQ(form->FindControl("toggle")->GetAlpha(), 1.0f);
    EXPECT_EQ(form->FindControl("other")->GetAlpha(), 1.0f);
    SetUIKindOps(kUIButton, {});
}

TEST_F(FormInputTest, AControlRemovedByAFocusCallbackLivesUntilTheInputPassEnds)
{
    UIForm* form = Show("rm.kfr",
                        Form("rm", "",
                             Block("$button", "A", 0, 0, 20, 20) + Block("$button", "C", 0, 30, 20, 20) +
                                 Block("$button", "B", 0, 60, 20, 20)));
    Watch(form, "C");
    FakeInput::MoveTo(10, 40);  // over C
    Step();
    // Clicking B: C is left in the same pass in which B's focus callback
    // removes it.
    form->SetControlCallback(
        "B", [](UIForm* f, UIBaseControl*) { f->RemoveControl(f->FindControl("C"), true); }, kUIFocusGained);
    trace.clear();
    FakeInput::Click(10, 70);
    Step();
    EXPECT_EQ(trace, "C< ");
    EXPECT_EQ(form->FindControl("C"), nullptr);
    EXPECT_EQ(ProbeControl::destroyed, 1);
    EXPECT_EQ(form->GetFocusControl(), form->FindControl("B"));
}
