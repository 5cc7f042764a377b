/*
 * Checks the physics world through its public calls: the pair-callback table, how contact
 * callbacks are asked and what they may do inside a step, the step-end handler, and body, joint,
 * mass and sensor behaviour during simulation. The contact callbacks are free functions with ODE's
 * callback shape, so they reach the test through globals: g_calls collects one record per question
 * asked, g_fixture lets a callback make or delete nodes, and g_spawned limits spawning to once.
 * PhysicsContactTest sets g_fixture and clears g_calls before each test and drops the pointer
 * before the base fixture tears the world down. Most tests build bodies with the fixture, turn the
 * simulation on, step, and read positions, velocities, lists or contact records back.
 */
#include <cmath>
#include <string>

#include "PhysicsFixture.h"
#include "core/Math.h"
#include "physics/OdeSupport.h"
#include "platform/Paths.h"
#include "platform/ScratchHeap.h"
#include "scene/CameraKV.h"
#include "scene/RenderObject.h"
#include "tests/scene/TestSceneHost.h"

namespace {

using PhysicsWorldTest = PhysicsFixture;

// One record per callback question: the two objects in the order they were passed, and the first
// geom of the contact. The tests compare the two to prove that argument order follows geom order.
struct Call {
    PhysicsObject* first;
    PhysicsObject* second;
    dGeomID g1;
};
// Cleared by PhysicsContactTest::SetUp and by some tests between cases. Each callback below pushes
// before it decides, so the size counts how many contacts were asked about.
std::vector<Call> g_calls;
// Points at the running PhysicsContactTest only between its SetUp and TearDown. Callbacks that
// make or delete nodes dereference it, so they must only run inside that fixture.
PhysicsFixture* g_fixture = nullptr;

// Returning false refuses the contact, so the two bodies pass through each other unchanged.
bool RecordAndRefuse(PhysicsObject* a, PhysicsObject* b, dContact& c)
{
    g_calls.push_back({a, b, c.geom.g1});
    return false;
}
// The default surface's answer decides, so accepted contacts push the bodies apart.
bool RecordAndAccept(PhysicsObject* a, PhysicsObject* b, dContact& c)
{
    g_calls.push_back({a, b, c.geom.g1});
    return DefaultContactSurface(a, b, c);
}
// As the game does with an entity hit: its mesh node goes, with its object.
bool DeleteBothAndRefuse(PhysicsObject* a, PhysicsObject* b, dContact& c)
{
    g_calls.push_back({a, b, c.geom.g1});
    // DeleteNode resets the owning unique_ptr, so both nodes and their objects are destroyed while
    // the step is still colliding. The world must cope with that in the same step.
    g_fixture->DeleteNode(a->GetOwner());
    g_fixture->DeleteNode(b->GetOwner());
    return false;
}

// As the game does when a hit spawns debris: a new body inside the step.
PhysicsObject* g_spawned = nullptr;
// Only the first call makes a body; later contacts in the same or later steps just record. The
// body is placed at (20, 0, 0), away from everything else, so it adds no contacts of its own.
bool SpawnAndRefuse(PhysicsObject* a, PhysicsObject* b, dContact& c)
{
    g_calls.push_back({a, b, c.geom.g1});
    if (!g_spawned) {
        MeshKV* node = g_fixture->MakeNode(kBodyDynamic, kGeomSphere, {0.5f, 0, 0}, {20, 0, 0});
        PhysicsObject::BuildHierarchy(node, true);
        g_spawned = node->GetPhysicsObject();
    }
    return false;
}

}  // namespace

// Base SetUp runs first so the world exists before callbacks can be registered. TearDown clears
// g_fixture before the base fixture deletes the nodes and world.
class PhysicsContactTest : public PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        g_calls.clear();
        g_fixture = this;
    }
    void TearDown() override
    {
        g_fixture = nullptr;
        PhysicsFixture::TearDown();
    }
};

// Pair keys are unordered, and removal keeps the table compact: (5, 3) then (3, 5) share index 0
// and (1, 2) takes index 1. Removing (3, 5) moves (1, 2) down to index 0.
TEST_F(PhysicsWorldTest, PairTableFindsEitherOrderAndKeepsOneEntryPerPair)
{
    int index = -1;
    PhysicsWorld::SetPairCallback(5, 3, NoContact);
    PhysicsWorld::SetPairCallback(3, 5, DefaultContactSurface);  // replaces
    PhysicsWorld::SetPairCallback(1, 2, NoContact);
    ASSERT_TRUE(PhysicsWorld::FindPairCallback(3, 5, &index));
    EXPECT_EQ(index, 0);
    ASSERT_TRUE(PhysicsWorld::FindPairCallback(2, 1, &index));
    EXPECT_EQ(index, 1);
    PhysicsWorld::SetPairCallback(7, 8, nullptr);  // not there: nothing changes
    PhysicsWorld::SetPairCallback(3, 5, nullptr);
    EXPECT_FALSE(PhysicsWorld::FindPairCallback(5, 3, &index));
    ASSERT_TRUE(PhysicsWorld::FindPairCallback(1, 2, &index));
    EXPECT_EQ(index, 0);
}

