// The enemies' steering and firing, the eight kinds' behaviours and three
// the class keeps that no kind uses. Every force and torque is multiplied by
// the body's density, so heavier hulls get proportionally stronger engines.
// Timers run on the unscaled tick; the bodies move at the physics world's
// scaled rate.
#include <algorithm>
#include <cmath>

#include "audio/SoundEffect.h"
#include "core/Math.h"
#include "core/Random.h"
#include "effects/Particles.h"
#include "game/entities/DFEnemy.h"
#include "game/entities/DFShip.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/EntityWorld.h"
#include "game/entities/ShipLoadout.h"
#include "game/entities/WorldTemplates.h"
#include "game/shell/DFGame.h"
#include "game/shell/ShellMedia.h"
#include "physics/PhysicsObject.h"
#include "scene/MeshKV.h"
#include "scene/MeshTagPoints.h"

namespace {
const D3DXVECTOR3 kUp{0.0f, 1.0f, 0.0f};
const D3DXVECTOR3 kAhead{0.0f, 0.0f, 1.0f};
D3DXQUATERNION Yaw(float angle) { return QuaternionFromYawPitchRoll(angle, 0.0f, 0.0f); }
}  // namespace

float DFEnemy::PanAt(float x) { return std::clamp(x / 150.0f, -1.0f, 1.0f); }

PhysicsObject* DFEnemy::Body() const { return mesh ? mesh->GetPhysicsObject() : nullptr; }

// Zero without a body, so every force and torque scaled by the density is then zero as well.
float DFEnemy::Density() const
{
    const PhysicsObject* body = Body();
    return body ? body->GetDensity() : 0.0f;
}

D3DXVECTOR3 DFEnemy::Position() const
{
    D3DXVECTOR3 p{0.0f, 0.0f, 0.0f};
    if (mesh) mesh->GetPosition(&p, false);
    return p;
}

D3DXQUATERNION DFEnemy::Orientation() const
{
    D3DXQUATERNION q{0.0f, 0.0f, 0.0f, 1.0f};
    if (mesh) mesh->GetOrientation(&q, false);
    return q;
}

D3DXVECTOR3 DFEnemy::Velocity() const
{
    const PhysicsObject* body = Body();
    return body ? body->GetLinearVelocity() : D3DXVECTOR3{0.0f, 0.0f, 0.0f};
}

// Returns false when there is no ship or ship mesh, and leaves out untouched. Callers that
// pre-fill out with the wander point use it as the fallback target.
bool DFEnemy::ShipPosition(D3DXVECTOR3& out) const
{
    if (!world || !world->ship || !world->ship->mesh) return false;
    world->ship->mesh->GetPosition(&out, false);
    return true;
}

D3DXVECTOR3 DFEnemy::GetForward() const { return RotateVectorByQuaternion(kAhead, Orientation()); }

// A point at its own position gives a zero offset and a dot of 0, so it counts as not facing. A
// dot of at least 0.9 is a cone of about 25.8 degrees each side of forward.
bool DFEnemy::IsFacing(const D3DXVECTOR3& point) const
{
    const D3DXVECTOR3 to = point - Position();
    const D3DXVECTOR3 unit = VectorIsZero(to) ? to : VectorNormalize(to);
    return VectorDot(unit, GetForward()) >= 0.9f;
}

float DFEnemy::DistanceTo(const D3DXVECTOR3& point) const { return VectorLength(point - Position()); }

// Only x and z are tested, with strict bounds, so an enemy exactly on an edge is outside. Without
// a world it is never inside.
bool DFEnemy::IsInsidePlayArea() const
{
    const D3DXVECTOR3 p = Position();
    return world && world->areaMinX < p.x && p.x < world->areaMaxX && world->areaMinZ < p.z && p.z < world->areaMaxZ;
}

// The draw order fixes which random number lands on which axis. The height is flattened to 0.
void DFEnemy::DrawWanderPoint()
{
    wanderPoint.y = 0.0f;
    wanderPoint.z = RandomFloat(world->areaMinZ, world->areaMaxZ);
    wanderPoint.x = RandomFloat(world->areaMinX, world->areaMaxX);
}

