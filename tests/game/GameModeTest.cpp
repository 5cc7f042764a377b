// The game mode and the world's life cycle: construction in its order, a new
// game, the play area, the templates kept out of play, gravity, and a
// teardown that saves first and leaves nothing behind.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GameTestSupport.h"
#include "effects/Particles.h"
#include "game/entities/DFAsteroid.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/WorldTemplates.h"
#include "game/levels/DFLevel.h"
#include "game/screens/InGameHud.h"
#include "game/shell/DFGame.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsObject.h"
#include "scene/MeshKV.h"

namespace {
// Reads the position of the entity's scene node, not its physics body. The gravity test depends on
// this to check that the node follows the body.
D3DXVECTOR3 PositionOf(const DFEntity* e)
{
    D3DXVECTOR3 p;
    e->mesh->GetPosition(&p, false);
    return p;
}

// A node counts as drawn if it is in either the opaque or the transparent list. Parked templates
// must be in neither.
bool InLists(const Scene& scene, const RenderObject* node)
{
    return scene.ContainsOpaque(node) || scene.ContainsTransparent(node);
}

// Adds nothing to GameTest. Each test calls StartGame itself, and GameTest's TearDown stops
// whatever is still running.
class GameModeTest : public GameTest {};
}  // namespace

TEST_F(GameModeTest, ANewWorldHoldsAFreshGameWithThreeBigAsteroids)
{
    StartGame();
    const DFWorld& world = World();
    // A fresh game holds exactly three entities, with ids handed out 0, 1, 2 in creation order,
    // which leaves nextId at 3.
    ASSERT_EQ(world.entities.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const DFEntity* e = world.entities[size_t(i)].get();
        EXPECT_EQ(e->type, 3);
        EXPECT_EQ(e->id, i);
        const D3DXVECTOR3 p = PositionOf(e);
        // Distance in the play plane only; y is checked separately to be exactly zero.
        const float distance = std::sqrt(p.x * p.x + p.z * p.z);
        EXPECT_GE(distance, 10.0f);
        EXPECT_LT(distance, 23.0f);
        EXPECT_EQ(p.y, 0.0f);
    }
    // Three type-3 entities at 5 each. The teardown test's sum adds 5 again when it creates one
    // more of that type.
    EXPECT_EQ(world.hostileWeight, 15);
    EXPECT_EQ(world.score, 0u);
    EXPECT_EQ(world.multiplier, 1u);
    EXPECT_EQ(world.lives, 3);
    EXPECT_EQ(world.bombs, 3);
    EXPECT_EQ(world.nextUpgradeScore, 25u);
    EXPECT_EQ(world.nextLifeScore, 10000u);
    EXPECT_EQ(world.nextBombScore, 5000u);
    EXPECT_EQ(world.lastUpgradeScore, 0u);
    EXPECT_EQ(world.GetShip(), nullptr);
    EXPECT_EQ(world.nextId, 3);
    // Slot 0 has its own weapon and cooldown factor; the other three slots share theirs.
    const int weapons[4] = {0, 6, 6, 6};
    const float factors[4] = {2.0f, 5.0f, 5.0f, 5.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(world.loadout.weapons[i], weapons[i]);
        EXPECT_EQ(world.loadout.cooldownFactors[i], factors[i]);
    }
    // A plain new game queues only the level-name line, for one second. The challenge test below
    // adds a second line.
    EXPECT_EQ(GetStatusMessageQueue(*Context().hud), std::vector<int>{kStatusLevelName});
    EXPECT_EQ(GetStatusDurationQueue(*Context().hud), std::vector<float>{1.0f});
    EXPECT_EQ(world.GetLevel()->name, "Level Name");
}

