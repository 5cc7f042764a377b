// Bosses, their turrets and the laser cycle: a boss drifts, bounces back
// once it is wholly outside the play area and dies in a two-second fade with
// a chain of bursts; turrets ride their own tag points on it; a laser aims
// (the aim line), holds three seconds and fires one (the beam).
#include <cstring>

#include "audio/SoundEffect.h"
#include "core/Math.h"
#include "core/Random.h"
#include "effects/Particles.h"
#include "game/entities/DFEnemy.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/EntityWorld.h"
#include "game/entities/ShipLoadout.h"
#include "game/entities/WorldTemplates.h"
#include "game/shell/DFGame.h"
#include "game/shell/ShellMedia.h"
#include "physics/PhysicsObject.h"
#include "scene/MeshKV.h"
#include "scene/MeshTagPoints.h"

// Exact, case-sensitive match by strcmp. The name must not be null.
int DFEnemy::TurretKindOf(const char* name)
{
    const struct {
        const char* name;
        int kind;
    } kTurretNames[] = {{"bullet", kWeaponBullet},
                        {"missile", kWeaponMissile},
                        {"sidewinder", kWeaponSidewinder},
                        {"laser", kWeaponLaser}};
    for (const auto& entry : kTurretNames)
        if (std::strcmp(name, entry.name) == 0) return entry.kind;
    return -1;
}

// Ids and tag indices are pushed together, so both lists stay parallel. Each turret is made at its
// tag point's world position, with the tag's weapon kind.
void DFEnemy::MountTurrets()
{
    const MeshTagPoints* tags = mesh ? mesh->GetTagPoints() : nullptr;
    if (!tags || !world) return;
    for (int i = 0; i < tags->GetCount(); ++i) {
        const int kind = TurretKindOf(tags->GetAt(i).name);
        if (kind < 0) continue;
        // The factory's own result: a turret that could not be made is none.
        DFEnemy* turret =
            world->CreateEnemy(kEntityTurret, tags->GetWorldPosition(i), {0.0f, 0.0f, 0.0f}, kind, -1, false, false);
        if (!turret) continue;
        turretIds.push_back(turret->id);
        turretTags.push_back(i);
    }
}