// The torque always has the same size, density times turnRate times 50; only its sign is chosen.
// With turnRate 3 and density 2 it is ±300. The 0.1 factor never changes the sign. A target dead
// ahead or behind gives 0 and a positive torque.
void DFEnemy::TurnToward(const D3DXVECTOR3& target, float lookahead)
{
    PhysicsObject* body = Body();
    if (!body) return;
    const D3DXVECTOR3 to = target - Position();
    const D3DXVECTOR3 dir = VectorIsZero(to) ? to : VectorNormalize(to);
    // The heading a short while ahead decides the side, so that the turn
    // eases off before it overshoots.
    const float yawAhead = body->GetAngularVelocity().y * lookahead;
    const D3DXVECTOR3 f = RotateVectorByQuaternion(kAhead, Orientation() * Yaw(yawAhead));
    const float s = VectorDot(VectorCross(f, kUp), dir) * 0.1f;
    const float magnitude = Density() * (turnRate * 50.0f);
    body->AddTorque({0.0f, s < 0.0f ? -magnitude : magnitude, 0.0f});
}

// Sets thrusting for this tick, which CommonTail reads to start or stop the gunship's thrust
// sound. The force also wakes the body. Puffs are spent by distance flown, speed times dt. At most
// one puff is emitted per call, topping puffDistance up by 0.5. For example, at speed 20 with dt
// 0.1, a puffDistance of 0 drops to -2 and then rises to -1.5. Later calls then puff every time
// until the budget is back above zero.
void DFEnemy::Thrust(float force, float dt, float angle)
{
    PhysicsObject* body = Body();
    D3DXVECTOR3 dir = GetForward();
    if (angle != 0.0f) dir = RotateVectorByQuaternion(dir, Yaw(angle));
    if (body) {
        body->SetEnabled(true);
        body->AddForce(dir * force);
    }
    if (trail) trail->SetPlaying(true);
    puffDistance -= VectorLength(Velocity()) * dt;
    if (puffDistance <= 0.0f && trail) {
        puffDistance += 0.5f;
        const D3DXVECTOR3 colour{0.75f, 0.25f, 0.25f};
        D3DXVECTOR3 at;
        trail->GetPosition(&at, true);
        // The puff is emitted only when the template list holds the thrust smoke entry.
        if (size_t(kParticleThrustSmoke) < world->particleTemplates.size())
            world->particleTemplates[kParticleThrustSmoke]->Emit(&at, nullptr, &colour, nullptr, -1, nullptr);
    }
    thrusting = true;
}

// Rescales an overspeed to exactly max, keeping its direction. For example, (30, 0, 40) of length
// 50 with max 20 becomes (12, 0, 16).
void DFEnemy::ClampSpeed(float max)
{
    PhysicsObject* body = Body();
    if (!body) return;
    const D3DXVECTOR3 v = body->GetLinearVelocity();
    if (VectorLength(v) > max) body->SetLinearVelocity(VectorNormalize(v) * max);
}

void DFEnemy::ChaseShip(float dt, float lead)
{
    D3DXVECTOR3 target;
    if (!ShipPosition(target)) return;
    if (lead != 0.0f) target -= Velocity() * lead;
    if (IsFacing(target)) Thrust(Density() * thrust, dt, 0.0f);
    TurnToward(target, 0.25f);
    FireWeapons(dt);
}

// Arriving within arrive units sets stateTimer to 0, so the next decision comes on the next tick.
// The distance is measured to the shifted target, not to the wander point itself.
void DFEnemy::Wander(float dt, float lead, float arrive)
{
    D3DXVECTOR3 target = wanderPoint;
    if (lead != 0.0f) target -= Velocity();  // the lead only switches it on
    if (IsFacing(target)) Thrust(Density() * thrust, dt, 0.0f);
    TurnToward(target, 0.25f);
    if (arrive != 0.0f && DistanceTo(target) <= arrive) stateTimer = 0.0f;
}

// Used by the flee state. It has no arrival test and no speed clamp.
void DFEnemy::MoveToWanderPoint(float dt)
{
    if (IsFacing(wanderPoint)) Thrust(Density() * thrust, dt, 0.0f);
    TurnToward(wanderPoint, 0.25f);
}

