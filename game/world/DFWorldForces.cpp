// The world's shared services: radial pushes and pulls, the pull that brings
// strays back, the camera shake, asteroid splitting, health bars and the id
// lookups. Each is a plain pass over the entity list; the player's shots
// take no part.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/Geometry.h"
#include "core/Math.h"
#include "core/Random.h"
#include "game/entities/DFBullet.h"
#include "game/entities/DFEntity.h"
#include "game/entities/EntityTypes.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsObject.h"
#include "render/Render2D.h"
#include "scene/CameraKV.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"
#include "scene/SceneHost.h"
#include "ui/UIImports.h"

namespace {
D3DXVECTOR3 NodePosition(const DFEntity* entity)
{
    D3DXVECTOR3 p{0.0f, 0.0f, 0.0f};
    if (entity->mesh) entity->mesh->GetPosition(&p, false);
    return p;
}

// Forces reach only the ship, pickups, asteroids, wrecks and the ordinary
// enemies; bosses, turrets, beams, shots, metal and pods are left alone.
bool TakesForces(const DFEntity* entity)
{
    const EntityTypeInfo* info = FindEntityType(entity->type);
    return info && info->takesForces;
}

// A zero vector has no direction: it takes +z, so that no NaN reaches a body.
D3DXVECTOR3 DirectionOf(const D3DXVECTOR3& v)
{
    return VectorIsZero(v) ? D3DXVECTOR3{0.0f, 0.0f, 1.0f} : VectorNormalize(v);
}

IntSize LayoutSize() { return g_UIImports.window.layoutSize ? g_UIImports.window.layoutSize() : IntSize{800, 600}; }
}  // namespace

void DFWorld::RadialForce(const D3DXVECTOR3& centre, float radius, float strength, bool velocityBias)
{
    for (const auto& entity : entities) {
        PhysicsObject* body = entity->mesh ? entity->mesh->GetPhysicsObject() : nullptr;
        // What an earlier contact of the step killed is out of the game.
        if (!body || entity->dying || !TakesForces(entity.get())) continue;
        const D3DXVECTOR3 s = NodePosition(entity.get()) - centre;
        const float d = VectorLength(s);
        // The entity at the centre (the ship under its own bomb or blast)
        // has no direction to be pushed in: it gets no force.
        if (!(d < radius) || d == 0.0f) continue;
        const float falloff = 1.0f - d / radius;
        const D3DXVECTOR3 direction = velocityBias ? DirectionOf(s + body->GetLinearVelocity() * 0.5f) : s / d;
        body->AddForce(direction * (strength * falloff * body->GetDensity()));
    }
}

void DFWorld::PullStraysInside(float strength)
{
    for (const auto& entity : entities) {
        PhysicsObject* body = entity->mesh ? entity->mesh->GetPhysicsObject() : nullptr;
        if (!body || !TakesForces(entity.get())) continue;
        const D3DXVECTOR3 p = NodePosition(entity.get());
        if (!(p.x < areaMinX || p.x > areaMaxX || p.z < areaMinZ || p.z > areaMaxZ)) continue;
        body->AddForce(DirectionOf(-p) * (strength * body->GetDensity()));
    }
}

void DFWorld::StartShake(float duration, float magnitude)
{
    shakeDuration = duration;
    shakeRemaining = duration;
    shakeMagnitude = magnitude;
}

void DFWorld::Blast(const D3DXVECTOR3& at)
{
    StartShake(1.0f, 1.0f);
    RadialForce(at, 50.0f, 200.0f, false);
}

void DFWorld::UpdateShake(float dt)
{
    Scene* hostScene = g_SceneHost ? g_SceneHost->GetScene() : nullptr;
    CameraKV* camera = hostScene ? hostScene->GetCamera() : nullptr;
    shakeRemaining -= dt;
    if (shakeRemaining <= 0.0f) {
        shakeRemaining = 0.0f;
        if (camera) camera->SetPosition(cameraRestPosition);
        return;
    }
    const float f = shakeDuration != 0.0f ? shakeRemaining / shakeDuration : 0.0f;
    const D3DXQUATERNION turn = QuaternionFromYawPitchRoll(RandomFloat(-kPi, kPi), 0.0f, 0.0f);
    if (camera)
        camera->SetPosition(cameraRestPosition + RotateVectorByQuaternion({0.0f, 0.0f, f * shakeMagnitude}, turn));
}

