// The quad menu: its file read into quadrants and laid out, where it opens
// near the layout's edges, its refresh rules and clicks through pushed mouse
// input, and the commands that create lights, camera nodes and sound nodes
// or press the file panel's save buttons.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "editor/commands/UndoStack.h"
#include "editor/menus/QuadMenu.h"
#include "render/Font.h"
#include "scene/CameraNode.h"
#include "scene/LightKV.h"
#include "scene/MeshKV.h"
#include "scene/SoundNode.h"
#include "platform/AudioDevice.h"
#include "tests/audio/AudioOutputChoice.h"
#include "tests/editor/MenuFixture.h"
#include "ui/UIBaseControl.h"
#include "ui/UIForm.h"

namespace editortest {
namespace {

// A global rather than a captured local, so the button callbacks record the press without
// capturing anything.
std::string g_pressed;  // the last file-panel button pressed

class QuadMenuTest : public MenuTest {
public:
    // The editor's own menu, read from its shipped file, unlike the standalone ones that Read
    // builds.
    QuadMenu& Quad() const { return *editor->GetQuadMenuWidget(); }
    std::unique_ptr<QuadMenu> Read(const std::string& text)
    {
        auto menu = std::make_unique<QuadMenu>("no such menu file.txt");
        menu->LoadFrom(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
        menu->Layout();
        // Fixes the layout to the test view's size, so Open keeps its columns within kWidth by
        // kHeight.
        menu->SetLayoutSize([] { return IntSize{kWidth, kHeight}; });
        return menu;
    }
    // A right click opens the editor's menu at the point.
    void RightClick(int x, int y)
    {
        // Button state 2 is the right button; the zero that follows releases it.
        Feed(x, y, 2);
        Feed(x, y, 0);
    }
    QuadMenuItem& Item(const char* label)
    {
        QuadMenuItem* item = Quad().FindItem(label);
        // Throws so that a missing label fails the test instead of dereferencing null.
        if (!item) throw std::runtime_error(std::string("no item ") + label);
        return *item;
    }
    // The item's quadrant in the editor's menu.
    int QuadrantOf(const QuadMenuItem& item)
    {
        // Searches only the four quadrants; popup items and unknown items give -1.
        for (int q = 0; q < 4; ++q)
            for (int i = 0; i < Quad().GetItemCount(q); ++i)
                if (Quad().GetItem(q, i) == &item) return q;
        return -1;
    }
    void ChooseQuad(const char* label)
    {
        RightClick(400, 300);
        ASSERT_TRUE(Quad().IsOpen());
        QuadMenuItem& item = Item(label);
        const D3DXVECTOR2 at = Centre(Quad().ItemRect(QuadrantOf(item), item));
        // Hover, press the left button, then release, as a user would choose the item.
        Feed(at, 0);
        Feed(at, 1);
        Feed(at, 0);
    }
};

TEST_F(QuadMenuTest, SectionsFillTheQuadrantsInTurnAndTheFifthAndLaterStayOnTheLast)
{
    std::string text;
    // Six sections, each with a title line "Tn" and one item "an".
    for (int s = 1; s <= 6; ++s)
        text += "$menu:\n s \"T" + std::to_string(s) + "\"\n s \"a" + std::to_string(s) + "\"\n";
    auto menu = Read(text);
    for (int q = 0; q < 3; ++q) {
        EXPECT_EQ(std::string(menu->GetTitle(q)), "T" + std::to_string(q + 1));
        ASSERT_EQ(menu->GetItemCount(q), 1);
    }
    // The fourth quadrant keeps T4 as its title; sections five and six add their items a5 and a6
    // to it, and their titles T5 and T6 appear neither as titles nor as items.
    EXPECT_EQ(std::string(menu->GetTitle(3)), "T4");
    ASSERT_EQ(menu->GetItemCount(3), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::string(menu->GetItem(3, i)->label), "a" + std::to_string(i + 4));
}

TEST_F(QuadMenuTest, AnIconFirstTakesTheTitleSlotAndAnEmptyQuadrantKeepsItsTitleAndWidth)
{
    // "early" comes before any "$menu" and is dropped; the first section opens with an icon; the
    // second has a 300-character title; no third section follows.
    auto menu = Read("s \"early\"\n$menu:\n i \"x.tga\"\n s \"First\"\n - \n s \"Second\"\n$menu:\n s \"" +
                     std::string(300, 'W') + "\"\n");
    // Because the icon took the title slot, the quadrant keeps its default title "Menu1", and of
    // its two items the first is a separator carrying no icon.
    EXPECT_EQ(std::string(menu->GetTitle(0)), "Menu1");
    ASSERT_EQ(menu->GetItemCount(0), 2);
    EXPECT_EQ(menu->GetItem(0, 0)->icon, nullptr);
    EXPECT_TRUE(menu->GetItem(0, 0)->separator);
    EXPECT_EQ(std::string(menu->GetTitle(1)), std::string(31, 'W'));
    EXPECT_EQ(std::string(menu->GetTitle(2)), "Menu3");
    EXPECT_EQ(menu->GetItemCount(2), 0);
    // A quadrant with no items still gets a column width of 100.
    EXPECT_EQ(menu->GetColumnWidth(2), 100.0f);
    // Upper items stack upward, one pixel further after a separator.
    const float h = menu->FontHeight();
    EXPECT_EQ(menu->GetItem(0, 0)->yOffset, -h - 18 + 1);
    // With a font height of 16, the separator sits at -16 - 18 + 1 = -33 and "Second" at -33 - 19
    // = -52.
    EXPECT_EQ(menu->GetItem(0, 1)->yOffset, -h - 18 + 1 - 19);
}

TEST_F(QuadMenuTest, OpeningNearTheEdgesKeepsTheColumnsOnTheLayout)
{
    std::string text = "$menu:\n s \"UL\"\n s \"a\"\n$menu:\n s \"UR\"\n s \"b\"\n$menu:\n s \"LL\"\n";
    std::string lowLeft;
    // Six long labels make the lower-left column wider than the upper-left one.
    for (int i = 0; i < 6; ++i) lowLeft += " s \"A much longer label " + std::to_string(i) + "\"\n";
    text += lowLeft + "$menu:\n s \"LR\"\n s \"c\"\n";
    auto menu = Read(text);
    ASSERT_GT(menu->GetColumnWidth(2), menu->GetColumnWidth(0));
    menu->Open(3, 300);
    // Opened three pixels from the left edge, the centre moves right by the wider left column's
    // width.
    EXPECT_EQ(menu->GetPosition().x, menu->GetColumnWidth(2));
    menu->Open(400, float(kHeight - 2));
    const float lowest = menu->GetItem(2, 5)->yOffset;
    // Opened two pixels above the bottom, the menu moves up until its lowest item's top is 7 plus
    // a font height above the edge.
    EXPECT_EQ(menu->GetPosition().y + lowest, float(kHeight) - 7 - menu->FontHeight());
    menu->Open(400, 2);
    // Opened at y 2, the menu moves down until the first upper item's top lies at y 1.
    EXPECT_EQ(menu->GetPosition().y + menu->GetItem(0, 0)->yOffset, 1.0f);
}

TEST_F(QuadMenuTest, TheCinematicsListStaysInsideTheViewWhereverTheMenuOpensAndItsLastItemRuns)
{
    std::string ran;
    std::vector<EditorTools::PopupCommand> commands;
    // The labels are string literals, so each command can capture its pointer and still use it
    // after the loop.
    for (const char* label : {"Activate", "Deactivate", "Mode 0", "Mode 1", "Mode 2", "Smoothing 0", "Smoothing 1",
                              "Smoothing 2", "Smoothing 3", "Smoothing 4", "Play", "Clear Mode", "From Cut Scene"})
        commands.push_back({label, [&ran, label] { ran = label; }});
    editor->SetCinematicsCommands(std::move(commands));
    // The view's middle, its lower half, its lower right corner and its top.
    const D3DXVECTOR2 clicks[] = {{400, 300}, {400, kHeight - 40}, {kWidth - 215, kHeight - 35}, {400, 35}};
    for (const D3DXVECTOR2& click : clicks) {
        SCOPED_TRACE(testing::Message() << click.x << ", " << click.y);
        RightClick(int(click.x), int(click.y));
        ASSERT_TRUE(Quad().IsOpen());
        QuadMenuItem& cinematics = Item("Cinematics");
        const D3DXVECTOR2 at = Centre(Quad().ItemRect(QuadrantOf(cinematics), cinematics));
        Feed(at, 0);
        Feed(at, 1);
        Feed(at, 0);
        ASSERT_TRUE(Quad().IsPopupOpen());
        ASSERT_EQ(Quad().GetPopupItemCount(), 13);
        EXPECT_GE(Quad().GetPopupPosition().y, 0.0f);
        for (int i = 0; i < Quad().GetPopupItemCount(); ++i) {
            const IntRect r = Quad().ItemRect(QuadMenu::kPopup, *Quad().GetPopupItem(i));
            EXPECT_GE(r.left, 0) << i;
            EXPECT_LE(r.right, kWidth) << i;
            EXPECT_GE(r.top, 0) << i;
            EXPECT_LE(r.bottom, kHeight) << i;
        }
        const D3DXVECTOR2 last = Centre(Quad().ItemRect(QuadMenu::kPopup, *Quad().GetPopupItem(12)));
        // Cleared so that a value left from the previous click point cannot satisfy the check.
        ran.clear();
        Feed(last, 0);
        Feed(last, 1);
        Feed(last, 0);
        EXPECT_EQ(ran, "From Cut Scene");
        EXPECT_FALSE(Quad().IsPopupOpen());
    }
}

TEST_F(QuadMenuTest, RefreshFollowsTheSelectionAndTheTool)
{
    auto* light = new LightKV(GetScene(), "Lamp", 1, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, true);
    GetScene()->AddRenderObject(light);
    Select({light});
    RightClick(400, 300);
    ASSERT_TRUE(Quad().IsOpen());
    // A light is selected: both "Selected" items are disabled, "Select Clones" is enabled, and the
    // Select tool is checked.
    EXPECT_FALSE(Item("Selected").enabled);
    EXPECT_FALSE(Item("Selected...").enabled);
    EXPECT_TRUE(Item("Select Clones").enabled);
    EXPECT_TRUE(Item("Select").checked);
    EXPECT_FALSE(Item("Rotate").checked);
    // A right click while the menu is open closes it, so the next open refreshes against the
    // changed tool and selection.
    RightClick(400, 300);
    ASSERT_FALSE(Quad().IsOpen());
    editor->SetTool(kToolRotate);
    editor->Selection().ClearSelection(true);
    RightClick(400, 300);
    EXPECT_TRUE(Item("Selected").enabled);
    EXPECT_FALSE(Item("Select Clones").enabled);
    EXPECT_TRUE(Item("Rotate").checked);
    EXPECT_FALSE(Item("Select").checked);
}

TEST_F(QuadMenuTest, ALeftClickClosesAndRunsOnlyAnEnabledItem)
{
    int runs = 0;
    // Replaces the item's command with a counter, so choosing it creates nothing in the scene.
    Quad().Bind("Light", [&](QuadMenuItem*) { ++runs; });
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        RightClick(400, 300);
        ASSERT_TRUE(Quad().IsOpen());
        QuadMenuItem& item = Item("Light");
        // Set after opening, so the refresh on open does not overwrite the state the case wants.
        item.SetEnabled(enabled);
        const D3DXVECTOR2 at = Centre(Quad().ItemRect(QuadrantOf(item), item));
        Feed(at, 0);
        Feed(at, 1);
        // The press alone closes the menu whether or not the item ran.
        EXPECT_FALSE(Quad().IsOpen());
        EXPECT_EQ(runs, enabled ? 1 : 0);
        EXPECT_EQ(editor->Selection().GetSelectionCount(), 0);  // the click picked nothing
        // Releases the button before the next round opens the menu again.
        Feed(at, 0);
    }
}

TEST_F(QuadMenuTest, CreatedLightsAndCamerasTakeTheFirstFreeNameAheadOfTheCamera)
{
    auto* l1 = new LightKV(GetScene(), "Light01", 1, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, true);
    auto* l3 = new LightKV(GetScene(), "Light03", 1, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, true);
    auto* c1 = new CameraNode(GetScene(), {0, 0, 0}, {0, 0, 0, 1}, 0.9f, "Camera01");
    // A single list of RenderObject pointers, because the three objects differ in type.
    for (RenderObject* o : std::initializer_list<RenderObject*>{l1, l3, c1}) GetScene()->AddRenderObject(o);
    // Camera at (1, 2, 3) with this yaw: new objects appear at (6, 2, 3), 5 units along x, and
    // become the orbit target.
    PlaceCamera({1, 2, 3}, QuaternionFromYawPitchRoll(kHalfPi, 0, 0));
    struct Case {
        const char* label;
        const char* name;
        const char* step;
    };
    // Light01, Light03 and Camera01 exist, so the first free numbers are 02 for both kinds.
    for (const Case& c : {Case{"Light", "Light02", "Create Light"}, Case{"Camera", "Camera02", "Create Camera"}}) {
        SCOPED_TRACE(c.label);
        // The count is read before the choice, so exactly one added step is attributed to it.
        const unsigned steps = History().GetStepCount();
        ChooseQuad(c.label);
        ASSERT_EQ(editor->Selection().GetSelectionCount(), 1);
        RenderObject* made = editor->Selection().GetFirstSelected();
        EXPECT_EQ(std::string(made->GetName()), c.name);
        const D3DXVECTOR3 at = made->GetPositionValue(false);
        EXPECT_NEAR(at.x, 6.0f, 1e-4f);
        EXPECT_NEAR(at.y, 2.0f, 1e-4f);
        EXPECT_NEAR(at.z, 3.0f, 1e-4f);
        EXPECT_EQ(host.orbitTarget, at);
        EXPECT_EQ(History().GetStepCount(), steps + 1);
        EXPECT_EQ(LastLabel(), c.step);
        // One undo takes it out of the scene and the selection again.
        History().Undo();
        EXPECT_FALSE(editor->Selection().IsSelected(made));
        History().Redo();
        EXPECT_EQ(editor->Selection().GetFirstSelected(), made);
    }
}

TEST_F(QuadMenuTest, TheSoundDialogCancelledOrAFileThatDoesNotLoadMakesNothing)
{
    int asked = 0;
    std::string folder;
    std::string answer;
    // Stands in for the file dialog: it counts calls, records the starting folder, writes the
    // answer into the 260-byte path, and reports cancel when the answer is empty.
    editor->GetShellHooks().openFileDialog = [&](const char*, char* path, const char* initial) {
        ++asked;
        folder = initial;
        std::snprintf(path, 260, "%s", answer.c_str());
        return !answer.empty();
    };
    // Chosen with both buttons at once: the dialog takes them both.
    RightClick(400, 300);
    QuadMenuItem& sound = Item("Sound");
    const D3DXVECTOR2 at = Centre(Quad().ItemRect(QuadrantOf(sound), sound));
    Feed(at, 0);
    Feed(at, 3);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(folder, "KVSounds");
    EXPECT_FALSE(Quad().IsOpen());
    // Both presses were taken by the dialog, so neither still counts as new afterwards.
    EXPECT_FALSE(g_Mouse->IsNewPress(0));
    EXPECT_FALSE(g_Mouse->IsNewPress(1));
    EXPECT_EQ(editor->Selection().GetSelectionCount(), 0);
    EXPECT_EQ(History().GetStepCount(), 0u);
    Feed(at, 0);
    // A file that does not load makes nothing either.
    answer = "no such sound";
    ChooseQuad("Sound");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(editor->Selection().GetSelectionCount(), 0);
    EXPECT_EQ(History().GetStepCount(), 0u);
}

// The output chosen offline before the editor's first sound (its beep) opens
// it; an earlier case's editor may have opened it on the default device.
class QuadMenuSound : public QuadMenuTest {
public:
    void SetUp() override
    {
        // Runs before the base SetUp, so the editor's first sound opens the loopback output.
        audiotest::ChooseAudioOutput(AudioOpenMode::Loopback);
        QuadMenuTest::SetUp();
    }
    void TearDown() override
    {
        QuadMenuTest::TearDown();
        // Resets only after the base TearDown has removed the editor.
        audiotest::ResetAudioOutput();
    }
};

TEST_F(QuadMenuSound, AChosenWaveFileMakesALoopingNodeHeardOnTheOutputInOneUndoStep)
{
    // Installs a sound manager as the global for the duration of this test.
    ScopedSingleton<SoundManager> sounds(g_SoundManager);
    ASSERT_GT(AudioMixingRate(), 0);
    // One of the sounds the program places, where the dialog starts.
    std::filesystem::create_directories("KVSounds");
    // Copies a two-second wave file from the build's run folder into the folder the dialog starts
    // in.
    std::filesystem::copy_file(std::filesystem::path(VANTREL_BINARY_DIR) / "run/KVSounds/AmbientHum.wav",
                               "KVSounds/AmbientHum.wav");
    editor->GetShellHooks().openFileDialog = [](const char*, char* path, const char* folder) {
        std::snprintf(path, 260, "%s/AmbientHum", folder);  // the extension is put on
        return true;
    };
    PlaceCamera({1, 2, 3}, QuaternionFromYawPitchRoll(kHalfPi, 0, 0));
    ChooseQuad("Sound");
    ASSERT_EQ(editor->Selection().GetSelectionCount(), 1);
    auto* node = dynamic_cast<SoundNode*>(editor->Selection().GetFirstSelected());
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->IsPlaying());
    EXPECT_TRUE(node->IsLooping());
    const D3DXVECTOR3 at = node->GetPositionValue(false);
    EXPECT_NEAR(at.x, 6.0f, 1e-4f);
    EXPECT_NEAR(at.z, 3.0f, 1e-4f);
    EXPECT_EQ(History().GetStepCount(), 1u);
    EXPECT_EQ(LastLabel(), "Create Sound");
    // The listener at the camera, the node's sound where the node is, as a
    // frame of the host leaves them. Past the file's two seconds it still
    // sounds: it loops.
    g_SoundManager->Update(0, ListenerPose{{1, 2, 3}, {1, 0, 0}, {0, 1, 0}});
    node->Update(0);
    // Three seconds of two floats per frame; the render call asks for AudioMixingRate() * 3
    // frames.
    std::vector<float> out(size_t(AudioMixingRate()) * 3 * 2);
    AudioLoopbackRender(out.data(), AudioMixingRate() * 3);
    float tail = 0;
    // The last 2048 floats fall in the third second, after a two-second file would have ended had
    // it not looped.
    for (size_t i = out.size() - 2048; i < out.size(); ++i) tail = std::max(tail, std::fabs(out[i]));
    EXPECT_GT(tail, 0.001f);
    History().Undo();
    // One undo removes the node from the selection along with the scene.
    EXPECT_EQ(editor->Selection().GetSelectionCount(), 0);
    RemakeEditor();  // the undone node goes with its history, before the sound manager
}

TEST_F(QuadMenuTest, SelectedPressesTheSaveButtonOfTheSelectionsKind)
{
    UIForm* files = editor->GetEditorForm(kFormFiles);
    ASSERT_NE(files, nullptr);
    for (const char* name : {"bnSaveScene", "bnSaveMesh", "bnSaveAsMesh"}) {
        UIBaseControl* button = files->FindControl(name);
        ASSERT_NE(button, nullptr);
        // Replaces each save button's action, so a press records the button's name instead of
        // saving.
        button->SetCallback(kUIAction, [](UIForm*, UIBaseControl* control) { g_pressed = control->GetName(); });
    }
    files->Show(true, false, true);
    auto* light = new LightKV(GetScene(), "Lamp", 1, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, true);
    GetScene()->AddRenderObject(light);
    auto* mesh = new MeshKV();
    GetScene()->AddRenderObject(mesh);
    struct Case {
        RenderObject* selected;
        bool saveAs;
        const char* pressed;
    };
    const Case cases[] = {
        {nullptr, false, "bnSaveScene"}, {mesh, false, "bnSaveMesh"}, {mesh, true, "bnSaveAsMesh"}, {light, false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressed);
        // Cleared so that the light case, which expects nothing pressed, cannot see an earlier
        // case's name.
        g_pressed.clear();
        // Clears the previous case's selection before applying this case's.
        editor->Selection().ClearSelection(true);
        if (c.selected) editor->Selection().AddToSelection(c.selected, true);
        editor->SaveSelectionByType(c.saveAs);
        EXPECT_EQ(g_pressed, c.pressed);
    }
}

}  // namespace
}  // namespace editortest
