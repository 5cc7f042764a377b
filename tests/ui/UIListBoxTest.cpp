// The list box: item parsing and editing, selection by code, keys, clicks,
// multi-select, the wheel, column markers and its drawing.
#include <gtest/gtest.h>

#include "UIItemControlFixture.h"
#include "ui/UIListBox.h"
#include "ui/UIScrollBar.h"

using namespace itemtest;

namespace {
using Fired = std::vector<std::pair<std::string, int>>;

class ListBoxTest : public ItemControlTest {
protected:
    // "ls" at (10, 10), 100 x 36: three rows of 10 pixels from y 13.
    UIListBox* ShowList(const std::string& text, const std::string& extra = "")
    {
        UIForm* form = Show(Block("$listbox", "ls", 10, 10, 100, 36, text, extra));
        auto* list = static_cast<UIListBox*>(form->FindControl("ls"));
        form->SetFocus(list);
        list->SetCallback(kUIAction, Record<kUIAction>);
        list->SetCallback(kUIValueChanged, Record<kUIValueChanged>);
        list->SetCallback(kUIDoubleClick, Record<kUIDoubleClick>);
        g_fired.clear();
        return list;
    }
    void ClickRow(int row) { Click(30, 13 + 10 * row + 5); }
    static std::vector<int> Slots()
    {
        std::vector<int> out;
        for (const auto& f : g_fired) out.push_back(f.second);
        g_fired.clear();
        return out;
    }
};
}  // namespace

TEST_F(ListBoxTest, ItemStringsParseAndEditAsTheirSeparatorsSay)
{
    UIListBox* list = ShowList("");
    const struct {
        const char* text;
        int items;
    } cases[] = {{"", 0}, {"1;2;3", 3}, {";", 2}, {"a;", 2}, {"a;;b", 3}};
    for (const auto& c : cases) {
        list->SetText(c.text);
        EXPECT_EQ(list->GetItemCount(), c.items) << c.text;
    }

    // Adding after an empty last item keeps every item.
    list->SetText("a;b;");
    list->AddItem("c");
    EXPECT_EQ(list->GetItemString(), "a;b;;c");
    EXPECT_EQ(list->GetItemCount(), 4);
    list->AddItem("");
    EXPECT_EQ(list->GetItemCount(), 4);
    list->Clear();
    list->AddItem("x");
    list->AddItem("y");
    EXPECT_EQ(list->GetItemString(), "x;y");

    list->SetText("1;2;3");
    list->RemoveItem(2);
    EXPECT_EQ(list->GetItemString(), "1;2");
    list->SetText("1;2;3");
    list->RemoveItem(0);
    EXPECT_EQ(list->GetItemString(), "2;3");
    list->RemoveItem(7);
    EXPECT_EQ(list->GetItemString(), "2;3");

    // An item's text is replaced in place, the last item's up to the end; an
    // index past the items changes nothing.
    list->SetText("1;2;3");
    list->SetItemText("two", 1);
    list->SetItemText("", 2);
    list->SetItemText("x", 3);
    EXPECT_EQ(list->GetItemString(), "1;two;");
    // One engine string set on two items stays as it was for the second.
    const EngineString name("one");
    list->SetItemText(name, 0);
    list->SetItemText(name, 2);
    EXPECT_EQ(list->GetItemString(), "one;two;one");
    EXPECT_EQ(list->GetItemCount(), 3);
}

