// The test pilot: a player for the campaign's tests that flies the ship
// through the input feed alone, as a person at the mouse would. Each tick it
// looks at the field as the screen shows it (where every body is, which way
// and how fast it moves, what it is by its look, the laser sights, the edges
// of the screen) and answers with one tick of input: the cursor where it
// aims, fire held, the right button to boost, the middle one for a bomb. It
// never calls the world.
//
// What it does, in order of need:
// - out of trouble first: it follows every body that could hit the ship over
//   the next second and a half and, when one would come too close, boosts
//   along the heading that keeps the widest berth (trying sixteen of them,
//   with the ship's own drift and its top speed); laser sights count as the
//   beam they announce;
// - a bomb when no heading gets it clear and a hit is a moment away, or when
//   the field around it is crowded;
// - otherwise it fights: it aims where a shot meets the threat that matters
//   most (enemies and turrets before rocks, rocks coming at it before rocks
//   going away, a boss's hull last) on the ticks its main gun fires, and
//   uses the ticks between to steer: toward currency close by, back toward
//   the middle of the field, and never faster than it can turn away from;
// - without a ship it waits for the middle to clear, then clicks for the
//   next one.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/InputFeed.h"
#include "core/Math.h"
#include "game/DFWorld.h"
#include "game/entities/DFBullet.h"
#include "game/entities/DFEntity.h"
#include "game/entities/DFShip.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/ShipLoadout.h"
#include "physics/PhysicsObject.h"
#include "scene/CameraKV.h"
#include "scene/MeshKV.h"
#include "tests/game/ClearingPilot.h"

class TestPilot {
public:
    // One tick of input from the field as it stands.
    InputFrame Fly(const DFWorld& world, const CameraKV& camera)
    {
        ++tick;
        InputFrame frame;
        frame.cursorX = lastCursorX;
        frame.cursorY = lastCursorY;
        const DFShip* ship = world.GetShip();
        if (!ship) {
            hadShip = false;
            CallShip(world, frame);
        } else {
            // The press that brought the ship was consumed while it is held:
            // let go once before firing.
            const bool fresh = !hadShip;
            hadShip = true;
            FlyShip(world, *ship, camera, frame);
            if (fresh) frame.mouse.buttons[0] = 0;
        }
        lastCursorX = frame.cursorX;
        lastCursorY = frame.cursorY;
        return frame;
    }

    // After a click elsewhere (closing a tip): fire stays up a little, so
    // that the next press does not land within the ship's double-press
    // window and start a charge.
    void HoldFireBack() { fireBackAt = tick + kDoublePressTicks; }

    // From now on the pilot stops fighting and flies into the nearest rock,
    // ship after ship (to end an endless game).
    void Surrender() { surrendered = true; }

private:
    static constexpr float kShipAccel = 20.0f;  // a boost's push on the ship's mass
    static constexpr float kTopSpeed = 30.0f;
    static constexpr float kHorizon = 1.5f;  // seconds looked ahead
    static constexpr float kStep = 0.05f;
    static constexpr float kBerth = 1.2f;  // clearance the pilot wants beyond both bodies' reach
    static constexpr float kShotSpeed = 45.0f, kLaserSpeed = 85.0f, kShotReach = 32.0f;
    static constexpr float kBeamLength = 70.0f, kBeamHalfWidth = 0.6f;
    static constexpr int kDoublePressTicks = 36;  // just over the 0.5 s window
    static constexpr int kHeadings = 16;

    struct Body {
        D3DXVECTOR3 p, v;
        float radius = 0.0f;
        int type = 0;
        bool beam = false;  // a laser beam or sight: a line from p along dir
        D3DXVECTOR3 dir{0.0f, 0.0f, 1.0f};
    };

    struct Plan {
        bool boost = false;
        D3DXVECTOR3 heading{0.0f, 0.0f, 1.0f};
        float score = 0.0f;  // the worst clearance over the horizon, later moments counting less
        float firstHit = 1e9f;  // when the nearest miss falls below 0, if it does
    };

