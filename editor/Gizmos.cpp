// The gizmos the editor draws at the pivot of the selection (the axis
// tripod, the translate arrows with their plane squares, the rotate rings
// with the view ring and the free-rotation sphere, the local axes, the link
// lines), the rotation label, and the handle tests that find the handle
// under the mouse and the plane a drag of it moves on.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/Keyboard.h"
#include "core/Math.h"
#include "core/Mouse.h"
#include "editor/EditorTools.h"
#include "editor/GizmoSet.h"
#include "render/Font.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "scene/CameraKV.h"
#include "scene/RenderObject.h"
#include "editor/base/EditorHost.h"

namespace {

// A camera 10 units from the pivot gives arms of 1.5 units.
constexpr float kGizmoSize = 0.15f;  // of the view scale
// 45 steps of this angle make a full turn, so the 46th ring point lands back on the first and
// closes the circle.
constexpr float kRingStep = 0.13962634f;  // 8 degrees
constexpr float kHalfPi = 1.5707964f;
const D3DXVECTOR3 kYellow(1, 1, 0);
const D3DXVECTOR3 kGrey(0.5f, 0.5f, 0.5f);
// Indexed by axis (0 X, 1 Y, 2 Z), which is the handle code minus one for kHandleX to kHandleZ.
const D3DXVECTOR3 kAxisColours[3] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};  // X red, Y blue, Z green

// A unit vector, or zero for a zero vector (never NaN).
D3DXVECTOR3 SafeNormalize(const D3DXVECTOR3& v)
{
    const float length = VectorLength(v);
    // The 1e-12 floor keeps a zero or near-zero vector from being divided by its length.
    return length > 1e-12f ? v / length : D3DXVECTOR3(0, 0, 0);
}

// The smallest distance between segments p1-q1 and p2-q2.
float SegmentDistance(const D3DXVECTOR3& p1, const D3DXVECTOR3& q1, const D3DXVECTOR3& p2, const D3DXVECTOR3& q2)
{
    // The segments are taken as p1 + d1*s and p2 + d2*t, with s and t in [0, 1], and the closest
    // pair of points is found.
    const D3DXVECTOR3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = VectorDot(d1, d1), e = VectorDot(d2, d2), f = VectorDot(d2, r);
    float s = 0, t = 0;
    // When both segments are points, the distance is simply the distance between those points.
    if (a <= 1e-12f && e <= 1e-12f) return VectorLength(r);
    // When only the first segment is a point, t is the projection of p1 onto the second segment,
    // clamped to it.
    if (a <= 1e-12f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = VectorDot(d1, r);
        // When only the second segment is a point, s is the projection of p2 onto the first
        // segment, clamped.
        if (e <= 1e-12f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = VectorDot(d1, d2), denom = a * e - b * b;
            // Parallel segments (denom near zero) take s = 0 and let t follow.
            s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            // t is the point of the second segment nearest p1 + d1*s. When it falls outside [0,
            // 1], it is clamped to that end and s is found again for the end.
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return VectorLength((p1 + d1 * s) - (p2 + d2 * t));
}

D3DXMATRIX Scaling(float k)
{
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, k, k, k);
    return m;
}

D3DXMATRIX Translation(const D3DXVECTOR3& v)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, v.x, v.y, v.z);
    return m;
}

D3DXMATRIX Rotation(float yaw, float pitch, float roll)
{
    return MatrixFromQuaternion(QuaternionFromYawPitchRoll(yaw, pitch, roll));
}

// Untextured geometry in the material's emissive colour.
void SetGizmoStates(RenderStateCache& rs)
{
    rs.SetTexture(0, nullptr);
    // The collision vertex format is set only when the shader manager has one (index 0 or above);
    // otherwise the current format stays.
    if (g_ShaderManager && g_ShaderManager->collisionFormat >= 0)
        g_ShaderManager->SetVertexFormat(g_ShaderManager->collisionFormat);
}

void SetEmissive(RenderStateCache& rs, const D3DXVECTOR3& colour, float alpha)
{
    rs.SetMaterialEmissiveVec(colour, alpha);
}

void DrawLines(RenderStateCache& rs, const D3DXVECTOR3* points, int lineCount)
{
    // Each line takes two consecutive points, so points must hold 2 * lineCount entries.
    rs.DrawPrimitiveUP(D3DPT_LINELIST, UINT(lineCount), points, sizeof(D3DXVECTOR3));
}