// Two spheres flying at each other; the pair (5, 3) decides their contacts.
TEST_F(PhysicsContactTest, ThePairCallbackDecidesInGeomOrderAndOnlyAcceptedContactsPush)
{
    // With NoContact nothing is recorded, so the order checks below are skipped for that case.
    struct Case {
        ContactCallback callback;
        bool bounces;
    } cases[] = {{RecordAndRefuse, false}, {RecordAndAccept, true}, {NoContact, false}};
    for (const Case& c : cases) {
        g_calls.clear();
        PhysicsWorld::SetPairCallback(5, 3, c.callback);
        // The spheres are in categories 3 and 5, but the callback is registered as (5, 3). The
        // match therefore comes only from the table's unordered lookup. They start 2 apart and
        // touch once their centres are 1 apart.
        PhysicsObject* a = MakeSphere(kBodyDynamic, 0.5f, {-1, 0, 0}, 3);
        PhysicsObject* b = MakeSphere(kBodyDynamic, 0.5f, {1, 0, 0}, 5);
        a->SetLinearVelocity({2, 0, 0});
        b->SetLinearVelocity({-2, 0, 0});
        Steps(60);
        // A bounce reverses a's x velocity and keeps a left of -0.4, never past b.
        if (c.bounces) {
            EXPECT_LT(a->GetLinearVelocity().x, 0.0f);
            EXPECT_LT(a->GetPosition().x, -0.4f);
        } else {
            // Passed through each other untouched.
            EXPECT_FLOAT_EQ(a->GetLinearVelocity().x, 2.0f);
            // A position past 0.9 means a crossed over to b's side of the origin.
            EXPECT_GT(a->GetPosition().x, 0.9f);
        }
        if (c.callback != NoContact) {
            ASSERT_FALSE(g_calls.empty());
            for (const Call& call : g_calls) {
                // The objects come in the order of the colliding geoms.
                EXPECT_EQ(static_cast<PhysicsObject*>(dGeomGetData(call.g1)), call.first);
                EXPECT_TRUE((call.first == a && call.second == b) || (call.first == b && call.second == a));
            }
        }
        // Deleting both nodes after each case leaves the next case's spheres alone in the world.
        DeleteNode(a->GetOwner());
        DeleteNode(b->GetOwner());
    }
}

TEST_F(PhysicsContactTest, AnOwnCallbackDecidesBeforeThePairTable)
{
    PhysicsWorld::SetPairCallback(1, 2, RecordAndAccept);
    // The spheres overlap from the start (centres 0.5 apart, radii 0.5), so a single step yields
    // contacts.
    PhysicsObject* a = MakeSphere(kBodyDynamic, 0.5f, {0, 0, 0}, 1);
    PhysicsObject* b = MakeSphere(kBodyDynamic, 0.5f, {0.5f, 0, 0}, 2);
    b->SetContactCallback(RecordAndRefuse);
    Steps(1);
    ASSERT_FALSE(g_calls.empty());
    for (const Call& call : g_calls) EXPECT_EQ(call.first, b);  // always asked as the first
    // Refused contacts leave no contact record on either object.
    EXPECT_TRUE(a->GetContacts().empty());
}

// A contact callback that deletes the entities it decides, one of them a
// static triangle-mesh ground that a second sphere also touches.
TEST_F(PhysicsContactTest, ACallbackDeletingBothSidesLeavesTheStepClean)
{
    // The ground is category 1 and both spheres are category 2. Each sphere sits at y 0.25 with
    // radius 0.5, so both overlap the ground. The second, at x 3, is still inside the ground's
    // 5-unit reach.
    PhysicsWorld::SetPairCallback(1, 2, DeleteBothAndRefuse);
    MakeGround(1);
    MakeSphere(kBodyDynamic, 0.5f, {0, 0.25f, 0}, 2);
    MakeSphere(kBodyDynamic, 0.5f, {3, 0.25f, 0}, 2);
    World().Step(0, true);
    // Only one call is made: once the first callback deletes the ground, the second sphere's
    // contact with it is never asked about.
    EXPECT_EQ(g_calls.size(), 1u);
    // Deletions made inside the step have all been carried out by the time Step returns.
    EXPECT_FALSE(World().HasDeferred());
    std::vector<PhysicsObject*> left;
    World().CollectObjects(left);
    // Only the second sphere remains.
    EXPECT_EQ(left.size(), 1u);
    Steps(3);
    // With the ground gone, later steps raise no more questions.
    EXPECT_EQ(g_calls.size(), 1u);
}

// ODE forbids adding geoms to a space it is colliding: the body is made after the step.
TEST_F(PhysicsContactTest, ABodyMadeInsideACallbackIsBuiltAfterTheStep)
{
    // g_spawned is a global that outlives each test, so it is reset here or the callback would not
    // spawn.
    g_spawned = nullptr;
    // Both spheres are category 1, so the pair (1, 1) covers them, and they overlap from the
    // start.
    PhysicsWorld::SetPairCallback(1, 1, SpawnAndRefuse);
    MakeSphere(kBodyDynamic, 0.5f, {0, 0, 0}, 1);
    MakeSphere(kBodyDynamic, 0.5f, {0.5f, 0, 0}, 1);
    World().Step(0, true);
    ASSERT_NE(g_spawned, nullptr);
    // The spawned object got its ODE body when the step ended, not inside the callback.
    EXPECT_NE(g_spawned->GetBody(), nullptr);
    EXPECT_TRUE(World().IsFiled(g_spawned, kBodyDynamic));
    // Further steps check that the late-built body simulates with the rest.
    Steps(2);
}

