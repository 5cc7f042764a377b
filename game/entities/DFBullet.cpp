/*
 * Runs every projectile kind through one entity. The constructor sets the kind's starting state
 * and, for an enemy's missile or sidewinder, clones a smoke trail onto the mesh. Update turns that
 * trail's particles with the heading, then hands off by kind to a step that counts the life down,
 * scaled by the world's time scale, and returns true when the projectile should go. Missiles wait
 * out a launch delay, turn once toward their seek point and thrust until past top speed.
 * Sidewinders retarget at short random intervals and turn their velocity toward a wavering seek
 * point. Snapshots write the entity record and the whole packed block; reading restores the block
 * from the life on.
 */
#include "game/entities/DFBullet.h"

#include <algorithm>
#include <cstring>

#include "core/Math.h"
#include "core/MemoryFile.h"
#include "core/Random.h"
#include "effects/Particles.h"
#include "game/entities/DFShip.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/EntityWorld.h"
#include "game/entities/ShipLoadout.h"
#include "game/entities/WorldTemplates.h"
#include "physics/PhysicsObject.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"

DFBullet::DFBullet(DFGame* game_, EntityWorld* world_, int id_, MeshKV* mesh_, int kind_, bool fromEnemy_, int damage,
                   const D3DXVECTOR3& direction_, float life_, int ownerId_)
    : DFEntity(game_, world_, kEntityBullet, id_, kind_ == kWeaponBomb ? kIndestructible : 1, damage, 0),
      kind(kind_),
      fromEnemy(fromEnemy_),
      life(life_),
      direction(direction_),
      ownerId(ownerId_)
{
    mesh = mesh_;
    // Without a mesh the position stays at the origin, so seek points and targets are measured
    // from there.
    D3DXVECTOR3 p{0.0f, 0.0f, 0.0f};
    if (mesh) mesh->GetPosition(&p, false);
    switch (kind) {
    case kWeaponBullet:
        if (fromEnemy) Face(direction);
        break;
    case kWeaponMissile:
        // The missile's seek point lies 8 units ahead along the launch direction; UpdateMissile
        // turns toward it once the delay runs out.
        seekPoint = p + direction * 8.0f;
        launchDelay = RandomFloat(0.1f, 0.4f);
        smokeTimer = 0.05f;
        Face(direction);
        break;
    case kWeaponSidewinder: {
        // An enemy's sidewinder turns at 0.6 to 0.9 per second of scaled time, a player's anywhere
        // from 0.5 to 3.0.
        homingRate = fromEnemy ? RandomFloat(0.6f, 0.9f) : RandomFloat(0.5f, 3.0f);
        targetId = ChooseTarget(p);
        const D3DXQUATERNION waver = QuaternionFromYawPitchRoll(RandomFloat(-0.5f, 0.5f), 0.0f, 0.0f);
        // The first seek point lies 100 units out along the direction, turned by a random yaw of
        // up to ±0.5.
        seekPoint = p + RotateVectorByQuaternion(direction, waver) * 100.0f;
        retargetTimer = RandomFloat(0.01f, 0.1f);
        smokeTimer = 0.3f;
        Face(direction);
        break;
    }
    case kWeaponLaser: Face(direction); break;
    default: break;
    }
    // Only an enemy's missile or sidewinder gets a trail; a player's smokes through Burst puffs
    // instead.
    const bool trails = fromEnemy && (kind == kWeaponMissile || kind == kWeaponSidewinder);
    // The template list is checked for length before indexing, so a world with too few templates
    // gives no trail.
    Particles* smoke = world && world->particleTemplates.size() > size_t(kParticleThrustBullet)
        ? world->particleTemplates[kParticleThrustBullet]
        : nullptr;
    if (trails && smoke && mesh && world->scene) {
        // The copy is owned by this projectile and freed in the destructor; the scene only gets it
        // added as a transparent object.
        smokeTrail = new Particles(*smoke);
        smokeTrail->SetPlaying(true);
        smokeTrail->SetPosition({0.0f, 0.0f, 0.0f});
        smokeTrail->SetOrientation({0.0f, 0.0f, 0.0f, 1.0f});
        AttachToParent(mesh, smokeTrail);
        world->scene->AddTransparentObject(smokeTrail);
    }
}