TEST_F(ListBoxTest, RemovingAnItemMovesTheSelectionAndTopRowOnlyWhenItShifts)
{
    UIListBox* list = ShowList("a;b;c;d;e");
    ASSERT_EQ(list->GetRowCount(), 3);
    list->SetSelected(99);
    EXPECT_EQ(list->GetSelectedIndex(), 4);
    EXPECT_EQ(list->GetTopRow(), 2);
    list->SetSelected(-1);
    EXPECT_EQ(list->GetSelectedIndex(), -1);

    // Nothing selected stays nothing selected.
    list->RemoveItem(0);
    EXPECT_EQ(list->GetSelectedIndex(), -1);

    // An item after the selection goes: the selection stays.
    list->SetText("a;b;c;d;e");
    list->SetSelected(1);
    list->SetTopRow(0);
    list->RemoveItem(3);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_EQ(list->GetTopRow(), 0);
    // One before it goes: it follows its item.
    list->RemoveItem(0);
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    EXPECT_EQ(list->GetItemString(), "b;c;e");

    // The top row moves only as far as the shorter list needs.
    list->SetText("a;b;c;d;e");
    list->SetSelected(4);
    list->SetSelected(2);
    ASSERT_EQ(list->GetTopRow(), 2);
    list->RemoveItem(4);
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    EXPECT_EQ(list->GetTopRow(), 1);
    // The selected last item goes: the one before it is selected.
    list->SetSelected(3);
    list->RemoveItem(3);
    EXPECT_EQ(list->GetSelectedIndex(), 2);
}

TEST_F(ListBoxTest, ClicksFireActionThenValueChangedOrDoubleClick)
{
    ShowList("a;b;c;d;e");
    ClickRow(2);
    ClickRow(2);
    EXPECT_EQ(Slots(), (std::vector<int>{kUIAction, kUIValueChanged, kUIAction, kUIDoubleClick}));
    // A third click only acts and opens a new double-click window.
    ClickRow(2);
    EXPECT_EQ(Slots(), (std::vector<int>{kUIAction}));
    // A second click after half a second is no double click.
    for (int i = 0; i < 40; ++i) Step();
    ClickRow(2);
    EXPECT_EQ(Slots(), (std::vector<int>{kUIAction}));
}

TEST_F(ListBoxTest, DisabledItemsAreSkippedByKeysAndClicks)
{
    UIListBox* list = ShowList("a;b;c;d");
    list->SetItemEnabled(0, false);
    list->SetItemEnabled(2, false);
    Tap(KEY_DOWN);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    Tap(KEY_DOWN);
    EXPECT_EQ(list->GetSelectedIndex(), 3);
    EXPECT_EQ(list->GetTopRow(), 1);
    Tap(KEY_UP);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    Tap(KEY_UP);  // only a disabled item lies above
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_EQ(Slots(), (std::vector<int>{kUIValueChanged, kUIValueChanged, kUIValueChanged}));
    ClickRow(1);  // item 2 with the top row at 1
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_TRUE(Slots().empty());

    // Held, Down steps at once, again after 0.4 s, then every 0.05 s.
    // The flags stay with their positions when the items change.
    list->SetText("a;b;c;d;e;f;g;h;i;j");
    EXPECT_FALSE(list->IsItemEnabled(2));
    list->SetItemEnabled(2, true);
    list->SetSelected(0);
    FakeInput::Press(KEY_DOWN);
    Step(0.1f);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    Step(0.1f);
    Step(0.1f);
    Step(0.1f);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    Step(0.11f);
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    Step(0.06f);
    EXPECT_EQ(list->GetSelectedIndex(), 3);
}

TEST_F(ListBoxTest, CtrlTogglesAndShiftSelectsARangeInMultiSelect)
{
    UIListBox* list = ShowList("a;b;c;d;e;f", "\t$multi\t1\r\n");
    ASSERT_TRUE(list->IsMultiSelect());
    list->SetSelected(1);
    ClickRow(2);  // rows shown: a, b, c
    FakeInput::ctrl = true;
    ClickRow(0);
    EXPECT_EQ(list->GetSelection(), (std::vector<int32_t>{2, 0}));
    ClickRow(2);
    EXPECT_EQ(list->GetSelection(), (std::vector<int32_t>{0}));
    FakeInput::ctrl = false;
    list->SetSelected(2);
    list->SetTopRow(3);
    FakeInput::shift = true;
    ClickRow(2);  // item 5
    FakeInput::shift = false;
    EXPECT_EQ(list->GetSelection(), (std::vector<int32_t>{2, 3, 4, 5}));
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    // Each click acted and changed the value; none was a double click.
    EXPECT_EQ(Slots(), (std::vector<int>{2, 3, 2, 3, 2, 3, 2, 3}));
}

