// The world's factories: pickups dropped around a wreck, shots by kind and
// side in their lists, enemies with and without their warp-in, bombs and the
// spawn body rising through the plane, and the level backdrop.
#include <gtest/gtest.h>

#include <cmath>

#include "WorldTestSupport.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "effects/Particles.h"
#include "game/entities/DFAsteroid.h"
#include "game/entities/DFBullet.h"
#include "game/entities/DFCurrency.h"
#include "game/entities/DFEnemy.h"
#include "game/entities/EntityTypes.h"
#include "platform/ImageFile.h"
#include "render/RenderTexture.h"
#include "scene/MeshBuilder.h"
#include "scene/Scene.h"

namespace {
class FactoryTest : public WorldTest {
protected:
    void WriteBodies()
    {
        WriteRocks("asteroidB");
        WriteMesh("currency.kmf", 6, 0.5f);
        WriteMesh("multiplier.kmf", 6, 0.5f);
        WriteShotMeshes();
        WriteMesh("bombBody.kmf", 7, 1.0f);
        WriteMesh("spawnBody.kmf", 7, 1.0f);
        WriteMesh("boss1.kmf", 8, 3.0f);
    }
    // "background4.jpg" in the media, the world started, and a backdrop
    // "back.kmf" in the host's scene.
    MeshKV* StartWorldWithBackdrop()
    {
        const std::vector<uint8_t> rgba(16 * 4, 40);
        std::vector<uint8_t> jpeg;
        EXPECT_TRUE(EncodeJpeg(rgba.data(), 4, 4, JpegOptions(), jpeg));
        WriteMedia("background4.jpg", jpeg);
        StartWorld();
        MeshBuilder quad;
        for (int f = 0; f < 6; ++f) quad.AddCubeFace(f);
        MeshKV* back = quad.Build("back.kmf").release();
        host->GetScene()->AddRenderObject(back);
        return back;
    }
};
}  // namespace

TEST_F(FactoryTest, ADropScattersItsPickupsAroundTheWreckAndMovingWithIt)
{
    WriteBodies();
    DFWorld& world = StartWorld();
    DFAsteroid* wreck = world.CreateAsteroid(kEntityAsteroidBig, {5, 0, -3}, {2, 0, 1}, -1, false);
    struct Case {
        int type;
        unsigned count;
        size_t made;
    };
    for (const Case& c : {Case{kEntityCurrency, 0, 1}, Case{kEntityCurrency, 1, 1}, Case{kEntityMultiplier, 3, 3}}) {
        SCOPED_TRACE(testing::Message() << c.type << " x " << c.count);
        const size_t before = world.entities.size();
        world.DropCurrency(wreck, c.type, c.count);
        ASSERT_EQ(world.entities.size(), before + c.made);
        const int look = c.type == kEntityMultiplier ? kMeshMultiplier : kMeshCurrency;
        for (size_t i = before; i < world.entities.size(); ++i) {
            const DFEntity* pickup = world.entities[i].get();
            EXPECT_EQ(pickup->type, c.type);
            EXPECT_EQ(pickup->mesh->GetCloneCounter(), world.meshTemplates[size_t(look)]->GetCloneCounter());
            EXPECT_EQ(CarriedBy(pickup), pickup);
            const D3DXVECTOR3 offset = PositionOf(pickup) - D3DXVECTOR3(5, 0, -3);
            const D3DXVECTOR3 push = BodyOf(pickup)->GetLinearVelocity() - D3DXVECTOR3(2, 0, 1);
            if (i == before) {
                // The first at the centre, moving with the wreck.
                EXPECT_EQ(offset, D3DXVECTOR3(0, 0, 0));
                EXPECT_EQ(push, D3DXVECTOR3(0, 0, 0));
            } else {
                // The same draw sets how far out and how fast: 0.6 r and 5 at most.
                EXPECT_LE(VectorLength(offset), 0.6f * 2.0f + 1e-5f);
                EXPECT_NEAR(VectorLength(push) / 5.0f, VectorLength(offset) / (0.6f * 2.0f), 1e-5f);
            }
        }
    }
}