// The pick ray of the mouse as a segment to the camera's far distance.
struct PickSegment {
    D3DXVECTOR3 origin, direction, end;
};
std::optional<PickSegment> MousePickSegment()
{
    const CameraKV* camera = g_CurrentCamera;
    // Without a camera or mouse there is no segment, and every handle test then reports no handle.
    if (!camera || !g_Mouse) return std::nullopt;
    const std::optional<PickCamera> pick = PickCameraOf(camera);
    if (!pick) return std::nullopt;
    PickSegment seg;
    seg.origin = g_Mouse->GetPickRayOrigin(*pick);
    seg.direction = SafeNormalize(g_Mouse->GetPickRayDirection(*pick));
    // The segment ends at the camera's far distance, so handles beyond it cannot be hit.
    seg.end = seg.origin + seg.direction * camera->GetFar();
    return seg;
}

// Grab direction and tangent of the ring about axis (0 X, 1 Y, 2 Z) through
// a point h, relative to the pivot p.
void RingGrab(int axis, const D3DXVECTOR3& h, const D3DXVECTOR3& p, D3DXVECTOR3& grab, D3DXVECTOR3& tangent)
{
    // Zeroing the component along the axis projects the hit onto the ring's plane.
    D3DXVECTOR3 d = h - p;
    (axis == 0 ? d.x : axis == 1 ? d.y : d.z) = 0;
    grab = SafeNormalize(d);
    // A quarter turn about the ring's own axis (yaw about Y, pitch about X, roll about Z) turns
    // the grab direction into the ring's tangent at the grab point.
    const float yaw = axis == 1 ? kHalfPi : 0, pitch = axis == 0 ? kHalfPi : 0, roll = axis == 2 ? kHalfPi : 0;
    tangent = RotateVectorByQuaternion(grab, QuaternionFromYawPitchRoll(yaw, pitch, roll));
}

}  // namespace

GizmoMeshes::GizmoMeshes()
{
    // r is the arrow head's base radius; d = r / sqrt(2) puts the diagonal rim points on the same
    // circle.
    const float r = 0.2f, d = 0.141421f;
    // Vertex 0 is the base centre at x = -1 and vertex 1 the tip at the origin. Vertices 2 to 9
    // form the rim, eight points 45 degrees apart.
    const D3DXVECTOR3 cone[kConeVertexCount] = {{-1, 0, 0},  {0, 0, 0},  {-1, 0, r},   {-1, 0, -r}, {-1, r, 0},
                                                {-1, -r, 0}, {-1, d, d}, {-1, -d, -d}, {-1, -d, d}, {-1, d, -d}};
    std::copy(cone, cone + kConeVertexCount, coneVertices);
    // The first eight triangles join the tip to each rim edge, and the last eight close the base
    // from its centre.
    const uint16_t indices[kConeTriangleCount * 3] = {1, 7, 3, 1, 5, 7, 1, 8, 5, 1, 2, 8, 1, 6, 2, 1,
                                                      4, 6, 1, 9, 4, 1, 3, 9, 0, 3, 7, 0, 7, 5, 0, 5,
                                                      8, 0, 8, 2, 0, 2, 6, 0, 6, 4, 0, 4, 9, 0, 9, 3};
    std::copy(indices, indices + kConeTriangleCount * 3, coneIndices);
    for (int i = 0; i < kRingPointCount; ++i)
        ringVertices[i] = {std::sin(kRingStep * float(i)), std::cos(kRingStep * float(i)), 0};
    // The disc is the centre followed by the 46 ring points, so vertex k + 1 is ring point k.
    discVertices[0] = {0, 0, 0};
    for (int k = 0; k < kRingPointCount; ++k) discVertices[k + 1] = ringVertices[k];
    // Triangle k fans from the centre over ring points k and k + 1. The 45 triangles reach vertex
    // 46, the last one.
    for (int k = 0; k < kDiscTriangleCount; ++k) {
        discIndices[k * 3] = 0;
        discIndices[k * 3 + 1] = uint16_t(k + 2);
        discIndices[k * 3 + 2] = uint16_t(k + 1);
    }
}

std::string FormatRotateAngleLabel(int handle, float angleRadians)
{
    const float a = angleRadians * 180.0f / 3.1415927f;
    float v[3] = {0, 0, 0};
    // Only the dragged axis' component is filled; any other handle shows all zeros. For example,
    // kHandleY with pi/2 radians gives "<0.00, 90.00, 0.00>".
    if (handle >= kHandleX && handle <= kHandleZ) v[handle - 1] = a;
    char text[96];
    std::snprintf(text, sizeof text, "<%.2f, %.2f, %.2f>", double(v[0]), double(v[1]), double(v[2]));
    return text;
}

