// EntityTypes: the entity type codes 1 to 32 and one row of facts for each:
// the entity class, the mesh template its factory clones, the default
// health, the contact damage and the hostile weight it adds to the world
// while it lives; how it warps in, whether radial forces move it, how a
// contact treats it and what its death leaves behind; and for an enemy its
// behaviour and tuning. The factories, the contact rules, the enemy update
// and the saved game state all read their facts from the row.
#pragma once

#include <cstdint>

#include "core/MathTypes.h"

// The largest int32: the entity is indestructible (contacts never change its
// health and it has no health bar).
inline constexpr int32_t kIndestructible = 2147483647;

enum EntityType : int {
    kEntityShip = 1,
    kEntityCurrency = 2,
    kEntityAsteroidBig = 3,
    kEntityAsteroidMedium = 4,
    kEntityAsteroidSmall = 5,
    kEntityAmbient1 = 6,  // the drifting wrecks
    kEntityAmbient2 = 7,
    kEntityAmbient3 = 8,
    kEntityAmbient4 = 9,
    kEntityNone = 10,  // never created; dies like a small enemy
    kEntityGunship = 11,  // the small enemies
    kEntityRammer = 12,
    kEntityStrafer = 13,
    kEntityDodger = 14,
    kEntityTwin = 15,  // the large enemies
    kEntityWing = 16,
    kEntityCatamaran = 17,
    kEntityLancer = 18,
    kEntityBoss1 = 19,
    kEntityBoss2 = 20,
    kEntityBoss3 = 21,
    kEntityBoss4 = 22,
    kEntityBoss5 = 23,
    kEntityBoss6 = 24,
    kEntityTurret = 25,
    kEntityLaser = 26,
    kEntityLaserPath = 27,
    kEntityBullet = 28,
    kEntityMetalMedium = 29,
    kEntityMetalSmall = 30,
    kEntityMultiplier = 31,
    kEntityPod = 32,
};
inline constexpr int kEntityTypeCount = 32;

enum EntityClass : int { kClassNone, kClassShip, kClassCurrency, kClassAsteroid, kClassEnemy, kClassBullet };

// The ripple, sound and (big) shake with which an enemy's factory brings it in.
enum WarpIn : int { kWarpNone, kWarpSmall, kWarpMedium, kWarpBig };

// How a contact treats the entity while it lives (its death is DeathEffects).
enum ContactRole : int {
    kContactInert,  // flashes its health bar, nothing more
    kContactShip,  // the ship and pods: no health bar
    kContactPickup,  // collected by whatever it touches
    kContactDebris,  // asteroids, metal and wrecks: sparks and a push from a shot
    kContactCraft,  // enemies: sparks from a shot, a push from anything, and it wakes
    kContactArmour,  // bosses and turrets: sparks from anything
    kContactBeam,  // laser beams: sparks and, indestructible, no contact
    kContactShot,  // projectiles: used up, or a bomb flies on
};

// What the enemy's update runs each tick.
enum EnemyBehaviour : int {
    kBehaviourNone,
    kBehaviourGunship,  // chases the ship and fires
    kBehaviourRammer,  // rams in bursts
    kBehaviourStrafer,  // closes in, dodging sideways
    kBehaviourDodger,  // charges, and dashes aside from the ship's aim
    kBehaviourTwin,  // closes to 25 and fires
    kBehaviourGunline,  // holds 25 to 28 away, strafing and firing
    kBehaviourLancer,  // holds the band, then burns with its laser
    kBehaviourBoss,
    kBehaviourTurret,
    kBehaviourBeam,
};

// An enemy's engine, by type; the health-bar offset is in pixels.
struct EnemyTuning {
    float healthBarOffset;
    float thrust;
    float maxSpeed;
    float turnRate;
    float stateTimer;
};

// A spark a hit makes at the contact, tinted; particle -1 makes none.
struct HitSpark {
    int particle = -1;
    D3DXVECTOR3 colour;
};

// What a death by contact leaves, in this order: a burst (at the body, or at
// the contact), a sound, a blast (shake and push), a second sound, pieces of
// up to two kinds flying apart, then pickups of up to two kinds.
struct DeathEffects {
    struct Pieces {
        int type = 0;
        unsigned count = 0;
        float speed = 0.0f;
    };
    struct Drop {
        int type = 0;
        unsigned count = 0;
    };
    int particle = -1;
    bool atContact = false;
    bool tinted = false;
    D3DXVECTOR3 colour;
    int sound = -1;
    bool blast = false;
    int secondSound = -1;
    Pieces pieces[2];
    Drop drops[2];
    // The effects show only when the other side is a shot as well.
    bool onlyAgainstShots = false;
};

struct EntityTypeInfo {
    EntityClass entityClass = kClassNone;
    int meshTemplate = -1;  // the first of its looks (WorldTemplates.h); -1 chosen elsewhere
    int looks = 0;  // templates in turn from meshTemplate (asteroids and metal have three)
    int32_t health = 0;  // the default the factories use for -1
    int32_t contactDamage = 0;
    int32_t hostileWeight = 0;
    WarpIn warpIn = kWarpNone;
    bool takesForces = false;  // radial pushes and pulls move it
    bool playerTarget = false;  // a player's homing shot may hunt it
    float healthBarOffset = -1.0f;  // pixels above the projected centre; < 0 the entity's own
    float spin = 0.0f;  // bound of a rock's random turn rate about y
    ContactRole contact = kContactInert;
    HitSpark spark;
    // A death by contact removes it, with these effects; false for those
    // that end by themselves (a boss's fade) or never (the beams).
    bool removedOnDeath = true;
    DeathEffects death;
    EnemyBehaviour behaviour = kBehaviourNone;
    const EnemyTuning* tuning = nullptr;  // null: the class's defaults
};

// The row of a type code, or null outside 1..32.
const EntityTypeInfo* FindEntityType(int type);
// 0 for a code without a row.
int32_t HostileWeightOf(int type);
// kClassNone and kBehaviourNone for a code without a row.
EntityClass ClassOf(int type);
EnemyBehaviour BehaviourOf(int type);
// What a player's homing shot may hunt: asteroids, wrecks, metal, enemies,
// bosses and turrets; never pickups, pods, shots or the indestructible beams.
bool IsPlayerTarget(int type);