TEST_F(ListBoxTest, TheWheelScrollsWithinTheItems)
{
    UIListBox* list = ShowList("a;b;c;d;e;f;g;h");
    FakeInput::wheel = -360;
    Step();
    EXPECT_EQ(list->GetTopRow(), 3);
    FakeInput::wheel = -1200;
    Step();
    EXPECT_EQ(list->GetTopRow(), 5);
    FakeInput::wheel = 120;
    Step();
    EXPECT_EQ(list->GetTopRow(), 4);
}

TEST_F(ListBoxTest, AThumbWithoutTravelLeavesTheTopRow)
{
    // The rows span too little for a track: the drag moves nothing.
    UIScrollBar bar;
    bar.Fit(3, 10);
    EXPECT_FLOAT_EQ(bar.thumbFraction, 0.3f);
    int16_t top = 4;
    bar.BeginDrag(50);
    bar.Drag(80, 7, top);
    EXPECT_EQ(top, 4);
    EXPECT_EQ(bar.thumbOffset, 0.0f);
}

TEST_F(ListBoxTest, ColumnMarkersPlaceTheTextAndAreNotDrawn)
{
    Show(Block("$listbox", "ls", 0, 40, 250, 16, "a$lo130$b$lo190$c"));
    Draw();
    // Row text starts at x 3 and y 43; a marker moves the pen to 3 + n.
    EXPECT_RGB_NEAR(Pixel(3 + 4, 48), 255, 255, 255);
    EXPECT_RGB_NEAR(Pixel(133 + 4, 48), 255, 255, 255);
    EXPECT_RGB_NEAR(Pixel(193 + 4, 48), 255, 255, 255);
    // Nothing where the marker characters would have gone.
    EXPECT_RGB_NEAR(Pixel(11 + 4, 48), 0, 0, 128);
    EXPECT_RGB_NEAR(Pixel(60, 48), 0, 0, 128);
}

TEST_F(ListBoxTest, ARowIsCutWhereItsDrawnTextLeavesTheBoxNotByItsMarkersCharacters)
{
    // 200 wide: text may reach x 194. The first row's characters with its
    // markers' would run to 280, but drawn it ends at 3 + 170 + 8; the
    // second row's last column begins past the box.
    Show(Block("$listbox", "ls", 0, 40, 200, 26, "abcdefghijklm$lo130$b$lo170$c;a$lo190$c"));
    Draw();
    EXPECT_RGB_NEAR(Pixel(133 + 4, 48), 255, 255, 255);
    EXPECT_RGB_NEAR(Pixel(173 + 4, 48), 255, 255, 255);
    EXPECT_RGB_NEAR(Pixel(3 + 4, 58), 255, 255, 255);
    EXPECT_RGB_NEAR(Pixel(193 + 4, 58), 0, 0, 128);
}

