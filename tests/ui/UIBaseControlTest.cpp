/*
 * Tests base control behaviour on loaded forms: how SetTabIndex renumbers the other controls, how
 * hiding the focused control passes the focus on, and how a form designed for one layout is scaled
 * to the current one.
 */
#include <vector>

#include "UITestSupport.h"

namespace {
// The layout sizes the scaling test hands to FillUITestImports.
IntSize Layout4() { return {1280, 960}; }
IntSize Layout2() { return {1024, 768}; }
}  // namespace

TEST_F(UITest, SetTabIndexMovesLaterControlsUpJustEnough)
{
    WriteText("t.kfr", ProbeForm("t", 5));
    UIForm* form = Load("t.kfr");
    const int32_t start[] = {0, 1, 2, 5, 9};
    for (int i = 0; i < 5; ++i) form->GetControl(i)->SetTabIndex(start[i]);
    // Only indices that would collide move up. The 9 stays, since the gap at 4 absorbs the shift.
    form->GetControl(4)->SetTabIndex(1);
    // 0 stays, the new 1, then 1 -> 2, 2 -> 3, 5 keeps its gap.
    const int32_t expected[] = {0, 2, 3, 5, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(form->GetControl(i)->GetTabIndex(), expected[i]) << i;
}

TEST_F(UITest, HidingTheFocusedControlMovesTheFocusOn)
{
    WriteText("f.kfr", ProbeForm("f", 3));
    UIForm* form = Load("f.kfr", nullptr, true);
    UIBaseControl* a = form->GetControl(0);
    UIBaseControl* b = form->GetControl(1);
    ASSERT_EQ(form->GetFocusControl(), a);
    a->SetVisible(false, true, true);
    EXPECT_EQ(form->GetFocusControl(), b);
    EXPECT_FALSE(a->IsVisible());
    // When no other control can take it, the form is left without a focus.
    form->GetControl(2)->SetEnabled(false);
    // Control 2 is disabled and control 0 is hidden, so nothing is left to take the focus.
    b->SetVisible(false, false, true);
    EXPECT_EQ(form->GetFocusControl(), nullptr);
}

TEST_F(UITest, ScaledFormsMapRectanglesAndAnUnknownDesignLayoutCountsAsTheDefault)
{
    FillUITestImports({[] { return 4; }, Layout4, nullptr});
    // Sizes 1, 6 and -3 are all treated as the default design layout, so each gives the same 1.6
    // scale.
    for (const char* size : {"1", "6", "-3"}) {
        WriteText("s.kfr",
                  std::string("$form { $size ") + size +
                      " $scale 1 }\r\n$button { $name \"bn\" $pos 100 50 $area 200 40 }\r\n");
        UIForm form(Path("s.kfr").c_str(), nullptr, nullptr);
        EXPECT_TRUE(form.NeedsLayoutScale()) << size;
        EXPECT_EQ(form.GetLayoutScale(), (D3DXVECTOR2{1.6f, 1.6f})) << size;
        const IntRect r = form.GetControl(0)->GetScreenRect(true);
        // Position 100,50 and area 200 by 40 scale by 1.6: left 160, top 80, right (100 + 200) *
        // 1.6 = 480, bottom (50 + 40) * 1.6 = 144.
        EXPECT_EQ(r.left, 160);
        EXPECT_EQ(r.top, 80);
        EXPECT_EQ(r.right, 480);
        EXPECT_EQ(r.bottom, 144);
        EXPECT_EQ(form.ScalePoint({100, 50}), (IntPoint{160, 80}));
    }
    // The scale 1.28 is held as 1.2799999714: products are truncated, not rounded.
    FillUITestImports({[] { return 2; }, Layout2, nullptr});
    UIForm form(Path("s.kfr").c_str(), nullptr, nullptr);
    // 100 * 1.2799999714 truncates to 127, and -100 truncates toward zero to -127.
    EXPECT_EQ(form.ScalePoint({100, -100}), (IntPoint{127, -127}));
    // 300 * 1.28 is just under 384, giving 383, and 120 * 1.28 = 153.6 gives 153.
    EXPECT_EQ(form.ScaleRect({100, 100, 300, 120}), (IntRect{127, 127, 383, 153}));
    // Called with no arguments, so later tests do not inherit the layout set here.
    FillUITestImports();
}