// A boss bounces only when it moves outward and is past the edge by its bounding radius. For
// example, with areaMaxX 100, r 10, x 111 and v.x 2, it bounces. The whole velocity is negated and
// the heading turned half a circle, so the next tick moves inward and does not bounce again.
bool DFEnemy::UpdateBoss(float dt)
{
    PhysicsObject* body = Body();
    const float r = mesh ? mesh->GetBoundingRadius() : 0.0f;
    const D3DXVECTOR3 p = Position();
    const D3DXVECTOR3 v = Velocity();
    // It leaves the area by its whole radius before it turns back, and never wraps.
    const bool bounce = (v.x > 0.0f && p.x > world->areaMaxX + r) || (v.z > 0.0f && p.z > world->areaMaxZ + r) ||
        (v.x < 0.0f && p.x < world->areaMinX - r) || (v.z < 0.0f && p.z < world->areaMinZ - r);
    if (bounce && body) {
        body->SetLinearVelocity(-v);
        body->SetOrientation(Orientation() * QuaternionFromYawPitchRoll(kPi, 0.0f, 0.0f));
    }
    // A tiny push of 0.1 times the density whenever it slows below 3.
    if (VectorLength(v) < 3.0f) Thrust(Density() * 0.1f, dt, 0.0f);  // never at rest

    // Alpha falls 0.5 per second, so the fade from 1 takes 2 seconds and ends in true. Bursts come
    // every 0.05 to 0.1 seconds at a random x and z of the bounding box around its position.
    if (health <= 0) {
        alpha -= 0.5f * dt;
        if (mesh) mesh->SetAlpha(alpha);
        if (alpha <= 0.0f) return true;
        explosionTimer -= dt;
        if (explosionTimer <= 0.0f) {
            explosionTimer += RandomFloat(0.05f, 0.1f);
            BoundingBox box{};
            if (mesh) mesh->GetBoundingBox(box);
            D3DXVECTOR3 burst = p;
            burst.x += RandomFloat(box.minimum.x, box.maximum.x);
            burst.z += RandomFloat(box.minimum.z, box.maximum.z);
            if (explosionCount == 0) {
                world->particleTemplates[kParticleExplode]->Emit(&burst, nullptr, nullptr, nullptr, -1, nullptr);
                if (game) game->PlaySound(kSoundExplosion, 0.0f, false, 0.0f, nullptr);
                world->StartShake(1.0f, 1.0f);
                world->RadialForce(burst, 50.0f, 200.0f, false);
                world->DropCurrency(this, kEntityCurrency, 10);
                world->SplitAsteroid(kEntityMetalMedium, body, 3, 5.0f);
                world->SplitAsteroid(kEntityMetalSmall, body, 4, 8.0f);
            } else {
                const D3DXVECTOR3 white{1.0f, 1.0f, 1.0f};
                world->particleTemplates[kParticleCollisionBig]->Emit(&burst, nullptr, &white, nullptr, -1, nullptr);
            }
            // The count cycles 0 to 7. Every eighth burst repeats the big explosion, shake,
            // currency drop and metal split.
            explosionCount = (explosionCount + 1) % 8;
        }
    }

    const MeshTagPoints* tags = mesh ? mesh->GetTagPoints() : nullptr;
    // Keeps the tag list as long as the id list, padding with -1, so the two index together.
    if (turretTags.size() != turretIds.size()) turretTags.resize(turretIds.size(), -1);
    for (size_t i = 0; i < turretIds.size(); ++i) {
        if (turretIds[i] == -1) continue;
        auto* turret = static_cast<DFEnemy*>(world->FindEntity(turretIds[i]));
        // A turret not found, or a mesh without tag points, clears the id, and that slot is
        // skipped from then on.
        if (!turret || !tags) {
            turretIds[i] = -1;  // gone for good
            continue;
        }
        // Each turret rides the tag point it was made for.
        if (PhysicsObject* turretBody = turret->Body();
            turretBody && turretTags[i] >= 0 && turretTags[i] < tags->GetCount())
            turretBody->SetPosition(tags->GetWorldPosition(turretTags[i]));
        // Dying turrets share the boss's fade and are set to zero health.
        if (health <= 0) {
            if (turret->mesh) turret->mesh->SetAlpha(alpha);
            turret->fireTimer = 1.0f;
            turret->health = 0;
        }
    }
    return false;
}

// Moves only the beam's mesh, not its body.
void DFEnemy::PlaceBeam(DFEntity* beam) const
{
    if (!beam || !beam->mesh) return;
    beam->mesh->SetPosition(Position());
    beam->mesh->SetOrientation(Orientation());
}

void DFEnemy::DropBeam()
{
    if (laserBeam) world->RemoveEntity(laserBeam);
    laserBeam = nullptr;
}

