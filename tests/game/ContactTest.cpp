// The world's contacts: the category-pair table against its matrix, and the
// contact cases as two-body fixtures met in a real physics step (tiny
// meshes of chosen categories, so no case depends on the art): damage, hit
// flashes, pushes, sparks, sounds, pickups, deaths and whether the bodies
// bounce; and an entity deleted by one contact of a step that a later
// contact of the same step still names.
#include <ode/ode.h>

#include <functional>
#include <set>

#include "ShipTestSupport.h"
#include "game/entities/DFAsteroid.h"
#include "game/entities/DFCurrency.h"
#include "game/entities/DFEnemy.h"
#include "game/shell/ShellMedia.h"

namespace {
const D3DXVECTOR3 kRock{0.63f, 0.4f, 0.33f};
const D3DXVECTOR3 kRed{1.0f, 0.25f, 0.25f};

class ContactTest : public ShipTest {
protected:
    void SetUp() override
    {
        ShipTest::SetUp();
        WriteMesh("boss1.kmf", 8, 2.0f);
        int tone = 900;
        for (const char* name : {"igShipPoints.wav", "igShipUpdate.wav", "igHit.wav", "f-Explosion1.wav",
                                 "f-Explosion1-med.wav", "f-Explosion1-sm.wav", "f-Explosion1-vs.wav"})
            WriteSound(name, tone += 40);
    }
    // The physics step of one host pass (its contacts run inside it); the
    // game's tick follows with Finish.
    void PhysicsStep()
    {
        host->GetScene()->Update(kTick);
        g_PhysicsWorld->Step(kTick, true);
    }
    void Finish() { game->Update(kTick); }
    static D3DXVECTOR3 VelocityOf(const DFEntity* e) { return BodyOf(e)->GetLinearVelocity(); }
    static void Launch(DFEntity* e, const D3DXVECTOR3& at, const D3DXVECTOR3& velocity)
    {
        MoveTo(e, at);
        BodyOf(e)->SetLinearVelocity(velocity);
    }
    static float MassOf(const DFEntity* e)
    {
        dMass m;
        dBodyGetMass(BodyOf(e)->GetBody(), &m);
        return float(m.mass);
    }
    bool Alive(const DFEntity* e) const
    {
        const DFWorld& w = *game->GetWorld();
        return w.Holds(e);
    }
    DFBullet* PlayerShot(const D3DXVECTOR3& at, const D3DXVECTOR3& direction)
    {
        DFBullet* shot = World().CreateBullet(kWeaponBullet, 1.0f, false, at, direction, -1);
        BodyOf(shot)->SetEnabled(true);
        return shot;
    }
};

}  // namespace

TEST_F(ContactTest, ThePairTableFilesThirtyFiveEntriesMatchingTheMatrixBothWays)
{
    PhysicsWorld::ClearPairCallbacks();
    DFWorld::RegisterContactPairs();
    // O the world's callback, N pass-through, - no entry.
    const char* matrix[8] = {
        "-OONOOOO", "ONNOONON", "ONOONNON", "NOONONOO", "OONONNON", "ONNNNNON", "OOOOOONN", "ONNONNNN",
    };
    // Filed in order: seventeen pass-through pairs, seventeen of the
    // world's, then (7, 7) passing through; the entry's place tells which.
    auto kindAt = [](int index) { return index < 17 || index == 34 ? 'N' : 'O'; };
    std::set<int> entries;
    for (int a = 1; a <= 8; ++a) {
        for (int b = 1; b <= 8; ++b) {
            int index = -1;
            const bool filed = PhysicsWorld::FindPairCallback(a, b, &index);
            EXPECT_EQ(filed ? kindAt(index) : '-', matrix[a - 1][b - 1]) << "(" << a << "," << b << ")";
            if (filed) entries.insert(index);
        }
    }
    // A pair and its mirror are one entry.
    EXPECT_EQ(entries.size(), 35u);
    EXPECT_EQ(*entries.rbegin(), 34);
}

