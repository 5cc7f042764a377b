/*
 * Builds and runs the enemy craft. The constructor picks a random wander point in the play area,
 * applies its type's tuning, looks for thrust and weapon mounts among a craft's mesh tag points,
 * and adds its hostile weight to the world's total. Each Update switches the thrust trail off,
 * ticks the health bar and the inside flags, then runs the step for the type's behaviour, most of
 * them through UpdateKind with an attack method, and keeps the body enabled. Snapshots hold the
 * entity record and a fixed block, then the mounts and the turret ids each behind a count, then
 * side and side timer. Reading takes it all in and checks the counts, the voice, the weight and
 * the mount indices before anything is applied.
 */
#include "game/entities/DFEnemy.h"

#include <cstring>

#include "audio/SoundDevice.h"
#include "audio/SoundEffect.h"
#include "core/MemoryFile.h"
#include "core/Random.h"
#include "effects/Particles.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/EntityWorld.h"
#include "game/entities/ShipLoadout.h"
#include "game/entities/WorldTemplates.h"
#include "game/shell/DFGame.h"
#include "physics/PhysicsObject.h"
#include "scene/MeshKV.h"
#include "scene/MeshTagPoints.h"
#include "scene/Scene.h"

DFEnemy::DFEnemy(DFGame* game_, EntityWorld* world_, int id_, int type_, int health_, MeshKV* mesh_, int weaponKind_,
                 int extra_, int contactDamage_)
    : DFEntity(game_, world_, type_, id_, health_, contactDamage_, extra_), weaponKind(weaponKind_)
{
    mesh = mesh_;
    bodyFlag = true;
    // Enemies do not wrap round the play area.
    wrapX = wrapZ = false;
    if (world) {
        // Only x and z are drawn at random, within the area's bounds; y keeps its default.
        wanderPoint.z = RandomFloat(world->areaMinZ, world->areaMaxZ);
        wanderPoint.x = RandomFloat(world->areaMinX, world->areaMaxX);
    }
    // Tuning comes before FindMounts, so a "laser" tag point overrides the fire timer and weapon
    // kind the tuning set.
    ApplyTuning();
    if (const EntityTypeInfo* info = FindEntityType(type); info && info->contact == kContactCraft) FindMounts();
    // Added after ApplyTuning, which is where hostileWeight is set.
    if (world) world->hostileWeight += hostileWeight;
}

void DFEnemy::ApplyTuning()
{
    const EntityTypeInfo* info = FindEntityType(type);
    // A type with no entry contributes no hostile weight.
    hostileWeight = info ? info->hostileWeight : 0;
    const EnemyBehaviour behaviour = Behaviour();
    if (const EnemyTuning* t = info ? info->tuning : nullptr) {
        healthBarOffset = t->healthBarOffset;
        thrust = t->thrust;
        maxSpeed = t->maxSpeed;
        turnRate = t->turnRate;
        stateTimer = t->stateTimer;
        if (behaviour == kBehaviourRammer) sideTimer = 0.75f;
        if (behaviour == kBehaviourLancer) fireTimer = RandomFloat(1.0f, 5.0f);
    } else if (behaviour == kBehaviourBoss) {
        wanderPoint = {20.0f, 0.0f, 0.0f};
    } else if (behaviour == kBehaviourTurret) {
        fireTimer = RandomFloat(1.0f, 5.0f);
    }
}

EnemyBehaviour DFEnemy::Behaviour() const { return BehaviourOf(type); }

void DFEnemy::FindMounts()
{
    MeshTagPoints* tags = mesh ? mesh->GetTagPoints() : nullptr;
    if (!tags) return;
    Particles* smoke = world && world->particleTemplates.size() > size_t(kParticleThrustBullet)
        ? world->particleTemplates[kParticleThrustBullet]
        : nullptr;
    // The trail and the thrust sound both exist only when the mesh has a "thrust" tag point; the
    // trail starts off, and a thrust turns it on.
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
    // Every tag point whose name matches adds one mount with its own tag index, so several
    // "missile" tags give several missile mounts.
    for (int i = 0; i < tags->GetCount(); ++i) {
        const char* name = tags->GetAt(i).name;
        for (const auto& mount : kMountNames)
            if (std::strcmp(name, mount.name) == 0) mounts.push_back({i, mount.kind, 1.0f, 1.0f, 1.0f});
        // A "laser" tag adds no mount; it switches the weapon kind and sets the factors and the
        // fire timer to 1.
        if (std::strcmp(name, "laser") == 0) {
            weaponKind = kWeaponLaser;
            shotLifeFactor = spareFactor = fireTimer = 1.0f;
        }
    }
}

DFEnemy::~DFEnemy() { DeleteOwnedParticles(trail); }