// A pilot's challenge, as a launch makes it: the best to beat follows the
// level's name.
TEST_F(GameModeTest, ANewChallengeGameAlsoQueuesTheHiScoreLine)
{
    StartGame();
    // Mode and game-in-play are set before the reset, because the reset is what reads them to
    // queue the hi-score line.
    Shell().SetGameMode(kGameChallenge);
    Shell().SetGameInPlay(GameInPlay::kPilots);
    // Unlike Reset(false) below, which leaves the field empty, this reset builds the three
    // starting entities again.
    World().Reset(true);
    EXPECT_EQ(GetStatusMessageQueue(*Context().hud), (std::vector<int>{kStatusLevelName, kStatusHiScore}));
    EXPECT_EQ(GetStatusDurationQueue(*Context().hud), (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(World().entities.size(), 3u);
    // Ids start again with each game.
    EXPECT_EQ(World().entities[0]->id, 0);
}

TEST_F(GameModeTest, AResetWithoutTheRingClearsTheFieldAndKeepsTheSettingsOfTheRun)
{
    StartGame();
    DFWorld& world = World();
    // Set before the reset so the last check can show that the reset keeps the same level pointer.
    auto* level = new DFLevel();
    world.SetLevel(level);
    world.hiScore = 4321;
    world.attractMode = true;
    // Pausing the world also pauses the physics world, as checked after the reset.
    world.SetPaused(true);
    world.timeScale = 0.25f;
    world.score = 77;
    world.lives = 0;
    world.bombs = 1;
    world.multiplier = 4;
    // Per-game counters return to their starting values and the field is emptied, with
    // hostileWeight at 0 rather than the 15 of the three starting entities. Run settings survive:
    // hi score, attract mode, pause, time scale and level.
    world.Reset(false);
    EXPECT_TRUE(world.entities.empty());
    EXPECT_TRUE(world.playerBullets.empty());
    EXPECT_EQ(world.GetShip(), nullptr);
    EXPECT_EQ(world.hostileWeight, 0);
    EXPECT_EQ(world.score, 0u);
    EXPECT_EQ(world.multiplier, 1u);
    EXPECT_EQ(world.lives, 3);
    EXPECT_EQ(world.bombs, 3);
    EXPECT_EQ(world.hiScore, 4321);
    EXPECT_TRUE(world.attractMode);
    EXPECT_TRUE(world.paused);
    EXPECT_TRUE(g_PhysicsWorld->IsPaused());
    EXPECT_EQ(world.timeScale, 0.25f);
    EXPECT_EQ(world.GetLevel(), level);
}

TEST_F(GameModeTest, ThePlayAreaIsWhatTheCameraShowsAtEachFourByThreeLayout)
{
    StartGame();
    float width = 0, depth = 0;
    for (int layout : {0, 1, 2}) {
        SCOPED_TRACE(layout);
        // The UI imports read g_testLayout, and the play area is worked out on Reset, so the
        // layout must be chosen before resetting.
        g_testLayout = layout;
        World().Reset(false);
        const DFWorld& world = World();
        ASSERT_LT(world.areaMinX, world.areaMaxX);
        ASSERT_LT(world.areaMinZ, world.areaMaxZ);
        // The corners of the area project onto the corners of the screen.
        const IntSize size = TestLayoutSize(layout);
        const CameraKV& view = *g_CameraKV;
        // The camera looks straight down, so minimum x with maximum z lands on the screen's
        // top-left corner, and the opposite corner on the bottom-right.
        const D3DXVECTOR2 topLeft =
            ProjectToScreen({world.areaMinX, 0, world.areaMaxZ}, view.GetView(), view.GetProjection(), size);
        const D3DXVECTOR2 bottomRight =
            ProjectToScreen({world.areaMaxX, 0, world.areaMinZ}, view.GetView(), view.GetProjection(), size);
        // Half a pixel of tolerance allows for rounding in the projection.
        EXPECT_NEAR(topLeft.x, 0.0f, 0.5f);
        EXPECT_NEAR(topLeft.y, 0.0f, 0.5f);
        EXPECT_NEAR(bottomRight.x, float(size.width), 0.5f);
        EXPECT_NEAR(bottomRight.y, float(size.height), 0.5f);
        // The first layout sets the reference size. The other layouts use the same camera and 4:3
        // aspect, so their area in world units must match it.
        if (layout == 0) {
            width = world.areaMaxX - world.areaMinX;
            depth = world.areaMaxZ - world.areaMinZ;
        }
        // One camera, one aspect: the same field in world units.
        EXPECT_NEAR(world.areaMaxX - world.areaMinX, width, 1e-3f);
        EXPECT_NEAR(world.areaMaxZ - world.areaMinZ, depth, 1e-3f);
    }
    EXPECT_NEAR(width / depth, 4.0f / 3.0f, 1e-3f);
}

TEST_F(GameModeTest, TemplatesAreParkedOutOfTheSceneAndOutOfTheSimulation)
{
    // Only the ship and the three asteroid meshes are written. Every other template file is
    // missing, which exercises the empty-template path.
    WriteMesh("ship1.kmf", 1);
    for (const char* name : {"asteroidB1.kmf", "asteroidB2.kmf", "asteroidB3.kmf"}) WriteMesh(name, 3);
    StartGame();
    const DFWorld& world = World();
    ASSERT_EQ(world.meshTemplates.size(), size_t(kMeshTemplateCount));
    for (int i = 0; i < kMeshTemplateCount; ++i) {
        SCOPED_TRACE(kMeshTemplateNames[i]);
        const MeshKV* mesh = world.meshTemplates[size_t(i)].get();
        // A file not found still gives its template, empty and unnamed.
        if (mesh->GetAssetName().IsLoaded()) {
            EXPECT_EQ(std::string(mesh->GetAssetName().GetFileName()), std::string(kMeshTemplateNames[i]) + ".kmf");
        }
        D3DXVECTOR3 p;
        mesh->GetPosition(&p, false);
        // Each template sits on its own spot far outside the play area, 100 units apart along z.
        // For example, template 2 is parked at (1000, 0, 200).
        EXPECT_EQ(p, D3DXVECTOR3(1000.0f, 0.0f, 100.0f * float(i)));
        EXPECT_FALSE(InLists(*world.scene, mesh));
    }
    // The ship and two of the asteroid files written above, whose templates must have loaded with
    // collision data.
    for (int i : {int(kMeshShip), int(kMeshAsteroidB1), kMeshAsteroidB1 + 2}) {
        EXPECT_TRUE(world.meshTemplates[size_t(i)]->GetAssetName().IsLoaded());
        // The collision description stays for the clones; no body of its own
        // ever enters the simulation, which is running by now.
        const PhysicsObject* body = world.meshTemplates[size_t(i)]->GetPhysicsObject();
        // The template keeps its collision description so clones can copy it, but it has no
        // simulation body, is disabled, and has no body mode.
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetBody(), nullptr);
        EXPECT_FALSE(body->IsEnabled());
        EXPECT_EQ(body->GetFiledMode(), kBodyNone);
        EXPECT_EQ(body->GetPosition(), D3DXVECTOR3(1000.0f, 0.0f, 100.0f * float(i)));
    }
    // Simulation is on by this point, so the template bodies stay out of it even while stepping.
    EXPECT_TRUE(g_PhysicsWorld->IsSimulating());

    // Particle templates are handled differently from mesh templates: each sits in the transparent
    // list at the origin. The big warp ring is raised to y 20, and the warp ripples from small to
    // big are raised to 25.
    ASSERT_EQ(world.particleTemplates.size(), size_t(kParticleTemplateCount));
    for (int i = 0; i < kParticleTemplateCount; ++i) {
        const Particles* particles = world.particleTemplates[size_t(i)];
        EXPECT_TRUE(world.scene->ContainsTransparent(particles)) << i;
        D3DXVECTOR3 p;
        particles->GetPosition(&p, false);
        const float y = i == kParticleWarpRingBig                        ? 20.0f
            : i >= kParticleWarpRippleSml && i <= kParticleWarpRippleBig ? 25.0f
                                                                         : 0.0f;
        EXPECT_EQ(p, D3DXVECTOR3(0.0f, y, 0.0f)) << i;
    }

    // The asteroids are live clones carrying their entity; a contact with a
    // template, or with any body without an entity, is refused.
    PhysicsObject* rock = world.entities[0]->mesh->GetPhysicsObject();
    PhysicsObject* other = world.entities[1]->mesh->GetPhysicsObject();
    ASSERT_NE(rock, nullptr);
    EXPECT_TRUE(rock->IsEnabled());
    EXPECT_EQ(*rock->GetUserDataSlot(0), world.entities[0].get());
    // A zeroed contact, since only the two bodies decide the outcome here.
    dContact contact{};
    EXPECT_TRUE(DFWorld::OnContact(rock, other, contact));
    // The refusal is checked with the template in either argument position.
    EXPECT_FALSE(DFWorld::OnContact(rock, world.meshTemplates[kMeshAsteroidB1]->GetPhysicsObject(), contact));
    EXPECT_FALSE(DFWorld::OnContact(world.meshTemplates[kMeshShip]->GetPhysicsObject(), rock, contact));
}

TEST_F(GameModeTest, WithoutGravityABodyKeepsItsVelocity)
{
    for (const char* name : {"asteroidB1.kmf", "asteroidB2.kmf", "asteroidB3.kmf"}) WriteMesh(name, 3);
    StartGame();
    EXPECT_EQ(g_PhysicsWorld->GetGravity(), 0.0f);
    DFWorld& world = World();
    // Alone in the field: the other two would be met on the way.
    while (world.entities.size() > 1) world.RemoveEntity(world.entities.back().get());
    DFEntity* rock = world.entities[0].get();
    PhysicsObject* body = rock->mesh->GetPhysicsObject();
    ASSERT_NE(body, nullptr);
    const D3DXVECTOR3 start = body->GetPosition();
    body->SetLinearVelocity({3.0f, 0.0f, -2.0f});
    // Sixty steps of kTick make almost exactly one second, so the displacement should equal the
    // velocity: (3, 0, -2).
    for (int i = 0; i < 60; ++i) Tick();
    const D3DXVECTOR3 v = body->GetLinearVelocity();
    EXPECT_FLOAT_EQ(v.x, 3.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, -2.0f);
    // The node follows its body.
    const D3DXVECTOR3 moved = PositionOf(rock) - start;
    // A tolerance of 0.01 covers 60 × kTick coming to just under 1.0.
    EXPECT_NEAR(moved.x, 3.0f, 0.01f);
    EXPECT_NEAR(moved.y, 0.0f, 1e-4f);
    EXPECT_NEAR(moved.z, -2.0f, 0.01f);
}

// Teardown in its order: the shell saves with the start scene current again
// while the world still holds the game; the entities go without their death
// effects while the sounds they might stop still exist; then the shell with
// its sounds and scenes; then the world with its templates.
TEST_F(GameModeTest, TeardownSavesFirstThenClearsTheEntitiesThenTheShellGoesThenTheWorld)
{
    // One real sound, so the sound count is above zero and its release can be seen among the
    // teardown steps.
    WriteSound("igHit.wav");
    StartGame();
    // Leaves a shell scene current, so the check that the save sees the start scene shows that
    // teardown switched back before saving.
    host->SetScene(Shell().GetScene(4), false);
    struct Seen {
        Scene* scene = nullptr;
        size_t entities = 0;
        int saves = 0;
    };
    struct Step {
        bool shell = false, world = false;
        size_t entities = 0;
        int sounds = 0, meshes = 0;
    };
    // Static so the captureless lambdas below can reach them. They are reset each time in case the
    // test is run more than once.
    static Seen seen;
    static std::vector<Step> steps;
    seen = Seen();
    steps.clear();
    DFGame::SetSaveObserver([](DFGame&) {
        ++seen.saves;
        seen.scene = g_SceneHost->GetScene();
        const TestDriftfold* running = GetRunningGame();
        seen.entities = running && running->GetWorld() ? running->GetWorld()->entities.size() : 0;
    });
    TestDriftfold::SetTeardownObserver([](const TestDriftfold& game, TestDriftfold::TeardownStep step) {
        // Steps must arrive in the order of their enumerators, one per step value.
        EXPECT_EQ(size_t(step), steps.size());
        const DFWorld* world = game.GetWorld();
        steps.push_back({game.GetGame() != nullptr, world != nullptr, world ? world->entities.size() : 0,
                         g_SoundManager->GetSoundEffectCount(), g_MeshManager->GetCount()});
    });
    // Counts before teardown, used as the baseline for what each step has released.
    const int meshes = g_MeshManager->GetCount();
    const int sounds = g_SoundManager->GetSoundEffectCount();
    ASSERT_GT(sounds, 0);
    StopGame();
    // Clears both observers so no later test calls into this test's lambdas.
    DFGame::SetSaveObserver(nullptr);
    TestDriftfold::SetTeardownObserver(nullptr);
    EXPECT_EQ(seen.saves, 1);
    EXPECT_EQ(seen.scene, host->start.get());
    // The world was whole when the shell saved: the save can hold the game.
    EXPECT_EQ(seen.entities, 3u);
    EXPECT_EQ(host->GetScene(), host->start.get());

    // The four steps in order: before anything is released; after the entities go, which drops
    // their three asteroid meshes while sounds remain; after the shell goes, taking every sound;
    // and after the world goes with its templates, leaving no meshes.
    ASSERT_EQ(steps.size(), 4u);
    const int asteroidMeshes = 3;
    EXPECT_TRUE(steps[0].shell && steps[0].world);
    EXPECT_EQ(steps[0].entities, 3u);
    EXPECT_EQ(steps[0].sounds, sounds);
    EXPECT_TRUE(steps[1].shell && steps[1].world);
    EXPECT_EQ(steps[1].entities, 0u);
    EXPECT_EQ(steps[1].sounds, sounds);
    EXPECT_EQ(steps[1].meshes, meshes - asteroidMeshes);
    EXPECT_TRUE(!steps[2].shell && steps[2].world);
    EXPECT_EQ(steps[2].sounds, 0);
    EXPECT_EQ(steps[2].meshes, meshes - asteroidMeshes);
    EXPECT_TRUE(!steps[3].shell && !steps[3].world);
    EXPECT_EQ(steps[3].meshes, 0);
}

TEST_F(GameModeTest, TeardownWithEveryEntityKindLeavesNoMeshBodySoundOrScene)
{
    const int kinds[] = {3, 4, 5, 6, 7, 8, 9, 29, 30};
    for (int type : kinds) {
        const EntityTypeInfo* info = FindEntityType(type);
        // Every look of each kind's mesh template is written, so every CreateAsteroid below finds
        // its mesh.
        for (int look = 0; look < info->looks; ++look)
            WriteMesh(std::string(kMeshTemplateNames[info->meshTemplate + look]) + ".kmf", 3);
    }
    WriteSound("igHit.wav");
    // Scene count before the game starts; teardown must return to exactly this number.
    const int scenesBefore = g_SceneManager->GetCount();
    StartGame();
    DFWorld& world = World();
    // Spreading the spawns along x by type puts each kind at its own spot.
    for (int type : kinds) ASSERT_NE(world.CreateAsteroid(type, {float(type), 0, 5}, {0, 0, 1}, -1, false), nullptr);
    // The 15 of the three starting entities, plus 53 for the nine kinds created, gives 68 in all.
    EXPECT_EQ(world.hostileWeight, 15 + 5 + 3 + 1 + 4 * 10 + 3 + 1);
    // A sound is started so one is live when the game is torn down.
    Shell().PlaySound(kSoundHit, 0.0f, true, 0.0f, nullptr);
    // A few steps so bodies, effects and the sound are all running before the stop.
    for (int i = 0; i < 5; ++i) Tick();
    StopGame();
    // After teardown nothing the game made remains: no meshes, no physics bodies, no sound
    // effects, and no scenes beyond those that existed before.
    EXPECT_EQ(g_MeshManager->GetCount(), 0);
    std::vector<PhysicsObject*> bodies;
    g_PhysicsWorld->CollectObjects(bodies);
    EXPECT_TRUE(bodies.empty());
    EXPECT_EQ(g_SoundManager->GetSoundEffectCount(), 0);
    EXPECT_EQ(g_SceneManager->GetCount(), scenesBefore);
}