TEST_F(ListBoxTest, DrawsFaintDisabledItemsTheSelectionMarkAndTheScrollBar)
{
    // 100 x 66: six rows of "a"..."h", a scroll bar at x 91..107.
    UIForm* form = Show(Block("$listbox", "ls", 10, 10, 100, 66, "a;b;c;d;e;f;g;h"));
    auto* list = static_cast<UIListBox*>(form->FindControl("ls"));
    list->SetItemEnabled(1, false);
    list->SetSelected(2);
    Draw();
    // Row 0 at y 13: enabled text white on the frame; row 1 a quarter.
    EXPECT_RGB_NEAR(Pixel(17, 18), 255, 255, 255);
    const Rgba faint = Pixel(17, 28);
    EXPECT_NEAR(faint.r, 64, 3);
    EXPECT_NEAR(faint.b, 159, 3);
    // Row 2 selected: the mark lightens the frame past the text.
    const Rgba mark = Pixel(60, 38);
    EXPECT_NEAR(mark.r, 77, 3);
    EXPECT_NEAR(mark.b, 166, 3);
    EXPECT_RGB_NEAR(Pixel(60, 48), 0, 0, 128);
    // Scroll arrows green, the thumb red at the track's top.
    EXPECT_RGB_NEAR(Pixel(99, 20), 0, 255, 0);
    EXPECT_RGB_NEAR(Pixel(99, 66), 0, 255, 0);
    EXPECT_RGB_NEAR(Pixel(99, 35), 255, 0, 0);
    EXPECT_RGB_NEAR(Pixel(99, 54), 0, 255, 0);
    // Scrolled to the end the thumb sits at the track's bottom.
    list->SetTopRow(2);
    Draw();
    EXPECT_RGB_NEAR(Pixel(99, 35), 0, 255, 0);
    EXPECT_RGB_NEAR(Pixel(99, 54), 255, 0, 0);
}

TEST_F(ListBoxTest, ScrollArrowsStepAndTheThumbDragsTheRows)
{
    // Six rows of eight items: the track is 26 pixels, the thumb 19.5, its
    // travel 6.5 for two rows of scrolling.
    UIForm* form = Show(Block("$listbox", "ls", 10, 10, 100, 66, "a;b;c;d;e;f;g;h"));
    auto* list = static_cast<UIListBox*>(form->FindControl("ls"));
    form->SetFocus(list);
    Draw();
    EXPECT_FLOAT_EQ(list->GetScrollBar().thumbTravel, 6.5f);
    Click(99, 65);  // down arrow
    EXPECT_EQ(list->GetTopRow(), 1);
    Click(99, 20);  // up arrow
    EXPECT_EQ(list->GetTopRow(), 0);

    FakeInput::MoveTo(99, 35);
    FakeInput::mouse[0] = true;
    Step();
    EXPECT_EQ(list->GetPressState(), 1);
    FakeInput::MoveTo(99, 39);
    Step();
    EXPECT_EQ(list->GetTopRow(), 1);
    FakeInput::MoveTo(99, 120);  // far below: the thumb stops at its travel
    Step();
    EXPECT_EQ(list->GetTopRow(), 2);
    FakeInput::mouse[0] = false;
    Step();
    EXPECT_EQ(list->GetPressState(), 0);
}

TEST_F(ListBoxTest, TheArrowsTakeClicksWhereTheyAreDrawnInABoxTallerThanItsRows)
{
    // 75 high: six rows of 10 pixels from y 13, and 9 pixels to spare below
    // them, which the scroll bar does not cover.
    UIForm* form = Show(Block("$listbox", "ls", 10, 10, 100, 75, "a;b;c;d;e;f;g;h"));
    auto* list = static_cast<UIListBox*>(form->FindControl("ls"));
    form->SetFocus(list);
    ASSERT_EQ(list->GetRowCount(), 6);
    Draw();
    // The bar's lowest pixel, and the down arrow's middle above it.
    int barBottom = 0;
    for (int y = 13; y < 128; ++y)
        if (Pixel(99, y).g == 255 && Pixel(99, y).r == 0) barBottom = y;
    ASSERT_EQ(barBottom, 72);
    const int downArrow = barBottom - kUIScrollArrowHeight / 2;
    Click(99, downArrow);
    EXPECT_EQ(list->GetTopRow(), 1);
    Click(99, downArrow);
    EXPECT_EQ(list->GetTopRow(), 2);
    // Below the bar, in the box's spare pixels, a click scrolls nothing.
    Click(99, barBottom + 4);
    EXPECT_EQ(list->GetTopRow(), 2);
    Click(99, 20);  // up arrow
    EXPECT_EQ(list->GetTopRow(), 1);
}
