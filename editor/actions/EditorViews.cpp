// The editor's camera moves (zoom, orbit, framing the selection or the whole
// scene), the plane a view drags on, the ground grid and the axis legend, and
// the two display switches: the physics display and the objects' effects.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Math.h"
#include "editor/EditorTools.h"
#include "effects/EffectInstance.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/Font.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "scene/CameraKV.h"
#include "scene/MeshKV.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"
#include "editor/base/EditorHost.h"

namespace {

constexpr float kQuarterTurn = 1.570795f;
constexpr float kSmallestOrthoHeight = 0.25f;

struct Bounds {
    D3DXVECTOR3 maximum{0, 0, 0};
    D3DXVECTOR3 minimum{0, 0, 0};
};

// Over the 8 world box corners of every object; the first corner seeds both.
Bounds BoundsOf(const std::vector<RenderObject*>& objects)
{
    Bounds b;
    bool first = true;
    for (RenderObject* object : objects) {
        if (object->GetDirtyFlags()) object->UpdateWorldMatrix(nullptr);
        Box8 corners;
        object->GetBoxCorners(corners, true);
        for (int i = 0; i < 8; ++i) {
            if (first) {
                b.maximum = b.minimum = corners[i];
                first = false;
                continue;
            }
            b.maximum = {std::max(b.maximum.x, corners[i].x), std::max(b.maximum.y, corners[i].y),
                         std::max(b.maximum.z, corners[i].z)};
            b.minimum = {std::min(b.minimum.x, corners[i].x), std::min(b.minimum.y, corners[i].y),
                         std::min(b.minimum.z, corners[i].z)};
        }
    }
    return b;
}

// Untextured lines in the material's colour, position-only vertices.
void SetLineStates(RenderStateCache& rs, const D3DXMATRIX& world)
{
    rs.SetWorldTransform(&world);
    rs.SetTexture(0, nullptr);
    rs.SetColorOp(0, D3DTOP_SELECTARG1);
    rs.SetColorArg1(0, D3DTA_DIFFUSE);
    rs.SetAlphaOp(0, D3DTOP_DISABLE);
    rs.SetColorOp(1, D3DTOP_DISABLE);
    if (g_ShaderManager && g_ShaderManager->collisionFormat >= 0)
        g_ShaderManager->SetVertexFormat(g_ShaderManager->collisionFormat);
}

// Colour c, or the other when c is too close to the background to be seen.
D3DXVECTOR3 Visible(const D3DXVECTOR3& c, const D3DXVECTOR3& other, const D3DXVECTOR3& background)
{
    return VectorLength(c - background) < 0.1f ? other : c;
}

}  // namespace

void EditorTools::ZoomCamera(float delta)
{
    CameraKV* camera = g_CurrentCamera;
    if (!camera) return;
    const D3DXVECTOR3 look = camera->GetLook();
    if (host.GetView() != kViewPerspective) {
        const D3DXVECTOR2 size = camera->GetOrthoSize();
        // At the smallest height only a zoom out acts.
        if (delta >= 0.0f && size.y <= kSmallestOrthoHeight) return;
        const float height = std::max(size.y - delta, kSmallestOrthoHeight);
        camera->SetPosition(camera->GetPosition() + look * delta);
        camera->SetOrthoSize(camera->GetAspect() * height, height);
        return;
    }
    const D3DXVECTOR3 target = host.GetOrbitTarget();
    const D3DXVECTOR3 candidate = camera->GetPosition() + look * delta;
    // Never closer than one unit in front of the target.
    const D3DXVECTOR3 gap = target - candidate - look;
    if (D3DXVec3Dot(&gap, &look) > 0.0f)
        camera->SetPosition(candidate);
    else
        camera->SetPosition(target - look);
    camera->LookAt(target, false);
}

void EditorTools::OrbitCamera(float yaw, float pitch)
{
    if (host.GetView() != kViewPerspective || !g_CurrentCamera) return;
    g_CurrentCamera->Orbit(host.GetOrbitTarget(), yaw, pitch);
}

void EditorTools::ZoomSelected()
{
    if (selection.empty()) {
        ZoomExtents();
        return;
    }
    const Bounds b = BoundsOf(selection.GetSelectionList());
    FrameBounds(b.maximum, b.minimum, 3.0f, true);
}