TEST_F(FactoryTest, ShotsTakeTheirKindsLookLifeAndSpeedAndJoinTheirSidesList)
{
    WriteBodies();
    DFWorld& world = StartWorld();
    EXPECT_EQ(world.CreateBullet(kWeaponRepulse, 1.0f, false, {0, 0, 0}, {0, 0, 1}, -1), nullptr);
    EXPECT_EQ(world.CreateBullet(kWeaponBomb, 1.0f, false, {0, 0, 0}, {0, 0, 1}, -1), nullptr);
    EXPECT_EQ(world.CreateBullet(kWeaponEmpty, 1.0f, true, {0, 0, 0}, {0, 0, 1}, -1), nullptr);
    EXPECT_TRUE(world.entities.empty() && world.playerBullets.empty());
    struct Case {
        int kind;
        bool fromEnemy;
        int look;
        float life, speed;
        bool straight;  // flies along the direction given
    };
    const Case cases[] = {
        {kWeaponBullet, false, kMeshWeaponBullet, 0.75f, 45, true},
        {kWeaponBullet, true, kMeshEnemyBullet, 2.0f, 15, true},
        {kWeaponMissile, false, kMeshWeaponBullet + 1, 1.0f, 4.5f, false},
        {kWeaponMissile, true, kMeshEnemyBullet + 1, 2.5f, 4.5f, false},
        {kWeaponSidewinder, false, kMeshWeaponBullet + 2, 1.5f, 1.0f, false},
        {kWeaponSidewinder, true, kMeshEnemyBullet + 2, 3.25f, 1.0f, false},
        {kWeaponLaser, false, kMeshWeaponBullet + 3, 0.4f, 85, true},
        {kWeaponLaser, true, kMeshWeaponBullet + 3, 0.4f, 85, true},
    };
    const D3DXVECTOR3 direction = VectorNormalize({1, 0, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << (c.fromEnemy ? " enemy" : " player"));
        const size_t entities = world.entities.size(), shots = world.playerBullets.size();
        DFBullet* shot = world.CreateBullet(c.kind, 2.0f, c.fromEnemy, {3, 0, 4}, direction, 7);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(world.entities.size(), entities + (c.fromEnemy ? 1 : 0));
        EXPECT_EQ(world.playerBullets.size(), shots + (c.fromEnemy ? 0 : 1));
        EXPECT_EQ(shot->type, kEntityBullet);
        EXPECT_EQ(shot->health, 1);
        EXPECT_EQ(shot->ownerId, 7);
        EXPECT_EQ(shot->direction, direction);
        EXPECT_FLOAT_EQ(shot->life, 2.0f * c.life);
        EXPECT_EQ(shot->mesh->GetCloneCounter(), world.meshTemplates[size_t(c.look)]->GetCloneCounter());
        EXPECT_TRUE(world.scene->ContainsOpaque(shot->mesh));
        EXPECT_EQ(PositionOf(shot), D3DXVECTOR3(3, 0, 4));
        const D3DXVECTOR3 v = BodyOf(shot)->GetLinearVelocity();
        EXPECT_NEAR(VectorLength(v), c.speed, 1e-4f);
        if (c.straight) {
            EXPECT_NEAR(VectorDot(VectorNormalize(v), direction), 1.0f, 1e-6f);
        }
        EXPECT_EQ(CarriedBy(shot), shot);
        // Enemy missiles and sidewinders trail smoke.
        EXPECT_EQ(shot->smokeTrail != nullptr,
                  c.fromEnemy && (c.kind == kWeaponMissile || c.kind == kWeaponSidewinder));
    }
    // A shot leaves its list when it goes.
    world.RemoveEntity(world.entities.back().get());
    world.RemoveEntity(world.playerBullets.back().get());
    EXPECT_EQ(world.entities.size(), 3u);
    EXPECT_EQ(world.playerBullets.size(), 3u);
}

