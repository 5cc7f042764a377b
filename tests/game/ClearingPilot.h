// A small bot that flies the player's ship against the field with the mouse,
// for the recorders of the game's replays: each call gives the input of one
// tick from what the world shows now. Fire is held at the target nearest the
// ship (one wholly inside the field first), the cursor on the point where a
// shot meets it; a rock closing in within a second turns the ship away from
// its path with the boost on, and a far target is boosted toward. Without a
// ship, fire is pressed and let go to bring one (the press is consumed until
// the button is released).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/InputFeed.h"
#include "core/Math.h"
#include "game/entities/DFEntity.h"
#include "game/entities/DFShip.h"
#include "game/entities/EntityTypes.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsObject.h"
#include "scene/CameraKV.h"
#include "scene/MeshKV.h"

inline D3DXVECTOR3 PilotPositionOf(const DFEntity* e)
{
    D3DXVECTOR3 p;
    e->mesh->GetPosition(&p, false);
    return p;
}

// The pixel of a point of the play plane, in the 800 x 600 layout.
inline void PilotAimAt(InputFrame& frame, const CameraKV& camera, const D3DXVECTOR3& point)
{
    const D3DXVECTOR2 at = ProjectToScreen(point, *camera.GetViewMatrix(), *camera.GetProjectionMatrix(), {800, 600});
    frame.cursorX = int(std::lround(at.x));
    frame.cursorY = int(std::lround(at.y));
}

// The target nearest to a point of the play plane, or null.
inline const DFEntity* PilotNearestTarget(const DFWorld& world, const D3DXVECTOR3& p)
{
    const DFEntity* nearest = nullptr;
    for (const auto& e : world.entities)
        if (e->mesh && IsPlayerTarget(e->type) &&
            (!nearest || VectorLength(PilotPositionOf(e.get()) - p) < VectorLength(PilotPositionOf(nearest) - p)))
            nearest = e.get();
    return nearest;
}

inline InputFrame ClearingPilot(const DFWorld& world, const CameraKV& camera, size_t tick)
{
    constexpr float kShotSpeed = 45.0f, kShotReach = 30.0f;
    InputFrame frame;
    frame.cursorX = 400;
    frame.cursorY = 300;
    const DFShip* ship = world.GetShip();
    if (!ship) {
        if (tick % 2) frame.mouse.buttons[0] = 0x80;
        return frame;
    }
    frame.mouse.buttons[0] = 0x80;
    const D3DXVECTOR3 p = PilotPositionOf(ship);
    const D3DXVECTOR3 v = ship->mesh->GetPhysicsObject()->GetLinearVelocity();
    const DFEntity* target = nullptr;
    const DFEntity* threat = nullptr;
    float best = 1e9f, soonest = 1.0f;
    for (const auto& listed : world.entities) {
        const DFEntity* e = listed.get();
        if (!IsPlayerTarget(e->type)) continue;
        const D3DXVECTOR3 r = PilotPositionOf(e) - p;
        const float d = VectorLength(r) + (e->insideX && e->insideZ ? 0.0f : 1000.0f);
        if (d < best) best = d, target = e;
        // The closest approach within the next second, against both radii
        // and a margin.
        const D3DXVECTOR3 dv = e->mesh->GetPhysicsObject()->GetLinearVelocity() - v;
        const float speed2 = VectorDot(dv, dv);
        const float t = speed2 > 1e-6f ? std::clamp(-VectorDot(r, dv) / speed2, 0.0f, 1.0f) : 0.0f;
        const float miss = VectorLength(r + dv * t);
        if (miss < e->mesh->GetBoundingRadius() + ship->mesh->GetBoundingRadius() + 2.0f && t < soonest)
            soonest = t, threat = e;
    }
    D3DXVECTOR3 aim = p + ship->aimDir;
    if (threat) {
        // Away from its path, to the side the ship already is on.
        const D3DXVECTOR3 r = PilotPositionOf(threat) - p;
        D3DXVECTOR3 dv = threat->mesh->GetPhysicsObject()->GetLinearVelocity() - v;
        if (VectorLength(dv) < 1e-3f) dv = r;
        D3DXVECTOR3 side{-dv.z, 0.0f, dv.x};
        if (VectorDot(side, r) > 0.0f) side = -side;
        aim = p + VectorNormalize(side) * 10.0f;
        frame.mouse.buttons[1] = 0x80;
    } else if (target) {
        // Where a shot from here meets the target: the shot keeps its own
        // speed, the target its velocity.
        const D3DXVECTOR3 r = PilotPositionOf(target) - p;
        const D3DXVECTOR3 tv = target->mesh->GetPhysicsObject()->GetLinearVelocity();
        float t = VectorLength(r) / kShotSpeed;
        for (int i = 0; i < 4; ++i) t = VectorLength(r + tv * t) / kShotSpeed;
        aim = p + r + tv * t;
        if (best > kShotReach) frame.mouse.buttons[1] = 0x80;
    }
    PilotAimAt(frame, camera, aim);
    return frame;
}