bool DFEnemy::Update(float dt)
{
    if (!world) return false;
    // Switching the trail off first means it plays only in ticks that thrust.
    if (trail) trail->SetPlaying(false);  // a thrust in this tick turns it on again
    TickHealthBar(dt);
    if (!insideX || !insideZ) world->UpdateInsideFlags(this);
    bool remove = false;
    switch (Behaviour()) {
    case kBehaviourGunship: remove = UpdateGunship(dt); break;
    case kBehaviourRammer: remove = UpdateKind(dt, &DFEnemy::AttackRammer); break;
    case kBehaviourStrafer: remove = UpdateKind(dt, &DFEnemy::AttackStrafer); break;
    case kBehaviourDodger: remove = UpdateKind(dt, &DFEnemy::AttackDodger); break;
    case kBehaviourTwin: remove = UpdateKind(dt, &DFEnemy::AttackTwin); break;
    case kBehaviourGunline: remove = UpdateKind(dt, &DFEnemy::AttackGunline); break;
    case kBehaviourLancer: remove = UpdateKind(dt, &DFEnemy::AttackLancer); break;
    case kBehaviourBoss: remove = UpdateBoss(dt); break;
    case kBehaviourTurret: remove = UpdateLaserTurret(dt); break;
    case kBehaviourBeam: remove = UpdateLaserBeam(dt); break;
    case kBehaviourNone: break;
    }
    // The physics engine's automatic disabling must not freeze an enemy.
    if (PhysicsObject* body = Body(); body && !body->IsEnabled()) body->SetEnabled(true);
    return remove;
}

void DFEnemy::WriteSnapshot(MemoryFile& file)
{
    DFEntity::WriteSnapshot(file);
    // The block starts zeroed and is filled field by field.
    DFEnemySnapshot s{};
    s.state = state;
    s.previousState = previousState;
    s.stateTimer = stateTimer;
    s.weaponKind = weaponKind;
    s.shotLifeFactor = shotLifeFactor;
    s.spareFactor = spareFactor;
    s.fireTimer = fireTimer;
    s.laserTimer = laserTimer;
    s.explosionTimer = explosionTimer;
    s.explosionCount = explosionCount;
    s.alpha = alpha;
    std::memcpy(s.wanderPoint, &wanderPoint, sizeof s.wanderPoint);
    std::memcpy(s.heldOrientation, &heldOrientation, sizeof s.heldOrientation);
    s.laserVoice = laserVoice;
    s.thrust = thrust;
    s.maxSpeed = maxSpeed;
    s.turnRate = turnRate;
    s.hostileWeight = hostileWeight;
    s.thrusting = thrusting ? 1 : 0;
    s.wasThrusting = wasThrusting ? 1 : 0;
    s.puffDistance = puffDistance;
    // The beam is saved by its id, -1 when there is none; reading resolves it through a fixup.
    s.laserBeamId = laserBeam ? laserBeam->id : -1;
    file.Write(&s, int(sizeof s));
    // Each list is a 4-byte count followed by its raw records, which is the layout ReadEnemyExtras
    // expects.
    const int32_t n = int32_t(mounts.size());
    file.Write(&n, 4);
    if (n > 0) file.Write(mounts.data(), int(sizeof(WeaponMount)) * n);
    const int32_t m = int32_t(turretIds.size());
    file.Write(&m, 4);
    if (m > 0) file.Write(turretIds.data(), 4 * m);
    file.Write(&side, 4);
    file.Write(&sideTimer, 4);
}

namespace {
// The variable part of an enemy's extras, read whole before anything is
// applied: counts bounded by the data left and the sane limits.
struct EnemyExtras {
    DFEnemySnapshot head{};
    std::vector<WeaponMount> mounts;
    std::vector<int32_t> turretIds;
    int32_t side = 0;
    float sideTimer = 0.0f;
};

// Rejects a negative count, one over the limit, or one that needs more bytes than are left, and
// marks the file failed. Example: 20 bytes left with 4-byte records allow at most 5.
bool ReadCount(MemoryFile& file, int32_t limit, int recordSize, int32_t& count)
{
    if (!file.ReadExact(&count, 4)) return false;
    if (count < 0 || count > limit || count > file.GetRemaining() / recordSize) {
        file.MarkFailed();
        return false;
    }
    return true;
}

// The reads follow WriteSnapshot's order exactly; any short read or bad count stops the read with
// false.
bool ReadEnemyExtras(MemoryFile& file, EnemyExtras& out)
{
    int32_t n = 0, m = 0;
    if (!file.ReadExact(&out.head, int(sizeof out.head))) return false;
    if (!ReadCount(file, DFEnemy::kMaxSavedMounts, int(sizeof(WeaponMount)), n)) return false;
    out.mounts.resize(size_t(n));
    if (n > 0 && !file.ReadExact(out.mounts.data(), int(sizeof(WeaponMount)) * n)) return false;
    if (!ReadCount(file, DFEnemy::kMaxSavedTurrets, 4, m)) return false;
    out.turretIds.resize(size_t(m));
    if (m > 0 && !file.ReadExact(out.turretIds.data(), 4 * m)) return false;
    return file.ReadExact(&out.side, 4) && file.ReadExact(&out.sideTimer, 4);
}
}  // namespace

