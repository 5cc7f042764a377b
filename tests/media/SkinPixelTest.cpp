// The generated control skin drawn by the list and combo boxes: a scrolled
// list shows its scroll arrows, track and thumb, and an open combo box its
// list frame, drop arrow and scroll bar, each cut from its place in
// "uiControls.tga".
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/UIItemControlFixture.h"
#include "ui/UIComboBox.h"
#include "ui/UIListBox.h"

using namespace itemtest;

namespace {

// The skin's look: arrows, grip and rims pale blue to white, the thumb a
// clear blue, the track's groove and the frames' faces dark.
bool Light(const Rgba& p) { return p.r > 120 && p.g > 170 && p.b > 220; }
bool ThumbBlue(const Rgba& p) { return p.b > 120 && p.b > p.r + 60 && p.r < 120; }
bool Dark(const Rgba& p) { return p.r + p.g + p.b < 90 && p.b > 0; }

class SkinTest : public ItemControlTest {
protected:
    // A control block with the kit's skin and the fixture's block font
    // (rows 10 pixels high).
    static std::string KitBlock(const char* keyword, const char* name, int x, int y, int w, int h,
                                const std::string& items, const std::string& extra = "")
    {
        return std::string(keyword) + " {\r\n\t$name\t\"" + name + "\"\r\n\t$pos\t" + std::to_string(x) + " " +
            std::to_string(y) + "\r\n\t$area\t" + std::to_string(w) + " " + std::to_string(h) + "\r\n\t$image\t\"" +
            VANTREL_BINARY_DIR + "/run/Testing/Vantrel/Media/uiControls.tga\"\r\n\t$font\t\"font.kft\"\r\n\t$text\t\"" +
            items + "\"\r\n" + extra + "}\r\n";
    }
    static std::string Items(int n)
    {
        std::string items;
        for (int i = 0; i < n; ++i) items += (i ? ";" : "") + std::to_string(i % 10);
        return items;
    }
};

}  // namespace

TEST_F(SkinTest, AScrolledListDrawsArrowsTrackAndAThumbThatFollowsIt)
{
    // Ten rows of twenty items at (10, 10): the bar's column is x 91..106,
    // its up arrow y 13..29, the track y 30..95, its down arrow y 96..112;
    // the thumb covers half the track.
    UIForm* form = Show(KitBlock("$listbox", "ls", 10, 10, 100, 106, Items(20)));
    auto* list = static_cast<UIListBox*>(form->FindControl("ls"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(g_MissingFileLog->GetCount(), 0);
    Draw();
    EXPECT_TRUE(Light(Pixel(99, 22))) << "up arrow";
    EXPECT_TRUE(Light(Pixel(99, 104))) << "down arrow";
    EXPECT_TRUE(ThumbBlue(Pixel(95, 40))) << "thumb at the top";
    EXPECT_TRUE(Light(Pixel(99, 44)) && !Light(Pixel(99, 45)) && Light(Pixel(99, 47))) << "grip";
    EXPECT_TRUE(Dark(Pixel(99, 85))) << "track below the thumb";
    EXPECT_TRUE(Dark(Pixel(40, 60))) << "frame face";

    list->SetTopRow(10);  // scrolled to the end: the thumb at the bottom
    Draw();
    EXPECT_TRUE(Dark(Pixel(99, 40))) << "track above the thumb";
    EXPECT_TRUE(ThumbBlue(Pixel(95, 85))) << "thumb at the bottom";
    EXPECT_TRUE(Light(Pixel(99, 22))) << "up arrow";
}

TEST_F(SkinTest, AnOpenComboDrawsItsListFrameDropArrowAndScrollBar)
{
    // A box at (10, 10), 100 x 20, six rows of ten items open below it from
    // y 30: list frame x 10..109, rows from y 33, the bar's column x 91..106
    // with its up arrow y 33..49, track y 50..75 and down arrow y 76..92.
    UIForm* form = Show(KitBlock("$combobox", "cb", 10, 10, 100, 20, Items(10), "\t$max\t6\r\n"));
    auto* combo = static_cast<UIComboBox*>(form->FindControl("cb"));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(g_MissingFileLog->GetCount(), 0);
    Draw();
    EXPECT_TRUE(Light(Pixel(99, 20))) << "drop arrow";
    EXPECT_FALSE(Light(Pixel(99, 40))) << "no list while closed";

    form->SetFocus(combo);
    Click(50, 18);
    ASSERT_TRUE(combo->IsOpen());
    Draw();
    EXPECT_TRUE(Light(Pixel(99, 20))) << "drop arrow";
    EXPECT_TRUE(Light(Pixel(11, 60))) << "open list frame's rim";
    EXPECT_TRUE(Dark(Pixel(70, 88))) << "open list frame's face";
    EXPECT_TRUE(Light(Pixel(99, 41))) << "up arrow";
    EXPECT_TRUE(Light(Pixel(99, 84))) << "down arrow";
    EXPECT_TRUE(ThumbBlue(Pixel(95, 52))) << "thumb at the top";
    EXPECT_TRUE(Dark(Pixel(99, 73))) << "track below the thumb";
}
