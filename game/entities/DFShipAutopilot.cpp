// The autopilot: the ship of the attract demos, of the menus' background
// play and of the level editor's test run, and every escort pod, flies
// itself. Every few tenths of a second it chooses a mode (evade a threat on
// a collision course, return to the centre of the field, attack the
// nearest target, chase a distant one while building a charge); on every
// tick it makes the ship's command by that mode: the turn, the boost, its
// shots and its bombs, which the ship then carries out as it does the
// player's. Its delays come from the game's random generator, so a replay
// repeats its decisions.
#include <algorithm>
#include <cfloat>

#include "core/Geometry.h"
#include "core/Math.h"
#include "core/Random.h"
#include "game/entities/DFShip.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/EntityWorld.h"
#include "game/entities/ShipLoadout.h"
#include "game/shell/DFGame.h"
#include "game/shell/ShellMedia.h"
#include "physics/PhysicsObject.h"
#include "scene/MeshKV.h"

namespace {
constexpr float kChargeRate = 3.0f;  // per second, as a player holding fire
constexpr float kGuessAhead = 0.75f;  // seconds a target's position is guessed ahead
constexpr float kBombReach = 3.0f;

// Seconds of lead per unit of distance by weapon kind, in attack and in
// chase; 0 for a kind that is not counted.
struct LeadFactor {
    int kind;
    float attack, chase;
};
constexpr LeadFactor kLeadFactors[] = {
    {kWeaponBullet, 0.035f, 0.035f},
    {kWeaponMissile, 0.0625f, 0.0625f},
    {kWeaponSidewinder, 0.05f, 0.05f},
    {kWeaponLaser, 0.01f, 0.02f},
};

// The smallest factor of the first slots; 0 when none of them counts.
float LeadOf(const int32_t* weapons, int slots, bool chase)
{
    float lead = FLT_MAX;
    for (int slot = 0; slot < slots; ++slot)
        for (const LeadFactor& f : kLeadFactors)
            if (f.kind == weapons[slot]) lead = std::min(lead, chase ? f.chase : f.attack);
    return lead == FLT_MAX ? 0.0f : lead;
}

D3DXVECTOR3 PositionOf(const DFEntity* entity)
{
    D3DXVECTOR3 p{0.0f, 0.0f, 0.0f};
    if (entity->mesh) entity->mesh->GetPosition(&p, false);
    return p;
}

PhysicsObject* BodyOf(const DFEntity* entity) { return entity->mesh ? entity->mesh->GetPhysicsObject() : nullptr; }

D3DXVECTOR3 VelocityOf(const DFEntity* entity)
{
    const PhysicsObject* body = BodyOf(entity);
    return body ? body->GetLinearVelocity() : D3DXVECTOR3{0.0f, 0.0f, 0.0f};
}

float RadiusOf(const DFEntity* entity) { return entity->mesh ? entity->mesh->GetBoundingRadius() : 0.0f; }

bool IsShipType(int type) { return type == kEntityShip || type == kEntityPod; }

// What the autopilot may aim at: anything but a ship or pod, wholly inside
// the play area and destructible.
bool IsValidTarget(const DFEntity* entity)
{
    return !IsShipType(entity->type) && entity->insideX && entity->insideZ && entity->health != kIndestructible;
}

D3DXVECTOR3 GuessedPosition(const DFEntity* entity) { return PositionOf(entity) + VelocityOf(entity) * kGuessAhead; }
}  // namespace

float DFShip::DistanceTo(const D3DXVECTOR3& point) const { return VectorLength(point - GetPosition()); }

D3DXVECTOR3 DFShip::GetVelocity() const { return VelocityOf(this); }