float GizmoSet::GetViewScaleAt(const D3DXVECTOR3& point)
{
    const CameraKV* camera = g_CurrentCamera;
    // Without a camera the gizmos get their base size.
    if (!camera) return 1.0f;
    // An orthographic view sizes by its window width, so the gizmo follows zoom rather than the
    // pivot's distance.
    if (camera->IsOrthographic()) return 0.75f * camera->GetOrthoSize().x;
    return VectorLength(point - camera->GetPosition());
}

// --- Drawing ---

void GizmoSet::DrawGizmo(int tool, const D3DXVECTOR3& at, int handle, const D3DXVECTOR3* colour, bool keepScale)
{
    switch (tool) {
    case kToolSelect:
    case kToolSelectTripod:
    case kToolZoom:
    case kToolArcRotate: DrawAxisTripod(at); break;
    case kToolTranslate: DrawTranslateGizmo(at, handle, colour, keepScale); break;
    case kToolRotate:
        DrawRotateGizmo(at, handle, colour);
        // The angle label shows only while the left button drags one of the three axis rings.
        if (handle >= kHandleX && handle <= kHandleZ && g_Mouse && g_Mouse->IsDown(0)) DrawRotateAngleLabel(at, handle);
        break;
    case kToolLocalAxes: DrawLocalAxesGizmo(at, handle, colour); break;
    default: break;
    }
}

void GizmoSet::DrawLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXVECTOR3& colour)
{
    RenderStateCache* rs = g_RenderStateCache;
    if (!rs) return;
    const D3DXMATRIX identity = IdentityMatrix();
    rs->SetWorldTransform(&identity);
    // The line is drawn over everything, and the depth test is still ALWAYS when this returns.
    rs->SetZFunc(D3DCMP_ALWAYS);
    SetGizmoStates(*rs);
    SetEmissive(*rs, colour, 1.0f);
    const D3DXVECTOR3 points[2] = {from, to};
    DrawLines(*rs, points, 1);
}

void GizmoSet::DrawAxisTripod(const D3DXVECTOR3& at)
{
    RenderStateCache* rs = g_RenderStateCache;
    if (!rs) return;
    const float s = kGizmoSize * GetViewScaleAt(at);
    const D3DXMATRIX identity = IdentityMatrix();
    rs->SetWorldTransform(&identity);
    rs->SetZFunc(D3DCMP_ALWAYS);
    SetGizmoStates(*rs);
    SetEmissive(*rs, {0, 0, 0}, 1.0f);
    const D3DXVECTOR3 points[6] = {at, at + D3DXVECTOR3(0, s, 0), at, at + D3DXVECTOR3(s, 0, 0),
                                   at, at + D3DXVECTOR3(0, 0, s)};
    DrawLines(*rs, points, 3);
    // Restores the usual depth test for what is drawn next.
    rs->SetZFunc(D3DCMP_LESSEQUAL);
}

