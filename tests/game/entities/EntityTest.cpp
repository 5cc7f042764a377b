// Entities: the 96-byte record of the saved game state, the health bar's
// timing, and the asteroid factory with its looks and hostile weight.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/game/GameTestSupport.h"
#include "core/MemoryFile.h"
#include "game/entities/DFAsteroid.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/WorldTemplates.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsObject.h"
#include "scene/MeshKV.h"

namespace {
// Fixture over GameTest whose helper writes the asteroid meshes that StartGame needs before a
// world with rocks can be started.
class EntityTest : public GameTest {
protected:
    // Every asteroid look with a dynamic body (category 3).
    void WriteRocks()
    {
        // Three sizes by three looks gives nine files, from asteroidB1.kmf through asteroidS3.kmf,
        // each written with category 3.
        for (const char* size : {"B", "M", "S"})
            for (int look = 1; look <= 3; ++look)
                WriteMesh(std::string("asteroid") + size + std::to_string(look) + ".kmf", 3);
    }
};
}  // namespace

TEST_F(EntityTest, TheRecordCarriesPoseVelocitiesAndFieldsAtItsOffsets)
{
    WriteRocks();
    StartGame();
    // The first entity of a freshly started game is expected to be a big asteroid, as the type
    // check below confirms.
    DFEntity* rock = World().entities[0].get();
    PhysicsObject* body = rock->mesh->GetPhysicsObject();
    ASSERT_NE(body, nullptr);
    const D3DXQUATERNION turn = QuaternionFromYawPitchRoll(0.5f, 0.0f, 0.0f);
    rock->mesh->SetPosition({1, 2, 3});
    rock->mesh->SetOrientation(turn);
    body->SetLinearVelocity({4, 5, 6});
    body->SetAngularVelocity({0, 7, 0});
    // Each field is set to a value distinct from its neighbours, so a field landing at the wrong
    // offset shows up as a mismatch.
    rock->health = 4;
    rock->extra = 9;
    rock->healthBarAlpha = 0.75f;
    rock->healthBarHold = 0.25f;
    rock->insideZ = true;
    rock->wrapX = false;
    // An empty in-memory file is written, then rewound so the same bytes are read back from the
    // start.
    MemoryFile file(0);
    rock->WriteSnapshot(file);
    file.Rewind();
    // One whole record, read back as the loader reads it; where each field
    // sits on disk is the record's own compile-time check.
    ASSERT_EQ(file.GetRemaining(), int(sizeof(DFEntitySnapshot)));
    DFEntitySnapshot r;
    // The static ReadSnapshot consumes exactly one record, which the zero remaining bytes on the
    // next line confirm.
    ASSERT_TRUE(DFEntity::ReadSnapshot(r, file));
    EXPECT_EQ(file.GetRemaining(), 0);
    EXPECT_EQ(r.position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(r.orientation.x, turn.x);
    EXPECT_EQ(r.orientation.y, turn.y);
    EXPECT_EQ(r.orientation.w, turn.w);
    EXPECT_EQ(r.linearVelocity, D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(r.angularVelocity, D3DXVECTOR3(0, 7, 0));
    EXPECT_EQ(r.health, 4);
    // Contact damage and the body flag are never set here, so these values come from creating the
    // asteroid.
    EXPECT_EQ(r.contactDamage, 1);
    EXPECT_EQ(r.bodyFlag, 1);  // an asteroid is a body
    EXPECT_EQ(r.type, kEntityAsteroidBig);
    EXPECT_EQ(r.id, rock->id);
    EXPECT_EQ(r.extra, 9);
    EXPECT_EQ(r.maxHealth, 5);  // the maximum stays the big asteroid's
    EXPECT_EQ(r.healthBarOffset, 30.0f);
    EXPECT_EQ(r.healthBarAlpha, 0.75f);
    EXPECT_EQ(r.healthBarHold, 0.25f);
    // The wrap and inside flags are stored as separate values, so setting wrapX false and insideZ
    // true leaves wrapZ at 1 and insideX at 0.
    EXPECT_EQ(r.wrapX, 0);
    EXPECT_EQ(r.wrapZ, 1);
    EXPECT_EQ(r.insideX, 0);
    EXPECT_EQ(r.insideZ, 1);
}

TEST_F(EntityTest, AppliedRecordsGiveBackTheEntityWithItsSavedId)
{
    WriteRocks();
    WriteMesh("ambient1.kmf");
    StartGame();
    DFWorld& world = World();
    // The first pass saves the world's first asteroid with velocities on its body; the second
    // saves an ambient mesh that has no physics body.
    for (bool withBody : {true, false}) {
        SCOPED_TRACE(withBody);
        DFEntity* saved = world.entities[0].get();
        if (!withBody) {
            // A mesh without collision data: the record has no velocities.
            saved = world.CreateAsteroid(kEntityAmbient1, {5, 0, 5}, {1, 0, 0}, -1, false);
            ASSERT_NE(saved, nullptr);
            ASSERT_EQ(saved->mesh->GetPhysicsObject(), nullptr);
        } else {
            saved->mesh->GetPhysicsObject()->SetLinearVelocity({2, 0, -1});
            saved->mesh->GetPhysicsObject()->SetAngularVelocity({0, 0.5f, 0});
        }
        saved->mesh->SetPosition({-7, 0, 8});
        saved->mesh->SetOrientation(QuaternionFromYawPitchRoll(1.0f, 0.0f, 0.0f));
        saved->health = 2;
        saved->healthBarHold = 0.5f;
        saved->insideX = true;
        MemoryFile file(0);
        saved->WriteSnapshot(file);
        file.Rewind();

        DFEntitySnapshot record;
        ASSERT_TRUE(DFEntity::ReadSnapshot(record, file));
        if (!withBody) {
            EXPECT_EQ(record.linearVelocity, D3DXVECTOR3(0, 0, 0));
        }
        // The copy is made from the record's type at the origin and gets a fresh id, which the
        // next assertion proves differs from the saved one.
        DFEntity* restored = world.CreateAsteroid(record.type, {0, 0, 0}, {0, 0, 0}, -1, false);
        ASSERT_NE(restored, nullptr);
        ASSERT_NE(restored->id, saved->id);
        std::vector<EntityLinkFixup> fixups;
        // The member ReadSnapshot applies the record to this entity; an asteroid queues no link
        // fixups to resolve.
        restored->ReadSnapshot(record, file, fixups);
        EXPECT_TRUE(fixups.empty());
        // The saved id replaces the id assigned at creation.
        EXPECT_EQ(restored->id, saved->id);
        EXPECT_EQ(restored->type, saved->type);
        EXPECT_EQ(restored->health, 2);
        EXPECT_EQ(restored->maxHealth, saved->maxHealth);
        EXPECT_EQ(restored->healthBarHold, 0.5f);
        EXPECT_TRUE(restored->insideX);
        D3DXVECTOR3 p;
        restored->mesh->GetPosition(&p, false);
        EXPECT_EQ(p, D3DXVECTOR3(-7, 0, 8));
        D3DXQUATERNION q;
        restored->mesh->GetOrientation(&q, false);
        EXPECT_EQ(q.y, QuaternionFromYawPitchRoll(1.0f, 0.0f, 0.0f).y);
        // Only the first pass has a body; its position must follow the mesh and its velocities
        // must match those saved.
        if (const PhysicsObject* body = restored->mesh->GetPhysicsObject()) {
            EXPECT_EQ(body->GetPosition(), D3DXVECTOR3(-7, 0, 8));
            EXPECT_EQ(body->GetLinearVelocity(), D3DXVECTOR3(2, 0, -1));
            EXPECT_EQ(body->GetAngularVelocity(), D3DXVECTOR3(0, 0.5f, 0));
        }
    }
}

TEST_F(EntityTest, AShortRecordIsNotReadAtAll)
{
    // 95 bytes is one short of a whole 96-byte record; the 0xAB filler makes any bytes that were
    // read visible.
    std::vector<uint8_t> bytes(95, 0xAB);
    auto* data = new uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), data);
    MemoryFile file(data, int(bytes.size()));
    DFEntitySnapshot record;
    record.id = 42;
    // A short read fails as a whole: the file is marked failed, the record keeps id 42, and all 95
    // bytes stay unread.
    EXPECT_FALSE(DFEntity::ReadSnapshot(record, file));
    EXPECT_TRUE(file.HasFailed());
    EXPECT_EQ(record.id, 42);
    EXPECT_EQ(file.GetRemaining(), 95);
}