PlayerCommand DFShip::UpdateAutopilot(float dt)
{
    const float ts = world->timeScale;
    decisionTimer -= dt * ts;
    if (decisionTimer <= 0.0f) {
        const int mode = ChoosePilotMode(targetId);
        if (mode == pilotMode)
            ++modeRepeats;
        else
            pilotMode = mode;
        switch (pilotMode) {
        case kPilotAttack:
        case kPilotChase: decisionTimer = RandomFloat(0.1f, 1.0f); break;
        case kPilotEvade:
        case kPilotReturn: decisionTimer = RandomFloat(0.05f, 0.3f); break;
        default: decisionTimer = 0.0f; break;
        }
    }
    PlayerCommand command;
    switch (pilotMode) {
    case kPilotAttack: PilotAttack(dt, true, command); break;
    case kPilotEvade:
    case kPilotReturn: PilotGoTo(dt, command); break;
    case kPilotChase: PilotChase(dt, command); break;
    default: PilotIdle(dt, command); break;
    }
    charging = type == kEntityShip && pilotMode == kPilotChase;
    return command;
}

int DFShip::ChoosePilotMode(int& chosenTarget)
{
    const D3DXVECTOR3 p = GetPosition();
    const D3DXVECTOR3 v = GetVelocity();
    const float ownRadius = RadiusOf(this);
    // Threats: where the ship will be in a second, against each body's path
    // from half a second to two seconds ahead.
    for (const auto& listed : world->entities) {
        const DFEntity* entity = listed.get();
        if (entity->health <= 5 || IsShipType(entity->type) || !BodyOf(entity)) continue;
        const D3DXVECTOR3 q = PositionOf(entity), w = VelocityOf(entity);
        const D3DXVECTOR3 a = q + w * 0.5f, b = q + w * 2.0f;
        const float r = ownRadius + RadiusOf(entity);
        if (!(PointSegmentDistance(a, b, p + v) < r)) continue;
        // Aside from the path, to the side farther from it.
        const D3DXVECTOR3 n = VectorIsZero(w) ? D3DXVECTOR3{0.0f, 0.0f, 1.0f} : VectorNormalize(w);
        const D3DXVECTOR3 s1 =
            p + RotateVectorByQuaternion(n, QuaternionFromYawPitchRoll(kPi / 2.0f, 0.0f, 0.0f)) * (r + 5.0f);
        const D3DXVECTOR3 s2 =
            p + RotateVectorByQuaternion(n, QuaternionFromYawPitchRoll(-kPi / 2.0f, 0.0f, 0.0f)) * (r + 5.0f);
        destination = PointSegmentDistance(a, b, s1) > PointSegmentDistance(a, b, s2) ? s1 : s2;
        chosenTarget = -1;
        return kPilotEvade;
    }
    float best = FLT_MAX;
    int bestId = -1;
    for (const auto& listed : world->entities) {
        const DFEntity* entity = listed.get();
        if (!IsValidTarget(entity)) continue;
        const float d = VectorLength(GuessedPosition(entity) - p) - RadiusOf(entity);
        if (d < best) {
            best = d;
            bestId = entity->GetId();
        }
    }
    if (best > 25.0f && VectorLength(p) > 5.0f && FindNearestTarget({0.0f, 0.0f, 0.0f}, 20.0f) == -1) {
        destination = {0.0f, 0.0f, 0.0f};
        chosenTarget = -1;
        return kPilotReturn;
    }
    chosenTarget = bestId;
    return best < 30.0f ? kPilotAttack : kPilotChase;
}

void DFShip::PilotAttack(float dt, bool turn, PlayerCommand& command)
{
    const float ts = world->timeScale;
    for (float& cooldown : cooldowns)
        if (cooldown != 0.0f) cooldown = std::max(cooldown - dt * ts, 0.0f);
    const DFEntity* target = world->FindEntity(targetId);
    if (!target) {
        decisionTimer = 0.0f;
        return;
    }
    const D3DXVECTOR3 t = PositionOf(target);
    const float c = DistanceTo(t);
    const D3DXVECTOR3 aim = t + (VelocityOf(target) - GetVelocity()) * (c * LeadOf(weapons, 3, false));
    command.bomb = type == kEntityShip && world->bombs != 0 && bombTimer == 0.0f && c - RadiusOf(target) < kBombReach;
    if (turn) TurnToward(aim, turnRate * ts, 0.0f, command);
    // A charged volley waits until the ship points at the aim point.
    const bool anyCool = std::any_of(std::begin(cooldowns), std::end(cooldowns), [](float c) { return c == 0.0f; });
    const bool charged = anyCool && charge != 0.0f;
    command.fireHeld = !charged || WillFace(command, aim, 0.99f);
}