// The game plays its contacts' deaths at the step's end: after every
// contact and the integration, while the step still defers what it makes
// and frees.
TEST_F(PhysicsContactTest, TheStepEndComesOnceAStepAfterItsContactsWhileTheStepStillDefers)
{
    PhysicsWorld::SetPairCallback(1, 2, RecordAndRefuse);
    MeshKV* ground = MakeGround(1);
    MeshKV* sphere = MakeSphere(kBodyDynamic, 0.5f, {0, 0.25f, 0}, 2)->GetOwner();
    // Handed to the handler as void*. The first call builds one body and deletes the sphere; every
    // call counts itself and notes how many contacts had been recorded by then.
    struct Seen {
        PhysicsContactTest* test;
        MeshKV* doomed;
        int ends = 0;
        size_t contactsSeen = 0;
        PhysicsObject* made = nullptr;
        bool builtAtOnce = true;
    } seen{this, sphere};
    World().SetStepEndHandler(
        [](void* user) {
            auto& s = *static_cast<Seen*>(user);
            ++s.ends;
            // The final check that this equals g_calls.size() shows that every contact of the step
            // came before its end.
            s.contactsSeen = g_calls.size();
            if (s.made) return;
            MeshKV* node = s.test->MakeNode(kBodyDynamic, kGeomSphere, {0.5f, 0, 0}, {20, 0, 0});
            PhysicsObject::BuildHierarchy(node, true);
            s.made = node->GetPhysicsObject();
            // Expected false: the step is still deferring, so the body gets built only after the
            // handler returns.
            s.builtAtOnce = s.made->GetBody() != nullptr;
            s.test->DeleteNode(s.doomed);
        },
        &seen);
    // Handlers are looked up by their user pointer.
    EXPECT_TRUE(World().HasStepEndHandler(&seen));
    World().Step(0, true);
    EXPECT_EQ(seen.ends, 1);
    EXPECT_EQ(seen.contactsSeen, g_calls.size());
    EXPECT_GE(g_calls.size(), 1u);
    ASSERT_NE(seen.made, nullptr);
    EXPECT_FALSE(seen.builtAtOnce);
    EXPECT_NE(seen.made->GetBody(), nullptr);
    EXPECT_FALSE(World().HasDeferred());
    // A step that does not run has no end; nor has a world without a handler.
    World().SetPaused(true);
    World().Step(0, true);
    World().SetPaused(false);
    World().Step(0, false);
    EXPECT_EQ(seen.ends, 1);
    // A null handler with the same user pointer removes the registration.
    World().SetStepEndHandler(nullptr, &seen);
    EXPECT_FALSE(World().HasStepEndHandler(&seen));
    World().Step(0, true);
    EXPECT_EQ(seen.ends, 1);
    (void)ground;
}

TEST_F(PhysicsContactTest, ContactRecordsForgetADeletedObject)
{
    // a is dynamic and b is static, and they overlap, so one step leaves a contact record on a
    // naming b.
    PhysicsWorld::SetPairCallback(1, 2, RecordAndAccept);
    PhysicsObject* a = MakeSphere(kBodyDynamic, 0.5f, {0, 0, 0}, 1);
    PhysicsObject* b = MakeSphere(kBodyStatic, 0.5f, {0.5f, 0, 0}, 2);
    World().Step(0, true);
    ASSERT_FALSE(a->GetContacts().empty());
    EXPECT_EQ(a->GetContacts()[0].other, b);
    DeleteNode(b->GetOwner());
    // Deleting b clears other in a's remaining records instead of leaving them pointing at the
    // freed object.
    for (const PhysicsContact& c : a->GetContacts()) EXPECT_EQ(c.other, nullptr);
}

// Two spheres flying at each other with no callback for their pair.
TEST_F(PhysicsContactTest, WithoutACallbackContactsAreDroppedUntilTheSimulationRuns)
{
    for (const bool simulation : {false, true}) {
        SCOPED_TRACE(simulation);
        // Gravity is off so only the x motion matters. Each case resets the simulation flag at its
        // end so the next starts from off.
        World().SetGravity(0);
        World().SetSimulation(simulation);
        PhysicsObject* a = MakeSphere(kBodyDynamic, 0.5f, {-1, 0, 0}, 3);
        PhysicsObject* b = MakeSphere(kBodyDynamic, 0.5f, {1, 0, 0}, 5);
        a->SetLinearVelocity({2, 0, 0});
        b->SetLinearVelocity({-2, 0, 0});
        bool touched = false;
        for (int i = 0; i < 60; ++i) {
            World().Step(0, true);
            touched = touched || !a->GetContacts().empty();
        }
        if (simulation) {
            // The default surface: both bounce back off each other.
            EXPECT_TRUE(touched);
            EXPECT_LT(a->GetLinearVelocity().x, 0.0f);
            EXPECT_GT(b->GetLinearVelocity().x, 0.0f);
        } else {
            EXPECT_FALSE(touched);
            EXPECT_FLOAT_EQ(a->GetLinearVelocity().x, 2.0f);
            EXPECT_GT(a->GetPosition().x, 0.9f);
        }
        World().SetSimulation(false);
        DeleteNode(a->GetOwner());
        DeleteNode(b->GetOwner());
    }
}

