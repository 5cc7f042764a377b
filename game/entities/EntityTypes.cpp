/*
 * Gives each entity type code from 1 to 32 one constant row of facts, built at compile time into
 * kTypes by small constexpr builders (Ship, Pickup, Rock, Metal, Wreck, Craft, Boss, Beam) that
 * fill in what a family shares and leave the rest at the EntityTypeInfo defaults. The shared death
 * effects, sparks and enemy tunings are constants the builders copy or point at. Row n is stored
 * at index n - 1. The four look-up functions at the end read through FindEntityType, so a code
 * without a row answers with the neutral defaults instead of failing.
 */
#include "game/entities/EntityTypes.h"

#include "game/entities/WorldTemplates.h"
#include "game/shell/ShellMedia.h"

namespace {
// The rock colour as red, green and blue in 0..1; it tints both a rock's hit spark and its death
// burst.
constexpr D3DXVECTOR3 kRock{0.63f, 0.4f, 0.33f};
constexpr D3DXVECTOR3 kWhite{1.0f, 1.0f, 1.0f};
constexpr D3DXVECTOR3 kRed{1.0f, 0.25f, 0.25f};

// Types 11 to 18; bosses, turrets and beams keep the class's defaults but
// for their state timer 0.
constexpr EnemyTuning kGunshipTuning{20.0f, 20.0f, 8.0f, 3.0f, 0.5f};
// Fields follow EnemyTuning: health-bar offset, thrust, top speed, turn rate, state timer; the
// rammer pushes 38 toward a top speed of 18.
constexpr EnemyTuning kRammerTuning{20.0f, 38.0f, 18.0f, 3.0f, 0.5f};
constexpr EnemyTuning kStraferTuning{20.0f, 120.0f, 12.5f, 3.0f, 0.5f};
constexpr EnemyTuning kDodgerTuning{20.0f, 15.0f, 22.0f, 3.0f, 0.5f};
// The large craft from here on turn at 0.5 where the small ones turn at 3.
constexpr EnemyTuning kTwinTuning{20.0f, 10.0f, 8.0f, 0.5f, 0.5f};
constexpr EnemyTuning kWingTuning{20.0f, 7.0f, 8.0f, 0.5f, 0.5f};
constexpr EnemyTuning kCatamaranTuning{20.0f, 15.0f, 3.0f, 0.5f, 0.5f};
constexpr EnemyTuning kLancerTuning{20.0f, 15.0f, 3.0f, 0.5f, 0.5f};

// The deaths several types share.
constexpr DeathEffects kCraftExplodes{.particle = kParticleExplode, .sound = kSoundExplosion, .blast = true};
// A small craft's death neither blasts nor breaks into pieces; it only drops 5 currency, and its
// second drop kind is empty.
constexpr DeathEffects kSmallCraftDies{
    .particle = kParticleExplode, .sound = kSoundExplosion, .drops = {{kEntityCurrency, 5}, {}}};
// A large craft also blasts, breaks into 3 small metal pieces at speed 4 and 2 medium ones at
// speed 2, and drops 20 currency.
constexpr DeathEffects kLargeCraftDies{.particle = kParticleExplode,
                                       .sound = kSoundExplosion,
                                       .blast = true,
                                       .pieces = {{kEntityMetalSmall, 3, 4.0f}, {kEntityMetalMedium, 2, 2.0f}},
                                       .drops = {{kEntityCurrency, 20}, {}}};
// A wreck breaks up like a large craft but adds a second, smaller sound and drops 4 currency plus
// 1 multiplier.
constexpr DeathEffects kWreckBreaksUp{.particle = kParticleExplode,
                                      .sound = kSoundExplosion,
                                      .blast = true,
                                      .secondSound = kSoundExplosionSmall,
                                      .pieces = {{kEntityMetalSmall, 3, 4.0f}, {kEntityMetalMedium, 2, 2.0f}},
                                      .drops = {{kEntityCurrency, 4}, {kEntityMultiplier, 1}}};

// Rocks spark with one particle in the rock colour; metal, wrecks, craft, bosses and turrets all
// use the white spark.
constexpr HitSpark kRockSpark{kParticleCollision2, kRock};
constexpr HitSpark kWhiteSpark{kParticleCollision3, kWhite};

constexpr EntityTypeInfo Ship(int meshTemplate, bool player)
{
    // No contact damage is set, so the default 0 stands; only the player's ship (row 1) takes
    // radial forces, while the pod (row 32) does not.
    return {.entityClass = kClassShip,
            .meshTemplate = meshTemplate,
            .looks = 1,
            .health = 1,
            .takesForces = player,
            .contact = kContactShip,
            .death = kCraftExplodes};
}

constexpr EntityTypeInfo Pickup(int meshTemplate, bool takesForces)
{
    // Currency (row 2) is pushed by forces but the multiplier (row 31) is not; both share the
    // currency class and die without effects.
    return {.entityClass = kClassCurrency,
            .meshTemplate = meshTemplate,
            .looks = 1,
            .health = 1,
            .takesForces = takesForces,
            .contact = kContactPickup,
            .death = {}};
}

// Asteroids and metal come in three looks; wrecks in one each.
constexpr EntityTypeInfo Debris(int meshTemplate, int looks, int32_t health, int32_t weight, bool takesForces,
                                float healthBarOffset, float spin, HitSpark spark, DeathEffects death)
{
    // Every debris row deals 1 contact damage and may be hunted by a player's homing shot.
    return {.entityClass = kClassAsteroid,
            .meshTemplate = meshTemplate,
            .looks = looks,
            .health = health,
            .contactDamage = 1,
            .hostileWeight = weight,
            .takesForces = takesForces,
            .playerTarget = true,
            .healthBarOffset = healthBarOffset,
            .spin = spin,
            .contact = kContactDebris,
            .spark = spark,
            .death = death};
}

constexpr EntityTypeInfo Rock(int meshTemplate, int32_t health, float healthBarOffset, int particle, int sound,
                              DeathEffects::Pieces pieces, unsigned drops)
{
    // A rock's hostile weight equals its health: the big asteroid (row 3) has health 5 and weight
    // 5, and breaks into 3 medium asteroids at speed 2 while dropping 3 currency.
    return Debris(meshTemplate, 3, health, health, true, healthBarOffset, 1.0f, kRockSpark,
                  {.particle = particle,
                   .tinted = true,
                   .colour = kRock,
                   .sound = sound,
                   .pieces = {pieces, {}},
                   .drops = {{kEntityCurrency, drops}, {}}});
}

constexpr EntityTypeInfo Metal(int meshTemplate, int32_t health, float healthBarOffset, int sound,
                               DeathEffects::Pieces pieces, unsigned drops)
{
    // Metal is built like a rock, but radial forces do not move it, and its death burst is always
    // the white collision particle.
    return Debris(meshTemplate, 3, health, health, false, healthBarOffset, 1.0f, kWhiteSpark,
                  {.particle = kParticleCollision3,
                   .tinted = true,
                   .colour = kWhite,
                   .sound = sound,
                   .pieces = {pieces, {}},
                   .drops = {{kEntityCurrency, drops}, {}}});
}

constexpr EntityTypeInfo Wreck(int meshTemplate, int32_t health)
{
    // Every wreck weighs 10 whatever its health, has one look and spins at up to 0.6.
    return Debris(meshTemplate, 1, health, 10, true, 10.0f, 0.6f, kWhiteSpark, kWreckBreaksUp);
}

constexpr EntityTypeInfo Craft(int meshTemplate, int32_t health, int32_t weight, WarpIn warpIn, DeathEffects death,
                               EnemyBehaviour behaviour, const EnemyTuning* tuning)
{
    // Each tuning pointer addresses a namespace-scope constant, so it stays valid for the whole
    // program.
    return {.entityClass = kClassEnemy,
            .meshTemplate = meshTemplate,
            .looks = 1,
            .health = health,
            .contactDamage = 1,
            .hostileWeight = weight,
            .warpIn = warpIn,
            .takesForces = true,
            .playerTarget = true,
            .contact = kContactCraft,
            .spark = kWhiteSpark,
            .death = death,
            .behaviour = behaviour,
            .tuning = tuning};
}

constexpr EntityTypeInfo Boss(int meshTemplate)
{
    // Every boss has health 300 and weight 50; takesForces stays false and its death effects stay
    // empty.
    return {.entityClass = kClassEnemy,
            .meshTemplate = meshTemplate,
            .looks = 1,
            .health = 300,
            .contactDamage = 1,
            .hostileWeight = 50,
            .warpIn = kWarpBig,
            .playerTarget = true,
            .contact = kContactArmour,
            .spark = kWhiteSpark,
            // Its own death sequence plays in its update.
            .removedOnDeath = false,
            .behaviour = kBehaviourBoss};
}

constexpr EntityTypeInfo Beam(int meshTemplate)
{
    // Its health is kIndestructible and playerTarget stays false, so neither homing shots nor the
    // autopilot's target test pick a beam, and it adds no hostile weight.
    return {.entityClass = kClassEnemy,
            .meshTemplate = meshTemplate,
            .looks = 1,
            .health = kIndestructible,
            .contactDamage = 1,
            .contact = kContactBeam,
            .spark = {kParticleCollision2, kRed},
            // A beam belongs to its turret, which removes it.
            .removedOnDeath = false,
            .behaviour = kBehaviourBeam};
}

// Rows 1..32; contact damage of a shot is the shot's own (the factories pass 1).
constexpr EntityTypeInfo kTypes[kEntityTypeCount] = {
    /* 1 */ Ship(kMeshShip, true),
    /* 2 */ Pickup(kMeshCurrency, true),
    /* 3 */
    Rock(kMeshAsteroidB1, 5, 30.0f, kParticleCollisionBig, kSoundExplosionMedium, {kEntityAsteroidMedium, 3, 2.0f}, 3),
    /* 4 */
    Rock(kMeshAsteroidM1, 3, 20.0f, kParticleCollisionMed, kSoundExplosionSmall, {kEntityAsteroidSmall, 3, 4.0f}, 2),
    /* 5 */ Rock(kMeshAsteroidS1, 1, 10.0f, kParticleCollisionSml, kSoundExplosionVerySmall, {}, 1),
    /* 6 */ Wreck(kMeshAmbient1, 30),
    /* 7 */ Wreck(kMeshAmbient1 + 1, 20),
    /* 8 */ Wreck(kMeshAmbient1 + 2, 20),
    /* 9 */ Wreck(kMeshAmbient1 + 3, 25),
    /* 10 */ {.takesForces = true, .death = kSmallCraftDies},
    /* 11 */ Craft(kMeshEnemy1, 3, 15, kWarpSmall, kSmallCraftDies, kBehaviourGunship, &kGunshipTuning),
    /* 12 */ Craft(kMeshEnemy1 + 1, 2, 15, kWarpSmall, kSmallCraftDies, kBehaviourRammer, &kRammerTuning),
    /* 13 */ Craft(kMeshEnemy1 + 2, 2, 15, kWarpSmall, kSmallCraftDies, kBehaviourStrafer, &kStraferTuning),
    /* 14 */ Craft(kMeshEnemy1 + 3, 1, 15, kWarpSmall, kSmallCraftDies, kBehaviourDodger, &kDodgerTuning),
    /* 15 */ Craft(kMeshEnemy1 + 4, 15, 30, kWarpMedium, kLargeCraftDies, kBehaviourTwin, &kTwinTuning),
    /* 16 */ Craft(kMeshEnemy1 + 5, 20, 30, kWarpMedium, kLargeCraftDies, kBehaviourGunline, &kWingTuning),
    /* 17 */ Craft(kMeshEnemy1 + 6, 25, 30, kWarpMedium, kLargeCraftDies, kBehaviourGunline, &kCatamaranTuning),
    /* 18 */ Craft(kMeshEnemy1 + 7, 30, 30, kWarpMedium, kLargeCraftDies, kBehaviourLancer, &kLancerTuning),
    /* 19 */ Boss(kMeshBoss1),
    /* 20 */ Boss(kMeshBoss1 + 1),
    /* 21 */ Boss(kMeshBoss1 + 2),
    /* 22 */ Boss(kMeshBoss1 + 3),
    /* 23 */ Boss(kMeshBoss1 + 4),
    /* 24 */ Boss(kMeshBoss1 + 5),
    /* 25 */
    {.entityClass = kClassEnemy,
     .meshTemplate = kMeshTurret1,
     .looks = 1,
     .health = 50,
     .contactDamage = 1,
     .playerTarget = true,
     .contact = kContactArmour,
     .spark = kWhiteSpark,
     .death = {.particle = kParticleExplode,
               .atContact = true,
               .sound = kSoundExplosion,
               .blast = true,
               .drops = {{kEntityCurrency, 15}, {}}},
     .behaviour = kBehaviourTurret},
    /* 26 */ Beam(kMeshLaser),
    /* 27 */ Beam(kMeshLaserPath),
    /* 28: template by weapon kind and owner */
    {.entityClass = kClassBullet,
     .health = 1,
     .contactDamage = 1,
     .contact = kContactShot,
     .death = {.particle = kParticleCollisionMed,
               .atContact = true,
               .tinted = true,
               .colour = kRed,
               .sound = kSoundExplosionSmall,
               .onlyAgainstShots = true}},
    /* 29 */ Metal(kMeshMetalM1, 3, 20.0f, kSoundExplosionSmall, {kEntityMetalSmall, 3, 4.0f}, 2),
    /* 30 */ Metal(kMeshMetalS1, 1, 10.0f, kSoundExplosionVerySmall, {}, 1),
    /* 31 */ Pickup(kMeshMultiplier, false),
    /* 32 */ Ship(kMeshPod, false),
};
}  // namespace

// Returns a pointer into the static table, valid for the whole program.
const EntityTypeInfo* FindEntityType(int type)
{
    // For example, code 32 reads kTypes[31], while 0 or 33 yields null.
    return type >= 1 && type <= kEntityTypeCount ? &kTypes[type - 1] : nullptr;
}

int32_t HostileWeightOf(int type)
{
    const EntityTypeInfo* info = FindEntityType(type);
    return info ? info->hostileWeight : 0;
}

EntityClass ClassOf(int type)
{
    const EntityTypeInfo* info = FindEntityType(type);
    // Row 10 exists but keeps the default class, so ClassOf(10) is kClassNone, the same answer as
    // for a code without a row.
    return info ? info->entityClass : kClassNone;
}

EnemyBehaviour BehaviourOf(int type)
{
    const EntityTypeInfo* info = FindEntityType(type);
    return info ? info->behaviour : kBehaviourNone;
}

// True for the debris, craft, boss and turret rows; the other rows leave playerTarget at false.
bool IsPlayerTarget(int type)
{
    const EntityTypeInfo* info = FindEntityType(type);
    return info && info->playerTarget;
}