// Each mount keeps its own cooldown. For example, a cooldown of 0.1 with dt 0.3 reaches -0.2, and
// a bullet's interval of 1.0 brings it to 0.8. A mount fires at most once per call, however large
// the overshoot.
void DFEnemy::FireWeapons(float dt)
{
    const MeshTagPoints* tags = mesh ? mesh->GetTagPoints() : nullptr;
    for (WeaponMount& mount : mounts) {
        mount.cooldown -= dt;
        if (mount.cooldown > 0.0f) continue;
        // The overshoot carries, so the average rate is exact.
        const struct {
            float interval;
            int sound;
        } kRates[3] = {{1.0f, kSoundEnemyBullet}, {1.75f, kSoundEnemyMissile}, {5.0f, kSoundEnemySidewinder}};
        if (mount.kind < kWeaponBullet || mount.kind > kWeaponSidewinder) {
            mount.cooldown += 1.0f;  // no such gun: it never fires
            continue;
        }
        mount.cooldown += kRates[mount.kind].interval;
        const D3DXVECTOR3 p = Position();
        if (game) game->PlaySound(kRates[mount.kind].sound, 0.0f, false, PanAt(p.x), nullptr);
        // The shot sound has already played even when the mount's tag point is missing; only the
        // bullet is skipped then.
        if (!tags || mount.tagIndex < 0 || mount.tagIndex >= tags->GetCount()) continue;
        const TagPoint& tag = tags->GetAt(mount.tagIndex);
        const D3DXQUATERNION q = Orientation();
        // The tag point's own forward is taken into mesh space and then into the world. Its
        // position offset is rotated the same way for the spawn point.
        const D3DXVECTOR3 direction = RotateVectorByQuaternion(RotateVectorByQuaternion(kAhead, tag.orientation), q);
        world->CreateBullet(mount.kind, mount.lifeFactor, true, p + RotateVectorByQuaternion(tag.position, q),
                            direction, -1);
    }
}

// While attacking, the timer stays below zero, so the choice is made again every tick and
// non-lancers redraw their wander point each time. Only wandering sets a hold of 3 to 5 seconds. A
// lancer in attack keeps its wander point as the ship's last known place.
void DFEnemy::Decide(float dt)
{
    thrusting = false;
    stateTimer -= dt;
    if (stateTimer >= 0.0f) return;
    const bool attack = world->ship || (Behaviour() == kBehaviourLancer && laserBeam);
    state = attack ? 1 : 2;
    if (Behaviour() != kBehaviourLancer || state == 2) DrawWanderPoint();
    if (state == 2) stateTimer = RandomFloat(3.0f, 5.0f);
}

// Runs last in a tick because it stores state and thrusting for the next tick's edge tests. Trail
// particles are turned to the negative heading. Their count is capped by the settings' max. The
// gunship's thrust loop starts on a rising edge, stops on a falling edge and is re-panned by x
// over areaMaxX while thrusting.
void DFEnemy::CommonTail()
{
    if (trail) {
        const float heading = YawFromDirection(GetForward());
        const ParticleSettings* settings = trail->GetSettings();
        const int count = settings ? std::min(int(settings->max), trail->GetRecordCount()) : 0;
        for (int i = 0; i < count; ++i) trail->GetParticle(i).rotation = -heading;
    }
    if (Behaviour() == kBehaviourGunship && thrustSound) {
        const float pan = world->areaMaxX != 0.0f ? Position().x / world->areaMaxX : 0.0f;
        if (thrusting && !wasThrusting) {
            thrustSound->Play(true, nullptr);
            thrustSound->SetPan(pan, 0);
        } else if (!thrusting && wasThrusting) {
            thrustSound->Stop(-1, true);
        } else if (thrusting) {
            thrustSound->SetPan(pan, 0);
        }
    }
    previousState = state;
    wasThrusting = thrusting;
}

bool DFEnemy::UpdateGunship(float dt)
{
    thrusting = false;
    stateTimer -= dt;
    // The refill is added, so any overshoot carries into the next 1 to 4 second hold. Each
    // decision also redraws the wander point.
    if (stateTimer < 0.0f) {
        stateTimer += RandomFloat(1.0f, 4.0f);
        state = world->ship ? 1 : 2;
        DrawWanderPoint();
    }
    if (state == 1)
        ChaseShip(dt, 0.45f);
    else if (state == 2)
        Wander(dt, 0.0f, 0.0f);
    ClampSpeed(maxSpeed);
    CommonTail();
    return false;
}

// Each attack clamps its own speed; only the wander branch clamps here.
bool DFEnemy::UpdateKind(float dt, void (DFEnemy::*attack)(float))
{
    Decide(dt);
    if (state == 1) {
        (this->*attack)(dt);
    } else if (state == 2) {
        Wander(dt, 0.45f, 5.0f);
        ClampSpeed(maxSpeed);
    }
    CommonTail();
    return false;
}