void EditorTools::ZoomExtents()
{
    CameraKV* camera = g_CurrentCamera;
    std::vector<RenderObject*> all;
    GetAllObjects(all);
    if (all.empty()) {
        host.SetOrbitTarget(0, 0, 0);
        if (camera) {
            camera->SetPosition({0, 0, -5});
            camera->SetOrientation({0, 0, 0, 1});
        }
        return;
    }
    const Bounds b = BoundsOf(all);
    FrameBounds(b.maximum, b.minimum, 2.0f, false);
}

void EditorTools::FrameBounds(const D3DXVECTOR3& maximum, const D3DXVECTOR3& minimum, float distanceScale,
                              bool aroundPivot)
{
    CameraKV* camera = g_CurrentCamera;
    if (!camera) return;
    const Bounds b{maximum, minimum};
    const D3DXVECTOR3 centre = (maximum + minimum) * 0.5f;
    if (host.GetView() == kViewPerspective) {
        // Perspective: back along the look axis, without turning.
        const D3DXVECTOR3 c = aroundPivot ? selection.GetPivot() : centre;
        const float r = std::max({VectorLength(c - b.maximum), VectorLength(c - b.minimum), 1.0f});
        camera->SetPosition(c - camera->GetLook() * (distanceScale * r));
        host.SetOrbitTarget(c.x, c.y, c.z);
        return;
    }
    // An orthographic camera shows a window centred on twice its position
    // across the view (its pick rays and the pan count it so) over a depth
    // range centred on it. Backing off along the view axis, as perspective
    // framing does, could put the bounds beyond that range and leaves the
    // window off them: the camera takes the centre's depth and half its
    // coordinates across, so the bounds lie in the middle of both.
    const int view = host.GetView();
    D3DXVECTOR3 at = centre * 0.5f;
    if (view == kViewTop)
        at.y = centre.y;
    else if (view == kViewLeft)
        at.x = centre.x;
    else
        at.z = centre.z;
    camera->SetPosition(at);
    const D3DXVECTOR3 extent = b.maximum - b.minimum;
    float width = view == kViewLeft ? extent.z : extent.x;
    float height = view == kViewTop ? extent.z : extent.y;
    const float aspect = camera->GetAspect();
    if (aspect * height > width)
        width = aspect * height;
    else
        height = aspect > 0.0f ? width / aspect : height;
    camera->SetOrthoSize(width, height);
    host.SetOrbitTarget(centre.x, centre.y, centre.z);
}

D3DXPLANE EditorTools::GetViewPlane(const D3DXVECTOR3& point) const
{
    D3DXVECTOR3 normal(0, 0, 1);
    switch (host.GetView()) {
    case kViewTop: normal = {0, 1, 0}; break;
    case kViewLeft: normal = {1, 0, 0}; break;
    case kViewFront: normal = {0, 0, 1}; break;
    default: normal = g_CurrentCamera ? -g_CurrentCamera->GetLook() : D3DXVECTOR3(0, 0, -1); break;
    }
    D3DXPLANE plane;
    PlaneFromPointNormal(point, normal, plane);
    return plane;
}

void EditorTools::DrawGrid()
{
    RenderStateCache* rs = g_RenderStateCache;
    if (!rs) return;
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    // Side views stand the grid in the y-z plane, front views in the x-y plane.
    if (host.GetView() == kViewLeft) world = MatrixFromQuaternion(QuaternionFromYawPitchRoll(0, 0, kQuarterTurn));
    if (host.GetView() == kViewFront) world = MatrixFromQuaternion(QuaternionFromYawPitchRoll(0, kQuarterTurn, 0));
    SetLineStates(*rs, world);
    rs->SetZEnable(D3DZB_TRUE);
    rs->SetZFunc(D3DCMP_LESSEQUAL);
    rs->SetZWriteEnable(1);
    const Scene* scene = CurrentScene();
    const D3DXVECTOR3 background =
        scene ? VectorFromColor(scene->GetSettings()->backgroundColor) : D3DXVECTOR3(0, 0, 0);
    rs->SetMaterialEmissiveVec(Visible({0, 0, 0}, {0.15f, 0.15f, 0.15f}, background), 1.0f);
    rs->DrawPrimitiveUP(D3DPT_LINELIST, 2, gridVertices, sizeof(D3DXVECTOR3));
    rs->SetMaterialEmissiveVec(Visible({0.4f, 0.4f, 0.4f}, {0.1f, 0.1f, 0.1f}, background), 1.0f);
    rs->DrawPrimitiveUP(D3DPT_LINELIST, 28, gridVertices + 4, sizeof(D3DXVECTOR3));
}

