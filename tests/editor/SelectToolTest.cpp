// The select tool driven by recorded mouse and keyboard frames below the
// devices: click picks in scene order with the cycling index, Ctrl and Alt
// clicks, the double click, the rubber band, and what is never picked.
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "core/Messages.h"

using namespace editortest;

namespace {

class SelectTool : public EditorTest {
public:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Two objects on the view's centre line, one behind the other, and
        // one on its own to the right (the view ends 207 pixels before the
        // window's right edge).
        front = Add("front", {0, 0, 0});
        back = Add("back", {0, 0, 3});
        lone = Add("lone", {2.5f, 0, 0});
    }
    std::vector<RenderObject*> Selected() const { return editor->Selection().GetSelectionList(); }
    D3DXVECTOR2 Centre() const { return ScreenOf({0, 0, 0}); }

    WatchedNode* front = nullptr;
    WatchedNode* back = nullptr;
    WatchedNode* lone = nullptr;
};

TEST_F(SelectTool, ClicksOnOverlappingObjectsCycleThroughThemInSceneOrder)
{
    ASSERT_EQ(editor->GetClickCycleIndex(), 0);
    Click(Centre());
    EXPECT_EQ(Selected(), std::vector<RenderObject*>{front});
    EXPECT_EQ(editor->GetPickCandidates(), (std::vector<RenderObject*>{front, back}));
    // Clicks more than half a second apart, so none counts as a double click.
    for (int i = 0; i < 40; ++i) Tick(int(Centre().x), int(Centre().y), false);
    Click(Centre());
    EXPECT_EQ(Selected(), std::vector<RenderObject*>{back});
    for (int i = 0; i < 40; ++i) Tick(int(Centre().x), int(Centre().y), false);
    Click(Centre());
    EXPECT_EQ(Selected(), std::vector<RenderObject*>{front});
    EXPECT_EQ(LastLabel(), "Selection Change");
}

TEST_F(SelectTool, AfterALoneObjectTheNextClickOnThePairTakesTheLaterOne)
{
    Click(ScreenOf(lone->GetPositionValue(true)));
    EXPECT_EQ(Selected(), std::vector<RenderObject*>{lone});
    Click(Centre());
    EXPECT_EQ(Selected(), std::vector<RenderObject*>{back});
}

TEST_F(SelectTool, AClickOnNothingClearsTheSelectionInOneStep)
{
    Click(ScreenOf(lone->GetPositionValue(true)));
    SetMainWindowTitle("lone (Test)");
    const uint32_t steps = History().GetStepCount();
    Click({100, 500});
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(History().GetStepCount(), steps + 1);
    EXPECT_EQ(LastLabel(), "Selection Change");
    EXPECT_STREQ(GetMainWindowTitle(), "Kestrav Editor");
    // With nothing selected a click on nothing changes nothing.
    Click({100, 500});
    EXPECT_EQ(History().GetStepCount(), steps + 1);
}

TEST_F(SelectTool, CtrlAndAltClicksAddAndRemoveOnlyWhatTheyCan)
{
    const D3DXVECTOR2 at = ScreenOf(lone->GetPositionValue(true));
    Click(at);
    const uint32_t steps = History().GetStepCount();
    // Already selected and alone under the cursor: nothing to add.
    Click(at, {KEY_LEFT_CTRL});
    EXPECT_EQ(Selected(), std::vector<RenderObject*>{lone});
    EXPECT_EQ(History().GetStepCount(), steps);

    for (int i = 0; i < 40; ++i) Tick(0, 0, false);
    Click(Centre(), {KEY_LEFT_CTRL});
    EXPECT_EQ(Selected(), (std::vector<RenderObject*>{lone, front}));
    EXPECT_EQ(LastLabel(), "Selection Add");
    Click(at, {KEY_LEFT_ALT});
    EXPECT_EQ(Selected(), std::vector<RenderObject*>{front});
    EXPECT_EQ(LastLabel(), "Selection Remove");
}