TEST_F(FactoryTest, ABossWarpsInWithRippleSoundShakeAndPushUnlessQuiet)
{
    WriteBodies();
    WriteSound("igShipRespawnBig.wav");
    WriteParticles("igWarpRippleBig.kps");
    DFWorld& world = StartWorld();
    const SoundEffect* sound = Shell().GetSound(kSoundShipRespawnBig);
    const Particles* ripple = world.particleTemplates[kParticleWarpRippleBig];
    for (bool quiet : {true, false}) {
        SCOPED_TRACE(quiet);
        world.Reset(false);
        DFAsteroid* near = world.CreateAsteroid(kEntityAsteroidBig, {10, 0, 0}, {0, 0, 0}, -1, false);
        BodyOf(near)->SetForce({0, 0, 0});
        DFEnemy* boss = world.CreateEnemy(kEntityBoss1, {0, 0, 0}, {0, 0, -3}, kWeaponEmpty, -1, false, quiet);
        ASSERT_NE(boss, nullptr);
        EXPECT_EQ(boss->health, 300);
        EXPECT_EQ(world.hostileWeight, 55);
        // A boss faces its velocity.
        const D3DXVECTOR3 forward = RotateVectorByQuaternion({0, 0, 1}, BodyOf(boss)->GetOrientation());
        EXPECT_NEAR(forward.z, -1.0f, 1e-6f);
        EXPECT_EQ(ripple->GetLiveCount(), quiet ? 0 : 1);
        EXPECT_EQ(PlayingVoices(sound), quiet ? 0 : 1);
        EXPECT_EQ(world.shakeRemaining, quiet ? 0.0f : 1.0f);
        EXPECT_NEAR(BodyOf(near)->GetForce().x, quiet ? 0.0f : 160.0f, 1e-3f);
    }
    EXPECT_EQ(world.CreateEnemy(kEntityNone, {0, 0, 0}, {0, 0, 0}, 6, -1, false, true), nullptr);
    EXPECT_EQ(world.CreateEnemy(kEntityBullet, {0, 0, 0}, {0, 0, 0}, 6, -1, false, true), nullptr);
}

TEST_F(FactoryTest, ABombRisesToThePlaneInItsSecondOfLifeEvenWithNoneLeft)
{
    WriteBodies();
    DFWorld& world = StartWorld();
    struct Case {
        int kind;
        float depth;  // starts this far below, rising as fast
        int bombsAfter;
    };
    for (const Case& c : {Case{2, 34.0f, 0}, Case{1, 19.0f, 3}}) {
        SCOPED_TRACE(c.kind);
        world.Reset(false);
        world.bombs = c.kind == 2 ? 0 : 3;
        world.invulnerableTime = 0.0f;
        world.FireBomb({3, 0, 4}, c.kind, false, false);
        EXPECT_EQ(world.bombs, c.bombsAfter);
        EXPECT_EQ(world.invulnerableTime, 1.0f);
        ASSERT_EQ(world.playerBullets.size(), 1u);
        DFBullet* bomb = world.playerBullets[0].get();
        EXPECT_EQ(bomb->kind, kWeaponBomb);
        EXPECT_EQ(bomb->health, kIndestructible);
        const int look = c.kind == 2 ? kMeshBombBody : kMeshSpawnBody;
        EXPECT_EQ(bomb->mesh->GetCloneCounter(), world.meshTemplates[size_t(look)]->GetCloneCounter());
        EXPECT_EQ(PositionOf(bomb), D3DXVECTOR3(3, -c.depth, 4));
        EXPECT_EQ(BodyOf(bomb)->GetLinearVelocity(), D3DXVECTOR3(0, c.depth, 0));
        // It nears the plane as its second of life runs out, then ends.
        int tick = 0;
        for (; tick < 58; ++tick) Step();
        ASSERT_EQ(world.playerBullets.size(), 1u);
        EXPECT_NEAR(PositionOf(bomb).y, -c.depth / 30.0f, c.depth / 60.0f);
        EXPECT_NEAR(PositionOf(bomb).x, 3.0f, 1e-4f);
        while (!world.playerBullets.empty() && tick < 90) {
            Step();
            ++tick;
        }
        EXPECT_NEAR(tick, 60, 1);
    }
}