// Non-laser turrets turn toward the ship and fire only inside the area while facing it. The refill
// of 1 to 5 seconds does not carry overshoot. A sound plays only for kinds 0 to 2.
bool DFEnemy::UpdateLaserTurret(float dt)
{
    D3DXVECTOR3 shipAt;
    const bool hasShip = ShipPosition(shipAt);
    const D3DXVECTOR3 p = Position();
    PhysicsObject* body = Body();
    if (weaponKind != kWeaponLaser) {
        if (hasShip) TurnToward(shipAt, 0.25f);
        if (hasShip && IsInsidePlayArea() && IsFacing(shipAt)) {
            fireTimer -= dt;
            if (fireTimer <= 0.0f) {
                fireTimer = RandomFloat(1.0f, 5.0f);
                world->CreateBullet(weaponKind, shotLifeFactor, true, p, GetForward(), -1);
                const int sounds[3] = {kSoundEnemyBullet, kSoundEnemyMissile, kSoundEnemySidewinder};
                if (game && weaponKind >= kWeaponBullet && weaponKind <= kWeaponSidewinder)
                    game->PlaySound(sounds[weaponKind], 0.0f, false, PanAt(p.x), nullptr);
            }
        }
        return false;
    }
    PhysicsObject* beamBody = laserBeam && laserBeam->mesh ? laserBeam->mesh->GetPhysicsObject() : nullptr;
    // A beam with a body counts as firing. The turret is held at its frozen heading and the beam
    // follows its pose. The beam ends when fireTimer runs out or the turret dies, and the turret's
    // body is then restored and its spin stopped.
    if (beamBody) {  // firing
        if (mesh) mesh->SetOrientation(heldOrientation);
        beamBody->SetPosition(p);
        beamBody->SetOrientation(Orientation());
        beamBody->SetEnabled(true);
        fireTimer -= dt;
        if (fireTimer <= 0.0f || health <= 0) {
            fireTimer = RandomFloat(1.0f, 5.0f);
            DropBeam();
            if (body) {
                body->SetOrientation(heldOrientation);
                body->SetAngularVelocity({0.0f, 0.0f, 0.0f});
            }
            laserVoice = -1;
        }
        return false;
    }
    // The fire countdown runs only inside the play area. When it expires, an aim-line entity
    // replaces any beam, the heading is frozen and the voice of the laser sound is kept.
    if (laserTimer == 0.0f) {  // aiming
        if (hasShip) {
            if (body) body->SetEnabled(true);
            TurnToward(shipAt, 0.25f);
        }
        if (!IsInsidePlayArea()) return false;
        fireTimer -= dt;
        if (fireTimer > 0.0f) return false;
        laserTimer = 3.0f;
        DropBeam();
        laserBeam = world->CreateEnemy(kEntityLaserPath, p, {0.0f, 0.0f, 0.0f}, kWeaponEmpty, -1, false, false);
        PlaceBeam(laserBeam);
        heldOrientation = Orientation();
        int voice = -1;
        if (game) game->PlaySound(kSoundLaserTurret, 0.0f, false, PanAt(p.x), &voice);
        laserVoice = voice;
        return false;
    }
    // Holding: the heading stays frozen while the aim line shows it.
    if (mesh) mesh->SetOrientation(heldOrientation);
    PlaceBeam(laserBeam);
    // After the 3-second hold a live turret swaps the aim line for a real beam, which lasts about
    // 1 second (fireTimer 1). A lancer recoils along its rear at 1000 times its density.
    laserTimer -= dt;
    if (laserTimer <= 0.0f && health > 0) {
        laserTimer = 0.0f;
        DropBeam();
        laserBeam = world->CreateEnemy(kEntityLaser, p, {0.0f, 0.0f, 0.0f}, kWeaponEmpty, -1, false, false);
        PlaceBeam(laserBeam);
        if (PhysicsObject* newBody = laserBeam && laserBeam->mesh ? laserBeam->mesh->GetPhysicsObject() : nullptr) {
            newBody->SetPosition(p);
            newBody->SetOrientation(Orientation());
            newBody->SetEnabled(true);
        }
        fireTimer = 1.0f;
        if (Behaviour() == kBehaviourLancer && body)
            body->AddForce(RotateVectorByQuaternion({0.0f, 0.0f, -1.0f}, Orientation()) * Density() * 1000.0f);
    } else if (health <= 0) {
        laserTimer = 0.0f;
        fireTimer = 5.0f;
        if (SoundEffect* laser = game && laserVoice != -1 ? game->GetSound(kSoundLaserTurret) : nullptr)
            laser->Stop(laserVoice, true);
        laserVoice = -1;  // no longer ours: never stopped again
    }
    return false;
}

// Beam entities do nothing on their own; the turret that owns them sets their pose.
bool DFEnemy::UpdateLaserBeam(float) { return false; }
