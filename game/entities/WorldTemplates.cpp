/*
 * Defines the file-name tables behind the mesh and particle template enums, where each array
 * position is the enum value it names, so an entry added or moved here must move with its enum
 * constant. The mesh table's order is also its load order.
 */
#include "game/entities/WorldTemplates.h"

// In load order: the index is the template's number.
const char* const kMeshTemplateNames[kMeshTemplateCount] = {
    "ship1",          "spawnBody",
    "bombBody",       "currency",
    "asteroidB1",     "asteroidB2",
    "asteroidB3",     "asteroidM1",
    "asteroidM2",     "asteroidM3",
    "asteroidS1",     "asteroidS2",
    "asteroidS3",     "metalM1",
    "metalM2",        "metalM3",
    "metalS1",        "metalS2",
    "metalS3",        "ambient1",
    "ambient2",       "ambient3",
    "ambient4",       "weapon_bullet",
    "weapon_missile", "weapon_sidewinder",
    "weapon_laser",   "enemy_bullet",
    "enemy_missile",  "enemy_sidewinder",
    "enemy1",         "enemy2",
    "enemy3",         "enemy4",
    "enemy5",         "enemy6",
    "enemy7",         "enemy8",
    "boss1",          "boss2",
    "boss3",          "boss4",
    "boss5",          "boss6",
    "turret1",        "turret2",
    "laser",          "laser_path",
    "multiplier",     "pod",
};

// Each entry pairs a particle file name with a flag, indexed by ParticleTemplate. The array size
// is kParticleTemplateCount, so extra entries fail to compile, but missing trailing entries
// compile silently as a null name with false.
const ParticleTemplateEntry kParticleTemplates[kParticleTemplateCount] = {
    {"igUpgrade", false},          {"p_ship_flame", false},   {"igThrustSmoke", true},   {"igThrustBullet", false},
    {"igExplodeMed", true},        {"igExplodeSml", true},    {"igAbsorb", false},       {"igSmokeTrail", true},
    {"igSmokeTrailEnemy", true},   {"igCollisionBig", true},  {"igCollisionMed", true},  {"igCollisionSml", true},
    {"igCollision2", true},        {"igCollision3", true},    {"igExplode", true},       {"igWarpRingBig", true},
    {"igWarpRippleSml", true},     {"igWarpRippleMed", true}, {"igWarpRippleBig", true}, {"igWeaponRepulse", false},
    {"igWeaponRepulseBig", false},
};