    long tick = 0;
    long fireBackAt = 0;
    int lastCursorX = 400, lastCursorY = 300;
    bool hadShip = false;
    bool bombHeld = false;
    bool surrendered = false;
    long waitingSince = -1;

    static D3DXVECTOR3 VelocityOf(const DFEntity* e)
    {
        const PhysicsObject* body = e->mesh ? e->mesh->GetPhysicsObject() : nullptr;
        return body ? body->GetLinearVelocity() : D3DXVECTOR3{0.0f, 0.0f, 0.0f};
    }
    static D3DXVECTOR3 Flat(D3DXVECTOR3 v)
    {
        v.y = 0.0f;
        return v;
    }

    // What on the screen can hurt the ship: rocks, wrecks and metal, every
    // enemy craft, boss and turret, the enemies' shots, and laser beams and
    // sights.
    static std::vector<Body> Dangers(const DFWorld& world)
    {
        std::vector<Body> out;
        for (const DFEntity* e : world.entities) {
            if (!e->mesh) continue;
            const int t = e->type;
            const bool shot = t == kEntityBullet && static_cast<const DFBullet*>(e)->fromEnemy;
            if (!IsPlayerTarget(t) && !shot && t != kEntityLaser && t != kEntityLaserPath) continue;
            Body b;
            b.p = Flat(PilotPositionOf(e));
            b.v = Flat(VelocityOf(e));
            b.radius = e->mesh->GetBoundingRadius();
            b.type = t;
            if (t == kEntityLaser || t == kEntityLaserPath) {
                b.beam = true;
                D3DXQUATERNION q;
                e->mesh->GetOrientation(&q, false);
                b.dir = Flat(RotateVectorByQuaternion({0.0f, 0.0f, 1.0f}, q));
                if (VectorLength(b.dir) < 1e-3f) continue;
                b.dir = VectorNormalize(b.dir);
                b.radius = kBeamHalfWidth;
                b.v = {0.0f, 0.0f, 0.0f};
            }
            out.push_back(b);
        }
        return out;
    }

    // Clearance between the ship (radius r at s) and a body at time t.
    static float Clearance(const D3DXVECTOR3& s, float r, const Body& b, float t)
    {
        const D3DXVECTOR3 p = b.p + b.v * t;
        if (b.beam) {
            const float along = std::clamp(VectorDot(s - p, b.dir), 0.0f, kBeamLength);
            return VectorLength(s - (p + b.dir * along)) - r - b.radius;
        }
        return VectorLength(s - p) - r - b.radius;
    }

    // Where the ship goes over the horizon boosting along heading (or
    // coasting), and how close everything comes.
    static Plan Try(const D3DXVECTOR3& p0, const D3DXVECTOR3& v0, float r, const std::vector<Body>& dangers, bool boost,
                    const D3DXVECTOR3& heading, float safeUntil)
    {
        Plan plan;
        plan.boost = boost;
        plan.heading = heading;
        plan.score = 1e9f;
        D3DXVECTOR3 p = p0, v = v0;
        for (float t = kStep; t <= kHorizon + 1e-4f; t += kStep) {
            if (boost) {
                v += heading * (kShipAccel * kStep);
                if (VectorLength(v) > kTopSpeed) v = VectorNormalize(v) * kTopSpeed;
            }
            p += v * kStep;
            if (t < safeUntil) continue;
            for (const Body& b : dangers) {
                const float c = Clearance(p, r, b, t);
                if (c < 0.0f && t < plan.firstHit) plan.firstHit = t;
                plan.score = std::min(plan.score, c + 1.5f * t);
            }
        }
        return plan;
    }

    static bool Inside(const DFWorld& world, const D3DXVECTOR3& p, float margin = 0.0f)
    {
        return p.x > world.areaMinX + margin && p.x < world.areaMaxX - margin && p.z > world.areaMinZ + margin &&
            p.z < world.areaMaxZ - margin;
    }

    // The cursor on a point of the play plane: a point a few units from the
    // ship along a heading, pulled in so that it stays on the screen.
    void AimAlong(InputFrame& frame, const DFWorld& world, const CameraKV& camera, const D3DXVECTOR3& p,
                  const D3DXVECTOR3& heading) const
    {
        float reach = 8.0f;
        while (reach > 1.0f && !Inside(world, p + heading * reach, 0.5f)) reach *= 0.7f;
        PilotAimAt(frame, camera, p + heading * reach);
    }

