// The transform, link, zoom and arc-rotate tools through pushed mouse and
// keyboard events: what moves and what stays, Shift's one copy, the right
// click's cancel, the undo steps they leave, and links without loops.
#include <cmath>

#include "tests/editor/GizmoFixture.h"
#include "editor/base/RefreshWorld.h"

namespace editortest {
namespace {

using Tools = GizmoTest;

D3DXVECTOR3 WorldOf(RenderObject* o)
{
    RefreshWorld(o);
    return o->GetPositionValue(true);
}

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The cursor over a, pressed, dragged by (dx, dy) pixels in steps, released.
void Drag(Tools& t, const D3DXVECTOR2& a, int dx, int dy, std::initializer_list<int> keys = {}, int steps = 4)
{
    t.Feed(a, 0, keys);
    t.Feed(a, kLeft, keys);
    for (int i = 1; i <= steps; ++i)
        t.Feed(int(std::lround(a.x)) + dx * i / steps, int(std::lround(a.y)) + dy * i / steps, kLeft, keys);
    t.Feed(int(std::lround(a.x)) + dx, int(std::lround(a.y)) + dy, 0, keys);
}

TEST_F(Tools, AnArrowOrASquareMovesOnlyAlongItsAxes)
{
    LightKV* a = AddLight("a", {0, 0, 0});
    editor->SetTool(kToolTranslate);
    Select({a});
    // The X arrow, dragged up and to the right: only x changes.
    PlaceCamera({0, 0, -10});
    Drag(*this, ScreenOf({1.0f, 0, 0}), 60, -80);
    const D3DXVECTOR3 p = WorldOf(a);
    EXPECT_GT(p.x, 0.3f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    ExpectNear(editor->Selection().GetPivot(), p);
    EXPECT_EQ(LastLabel(), "Translate");

    // The XZ square seen from above and aside: y stays.
    PlaceCamera({0, 0, 0}, QuaternionFromYawPitchRoll(0, 0.9f, 0));
    camera->SetPosition(p - camera->GetLook() * 10.0f);
    camera->Update(0);
    const D3DXVECTOR2 square = ScreenOf(p + D3DXVECTOR3(0.2f, 0, 0.2f));
    Feed(square, 0);
    ASSERT_EQ(editor->Gizmos().GetActiveHandle(), kHandleXZ);
    Drag(*this, square, 50, -40);
    const D3DXVECTOR3 q = WorldOf(a);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_GT(VectorLength(q - p), 0.3f);
}

TEST_F(Tools, AChildOfASelectedParentMovesOnceWithIt)
{
    LightKV* parent = AddLight("parent", {0, 0, 0});
    LightKV* child = AddLight("child", {0, 1, 0});
    AttachToParent(parent, child);
    child->AddDirtyFlags(kDirtyParent);
    editor->SetTool(kToolTranslate);
    Select({parent, child});
    PlaceCamera({0, 0, -10});
    const D3DXVECTOR3 pivot = editor->Selection().GetPivot();
    Drag(*this, ScreenOf(pivot + D3DXVECTOR3(1.0f, 0, 0)), 80, 0);
    const float moved = WorldOf(parent).x;
    EXPECT_GT(moved, 0.3f);
    ExpectNear(child->GetPositionValue(false), {0, 1, 0});
    ExpectNear(WorldOf(child), {moved, 1, 0});
}

TEST_F(Tools, ADragParallelToItsPlaneMovesNothing)
{
    LightKV* a = AddLight("a", {0, 0, 0});
    editor->SetTool(kToolTranslate);
    Select({a});
    PlaceCamera({0, 0, -10});
    const D3DXVECTOR2 arrow = ScreenOf({1.0f, 0, 0});
    Feed(arrow, 0);
    ASSERT_EQ(editor->Gizmos().GetActiveHandle(), kHandleX);  // dragged on the plane z = 0
    Feed(arrow, kLeft);
    const D3DXVECTOR3 last = editor->GetDragLastPoint();
    // The camera turns to look along the plane while the button is held:
    // its pick lines through the middle row run parallel to it.
    PlaceCamera({0, 0, -10}, QuaternionFromYawPitchRoll(kHalfPi, 0, 0));
    Feed(400, 300, kLeft);
    Feed(400, 260, kLeft);
    Feed(450, 300, kLeft);
    EXPECT_TRUE(IsFinite(a->GetPositionValue(false)));
    ExpectNear(a->GetPositionValue(false), {0, 0, 0});
    ExpectNear(editor->GetDragLastPoint(), last);
    Feed(450, 300, 0);
    EXPECT_TRUE(IsFinite(editor->Selection().GetPivot()));
    ExpectNear(editor->Selection().GetPivot(), {0, 0, 0});
}

TEST_F(Tools, ARightClickDuringARotationPutsEverythingBack)
{
    LightKV* a = AddLight("a", {-1, 0, 0});
    LightKV* b = AddLight("b", {1, 0, 0});
    editor->SetTool(kToolRotate);
    Select({a, b});
    PlaceCamera({0, 0, -10});
    const size_t steps = History().GetStepCount();
    // The ring about Z faces the camera: grab it right of the pivot, pull up.
    const D3DXVECTOR2 ring = ScreenOf({1.05f, 0, 0});
    Feed(ring, 0);
    ASSERT_EQ(editor->Gizmos().GetActiveHandle(), kHandleZ);
    Feed(ring, kLeft);
    for (int i = 1; i <= 4; ++i) Feed(int(ring.x), int(ring.y) - 15 * i, kLeft);
    ASSERT_GT(VectorLength(WorldOf(a) - D3DXVECTOR3(-1, 0, 0)), 0.05f);
    Feed(int(ring.x), int(ring.y) - 60, kLeft | kRight);
    ExpectNear(WorldOf(a), {-1, 0, 0});
    ExpectNear(WorldOf(b), {1, 0, 0});
    EXPECT_TRUE(QuaternionIsIdentity(a->GetOrientationValue(false)));
    ExpectNear(editor->Selection().GetPivot(), {0, 0, 0});
    // The buttons read as up until released; nothing is recorded.
    Feed(int(ring.x), int(ring.y) - 80, kLeft | kRight);
    Feed(int(ring.x), int(ring.y) - 80, 0);
    ExpectNear(WorldOf(a), {-1, 0, 0});
    EXPECT_EQ(History().GetStepCount(), steps);
    EXPECT_EQ(editor->GetSavedPoseCount(), 0u);
}

TEST_F(Tools, AReleasedRotationIsOneStepUndoneAtOnce)
{
    LightKV* a = AddLight("a", {-1, 0, 0});
    LightKV* b = AddLight("b", {1, 0, 0});
    editor->SetTool(kToolRotate);
    Select({a, b});
    PlaceCamera({0, 0, -10});
    const size_t records = History().GetRecordCount(), steps = History().GetStepCount();
    const D3DXVECTOR2 ring = ScreenOf({1.05f, 0, 0});
    Drag(*this, ring, 0, -60);
    ASSERT_EQ(LastLabel(), "Rotate");
    EXPECT_GT(std::fabs(editor->Gizmos().GetRotateAngle()), 0.1f);
    // Two records of code 6, one per object, in the one step.
    const UndoStack& h = History();
    ASSERT_EQ(h.GetRecordCount(), records + 2);
    EXPECT_EQ(h.GetRecordCode(records), kUndoPose);
    EXPECT_EQ(h.GetRecordCode(records + 1), kUndoPose);
    EXPECT_EQ(h.GetRecord(records).step, h.GetRecord(records + 1).step);
    EXPECT_EQ(h.GetStepCount(), steps + 1);
    // Both turned about the pivot, kept apart.
    EXPECT_NEAR(VectorLength(WorldOf(a) - WorldOf(b)), 2.0f, 1e-4f);
    EXPECT_GT(std::fabs(WorldOf(b).y), 0.1f);
    History().Undo();
    ExpectNear(WorldOf(a), {-1, 0, 0});
    ExpectNear(WorldOf(b), {1, 0, 0});
    EXPECT_TRUE(QuaternionIsIdentity(b->GetOrientationValue(false)));
}

TEST_F(Tools, ShiftClonesOncePerDragAndTheOriginalsStay)
{
    LightKV* a = AddLight("a", {0, 0, 0});
    LightKV* b = AddLight("b", {0, 1, 0});
    editor->SetTool(kToolTranslate);
    Select({a, b});
    PlaceCamera({0, 0, -10});
    const int before = GetScene()->GetOpaqueCount();
    const D3DXVECTOR2 arrow = ScreenOf(editor->Selection().GetPivot() + D3DXVECTOR3(1.0f, 0, 0));
    Feed(arrow, 0);
    Feed(arrow, kLeft, {KEY_LEFT_SHIFT});
    Feed(int(arrow.x) + 20, int(arrow.y), kLeft, {KEY_LEFT_SHIFT});
    // Shift let go and held again in the same drag: no second copy.
    Feed(int(arrow.x) + 40, int(arrow.y), kLeft);
    Feed(int(arrow.x) + 60, int(arrow.y), kLeft, {KEY_LEFT_SHIFT});
    Feed(int(arrow.x) + 60, int(arrow.y), 0);
    EXPECT_EQ(GetScene()->GetOpaqueCount(), before + 2);
    ExpectNear(WorldOf(a), {0, 0, 0});
    ExpectNear(WorldOf(b), {0, 1, 0});
    ASSERT_EQ(editor->Selection().GetSelectionCount(), 2);
    RenderObject* copyA = editor->Selection().GetSelectionList()[0];
    EXPECT_NE(copyA, a);
    EXPECT_GT(WorldOf(copyA).x, 0.2f);
    EXPECT_EQ(LastLabel(), "Translate");
    // The next drag with Shift makes copies again.
    Drag(*this, ScreenOf(editor->Selection().GetPivot() + D3DXVECTOR3(1.0f, 0, 0)), 30, 0, {KEY_LEFT_SHIFT});
    EXPECT_EQ(GetScene()->GetOpaqueCount(), before + 4);
}

TEST_F(Tools, ShiftOverObjectsThatCannotBeCopiedKeepsTheSelection)
{
    // Nodes of no kind the editor copies: the clone makes nothing, and the
    // drag goes on moving the selection.
    WatchedNode* node = Add("node", {0, 0, 0});
    editor->SetTool(kToolTranslate);
    Select({node});
    PlaceCamera({0, 0, -10});
    const size_t steps = History().GetStepCount();
    Drag(*this, ScreenOf({1.0f, 0, 0}), 60, 0, {KEY_LEFT_SHIFT});
    EXPECT_EQ(editor->Selection().GetSelectionList(), std::vector<RenderObject*>{node});
    EXPECT_GT(WorldOf(node).x, 0.2f);
    EXPECT_EQ(History().GetStepCount(), steps + 1);
    EXPECT_EQ(LastLabel(), "Translate");
}

// --- Link ---

TEST_F(Tools, LinkingAParentUnderItsChildDetachesTheChildFirst)
{
    PlaceCamera({0, 0, -10});
    WatchedNode* a = Add("A", {-2, 0, 0});
    WatchedNode* b = Add("B", {2, 0, 0});
    AttachToParent(a, b);
    b->SetPosition({4, 0, 0});  // local: world (2, 0, 0)
    b->AddDirtyFlags(kDirtyParent);
    ExpectNear(WorldOf(b), {2, 0, 0});
    editor->SetTool(kToolLink);
    // Press on A, release on B.
    Feed(ScreenOf({-2, 0, 0}), 0);
    Feed(ScreenOf({-2, 0, 0}), kLeft);
    EXPECT_TRUE(editor->IsLinkDragActive());
    Feed(ScreenOf({2, 0, 0}), kLeft);
    Feed(ScreenOf({2, 0, 0}), 0);
    EXPECT_FALSE(editor->IsLinkDragActive());
    EXPECT_EQ(LastLabel(), "Link Selected");
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(a->GetParent(), b);
    ExpectNear(WorldOf(a), {-2, 0, 0});
    ExpectNear(WorldOf(b), {2, 0, 0});
    EXPECT_EQ(editor->GetLinkTarget(), b);
    // One undo puts the old hierarchy back.
    History().Undo();
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), a);
    ExpectNear(WorldOf(b), {2, 0, 0});
}

// Another tool chosen in the middle of a drag: the drag is dropped, and the
// tools after it pick and band as if it never began.
TEST_F(Tools, AToolChosenMidDragLeavesNoDragBehind)
{
    PlaceCamera({0, 0, -10});
    WatchedNode* a = Add("A", {-2, 0, 0});
    WatchedNode* b = Add("B", {2, 0, 0});
    // A link drag from A, the select tool chosen before the release over B.
    editor->SetTool(kToolLink);
    Feed(ScreenOf({-2, 0, 0}), 0);
    Feed(ScreenOf({-2, 0, 0}), kLeft);
    ASSERT_TRUE(editor->IsLinkDragActive());
    editor->SetTool(kToolSelect);
    EXPECT_FALSE(editor->IsLinkDragActive());
    Feed(ScreenOf({2, 0, 0}), kLeft);
    Feed(ScreenOf({2, 0, 0}), 0);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), nullptr);
    // The select tool picks again.
    Feed(ScreenOf({2, 0, 0}), kLeft);
    Feed(ScreenOf({2, 0, 0}), 0);
    EXPECT_EQ(editor->Selection().GetSelectionList(), std::vector<RenderObject*>{b});

    // A rubber band being dragged when a tool that does not pick is chosen:
    // the band goes, and with it the menu bar's wait for it.
    const D3DXVECTOR2 from = ScreenOf({-4, 2, 0}), to = ScreenOf({0, -2, 0});
    Feed(from, kLeft);
    Feed(to, kLeft);
    ASSERT_TRUE(editor->IsRubberBandActive());
    editor->SetTool(kToolZoom);
    EXPECT_FALSE(editor->IsRubberBandActive());
    Feed(to, 0);
    editor->SetTool(kToolSelect);
    Feed(to, 0);
    EXPECT_FALSE(editor->IsRubberBandActive());
    EXPECT_EQ(editor->Selection().GetSelectionList(), std::vector<RenderObject*>{b});
}