TEST_F(PhysicsWorldTest, ABodyOutOfSyncSimulatesWhileItsNodeStaysWhereTheGamePutsIt)
{
    PhysicsObject* synced = MakeSphere(kBodyDynamic, 0.5f, {0, 0, 0});
    PhysicsObject* loose = MakeSphere(kBodyDynamic, 0.5f, {5, 0, 0});
    // With sync off, the body simulates but its node is not written from it. Moving the node up to
    // y 3 does not lift the body, which still falls below 0.
    loose->GetBodyInfo()->sync = false;
    World().SetSimulation(true);
    loose->GetOwner()->SetPosition({5, 3, 0});
    Steps(10);
    EXPECT_LT(synced->GetOwner()->GetPositionValue(false).y, 0.0f);
    EXPECT_LT(loose->GetPosition().y, 0.0f);  // the body falls
    EXPECT_EQ(loose->GetOwner()->GetPositionValue(false), D3DXVECTOR3(5, 3, 0));
}

TEST_F(PhysicsWorldTest, APickFindsTheFirstDynamicNodeOnTheRayOnlyWhileAHostExists)
{
    MakeSphere(kBodyStatic, 0.5f, {0, 0, -5});
    MakeSphere(kBodyDynamic, 0.5f, {0, 0, 0});
    MakeSphere(kBodyDynamic, 0.5f, {5, 0, 0});
    D3DXPLANE plane{};
    // With no scene host, a pick returns -1 even though the ray crosses two dynamic spheres.
    EXPECT_EQ(World().PickDynamicObject({-10, 0, 0}, {1, 0, 0}, &plane), -1);  // no host

    TestSceneHost host;
    const ScopedSceneHost hosted(host);
    CameraKV camera(nullptr, 1.0f);
    camera.SetOrientation(QuaternionFromAngles({kPi / 2, 0, 0}));
    camera.Update(0);
    CameraKV* const mainCamera = g_CameraKV;
    // The pick's plane uses the global main camera, so it is swapped here and restored at the end
    // of the test.
    g_CameraKV = &camera;
    // Both lie on the ray: the first in the dynamic list wins.
    EXPECT_EQ(World().PickDynamicObject({-10, 0, 0}, {1, 0, 0}, &plane), 0);
    // The plane faces the main camera and passes through the node.
    const D3DXVECTOR3 look = camera.GetLook();
    EXPECT_NEAR(plane.a, -look.x, 1e-5f);
    EXPECT_NEAR(plane.c, -look.z, 1e-5f);
    // The plane's offset stays within the sphere's radius of the node at the origin.
    EXPECT_GE(plane.d, -0.5f);
    EXPECT_LE(plane.d, 0.5f);
    // A ray along +z at x 5 hits only the second dynamic sphere, index 1 in the dynamic list.
    EXPECT_EQ(World().PickDynamicObject({5, 0, -10}, {0, 0, 1}, nullptr), 1);
    EXPECT_EQ(World().PickDynamicObject({0, 0, -10}, {0, 0, -1}, nullptr), -1);  // the static one is not picked
    // A ray at y 10 passes above every sphere.
    EXPECT_EQ(World().PickDynamicObject({0, 10, -10}, {0, 0, 1}, nullptr), -1);
    g_CameraKV = mainCamera;
}

// An object's joints are made in order until one finds no body on either
// side; that one and all later ones make none.
TEST_F(PhysicsWorldTest, AJointWithNoBodyOnEitherSideStopsTheJointsAfterIt)
{
    struct Case {
        int firstChild, secondChild;
        int joints;
    };
    // Children: 0 static, 1 dynamic.
    for (const Case& c : {Case{0, 1, 0}, Case{1, 0, 1}, Case{1, 1, 2}}) {
        // Shows the pair as two digits, e.g. 10 for ball then wall.
        SCOPED_TRACE(c.firstChild * 10 + c.secondChild);
        MeshKV* post = MakeNode(kBodyStatic, kGeomBox, {0.2f, 0.2f, 0.2f}, {0, 0, 0});
        MeshKV* wall = MakeNode(kBodyStatic, kGeomBox, {0.2f, 0.2f, 0.2f}, {0, 2, 0});
        MeshKV* ball = MakeNode(kBodyDynamic, kGeomSphere, {0.2f, 0, 0}, {1, 0, 0});
        // Attach order fixes the child indices the joints use: wall 0, ball 1.
        AttachToParent(post, wall);
        AttachToParent(post, ball);
        for (int child : {c.firstChild, c.secondChild}) {
            JointInfo joint;
            joint.type = kJointBall;
            joint.childIndex = child;
            post->GetPhysicsObject()->AddJointInfo(joint);
        }
        PhysicsObject::BuildHierarchy(post, true);
        // Joints are counted once simulation is on; the hinge test below finds none after it is
        // turned off.
        World().SetSimulation(true);
        PhysicsObject* p = post->GetPhysicsObject();
        ASSERT_EQ(p->GetJointCount(), c.joints);
        // A static side is none: each joint holds the ball alone.
        for (int i = 0; i < p->GetJointCount(); ++i) {
            EXPECT_EQ(dJointGetBody(p->GetJoint(i), 0), ball->GetPhysicsObject()->GetBody());
            EXPECT_EQ(dJointGetBody(p->GetJoint(i), 1), nullptr);
        }
        World().SetSimulation(false);
        // Children are deleted before the post that holds them.
        DeleteNode(ball);
        DeleteNode(wall);
        DeleteNode(post);
    }
}

