#include "game/entities/EntityTypes.h"

#include "game/WorldTemplates.h"

namespace {
// Rows 1..32; contact damage of a shot is the shot's own (the factories pass 1).
constexpr EntityTypeInfo kTypes[32] = {
    /* 1 ship */ {kClassShip, kMeshShip, 1, 1, 0, 0},
    /* 2 currency */ {kClassCurrency, kMeshCurrency, 1, 1, 0, 0},
    /* 3 */ {kClassAsteroid, kMeshAsteroidB1, 3, 5, 1, 5},
    /* 4 */ {kClassAsteroid, kMeshAsteroidM1, 3, 3, 1, 3},
    /* 5 */ {kClassAsteroid, kMeshAsteroidS1, 3, 1, 1, 1},
    /* 6 */ {kClassAsteroid, kMeshAmbient1, 1, 30, 1, 10},
    /* 7 */ {kClassAsteroid, kMeshAmbient1 + 1, 1, 20, 1, 10},
    /* 8 */ {kClassAsteroid, kMeshAmbient1 + 2, 1, 20, 1, 10},
    /* 9 */ {kClassAsteroid, kMeshAmbient1 + 3, 1, 25, 1, 10},
    /* 10 */ {kClassNone, -1, 0, 0, 0, 0},
    /* 11 */ {kClassEnemy, kMeshEnemy1, 1, 3, 1, 15},
    /* 12 */ {kClassEnemy, kMeshEnemy1 + 1, 1, 2, 1, 15},
    /* 13 */ {kClassEnemy, kMeshEnemy1 + 2, 1, 2, 1, 15},
    /* 14 */ {kClassEnemy, kMeshEnemy1 + 3, 1, 1, 1, 15},
    /* 15 */ {kClassEnemy, kMeshEnemy1 + 4, 1, 15, 1, 30},
    /* 16 */ {kClassEnemy, kMeshEnemy1 + 5, 1, 20, 1, 30},
    /* 17 */ {kClassEnemy, kMeshEnemy1 + 6, 1, 25, 1, 30},
    /* 18 */ {kClassEnemy, kMeshEnemy1 + 7, 1, 30, 1, 30},
    /* 19 */ {kClassEnemy, kMeshBoss1, 1, 300, 1, 50},
    /* 20 */ {kClassEnemy, kMeshBoss1 + 1, 1, 300, 1, 50},
    /* 21 */ {kClassEnemy, kMeshBoss1 + 2, 1, 300, 1, 50},
    /* 22 */ {kClassEnemy, kMeshBoss1 + 3, 1, 300, 1, 50},
    /* 23 */ {kClassEnemy, kMeshBoss1 + 4, 1, 300, 1, 50},
    /* 24 */ {kClassEnemy, kMeshBoss1 + 5, 1, 300, 1, 50},
    /* 25 */ {kClassEnemy, kMeshTurret1, 1, 50, 1, 0},
    /* 26 */ {kClassEnemy, kMeshLaser, 1, kIndestructible, 1, 0},
    /* 27 */ {kClassEnemy, kMeshLaserPath, 1, kIndestructible, 1, 0},
    /* 28 shot: template by weapon kind and owner */ {kClassBullet, -1, 0, 1, 1, 0},
    /* 29 */ {kClassAsteroid, kMeshMetalM1, 3, 3, 1, 3},
    /* 30 */ {kClassAsteroid, kMeshMetalS1, 3, 1, 1, 1},
    /* 31 multiplier */ {kClassCurrency, kMeshMultiplier, 1, 1, 0, 0},
    /* 32 pod */ {kClassShip, kMeshPod, 1, 1, 0, 0},
};
}  // namespace

const EntityTypeInfo* FindEntityType(int type)
{
    if (type < 1 || type > 32 || type == kEntityNone) return nullptr;
    return &kTypes[type - 1];
}

int32_t HostileWeightOf(int type)
{
    const EntityTypeInfo* info = FindEntityType(type);
    return info ? info->hostileWeight : 0;
}

bool IsPlayerTarget(int type)
{
    return (type >= kEntityAsteroidBig && type <= kEntityAmbient4) ||
        (type >= kEntityEnemy1 && type <= kEntityTurret) || type == kEntityMetalMedium || type == kEntityMetalSmall;
}