TEST_F(Tools, ALinkThatWouldMakeALoopIsRefused)
{
    PlaceCamera({0, 0, -10});
    WatchedNode* a = Add("A", {-2, 0, 0});
    WatchedNode* b = Add("B", {0, 0, 0});
    WatchedNode* c = Add("C", {2, 0, 0});
    AttachToParent(a, b);
    AttachToParent(b, c);
    b->SetPosition({2, 0, 0});
    c->SetPosition({2, 0, 0});
    b->AddDirtyFlags(kDirtyParent);
    c->AddDirtyFlags(kDirtyParent);
    ExpectNear(WorldOf(c), {2, 0, 0});
    editor->SetTool(kToolLink);
    const size_t steps = History().GetStepCount();
    Select({a});
    Feed(ScreenOf({-2, 0, 0}), 0);
    Feed(ScreenOf({-2, 0, 0}), kLeft);
    Feed(ScreenOf({2, 0, 0}), 0);
    EXPECT_EQ(editor->GetStatusText(), "Cannot link: would create dependency loop");
    EXPECT_EQ(a->GetParent(), nullptr);
    ExpectNear(WorldOf(a), {-2, 0, 0});
    EXPECT_EQ(History().GetStepCount(), steps);

    // Released over empty space: nothing changes, no step.
    Feed(ScreenOf({-2, 0, 0}), kLeft);
    Feed(ScreenOf({0, 3, 0}), 0);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(History().GetStepCount(), steps);
    EXPECT_FALSE(editor->IsLinkDragActive());
}

