#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Math.h"
#include "scene/CameraNode.h"
#include "scene/CameraNodeList.h"

namespace {

// A camera node that logs its world-matrix updates.
class LoggedNode : public CameraNode {
public:
    LoggedNode(const char* name, std::vector<std::string>* log, const D3DXVECTOR3& p = {0, 0, 0})
        : CameraNode(nullptr, p, {0, 0, 0, 1}, 0.9f, name), nameLog(log)
    {}
    void UpdateWorldMatrix(D3DXMATRIX* out) override
    {
        CameraNode::UpdateWorldMatrix(out);
        if (!out && nameLog) nameLog->push_back(GetName());
    }

private:
    std::vector<std::string>* nameLog;
};

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// root (A (A1), B), every node made clean.
struct Tree {
    std::vector<std::string> log;
    LoggedNode root{"root", &log, {1, 0, 0}};
    LoggedNode a{"A", &log, {0, 2, 0}};
    LoggedNode a1{"A1", &log, {0, 0, 3}};
    LoggedNode b{"B", &log, {5, 0, 0}};
    Tree()
    {
        AttachToParent(&root, &a);
        AttachToParent(&a, &a1);
        AttachToParent(&root, &b);
        for (RenderObject* n : std::vector<RenderObject*>{&root, &a, &a1, &b}) n->Render(0);
        log.clear();
    }
};

}  // namespace

TEST(RenderObject, HierarchyIsDepthFirstParentsFirst)
{
    Tree t;
    std::vector<RenderObject*> order;
    t.root.GetHierarchy(order, true);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], &t.root);
    EXPECT_EQ(order[1], &t.a);
    EXPECT_EQ(order[2], &t.a1);
    EXPECT_EQ(order[3], &t.b);
}

TEST(RenderObject, MovingMarksEveryDescendantAndEqualValuesMarkNothing)
{
    Tree t;
    t.root.SetPosition({1, 0, 0});
    EXPECT_EQ(t.root.GetDirtyFlags(), 0u);
    EXPECT_EQ(t.a1.GetDirtyFlags(), 0u);

    t.root.SetPosition({2, 0, 0});
    EXPECT_EQ(t.root.GetDirtyFlags(), uint32_t(kDirtyPosition));
    EXPECT_EQ(t.a.GetDirtyFlags(), uint32_t(kDirtyParent));
    EXPECT_EQ(t.a1.GetDirtyFlags(), uint32_t(kDirtyParent));
    EXPECT_EQ(t.b.GetDirtyFlags(), uint32_t(kDirtyParent));

    t.a.SetOrientation(QuaternionFromYawPitchRoll(0.5f, 0, 0));
    EXPECT_EQ(t.a.GetDirtyFlags(), uint32_t(kDirtyParent | kDirtyOrientation));
}

TEST(RenderObject, WorldMatricesAreRebuiltFromTheTopmostDirtyAncestor)
{
    Tree t;
    t.root.SetPosition({10, 0, 0});
    t.a.SetPosition({0, 20, 0});
    // Still stale: nothing is recomputed until a node is drawn or asked.
    ExpectNear(t.a1.GetPositionValue(true), {1, 2, 3});

    t.a1.Render(0);
    EXPECT_EQ(t.log, (std::vector<std::string>{"root", "A", "A1"}));
    ExpectNear(t.a1.GetPositionValue(true), {10, 20, 3});
    EXPECT_EQ(t.root.GetDirtyFlags(), 0u);
    EXPECT_EQ(t.a.GetDirtyFlags(), 0u);
    EXPECT_EQ(t.a1.GetDirtyFlags(), 0u);
    // The sibling was marked by its parent's update and waits for its own draw.
    EXPECT_NE(t.b.GetDirtyFlags(), 0u);
    t.log.clear();
    t.b.Render(0);
    EXPECT_EQ(t.log, (std::vector<std::string>{"B"}));
    ExpectNear(t.b.GetPositionValue(true), {15, 0, 0});
}