void EditorTools::DrawAxisLegend()
{
    RenderStateCache* rs = g_RenderStateCache;
    CameraKV* camera = g_CurrentCamera;
    const std::optional<PickCamera> pick = PickCameraOf(camera);
    if (!rs || !pick) return;
    const IntSize layout = host.GetLayoutSize();
    const D3DXVECTOR3 look = camera->GetLook();
    legendOrigin =
        PickOnPlane({50.0f, float(layout.height - 70)}, camera->GetPosition() + look * 30.0f, -look, *pick, layout);

    struct Axis {
        D3DXVECTOR3 end;  // from the origin
        D3DXVECTOR3 colour;
        char letter;
        D3DXVECTOR2 offset;  // of the letter, in pixels
        D3DXVECTOR3 labelAt;  // from the origin
    };
    const D3DXVECTOR3 red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1);
    std::vector<Axis> axes;
    const int view = host.GetView();
    const D3DXVECTOR2 size = camera->GetOrthoSize();
    const float a = camera->GetAspect() > 0.0f ? camera->GetAspect() : 1.0f;
    const float across = 0.04f * size.x / a, up = 0.04f * size.y;
    if (view == kViewPerspective) {
        axes = {{{1, 0, 0}, red, 'x', {-3, -5}, {1.25f, 0, 0}},
                {{0, 0, 1}, green, 'z', {-3, -5}, {0, 0, 1.25f}},
                {{0, 1, 0}, blue, 'y', {-3, -5}, {0, 1.25f, 0}}};
    } else if (view == kViewTop) {
        axes = {{{across, 0, 0}, red, 'x', {3, -6}, {across, 0, 0}},
                {{0, 0, up}, green, 'z', {-2.5f, -12}, {0, 0, up}}};
    } else if (view == kViewLeft) {
        axes = {{{0, across, 0}, blue, 'y', {-2, -13}, {0, across, 0}},
                {{0, 0, -up}, green, 'z', {3, -7}, {0, 0, -up}}};
    } else {
        axes = {{{across, 0, 0}, red, 'x', {3, -6}, {across, 0, 0}}, {{0, up, 0}, blue, 'y', {-2.5f, -13}, {0, up, 0}}};
    }

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    SetLineStates(*rs, identity);
    rs->SetZFunc(D3DCMP_ALWAYS);
    rs->SetAlphaBlendEnable(1);
    rs->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    for (const Axis& axis : axes) {
        const D3DXVECTOR3 line[2] = {legendOrigin, legendOrigin + axis.end};
        rs->SetMaterialEmissiveVec(axis.colour, 1.0f);
        rs->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(D3DXVECTOR3));
    }
    rs->SetZFunc(D3DCMP_LESSEQUAL);
    if (!labelFont) return;
    labelFont->SetAlpha(1);
    for (const Axis& axis : axes) {
        const D3DXVECTOR2 at =
            ProjectToScreen(legendOrigin + axis.labelAt, camera->GetView(), camera->GetProjection(), layout);
        labelFont->SetColor(axis.colour.x, axis.colour.y, axis.colour.z);
        labelFont->DrawChar(std::floor(at.x) + axis.offset.x, std::floor(at.y) + axis.offset.y, axis.letter);
    }
}

void EditorTools::CyclePhysicsDisplay()
{
    const int mode = (host.GetPhysicsDisplay() + 1) % 3;
    // Switching on loads the debug shapes for the current scene.
    host.SetPhysicsDisplay(mode);
    if (!g_PhysicsWorld) return;
    std::vector<PhysicsObject*> objects;
    g_PhysicsWorld->CollectObjects(objects);
    for (PhysicsObject* hidden : physicsHiddenObjects)
        if (std::find(objects.begin(), objects.end(), hidden) != objects.end() && hidden->GetOwner())
            hidden->GetOwner()->SetVisible(true);
    physicsHiddenObjects.clear();
    if (mode != 2) return;
    for (PhysicsObject* object : objects) {
        RenderObject* owner = object->GetOwner();
        if (!owner || !owner->IsVisible()) continue;
        owner->SetVisible(false);
        physicsHiddenObjects.push_back(object);
    }
}

bool EditorTools::IsPhysicsDisplayOn() const { return host.GetPhysicsDisplay() != 0; }

void EditorTools::SetEffectsOn(bool on)
{
    effectsOn = on;
    std::vector<RenderObject*> all;
    GetAllObjects(all);
    for (RenderObject* object : all)
        if (EffectInstance* effect = object->GetEffect()) effect->SetPlaying(on);
    ShowStatus(on ? "Effect On" : "Effect Off");
}
