// The menu bar: its file read and laid out (table of small files), its
// hover, activation and clicks through pushed mouse input, and the editor's
// commands bound to the labels of the shipped "filemenu.txt".
#include <string>

#include "editor/commands/UndoStack.h"
#include "render/Font.h"
#include "tests/editor/MenuFixture.h"

namespace editortest {
namespace {

// Fixture that builds standalone bars from literal text, so each case controls exactly which menus
// and items exist, independent of the shipped menu file.
class FileMenuFile : public MenuTest {
public:
    // A bar read from the text alone.
    std::unique_ptr<FileMenu> Read(const std::string& text)
    {
        auto bar = std::make_unique<FileMenu>("no such menu file.txt");
        // The text is handed over as raw bytes with an explicit length, so it needs no terminating
        // zero, and an empty string means zero bytes to read.
        bar->LoadFrom(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
        // Tests read titleRect, items' rect and itemAreaSize only after Layout has run on the
        // loaded text.
        bar->Layout();
        return bar;
    }
    // Measures with the fixture bar's own font, so expected positions use the same widths the
    // layout used.
    float Width(const char* text) const { return MeasureMenuText(Bar().GetFont(), text); }
};

TEST_F(FileMenuFile, TitlesAndItemsAreLaidOutFromTheLeftAndDownward)
{
    // A missing font or a zero width would make every width-based expectation below hold
    // trivially, so both are checked first.
    ASSERT_NE(Bar().GetFont(), nullptr);
    ASSERT_GT(Width("File"), 0.0f);
    auto bar = Read(
        "$menu \"File\" {\n s \"A\"\n s \"B\"\n -----\n s \"C\"\n}\n$menu \"Edit\" {\n s \"X\"\n c \"Ctrl+X\"\n "
        "s \"X\"\n}\n");
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    const FileMenuPopup& file = *bar->GetMenu(0);
    const FileMenuPopup& edit = *bar->GetMenu(1);
    EXPECT_EQ(file.titlePosition.x, 10.0f);
    EXPECT_EQ(file.titleRect.left, 2);
    EXPECT_EQ(file.titleRect.GetWidth(), int(Width("File") + 16));
    // The second title starts 16 pixels past the first label's width: 10 + Width("File") + 16.
    EXPECT_EQ(edit.titlePosition.x, 10.0f + Width("File") + 16);
    struct Case {
        int item;
        int top;
    };
    // Plain items step 24 pixels (25 to 49), but the step across the separator is 27 (49 to 76),
    // so a separator adds 3.
    for (const Case& c : {Case{0, 25}, Case{1, 49}, Case{2, 76}}) EXPECT_EQ(file.items[size_t(c.item)].rect.top, c.top);
    EXPECT_EQ(file.itemAreaSize.y, 75.0f);
    // "X" with shortcut "Ctrl+X" is wider than the plain "X" by the shortcut's width plus a
    // 24-pixel gap.
    EXPECT_EQ(edit.items[0].GetWidth() - edit.items[1].GetWidth(), 24 + Width("Ctrl+X"));
    // The area is as wide as its widest item, here the one with the shortcut.
    EXPECT_EQ(edit.itemAreaSize.x, edit.items[0].GetWidth());
}

TEST_F(FileMenuFile, StrayTokensChangeNothingAndAnUnclosedMenuIsDropped)
{
    const std::string longLabel(300, 'L');
    struct Case {
        std::string text;
        size_t menus;
        size_t itemsOfFirst;
    };
    // In order: tokens ahead of the first "s" attach to nothing; a "$menu" never closed by "}" is
    // dropped; a 300-character label and shortcut are cut; empty text yields no menus.
    const Case cases[] = {
        {"$menu \"M\" {\n c \"Ctrl+Q\"\n i \"x.tga\"\n ---\n (o)\n s \"A\"\n}\n", 1, 1},
        {"$menu \"M\" {\n s \"A\"\n}\n$menu \"Open\" {\n s \"B\"\n", 1, 1},
        {"$menu \"M\" {\n s \"" + longLabel + "\"\n c \"" + longLabel + "\"\n}\n", 1, 1},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        auto bar = Read(c.text);
        ASSERT_EQ(bar->GetMenuCount(), c.menus);
        // Empty text has no menu to inspect.
        if (!c.menus) continue;
        const FileMenuItem& item = bar->GetMenu(0)->items.at(0);
        ASSERT_EQ(bar->GetMenu(0)->items.size(), c.itemsOfFirst);
        EXPECT_FALSE(item.separator);
        EXPECT_EQ(item.radio, 0);
        EXPECT_EQ(item.icon, nullptr);
        const size_t labelLength = std::string(item.label).size();
        EXPECT_LE(labelLength, 31u);
        // Only the long-label case reaches 31 characters; its "c" line is the shortcut of that
        // same item, cut the same way.
        if (labelLength == 31) {
            EXPECT_EQ(std::string(item.label), longLabel.substr(0, 31));
            EXPECT_EQ(std::string(item.shortcut), longLabel.substr(0, 31));
        } else {
            // The stray "c" before any item left the item without a shortcut.
            EXPECT_EQ(item.shortcut[0], '\0');
        }
    }
}

class FileMenuInput : public MenuTest {
public:
    void SetUp() override
    {
        MenuTest::SetUp();
        ASSERT_GE(Bar().GetMenuCount(), 2u);
        first = Bar().GetMenu(0);
        second = Bar().GetMenu(1);
        // Every call sets the item's enabled state from enableFirst, so the refresh (action 0)
        // decides whether a later click may run it (action 1).
        first->items[0].callback = [this](FileMenuItem* item, int action) {
            if (action == 0) ++refreshes[0];
            if (action == 1) ++runs;
            item->SetEnabled(enableFirst);
        };
        second->items[0].callback = [this](FileMenuItem*, int action) {
            if (action == 0) ++refreshes[1];
        };
    }
    FileMenuPopup* first = nullptr;
    FileMenuPopup* second = nullptr;
    int refreshes[2] = {0, 0};
    int runs = 0;
    bool enableFirst = true;
};

TEST_F(FileMenuInput, HoverRefreshesOnceAClickOpensAndAnotherTitleSwitches)
{
    // Two hover positions on the same title: the menu opens on hover but refreshes only once, and
    // hovering alone does not make the bar active.
    Feed(Centre(first->titleRect), 0);
    Feed(Centre(first->titleRect) + D3DXVECTOR2{1, 0}, 0);
    EXPECT_EQ(Bar().GetOpenMenu(), first);
    EXPECT_FALSE(Bar().IsActive());
    EXPECT_EQ(refreshes[0], 1);
    // Press then release on the title activates the bar without refreshing again.
    Feed(Centre(first->titleRect), 1);
    Feed(Centre(first->titleRect), 0);
    EXPECT_TRUE(Bar().IsActive());
    EXPECT_EQ(refreshes[0], 1);
    // With the bar active, merely hovering another title switches to it and refreshes it.
    Feed(Centre(second->titleRect), 0);
    EXPECT_EQ(Bar().GetOpenMenu(), second);
    EXPECT_TRUE(Bar().IsActive());
    EXPECT_EQ(refreshes[1], 1);
    // Away from the bar the open menu stays until a click anywhere closes it.
    Feed(400, 300, 0);
    EXPECT_EQ(Bar().GetOpenMenu(), second);
    Feed(400, 300, 1);
    Feed(400, 300, 0);
    EXPECT_EQ(Bar().GetOpenMenu(), nullptr);
    EXPECT_FALSE(Bar().IsActive());
    EXPECT_EQ(runs, 0);
}

TEST_F(FileMenuInput, AClickRunsAnEnabledItemOnlyAndAlwaysCloses)
{
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        enableFirst = enabled;
        runs = 0;
        // Each round starts with the cursor away from the bar, since the previous round ended with
        // it on the item.
        Feed(400, 300, 0);
        Feed(Centre(first->titleRect), 0);
        Feed(Centre(first->titleRect), 1);
        Feed(Centre(first->titleRect), 0);
        ASSERT_TRUE(Bar().IsActive());
        Feed(Centre(first->items[0].rect), 0);
        // A disabled item, disabled by its own refresh when the title was hovered, is never
        // reported as hovered.
        EXPECT_EQ(Bar().GetHoveredItem(), enabled ? &first->items[0] : nullptr);
        Feed(Centre(first->items[0].rect), 1);
        EXPECT_EQ(runs, enabled ? 1 : 0);
        EXPECT_FALSE(Bar().IsActive());
        // Releases the button so the next round begins with none held.
        Feed(Centre(first->items[0].rect), 0);
    }
}

}  // namespace
}  // namespace editortest