void GizmoSet::DrawTranslateGizmo(const D3DXVECTOR3& at, int handle, const D3DXVECTOR3* colour, bool keepScale)
{
    // The gizmo keeps its press-time size while a drag lasts.
    const bool leftDown = g_Mouse && g_Mouse->IsDown(0);
    // While the left button is down, gizmoScale keeps its press-time value unless keepScale is
    // set. This is updated before the render-cache check.
    if (!leftDown || keepScale) gizmoScale = kGizmoSize * GetViewScaleAt(at);
    RenderStateCache* rs = g_RenderStateCache;
    if (!rs) return;
    // k sizes the arrow heads at a quarter of the arm, and q is the side of the plane squares. For
    // s = 1.5, k = 0.375 and q = 0.45.
    const float s = gizmoScale, k = 0.25f * s, q = 0.3f * s;
    rs->SetZFunc(D3DCMP_ALWAYS);
    SetGizmoStates(*rs);
    const D3DXMATRIX identity = IdentityMatrix();

    // A plane square is filled, in half-transparent yellow, only while its handle is the one
    // given.
    if (handle >= kHandleXY && handle <= kHandleYZ) {
        static constexpr uint16_t kSquare[12] = {0, 1, 2, 2, 3, 0, 0, 2, 1, 0, 3, 2};  // both faces
        D3DXVECTOR3 v[4];
        if (handle == kHandleXY)
            v[0] = at, v[1] = at + D3DXVECTOR3(0, q, 0), v[2] = at + D3DXVECTOR3(q, q, 0),
            v[3] = at + D3DXVECTOR3(q, 0, 0);
        else if (handle == kHandleXZ)
            v[0] = at, v[1] = at + D3DXVECTOR3(0, 0, q), v[2] = at + D3DXVECTOR3(q, 0, q),
            v[3] = at + D3DXVECTOR3(q, 0, 0);
        else
            v[0] = at, v[1] = at + D3DXVECTOR3(0, 0, q), v[2] = at + D3DXVECTOR3(0, q, q),
            v[3] = at + D3DXVECTOR3(0, q, 0);
        SetEmissive(*rs, kYellow, 0.5f);
        rs->SetWorldTransform(&identity);
        rs->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 4, kSquare, D3DFMT_INDEX16, v, sizeof(D3DXVECTOR3));
    }

    // Per axis: the handles that light it, its shaft and square edges, and
    // the head's turn from +X.
    struct Axis {
        int handles[3];
        D3DXVECTOR3 unit, side1, side2;
        float yaw, roll;
    };
    const Axis axes[3] = {
        {{kHandleX, kHandleXY, kHandleXZ}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 0},
        {{kHandleY, kHandleXY, kHandleYZ}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 0, kHalfPi},
        {{kHandleZ, kHandleXZ, kHandleYZ}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, -kHalfPi, 0},
    };
    for (int i = 0; i < 3; ++i) {
        const Axis& a = axes[i];
        // An axis is lit by its own handle or by either square containing it, so kHandleXY lights
        // both X and Y.
        const bool lit = std::find(std::begin(a.handles), std::end(a.handles), handle) != std::end(a.handles);
        D3DXVECTOR3 c = lit ? kYellow : colour ? *colour : kAxisColours[i];
        // A disabled gizmo draws every axis grey, even a lit one.
        if (!gizmoEnabled) c = kGrey;
        SetEmissive(*rs, c, 1.0f);
        rs->SetWorldTransform(&identity);
        const D3DXVECTOR3 corner = at + a.unit * q;
        // The shaft starts at 0.16 of the arm. The two lines from corner are the edges of the
        // axis' two plane squares.
        const D3DXVECTOR3 lines[6] = {at + a.unit * (0.16f * s), at + a.unit * s, corner,
                                      corner + a.side1 * q,      corner,          corner + a.side2 * q};
        DrawLines(*rs, lines, 3);
        // Scaled, then turned, then moved (row vectors).
        const D3DXMATRIX head = Scaling(k) * Rotation(a.yaw, 0, a.roll) * Translation(at + a.unit * s);
        // The cone's tip, at its origin, lands on the arm's end, and its base sits k back along
        // the axis.
        rs->SetWorldTransform(&head);
        rs->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, GizmoMeshes::kConeVertexCount,
                                   GizmoMeshes::kConeTriangleCount, gizmoMeshes.coneIndices, D3DFMT_INDEX16,
                                   gizmoMeshes.coneVertices, sizeof(D3DXVECTOR3));
    }
    rs->SetZFunc(D3DCMP_LESSEQUAL);
}

