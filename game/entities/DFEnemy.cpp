#include "game/entities/DFEnemy.h"

#include <cstring>

#include "audio/SoundEffect.h"
#include "core/Random.h"
#include "effects/Particles.h"
#include "game/DFWorld.h"
#include "game/WorldTemplates.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/ShipLoadout.h"
#include "game/shell/DFGame.h"
#include "scene/MeshKV.h"
#include "scene/MeshTagPoints.h"
#include "scene/Scene.h"

namespace {
struct EnemyTuning {
    float healthBarOffset;  // < 0: left as it is
    float thrust;
    float maxSpeed;
    float turnRate;
    float stateTimer;
};
// Types 11 to 18; bosses, turrets and beams keep the defaults but for their
// state timer 0.
constexpr EnemyTuning kEnemyTuning[8] = {
    {20.0f, 20.0f, 8.0f, 3.0f, 0.5f},  {20.0f, 38.0f, 18.0f, 3.0f, 0.5f}, {20.0f, 120.0f, 12.5f, 3.0f, 0.5f},
    {20.0f, 15.0f, 22.0f, 3.0f, 0.5f}, {20.0f, 10.0f, 8.0f, 0.5f, 0.5f},  {20.0f, 7.0f, 8.0f, 0.5f, 0.5f},
    {20.0f, 15.0f, 3.0f, 0.5f, 0.5f},  {20.0f, 15.0f, 3.0f, 0.5f, 0.5f},
};

bool IsBoss(int type) { return type >= kEntityBoss1 && type <= kEntityBoss6; }
}  // namespace

DFEnemy::DFEnemy(DFGame* game_, DFWorld* world_, int id_, int type_, int health_, MeshKV* mesh_, int weaponKind_,
                 int extra_, int contactDamage_)
    : DFEntity(game_, world_, type_, id_, health_, contactDamage_, extra_), weaponKind(weaponKind_)
{
    mesh = mesh_;
    bodyFlag = true;
    wrapX = wrapZ = false;
    if (world) {
        wanderPoint.z = RandomFloat(world->areaMinZ, world->areaMaxZ);
        wanderPoint.x = RandomFloat(world->areaMinX, world->areaMaxX);
    }
    ApplyTuning();
    if (type >= kEntityEnemy1 && type <= kEntityEnemy8) FindMounts();
    if (world) world->hostileWeight += hostileWeight;
}

void DFEnemy::ApplyTuning()
{
    hostileWeight = HostileWeightOf(type);
    if (type >= kEntityEnemy1 && type <= kEntityEnemy8) {
        const EnemyTuning& t = kEnemyTuning[type - kEntityEnemy1];
        healthBarOffset = t.healthBarOffset;
        thrust = t.thrust;
        maxSpeed = t.maxSpeed;
        turnRate = t.turnRate;
        stateTimer = t.stateTimer;
        if (type == kEntityEnemy1 + 1) sideTimer = 0.75f;
        if (type == kEntityEnemy8) fireTimer = RandomFloat(1.0f, 5.0f);
    } else if (IsBoss(type)) {
        wanderPoint = {20.0f, 0.0f, 0.0f};
    } else if (type == kEntityTurret) {
        fireTimer = RandomFloat(1.0f, 5.0f);
    }
}

void DFEnemy::FindMounts()
{
    MeshTagPoints* tags = mesh ? mesh->GetTagPoints() : nullptr;
    if (!tags) return;
    Particles* smoke = world && world->particleTemplates.size() > size_t(kParticleThrustBullet)
        ? world->particleTemplates[kParticleThrustBullet]
        : nullptr;
    if (const TagPoint* thrustTag = tags->FindByName("thrust")) {
        if (smoke && world->scene) {
            trail = new Particles(*smoke);
            trail->SetPlaying(false);
            trail->SetPosition(thrustTag->position);
            trail->SetOrientation({0.0f, 0.0f, 0.0f, 1.0f});
            AttachToParent(mesh, trail);
            world->scene->AddTransparentObject(trail);
        }
        if (const SoundEffect* sound = game ? game->GetSound(kSoundEnemyThrust) : nullptr)
            thrustSound = std::make_unique<SoundEffect>(*sound);
    }
    // Names compare exactly here: "Bullet" is no mount.
    const struct {
        const char* name;
        int kind;
    } kMountNames[] = {{"bullet", kWeaponBullet}, {"missile", kWeaponMissile}, {"sidewinder", kWeaponSidewinder}};
    for (int i = 0; i < tags->GetCount(); ++i) {
        const char* name = tags->GetAt(i).name;
        for (const auto& mount : kMountNames)
            if (std::strcmp(name, mount.name) == 0) mounts.push_back({i, mount.kind, 1.0f, 1.0f, 1.0f});
        if (std::strcmp(name, "laser") == 0) {
            weaponKind = kWeaponLaser;
            shotLifeFactor = spareFactor = fireTimer = 1.0f;
        }
    }
}

DFEnemy::~DFEnemy()
{
    if (!world) return;
    if ((type == kEntityEnemy8 || type == kEntityTurret) && laserVoice != -1)
        if (SoundEffect* laser = game ? game->GetSound(kSoundLaserTurret) : nullptr) laser->Stop(laserVoice, true);
    if (IsBoss(type)) ++world->achievementProgress.values[4];
    world->RemoveEntity(this);
    DeleteMesh();
    thrustSound.reset();
    DeleteOwnedParticles(trail);
    delete laserBeam;
    laserBeam = nullptr;
    if (IsBoss(type) && !world->clearing)
        for (int32_t turretId : turretIds)
            if (turretId != -1) delete world->FindEntity(turretId);
    world->hostileWeight -= hostileWeight;
}

bool DFEnemy::Update(float) { return false; }

void DFEnemy::WriteSnapshot(MemoryFile& file) { DFEntity::WriteSnapshot(file); }

void DFEnemy::ReadSnapshot(const DFEntitySnapshot& record, MemoryFile&, std::vector<EntityLinkFixup>&)
{
    ApplySnapshot(record);
}
