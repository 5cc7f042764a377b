// The menu bar's commands on the shipped "filemenu.txt": the refresh rules
// seen when a menu opens (undo and redo, selection, view check marks, the
// always disabled reload), commands chosen with the mouse, and labels that
// differ from the bound ones doing nothing.
#include <string>

#include "editor/commands/UndoStack.h"
#include "platform/MessageBox.h"
#include "tests/editor/MenuFixture.h"

namespace editortest {
namespace {

// Menu test with a lookup that fails loudly; the tests here reach items by their label on the bar
// built from the shipped file.
class MenuBarCommands : public MenuTest {
public:
    FileMenuItem& Item(const char* label)
    {
        FileMenuItem* item = Bar().FindItem(label);
        // Throwing with the label named turns a missing item into a test failure that says which
        // one, instead of a null dereference in the caller.
        if (!item) throw std::runtime_error(std::string("no item ") + label);
        return *item;
    }
};

TEST_F(MenuBarCommands, TheShippedFileCarriesEveryBoundLabel)
{
    const char* labels[] = {"Open...",
                            "Save",
                            "SaveAs...",
                            "Test Now",
                            "Test...",
                            "Exit",
                            "Undo",
                            "Redo",
                            "Hide Selected",
                            "Clone Selected",
                            "Delete Selected",
                            "Select All",
                            "Select Inverse",
                            "Select Clones",
                            "Select Object(s)...",
                            "Select Tool",
                            "Move Tool",
                            "Rotate Tool",
                            "Perspective",
                            "Top",
                            "Front",
                            "Left",
                            "Zoom Selected",
                            "Zoom Extents",
                            "Zoom",
                            "ArcRotate",
                            "WalkThru",
                            "Show Grid",
                            "Physics World",
                            "UI Composer...",
                            "Font Composer...",
                            "Munger...",
                            "Show FPS",
                            "Show Mouse Coords",
                            "Change Window Size...",
                            "Toggle Refresh Cap",
                            "Toggle Fullscreen",
                            "Toggle Effects",
                            "Reload All Textures",
                            "Hotkeys...",
                            "About",
                            "Show Normals",
                            "Show Bounds",
                            "Show Tag Points"};
    // SCOPED_TRACE tags any failure with the label. The ASSERT ends the whole test at the first
    // label not found, so the callback check never reads through a null item.
    for (const char* label : labels) {
        SCOPED_TRACE(label);
        ASSERT_NE(Bar().FindItem(label), nullptr);
        EXPECT_TRUE(bool(Bar().FindItem(label)->callback));
    }
}

TEST_F(MenuBarCommands, UndoAndRedoFollowTheHistoryWhenTheMenuOpens)
{
    WatchedNode* node = Add("node");
    Select({node});
    // Hiding the selected node closes one step in the history, so Undo has something to take back
    // and Redo has nothing yet.
    editor->HideSelected(false);
    ASSERT_FALSE(node->IsVisible());
    // Enabled states are computed when a menu opens, which is why Edit is opened again after each
    // change before the items are read.
    OpenMenu("Edit");
    EXPECT_TRUE(Item("Undo").IsEnabled());
    EXPECT_FALSE(Item("Redo").IsEnabled());
    // Undo through the menu shows the node again and moves the step to the redo side, which flips
    // both items.
    Choose("Undo");
    EXPECT_TRUE(node->IsVisible());
    OpenMenu("Edit");
    EXPECT_FALSE(Item("Undo").IsEnabled());
    EXPECT_TRUE(Item("Redo").IsEnabled());
}

TEST_F(MenuBarCommands, SelectionAndViewRulesAndTheDisabledReload)
{
    WatchedNode* a = Add("a", {-2, 0, 0});
    WatchedNode* b = Add("b", {2, 0, 0});
    Select({a, b});
    // The host's view is set directly, not through the menu, so the check marks must come from the
    // host when View opens.
    host.view = kViewTop;
    OpenMenu("Edit");
    EXPECT_FALSE(Item("Select Clones").IsEnabled());
    EXPECT_TRUE(Item("Delete Selected").IsEnabled());
    EXPECT_TRUE(Item("Hide Selected").IsEnabled());
    OpenMenu("View");
    EXPECT_TRUE(Item("Top").IsChecked());
    EXPECT_FALSE(Item("Perspective").IsChecked());
    EXPECT_EQ(Item("Top").radio, 1);
    host.view = kViewFront;
    // A press and a release at (400, 300) go through the bar's input before View is opened again
    // to read the new view.
    Feed(400, 300, 1);
    Feed(400, 300, 0);
    OpenMenu("View");
    EXPECT_TRUE(Item("Front").IsChecked());
    EXPECT_FALSE(Item("Top").IsChecked());
    OpenMenu("Utilities");
    EXPECT_FALSE(Item("Reload All Textures").IsEnabled());
    // Chosen anyway, it neither runs nor stays open.
    Feed(Centre(Item("Reload All Textures").rect), 1);
    EXPECT_FALSE(Bar().IsActive());
}

// The cases run in order on one editor, so state carries over. Select All must come before Hide
// Selected, Show Grid and Toggle Effects expect their setting off after one choice, and Exit goes
// last because it asks about the hidden node.
TEST_F(MenuBarCommands, ChosenItemsRunTheirCommands)
{
    WatchedNode* node = Add("node");
    struct Case {
        const char* label;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"Top", [&] { return host.view == kViewTop; }},
        {"Left", [&] { return host.view == kViewLeft; }},
        {"Perspective", [&] { return host.view == kViewPerspective; }},
        {"Show Grid", [&] { return !editor->IsGridShown(); }},
        {"Test Now", [&] { return host.testsEntered == 1; }},
        {"Select All", [&] { return editor->Selection().IsSelected(node); }},
        {"Hide Selected", [&] { return !node->IsVisible(); }},
        {"Show FPS", [&] { return editor->IsShowingFps(); }},
        {"Show Mouse Coords", [&] { return editor->IsShowingMouseCoords(); }},
        {"Show Bounds", [&] { return editor->IsShowingBounds(); }},
        {"Move Tool", [&] { return editor->GetTool() == kToolTranslate; }},
        {"Physics World", [&] { return host.physicsDisplay != 0; }},
        {"Toggle Effects", [&] { return !editor->AreEffectsOn(); }},
        {"Exit", [&] { return editor->IsQuitRequested(); }},
    };
    // Exit asks about the hidden node, a change not saved: the answer drops it.
    SetMessageBoxHandler([](const char*, const char*, unsigned) { return int(IDNO); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Choose(c.label);
        // Each check runs only after its command, reading the editor and host through the lambda's
        // reference captures.
        EXPECT_TRUE(c.done());
        // After a command, the bar must not still hold an open, active menu.
        EXPECT_EQ(Bar().GetOpenMenu() && Bar().IsActive(), false);
    }
    // Clears the handler so the IDNO answer does not reach later tests.
    SetMessageBoxHandler(nullptr);
}

// Exit over a change not saved asks first: Cancel keeps the editor, "No"
// (drop the change) leaves.
TEST_F(MenuBarCommands, ExitOverAChangeNotSavedAsksFirst)
{
    Select({Add("node")});
    editor->HideSelected(false);
    // Static so the lambda can reach them without captures. They are reset here because statics
    // keep their values across repeated runs of the test.
    static int answer = 0, asked = 0;
    answer = IDCANCEL;
    asked = 0;
    SetMessageBoxHandler([](const char*, const char*, unsigned) {
        ++asked;
        return answer;
    });
    // Cancel: the box is shown once and the editor stays.
    Choose("Exit");
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(editor->IsQuitRequested());
    answer = IDNO;
    // No drops the change: the box is shown a second time, and now the quit is requested.
    Choose("Exit");
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(editor->IsQuitRequested());
    SetMessageBoxHandler(nullptr);
}

TEST_F(MenuBarCommands, ALabelThatDiffersByOneSpaceBindsNothing)
{
    // A bar built in memory from the text below, so only its two labels exist. The path given
    // names no file.
    FileMenu bar("no such menu file.txt");
    // "Save As..." has a space, where the bound label is "SaveAs..."; "Exit" matches exactly.
    const std::string text = "$menu \"File\" {\n s \"Save As...\"\n s \"Exit\"\n}\n";
    bar.LoadFrom(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
    bar.Layout();
    editor->BindFileMenu(bar);
    // Binding goes by the exact label, so the spaced item keeps an empty callback while Exit gets
    // one.
    EXPECT_FALSE(bool(bar.FindItem("Save As...")->callback));
    EXPECT_TRUE(bool(bar.FindItem("Exit")->callback));
}

}  // namespace
}  // namespace editortest