void GizmoSet::DrawRotateGizmo(const D3DXVECTOR3& at, int handle, const D3DXVECTOR3* colour)
{
    RenderStateCache* rs = g_RenderStateCache;
    const CameraKV* camera = g_CurrentCamera;
    if (!rs || !camera) return;
    // R is the axis rings' radius and t the small tripod's arm.
    const float s = kGizmoSize * GetViewScaleAt(at), R = 0.68f * s, t = 0.2f * s;
    // d points from the pivot to the eye, or against the look in an orthographic view; facing
    // turns the XY-plane meshes toward it.
    const D3DXVECTOR3 d = camera->IsOrthographic() ? -camera->GetLook() : SafeNormalize(camera->GetPosition() - at);
    const D3DXMATRIX facing = MatrixFromQuaternion(QuaternionFromDirection(d)) * Translation(at);
    // The disc and the silhouette ring use 0.95 R, and the view ring 1.3 times that.
    const D3DXMATRIX disc = Scaling(0.95f * R) * facing;
    auto drawDisc = [&] {
        rs->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, GizmoMeshes::kDiscVertexCount,
                                   GizmoMeshes::kDiscTriangleCount, gizmoMeshes.discIndices, D3DFMT_INDEX16,
                                   gizmoMeshes.discVertices, sizeof(D3DXVECTOR3));
    };
    auto drawRing = [&](const D3DXMATRIX& world) {
        rs->SetWorldTransform(&world);
        rs->DrawPrimitiveUP(D3DPT_LINESTRIP, GizmoMeshes::kRingPointCount - 1, gizmoMeshes.ringVertices,
                            sizeof(D3DXVECTOR3));
    };
    auto axisColour = [&](int code) {
        if (!gizmoEnabled) return kGrey;
        // Colour order: yellow for the given handle, else the given colour, else the axis colour;
        // a disabled gizmo is grey throughout.
        return handle == code ? kYellow : colour ? *colour : kAxisColours[code - 1];
    };

    rs->SetZFunc(D3DCMP_LESSEQUAL);
    SetGizmoStates(*rs);
    // The whole gizmo stands in front of the scene.
    rs->ClearZBuffer();
    SetEmissive(*rs, kGrey, 0.5f);
    rs->SetWorldTransform(&disc);
    rs->SetZWriteEnable(1);
    rs->SetZEnable(1);
    if (handle != kHandleFree) {
        // Depth only: the disc hides the rings' far halves.
        rs->SetBlend(D3DBLEND_ZERO, D3DBLEND_ONE);
        drawDisc();
        // Ordinary alpha blending comes back for the rings.
        rs->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    }
    SetEmissive(*rs, axisColour(kHandleX), 1.0f);
    // The ring mesh lies in XY. Turned by yaw it circles X, unturned it circles Z, and turned by
    // pitch it circles Y.
    drawRing(Scaling(R) * Rotation(kHalfPi, 0, 0) * Translation(at));
    SetEmissive(*rs, axisColour(kHandleZ), 1.0f);
    drawRing(Scaling(R) * Translation(at));
    SetEmissive(*rs, axisColour(kHandleY), 1.0f);
    drawRing(Scaling(R) * Rotation(0, kHalfPi, 0) * Translation(at));
    // For free rotation the disc is drawn after the rings in translucent black, instead of as a
    // depth mask.
    if (handle == kHandleFree) {
        SetEmissive(*rs, {0, 0, 0}, 0.25f);
        rs->SetWorldTransform(&disc);
        drawDisc();
    }
    SetEmissive(*rs, kGrey, 1.0f);
    drawRing(disc);
    SetEmissive(*rs, handle == kHandleViewRing ? kYellow : kGrey, 1.0f);
    // The outer view ring turns yellow when its handle is given.
    drawRing(Scaling(1.3f) * disc);

    const D3DXMATRIX identity = IdentityMatrix();
    SetEmissive(*rs, {0, 0, 0}, 1.0f);
    rs->SetWorldTransform(&identity);
    // The small black tripod is drawn over everything.
    rs->SetZFunc(D3DCMP_ALWAYS);
    const D3DXVECTOR3 tripod[6] = {at, at + D3DXVECTOR3(0, t, 0), at, at + D3DXVECTOR3(t, 0, 0),
                                   at, at + D3DXVECTOR3(0, 0, t)};
    DrawLines(*rs, tripod, 3);

    const bool ring = (handle >= kHandleX && handle <= kHandleZ) || handle == kHandleViewRing;
    // The drag arrow starts at the grab point on the ring. A yellow line of length R runs along
    // the tangent, toward the sign of the angle turned so far, and a grey one runs back.
    if (ring && g_Mouse && g_Mouse->IsDown(0)) {
        // These radii match those in HitTestRotateGizmo, so the grab point lies on the ring that
        // was hit.
        const float radius = handle == kHandleViewRing ? R * 0.95f * 1.3f : R;
        const D3DXVECTOR3 g = at + rotateGrabDirection * radius;
        const D3DXVECTOR3 ahead = rotateTangent * (rotateAngle < 0 ? -R : R);
        SetEmissive(*rs, kYellow, 1.0f);
        const D3DXVECTOR3 forward[2] = {g, g + ahead};
        DrawLines(*rs, forward, 1);
        SetEmissive(*rs, kGrey, 1.0f);
        const D3DXVECTOR3 back[2] = {g, g - ahead};
        DrawLines(*rs, back, 1);
    }
    rs->SetZFunc(D3DCMP_LESSEQUAL);
}

