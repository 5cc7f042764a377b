// The combo box: opening down or up, choosing with keys and clicks, closing
// without a choice, the clicks its open list takes from controls beneath, and
// its drawing.
#include <gtest/gtest.h>

#include "UIItemControlFixture.h"
#include "ui/UIComboBox.h"
#include "ui/UIListBox.h"

using namespace itemtest;

namespace {
using Fired = std::vector<std::pair<std::string, int>>;

std::vector<int> Edges(const IntRect& r) { return {r.left, r.top, r.right, r.bottom}; }

class ComboBoxTest : public ItemControlTest {
protected:
    static void Watch(UIBaseControl* control)
    {
        control->SetCallback(kUIAction, Record<kUIAction>);
        control->SetCallback(kUIValueChanged, Record<kUIValueChanged>);
    }
};
}  // namespace

TEST_F(ComboBoxTest, OpensUpwardWhenTheListWouldPassTheBottom)
{
    // 16 high, three rows of 10: from y 10 the list fits below; from y 90
    // it would end at 136, past the 128-pixel layout.
    UIForm* form = Show(Block("$combobox", "top", 10, 10, 100, 16, "a;b;c") +
                        Block("$combobox", "low", 120, 90, 100, 16, "a;b;c"));
    auto* top = static_cast<UIComboBox*>(form->FindControl("top"));
    auto* low = static_cast<UIComboBox*>(form->FindControl("low"));
    form->SetFocus(top);
    Click(50, 18);
    EXPECT_TRUE(top->IsOpen());
    EXPECT_FALSE(top->OpensUpward());
    EXPECT_EQ(Edges(top->GetDropDownRect()), (std::vector<int>{10, 27, 110, 63}));
    form->SetFocus(low);
    Step();
    EXPECT_FALSE(top->IsOpen());  // losing the focus closes it
    Click(150, 98);
    EXPECT_TRUE(low->IsOpen());
    EXPECT_TRUE(low->OpensUpward());
    EXPECT_EQ(Edges(low->GetDropDownRect()), (std::vector<int>{120, 55, 220, 91}));
    // A click on the box again closes it with no choice.
    Click(150, 98);
    EXPECT_FALSE(low->IsOpen());
    EXPECT_TRUE(g_fired.empty());
}

TEST_F(ComboBoxTest, ReturnChoosesTheHighlightedItemAndMovesTheFocus)
{
    UIForm* form =
        Show(Block("$combobox", "cb", 10, 10, 100, 16, "a;b;c") + Block("$combobox", "next", 10, 80, 100, 16, "x"));
    auto* combo = static_cast<UIComboBox*>(form->FindControl("cb"));
    Watch(combo);
    form->SetFocus(combo);
    Tap(KEY_SPACE);
    ASSERT_TRUE(combo->IsOpen());
    EXPECT_EQ(combo->GetHover(), 0);
    Tap(KEY_DOWN);
    Tap(KEY_DOWN);
    EXPECT_EQ(combo->GetHover(), 2);
    EXPECT_EQ(combo->GetSelectedIndex(), 0);  // moving the highlight chooses nothing
    EXPECT_TRUE(g_fired.empty());
    Tap(KEY_ENTER);
    EXPECT_FALSE(combo->IsOpen());
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    EXPECT_EQ(g_fired, (Fired{{"cb", kUIValueChanged}}));
    EXPECT_EQ(form->GetFocusControl(), form->FindControl("next"));

    // Closed, Down chooses the next item at once.
    form->SetFocus(combo);
    combo->SetSelected(0);
    g_fired.clear();
    Tap(KEY_DOWN);
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
    EXPECT_EQ(g_fired, (Fired{{"cb", kUIValueChanged}}));
}

TEST_F(ComboBoxTest, ARightClickClosesTheListWithoutAChoice)
{
    UIForm* form = Show(Block("$combobox", "cb", 10, 10, 100, 16, "a;b;c"));
    auto* combo = static_cast<UIComboBox*>(form->FindControl("cb"));
    Watch(combo);
    form->SetFocus(combo);
    Click(50, 18);
    ASSERT_TRUE(combo->IsOpen());
    FakeInput::MoveTo(40, 44);  // over row 1
    Step();
    EXPECT_EQ(combo->GetHover(), 1);
    Click(40, 44, 1);
    EXPECT_FALSE(combo->IsOpen());
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
    EXPECT_TRUE(g_fired.empty());
}