TEST_F(ContactTest, TwoBodyCasesInARealStep)
{
    StartPlay();
    DFWorld& world = World();
    struct Case {
        const char* name;
        std::function<void()> run;  // sets up two bodies, steps, checks
    };
    const Case cases[] = {
        {"a player's shot chips a big asteroid, pushes it, sparks and is spent",
         [&] {
             DFAsteroid* rock = world.CreateAsteroid(kEntityAsteroidBig, {0, 0, 0}, {0, 0, 0}, 5, false);
             DFBullet* shot = PlayerShot({0, 0, -2.1f}, {0, 0, 1});
             const D3DXVECTOR3 push = VelocityOf(shot) * BodyOf(shot)->GetDensity();
             const float mass = MassOf(rock);
             const int damage = shot->contactDamage;
             PhysicsStep();
             EXPECT_EQ(rock->health, 5 - damage);
             EXPECT_EQ(rock->healthBarAlpha, 1.0f);
             EXPECT_EQ(rock->healthBarHold, 0.5f);
             EXPECT_FALSE(Alive(shot));
             // The push alone moves it: no contact joint was made.
             EXPECT_LT(VectorLength(VelocityOf(rock) - push * (kPhysicsStep / mass)), 1e-4f);
             EXPECT_LT(VectorLength(NewestTint(kParticleCollision2) - kRock), 1e-3f);
             EXPECT_EQ(PlayingVoicesOf(kSoundHit), 1);
         }},
        {"two asteroids take no damage, both flash and they bounce",
         [&] {
             DFAsteroid* a = world.CreateAsteroid(kEntityAsteroidBig, {-1.9f, 0, 0}, {2, 0, 0}, 5, false);
             DFAsteroid* b = world.CreateAsteroid(kEntityAsteroidBig, {1.9f, 0, 0}, {-2, 0, 0}, 5, false);
             PhysicsStep();
             for (const DFAsteroid* rock : {a, b}) {
                 EXPECT_EQ(rock->health, 5);
                 EXPECT_EQ(rock->healthBarAlpha, 1.0f);
             }
             EXPECT_GT(VelocityOf(b).x - VelocityOf(a).x, -0.5f);  // no longer closing at 4
         }},
        {"the ship dying while invulnerable keeps a health point and passes through",
         [&] {
             DFShip* ship = world.SpawnShip(true, false);
             world.invulnerableTime = 1.0f;
             ship->health = 1;
             DFAsteroid* rock = world.CreateAsteroid(kEntityAsteroidBig, {2.9f, 0, 0}, {-3, 0, 0}, 5, false);
             PhysicsStep();
             ASSERT_TRUE(Alive(ship));
             EXPECT_GE(ship->health, 1);
             EXPECT_EQ(world.GetShip(), ship);
             EXPECT_EQ(VelocityOf(rock), D3DXVECTOR3(-3, 0, 0));
             EXPECT_FALSE(world.gameOver);
         }},
        {"the ship dying with no lives left ends the game from inside the step",
         [&] {
             DFShip* ship = world.SpawnShip(true, false);
             world.invulnerableTime = 0.0f;
             world.lives = 0;
             world.CreateAsteroid(kEntityAsteroidBig, {2.9f, 0, 0}, {-3, 0, 0}, 5, false);
             PhysicsStep();
             EXPECT_FALSE(Alive(ship));
             EXPECT_EQ(world.GetShip(), nullptr);
             EXPECT_TRUE(world.gameOver);
             EXPECT_EQ(PlayingVoicesOf(kSoundExplosion), 1);
         }},
        {"a bomb passes through everything and wears down every destructible thing it touches",
         [&] {
             world.FireBomb({0, 0, 0}, 2, false, false);
             DFBullet* bomb = world.playerBullets.back().get();
             ASSERT_EQ(bomb->kind, kWeaponBomb);
             Launch(bomb, {0, 0, 0}, {0, 0, 0});
             DFAsteroid* rock = world.CreateAsteroid(kEntityAsteroidBig, {2.5f, 0, 0}, {-1, 0, 0}, 5, false);
             DFEnemy* enemy = world.CreateEnemy(kEntityGunship, {-1.5f, 0, 0}, {0, 0, 0}, 0, 3, false, true);
             ASSERT_NE(enemy, nullptr);
             PhysicsStep();
             EXPECT_TRUE(Alive(bomb));
             EXPECT_EQ(bomb->health, kIndestructible);
             EXPECT_EQ(rock->health, 5 - bomb->contactDamage);
             EXPECT_EQ(enemy->health, 3 - bomb->contactDamage);
             EXPECT_EQ(VelocityOf(bomb), D3DXVECTOR3(0, 0, 0));
             EXPECT_EQ(VelocityOf(rock), D3DXVECTOR3(-1, 0, 0));
         }},
        {"a boss killed by a contact stays in the world",
         [&] {
             DFEnemy* boss = world.CreateEnemy(kEntityBoss1, {0, 0, 0}, {0, 0, 0}, 0, 1, false, true);
             ASSERT_NE(boss, nullptr);
             DFBullet* shot = PlayerShot({0, 0, -2.1f}, {0, 0, 1});
             PhysicsStep();
             EXPECT_TRUE(Alive(boss));
             EXPECT_LE(boss->health, 0);
             EXPECT_FALSE(Alive(shot));
         }},
        {"two shots use each other up with a red spark",
         [&] {
             DFBullet* mine = PlayerShot({0, 0, -0.3f}, {0, 0, 1});
             DFBullet* theirs = world.CreateBullet(kWeaponBullet, 1.0f, true, {0, 0, 0.1f}, {0, 0, -1}, -1);
             PhysicsStep();
             EXPECT_FALSE(Alive(mine));
             EXPECT_FALSE(Alive(theirs));
             EXPECT_LT(VectorLength(NewestTint(kParticleCollisionMed) - kRed), 1e-3f);
         }},
        {"currency the ship touches scores the multiplier",
         [&] {
             world.SpawnShip(true, false);
             world.multiplier = 3;
             world.score = 10;
             DFCurrency* coin = world.CreateCurrency(kEntityCurrency);
             Launch(coin, {1.2f, 0, 0}, {0, 0, 0});
             PhysicsStep();
             EXPECT_FALSE(Alive(coin));
             EXPECT_EQ(world.score, 13u);
             EXPECT_EQ(world.multiplier, 3u);
             EXPECT_EQ(PlayingVoicesOf(kSoundShipPoints), 1);
         }},
        {"a multiplier the ship touches raises the multiplier",
         [&] {
             world.SpawnShip(true, false);
             world.multiplier = 3;
             world.score = 10;
             DFCurrency* bonus = world.CreateCurrency(kEntityMultiplier);
             Launch(bonus, {1.2f, 0, 0}, {0, 0, 0});
             PhysicsStep();
             EXPECT_FALSE(Alive(bonus));
             EXPECT_EQ(world.score, 10u);
             EXPECT_EQ(world.multiplier, 4u);
             EXPECT_EQ(PlayingVoicesOf(kSoundShipUpdate), 1);
             EXPECT_LT(VectorLength(NewestTint(kParticleCollisionBig) - D3DXVECTOR3(1, 1, 1)), 1e-3f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.Reset(false);
        for (int i = 0; i < kSoundCount; ++i)
            if (SoundEffect* sound = Shell().GetSound(i)) sound->Stop(-1, true);
        for (Particles* particles : world.particleTemplates) particles->Reset(false);
        c.run();
        Finish();
    }
}

TEST_F(ContactTest, AContactNamingAnEntityAnEarlierContactOfTheStepDeletedIsRefused)
{
    StartPlay();
    DFWorld& world = World();
    DFShip* ship = world.GetShip();
    world.FireBomb({0, 0, 0}, 2, false, false);
    DFBullet* bomb = world.playerBullets.back().get();
    MoveTo(bomb, {10, 0, 0});
    DFCurrency* coin = world.CreateCurrency(kEntityCurrency);
    MoveTo(coin, {1.2f, 0, 0});
    // A second body that still names the coin, as a body whose entity is
    // gone would.
    DFCurrency* stale = world.CreateCurrency(kEntityCurrency);
    MoveTo(stale, {11.2f, 0, 0});
    BodyOf(stale)->SetUserData(0, coin);
    world.score = 0;
    dContact contact{};
    contact.geom.pos[0] = 1.0f;
    // Two contacts of one step: the ship collects the coin, then the bomb
    // meets the body that names it.
    EXPECT_FALSE(DFWorld::OnContact(BodyOf(ship), BodyOf(coin), contact));
    EXPECT_TRUE(coin->dying);
    EXPECT_FALSE(DFWorld::OnContact(BodyOf(bomb), BodyOf(stale), contact));
    EXPECT_EQ(world.score, 1u);
    EXPECT_TRUE(Alive(stale));
    BodyOf(stale)->SetUserData(0, stale);
    // The step's end frees the step's dead.
    EXPECT_TRUE(Alive(coin));
    world.SweepContacts();
    EXPECT_FALSE(Alive(coin));
    Finish();

    // In a real step: one coin between the ship and the bomb, both touching
    // it; whichever contact comes first collects it, the other finds nothing.
    world.score = 0;
    MoveTo(bomb, {2.2f, 0, 0});
    DFCurrency* between = world.CreateCurrency(kEntityCurrency);
    MoveTo(between, {1.2f, 0, 0});
    PhysicsStep();
    EXPECT_FALSE(Alive(between));
    EXPECT_EQ(world.score, 1u);
    Finish();
}