void DFShip::PilotGoTo(float dt, PlayerCommand& command)
{
    const float ts = world->timeScale;
    const D3DXVECTOR3 p = GetPosition();
    const D3DXVECTOR3 drift = GetVelocity() * (pilotMode == kPilotReturn ? 3.0f : 1.0f);
    // Passing the destination within that time: on to the attack.
    if (VectorDot(destination - (p + drift), destination - p) < 0.0f) {
        pilotMode = kPilotAttack;
        targetId = FindNearestTarget(p, FLT_MAX);
        return;
    }
    const D3DXVECTOR3 aim = destination - drift;
    TurnToward(aim, turnRate * ts, 1.0f, command);
    command.boost = WillFace(command, aim, 0.9f);
    // The cooldowns run down; with no target no shot goes and the next tick
    // decides again.
    PilotAttack(dt, false, command);
}

void DFShip::PilotChase(float dt, PlayerCommand& command)
{
    const float ts = world->timeScale;
    if (const DFEntity* target = world->FindEntity(targetId)) {
        const D3DXVECTOR3 t = PositionOf(target);
        const D3DXVECTOR3 aim = t + VelocityOf(target) * (DistanceTo(t) * LeadOf(weapons, 2, true));
        TurnToward(aim, turnRate * ts, 0.0f, command);
        if (modeRepeats > 10 && WillFace(command, aim, 0.9f)) {
            if (VectorLength(GetVelocity()) < 6.0f)
                command.boost = true;
            else
                modeRepeats = 0;
        }
    } else {
        targetId = FindNearestTarget(GetPosition(), FLT_MAX);
    }
    charge += kChargeRate * dt * ts;
}

void DFShip::PilotIdle(float, PlayerCommand&) {}

void DFShip::TurnToward(const D3DXVECTOR3& point, float maxStep, float lead, PlayerCommand& command) const
{
    D3DXVECTOR3 origin = GetPosition();
    if (lead != 0.0f) origin += GetVelocity() * lead;
    const D3DXVECTOR3 to = point - origin;
    if (VectorIsZero(to)) return;
    D3DXVECTOR3 forward;
    GetForward(forward);
    // The engine's cross product takes its operands the other way round:
    // this is the side the ship turns toward for a positive yaw.
    const D3DXVECTOR3 side = VectorCross(forward, {0.0f, 1.0f, 0.0f});
    const float angle = std::clamp(VectorDot(side, VectorNormalize(to)) * 0.1f * maxStep, -maxStep, maxStep);
    const PhysicsObject* body = BodyOf(this);
    D3DXQUATERNION q{0.0f, 0.0f, 0.0f, 1.0f};
    if (body)
        q = body->GetOrientation();
    else if (mesh)
        mesh->GetOrientation(&q, false);
    command.aim = AimKind::kHeading;
    command.heading = q * QuaternionFromYawPitchRoll(angle, 0.0f, 0.0f);
}

int DFShip::FindNearestTarget(const D3DXVECTOR3& point, float maxDistance) const
{
    int nearest = -1;
    float best = maxDistance;
    for (const auto& listed : world->entities) {
        const DFEntity* entity = listed.get();
        if (!IsValidTarget(entity)) continue;
        const float d = VectorLength(GuessedPosition(entity) - point);
        if (d < best) {
            best = d;
            nearest = entity->GetId();
        }
    }
    return nearest;
}