void GizmoSet::DrawRotateAngleLabel(const D3DXVECTOR3& at, int handle)
{
    const CameraKV* camera = g_CurrentCamera;
    if (!labelFont || !camera) return;
    // The clamp keeps the colour index in range for any handle.
    const D3DXVECTOR3 c = kAxisColours[std::clamp(handle, 1, 3) - 1];
    labelFont->SetColor(c.x, c.y, c.z);
    labelFont->SetAlpha(1.0f);
    const D3DXVECTOR2 p = ProjectToScreen(at, camera->GetView(), camera->GetProjection(), host.GetLayoutSize());
    // The text sits 50 pixels left of and 120 above the pivot's screen point, floored to whole
    // pixels.
    labelFont->DrawText(std::floor(p.x - 50.0f), std::floor(p.y - 120.0f),
                        FormatRotateAngleLabel(handle, rotateAngle).c_str());
}

void GizmoSet::DrawLocalAxesGizmo(const D3DXVECTOR3& at, int handle, const D3DXVECTOR3* colour)
{
    RenderStateCache* rs = g_RenderStateCache;
    if (!rs) return;
    const float s = kGizmoSize * GetViewScaleAt(at);
    // The arms are drawn in the local frame, turned by localAxes and moved to the pivot, matching
    // the ends HitTestLocalAxesGizmo tests.
    const D3DXMATRIX world = MatrixFromQuaternion(localAxes) * Translation(at);
    rs->SetWorldTransform(&world);
    rs->SetZFunc(D3DCMP_ALWAYS);
    SetGizmoStates(*rs);
    const D3DXVECTOR3 ends[3] = {{s, 0, 0}, {0, s, 0}, {0, 0, s}};
    for (int i = 0; i < 3; ++i) {
        // Unlit arms are black unless a colour is given; there is no disabled grey here.
        SetEmissive(*rs, handle == i + 1 ? kYellow : colour ? *colour : D3DXVECTOR3(0, 0, 0), 1.0f);
        const D3DXVECTOR3 line[2] = {{0, 0, 0}, ends[i]};
        DrawLines(*rs, line, 1);
    }
    rs->SetZFunc(D3DCMP_LESSEQUAL);
}

void LinkTool::DrawLinkLines(const EditorTools& editor) const
{
    RenderStateCache* rs = g_RenderStateCache;
    const CameraKV* camera = g_CurrentCamera;
    if (!dragActive || !rs || !camera || !g_Mouse) return;
    const EditorSelection& selection = editor.Selection();
    rs->SetZFunc(D3DCMP_ALWAYS);
    rs->SetZWriteEnable(0);
    rs->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    SetEmissive(*rs, {1, 0, 0}, 1.0f);
    rs->SetTexture(0, nullptr);
    rs->SetColorOp(0, D3DTOP_MODULATE);
    rs->SetAlphaOp(0, D3DTOP_MODULATE);
    rs->SetColorOp(1, D3DTOP_DISABLE);
    rs->SetAlphaOp(1, D3DTOP_DISABLE);

    // The lines are drawn in pixel space, so the view and projection are saved here and restored
    // at the end.
    const D3DXMATRIX savedView = rs->GetViewMatrix(), savedProjection = rs->GetProjectionMatrix();
    const IntSize layout = editor.GetHost().GetLayoutSize();
    const D3DXMATRIX identity = IdentityMatrix();
    D3DXMATRIX pixels;
    // Top is 0.5 and bottom is height + 0.5, so y grows downward as in mouse coordinates, shifted
    // by half a pixel.
    D3DXMatrixOrthoOffCenterLH(&pixels, 0.5f, float(layout.width) + 0.5f, float(layout.height) + 0.5f, 0.5f, 0.0f,
                               5.0f);
    rs->SetWorldTransform(&identity);
    rs->SetViewTransform(&identity);
    rs->SetProjectionTransform(&pixels);
    std::vector<D3DXVECTOR3> points;
    points.reserve(selection.size() * 2);
    // Each selected object gets one line, from its screen position to the mouse; two points each
    // explain the reserve and the line count.
    for (RenderObject* object : selection) {
        const D3DXVECTOR2 p =
            ProjectToScreen(object->GetPositionValue(true), camera->GetView(), camera->GetProjection(), layout);
        points.emplace_back(p.x, p.y, 0.0f);
        points.emplace_back(float(g_Mouse->GetX()), float(g_Mouse->GetY()), 0.0f);
    }
    if (g_ShaderManager && g_ShaderManager->collisionFormat >= 0)
        g_ShaderManager->SetVertexFormat(g_ShaderManager->collisionFormat);
    if (!points.empty()) DrawLines(*rs, points.data(), int(selection.size()));
    rs->SetViewTransform(&savedView);
    rs->SetProjectionTransform(&savedProjection);
    rs->SetZWriteEnable(1);
    rs->SetZFunc(D3DCMP_LESSEQUAL);
}