TEST(EntityHealthBar, AHitHoldsTheBarForHalfASecondThenFadesInHalfASecond)
{
    DFAsteroid rock(nullptr, nullptr, 0, 99, 5, nullptr, 0);
    rock.healthBarHold = 0.5f;
    rock.healthBarAlpha = 1.0f;
    // At 60 ticks per second, the 0.5 s hold lasts exactly 30 ticks with full alpha. The fade then
    // keeps alpha above 0 through tick 59 and reaches 0 by tick 60, another 0.5 s.
    const float dt = 1.0f / 60.0f;
    for (int tick = 1; tick <= 30; ++tick) {
        rock.TickHealthBar(dt);
        ASSERT_EQ(rock.healthBarAlpha, 1.0f) << tick;
    }
    EXPECT_EQ(rock.healthBarHold, 0.0f);
    for (int tick = 31; tick < 60; ++tick) {
        rock.TickHealthBar(dt);
        ASSERT_GT(rock.healthBarAlpha, 0.0f) << tick;
    }
    for (int tick = 60; tick <= 90; ++tick) {
        rock.TickHealthBar(dt);
        ASSERT_EQ(rock.healthBarAlpha, 0.0f) << tick;
    }
}

TEST_F(EntityTest, AsteroidsTakeTheirLooksInTurnAndCarryTheirWeight)
{
    StartGame();
    DFWorld& world = World();
    // Rejected types return null without advancing asteroidVariant, which stays 0.
    world.Reset(false);
    EXPECT_EQ(world.CreateAsteroid(kEntityNone, {0, 0, 0}, {0, 0, 0}, -1, false), nullptr);
    EXPECT_EQ(world.CreateAsteroid(kEntityGunship, {0, 0, 0}, {0, 0, 0}, -1, false), nullptr);
    EXPECT_EQ(world.asteroidVariant, 0);
    struct Made {
        int type;
        int look;  // the template the clone shares its parts with
        int weight;
        int health;
        float barOffset;
    };
    // A clone shares its clone counter with the template it came from, which identifies the look
    // it took. The first three rows take looks 1, 2 and 3 of their sizes in turn, and the last big
    // asteroid takes look 2. Hostile weight adds up to 5, 8, 9, 12, 22 and 27.
    const Made row[] = {
        {kEntityAsteroidBig, kMeshAsteroidB1, 5, 5, 30},       {kEntityAsteroidMedium, kMeshAsteroidM1 + 1, 3, 3, 20},
        {kEntityAsteroidSmall, kMeshAsteroidS1 + 2, 1, 1, 10}, {kEntityMetalMedium, kMeshMetalM1, 3, 3, 20},
        {kEntityAmbient3, kMeshAmbient1 + 2, 10, 20, 10},      {kEntityAsteroidBig, kMeshAsteroidB1 + 1, 5, 5, 30},
    };
    int weight = 0;
    for (const Made& m : row) {
        SCOPED_TRACE(m.type);
        DFAsteroid* rock = world.CreateAsteroid(m.type, {0, 0, 0}, {0, 0, 0}, -1, false);
        ASSERT_NE(rock, nullptr);
        EXPECT_EQ(rock->mesh->GetCloneCounter(), world.meshTemplates[size_t(m.look)]->GetCloneCounter());
        EXPECT_EQ(rock->health, m.health);
        EXPECT_EQ(rock->healthBarOffset, m.barOffset);
        EXPECT_TRUE(rock->wrapX && rock->wrapZ);
        EXPECT_TRUE(world.scene->ContainsOpaque(rock->mesh));
        weight += m.weight;
        EXPECT_EQ(world.hostileWeight, weight);
    }
    // A health of its own also sets the wrap flags.
    DFAsteroid* tough = world.CreateAsteroid(kEntityAsteroidSmall, {0, 0, 0}, {0, 0, 0}, 12, false);
    EXPECT_EQ(tough->health, 12);
    EXPECT_FALSE(tough->wrapX || tough->wrapZ);
    // Destroying the tough asteroid leaves the weight at the total of the six rows, 27.
    world.Destroy(tough, {0, 0, 0}, true);
    EXPECT_EQ(world.hostileWeight, weight);
    // The weight never goes below 0, even when it was taken away elsewhere.
    world.hostileWeight = 2;
    world.RemoveEntity(world.entities.front().get());
    EXPECT_EQ(world.hostileWeight, 0);
    // The rows but the one deleted, and the pickup the tough one dropped.
    EXPECT_EQ(world.entities.size(), std::size(row) - 1 + 1);
}
