// The play area: the rectangle of the plane y = 0 the camera shows, measured
// at each new game. Entities leaving across an edge come back across the
// opposite one, an entity overlapping an edge is drawn a second time there,
// and once a second of game time every body is put back flat on the plane.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/Math.h"
#include "game/entities/DFEntity.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsObject.h"
#include "scene/CameraKV.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"
#include "scene/SceneHost.h"
#include "ui/UIImports.h"

namespace {
D3DXVECTOR3 NodePosition(const RenderObject* node)
{
    D3DXVECTOR3 p{0.0f, 0.0f, 0.0f};
    node->GetPosition(&p, false);
    return p;
}

// One axis of the wrap rule: the new coordinate, or the old one when the
// entity stays. margin is 0 once the entity has been wholly inside, else its
// radius; only an entity moving outward wraps.
float WrapAxis(float x, float v, float lo, float hi, float margin)
{
    if (x > hi + margin && v > 0.0f) return lo - (x - hi);
    if (x < lo - margin && v < 0.0f) return hi - (x - lo);
    return x;
}
}  // namespace

void DFWorld::MeasurePlayArea()
{
    Scene* hostScene = g_SceneHost ? g_SceneHost->GetScene() : nullptr;
    CameraKV* camera = hostScene ? hostScene->GetCamera() : nullptr;
    if (!camera) camera = scene->GetCamera();
    if (!camera) return;
    // The pose may have changed since the camera was last built (a scene was
    // just loaded): the area is what the camera shows now.
    camera->Update(0.0f);
    const IntSize layout = g_UIImports.window.layoutSize ? g_UIImports.window.layoutSize() : IntSize{800, 600};
    const std::optional<PickCamera> pick = PickCameraOf(camera);
    if (!pick) return;
    const D3DXVECTOR3 origin{0, 0, 0}, up{0, 1, 0};
    const D3DXVECTOR3 a = PickOnPlane({0.0f, 0.0f}, origin, up, *pick, layout);
    const D3DXVECTOR3 b = PickOnPlane({float(layout.width), float(layout.height)}, origin, up, *pick, layout);
    areaMinX = std::min(a.x, b.x);
    areaMaxX = std::max(a.x, b.x);
    areaMinZ = std::min(a.z, b.z);
    areaMaxZ = std::max(a.z, b.z);
}

void DFWorld::UpdateInsideFlags(DFEntity* entity)
{
    if (!entity || !entity->mesh) return;
    const float r = entity->mesh->GetBoundingRadius();
    const D3DXVECTOR3 p = NodePosition(entity->mesh);
    if (!entity->insideX && p.x + r < areaMaxX && p.x - r > areaMinX) entity->insideX = true;
    if (!entity->insideZ && p.z + r < areaMaxZ && p.z - r > areaMinZ) entity->insideZ = true;
}

bool DFWorld::WrapPosition(DFEntity* entity, bool wrapX_, bool wrapZ_)
{
    if (!entity || !entity->mesh) return false;
    const D3DXVECTOR3 p = NodePosition(entity->mesh);
    PhysicsObject* body = entity->mesh->GetPhysicsObject();
    const D3DXVECTOR3 v = body ? body->GetLinearVelocity() : D3DXVECTOR3{0.0f, 0.0f, 0.0f};
    const float r = entity->mesh->GetBoundingRadius();
    D3DXVECTOR3 moved = p;
    if (wrapX_) moved.x = WrapAxis(p.x, v.x, areaMinX, areaMaxX, entity->insideX ? 0.0f : r);
    if (wrapZ_) moved.z = WrapAxis(p.z, v.z, areaMinZ, areaMaxZ, entity->insideZ ? 0.0f : r);
    if (moved == p) return false;
    entity->mesh->SetPosition(moved);
    if (body) body->SetPosition(moved);
    return true;
}

bool DFWorld::IsOutsidePlayArea(const RenderObject* node, bool checkX, bool checkZ) const
{
    if (!node) return false;
    const D3DXVECTOR3 p = NodePosition(node);
    return (checkX && (p.x > areaMaxX || p.x < areaMinX)) || (checkZ && (p.z > areaMaxZ || p.z < areaMinZ));
}

void DFWorld::BuildWrapDuplicates()
{
    wrapDuplicates.clear();
    const float width = areaMaxX - areaMinX, depth = areaMaxZ - areaMinZ;
    for (const auto& entity : entities) {
        if (!entity->mesh) continue;
        const D3DXVECTOR3 p = NodePosition(entity->mesh);
        const float r = entity->mesh->GetBoundingRadius();
        const bool acrossX = entity->wrapX && entity->insideX, acrossZ = entity->wrapZ && entity->insideZ;
        auto add = [&](float x, float z) { wrapDuplicates.push_back({p, {x, p.y, z}, entity->mesh}); };
        const bool overTop = p.z + r > areaMaxZ, underBottom = p.z - r < areaMinZ;
        if (acrossX) {
            const float x = p.x + r > areaMaxX ? p.x - width : p.x - r < areaMinX ? p.x + width : p.x;
            if (x != p.x) {
                add(x, p.z);
                // The corner, diagonally across.
                if (acrossZ && overTop) add(x, p.z - depth);
                if (acrossZ && underBottom) add(x, p.z + depth);
            }
        }
        if (acrossZ && overTop)
            add(p.x, p.z - depth);
        else if (acrossZ && underBottom)
            add(p.x, p.z + depth);
    }
}

void DFWorld::FlattenToPlane()
{
    for (const auto& entity : entities) {
        PhysicsObject* body = entity->mesh ? entity->mesh->GetPhysicsObject() : nullptr;
        if (!body) continue;
        D3DXVECTOR3 v = body->GetLinearVelocity();
        v.y = 0.0f;
        body->SetLinearVelocity(v);
        D3DXVECTOR3 p = body->GetPosition();
        p.y = 0.0f;
        body->SetPosition(p);
        const D3DXVECTOR3 forward = RotateVectorByQuaternion({0.0f, 0.0f, 1.0f}, body->GetOrientation());
        body->SetOrientation(QuaternionFromYawPitchRoll(YawFromDirection(forward), 0.0f, 0.0f));
    }
}