DFBullet::~DFBullet() { DeleteOwnedParticles(smokeTrail); }

namespace {
constexpr float kMissileThrust = 100.0f;
// Index 0 is the player's value, index 1 the enemy's, picked by fromEnemy.
constexpr float kMissileTopSpeed[2] = {70.0f, 14.0f};  // player, enemy
constexpr float kMissileSeekReach = 30.0f;  // a farther seek point keeps the launch direction
constexpr float kHomingThrust[2] = {30.0f, 10.0f};
constexpr float kEnemyHomingTopSpeed = 12.0f;
const D3DXVECTOR3 kEnemySmoke{1.0f, 0.25f, 0.25f};
const D3DXVECTOR3 kMissileTint{0.25f, 0.25f, 1.0f};
const D3DXVECTOR3 kSidewinderTint{1.0f, 0.25f, 1.0f};
}  // namespace

void DFBullet::Face(const D3DXVECTOR3& towards)
{
    // Yaw only: pitch and roll are zero, so the projectile always lies flat in the play plane.
    const D3DXQUATERNION q = QuaternionFromYawPitchRoll(YawFromDirection(towards), 0.0f, 0.0f);
    if (!mesh) return;
    // Body and mesh both get the same orientation, so the physics step and the drawing agree.
    if (PhysicsObject* body = mesh->GetPhysicsObject()) body->SetOrientation(q);
    mesh->SetOrientation(q);
}

int DFBullet::ChooseTarget(const D3DXVECTOR3& position) const
{
    if (!world) return -1;
    const DFShip* ship = world->GetShip();
    // An enemy's homing shot hunts the ship by id whenever a ship exists; otherwise it falls
    // through to the segment search below.
    if (fromEnemy && ship) return ship->id;
    // A player's shot hunts only what it may destroy: never a pickup, a pod
    // or another shot.
    return world->FindNearestToSegment(position + direction * 10.0f, position + direction * 40.0f, ownerId, !fromEnemy);
}

D3DXVECTOR3 DFBullet::Position() const
{
    D3DXVECTOR3 p{0.0f, 0.0f, 0.0f};
    if (mesh) mesh->GetPosition(&p, false);
    return p;
}

bool DFBullet::Expire(float scaled)
{
    life -= scaled;
    return life <= 0.0f;
}

bool DFBullet::ExpireWithBurst(float scaled, const D3DXVECTOR3& playerTint)
{
    if (!Expire(scaled)) return false;
    // The enemy's burst uses the medium template with no tint; the player's uses the small one
    // tinted by the caller's colour.
    if (fromEnemy)
        Burst(kParticleExplodeMed, nullptr);
    else
        Burst(kParticleExplodeSml, &playerTint);
    return true;
}

void DFBullet::Burst(int particleTemplate, const D3DXVECTOR3* colour)
{
    // A template index outside the world's list, or no world, emits nothing.
    if (!world || size_t(particleTemplate) >= world->particleTemplates.size()) return;
    const D3DXVECTOR3 p = Position();
    world->particleTemplates[size_t(particleTemplate)]->Emit(&p, nullptr, colour, nullptr, -1, nullptr);
}

bool DFBullet::Update(float dt)
{
    // Each particle of the trail is rotated by the negated yaw of the mesh's forward axis, at most
    // the template's max count.
    if (smokeTrail && mesh) {
        if (const ParticleSettings* settings = smokeTrail->GetSettings()) {
            D3DXQUATERNION q;
            mesh->GetOrientation(&q, false);
            const float yaw = YawFromDirection(RotateVectorByQuaternion({0.0f, 0.0f, 1.0f}, q));
            const int count = std::min(int(settings->max), smokeTrail->GetRecordCount());
            for (int i = 0; i < count; ++i) smokeTrail->GetParticle(i).rotation = -yaw;
        }
    }
    switch (kind) {
    case kWeaponBullet: return UpdateBullet(dt);
    case kWeaponMissile: return UpdateMissile(dt);
    case kWeaponSidewinder: return UpdateHoming(dt);
    case kWeaponLaser: return UpdateLaser(dt);
    case kWeaponBomb: return UpdateBomb(dt);
    default: return false;
    }
}

