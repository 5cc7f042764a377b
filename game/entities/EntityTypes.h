// EntityTypes: the entity type codes 1 to 32 and what each means to the
// world: the entity class, the mesh template its factory clones, the
// default health, the contact damage and the hostile weight it adds to the
// world while it lives. The factories, the contact handler and the saved
// game state all key on these codes.
#pragma once

#include <cstdint>

// The largest int32: the entity is indestructible (contacts never change its
// health and it has no health bar).
inline constexpr int32_t kIndestructible = 2147483647;

enum EntityType : int {
    kEntityShip = 1,
    kEntityCurrency = 2,
    kEntityAsteroidBig = 3,
    kEntityAsteroidMedium = 4,
    kEntityAsteroidSmall = 5,
    kEntityAmbient1 = 6,
    kEntityAmbient2 = 7,
    kEntityAmbient3 = 8,
    kEntityAmbient4 = 9,
    kEntityNone = 10,  // never created; dies like a small enemy
    kEntityEnemy1 = 11,
    kEntityEnemy4 = 14,
    kEntityEnemy5 = 15,
    kEntityEnemy8 = 18,
    kEntityBoss1 = 19,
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

enum EntityClass : int { kClassNone, kClassShip, kClassCurrency, kClassAsteroid, kClassEnemy, kClassBullet };

struct EntityTypeInfo {
    EntityClass entityClass;
    int meshTemplate;  // the first of its looks (WorldTemplates.h); -1 chosen elsewhere
    int looks;  // templates in turn from meshTemplate (asteroids and metal have three)
    int32_t health;  // the default the factories use for -1
    int32_t contactDamage;
    int32_t hostileWeight;
};

// The row of a type code, or null outside 1..32 (and for 10, which has none).
const EntityTypeInfo* FindEntityType(int type);
// 0 for a code without a row.
int32_t HostileWeightOf(int type);
// What a player's homing shot may hunt: asteroids, wrecks, metal, enemies,
// bosses and turrets; never pickups, pods, shots or the indestructible beams.
bool IsPlayerTarget(int type);