// Without a ship it heads for the wander point. It alternates a burn (side 0) and a coast (side 1)
// of about 0.7 to 1.3 seconds each, turning toward the target throughout.
void DFEnemy::AttackRammer(float dt)
{
    D3DXVECTOR3 target = wanderPoint;
    ShipPosition(target);
    TurnToward(target, 0.25f);
    if (side == 0) Thrust(Density() * thrust, dt, 0.0f);
    sideTimer -= dt;
    if (sideTimer < 0.0f) {
        side = side == 0 ? 1 : 0;
        sideTimer = 1.0f + RandomFloat(-0.3f, 0.3f);
        if (side == 0) puffDistance = 0.0f;  // the next burn puffs at once
    }
    ClampSpeed(maxSpeed);
}

// Losing the ship zeroes stateTimer, so the next Decide chooses again.
void DFEnemy::AttackStrafer(float dt)
{
    D3DXVECTOR3 shipAt;
    if (!ShipPosition(shipAt)) {
        stateTimer = 0.0f;
        return;
    }
    const float d = DistanceTo(shipAt);
    // The factor ramps up and down with distance: 0.05 d below 20 (1 at 20) and 2 minus 0.05 d
    // above, reaching 0 at 40 and clamped there. For example, d = 30 gives 0.5. The sideways push
    // uses dt 0, so it leaves no puffs. The forward push is at least 20 times the density.
    float k = d < 20.0f ? 0.05f * d : 2.0f - 0.05f * d;
    if (k <= 0.0f) k = 0.0f;
    TurnToward(shipAt, 0.25f);
    if (IsFacing(shipAt)) {
        if (k != 0.0f) Thrust(Density() * k * thrust, 0.0f, side == 0 ? 1.57f : -1.57f);
        Thrust(Density() * std::max(k * thrust, 20.0f), dt, 0.0f);
    }
    ClampSpeed(maxSpeed);
    sideTimer -= dt;
    if (sideTimer < 0.0f) {
        side = RandomInt(0, 1);
        sideTimer = 0.3f + RandomFloat(-0.1f, 0.1f);
    }
}

// Side 0 approaches at up to 18. Side 1 is a dodge at up to 100 that lasts 0.25 seconds. A dodge
// starts when the ship faces it within the 0.9 cone, is not charging and holds mouse fire.
void DFEnemy::AttackDodger(float dt)
{
    DFShip* ship = world->ship;
    D3DXVECTOR3 shipAt = wanderPoint;
    const bool hasShip = ShipPosition(shipAt);
    if (side == 0) {
        TurnToward(shipAt, 0.25f);
        Thrust(Density() * thrust, dt, 0.0f);
        // Only the mouse's aim makes it dodge: the pad's fire does not.
        if (hasShip && ship->IsFacing(Position(), 0.9f) && !ship->charging && ship->GetPlayerCommand().mouseFire) {
            side = 1;
            sideTimer = 0.25f;
        }
        // Skipped on the tick the dodge starts, so that tick keeps the dodge's higher clamp.
        if (side == 0) ClampSpeed(18.0f);
        return;
    }
    if (hasShip) {
        D3DXVECTOR3 shipForward;
        ship->GetForward(shipForward);
        TurnToward(shipAt + shipForward * 10.0f, 0.25f);
        const D3DXVECTOR3 ahead = Position() + Velocity() * 0.5f;
        // Aims at a point 10 units ahead of the ship. It pushes forward while its position 0.5
        // seconds ahead would be more than 45 units from the ship, and backward otherwise.
        Thrust(Density() * 100.0f, dt, VectorLength(ahead - shipAt) > 45.0f ? 0.0f : kPi);
    } else {
        side = 0;
    }
    sideTimer -= dt;
    if (sideTimer < 0.0f) {
        side = 0;
        sideTimer = 2.0f;
        puffDistance = 0.0f;
    }
    ClampSpeed(100.0f);
}

// Looks further ahead (0.5) when turning. It closes in only beyond 25 units, and fires only while
// facing.
void DFEnemy::AttackTwin(float dt)
{
    D3DXVECTOR3 shipAt;
    if (!ShipPosition(shipAt)) {
        stateTimer = 0.0f;
        return;
    }
    const float d = DistanceTo(shipAt);
    TurnToward(shipAt, 0.5f);
    if (IsFacing(shipAt)) {
        if (d > 25.0f) Thrust(Density() * thrust, dt, 0.0f);
        FireWeapons(dt);
    }
    ClampSpeed(maxSpeed);
}