TEST_F(PhysicsWorldTest, SimulationDetachesDynamicChildrenAndPutsThemBack)
{
    MeshKV* parent = MakeNode(kBodyStatic, kGeomBox, {1, 1, 1}, {10, 0, 0});
    MeshKV* child = MakeNode(kBodyDynamic, kGeomSphere, {0.25f, 0, 0}, {1, 0, 0});
    AttachToParent(parent, child);
    // The child's world matrix is refreshed after attaching, so the build sees its world position:
    // parent (10, 0, 0) plus local (1, 0, 0).
    child->UpdateWorldMatrix(nullptr);
    PhysicsObject::BuildHierarchy(parent, true);
    ASSERT_EQ(child->GetParent(), parent);

    World().SetSimulation(true);
    // The child is detached into the world at its world position, (11, 0, 0), on both node and
    // body.
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetPositionValue(false), D3DXVECTOR3(11, 0, 0));
    EXPECT_EQ(child->GetPhysicsObject()->GetPosition(), D3DXVECTOR3(11, 0, 0));
    Steps(10);
    EXPECT_LT(child->GetPositionValue(false).y, 0.0f);  // falls, copied to the node
    // The parent still lists the child while the child has no parent link.
    ASSERT_EQ(parent->GetChildCount(), 1);
    EXPECT_EQ(parent->GetChild(0), child);

    World().SetSimulation(false);
    EXPECT_EQ(child->GetParent(), parent);
    // Turning simulation off puts back the local position from before the simulation, not the
    // fallen one, and disables the body.
    EXPECT_EQ(child->GetPositionValue(false), D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(parent->GetChildCount(), 1);
    EXPECT_FALSE(child->GetPhysicsObject()->IsEnabled());
}

// Deleting either node while the child is detached leaves no record behind.
TEST_F(PhysicsWorldTest, DeletingDetachedNodesOrTheirParentsIsClean)
{
    for (bool parentFirst : {false, true}) {
        MeshKV* parent = MakeNode(kBodyStatic, kGeomBox, {1, 1, 1}, {10, 0, 0});
        MeshKV* child = MakeNode(kBodyDynamic, kGeomSphere, {0.25f, 0, 0}, {1, 0, 0});
        AttachToParent(parent, child);
        PhysicsObject::BuildHierarchy(parent, true);
        World().SetSimulation(true);
        // One record is kept per detached child, and it is what the deletes below must remove.
        ASSERT_EQ(World().GetDetached().size(), 1u);
        DeleteNode(parentFirst ? parent : child);
        EXPECT_TRUE(World().GetDetached().empty());
        if (!parentFirst) {
            // Deleting the child also takes it off its parent's child list.
            EXPECT_EQ(parent->GetChildCount(), 0);
        }
        World().SetSimulation(false);
        DeleteNode(parentFirst ? child : parent);
    }
}

// ODE never disables a body in mid-air: it must rest on something.
TEST_F(PhysicsWorldTest, ARestingBodyDisablesItselfAfterAboutTenSteps)
{
    MakeBody(kBodyStatic, kGeomBox, {10, 1, 10}, {0, -0.5f, 0});
    PhysicsObject* resting = MakeSphere(kBodyDynamic, 0.5f, {0, 0.5f, 0});
    // The rolling ball keeps moving and so stays enabled. The loop stops at 100 steps in case the
    // resting ball never disables.
    PhysicsObject* rolling = MakeSphere(kBodyDynamic, 0.5f, {3, 0.5f, 0});
    World().SetSimulation(true);
    rolling->SetLinearVelocity({1, 0, 0});
    int steps = 0;
    while (resting->IsEnabled() && steps < 100) {
        World().Step(0, true);
        ++steps;
    }
    EXPECT_GE(steps, 10);
    EXPECT_LE(steps, 20);
    EXPECT_TRUE(rolling->IsEnabled());
}

TEST_F(PhysicsWorldTest, AHingeWithStopsStaysInsideItsLimits)
{
    MeshKV* post = MakeNode(kBodyStatic, kGeomBox, {0.2f, 0.2f, 0.2f}, {0, 0, 0});
    MeshKV* door = MakeNode(kBodyDynamic, kGeomBox, {1, 0.2f, 0.2f}, {0.7f, 0, 0});
    AttachToParent(post, door);
    JointInfo hinge;
    hinge.type = kJointHinge;
    hinge.childIndex = 0;
    hinge.limits = true;
    hinge.lowStop = -0.3f;
    hinge.highStop = 0.3f;
    post->GetPhysicsObject()->AddJointInfo(hinge);
    // Gravity is off so only the applied torque turns the door. The torque pushes one way for 60
    // steps and back for 60.
    World().SetGravity(0);
    PhysicsObject::BuildHierarchy(post, true);
    World().SetSimulation(true);
    PhysicsObject* p = post->GetPhysicsObject();
    PhysicsObject* d = door->GetPhysicsObject();
    ASSERT_EQ(p->GetJointCount(), 1);
    dJointID joint = p->GetJoint(0);
    // A static side is none: the joint holds the door alone.
    EXPECT_EQ(dJointGetBody(joint, 0), d->GetBody());
    EXPECT_EQ(dJointGetBody(joint, 1), nullptr);
    float widest = 0;
    for (int i = 0; i < 120; ++i) {
        d->AddTorque({0, i < 60 ? 5.0f : -5.0f, 0});
        World().Step(0, true);
        const float angle = float(dJointGetHingeAngle(joint));
        widest = std::max(widest, std::fabs(angle));
        // 0.35 leaves room past the 0.3 stops for their softness. The widest check below shows the
        // door really reached them.
        ASSERT_LT(std::fabs(angle), 0.35f) << "step " << i;
    }
    EXPECT_GT(widest, 0.25f);
    World().SetSimulation(false);
    // Joints exist only while the simulation runs.
    EXPECT_EQ(p->GetJointCount(), 0);
}