bool DFBullet::UpdateBullet(float dt)
{
    // Only a player's bullet wraps round the play area; an enemy's flies on until its life ends.
    if (!fromEnemy) world->WrapPosition(this, true, true);
    if (!Expire(dt * world->timeScale)) return false;
    // An enemy's bullet bursts as it expires; a player's vanishes with no effect.
    if (fromEnemy) Burst(kParticleExplodeMed, nullptr);
    return true;
}

bool DFBullet::UpdateMissile(float dt)
{
    const float scaled = dt * world->timeScale;
    if (!fromEnemy) world->WrapPosition(this, true, true);
    // The missile's life counts down even during the launch delay.
    if (ExpireWithBurst(scaled, kMissileTint)) return true;
    if (launchDelay != 0.0f) {
        launchDelay -= scaled;
        if (launchDelay > 0.0f) return false;
        launchDelay = 0.0f;
        const D3DXVECTOR3 to = seekPoint - Position();
        // After the delay the missile aims at its seek point only if that is nearer than 30 and
        // not exactly reached; otherwise it keeps the launch direction.
        if (VectorLength(to) < kMissileSeekReach && !VectorIsZero(to)) direction = VectorNormalize(to);
        return false;
    }
    PhysicsObject* body = mesh ? mesh->GetPhysicsObject() : nullptr;
    // atSpeed 0 means still accelerating. Once the speed passes the top (70 for the player, 14 for
    // an enemy) it is clamped and atSpeed becomes 1, so the missile never thrusts again. For
    // example, a player's missile at 72 drops to 70 and coasts.
    if (atSpeed == 0 && body) {
        const float top = kMissileTopSpeed[fromEnemy ? 1 : 0];
        const D3DXVECTOR3 v = body->GetLinearVelocity();
        if (VectorLength(v) > top) {
            body->SetLinearVelocity(VectorNormalize(v) * top);
            atSpeed = 1;
        } else {
            body->AddForce(direction * kMissileThrust);
        }
    }
    Smoke(scaled, kEnemySmoke, kMissileTint);
    return false;
}

void DFBullet::Smoke(float scaled, const D3DXVECTOR3& enemyColour, const D3DXVECTOR3& playerColour)
{
    // An enemy's projectile without its trail makes no smoke at all.
    if (fromEnemy && !smokeTrail) return;
    smokeTimer -= scaled;
    if (smokeTimer > 0.0f) return;
    const PhysicsObject* body = mesh ? mesh->GetPhysicsObject() : nullptr;
    const float speed = body ? VectorLength(body->GetLinearVelocity()) : 0.0f;
    // Slow smoke puffs often, fast smoke seldom; a trail keeps its own beat.
    smokeTimer += smokeTrail ? 0.05f : 0.75f / (speed + 1.0f);
    // A trail's beat emits the enemy trail template; otherwise the plain smoke template, tinted by
    // side.
    Burst(smokeTrail ? kParticleSmokeTrailEnemy : kParticleSmokeTrail, fromEnemy ? &enemyColour : &playerColour);
}