    // Without a ship: wait for the middle to be clear for a moment (at most
    // a few seconds), then click.
    void CallShip(const DFWorld& world, InputFrame& frame)
    {
        if (waitingSince < 0) waitingSince = tick;
        bombHeld = false;
        if (world.lives == 0) return;
        const std::vector<Body> dangers = Dangers(world);
        bool clear = true;
        for (const Body& b : dangers)
            for (float t = 0.0f; t <= 1.5f && clear; t += 0.1f)
                if (!b.beam && Clearance({0.0f, 0.0f, 0.0f}, 2.0f, b, t) < 3.0f) clear = false;
        if (!clear && !surrendered && tick - waitingSince < 5 * 60) return;
        if (tick % 2) frame.mouse.buttons[0] = 0x80;
    }

    // The target that matters most, and where a shot meets it.
    const DFEntity* PickTarget(const DFWorld& world, const D3DXVECTOR3& p, const D3DXVECTOR3& v) const
    {
        const DFEntity* best = nullptr;
        float bestScore = 1e9f;
        for (const DFEntity* e : world.entities) {
            if (!e->mesh || !IsPlayerTarget(e->type)) continue;
            const D3DXVECTOR3 q = Flat(PilotPositionOf(e));
            const D3DXVECTOR3 r = q - p;
            const float d = VectorLength(r);
            float weight = 1.0f;
            const int t = e->type;
            if (t >= kEntityEnemy1 && t <= kEntityEnemy8) weight = 0.5f;
            if (t == kEntityTurret) weight = 0.55f;
            if (t >= kEntityBoss1 && t <= kEntityBoss6) weight = 1.6f;
            // Rocks closing in come before rocks drifting away.
            const float closing = d > 1e-3f ? -VectorDot(Flat(VelocityOf(e)) - v, r) / d : 0.0f;
            if (closing > 0.0f && t < kEntityEnemy1) weight *= 0.7f;
            float score = d * weight;
            if (!Inside(world, q)) score += 200.0f;
            if (score < bestScore) bestScore = score, best = e;
        }
        return best;
    }

    static D3DXVECTOR3 LeadPoint(const DFEntity* target, const D3DXVECTOR3& p, float speed)
    {
        const D3DXVECTOR3 r = Flat(PilotPositionOf(target)) - p;
        const D3DXVECTOR3 tv = Flat(VelocityOf(target));
        float t = VectorLength(r) / speed;
        for (int i = 0; i < 4; ++i) t = VectorLength(r + tv * t) / speed;
        return p + r + tv * t;
    }

    // Whether the main gun (or any armed slot) fires on this tick with fire held.
    static bool FiresThisTick(const DFWorld& world, const DFShip& ship)
    {
        const float step = (1.0f / 60.0f) * world.timeScale;
        for (int slot = 0; slot < 4; ++slot)
            if ((slot == 0 || ship.weapons[slot] != kWeaponEmpty) && ship.cooldowns[slot] <= step) return true;
        return false;
    }

    void Ram(const DFWorld& world, const D3DXVECTOR3& p, const CameraKV& camera, InputFrame& frame) const
    {
        const DFEntity* nearest = nullptr;
        for (const DFEntity* e : world.entities)
            if (e->mesh && IsPlayerTarget(e->type) &&
                (!nearest || VectorLength(PilotPositionOf(e) - p) < VectorLength(PilotPositionOf(nearest) - p)))
                nearest = e;
        if (nearest) PilotAimAt(frame, camera, PilotPositionOf(nearest));
        frame.mouse.buttons[1] = 0x80;
    }