TEST_F(Tools, DroppedLinkStepsFreeNothingOfTheScene)
{
    // More link steps than the history keeps: the oldest go, and with them
    // their records naming live parents, which must stay in the scene.
    PlaceCamera({0, 0, -10});
    WatchedNode* a = Add("A", {-2, 0, 0});
    WatchedNode* b = Add("B", {2, 0, 0});
    editor->SetTool(kToolLink);
    for (uint32_t i = 0; i < History().GetMaxSteps() + 4; ++i) {
        const bool even = i % 2 == 0;
        const D3DXVECTOR3 from = even ? D3DXVECTOR3(-2, 0, 0) : D3DXVECTOR3(2, 0, 0);
        const D3DXVECTOR3 to = even ? D3DXVECTOR3(2, 0, 0) : D3DXVECTOR3(-2, 0, 0);
        Feed(ScreenOf(from), kLeft);
        Feed(ScreenOf(to), 0);
        ASSERT_EQ(LastLabel(), "Link Selected");
    }
    History().Clear();
    EXPECT_TRUE(WatchedNode::IsAlive(a));
    EXPECT_TRUE(WatchedNode::IsAlive(b));
    ExpectNear(WorldOf(a), {-2, 0, 0});
    ExpectNear(WorldOf(b), {2, 0, 0});
}