TEST_F(FactoryTest, TheBackdropLoadsOnlyWhenItsIndexChanges)
{
    // "background4.jpg" is in the media; the others are not.
    MeshKV* back = StartWorldWithBackdrop();
    DFWorld& world = World();
    auto picture = [&] { return back->GetTextureStage(0)->texture; };
    auto missing = [](const char* file) {
        int n = 0;
        for (int i = 0; i < g_MissingFileLog->GetCount(); ++i)
            n += g_MissingFileLog->GetRecord(i).name == std::string(file);
        return n;
    };

    world.SetBackground(3, nullptr);
    const RenderTexture* first = picture();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetFilePath().GetFileName(), "background4.jpg");
    EXPECT_EQ(first->GetImageWidth(), 4);
    // The same index again, and an index without a picture, load nothing.
    world.SetBackground(3, nullptr);
    EXPECT_EQ(picture(), first);
    world.SetBackground(12, nullptr);
    EXPECT_EQ(world.backgroundIndex, 12);
    EXPECT_EQ(picture(), first);
    // Back to 3: loaded again (made while the first still exists).
    world.SetBackground(3, nullptr);
    EXPECT_NE(picture(), first);
    EXPECT_STREQ(picture()->GetFilePath().GetFileName(), "background4.jpg");
    // Indices 0 and 9 are the first and the last picture.
    world.SetBackground(0, nullptr);
    EXPECT_EQ(missing("background1.jpg"), 1);
    world.SetBackground(9, nullptr);
    EXPECT_EQ(missing("background10.jpg"), 1);
    EXPECT_EQ(missing("background11.jpg") + missing("background13.jpg"), 0);
    // Without the backdrop node the picture is loaded and let go again; the
    // same index again loads nothing there either.
    host->GetScene()->RemoveRenderObject(back);
    delete back;
    world.SetBackground(5, nullptr);
    EXPECT_EQ(missing("background6.jpg"), 1);
    world.SetBackground(5, nullptr);
    EXPECT_EQ(missing("background6.jpg"), 1);
}

// A level test's backdrop picture is lent to the backdrop, whose texture
// stage every clone of "back.kmf" shares: taken down, or gone with the
// world, every clone shows its own picture again, also when the test's
// picture went up twice; a backdrop deleted meanwhile takes the picture
// with it.
TEST_F(FactoryTest, TheBackdropsOwnPictureComesBackWhenTheTestsGoes)
{
    MeshKV* back = StartWorldWithBackdrop();
    auto* own = new RenderTexture(1, 0, 0, 0, false);
    back->SetStageTexture(0, own, true);
    Scene* scene = host->GetScene();
    // Another scene's backdrop of the same file: a clone.
    auto* clone = new MeshKV(*back);
    const auto shows = [](const MeshKV* mesh) { return mesh->GetTextureStage(0)->texture; };

    World().SetBackground(3, nullptr);
    ASSERT_NE(shows(back), own);
    EXPECT_STREQ(shows(clone)->GetFilePath().GetFileName(), "background4.jpg");
    World().TakeDownBackground();
    EXPECT_EQ(shows(back), own);
    EXPECT_EQ(shows(clone), own);
    // Up again after it was taken down, twice, then gone with the world.
    World().SetBackground(3, nullptr);
    World().SetBackground(3, nullptr);
    World().SetBackground(8, nullptr);
    EXPECT_NE(shows(clone), own);
    StopGame();
    EXPECT_EQ(shows(back), own);
    EXPECT_EQ(shows(clone), own);

    // The backdrop gone while the picture is up.
    StartWorld();
    ASSERT_EQ(host->GetScene(), scene);
    World().SetBackground(3, nullptr);
    ASSERT_NE(shows(back), own);
    scene->RemoveRenderObject(back);
    delete back;
    delete clone;
    World().TakeDownBackground();
    EXPECT_EQ(World().backgroundIndex, 10);
}

// A saved game loaded into the field (Continue, the credits' or a demo's
// backdrop) is another game: the picture a level test put up goes with the
// game before it.
TEST_F(FactoryTest, ASavedGameLoadedIntoTheFieldTakesTheTestsBackdropDown)
{
    MeshKV* back = StartWorldWithBackdrop();
    auto* own = new RenderTexture(1, 0, 0, 0, false);
    back->SetStageTexture(0, own, true);
    MemoryFile saved(256);
    World().SaveState(&saved);
    World().SetBackground(3, nullptr);
    ASSERT_NE(back->GetTextureStage(0)->texture, own);
    saved.Rewind();
    World().LoadState(&saved, kMedia, nullptr);
    EXPECT_EQ(back->GetTextureStage(0)->texture, own);
}