    void FlyShip(const DFWorld& world, const DFShip& ship, const CameraKV& camera, InputFrame& frame)
    {
        waitingSince = -1;
        const D3DXVECTOR3 p = Flat(PilotPositionOf(&ship));
        const D3DXVECTOR3 v = Flat(VelocityOf(&ship));
        const float r = ship.mesh->GetBoundingRadius();
        const std::vector<Body> dangers = Dangers(world);
        // The ship cannot be hurt for a moment after a spawn or a bomb.
        const float safeUntil = std::max(0.0f, world.invulnerableTime - 0.15f);
        if (surrendered) {
            Ram(world, p, camera, frame);
            return;
        }

        const Plan coast = Try(p, v, r, dangers, false, {0.0f, 0.0f, 1.0f}, safeUntil);
        Plan best = coast;
        for (int k = 0; k < kHeadings; ++k) {
            const float a = 2.0f * kPi * float(k) / float(kHeadings);
            const Plan plan = Try(p, v, r, dangers, true, {std::sin(a), 0.0f, std::cos(a)}, safeUntil);
            if (plan.score > best.score + 0.05f) best = plan;
        }

        frame.mouse.buttons[0] = tick >= fireBackAt && !ship.charging ? 0x80 : 0;

        // A hit that no heading avoids, or a crowd around the ship: a bomb.
        int crowd = 0;
        for (const Body& b : dangers)
            if (!b.beam && b.type != kEntityBullet && VectorLength(b.p - p) < b.radius + r + 6.0f) ++crowd;
        const bool trapped = best.score < kBerth * 0.25f && best.firstHit < 0.5f;
        const bool wantBomb =
            world.bombs > 0 && ship.bombTimer == 0.0f && world.invulnerableTime == 0.0f && (trapped || crowd >= 4);
        if (wantBomb && !bombHeld) {
            frame.mouse.buttons[2] = 0x80;
            bombHeld = true;
        } else {
            bombHeld = false;
        }

        const DFEntity* target = PickTarget(world, p, v);
        const bool firing = FiresThisTick(world, ship);
        const float shotSpeed = ship.weapons[0] == kWeaponLaser ? kLaserSpeed : kShotSpeed;
        if (coast.score < kBerth && best.boost) {
            // Out of the way first; a comfortable margin still lets the gun
            // have its tick.
            if (firing && target && best.score > 2.0f * kBerth && coast.score > 0.0f) {
                PilotAimAt(frame, camera, LeadPoint(target, p, shotSpeed));
                return;
            }
            AimAlong(frame, world, camera, p, best.heading);
            frame.mouse.buttons[1] = 0x80;
            return;
        }

        // Calm: steer on the ticks the gun does not fire.
        D3DXVECTOR3 goal = p * 0.6f;  // back toward the middle
        const DFEntity* pickup = nullptr;
        float pickupDistance = 14.0f;
        for (const DFEntity* e : world.entities)
            if (e->mesh && (e->type == kEntityCurrency || e->type == kEntityMultiplier)) {
                const float d = VectorLength(Flat(PilotPositionOf(e)) - p);
                if (d < pickupDistance && Inside(world, PilotPositionOf(e), 2.0f)) pickupDistance = d, pickup = e;
            }
        if (pickup) goal = Flat(PilotPositionOf(pickup));
        if (target) {
            const D3DXVECTOR3 q = Flat(PilotPositionOf(target));
            const float d = VectorLength(q - p);
            if (!pickup && d > kShotReach && Inside(world, q)) goal = q + (p - q) * (20.0f / d);
        }
        D3DXVECTOR3 want = (goal - p) * 0.8f;
        if (VectorLength(want) > 9.0f) want = VectorNormalize(want) * 9.0f;
        const D3DXVECTOR3 change = want - v;
        const bool steer = VectorLength(change) > 3.0f;
        if (target && (firing || !steer)) {
            PilotAimAt(frame, camera, LeadPoint(target, p, shotSpeed));
            return;
        }
        if (steer) {
            // Only where the way is clear.
            const D3DXVECTOR3 heading = VectorNormalize(change);
            const Plan plan = Try(p, v, r, dangers, true, heading, safeUntil);
            if (plan.score >= kBerth) {
                AimAlong(frame, world, camera, p, heading);
                frame.mouse.buttons[1] = 0x80;
                return;
            }
        }
        if (target) PilotAimAt(frame, camera, LeadPoint(target, p, shotSpeed));
    }
};
