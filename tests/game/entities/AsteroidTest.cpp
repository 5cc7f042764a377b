// Asteroids and currency: what a rock leaves when destroyed (pieces first,
// then pickups, by type), the hostile weight kept with the live rocks, a new
// game clearing without death effects; the pickup's life and fade, and its
// pull toward the ship by distance and charge.
#include <map>
#include <numeric>

#include "tests/game/ShipTestSupport.h"
#include "game/entities/DFAsteroid.h"
#include "game/entities/DFCurrency.h"

namespace {
// The fixture writes every rock look before a test starts a world; its helpers read the world's
// entity list directly, so each result reflects the entities alive at the moment of the call.
class AsteroidTest : public ShipTest {
protected:
    void SetUp() override
    {
        ShipTest::SetUp();
        WriteRocks("asteroidM", 1.2f);
        WriteRocks("asteroidS", 0.6f);
        WriteRocks("metalM", 1.0f);
        WriteRocks("metalS", 0.5f);
        // Writes ambient1.kmf to ambient4.kmf, one mesh for each ambient rock type.
        for (int i = 1; i <= 4; ++i) WriteMesh("ambient" + std::to_string(i) + ".kmf", 3, 3.0f);
    }
    // Counts entities by type. Because EXPECT_EQ compares whole maps, any extra type or a leftover
    // destroyed rock makes the comparison fail.
    std::map<int, int> Census() const
    {
        std::map<int, int> counts;
        for (const auto& e : game->GetWorld()->entities) ++counts[e->type];
        return counts;
    }
    // Sums HostileWeightOf over every live entity. The tests use it to check that
    // world.hostileWeight always equals this sum.
    int32_t LiveWeight() const
    {
        const auto& list = game->GetWorld()->entities;
        return std::accumulate(list.begin(), list.end(), 0,
                               [](int32_t sum, const auto& e) { return sum + HostileWeightOf(e->type); });
    }
    // The first rock of the list, or null.
    DFEntity* FirstRock() const
    {
        // Types without a row are skipped by the null check. The returned pointer is owned by the
        // list and dangles once that entity is removed.
        for (const auto& e : game->GetWorld()->entities)
            if (FindEntityType(e->type) && FindEntityType(e->type)->entityClass == kClassAsteroid) return e.get();
        return nullptr;
    }
};
}  // namespace

TEST_F(AsteroidTest, DestroyedRocksLeaveTheirPiecesAndPickupsByType)
{
    DFWorld& world = StartWorld();
    struct Case {
        int type;
        std::map<int, int> left;
    };
    const Case cases[] = {
        {kEntityAsteroidBig, {{kEntityAsteroidMedium, 3}, {kEntityCurrency, 3}}},
        {kEntityAsteroidMedium, {{kEntityAsteroidSmall, 3}, {kEntityCurrency, 2}}},
        {kEntityAsteroidSmall, {{kEntityCurrency, 1}}},
        {kEntityMetalMedium, {{kEntityMetalSmall, 3}, {kEntityCurrency, 2}}},
        {kEntityMetalSmall, {{kEntityCurrency, 1}}},
        {kEntityAmbient1,
         {{kEntityMetalSmall, 3}, {kEntityMetalMedium, 2}, {kEntityCurrency, 4}, {kEntityMultiplier, 1}}},
        {kEntityAmbient4,
         {{kEntityMetalSmall, 3}, {kEntityMetalMedium, 2}, {kEntityCurrency, 4}, {kEntityMultiplier, 1}}},
    };
    // Every case resets the world first, so the census counts only what this one rock left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        world.Reset(false);
        DFAsteroid* rock = world.CreateAsteroid(c.type, {5, 0, 5}, {1, 0, 0}, -1, false);
        ASSERT_NE(rock, nullptr);
        // The rock's own position is passed, which is why its pieces are expected within 4 of (5,
        // 0, 5).
        world.Destroy(rock, PositionOf(rock), true);
        EXPECT_EQ(Census(), c.left);
        EXPECT_EQ(world.hostileWeight, LiveWeight());
        // Pieces and pickups come from where the rock was.
        for (const auto& e : world.entities) EXPECT_LT(VectorLength(PositionOf(e) - D3DXVECTOR3(5, 0, 5)), 4.0f);
    }
}