bool DFBullet::UpdateHoming(float dt)
{
    const float scaled = dt * world->timeScale;
    // A sidewinder does not wrap: leaving the play area removes it at once.
    if (mesh && world->IsOutsidePlayArea(mesh, true, true)) return true;
    if (ExpireWithBurst(scaled, kSidewinderTint)) return true;
    if (PhysicsObject* body = mesh ? mesh->GetPhysicsObject() : nullptr) {
        const D3DXVECTOR3 p = Position();
        retargetTimer -= scaled;
        // Retargeting happens at random intervals of 0.01 to 0.1 in scaled time, not every tick.
        if (retargetTimer <= 0.0f) {
            retargetTimer = RandomFloat(0.01f, 0.1f);
            D3DXVECTOR3 target;
            if (world->GetEntityPosition(targetId, target)) {
                // The farther the target, the more the aim wavers.
                const float d = VectorLength(target - p);
                // The target's position is turned by a random yaw within ±d/80; a target 40 away
                // gives up to ±0.5.
                seekPoint = RotateVectorByQuaternion(
                    target, QuaternionFromYawPitchRoll(RandomFloat(-d / 80.0f, d / 80.0f), 0.0f, 0.0f));
            } else {
                // A target that no longer exists is replaced (or -1 when none is found); the old
                // seek point stays in use until the next retarget.
                targetId = ChooseTarget(p);
            }
        }
        D3DXVECTOR3 v = body->GetLinearVelocity();
        const D3DXVECTOR3 t = seekPoint - p;
        // The distance is kept and saved with the snapshot.
        seekDistance = VectorLength(t);
        // The side to the right of the heading: a seek point on it turns the
        // shot by +rate (toward +x from +z), on the other side by -rate.
        const D3DXVECTOR3 side = VectorCross(direction, {0.0f, 1.0f, 0.0f});
        const float s = VectorDot(side, t);
        // Example: a rate of 2 and a scaled step of 0.016 turn the velocity by 0.032 toward the
        // side the seek point lies on.
        const float turn = homingRate * scaled * (s < 0.0f ? -1.0f : 1.0f);
        v = RotateVectorByQuaternion(v, QuaternionFromYawPitchRoll(turn, 0.0f, 0.0f));
        // A shot at rest has no heading of its own: it keeps the last one.
        if (!VectorIsZero(v)) direction = VectorNormalize(v);
        body->SetLinearVelocity(v);
        // The body is set to face the new heading, then pushed along it: 30 for the player's shot,
        // 10 for an enemy's.
        body->SetOrientation(QuaternionFromYawPitchRoll(YawFromDirection(direction), 0.0f, 0.0f));
        body->AddForce(direction * kHomingThrust[fromEnemy ? 1 : 0]);
        const D3DXVECTOR3 now = body->GetLinearVelocity();
        // Only an enemy's sidewinder is capped, at 12; a player's may keep speeding up.
        if (fromEnemy && VectorLength(now) > kEnemyHomingTopSpeed)
            body->SetLinearVelocity(VectorNormalize(now) * kEnemyHomingTopSpeed);
    }
    Smoke(scaled, kEnemySmoke, kSidewinderTint);
    return false;
}

bool DFBullet::UpdateLaser(float dt)
{
    if (!fromEnemy) world->WrapPosition(this, true, true);
    // A laser ends without a burst when its life is over.
    return Expire(dt * world->timeScale);
}

// A bomb neither moves itself nor bursts here; it only runs out its life.
bool DFBullet::UpdateBomb(float dt) { return Expire(dt * world->timeScale); }

void DFBullet::WriteSnapshot(MemoryFile& file)
{
    DFEntity::WriteSnapshot(file);
    // The block starts zeroed and is filled field by field.
    DFBulletSnapshot s{};
    s.kind = kind;
    s.fromEnemy = fromEnemy;
    s.ownerId = ownerId;
    s.life = life;
    // Vectors go in as raw floats at their packed offsets, since the packed fields are not aligned
    // for D3DXVECTOR3.
    PutVector(s, offsetof(DFBulletSnapshot, direction), direction);
    s.atSpeed = atSpeed;
    s.seekDistance = seekDistance;
    s.targetId = targetId;
    PutVector(s, offsetof(DFBulletSnapshot, seekPoint), seekPoint);
    s.launchDelay = launchDelay;
    s.homingRate = homingRate;
    s.retargetTimer = retargetTimer;
    s.smokeTimer = smokeTimer;
    file.Write(&s, int(sizeof s));
}

void DFBullet::ReadSnapshot(const DFEntitySnapshot& record, MemoryFile& file, std::vector<EntityLinkFixup>&)
{
    ApplySnapshot(record);
    DFBulletSnapshot s{};
    // The read skips the head (kind, fromEnemy, ownerId: 9 bytes) and takes the remaining 56 of
    // the 65 bytes; kind, side and owner stay as the factory set them.
    auto* tail = reinterpret_cast<unsigned char*>(&s) + kBulletSnapshotHead;
    // A block cut short leaves the projectile as the factory made it.
    if (!file.ReadExact(tail, int(sizeof s - kBulletSnapshotHead))) return;
    life = s.life;
    direction = GetVector(s, offsetof(DFBulletSnapshot, direction));
    atSpeed = s.atSpeed;
    seekDistance = s.seekDistance;
    targetId = s.targetId;
    seekPoint = GetVector(s, offsetof(DFBulletSnapshot, seekPoint));
    launchDelay = s.launchDelay;
    homingRate = s.homingRate;
    retargetTimer = s.retargetTimer;
    smokeTimer = s.smokeTimer;
}
