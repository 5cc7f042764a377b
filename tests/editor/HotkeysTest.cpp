// The editor's key and mouse map as sequences of pushed input: which
// combination wins, what a focused text box or Ctrl holds back, the right
// click's three meanings, and the camera moves of the middle button and the
// wheel.
#include <cmath>

#include "tests/editor/GizmoFixture.h"
#include "ui/UIForm.h"

namespace editortest {
namespace {

// A quad menu that records what the editor asks of it.
struct RecordingQuadMenu : QuadMenuControl {
    bool open = false;
    int opens = 0;
    D3DXVECTOR2 at{0, 0};
    bool IsOpen() const override { return open; }
    void Open(float x, float y) override
    {
        ++opens;
        at = {x, y};
    }
    void RefreshItems(bool show) override { open = show; }
};

class Hotkeys : public GizmoTest {
public:
    void SetUp() override
    {
        GizmoTest::SetUp();
        PlaceCamera({0, 0, -10});
        editor->SetQuadMenu(&menu);
    }
    void TearDown() override
    {
        editor->SetQuadMenu(nullptr);
        GizmoTest::TearDown();
    }
    // A key pressed and released with the cursor at rest.
    void Press(std::initializer_list<int> keys)
    {
        Feed(400, 300, 0, keys);
        Feed(400, 300, 0);
    }
    RecordingQuadMenu menu;
};

TEST_F(Hotkeys, CtrlZUndoesWithoutFramingAndZAloneFrames)
{
    WatchedNode* node = Add("node", {5, 0, 0});
    Select({node});
    editor->HideSelected(false);
    ASSERT_FALSE(node->IsVisible());
    const D3DXVECTOR3 eye = camera->GetPosition();
    Press({KEY_LEFT_CTRL, KEY_Z});
    EXPECT_TRUE(node->IsVisible());
    EXPECT_EQ(camera->GetPosition(), eye);
    EXPECT_EQ(History().GetPosition(), 0u);
    Press({KEY_Z});
    EXPECT_NE(camera->GetPosition(), eye);
    EXPECT_EQ(host.orbitTarget, editor->Selection().GetPivot());
}

TEST_F(Hotkeys, ViewKeysWaitForNoTextFocusAndNoCtrl)
{
    struct Case {
        int key;
        int view;
    };
    const Case cases[] = {{KEY_T, kViewTop}, {KEY_L, kViewLeft}, {KEY_F, kViewFront}, {KEY_P, kViewPerspective}};
    UIForm* tools = editor->GetEditorForm(kFormTools);
    ASSERT_NE(tools, nullptr);
    for (const Case& c : cases) {
        host.view = c.view == kViewPerspective ? kViewTop : kViewPerspective;
        const int before = host.view;
        Press({KEY_LEFT_CTRL, c.key});
        EXPECT_EQ(host.view, before) << c.key;
        g_UIFormManager->SetActiveForm(tools);
        tools->SetFocus(tools->FindControl("tbParamX"));
        ASSERT_TRUE(g_UIFormManager->IsTextBoxFocused());
        Press({c.key});
        EXPECT_EQ(host.view, before) << c.key;
        tools->SetFocus(nullptr);
        Press({c.key});
        EXPECT_EQ(host.view, c.view) << c.key;
    }
}

TEST_F(Hotkeys, TheRightClickCancelsADragOpensTheMenuOrLeavesWalkThrough)
{
    LightKV* light = AddLight("lamp", {0, 0, 0});
    editor->SetTool(kToolTranslate);
    Select({light});
    // During a translate drag: the drag is cancelled, no menu opens.
    const D3DXVECTOR2 arrow = ScreenOf({1.0f, 0, 0});
    Feed(arrow, 0);
    Feed(arrow, kLeft);
    Feed(int(arrow.x) + 40, int(arrow.y), kLeft);
    ASSERT_GT(light->GetPositionValue(false).x, 0.1f);
    Feed(int(arrow.x) + 40, int(arrow.y), kLeft | kRight);
    EXPECT_EQ(menu.opens, 0);
    EXPECT_EQ(light->GetPositionValue(false), D3DXVECTOR3(0, 0, 0));
    Feed(int(arrow.x) + 40, int(arrow.y), 0);

    // Elsewhere it opens the menu at the cursor, closes it, and opens it again.
    Feed(100, 120, kRight);
    Feed(100, 120, 0);
    EXPECT_EQ(menu.opens, 1);
    EXPECT_TRUE(menu.open);
    EXPECT_EQ(menu.at, D3DXVECTOR2(100, 120));
    Feed(150, 160, kRight);
    Feed(150, 160, 0);
    EXPECT_FALSE(menu.open);
    Feed(200, 220, kRight);
    Feed(200, 220, 0);
    EXPECT_EQ(menu.opens, 2);
    EXPECT_EQ(menu.at, D3DXVECTOR2(200, 220));
    menu.open = false;

    // In walk-through Q, W and E keep the tool; the right click returns to select.
    editor->SetTool(kToolWalkThrough);
    for (int key : {KEY_Q, KEY_W, KEY_E}) {
        Press({key});
        EXPECT_EQ(editor->GetTool(), kToolWalkThrough);
    }
    Feed(300, 300, kRight);
    Feed(300, 300, 0);
    EXPECT_EQ(editor->GetTool(), kToolSelect);
    EXPECT_EQ(menu.opens, 2);
    // Outside walk-through the keys pick the tools.
    Press({KEY_W});
    EXPECT_EQ(editor->GetTool(), kToolTranslate);
    Press({KEY_E});
    EXPECT_EQ(editor->GetTool(), kToolRotate);
}

TEST_F(Hotkeys, AfterQOverARingADragBandsWithTheSelectTool)
{
    LightKV* light = AddLight("lamp", {0, 0, 0});
    editor->SetTool(kToolRotate);
    Select({light});
    const D3DXVECTOR2 ring = ScreenOf({1.05f, 0, 0});
    Feed(ring, 0);
    ASSERT_EQ(editor->Gizmos().GetActiveHandle(), kHandleZ);
    Press({KEY_Q});
    ASSERT_EQ(editor->GetTool(), kToolSelect);
    Feed(100, 100, 0);
    Feed(100, 100, kLeft);
    Feed(200, 200, kLeft);
    EXPECT_TRUE(editor->IsRubberBandActive());
    Feed(200, 200, 0);
}

TEST_F(Hotkeys, TheWheelZoomsUnlessSIsHeld)
{
    const D3DXVECTOR3 eye = camera->GetPosition();
    Feed(400, 300, 0, {KEY_S}, 120);
    EXPECT_EQ(camera->GetPosition(), eye);
    Feed(400, 300, 0, {KEY_A}, 120);
    EXPECT_EQ(camera->GetPosition(), eye);
    Feed(400, 300, 0, {}, 120);
    // 120 x (10 / 2.2) x 0.0025 toward the target.
    EXPECT_NEAR(VectorLength(camera->GetPosition()), 10.0f - 120.0f * (10.0f / 2.2f) * 0.0025f, 1e-3f);
}

TEST_F(Hotkeys, F5StartsATestOnlyWhilePhysicsIsStill)
{
    host.physicsRunning = true;
    Press({KEY_F5});
    EXPECT_EQ(host.testsEntered, 0);
    host.physicsRunning = false;
    Press({KEY_F5});
    EXPECT_EQ(host.testsEntered, 1);
}

TEST_F(Hotkeys, PanningTheTopViewMovesTheCameraByHalfTheCursorsWorldDistance)
{
    host.view = kViewTop;
    const float width = 40.0f, height = 30.0f;
    camera->SetOrthographic({0, 50, 0}, 0, width, height);
    camera->Update(0);
    const D3DXVECTOR3 eye = camera->GetPosition();
    Feed(300, 300, 0);
    Feed(300, 300, kMiddle);
    Feed(400, 300, kMiddle);
    Feed(400, 300, 0);
    // 100 pixels of an 800-pixel window showing 40 units: 5 units under the
    // cursor, half of it for the camera, against the drag.
    const D3DXVECTOR3 moved = camera->GetPosition() - eye;
    EXPECT_NEAR(moved.x, -2.5f, 1e-3f);
    EXPECT_NEAR(moved.y, 0.0f, 1e-4f);
    EXPECT_NEAR(moved.z, 0.0f, 1e-4f);
    EXPECT_NEAR(host.orbitTarget.x, -2.5f, 1e-3f);

    // Alt with the middle button orbits nothing in an orthographic view.
    const D3DXVECTOR3 at = camera->GetPosition();
    Feed(400, 300, kMiddle, {KEY_LEFT_ALT});
    Feed(450, 300, kMiddle, {KEY_LEFT_ALT});
    EXPECT_EQ(camera->GetPosition(), at);
}

}  // namespace
}  // namespace editortest