// A move marks a subtree once; nodes made clean or added inside it since
// must still be reached by the next move above them.
TEST(RenderObject, MovesReachNodesCleanedOrAddedInsideAMarkedSubtree)
{
    Tree t;
    t.root.SetPosition({2, 0, 0});
    t.a.SetPosition({0, 4, 0});  // inside the marked subtree
    t.a1.Render(0);  // root, A and A1 clean again; B still marked
    LoggedNode late{"late", &t.log, {0, 0, 7}};
    late.Render(0);
    AttachToParent(&t.b, &late);  // a clean node under the marked B
    t.log.clear();

    t.root.SetPosition({3, 0, 0});
    for (RenderObject* n : std::vector<RenderObject*>{&t.a, &t.a1, &t.b, &late})
        EXPECT_EQ(n->GetDirtyFlags(), uint32_t(kDirtyParent)) << n->GetName();
    t.a1.Render(0);
    late.Render(0);
    ExpectNear(t.a1.GetPositionValue(true), {3, 4, 3});
    ExpectNear(late.GetPositionValue(true), {8, 0, 7});
    // Only the stale chain above each drawn node was rebuilt, once each.
    EXPECT_EQ(t.log, (std::vector<std::string>{"root", "A", "A1", "B", "late"}));
}

TEST(RenderObject, RotationOfAParentTurnsTheChild)
{
    Tree t;
    t.root.SetOrientation(QuaternionFromYawPitchRoll(kPi / 2, 0, 0));
    t.a1.Render(0);
    // (0, 2, 3) turned a quarter about Y (+Z toward +X), then moved by the root.
    ExpectNear(t.a1.GetPositionValue(true), {1 + 3, 2, 0});
}

TEST(RenderObject, OutMatrixLeavesTheNodeAsItWas)
{
    Tree t;
    const D3DXMATRIX before = t.root.GetWorldMatrix();
    t.root.SetPosition({4, 0, 0});

    D3DXMATRIX out;
    t.root.UpdateWorldMatrix(&out);
    EXPECT_EQ(t.root.GetWorldMatrix(), before);
    EXPECT_EQ(t.root.GetDirtyFlags(), uint32_t(kDirtyPosition));
    ExpectNear(MatrixGetTranslation(out), {4, 0, 0});
}

TEST(RenderObject, DeletingAParentKeepsChildrenWhereTheyWere)
{
    LoggedNode* root = new LoggedNode("root", nullptr, {1, 1, 1});
    root->SetOrientation(QuaternionFromYawPitchRoll(kPi / 2, 0, 0));
    LoggedNode child("child", nullptr, {0, 0, 2});
    AttachToParent(root, &child);
    child.Render(0);
    const D3DXVECTOR3 world = child.GetPositionValue(true);
    const D3DXQUATERNION turn = child.GetOrientationValue(true);
    delete root;
    EXPECT_EQ(child.GetParent(), nullptr);
    ExpectNear(child.GetPositionValue(false), world);
    EXPECT_NEAR(std::fabs(QuaternionDot(child.GetOrientationValue(false), turn)), 1.0f, 1e-5f);
    child.Render(0);
    ExpectNear(child.GetPositionValue(true), world);
}

TEST(RenderObject, CopiesOfAChildNeverPointAtAFreedParent)
{
    auto* parent = new LoggedNode("parent", nullptr, {3, 0, 0});
    LoggedNode child("child", nullptr, {0, 1, 0});
    AttachToParent(parent, &child);
    child.Render(0);

    CameraNode copy(child);
    // The copy hangs under the same parent and is listed there.
    EXPECT_EQ(copy.GetParent(), parent);
    EXPECT_EQ(parent->GetChildCount(), 2);
    copy.Render(0);
    EXPECT_NEAR(copy.GetPositionValue(true).x, 3.0f, 1e-5f);

    delete parent;
    EXPECT_EQ(copy.GetParent(), nullptr);
    EXPECT_EQ(child.GetParent(), nullptr);
    copy.SetPosition({9, 9, 9});  // would walk a freed parent's list
    copy.Render(0);
    EXPECT_NEAR(copy.GetPositionValue(true).x, 9.0f, 1e-5f);
}

TEST(RenderObject, ReattachingLeavesTheOldParentsList)
{
    LoggedNode first("first", nullptr), second("second", nullptr), child("child", nullptr);
    AttachToParent(&first, &child);
    AttachToParent(&second, &child);
    EXPECT_EQ(first.GetChildCount(), 0);
    EXPECT_EQ(second.GetChildCount(), 1);
}