TEST_F(SelectTool, ADoubleClickOnTheSelectionTakesItsHierarchyInOneStep)
{
    WatchedNode* child = Add("child", {0, 5, 0});
    WatchedNode* grandchild = Add("grandchild", {0, 7, 0});
    AttachToParent(lone, child);
    AttachToParent(child, grandchild);
    const D3DXVECTOR2 at = ScreenOf(lone->GetPositionValue(true));
    Click(at);
    const uint32_t steps = History().GetStepCount();
    Click(at);
    EXPECT_EQ(Selected(), (std::vector<RenderObject*>{lone, child, grandchild}));
    EXPECT_EQ(History().GetStepCount(), steps + 1);
    EXPECT_EQ(LastLabel(), "Select Hierarchy");
}

TEST_F(SelectTool, ARubberBandSelectsWhatItTouchesAndThePivotFollows)
{
    Add("far", {0, 6, 0});
    // From above left of the pair to below right of the lone object.
    const D3DXVECTOR2 from = ScreenOf({-1, 1, 0}), to = ScreenOf({3.5f, -1, 0});
    Tick(int(from.x), int(from.y), true);
    EXPECT_TRUE(editor->IsRubberBandActive());
    Tick(int(to.x), int(to.y), true);
    Tick(int(to.x), int(to.y), false);
    EXPECT_FALSE(editor->IsRubberBandActive());
    EXPECT_EQ(Selected(), (std::vector<RenderObject*>{front, back, lone}));
    EXPECT_EQ(LastLabel(), "Selection Change");
    EXPECT_STREQ(GetMainWindowTitle(), "3 objects selected");
    const D3DXVECTOR3 mean = (D3DXVECTOR3(0, 0, 0) + D3DXVECTOR3(0, 0, 3) + D3DXVECTOR3(2.5f, 0, 0)) / 3.0f;
    EXPECT_EQ(editor->Selection().GetPivot(), mean);
}

TEST_F(SelectTool, HiddenObjectsAndDragsFromAGizmoHandleSelectNothing)
{
    front->SetVisible(false);
    lone->SetVisible(false);
    Click(ScreenOf(lone->GetPositionValue(true)));
    EXPECT_TRUE(Selected().empty());
    Click(Centre());
    EXPECT_EQ(Selected(), std::vector<RenderObject*>{back});
    const D3DXVECTOR2 from = ScreenOf({-1, 1, 0}), to = ScreenOf({3.5f, -1, 0});
    Tick(int(from.x), int(from.y), true);
    Tick(int(to.x), int(to.y), true);
    Tick(int(to.x), int(to.y), false);
    EXPECT_EQ(Selected(), std::vector<RenderObject*>{back});

    // A press on a handle of the gizmo belongs to the gizmo.
    front->SetVisible(true);
    const uint32_t steps = History().GetStepCount();
    editor->Gizmos().SetActiveHandle(1);
    Tick(int(from.x), int(from.y), true);
    EXPECT_FALSE(editor->IsRubberBandActive());
    Tick(int(to.x), int(to.y), true);
    Tick(int(to.x), int(to.y), false);
    Click(Centre());
    EXPECT_EQ(Selected(), std::vector<RenderObject*>{back});
    EXPECT_EQ(History().GetStepCount(), steps);
}

TEST_F(SelectTool, CtrlASelectsAllAndDeleteDeletesTheSelection)
{
    Tick(0, 0, false, {KEY_LEFT_CTRL, KEY_A});
    EXPECT_EQ(Selected(), (std::vector<RenderObject*>{front, back, lone}));
    EXPECT_EQ(LastLabel(), "Select All");
    Tick(0, 0, false);
    Tick(0, 0, false, {KEY_DELETE});
    EXPECT_EQ(GetScene()->GetOpaqueCount(), 0);
    EXPECT_EQ(LastLabel(), "Delete Selected");
}

}  // namespace