// --- Handle tests ---

int GizmoSet::HitTestGizmo(int tool, const D3DXVECTOR3& at, D3DXPLANE& out)
{
    // The middle button with Alt navigates the view.
    if (g_Mouse && g_Mouse->IsDown(2) && g_Keyboard && g_Keyboard->IsAltDown()) return kHandleNone;
    // Every tool other than these three hits nothing.
    switch (tool) {
    case kToolTranslate: return HitTestTranslateGizmo(at, out);
    case kToolRotate: return HitTestRotateGizmo(at, out);
    case kToolLocalAxes: return HitTestLocalAxesGizmo(at, out);
    default: return kHandleNone;
    }
}

D3DXPLANE GizmoSet::AxisDragPlane(const D3DXVECTOR3& at, const D3DXVECTOR3& axis)
{
    const CameraKV* camera = g_CurrentCamera;
    D3DXPLANE plane;
    // Without a camera the plane goes through the pivot with normal +Z.
    if (!camera) return PlaneFromPointNormal(at, {0, 0, 1}, plane);
    // A candidate parallel to the camera's up or right has no normal and
    // counts as facing away (never a plane of NaN).
    const D3DXVECTOR3 look = camera->GetLook();
    const D3DXVECTOR3 n = SafeNormalize(VectorCross(camera->GetUp(), axis));
    const D3DXVECTOR3 p = SafeNormalize(VectorCross(-camera->GetRight(), axis));
    // The candidate whose normal lies closer to the look wins, and a zero candidate (dot 0) loses
    // to any other. Both normals are perpendicular to the axis, so either plane contains it.
    const D3DXVECTOR3 normal = std::fabs(VectorDot(p, look)) < std::fabs(VectorDot(n, look)) ? n : p;
    return PlaneFromPointNormal(at, normal, plane);
}

int GizmoSet::HitTestTranslateGizmo(const D3DXVECTOR3& at, D3DXPLANE& out)
{
    const std::optional<PickSegment> pick = MousePickSegment();
    if (!pick) return kHandleNone;
    // A view scale of 10 gives s = 1.5, q = 0.45 and a hit tolerance of 0.15.
    const float s = kGizmoSize * GetViewScaleAt(at), q = 0.3f * s, tolerance = 0.1f * s;
    struct Candidate {
        int code;
        D3DXVECTOR3 from, to;
    };
    // Later hits replace earlier ones: the axes win over the squares.
    const Candidate candidates[6] = {
        {kHandleXY, at, at + D3DXVECTOR3(q, q, 0)},
        {kHandleXZ, at, at + D3DXVECTOR3(q, 0, q)},
        {kHandleYZ, at, at + D3DXVECTOR3(0, q, q)},
        {kHandleX, at + D3DXVECTOR3(q, 0, 0), at + D3DXVECTOR3(s, 0, 0)},
        {kHandleY, at + D3DXVECTOR3(0, q, 0), at + D3DXVECTOR3(0, s, 0)},
        {kHandleZ, at + D3DXVECTOR3(0, 0, q), at + D3DXVECTOR3(0, 0, s)},
    };
    int code = kHandleNone;
    // Squares are tested along their diagonal from the pivot. Axes start at q, so the area near
    // the pivot belongs to the squares.
    for (const Candidate& c : candidates)
        if (SegmentDistance(pick->origin, pick->end, c.from, c.to) < tolerance) code = c.code;
    switch (code) {
    case kHandleXY: PlaneFromPointNormal(at, {0, 0, -1}, out); break;
    case kHandleXZ: PlaneFromPointNormal(at, {0, 1, 0}, out); break;
    case kHandleYZ: PlaneFromPointNormal(at, {1, 0, 0}, out); break;
    // Axis handles get the plane through the axis that faces the camera most.
    case kHandleX: out = AxisDragPlane(at, {1, 0, 0}); break;
    case kHandleY: out = AxisDragPlane(at, {0, 1, 0}); break;
    case kHandleZ: out = AxisDragPlane(at, {0, 0, 1}); break;
    default: break;
    }
    return code;
}