// Worked numbers: a big rock leaves 3 medium and 3 pickups, each medium leaves 3 small and 2
// pickups, and each small leaves 1 pickup. That gives 1 + 3 + 9 = 13 rocks and 3 + 6 + 9 = 18
// pickups.
TEST_F(AsteroidTest, ABigAsteroidBrokenDownMakesThirteenRocksAndEighteenPickupsWithTheWeightAlwaysTheLiveSum)
{
    DFWorld& world = StartWorld();
    world.CreateAsteroid(kEntityAsteroidBig, {0, 0, 0}, {0, 0, 0}, -1, false);
    EXPECT_EQ(world.hostileWeight, 5);
    int rocks = 0;
    // The loop ends once no asteroid-class entity is left; each pass destroys one rock and may add
    // its pieces to the list.
    while (DFEntity* rock = FirstRock()) {
        world.Destroy(rock, PositionOf(rock), true);
        ++rocks;
        // The check runs after every single destruction, not only at the end, so a weight that
        // drifts mid-split is caught.
        ASSERT_EQ(world.hostileWeight, LiveWeight());
    }
    EXPECT_EQ(rocks, 13);
    EXPECT_EQ(CountOf(kEntityCurrency), 18);
    EXPECT_EQ(world.hostileWeight, 0);
}

TEST_F(AsteroidTest, ANewGameClearsRocksWithoutSplittingAndTheWeightNeverGoesBelowZero)
{
    DFWorld& world = StartWorld();
    for (int type : {kEntityAsteroidBig, kEntityAmbient2, kEntityMetalMedium})
        world.CreateAsteroid(type, {0, 0, 0}, {0, 0, 0}, -1, false);
    const int32_t nextBefore = world.nextId;
    // Worked sum: the big rock weighs 5, ambient 2 weighs 10 and the medium metal rock weighs 3.
    EXPECT_EQ(world.hostileWeight, 5 + 10 + 3);
    world.Reset(false);
    EXPECT_TRUE(world.entities.empty());
    EXPECT_EQ(world.hostileWeight, 0);
    // Reset also restarts id numbering from 0.
    EXPECT_EQ(world.nextId, 0);
    (void)nextBefore;
    // A weight somebody else lowered: the rock's own share never takes it
    // below 0.
    DFAsteroid* rock = world.CreateAsteroid(kEntityAsteroidBig, {0, 0, 0}, {0, 0, 0}, -1, false);
    // The rock's share is 5 but the weight is forced to 2. Removing it must clamp the weight at 0
    // rather than reach -3.
    world.hostileWeight = 2;
    world.RemoveEntity(rock);
    EXPECT_EQ(world.hostileWeight, 0);
}

TEST_F(AsteroidTest, ARockFromOutsideStartsWrappingOnceWhollyInside)
{
    DFWorld& world = StartWorld();
    // The rock starts 5 beyond the right edge and moves left at 30.
    DFAsteroid* rock = world.CreateAsteroid(kEntityAsteroidBig, {world.areaMaxX + 5, 0, 0}, {-30, 0, 0}, -1, false);
    rock->Update(kTick);
    // One tick later it is still not wholly inside on x, while z already counts as inside.
    EXPECT_FALSE(rock->insideX);
    EXPECT_TRUE(rock->insideZ);
    MoveTo(rock, {world.areaMaxX - 3, 0, 0});
    rock->Update(kTick);
    EXPECT_TRUE(rock->insideX);
    // Now it wraps: out across the left edge, in across the right.
    MoveTo(rock, {world.areaMinX - 0.5f, 0, 0});
    rock->Update(kTick);
    EXPECT_GT(PositionOf(rock).x, 0.0f);
}

TEST_F(AsteroidTest, APickupIsOpaqueUntilItsLastSecondThenFadesAndIsGoneAtTenSeconds)
{
    DFWorld& world = StartWorld();
    DFCurrency* coin = world.CreateCurrency(kEntityCurrency);
    MoveTo(coin, {10, 0, 10});
    const int id = coin->id;
    // The loop bound is set past ten seconds of ticks, so a pickup that never expires reaches
    // FAIL.
    for (int tick = 1; tick <= 620; ++tick) {
        Tick();
        DFEntity* e = world.FindEntity(id);
        if (!e) {
            // A tolerance of two ticks allows for whether removal lands on the tick where life
            // runs out or on the next one.
            EXPECT_NEAR(tick * kTick, 10.0f, 2 * kTick);
            return;
        }
        const float life = static_cast<DFCurrency*>(e)->life;
        // Alpha stays 1 while at least a second of life remains, then equals the remaining life;
        // for example, life 0.4 gives alpha 0.4.
        if (life >= 1.0f)
            ASSERT_EQ(e->mesh->GetAlpha(), 1.0f) << tick;
        else
            ASSERT_FLOAT_EQ(e->mesh->GetAlpha(), life) << tick;
    }
    FAIL() << "the pickup outlived its ten seconds";
}