void DFWorld::SplitAsteroid(int pieceType, PhysicsObject* body, unsigned count, float speed)
{
    const MeshKV* owner = body ? body->GetOwner() : nullptr;
    if (!owner || count == 0) return;
    const float step = 2.0f * kPi / float(count);
    D3DXVECTOR3 p;
    owner->GetPosition(&p, false);
    const float offset = 0.2f * owner->GetBoundingRadius();
    const D3DXVECTOR3 v = body->GetLinearVelocity();
    float yawSum = 0.0f;
    D3DXVECTOR3 velocitySum{0.0f, 0.0f, 0.0f};
    for (unsigned i = 0; i < count; ++i) {
        const float yaw = RandomFloat(0.0f, step);
        D3DXQUATERNION turn;
        D3DXVECTOR3 velocity;
        // The last piece carries what makes the pieces' velocities add up to
        // the body's.
        if (i == count - 1 && i != 0) {
            turn = QuaternionFromYawPitchRoll(2.0f * kPi - yawSum, 0.0f, 0.0f);
            velocity = v - velocitySum;
        } else {
            turn = QuaternionFromYawPitchRoll(yaw, 0.0f, 0.0f);
            const float s = RandomFloat(0.0f, speed);
            velocity = v + RotateVectorByQuaternion({0.0f, 0.0f, s}, turn);
        }
        const D3DXVECTOR3 position = p + RotateVectorByQuaternion({0.0f, 0.0f, offset}, turn);
        CreateAsteroid(pieceType, position, velocity, -1, false);
        yawSum += yaw;
        velocitySum += velocity;
    }
}

void DFWorld::DrawHealthBars()
{
    for (const auto& entity : entities)
        if (entity->health > 0 && entity->health != kIndestructible && entity->healthBarAlpha > 0.0f)
            DrawHealthBar(entity.get());
}

void DFWorld::DrawHealthBar(const DFEntity* entity)
{
    const CameraKV* camera = scene ? scene->GetCamera() : nullptr;
    if (!g_Render2D || !camera || !entity->mesh) return;
    const D3DXVECTOR2 at =
        ProjectToScreen(NodePosition(entity), *camera->GetViewMatrix(), *camera->GetProjectionMatrix(), LayoutSize());
    // Three pixels a point inside a one-pixel frame; large bodies a quarter
    // as long. Wide enough that no health overflows.
    float w = float(int64_t(entity->maxHealth) * 3 + 2);
    float h = float(int64_t(entity->health) * 3);
    if (w > 100.0f) {
        w *= 0.25f;
        h *= 0.25f;
    }
    const float sx = at.x - 0.5f * w, sy = at.y - entity->healthBarOffset;
    IntRect frame, strip;
    frame.FromPositionSize({sx, sy}, {w, 5.0f});
    strip.FromPositionSize({sx + 1.0f, sy + 1.0f}, {h, 3.0f});
    g_Render2D->DrawSolidRect(frame, {0.0f, 0.0f, 0.0f}, entity->healthBarAlpha);
    g_Render2D->DrawSolidRect(strip, {1.0f, 1.0f, 1.0f}, entity->healthBarAlpha);
}

DFEntity* DFWorld::FindEntity(int entityId) const
{
    for (const auto& entity : entities)
        if (entity->id == entityId) return entity.get();
    return nullptr;
}

bool DFWorld::GetEntityPosition(int entityId, D3DXVECTOR3& out) const
{
    const DFEntity* entity = FindEntity(entityId);
    if (!entity) return false;
    out = NodePosition(entity);
    return true;
}

int DFWorld::FindNearestToSegment(const D3DXVECTOR3& start, const D3DXVECTOR3& end, int excludedId,
                                  bool hostileOnly) const
{
    int nearest = -1;
    float best = FLT_MAX;
    for (const auto& entity : entities) {
        if (entity->id == excludedId || (hostileOnly && !IsPlayerTarget(entity->type))) continue;
        const float d = PointSegmentDistance(start, end, NodePosition(entity.get()));
        // Strictly nearer only: of equally near entities the first wins.
        if (d < best) {
            best = d;
            nearest = entity->id;
        }
    }
    return nearest;
}