// More children than a node keeps inside itself: order, removal, marking
// and detaching must treat them all alike.
TEST(RenderObject, ManyChildrenKeepTheirOrderThroughRemovalAndDetach)
{
    std::vector<std::string> log;
    auto* parent = new LoggedNode("parent", &log, {10, 0, 0});
    std::vector<std::unique_ptr<LoggedNode>> kids;
    for (int i = 0; i < 6; ++i) {
        kids.push_back(
            std::make_unique<LoggedNode>(("k" + std::to_string(i)).c_str(), &log, D3DXVECTOR3(0, float(i), 0)));
        AttachToParent(parent, kids.back().get());
    }
    kids[2]->RemoveFromParent();
    kids[0]->RemoveFromParent();
    ASSERT_EQ(parent->GetChildCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(parent->GetChild(i), kids[size_t(i < 1 ? 1 : i + 2)].get()) << i;

    parent->Render(0);
    for (auto& k : kids) k->Render(0);
    parent->SetPosition({20, 0, 0});
    for (int i : {1, 3, 4, 5}) EXPECT_EQ(kids[size_t(i)]->GetDirtyFlags(), uint32_t(kDirtyParent)) << i;
    EXPECT_EQ(kids[0]->GetDirtyFlags(), 0u);

    parent->Render(0);
    kids[5]->Render(0);
    delete parent;
    for (int i : {1, 3, 4, 5}) EXPECT_EQ(kids[size_t(i)]->GetParent(), nullptr) << i;
    ExpectNear(kids[5]->GetPositionValue(false), {20, 5, 0});
}

TEST(RenderObject, BoxPickReportsWhereTheRayLeavesTheBox)
{
    LoggedNode node("node", nullptr, {10, 0, 0});
    node.Render(0);
    D3DXVECTOR3 hit(7, 7, 7);
    ASSERT_TRUE(node.Intersect({10, 0, -5}, {0, 0, 1}, true, &hit));
    ExpectNear(hit, {10, 0, 0.5f});
    // From inside, the ray also finds the far side.
    ASSERT_TRUE(node.Intersect({10, 0, 0}, {1, 0, 0}, false, &hit));
    ExpectNear(hit, {10.5f, 0, 0});

    D3DXVECTOR3 untouched(7, 7, 7);
    EXPECT_FALSE(node.Intersect({0, 0, -5}, {0, 0, 1}, true, &untouched));
    ExpectNear(untouched, {7, 7, 7});
    EXPECT_FALSE(node.Intersect({10, 0, -5}, {0, 0, -1}, true, &untouched));
}

class CameraNodeListTest : public ::testing::Test {
protected:
    void SetUp() override { g_CameraNodeList = &list; }
    void TearDown() override { g_CameraNodeList = nullptr; }
    CameraNodeList list;
};

TEST_F(CameraNodeListTest, ClonesTakeTheLowestFreeIndex)
{
    CameraNode original(nullptr, {0, 0, 0}, {0, 0, 0, 1}, 0.9f, "Camera01");
    EXPECT_EQ(original.GetCloneIndex(), 0);
    auto c1 = std::make_unique<CameraNode>(original);
    auto c2 = std::make_unique<CameraNode>(original);
    auto c3 = std::make_unique<CameraNode>(original);
    EXPECT_EQ(c1->GetCloneIndex(), 1);
    EXPECT_EQ(c2->GetCloneIndex(), 2);
    EXPECT_EQ(c3->GetCloneIndex(), 3);
    c2.reset();
    CameraNode gap(original);
    EXPECT_EQ(gap.GetCloneIndex(), 2);
    CameraNode next(original);
    EXPECT_EQ(next.GetCloneIndex(), 4);

    // A node of another asset counts from 0 on its own.
    CameraNode other(nullptr, {0, 0, 0}, {0, 0, 0, 1}, 0.9f, "Camera01");
    CameraNode otherClone(other);
    EXPECT_EQ(otherClone.GetCloneIndex(), 1);
}

TEST_F(CameraNodeListTest, LookupsAndDeleteAll)
{
    new CameraNode(nullptr, {5, 0, 0}, {0, 0, 0, 1}, 0.9f, "Camera01");
    auto* near = new CameraNode(nullptr, {1, 0, 0}, {0, 0, 0, 1}, 0.7f, "Intro");
    new CameraNode(*near);
    EXPECT_EQ(list.FindByName("intro"), near);
    EXPECT_EQ(list.FindByName("camera02"), nullptr);
    EXPECT_EQ(list.FindNearest({0, 0, 0}), near);
    EXPECT_EQ(list.GetCount(), 3);
    // Every node deleted once (the sanitizers see a double delete or a leak).
    list.DeleteAll();
    EXPECT_EQ(list.GetCount(), 0);
}
