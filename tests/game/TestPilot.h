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
#include "game/entities/DFBullet.h"
#include "game/entities/DFEntity.h"
#include "game/entities/DFShip.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/ShipLoadout.h"
#include "game/world/DFWorld.h"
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
    static constexpr float kShipRadius = 1.8f;  // the hull's reach from its middle, as drawn
    static constexpr float kTopSpeed = 30.0f;
    static constexpr float kHorizon = 1.5f;  // seconds looked ahead
    static constexpr float kStep = 0.05f;
    static constexpr float kBerth = 2.0f;  // clearance the pilot wants beyond both bodies' reach
    static constexpr float kShotSpeed = 45.0f, kLaserSpeed = 85.0f, kShotReach = 32.0f;
    // A beam's half width, with room for the turret riding on its boss.
    static constexpr float kBeamLength = 70.0f, kBeamHalfWidth = 1.5f;
    static constexpr int kDoublePressTicks = 36;  // just over the 0.5 s window
    static constexpr int kHeadings = 16;
    static constexpr float kBreakBerth = 5.0f;  // room kept from a body about to break
    static constexpr float kEnoughRoom = 5.0f;  // clearance beyond which more does not matter
    static constexpr float kCruise = 12.0f;  // speed the pilot is happy to fly at
    static constexpr float kEdgeRoom = 7.0f;  // distance from the field's edges it likes to keep
    static constexpr float kRoomWanted = 16.0f;  // distance it likes to keep from rocks and craft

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
        D3DXVECTOR3 end{0.0f, 0.0f, 0.0f};  // where the ship is at the horizon
        float endSpeed = 0.0f;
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

    // Rocks and wrecks that break into pieces, and the big enemies that
    // break into metal: the pieces fly off fast, so the pilot keeps its
    // distance once a hit or two more would break one (its health bar
    // shows how close it is).
    static bool Breaks(const DFEntity* e)
    {
        const int t = e->type;
        return t == kEntityAsteroidBig || t == kEntityAsteroidMedium ||
            (t >= kEntityAmbient1 && t <= kEntityAmbient4) || (t >= kEntityTwin && t <= kEntityLancer) ||
            t == kEntityMetalMedium;
    }
    static bool AboutToBreak(const DFEntity* e) { return Breaks(e) && e->health <= 2; }

    // The copy of a point across the wrapping edges of the field that lies
    // nearest to the ship: what leaves on one side comes back on the other.
    static D3DXVECTOR3 NearestImage(const DFWorld& world, const D3DXVECTOR3& ship, D3DXVECTOR3 p)
    {
        const float w = world.areaMaxX - world.areaMinX, h = world.areaMaxZ - world.areaMinZ;
        if (w <= 0.0f || h <= 0.0f) return p;
        if (p.x - ship.x > w / 2) p.x -= w;
        if (ship.x - p.x > w / 2) p.x += w;
        if (p.z - ship.z > h / 2) p.z -= h;
        if (ship.z - p.z > h / 2) p.z += h;
        return p;
    }

    // What on the screen can hurt the ship: rocks, wrecks and metal, every
    // enemy craft, boss and turret, the enemies' shots, and laser beams and
    // sights. Bodies inside the field are seen where they are nearest to the
    // ship across its wrapping edges.
    static std::vector<Body> Dangers(const DFWorld& world, const D3DXVECTOR3& ship)
    {
        std::vector<Body> out;
        for (const auto& owned : world.entities) {
            const DFEntity* e = owned.get();
            if (!e->mesh) continue;
            const int t = e->type;
            const bool shot = t == kEntityBullet && static_cast<const DFBullet*>(e)->fromEnemy;
            if (!IsPlayerTarget(t) && !shot && t != kEntityLaser && t != kEntityLaserPath) continue;
            Body b;
            b.p = Flat(PilotPositionOf(e));
            b.v = Flat(VelocityOf(e));
            b.radius = e->mesh->GetBoundingRadius();
            b.type = t;
            if (Breaks(e)) b.radius += AboutToBreak(e) ? kBreakBerth : 1.5f;
            const bool laser = t == kEntityLaser || t == kEntityLaserPath;
            if (!laser && Inside(world, b.p)) b.p = NearestImage(world, ship, b.p);
            if (laser) {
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

    // Clearance between the ship (radius r) and a body over one step of
    // the look ahead, the ship going from `from` to `to` while the body
    // moves on from where it is at time t: the nearest the two come on
    // the way, so that a fast body cannot slip between two looks.
    static float Clearance(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float r, const Body& b, float t)
    {
        const D3DXVECTOR3 p = b.p + b.v * t;
        if (b.beam) {
            const float along = std::clamp(VectorDot(to - p, b.dir), 0.0f, kBeamLength);
            return VectorLength(to - (p + b.dir * along)) - r - b.radius;
        }
        const D3DXVECTOR3 before = from - (p - b.v * kStep), after = to - p;
        const D3DXVECTOR3 way = after - before;
        const float length2 = VectorDot(way, way);
        const float f = length2 > 1e-6f ? std::clamp(-VectorDot(before, way) / length2, 0.0f, 1.0f) : 1.0f;
        return VectorLength(before + way * f) - r - b.radius;
    }

    // Where the ship goes over the horizon boosting along heading for a
    // while (or coasting), and how close everything comes.
    static Plan Try(const D3DXVECTOR3& p0, const D3DXVECTOR3& v0, float r, const std::vector<Body>& dangers,
                    float boostFor, const D3DXVECTOR3& heading, float safeUntil)
    {
        Plan plan;
        plan.boost = boostFor > 0.0f;
        plan.heading = heading;
        plan.score = 1e9f;
        D3DXVECTOR3 p = p0, v = v0;
        for (float t = kStep; t <= kHorizon + 1e-4f; t += kStep) {
            if (t <= boostFor + 1e-4f) {
                v += heading * (kShipAccel * kStep);
                if (VectorLength(v) > kTopSpeed) v = VectorNormalize(v) * kTopSpeed;
            }
            const D3DXVECTOR3 from = p;
            p += v * kStep;
            if (t < safeUntil) continue;
            for (const Body& b : dangers) {
                const float c = Clearance(from, p, r, b, t);
                if (c < 0.0f && t < plan.firstHit) plan.firstHit = t;
                plan.score = std::min(plan.score, c + 1.5f * t);
            }
        }
        plan.end = p;
        plan.endSpeed = VectorLength(v);
        return plan;
    }

    // How good a way out is: the room it keeps (enough is enough), less
    // for ending fast or near an edge, where what lies across it cannot be
    // seen coming.
    static float Worth(const DFWorld& world, const Plan& plan)
    {
        float worth = std::min(plan.score, kEnoughRoom);
        worth -= 0.15f * std::max(0.0f, plan.endSpeed - kCruise);
        const float edge = std::min({plan.end.x - world.areaMinX, world.areaMaxX - plan.end.x,
                                     plan.end.z - world.areaMinZ, world.areaMaxZ - plan.end.z});
        worth -= 0.4f * std::max(0.0f, kEdgeRoom - edge);
        return worth;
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
        const std::vector<Body> dangers = Dangers(world, {0.0f, 0.0f, 0.0f});
        bool clear = true;
        const D3DXVECTOR3 middle{0.0f, 0.0f, 0.0f};
        for (const Body& b : dangers)
            for (float t = kStep; t <= kHorizon && clear; t += kStep)
                if (!b.beam && Clearance(middle, middle, kShipRadius, b, t) < 3.0f) clear = false;
        if (!clear && !surrendered && tick - waitingSince < 5 * 60) return;
        if (tick % 2) frame.mouse.buttons[0] = 0x80;
    }

    // The target that matters most, and where a shot meets it.
    const DFEntity* PickTarget(const DFWorld& world, const D3DXVECTOR3& p, const D3DXVECTOR3& v) const
    {
        const DFEntity* best = nullptr;
        float bestScore = 1e9f;
        for (const auto& owned : world.entities) {
            const DFEntity* e = owned.get();
            if (!e->mesh || !IsPlayerTarget(e->type)) continue;
            const D3DXVECTOR3 q = Flat(PilotPositionOf(e));
            const D3DXVECTOR3 r = q - p;
            const float d = VectorLength(r);
            float weight = 1.0f;
            const int t = e->type;
            if (t >= kEntityGunship && t <= kEntityLancer) weight = 0.5f;
            if (t == kEntityTurret) weight = 0.55f;
            if (t >= kEntityBoss1 && t <= kEntityBoss6) weight = 1.6f;
            // Rocks closing in come before rocks drifting away.
            const float closing = d > 1e-3f ? -VectorDot(Flat(VelocityOf(e)) - v, r) / d : 0.0f;
            if (closing > 0.0f && t < kEntityGunship) weight *= 0.7f;
            float score = d * weight;
            if (!Inside(world, q)) score += 200.0f;
            // A rock about to break close by throws its pieces at the ship:
            // another target first.
            if (Breaks(e) && d < kRoomWanted * (AboutToBreak(e) ? 1.0f : 0.6f)) score += 60.0f;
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
        if (const DFEntity* nearest = PilotNearestTarget(world, p)) PilotAimAt(frame, camera, PilotPositionOf(nearest));
        frame.mouse.buttons[1] = 0x80;
    }

    void FlyShip(const DFWorld& world, const DFShip& ship, const CameraKV& camera, InputFrame& frame)
    {
        waitingSince = -1;
        const D3DXVECTOR3 p = Flat(PilotPositionOf(&ship));
        const D3DXVECTOR3 v = Flat(VelocityOf(&ship));
        const float r = kShipRadius;
        const std::vector<Body> dangers = Dangers(world, p);
        // The ship cannot be hurt for a moment after a spawn or a bomb.
        const float safeUntil = std::max(0.0f, world.invulnerableTime - 0.15f);
        if (surrendered) {
            Ram(world, p, camera, frame);
            return;
        }

        const Plan coast = Try(p, v, r, dangers, 0.0f, {0.0f, 0.0f, 1.0f}, safeUntil);
        Plan best = coast;
        float bestWorth = Worth(world, coast);
        for (int k = 0; k < kHeadings; ++k) {
            const float a = 2.0f * kPi * float(k) / float(kHeadings);
            for (float boostFor : {0.3f, 0.7f, kHorizon}) {
                const Plan plan = Try(p, v, r, dangers, boostFor, {std::sin(a), 0.0f, std::cos(a)}, safeUntil);
                if (const float worth = Worth(world, plan); worth > bestWorth + 0.05f) best = plan, bestWorth = worth;
            }
        }

        frame.mouse.buttons[0] = tick >= fireBackAt && !ship.charging ? 0x80 : 0;

        // A hit that no heading avoids, or a crowd around the ship: a bomb.
        int crowd = 0;
        for (const Body& b : dangers)
            if (!b.beam && b.type != kEntityBullet && VectorLength(b.p - p) < b.radius + r + 6.0f) ++crowd;
        const bool trapped = best.firstHit < 0.6f;
        const bool wantBomb =
            world.bombs > 0 && ship.bombTimer == 0.0f && world.invulnerableTime == 0.0f && (trapped || crowd >= 6);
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

        // Calm: steer on the ticks the gun does not fire, toward open space
        // away from whatever could break up or ram nearby, back toward the
        // middle, and to currency close by.
        D3DXVECTOR3 goal = p * 0.6f;
        for (const auto& owned : world.entities) {
            const DFEntity* e = owned.get();
            if (!e->mesh || !IsPlayerTarget(e->type)) continue;
            const D3DXVECTOR3 q = NearestImage(world, p, Flat(PilotPositionOf(e)));
            const float d = VectorLength(q - p);
            if (d < 1e-3f || d > kRoomWanted) continue;
            const float weight = Breaks(e) ? 1.0f : 0.5f;
            goal += (p - q) * (weight * (kRoomWanted - d) / d);
        }
        const DFEntity* pickup = nullptr;
        float pickupDistance = 14.0f;
        for (const auto& owned : world.entities)
            if (const DFEntity* e = owned.get();
                e->mesh && (e->type == kEntityCurrency || e->type == kEntityMultiplier)) {
                const float d = VectorLength(Flat(PilotPositionOf(e)) - p);
                if (d < pickupDistance && Inside(world, PilotPositionOf(e), 2.0f)) pickupDistance = d, pickup = e;
            }
        if (pickup) goal = (goal + Flat(PilotPositionOf(pickup))) * 0.5f;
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
            const Plan plan = Try(p, v, r, dangers, 0.3f, heading, safeUntil);
            if (plan.score >= kBerth) {
                AimAlong(frame, world, camera, p, heading);
                frame.mouse.buttons[1] = 0x80;
                return;
            }
        }
        if (target) PilotAimAt(frame, camera, LeadPoint(target, p, shotSpeed));
    }
};
