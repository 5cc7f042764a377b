// WorldTemplates: the world's 50 mesh templates and 21 particle templates,
// by index in load order with their file names. Entities are made only by
// cloning a mesh template, effects only by emitting from a particle one.
#pragma once

enum MeshTemplate : int {
    kMeshShip = 0,
    kMeshSpawnBody = 1,
    kMeshBombBody = 2,
    kMeshCurrency = 3,
    kMeshAsteroidB1 = 4,  // B1..B3, then M1..M3 and S1..S3
    kMeshAsteroidM1 = 7,
    kMeshAsteroidS1 = 10,
    kMeshMetalM1 = 13,  // M1..M3, then S1..S3
    kMeshMetalS1 = 16,
    kMeshAmbient1 = 19,  // ambient1..ambient4
    kMeshWeaponBullet = 23,  // bullet, missile, sidewinder, laser
    kMeshEnemyBullet = 27,  // bullet, missile, sidewinder
    kMeshEnemy1 = 30,  // enemy1..enemy8
    kMeshBoss1 = 38,  // boss1..boss6
    kMeshTurret1 = 44,
    kMeshTurret2 = 45,
    kMeshLaser = 46,
    kMeshLaserPath = 47,
    kMeshMultiplier = 48,
    kMeshPod = 49,
    kMeshTemplateCount = 50
};

enum ParticleTemplate : int {
    kParticleUpgrade = 0,
    kParticleShipFlame,
    kParticleThrustSmoke,
    kParticleThrustBullet,
    kParticleExplodeMed,
    kParticleExplodeSml,
    kParticleAbsorb,
    kParticleSmokeTrail,
    kParticleSmokeTrailEnemy,
    kParticleCollisionBig,
    kParticleCollisionMed,
    kParticleCollisionSml,
    kParticleCollision2,
    kParticleCollision3,
    kParticleExplode,
    kParticleWarpRingBig,
    kParticleWarpRippleSml,
    kParticleWarpRippleMed,
    kParticleWarpRippleBig,
    kParticleWeaponRepulse,
    kParticleWeaponRepulseBig,
    kParticleTemplateCount
};

// File names without their extensions (".kmf", ".kps").
extern const char* const kMeshTemplateNames[kMeshTemplateCount];
struct ParticleTemplateEntry {
    const char* name;
    bool enabled;
};
extern const ParticleTemplateEntry kParticleTemplates[kParticleTemplateCount];