// --- Zoom and arc-rotate ---

TEST_F(Tools, TheZoomToolMovesTowardTheTargetOnAnUpwardDrag)
{
    PlaceCamera({0, 0, -10});
    host.orbitTarget = {0, 0, 0};
    editor->SetTool(kToolZoom);
    Feed(400, 300, 0);
    Feed(400, 300, kLeft);
    Feed(400, 250, kLeft);
    const float d = VectorLength(camera->GetPosition());
    EXPECT_LT(d, 10.0f);
    // navigationScale = 10 / 2.2; 50 pixels: 50 x 4.545 x 0.0025.
    EXPECT_NEAR(10.0f - d, 50.0f * (10.0f / 2.2f) * 0.0025f, 1e-3f);
    // Downward it backs off, by the scale of the new distance.
    Feed(400, 300, kLeft);
    EXPECT_NEAR(VectorLength(camera->GetPosition()), d + 50.0f * (d / 2.2f) * 0.0025f, 1e-3f);
}

TEST_F(Tools, TheArcRotateToolOrbitsByPixels)
{
    PlaceCamera({0, 0, -10});
    editor->SetTool(kToolArcRotate);
    Feed(400, 300, 0);
    Feed(400, 300, kLeft);
    Feed(500, 300, kLeft);
    // 100 pixels are half a radian about the target; the distance stays.
    EXPECT_NEAR(VectorLength(camera->GetPosition()), 10.0f, 1e-3f);
    EXPECT_NEAR(std::acos(std::clamp(VectorDot(VectorNormalize(-camera->GetPosition()), {0, 0, 1}), -1.0f, 1.0f)), 0.5f,
                1e-3f);
}

}  // namespace
}  // namespace editortest