int GizmoSet::HitTestRotateGizmo(const D3DXVECTOR3& at, D3DXPLANE& out)
{
    const std::optional<PickSegment> pick = MousePickSegment();
    const CameraKV* camera = g_CurrentCamera;
    if (!pick || !camera) return kHandleNone;
    // outer is the drawn view ring's radius, band is the half-width of each ring's band on the
    // sphere, and half is the half-width of the view and face-on ring zones.
    const float s = kGizmoSize * GetViewScaleAt(at), R = 0.68f * s, outer = R * 0.95f * 1.3f;
    const float band = 0.12f * R, half = 0.06f * R;
    const D3DXVECTOR3& o = pick->origin;
    const D3DXVECTOR3& dir = pick->direction;
    const D3DXVECTOR3 look = camera->GetLook();
    int code = kHandleNone;

    // The sphere: which band of which ring the near hit lies in, else free rotation.
    const D3DXVECTOR3 toCentre = at - o;
    const float along = VectorDot(toCentre, dir);
    // root is R squared minus the squared distance from the centre to the ray, so a negative value
    // means a miss. A centre 0.5 R off the ray gives 0.75 R squared.
    const float root = R * R - VectorDot(toCentre, toCentre) + along * along;
    if (root >= 0.0f) {
        // along - sqrt(root) is the intersection on the side of the sphere facing the ray's
        // origin.
        const D3DXVECTOR3 h = o + dir * (along - std::sqrt(root));
        const D3DXVECTOR3 rel = h - at;
        // A hit near the plane x = 0 lies on the X ring. X is tried before Y and Z, and a hit in
        // no band means free rotation.
        if (std::fabs(rel.x) < band)
            code = kHandleX;
        else if (std::fabs(rel.y) < band)
            code = kHandleY;
        else if (std::fabs(rel.z) < band)
            code = kHandleZ;
        else
            code = kHandleFree;
        // The grab direction and tangent are written during the test, so a hover also changes
        // them.
        if (code != kHandleFree) RingGrab(code - 1, h, at, rotateGrabDirection, rotateTangent);
    }

    // The view ring, on the plane through the pivot that faces the camera.
    D3DXPLANE facing;
    PlaneFromPointNormal(at, camera->IsOrthographic() ? look : SafeNormalize(camera->GetPosition() - at), facing);
    D3DXVECTOR3 hit;
    if (PlaneIntersectLine(facing, o, pick->end, hit)) {
        const float r = VectorLength(hit - at);
        // A hit on the facing plane within half of the outer radius overrides the sphere's result.
        if (r > outer - half && r < outer + half) {
            code = kHandleViewRing;
            rotateGrabDirection = SafeNormalize(hit - at);
            // The tangent is perpendicular to both the grab direction and the look.
            rotateTangent = VectorCross(rotateGrabDirection, look);
        }
    }

    // The rings seen face on, which the sphere's bands miss.
    const D3DXVECTOR3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        // Only an axis within about 26 degrees of the look (|cos| > 0.9) is tested here. These
        // tests override both earlier results, and a later axis wins.
        if (std::fabs(VectorDot(axes[i], look)) <= 0.9f) continue;
        D3DXPLANE plane;
        PlaneFromPointNormal(at, axes[i], plane);
        if (!PlaneIntersectLine(plane, o, pick->end, hit)) continue;
        const float r = VectorLength(hit - at);
        if (r > R - half && r < R + half) {
            code = kHandleX + i;
            RingGrab(i, hit, at, rotateGrabDirection, rotateTangent);
        }
    }
    // out is always set to the plane through the pivot facing the camera, even when nothing is
    // hit.
    PlaneFromPointNormal(at, -look, out);
    return code;
}

int GizmoSet::HitTestLocalAxesGizmo(const D3DXVECTOR3& at, D3DXPLANE& out)
{
    const std::optional<PickSegment> pick = MousePickSegment();
    if (!pick) return kHandleNone;
    const float s = kGizmoSize * GetViewScaleAt(at);
    const D3DXVECTOR3 ends[3] = {{s, 0, 0}, {0, s, 0}, {0, 0, s}};
    int code = kHandleNone;
    D3DXVECTOR3 axis(0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        // Each arm end is turned by localAxes so the test matches the drawn arms.
        const D3DXVECTOR3 end = RotateVectorByQuaternion(ends[i], localAxes);
        if (SegmentDistance(pick->origin, pick->end, at, at + end) < 0.1f * s) {
            code = kHandleX + i;
            axis = end;
        }
    }
    // The hit arm has length s and is normalised before AxisDragPlane; with no hit, out is
    // untouched.
    if (code != kHandleNone) out = AxisDragPlane(at, SafeNormalize(axis));
    return code;
}