// Holds the distance inside 25 to 28. For example, 30 pushes forward, 20 pushes backward and 26
// does neither. The strafe pushes pass dt 0, so they spend no puff budget; side 0 adds no strafe.
void DFEnemy::HoldBand(const D3DXVECTOR3& target, float dt)
{
    const float d = DistanceTo(target);
    if (d > 28.0f)
        Thrust(Density() * thrust, dt, 0.0f);
    else if (d < 25.0f)
        Thrust(Density() * thrust, dt, kPi);
    FireWeapons(dt);
    if (side == 1) Thrust(Density() * thrust, 0.0f, kPi / 2.0f);
    if (side == 2) Thrust(Density() * thrust, 0.0f, -kPi / 2.0f);
}

// The side is re-picked about every 0.7 to 1.3 seconds.
void DFEnemy::TickStrafeSide(float dt)
{
    sideTimer -= dt;
    if (sideTimer < 0.0f) {
        side = RandomInt(0, 2);
        sideTimer = 1.0f + RandomFloat(-0.3f, 0.3f);
    }
}

void DFEnemy::AttackGunline(float dt)
{
    D3DXVECTOR3 shipAt;
    if (!ShipPosition(shipAt)) {
        stateTimer = 0.0f;
        return;
    }
    TurnToward(shipAt, 0.4f);
    if (IsFacing(shipAt)) HoldBand(shipAt, dt);
    ClampSpeed(maxSpeed);
    TickStrafeSide(dt);
}

// The band and guns run only while no laser cycle is under way. Once facing, or while a cycle
// holds a beam, control also passes to the turret's laser steps.
void DFEnemy::AttackLancer(float dt)
{
    D3DXVECTOR3 target = wanderPoint;
    if (ShipPosition(target)) wanderPoint = target;  // heads for where it last saw the ship
    TurnToward(target, 0.4f);
    const bool facing = IsFacing(target);
    if (laserTimer == 0.0f && !laserBeam && facing) HoldBand(target, dt);
    ClampSpeed(maxSpeed);
    TickStrafeSide(dt);
    if ((laserTimer != 0.0f && laserBeam) || facing) UpdateLaserTurret(dt);
}

// Three of the six rolls (0, 1, 3) attack when there is a ship; the rest wander to a new point.
// Coming within 15 units flees to a point 10 to 30 units straight away from the ship. Flight lasts
// until the next timed roll. Linear damping is set once, on first leaving state 0.
bool DFEnemy::UpdateSkittish(float dt)
{
    D3DXVECTOR3 shipAt;
    const bool hasShip = ShipPosition(shipAt);
    stateTimer -= dt;
    if (stateTimer < 0.0f) {
        stateTimer += RandomFloat(2.0f, 5.0f);
        const int c = RandomInt(0, 5);
        if (c == 0 || c == 1 || c == 3) {
            state = hasShip ? 1 : 2;
        } else {
            state = 2;
            DrawWanderPoint();
        }
    }
    if (hasShip && state != 4 && DistanceTo(shipAt) < 15.0f) {
        const D3DXVECTOR3 away = VectorNormalize(Position() - shipAt);
        wanderPoint = Position() + away * RandomFloat(10.0f, 30.0f);
        state = 4;
    }
    if (previousState == 0 && state != 0)
        if (PhysicsObject* body = Body()) body->SetLinearDamping(0.001f);
    previousState = state;
    if (state == 1)
        ChaseShip(dt, 0.0f);
    else if (state == 2)
        Wander(dt, 0.0f, 0.0f);
    else if (state == 4)
        MoveToWanderPoint(dt);
    return false;
}

// Wraps, keeps its speed at or under 6.5 and applies the world's radial force around itself each
// tick.
bool DFEnemy::UpdateGravityWell(float)
{
    state = previousState = 1;
    world->WrapPosition(this, true, true);
    ClampSpeed(6.5f);
    world->RadialForce(Position(), 25.0f, -5.0f, true);
    return false;
}

// Only a slow body (under 3) that faces the point gets a kick of 800 times its density, and the
// state then becomes wander. Otherwise it only turns.
bool DFEnemy::PulseToWanderPoint(float)
{
    PhysicsObject* body = Body();
    if (body && VectorLength(body->GetLinearVelocity()) < 3.0f && IsFacing(wanderPoint)) {
        body->AddForce(GetForward() * Density() * 800.0f);
        TurnToward(wanderPoint, 0.25f);
        state = 2;
    } else {
        TurnToward(wanderPoint, 0.25f);
    }
    return false;
}