// ODE stops the program on a hinge2 joint held by one body: none is made.
TEST_F(PhysicsWorldTest, AHinge2WithOneBodyIsLeftOut)
{
    MeshKV* post = MakeNode(kBodyStatic, kGeomBox, {0.2f, 0.2f, 0.2f}, {0, 0, 0});
    MeshKV* wheel = MakeNode(kBodyDynamic, kGeomSphere, {0.2f, 0, 0}, {1, 0, 0});
    AttachToParent(post, wheel);
    JointInfo hinge2;
    hinge2.type = kJointHinge2;
    hinge2.childIndex = 0;
    JointInfo hinge;
    hinge.type = kJointHinge;
    hinge.childIndex = 0;
    // A zero quaternion yields the axis checked below, y.
    hinge.orientation = {0, 0, 0, 0};  // a zero turn gives the unturned axis
    post->GetPhysicsObject()->AddJointInfo(hinge2);
    post->GetPhysicsObject()->AddJointInfo(hinge);
    PhysicsObject::BuildHierarchy(post, true);
    World().SetSimulation(true);
    // Unlike a joint with no body, the skipped hinge2 does not stop the joints after it: the hinge
    // is still made.
    ASSERT_EQ(post->GetPhysicsObject()->GetJointCount(), 1);
    dJointID joint = post->GetPhysicsObject()->GetJoint(0);
    ASSERT_EQ(dJointGetType(joint), dJointTypeHinge);
    dVector3 axis;
    dJointGetHingeAxis(joint, axis);
    EXPECT_NEAR(axis[1], 1.0, 1e-9);
    // Stepping with the remaining joint must run.
    Steps(2);
}

// ODE's tree colliders fail on meshes of one triangle each.
TEST_F(PhysicsWorldTest, LoneTrianglesCollideWithEachOther)
{
    auto triangle = std::make_shared<TriMeshData>();
    ASSERT_TRUE(triangle->Set({-1, 0, -1, -1, 0, 1, 1, 0, 1}, {0, 1, 2}));
    EXPECT_EQ(triangle->GetTriangleCount(), 1);
    // The static node at y 0 and the dynamic one at y 0.05 share the same triangle and tilt, so
    // they overlap. The steps pass only if colliding them runs.
    for (float y : {0.0f, 0.05f}) {
        MeshKV* node = MakeNode(y == 0 ? kBodyStatic : kBodyDynamic, kGeomTriMesh, {0, 0, 0}, {-0.3f, y, 0.2f});
        node->GetPhysicsObject()->GetGeomInfo(0)->triMesh = triangle;
        node->GetPhysicsObject()->SetGeomOrientation(0, {0.2f, 0, 0, 0.98f}, true);
        PhysicsObject::BuildHierarchy(node, true);
    }
    World().SetSimulation(true);
    Steps(3);
}

TEST_F(PhysicsWorldTest, ASphereSettlesOnAStaticTriangleMeshGround)
{
    // Category 0 uses the default handling. The ball drops from y 2 and, after 300 steps, rests
    // with its centre one radius above the ground.
    MakeGround(0);
    PhysicsObject* ball = MakeSphere(kBodyDynamic, 0.5f, {0.3f, 2, 0.2f});
    World().SetSimulation(true);
    Steps(300);
    EXPECT_NEAR(ball->GetPosition().y, 0.5f, 0.05f);
    EXPECT_NEAR(ball->GetOwner()->GetPositionValue(false).y, 0.5f, 0.05f);
}

// Nothing moves on a step that is paused, without a tick, or with a time
// scale of 0; otherwise a step lasts the time scale times 0.016667 s.
TEST_F(PhysicsWorldTest, StepLengthFollowsTheTimeScale)
{
    PhysicsObject* ball = MakeSphere(kBodyDynamic, 0.5f, {0, 0, 0});
    ball->SetLinearVelocity({1, 0, 0});
    const int messages = GetOdeMessageCount();
    // Zero and negative scales both give steps that move nothing.
    World().SetTimeScale(0);
    World().Step(0, true);
    World().SetTimeScale(-1);
    World().Step(0, true);
    World().SetTimeScale(0.5f);
    World().SetPaused(true);
    World().Step(0, true);
    World().SetPaused(false);
    World().Step(0, false);
    EXPECT_EQ(ball->GetPosition().x, 0.0f);
    World().Step(0, true);
    // At scale 0.5 one step lasts 0.5 × 0.016667 = 0.0083335 s, so at speed 1 the ball moves
    // exactly that far.
    EXPECT_NEAR(ball->GetPosition().x, 0.0083335f, 1e-8f);
    // None of these steps produced an ODE message.
    EXPECT_EQ(GetOdeMessageCount(), messages);
}