TEST_F(ComboBoxTest, AClickOnTheOpenListChoosesAndDoesNotReachTheControlBeneath)
{
    // The list box lies under the open list's rows.
    UIForm* form = Show(Block("$listbox", "ls", 10, 30, 100, 66, "p;q;r;s;t") +
                        Block("$combobox", "cb", 10, 10, 100, 16, "a;b;c;d", "\t$max\t0\r\n"));
    auto* combo = static_cast<UIComboBox*>(form->FindControl("cb"));
    auto* list = static_cast<UIListBox*>(form->FindControl("ls"));
    // "$max" 0 still shows one row, with a scroll bar.
    EXPECT_EQ(combo->GetRowCount(), 1);
    EXPECT_TRUE(combo->GetScrollBar().shown);
    combo->SetText("a;b;c");
    Watch(combo);
    Watch(list);
    form->SetFocus(combo);
    Click(50, 18);
    ASSERT_TRUE(combo->IsOpen());
    // Row 0 of the list sits at y 29..39.
    FakeInput::MoveTo(40, 33);
    Step();
    Click(40, 34);
    EXPECT_FALSE(combo->IsOpen());
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
    EXPECT_EQ(g_fired, (Fired{{"cb", kUIAction}, {"cb", kUIValueChanged}}));
    EXPECT_EQ(form->GetFocusControl(), combo);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
}

TEST_F(ComboBoxTest, DrawsTheChosenItemAndTheOpenList)
{
    UIForm* form = Show(Block("$combobox", "cb", 10, 10, 100, 16, "a;bb;c;d;e;f;g;h;i;j", "\t$max\t6\r\n"));
    auto* combo = static_cast<UIComboBox*>(form->FindControl("cb"));
    combo->SetSelected(1);
    Draw();
    // Closed: the chosen item's text, the frame and the yellow drop button.
    EXPECT_RGB_NEAR(Pixel(17, 18), 255, 255, 255);
    EXPECT_RGB_NEAR(Pixel(25, 18), 255, 255, 255);
    EXPECT_RGB_NEAR(Pixel(60, 18), 0, 0, 128);
    EXPECT_RGB_NEAR(Pixel(99, 18), 255, 255, 0);
    EXPECT_RGB_NEAR(Pixel(60, 40), 0, 0, 0);

    form->SetFocus(combo);
    Click(50, 18);
    ASSERT_TRUE(combo->IsOpen());
    Draw();
    // Open below: six rows from y 29, "b" highlighted, a scroll bar.
    EXPECT_RGB_NEAR(Pixel(17, 34), 255, 255, 255);  // "a"
    EXPECT_RGB_NEAR(Pixel(60, 34), 0, 0, 128);  // frame beside it
    const Rgba mark = Pixel(60, 44);  // row "bb" highlighted
    EXPECT_NEAR(mark.r, 77, 3);
    EXPECT_RGB_NEAR(Pixel(99, 33), 0, 255, 0);  // up arrow
    EXPECT_RGB_NEAR(Pixel(99, 50), 255, 0, 0);  // thumb at the top
    EXPECT_RGB_NEAR(Pixel(99, 82), 0, 255, 0);  // down arrow
    EXPECT_RGB_NEAR(Pixel(60, 100), 0, 0, 0);  // below the list
}

TEST_F(ComboBoxTest, TheOpenListScrollsWithTheHighlightAndReopensAtTheChoice)
{
    UIForm* form = Show(Block("$combobox", "cb", 10, 10, 100, 16, "a;b;c;d;e;f;g;h;i;j;k;l", "\t$max\t5\r\n"));
    auto* combo = static_cast<UIComboBox*>(form->FindControl("cb"));
    EXPECT_EQ(combo->GetRowCount(), 5);
    EXPECT_FLOAT_EQ(combo->GetScrollBar().thumbFraction, 5.0f / 12.0f);
    form->SetFocus(combo);
    combo->SetSelected(3);
    Tap(KEY_SPACE);
    ASSERT_TRUE(combo->IsOpen());
    for (int i = 0; i < 4; ++i) Tap(KEY_DOWN);
    EXPECT_EQ(combo->GetHover(), 7);
    EXPECT_EQ(combo->GetTopRow(), 3);
    Tap(KEY_SPACE);  // Space chooses without moving the focus
    EXPECT_EQ(combo->GetSelectedIndex(), 7);
    EXPECT_EQ(form->GetFocusControl(), combo);
    // Scrolled away, the list opens with the chosen item as its last row.
    combo->SetSelected(0);
    combo->SetSelected(11);
    Tap(KEY_SPACE);
    EXPECT_EQ(combo->GetTopRow(), 7);
    Tap(KEY_SPACE);

    // A copy keeps the items, the choice and the font.
    UIComboBox copy(*combo);
    EXPECT_EQ(copy.GetItemString(), combo->GetItemString());
    EXPECT_EQ(copy.GetSelectedIndex(), 11);
    EXPECT_EQ(copy.GetFont(), combo->GetFont());
    ASSERT_NE(copy.GetImage(), nullptr);
    EXPECT_NE(copy.GetImage(), combo->GetImage());
}
