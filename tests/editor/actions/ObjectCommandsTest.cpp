// The editor's commands on the selection and on whole objects, with the undo
// steps they leave: select all and inverse, delete, clone, unlink, hide and
// unhide, the parameter boxes, and what saving reports.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/editor/EditorFixture.h"
#include "core/Math.h"
#include "core/Messages.h"
#include "effects/Particles.h"
#include "platform/MessageBox.h"
#include "scene/LightKV.h"
#include "scene/MeshKV.h"
#include "ui/UITextBox.h"

using namespace editortest;

namespace {

using Objects = std::vector<RenderObject*>;

// An object sits in one of the scene's two render lists, so both are checked.
bool InScene(const Scene* scene, const RenderObject* node)
{
    return scene->ContainsOpaque(node) || scene->ContainsTransparent(node);
}

// The codes of the records of the last closed step, oldest first.
std::vector<int> LastStepCodes(const UndoStack& history)
{
    std::vector<int> codes;
    // The position counts closed steps, so the last one has index position minus one. Casting
    // first makes an empty history give -1, which no record matches, instead of wrapping the
    // unsigned value.
    const int step = int(history.GetPosition()) - 1;
    // Records of all steps share one list, each tagged with its step. The filter keeps their
    // stored order.
    for (size_t i = 0; i < history.GetRecordCount(); ++i)
        if (history.GetRecord(i).step == step) codes.push_back(history.GetRecord(i).code);
    return codes;
}

LightKV* AddLight(Scene* scene, const char* name, const D3DXVECTOR3& position)
{
    // The light is added to the scene and its world matrix is built with no parent, so it stands
    // at the given position before any command runs.
    auto* light = new LightKV(scene, name, 1, position, {0, 0, 0, 1}, {1, 1, 1}, true);
    scene->AddRenderObject(light);
    light->UpdateWorldMatrix(nullptr);
    return light;
}

using Commands = EditorTest;

TEST_F(Commands, SelectAllTakesHiddenObjectsAndSelectInverseNever)
{
    WatchedNode* shown = Add("shown");
    WatchedNode* hidden = Add("hidden", {2, 0, 0});
    WatchedNode* other = Add("other", {4, 0, 0});
    hidden->SetVisible(false);
    // Select All takes every object, the hidden one included, in the order they were added.
    editor->SelectAll();
    EXPECT_EQ(editor->Selection().GetSelectionList(), (Objects{shown, hidden, other}));
    EXPECT_EQ(LastLabel(), "Select All");

    editor->Selection().SetSelection({shown}, true);
    // With only shown selected, the inverse skips the hidden node and yields other alone.
    editor->SelectInverse();
    EXPECT_EQ(editor->Selection().GetSelectionList(), Objects{other});
    EXPECT_EQ(LastLabel(), "Select Inverse");
}

// The window title names the selection after every command that changes it,
// silent changes too (undo, a scene replaced by an open), as the host's
// update sees it.
TEST_F(Commands, TheWindowTitleFollowsTheSelectionThroughEveryCommand)
{
    LightKV* lamp = AddLight(GetScene(), "lamp", {0, 3, 0});
    Add("a", {2, 0, 0});
    Add("b", {4, 0, 0});
    // The refresh is what writes the title, so it runs before each read.
    const auto title = [&] {
        editor->UpdateRefresh();
        return std::string(GetMainWindowTitle());
    };
    editor->ChooseSelection({lamp});
    EXPECT_EQ(title(), "lamp (Light)");
    editor->SelectInverse();
    EXPECT_EQ(title(), "2 objects selected");
    // Hiding both clears the selection, so the title falls back to the default text.
    editor->HideSelected(false);
    EXPECT_EQ(title(), "Kestrav Editor");
    // Undo restores the selection silently. The refresh still sees it and names the count.
    History().Undo();
    EXPECT_EQ(title(), "2 objects selected");
    editor->SelectInverse();
    EXPECT_EQ(title(), "lamp (Light)");
    // A new empty scene replaces the current one, and the title goes back to the default text.
    host.SetScene(new Scene(camera.get()), true);
    EXPECT_EQ(title(), "Kestrav Editor");
}

// A scene opened over one whose name the title shows puts its own name
// there; the selection takes the title over as before.
TEST_F(Commands, AnOpenedSceneNamesItselfInTheWindowTitle)
{
    const auto title = [&] {
        editor->UpdateRefresh();
        return std::string(GetMainWindowTitle());
    };
    const auto open = [&](const char* file) {
        // The path is made absolute before the open, taken relative to the working directory where
        // the files were saved.
        editor->OpenSceneInBackground(std::filesystem::absolute(file).c_str(), nullptr, nullptr);
    };
    {
        // The second scene lives only in this block: it is saved to other.ksf, then destroyed
        // before anything opens it.
        Scene other(nullptr);
        AddLight(&other, "far", {0, 0, 9});
        ASSERT_TRUE(SaveSceneAs(&other, "other.ksf"));
    }
    AddLight(GetScene(), "lamp", {0, 3, 0});
    // A scene never saved has no name for the title, so the default text shows.
    EXPECT_EQ(title(), "Kestrav Editor");
    // Saved in the program, whose host the scene sees, it names itself.
    g_SceneHost = &host;
    // The result is kept in a local so the global is cleared before the ASSERT, which would return
    // early and leave it set.
    const bool saved = SaveSceneAs(GetScene(), "first.ksf");
    g_SceneHost = nullptr;
    ASSERT_TRUE(saved);
    EXPECT_EQ(title(), "first.ksf (Scene)");

    // Nothing selected.
    open("other.ksf");
    EXPECT_EQ(title(), "other.ksf (Scene)");
    // An object of the scene selected.
    RenderObject* far = GetScene()->FindRenderObject("far", 0);
    ASSERT_NE(far, nullptr);
    editor->ChooseSelection({far});
    EXPECT_EQ(title(), "far (Light)");
    // Opening replaces the scene, so far goes with the old one and the title shows the opened
    // file's name.
    open("first.ksf");
    EXPECT_EQ(title(), "first.ksf (Scene)");

    RenderObject* lamp = GetScene()->FindRenderObject("lamp", 0);
    ASSERT_NE(lamp, nullptr);
    editor->ChooseSelection({lamp});
    EXPECT_EQ(title(), "lamp (Light)");
    // An empty chosen selection gives the default text, not the scene's name.
    editor->ChooseSelection({});
    EXPECT_EQ(title(), "Kestrav Editor");
}

TEST_F(Commands, DeletingALightThatIsOnSwitchesItOffAndUndoBringsItBack)
{
    LightKV* lamp = AddLight(GetScene(), "lamp", {0, 3, 0});
    editor->Selection().SetSelection({lamp}, true);
    editor->DeleteSelected();
    // One step holding three records, in this order: switched off, deselected, deleted.
    EXPECT_EQ(LastStepCodes(History()), (std::vector<int>{kUndoLightOff, kUndoDeselected, kUndoDeleted}));
    EXPECT_EQ(LastLabel(), "Delete Selected");
    EXPECT_FALSE(InScene(GetScene(), lamp));
    EXPECT_FALSE(lamp->IsOn());
    EXPECT_EQ(editor->Selection().GetSelectionCount(), 0);

    // Undo takes all three back: the lamp returns to the scene, selected and lit again.
    History().Undo();
    EXPECT_TRUE(InScene(GetScene(), lamp));
    EXPECT_EQ(editor->Selection().GetSelectionList(), Objects{lamp});
    EXPECT_TRUE(lamp->IsOn());
}

TEST_F(Commands, ClonesKeepTheirHierarchyAndParticleSystemsGoTransparent)
{
    LightKV* parent = AddLight(GetScene(), "parent", {1, 0, 0});
    LightKV* child = AddLight(GetScene(), "child", {0, 1, 0});
    AttachToParent(parent, child);

    // Parent and child together: the child's copy hangs under the parent's copy.
    editor->Selection().SetSelection({parent, child}, true);
    // Both copies are selected in place of the originals, the parent's copy first.
    editor->CloneSelection();
    ASSERT_EQ(editor->Selection().GetSelectionCount(), 2);
    RenderObject* parentCopy = editor->Selection().GetSelectionList()[0];
    RenderObject* childCopy = editor->Selection().GetSelectionList()[1];
    EXPECT_EQ(parentCopy->GetParent(), nullptr);
    EXPECT_EQ(childCopy->GetParent(), parentCopy);
    EXPECT_TRUE(InScene(GetScene(), parentCopy) && InScene(GetScene(), childCopy));
    EXPECT_EQ(LastLabel(), "Clone Selected");
    // Two creations, the two originals deselected, then the two copies selected, all in one step.
    EXPECT_EQ(
        LastStepCodes(History()),
        (std::vector<int>{kUndoCreated, kUndoCreated, kUndoDeselected, kUndoDeselected, kUndoSelected, kUndoSelected}));

    // The child alone: its copy is a sibling, under the same parent.
    editor->Selection().SetSelection({child}, true);
    // Cloning the child alone attaches its copy to the original parent.
    editor->CloneSelection();
    EXPECT_EQ(editor->Selection().GetFirstSelected()->GetParent(), parent);

    // A particle system lands in the transparent list whatever its pass.
    auto* system = new Particles(GetScene(), nullptr, "sparks");
    system->SetRenderPass(0);
    GetScene()->AddRenderObject(system);
    editor->Selection().SetSelection({system}, true);
    editor->CloneSelection();
    EXPECT_TRUE(GetScene()->ContainsTransparent(editor->Selection().GetFirstSelected()));
}

TEST_F(Commands, UnlinkKeepsTheWorldPoseAndUndoRestoresTheLink)
{
    WatchedNode* parent = Add("parent", {1, 2, 3});
    parent->SetOrientation(QuaternionFromYawPitchRoll(0.5f, 0, 0));
    WatchedNode* child = Add("child", {0, 0, 2});
    AttachToParent(parent, child);
    // The parent is updated first so the child's world matrix includes the parent's turned and
    // moved frame. That matrix is the pose the unlink must keep.
    parent->UpdateWorldMatrix(nullptr);
    child->UpdateWorldMatrix(nullptr);
    const D3DXMATRIX world = *child->GetWorldMatrixPtr();

    editor->Selection().SetSelection({child}, true);
    editor->UnlinkSelected();
    EXPECT_EQ(child->GetParent(), nullptr);
    child->UpdateWorldMatrix(nullptr);
    // The 16 floats are compared one by one from _11, laid out contiguously, within 1e-5.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR((&child->GetWorldMatrixPtr()->_11)[i], (&world._11)[i], 1e-5f);
    EXPECT_EQ(LastLabel(), "Unlink Selected");

    History().Undo();
    EXPECT_EQ(child->GetParent(), parent);
    // Undo brings back the local offset (0, 0, 2) under the parent, which again gives the saved
    // world matrix.
    EXPECT_EQ(child->GetPositionValue(false), D3DXVECTOR3(0, 0, 2));
    child->UpdateWorldMatrix(nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR((&child->GetWorldMatrixPtr()->_11)[i], (&world._11)[i], 1e-5f);
}

TEST_F(Commands, UnhideAllAlwaysClosesAStepAndASilentHideNone)
{
    WatchedNode* a = Add("a");
    WatchedNode* b = Add("b", {2, 0, 0});
    // Nothing is hidden, yet a labelled step is closed, holding no records.
    editor->UnhideAll(false);
    EXPECT_EQ(History().GetStepCount(), 1u);
    EXPECT_EQ(History().GetRecordCount(), 0u);
    EXPECT_EQ(LastLabel(), "Unhide All");

    editor->Selection().SetSelection({a, b}, true);
    // The silent hide hides both and empties the selection but adds no step: the count stays 1.
    editor->HideSelected(true);
    EXPECT_FALSE(a->IsVisible() || b->IsVisible());
    EXPECT_EQ(editor->Selection().GetSelectionCount(), 0);
    EXPECT_EQ(History().GetStepCount(), 1u);

    editor->UnhideAll(false);
    // Now there are two records, one per unhidden node. Undoing the step hides both again.
    EXPECT_EQ(LastStepCodes(History()), (std::vector<int>{kUndoUnhidden, kUndoUnhidden}));
    History().Undo();
    EXPECT_FALSE(a->IsVisible() || b->IsVisible());
}

TEST_F(Commands, TheParameterBoxesShowTheSingleSelectionUnderTheMoveToolAndApplyWhatIsTyped)
{
    UIForm* tools = editor->GetEditorForm(kFormTools);
    ASSERT_NE(tools, nullptr);
    // Controls are found by name on the tools form and taken as text boxes.
    auto box = [tools](const char* name) { return static_cast<UITextBox*>(tools->FindControl(name)); };
    ASSERT_NE(box("tbParamX"), nullptr);
    LightKV* a = AddLight(GetScene(), "a", {1.5f, -2.25f, 3});
    WatchedNode* b = Add("b", {2, 0, 0});

    auto expectDash = [&] {
        for (const char* name : {"tbParamX", "tbParamY", "tbParamZ"}) {
            EXPECT_EQ(box(name)->GetText(), "-");
            EXPECT_FALSE(box(name)->IsEnabled());
        }
    };
    // Two objects selected under the move tool, then one under the select tool: both cases show
    // dashes in disabled boxes.
    editor->Selection().SetSelection({a, b}, true);
    editor->SetTool(kToolTranslate);
    editor->UpdateRefresh();
    expectDash();
    editor->Selection().SetSelection({a}, true);
    editor->SetTool(kToolSelect);
    editor->UpdateRefresh();
    expectDash();

    editor->SetTool(kToolTranslate);
    editor->UpdateRefresh();
    // One object under the move tool shows its position with two decimals: 1.5 as 1.50, -2.25 as
    // -2.25.
    EXPECT_EQ(box("tbParamX")->GetText(), "1.50");
    EXPECT_EQ(box("tbParamY")->GetText(), "-2.25");
    EXPECT_EQ(box("tbParamZ")->GetText(), "3.00");
    EXPECT_TRUE(box("tbParamX")->IsEnabled());

    // A click into the first box, its text taken back and "7" typed (key 8),
    // then Enter: the object moves in one step.
    const D3DXVECTOR2 at = tools->GetPosition() + box("tbParamX")->GetPosition() + D3DXVECTOR2(20, 8);
    Tick(0, 0, false);  // the select tool sees the selection, which refreshes the boxes
    Click(at);
    EXPECT_EQ(tools->GetFocusControl(), box("tbParamX"));
    // "1.50" has four characters, so four backspaces empty the box. Each key tick is followed by a
    // tick with no keys, so each press is seen on its own.
    for (int i = 0; i < 4; ++i) {
        Tick(int(at.x), int(at.y), false, {KEY_BACKSPACE});
        Tick(int(at.x), int(at.y), false);
    }
    Tick(int(at.x), int(at.y), false, {8});
    Tick(int(at.x), int(at.y), false);
    Tick(int(at.x), int(at.y), false, {KEY_ENTER});
    // Enter applies X only. Y and Z keep their values, and the move is one undo step.
    EXPECT_EQ(a->GetPositionValue(false), D3DXVECTOR3(7, -2.25f, 3));
    EXPECT_EQ(LastLabel(), "Move Selected");
    History().Undo();
    EXPECT_EQ(a->GetPositionValue(false), D3DXVECTOR3(1.5f, -2.25f, 3));
}

TEST_F(Commands, UnderTheRotateToolTheBoxesShowAndTakeAnglesInDegrees)
{
    UIForm* tools = editor->GetEditorForm(kFormTools);
    ASSERT_NE(tools, nullptr);
    auto* yaw = static_cast<UITextBox*>(tools->FindControl("tbParamX"));
    ASSERT_NE(yaw, nullptr);
    LightKV* lamp = AddLight(GetScene(), "lamp", {1, 2, 3});
    lamp->SetOrientation(QuaternionFromYawPitchRoll(0.5f, 0, 0));
    editor->Selection().SetSelection({lamp}, true);
    editor->SetTool(kToolRotate);
    editor->UpdateRefresh();
    // Shown in degrees: 0.5 × 180 / π is 28.6479, printed as 28.65.
    EXPECT_EQ(yaw->GetText(), "28.65");  // 0.5 rad

    // 90 degrees typed for the first box become π/2, about 1.5707964 radians of yaw. The position
    // is left as it was.
    editor->ApplyParamValues({90, 0, 0});
    EXPECT_EQ(LastLabel(), "Rotate Selected");
    EXPECT_NEAR(EulerFromQuaternion(lamp->GetOrientationValue(false)).x, 1.5707964f, 1e-5f);
    EXPECT_EQ(lamp->GetPositionValue(false), D3DXVECTOR3(1, 2, 3));
    History().Undo();
    // Undo returns the yaw to 0.5 radians.
    EXPECT_NEAR(EulerFromQuaternion(lamp->GetOrientationValue(false)).x, 0.5f, 1e-5f);
}

// Every message box is answered OK so saving never waits on one. The handler is cleared before the
// base test tears down.
class Saving : public EditorTest {
public:
    void SetUp() override
    {
        EditorTest::SetUp();
        SetMessageBoxHandler([](const char*, const char*, unsigned) { return int(IDOK); });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(nullptr);
        EditorTest::TearDown();
    }
};

TEST_F(Saving, SaveReportsWhatItSavedAndNamesWhatItCouldNot)
{
    WatchedNode* lamp = Add("lamp");
    editor->Selection().SetSelection({lamp}, true);
    editor->SaveAll();
    // With one object selected, only it is saved and the status names it.
    EXPECT_EQ(editor->GetStatusText(), "saved lamp");
    EXPECT_GT(editor->GetStatusTime(), 0.0f);

    editor->Selection().SetSelection({}, true);
    GetScene()->GetFilePath().Set("edited.ksf", nullptr);
    // An empty selection saves the scene to its file path, here edited.ksf in the working
    // directory.
    editor->SaveAll();
    EXPECT_EQ(editor->GetStatusText(), "saved scene: edited.ksf");
    EXPECT_TRUE(std::filesystem::exists("edited.ksf"));

    // A mesh whose folder does not exist, and a scene that cannot be written.
    auto* mesh = new MeshKV();
    mesh->GetAssetName().Set("no-such-folder/hull.kmf", nullptr);
    mesh->SetModified(true, true);
    GetScene()->AddRenderObject(mesh);
    GetScene()->GetFilePath().Set("no-such-folder/edited.ksf", nullptr);
    // Both fail. The scene is reported first, then the mesh, each by file name without its folder.
    editor->SaveAll();
    EXPECT_EQ(editor->GetStatusText(), "could not save scene: edited.ksf; could not save: hull.kmf");
    editor->Selection().SetSelection({mesh}, true);
    editor->SaveAll();
    // With the mesh selected, only it is tried: none of one saved, followed by its name.
    EXPECT_EQ(editor->GetStatusText(), "saved 0 of 1 selected objects; could not save: hull.kmf");
}

TEST_F(Saving, TheMessageStaysWithinItsLengthWithLongNames)
{
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        auto* mesh = new MeshKV();
        // Eight names, each a folder plus 120 repeated letters and .kmf. Each file name is 124
        // characters, 992 together, far past what the status can hold.
        const std::string name = "no-such-folder/" + std::string(120, char('a' + i)) + ".kmf";
        mesh->GetAssetName().Set(name.c_str(), nullptr);
        GetScene()->AddRenderObject(mesh);
        editor->Selection().AddToSelection(mesh, true);
    }
    editor->SaveAll();
    const std::string text = editor->GetStatusText();
    // The status is kept to 259 characters at most. It begins with the report and the first name,
    // and marks the cut with an ellipsis.
    EXPECT_LE(text.size(), 259u);
    // rfind from position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(text.rfind("saved 0 of 8 selected objects; could not save: aaa", 0), 0u);
    EXPECT_NE(text.find("..."), std::string::npos);
}

}  // namespace