// A body the game poisoned, or one flown beyond the collision grid, stops
// instead of stopping the program.
TEST_F(PhysicsWorldTest, ALostBodyStopsAndTheOthersGoOn)
{
    PhysicsObject* poisoned = MakeSphere(kBodyDynamic, 0.5f, {0, 0, 0});
    PhysicsObject* far = MakeSphere(kBodyDynamic, 0.5f, {3e8f, 0, 0});
    PhysicsObject* fine = MakeSphere(kBodyDynamic, 0.5f, {5, 0, 0});
    // A NaN angular velocity, and a body 3e8 units out, both stop within three steps without any
    // ODE message, while the fine ball keeps moving.
    poisoned->SetAngularVelocity({std::nanf(""), 0, 0});
    fine->SetLinearVelocity({1, 0, 0});
    const int messages = GetOdeMessageCount();
    Steps(3);
    EXPECT_FALSE(poisoned->IsEnabled());
    EXPECT_FALSE(far->IsEnabled());
    EXPECT_GT(fine->GetPosition().x, 5.0f);
    EXPECT_EQ(GetOdeMessageCount(), messages);
}

// A fault ODE raises inside the broad phase's scratch scope is logged as the
// fault and unwinds to the caller; the scope it leaves says nothing of
// blocks outliving it, for the exception's own text is made on the heap.
TEST_F(PhysicsWorldTest, AFaultInsideTheBroadPhaseIsLoggedAsTheFaultAlone)
{
    const int messages = GetOdeMessageCount();
    testing::internal::CaptureStderr();
    bool caught = false;
    try {
        // The scope is destroyed while the exception unwinds, and must report no live blocks.
        const ScratchHeapScope scratch;
        dDebug(7, "an inconsistency in %s", "the hash space");
    } catch (const std::exception&) {
        caught = true;
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(caught);
    // Exactly one line is written: the program name, the fault number and the formatted text.
    EXPECT_EQ(said, std::string(PlatformProgramName()) + ": ODE fault 7: an inconsistency in the hash space\n");
    EXPECT_EQ(GetOdeMessageCount(), messages + 1);
    EXPECT_EQ(GetScratchHeapLiveBlocks(), 0u);
}

TEST_F(PhysicsWorldTest, ACapsuleSensorReceivesTheTrianglesItTouches)
{
    struct Touch {
        void* projector = nullptr;
        PhysicsObject* object = nullptr;
        std::vector<int> triangles;
    };
    // The hook is a lambda without captures, so it can reach only static storage. It is reset here
    // for each run.
    static Touch touch;
    touch = Touch();
    g_ProjectorHooks.onContact = [](void* projector, PhysicsObject* object, const int* triangles, int count) {
        touch.projector = projector;
        touch.object = object;
        touch.triangles.assign(triangles, triangles + count);
    };
    MeshKV* ground = MakeGround(0);
    // A dynamic ball on the ground reports nothing: it is no sensor.
    MakeSphere(kBodyDynamic, 0.5f, {2, 0.25f, 2});
    World().Step(0, true);
    EXPECT_EQ(touch.object, nullptr);

    // The holder has no body of its own. The sensor object is built by hand: sensor mode, a
    // capsule of radius 0.25 and length 2, user slot 0 carrying the pointer the hook reports as
    // the projector, and NoContact so it never pushes anything. It gets its body before the world
    // files it as a sensor.
    MeshKV* holder = MakeNode(kBodyNone, kGeomBox, {1, 1, 1}, {-1, 0, -1});
    auto* sensor = new PhysicsObject(holder);
    sensor->GetBodyInfo()->mode = kBodySensor;
    GeomInfo capsule;
    capsule.type = kGeomCapsule;
    capsule.size = {0.25f, 2, 0};
    sensor->AddGeomInfo(capsule);
    int projector = 0;
    sensor->SetUserData(0, &projector);
    sensor->SetContactCallback(NoContact);
    sensor->CreateSensorBody();
    holder->SetPhysicsObject(sensor);
    World().AddSensor(sensor);
    World().Step(0, true);
    EXPECT_EQ(touch.projector, &projector);
    EXPECT_EQ(touch.object, ground->GetPhysicsObject());
    ASSERT_FALSE(touch.triangles.empty());
    // GroundMesh has two triangles, so only indices 0 and 1 can be reported.
    for (int t : touch.triangles) EXPECT_TRUE(t == 0 || t == 1);
    DeleteNode(holder);
    // A step after the delete checks that the world no longer reaches the sensor.
    World().Step(0, true);
}

// Clones share their body record; each keeps the list it is filed in.
TEST_F(PhysicsWorldTest, ModeChangesOfClonesKeepEachFiledInItsOwnList)
{
    MeshKV* first = MakeNode(kBodyStatic, kGeomSphere, {0.5f, 0, 0}, {0, 0, 0});
    MeshKV* second = MakeNode(kBodyNone, kGeomBox, {1, 1, 1}, {5, 0, 0});
    // Copy-constructing from the first object makes a clone that shares its body record.
    second->SetPhysicsObject(new PhysicsObject(second, *first->GetPhysicsObject()));
    PhysicsObject* a = first->GetPhysicsObject();
    PhysicsObject* b = second->GetPhysicsObject();
    PhysicsObject::BuildHierarchy(first, true);
    PhysicsObject::BuildHierarchy(second, true);
    // A second build of an already built node does nothing, so the static list still holds two.
    PhysicsObject::BuildHierarchy(second, true);  // built once only
    EXPECT_EQ(World().GetList(kBodyStatic).size(), 2u);

    // The shared record now says dynamic for both, but only a moves lists; b stays filed as static
    // until its own SetMode.
    a->SetMode(kBodyDynamic);
    EXPECT_EQ(b->GetMode(), kBodyDynamic);  // shared record
    EXPECT_TRUE(World().IsFiled(a, kBodyDynamic));
    EXPECT_TRUE(World().IsFiled(b, kBodyStatic));
    EXPECT_EQ(b->GetFiledMode(), kBodyStatic);
    b->SetMode(kBodyDynamic);
    EXPECT_TRUE(World().IsFiled(b, kBodyDynamic));
    EXPECT_TRUE(World().GetList(kBodyStatic).empty());
    // Damping set through a shows up in b's record.
    a->SetLinearDamping(0.5f);
    EXPECT_EQ(b->GetBodyInfo()->linearDamping, 0.5f);
    DeleteNode(first);
    // The remaining clone keeps simulating on its own after the other is deleted.
    Steps(2);
    EXPECT_EQ(World().GetList(kBodyDynamic).size(), 1u);
    DeleteNode(second);
    EXPECT_TRUE(World().GetList(kBodyDynamic).empty());
}

TEST_F(PhysicsWorldTest, DegenerateBoundsGetASmallValidMass)
{
    for (int shape : {kMassBox, kMassSphere, kMassCapsule}) {
        // A half-size of 0 gives zero-size bounds. Each mass shape must still produce a positive
        // mass, and the steps afterwards must run.
        MeshKV* node = MakeNode(kBodyDynamic, kGeomSphere, {0.5f, 0, 0}, {0, 0, 0}, 0, 0.0f);
        node->GetPhysicsObject()->GetBodyInfo()->massShape = shape;
        PhysicsObject::BuildHierarchy(node, true);
        dMass mass;
        dBodyGetMass(node->GetPhysicsObject()->GetBody(), &mass);
        EXPECT_GT(mass.mass, 0.0);
    }
    World().SetSimulation(true);
    Steps(2);
}

TEST_F(PhysicsWorldTest, CapsuleMassLiesAlongTheCapsuleShapeAxis)
{
    MeshKV* node = MakeNode(kBodyDynamic, kGeomCapsule, {0.5f, 4, 0}, {0, 0, 0});
    BoundingVolume* bounds = node->GetBoundingVolume();
    bounds->radius = 0.5f;
    // The bounds are 5 long in z: a length of 4 plus a 0.5 radius at each end.
    bounds->box = {{0.5f, 0.5f, 2.5f}, {-0.5f, -0.5f, -2.5f}};
    node->GetPhysicsObject()->GetBodyInfo()->massShape = kMassCapsule;
    PhysicsObject::BuildHierarchy(node, true);
    dMass mass;
    dBodyGetMass(node->GetPhysicsObject()->GetBody(), &mass);
    // Long along z: the least inertia is about z, as for the capsule shape.
    EXPECT_LT(mass.I[10], mass.I[0]);
    EXPECT_NEAR(mass.I[0], mass.I[5], 1e-9);
}

TEST_F(PhysicsWorldTest, StartStatesArePairedByObject)
{
    PhysicsObject* gone = MakeSphere(kBodyDynamic, 0.5f, {0, 0, 0});
    PhysicsObject* kept = MakeSphere(kBodyDynamic, 0.5f, {5, 0, 0});
    kept->GetOwner()->GetMaterials().emplace_back();
    kept->GetOwner()->SetAlpha(0.5f);
    // The state is captured before simulation. The sphere deleted after it has nothing to pair
    // with, and the one made after it has no captured state, so it is left where it ended up.
    World().CaptureStartState();
    World().SetSimulation(true);
    DeleteNode(gone->GetOwner());
    PhysicsObject* later = MakeSphere(kBodyDynamic, 0.5f, {-5, 0, 0});
    kept->SetLinearVelocity({1, 0, 0});
    Steps(30);
    kept->GetOwner()->SetAlpha(1.0f);
    const D3DXVECTOR3 laterAt = later->GetOwner()->GetPositionValue(false);
    // This check ensures kept really moved, so the restore below is put to the test.
    ASSERT_NE(kept->GetOwner()->GetPositionValue(false), D3DXVECTOR3(5, 0, 0));

    World().RestoreStartState();
    World().SetSimulation(false);
    EXPECT_EQ(kept->GetOwner()->GetPositionValue(false), D3DXVECTOR3(5, 0, 0));
    EXPECT_EQ(kept->GetPosition(), D3DXVECTOR3(5, 0, 0));
    EXPECT_EQ(kept->GetLinearVelocity(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(kept->GetOwner()->GetAlpha(), 0.5f);
    EXPECT_EQ(later->GetOwner()->GetPositionValue(false), laterAt);
}

TEST_F(PhysicsWorldTest, DampingTakesAFixedAmountOfSpeedWithoutReversing)
{
    PhysicsObject* ball = MakeSphere(kBodyDynamic, 0.5f, {0, 0, 0});
    // Damping takes 0.01 of speed per call. 0.005 becomes 0 rather than -0.005, and 1 becomes
    // 0.99.
    ball->SetLinearDamping(0.01f);
    ball->SetLinearVelocity({0.005f, 0, 0});
    ball->ApplyDamping();
    EXPECT_EQ(ball->GetLinearVelocity(), D3DXVECTOR3(0, 0, 0));
    ball->SetLinearVelocity({1, 0, 0});
    ball->ApplyDamping();
    EXPECT_FLOAT_EQ(ball->GetLinearVelocity().x, 0.99f);
    // With no contacts, the sum of contact normals comes back as straight up.
    EXPECT_EQ(ball->SumContactNormals(false), D3DXVECTOR3(0, 1, 0));
}