TEST_F(AsteroidTest, APickupIsPulledTowardTheShipWithinRangeHarderWhileItCharges)
{
    DFShip* ship = StartPlay();
    DFWorld& world = World();
    struct Case {
        float distance;
        bool charging;
        float pull;  // 0: not pulled
    };
    // Out of charge the range is below 20 and the pull is 30/distance. Charging, the range is
    // below 50 and the pull is 70/distance, so 5 gives 14. Distances exactly at the limit give no
    // pull.
    for (const Case& c : {Case{20.0f, false, 0.0f}, Case{19.9f, false, 30.0f / 19.9f}, Case{49.9f, true, 70.0f / 49.9f},
                          Case{50.0f, true, 0.0f}, Case{5.0f, true, 70.0f / 5.0f}}) {
        SCOPED_TRACE(testing::Message() << c.distance << (c.charging ? " charging" : ""));
        ship->charging = c.charging;
        DFCurrency* coin = world.CreateCurrency(kEntityCurrency);
        MoveTo(coin, {0, 0, c.distance});
        // With the velocity zeroed, the body's force comes only from the pull computed in
        // UpdatePull.
        BodyOf(coin)->SetLinearVelocity({0, 0, 0});
        EXPECT_FALSE(coin->UpdatePull(0.0f));
        const D3DXVECTOR3 force = BodyOf(coin)->GetForce();
        EXPECT_NEAR(VectorLength(force), c.pull, 1e-4f);
        if (c.pull > 0.0f) {
            EXPECT_LT(force.z, 0.0f);  // toward the ship
        }
        // Each coin is removed so the next case's pickup is the only one.
        world.RemoveEntity(coin);
    }
}

TEST_F(AsteroidTest, APickupKeepsItsValueAndLifeInItsEightByteBlock)
{
    DFWorld& world = StartWorld();
    DFCurrency* coin = world.CreateCurrency(kEntityMultiplier);
    coin->value = 7;
    coin->life = 3.25f;
    MemoryFile file(0);
    coin->WriteSnapshot(file);
    file.Rewind();
    // The snapshot holds a common 96-byte part followed by the pickup's 8 bytes: an int32 value at
    // offset 0 and a float life at offset 4.
    ASSERT_EQ(file.GetRemaining(), 96 + 8);
    EXPECT_EQ(ValueAt<int32_t>(file.GetData() + 96, 0), 7);
    EXPECT_EQ(ValueAt<float>(file.GetData() + 96, 4), 3.25f);
    DFEntitySnapshot record;
    ASSERT_TRUE(DFEntity::ReadSnapshot(record, file));
    DFCurrency* copy = world.CreateCurrency(kEntityMultiplier);
    ExpectReadsBack(copy, record, file, file.GetData() + 96, 8);
    EXPECT_EQ(copy->value, 7);
    EXPECT_EQ(copy->life, 3.25f);
    // A block cut short leaves the pickup as made.
    MemoryFile shortFile(0);
    coin->WriteSnapshot(shortFile);
    shortFile.Rewind();
    MemoryFile cut(0);
    // Copies only 5 of the 8 block bytes, enough for the value but not for the whole life.
    cut.Write(shortFile.GetData(), 96 + 5);
    cut.Rewind();
    ASSERT_TRUE(DFEntity::ReadSnapshot(record, cut));
    DFCurrency* fresh = world.CreateCurrency(kEntityCurrency);
    std::vector<EntityLinkFixup> fixups;
    fresh->ReadSnapshot(record, cut, fixups);
    // Ten and one are the values CreateCurrency gave; a short block leaves both fields untouched,
    // not just the life.
    EXPECT_EQ(fresh->life, 10.0f);
    EXPECT_EQ(fresh->value, 1);
}