// Reads the extras with the same checks and throws them away, leaving the file positioned after
// them.
bool DFEnemy::SkipSnapshotExtras(MemoryFile& file)
{
    EnemyExtras ignored;
    return ReadEnemyExtras(file, ignored);
}

void DFEnemy::ReadSnapshot(const DFEntitySnapshot& record, MemoryFile& file, std::vector<EntityLinkFixup>& fixups)
{
    ApplySnapshot(record);
    EnemyExtras e;
    // On a failed read the enemy keeps the applied entity record and the state the constructor
    // gave it.
    if (!ReadEnemyExtras(file, e)) return;
    const DFEnemySnapshot& s = e.head;
    state = s.state;
    previousState = s.previousState;
    stateTimer = s.stateTimer;
    weaponKind = s.weaponKind;
    shotLifeFactor = s.shotLifeFactor;
    spareFactor = s.spareFactor;
    fireTimer = s.fireTimer;
    laserTimer = s.laserTimer;
    explosionTimer = s.explosionTimer;
    explosionCount = s.explosionCount;
    alpha = s.alpha;
    std::memcpy(&wanderPoint, s.wanderPoint, sizeof s.wanderPoint);
    std::memcpy(&heldOrientation, s.heldOrientation, sizeof s.heldOrientation);
    // A voice is only a number in the file: one the laser sound does not
    // have would reach the sound device when it is stopped.
    const SoundEffect* laser = game ? game->GetSound(kSoundLaserTurret) : nullptr;
    const int voices = laser && laser->GetSound() ? int(laser->GetSound()->GetVoiceCount()) : 0;
    // Example: with 4 voices a saved 3 is kept, while 5 or -2 becomes -1.
    laserVoice = s.laserVoice >= 0 && s.laserVoice < voices ? s.laserVoice : -1;
    thrust = s.thrust;
    maxSpeed = s.maxSpeed;
    turnRate = s.turnRate;
    // The share the constructor added goes; the saved one comes in its place,
    // no more than a boss's, so that the world's sum stays a number.
    const int32_t weight = std::clamp(int32_t(s.hostileWeight), int32_t(0), HostileWeightOf(kEntityBoss1));
    // Example: the constructor added 3; a saved weight of 5 adds 2 more, so the world holds 5 for
    // this enemy.
    if (world) world->hostileWeight += weight - hostileWeight;
    hostileWeight = weight;
    thrusting = s.thrusting != 0;
    wasThrusting = s.wasThrusting != 0;
    puffDistance = s.puffDistance;
    // Slot 0 of the fixup links the laser beam once every entity is loaded.
    if (s.laserBeamId != -1) fixups.push_back({this, 0, s.laserBeamId});
    // The mounts replace the ones found on the mesh; a tag point the mesh
    // does not have cannot be fired from.
    const MeshTagPoints* tags = mesh ? mesh->GetTagPoints() : nullptr;
    const int tagCount = tags ? tags->GetCount() : 0;
    mounts.clear();
    // A mount whose tag index is out of the mesh's range is dropped rather than kept.
    for (const WeaponMount& mount : e.mounts)
        if (mount.tagIndex >= 0 && mount.tagIndex < tagCount) mounts.push_back(mount);
    // Only a boss has turrets: a list on another enemy is none the game made,
    // and nothing reads it. A boss's were made for the weapon-named tag points
    // in their order, so entry i rides the i-th of them.
    if (BehaviourOf(type) == kBehaviourBoss)
        turretIds = e.turretIds;
    else
        turretIds.clear();
    // Each turret id gets the tag index of the next weapon-named tag point in order; ids left
    // without one stay -1. Example: three ids and such tags at 2 and 5 give 2, 5, -1.
    turretTags.assign(turretIds.size(), -1);
    for (int i = 0, entry = 0; i < tagCount && size_t(entry) < turretTags.size(); ++i)
        if (TurretKindOf(tags->GetAt(i).name) >= 0) turretTags[size_t(entry++)] = i;
    // Side and its timer are restored as saved, unchecked.
    side = e.side;
    sideTimer = e.sideTimer;
}
