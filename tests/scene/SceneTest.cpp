/*
 * Tests scene behaviour through Probe, a node that records each update's time step, its name in
 * update order, each draw and each destructor run into a shared Journal. SetUp installs the
 * fixture's own SceneManager and LightList as the globals before any scene is built, and TearDown
 * empties both, clears the globals and ends the static update and render passes. Scenes are made
 * with new and register with the manager, which is how the index test can count them; most tests
 * leave them for TearDown's DeleteAll. The cases cover transparent sorting, deferred deletion,
 * lists changed mid-update, time scale, scene indices, shadow volumes, the stencil path,
 * once-per-pass guards, lookups and volume clamping.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scene/CameraKV.h"
#include "scene/CameraNode.h"
#include "scene/LightKV.h"
#include "scene/LightList.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"
#include "tests/scene/TestNode.h"

namespace {

// events holds each draw, with "+lit" added when the stencil-lit flag is set; steps holds each dt
// a Probe got; updated holds names in update order; deleted counts Probe destructor runs.
struct Journal {
    std::vector<std::string> events;
    std::vector<float> steps;
    std::vector<std::string> updated;
    int deleted = 0;
};

// A node that writes what happens to it into a journal.
class Probe : public TestNode {
public:
    Probe(Scene* scene, const char* name, Journal* journal, const D3DXVECTOR3& p = {0, 0, 0})
        : TestNode(scene, name, p), sharedJournal(journal)
    {}
    // Counting destructor runs lets a test tell whether the scene deleted a node or left it to
    // another owner.
    ~Probe() override { ++sharedJournal->deleted; }
    void Update(float dt) override
    {
        sharedJournal->steps.push_back(dt);
        sharedJournal->updated.push_back(GetName());
        // A test sets this hook to change the scene's lists from inside an update.
        if (onUpdate) onUpdate();
        if (finishOnUpdate) {
            // A finished node leaves its list and queues itself, as particle systems do.
            GetScene()->RemoveTransparentObject(this);
            // The node has already left the transparent list, so the queued delete is the only
            // thing still holding it until the pass ends.
            GetScene()->QueueDelete(this);
        }
    }
    void Render(uint32_t flags) override
    {
        TestNode::Render(flags);
        // The "+lit" suffix is what separates the first opaque draw from the stencil-lit one in
        // the shadow test.
        sharedJournal->events.push_back(std::string(GetName()) + (flags & kRenderStencilLit ? "+lit" : ""));
    }
    bool finishOnUpdate = false;
    std::function<void()> onUpdate;

private:
    Journal* sharedJournal;
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Scenes register with g_SceneManager when they are built, so it must be set before a test
        // creates one.
        g_SceneManager = &manager;
        g_LightList = &lights;
    }
    void TearDown() override
    {
        // Scenes and lights are deleted while the globals still point at them, and only then
        // cleared.
        manager.DeleteAll();
        lights.DeleteAll();
        g_SceneManager = nullptr;
        g_LightList = nullptr;
        // This resets the static guards set by StartUpdatePass and StartRenderPass, so a later
        // test's updates and draws are not skipped as repeats.
        Scene::EndPasses();
    }
    SceneManager manager;
    LightList lights;
    Journal journal;
};

// Reads the transparent list back in its current order, by name.
std::vector<std::string> TransparentNames(const Scene& scene)
{
    std::vector<std::string> names;
    for (int i = 0; i < scene.GetTransparentCount(); ++i) names.push_back(scene.GetTransparentObject(i)->GetName());
    return names;
}

}  // namespace

TEST_F(SceneTest, TransparentNodesSortByPassThenFarthestFirst)
{
    auto* scene = new Scene(nullptr);
    scene->GetCamera()->SetPosition({0, 0, 0});
    struct Case {
        const char* name;
        uint8_t pass;
        float z;
    };
    // With the camera at the origin the squared distances are near2 1, far1 2500, near1 4 and far2
    // 8100. Sorting by pass, then from far to near, gives far1, near1 | far2, near2.
    for (const Case& c : {Case{"near2", 2, 1}, Case{"far1", 1, 50}, Case{"near1", 1, 2}, Case{"far2", 2, 90}}) {
        auto* node = new Probe(scene, c.name, &journal, {0, 0, c.z});
        node->SetRenderPass(c.pass);
        node->UpdateWorldMatrix(nullptr);
        scene->AddTransparentObject(node);
    }
    // Sorting happens in Update. The insertion order is never asserted.
    scene->Update(1.0f / 60);
    EXPECT_EQ(TransparentNames(*scene), (std::vector<std::string>{"far1", "near1", "far2", "near2"}));
    // Distances are squared, measured from the camera.
    EXPECT_FLOAT_EQ(scene->GetTransparentObject(0)->GetSortDistance(), 2500.0f);

    // From z 100 the distances become far1 2500, near1 9604, near2 9801 and far2 100, so each pass
    // flips its order.
    scene->GetCamera()->SetPosition({0, 0, 100});
    scene->Update(1.0f / 60);
    EXPECT_EQ(TransparentNames(*scene), (std::vector<std::string>{"near1", "far1", "near2", "far2"}));
}

TEST_F(SceneTest, AFinishedNodeIsDeletedAfterEveryNodeWasUpdated)
{
    auto* scene = new Scene(nullptr);
    auto* finishing = new Probe(scene, "fx", &journal);
    finishing->finishOnUpdate = true;
    scene->AddTransparentObject(finishing);
    scene->AddTransparentObject(new Probe(scene, "after", &journal));
    // fx is updated first, leaves the list and queues itself. "after" is still updated in the same
    // pass, and the delete runs once the loop is done.
    scene->Update(0.5f);
    EXPECT_EQ(journal.deleted, 1);
    EXPECT_EQ(TransparentNames(*scene), (std::vector<std::string>{"after"}));
    // The node after the finished one still got its update.
    EXPECT_EQ(journal.steps.size(), 2u);
}

// Lists changed by a node's own update: every node listed when the pass
// began is updated once, in order; a node added meanwhile waits for the next.
TEST_F(SceneTest, ListsChangedDuringUpdateStillUpdateWhatWasListed)
{
    auto* scene = new Scene(nullptr);
    auto* a = new Probe(scene, "a", &journal);
    auto* b = new Probe(scene, "b", &journal);
    auto* c = new Probe(scene, "c", &journal);
    auto* d = new Probe(scene, "d", &journal);
    // a, b and c are listed. During b's update c is removed, d is added and a is removed, yet this
    // pass still updates a, b and c.
    for (Probe* p : {a, b, c}) scene->AddRenderObject(p);
    b->onUpdate = [&] {
        scene->RemoveRenderObject(c);
        scene->AddRenderObject(d);
        scene->RemoveRenderObject(a);
    };
    scene->Update(0.1f);
    EXPECT_EQ(journal.updated, (std::vector<std::string>{"a", "b", "c"}));
    b->onUpdate = nullptr;
    journal.updated.clear();
    scene->Update(0.1f);
    // The second pass sees only b and the late-added d.
    EXPECT_EQ(journal.updated, (std::vector<std::string>{"b", "d"}));
    // a and c were removed without being queued, so the scene no longer deletes them and the test
    // must.
    delete a;
    delete c;
}

TEST_F(SceneTest, TimeScaleSlowsTheNodes)
{
    auto* scene = new Scene(nullptr);
    scene->GetSettings()->SetTimeScale(0.5f);
    scene->AddRenderObject(new Probe(scene, "n", &journal));
    scene->Update(0.25f);
    ASSERT_EQ(journal.steps.size(), 1u);
    // 0.25 scaled by 0.5 gives 0.125.
    EXPECT_FLOAT_EQ(journal.steps[0], 0.125f);
    scene->GetSettings()->SetTimeScale(3.0f);
    // A scale of 3 reads back as 1, so this input is capped at 1.
    EXPECT_FLOAT_EQ(scene->GetSettings()->timeScale, 1.0f);
}

TEST_F(SceneTest, IndicesStayUniqueWhenAScenesBecomesActive)
{
    auto* first = new Scene(nullptr);
    auto* second = new Scene(nullptr);
    auto* third = new Scene(nullptr);
    auto* fourth = new Scene(nullptr);
    // Indices follow creation order, 0 to 3.
    EXPECT_EQ(third->GetIndex(), 2u);
    auto indices = [&] {
        return std::vector<uint32_t>{first->GetIndex(), second->GetIndex(), third->GetIndex(), fourth->GetIndex()};
    };
    third->SetIndex(0);
    // Moving third to 0 shifts the scenes that were at 0 and 1 up by one. fourth keeps 3.
    EXPECT_EQ(indices(), (std::vector<uint32_t>{1, 2, 0, 3}));
    first->SetIndex(0);
    // first takes 0 back and third drops to 1. Only the scenes between the old and new place move.
    EXPECT_EQ(indices(), (std::vector<uint32_t>{0, 2, 1, 3}));
    first->SetIndex(0);
    // Setting a scene to the index it already holds changes nothing.
    EXPECT_EQ(indices(), (std::vector<uint32_t>{0, 2, 1, 3}));

    // Deleting a scene closes its gap.
    delete third;
    EXPECT_EQ(first->GetIndex(), 0u);
    EXPECT_EQ(second->GetIndex(), 1u);
    EXPECT_EQ(fourth->GetIndex(), 2u);
    EXPECT_EQ(manager.GetCount(), 3);
    EXPECT_EQ(manager.FindByIndex(2), fourth);
}

TEST_F(SceneTest, ShadowVolumesBelongToTheirMeshes)
{
    auto* scene = new Scene(nullptr);
    // The unique_ptr owns the volume. The scene only lists it.
    auto volume = std::make_unique<Probe>(scene, "volume", &journal);
    scene->AddShadowVolume(volume.get());
    EXPECT_EQ(scene->GetShadowVolumeCount(), 1);
    // Deleting the scene leaves the volume to its owner, which deletes it once.
    delete scene;
    EXPECT_EQ(journal.deleted, 0);
    volume.reset();
    EXPECT_EQ(journal.deleted, 1);
}

TEST_F(SceneTest, RemovingAShadowVolumeFindsItInAnyScene)
{
    auto* owners = new Scene(nullptr);
    auto* current = new Scene(nullptr);
    auto* volume = new Probe(owners, "volume", &journal);
    owners->AddShadowVolume(volume);
    // The mesh asks the host's current scene, which is another one.
    EXPECT_TRUE(current->RemoveShadowVolume(volume));
    // Once removed, the volume is gone from the owning scene's list, so deleting it here leaves
    // nothing dangling.
    delete volume;
    EXPECT_EQ(owners->GetShadowVolumeCount(), 0);
    // Rendering the owning scene after the delete must not touch the freed volume.
    owners->Render(0, nullptr, nullptr, nullptr);
    // A second removal finds nothing to remove.
    EXPECT_FALSE(current->RemoveShadowVolume(volume));
}

TEST_F(SceneTest, ShadowPathWithoutALightDrawsTheNormalWay)
{
    auto* scene = new Scene(nullptr);
    scene->GetCamera()->SetPosition({0, 0, -10});
    scene->GetCamera()->Update(0);
    scene->AddRenderObject(new Probe(scene, "wall", &journal));
    Probe volume(scene, "volume", &journal);
    scene->AddShadowVolume(&volume);

    int midCalls = 0;
    // The callback lambda captures nothing, so it reaches the counter through this static.
    static int* s_mid;
    s_mid = &midCalls;
    scene->Render(
        0, nullptr, [](Scene*) { ++*s_mid; }, nullptr);
    EXPECT_EQ(scene->GetVisibleShadowVolumeCount(), 1);
    EXPECT_EQ(midCalls, 1);
    // The volume is counted as visible but never drawn as a normal object. Without a light, the
    // middle callback runs once.
    EXPECT_EQ(journal.events, (std::vector<std::string>{"wall"}));

    // With a light the stencil path draws the opaque list twice, the second time lit.
    journal.events.clear();
    auto* light = new LightKV(scene, "sun", 0, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, true);
    scene->AddRenderObject(light);
    scene->Render(
        0, nullptr, [](Scene*) { ++*s_mid; }, nullptr);
    // On the lit stencil path the middle callback is not called again.
    EXPECT_EQ(midCalls, 1);
    EXPECT_EQ(journal.events, (std::vector<std::string>{"wall", "wall+lit"}));
    EXPECT_TRUE(light->IsOn());
    // Removing the stack-held volume before it goes out of scope keeps the scene from holding it
    // at teardown.
    scene->RemoveShadowVolume(&volume);
}

TEST_F(SceneTest, ASceneHeldTwiceIsUpdatedAndDrawnOncePerPass)
{
    auto* scene = new Scene(nullptr);
    scene->AddRenderObject(new Probe(scene, "n", &journal));
    // In each pass, the second Update and the second normal Render of the same scene are skipped.
    // The reflection render still draws, giving 1 step and 2 draws per pass.
    for (int pass = 0; pass < 2; ++pass) {
        Scene::StartUpdatePass();
        scene->Update(0.1f);  // the host
        scene->Update(0.1f);  // the game's play scene, the same object
        Scene::StartRenderPass();
        scene->Render(0, nullptr, nullptr, nullptr);
        scene->Render(0, nullptr, nullptr, nullptr);
        // A texture pass in the same frame still draws.
        scene->Render(kRenderReflection, nullptr, nullptr, nullptr);
    }
    EXPECT_EQ(journal.steps.size(), 2u);
    EXPECT_EQ(journal.events.size(), 4u);
}

TEST_F(SceneTest, LookupsByNameAndKind)
{
    auto* scene = new Scene(nullptr);
    auto* node = new CameraNode(scene, {0, 0, 0}, {0, 0, 0, 1}, 0.9f, "Gate");
    // The clone is copied from node and then given clone index 3.
    auto* clone = new CameraNode(*node);
    clone->SetCloneIndex(3);
    scene->AddRenderObject(node);
    scene->AddTransparentObject(clone);
    scene->AddRenderObject(new LightKV(scene, "lamp", 1, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, true));
    // Names match regardless of case. Index -1 finds the original here, 3 finds the clone and 2
    // finds nothing.
    EXPECT_EQ(scene->FindRenderObject("gate", -1), node);
    EXPECT_EQ(scene->FindRenderObject("GATE", 3), clone);
    EXPECT_EQ(scene->FindRenderObject("gate", 2), nullptr);
    std::vector<RenderObject*> cameras;
    // The search covers both the opaque and transparent lists and skips the light, so node and
    // clone come back in that order.
    scene->CollectByType(kTypeCameraNode, cameras);
    EXPECT_EQ(cameras, (std::vector<RenderObject*>{node, clone}));
    EXPECT_TRUE(scene->RemoveObject(clone));
    // The first removal succeeds and the repeat fails. The clone is then out of every list, so the
    // test deletes it.
    EXPECT_FALSE(scene->RemoveObject(clone));
    delete clone;
}

TEST_F(SceneTest, SoundVolumeIsClamped)
{
    Scene scene(nullptr);
    // The volume is clamped to the range 0 to 1 at both ends.
    scene.SetSoundVolume(1.7f);
    EXPECT_FLOAT_EQ(scene.GetSoundVolume(), 1.0f);
    scene.SetSoundVolume(-2.0f);
    EXPECT_FLOAT_EQ(scene.GetSoundVolume(), 0.0f);
}
