/*
 * Builds the camera's matrices and moves it. The constructor starts with an identity view and a
 * perspective projection. Setters change the pose or the projection values and raise viewChanged.
 * Update then rebuilds the view from the pose and, while the view changed, refreshes the axes,
 * view-projection and frustum before sending view and projection to the device. SetPerspective and
 * SetOrthographic store their values and call Update at once, and PickCameraOf copies what pick
 * rays need.
 */
#include "scene/CameraKV.h"

#include <cmath>

#include "scene/CameraNode.h"
#include "scene/SceneDevice.h"

std::optional<PickCamera> PickCameraOf(const CameraKV* camera)
{
    if (!camera) return std::nullopt;
    PickCamera out;
    out.position = camera->GetPosition();
    out.view = camera->GetView();
    out.projection = camera->GetProjection();
    out.orthographic = camera->IsOrthographic();
    out.orthoType = camera->GetOrthoType();
    out.orthoWidth = camera->GetOrthoSize().x;
    out.orthoHeight = camera->GetOrthoSize().y;
    out.farDistance = camera->GetFar();
    // This check comes after the copy. An orthographic type outside 0..2 yields no pick camera,
    // while a perspective camera passes whatever type it holds.
    if (out.orthographic && (out.orthoType < 0 || out.orthoType > 2)) return std::nullopt;
    return out;
}

CameraKV::CameraKV(Scene* scene_, float aspect_) : RenderObject(scene_, kTypeCamera), aspect(aspect_)
{
    // The start pose is the default pose at construction: the origin and the identity orientation.
    startPosition = position;
    startOrientation = orientation;
    D3DXMatrixIdentity(&view);
    BuildPerspective();
    // With the identity view, view-projection equals projection until the first Update.
    viewProjection = projection;
}

void CameraKV::BuildPerspective()
{
    // h is the cotangent of half the field of view. For the default 0.9 rad, tan(0.45) ≈ 0.483, so
    // h ≈ 2.07.
    const float h = std::cos(fov / 2) / std::sin(fov / 2);
    projection = D3DXMATRIX();
    projection._11 = h / aspect;
    projection._22 = h;
    // Left-handed depth: view z = near maps to 0 and z = far maps to 1. With near 1 and far 3000,
    // _33 ≈ 1.00033 and _43 ≈ -1.00033.
    projection._33 = far / (far - near);
    // Copies view z into w for the perspective divide.
    projection._34 = 1;
    projection._43 = -near * projection._33;
}

void CameraKV::Update(float)
{
    // A pending field-of-view change rebuilds the projection (perspective mode only) before the
    // view is built.
    if (dirty & kDirtyFov) SetFOV(fov);
    if (followTarget) {
        followTarget->GetPosition(&position, true);
        followTarget->GetOrientation(&orientation, true);
        // Only a camera node carries a field of view to copy.
        if (followTarget->GetType() == kTypeCameraNode) SetFOV(static_cast<CameraNode*>(followTarget)->GetFOV());
        viewChanged = 1;
    }
    // Orthographic eyes stand back along the view axis so the whole depth
    // range in front of and behind the centre is visible.
    D3DXVECTOR3 eye = position;
    if (orthographic) {
        // Half of far, so with the default 3000 the eye stands 1500 units back. Type 0 raises y,
        // type 1 moves along -x, and any other type moves along -z.
        const float back = far * 0.5f;
        if (orthoType == 0)
            eye.y += back;
        else if (orthoType == 1)
            eye.x -= back;
        else
            eye.z -= back;
    }
    // The view is the inverse of the eye's world matrix.
    view = MatrixInverse(MatrixFromPositionOrientation(&eye, &orientation));
    // Without a view change the axes, view-projection and frustum from the last change stand,
    // although the view matrix itself was just rebuilt.
    if (viewChanged) {
        look = RotateVectorByQuaternion({0, 0, 1}, orientation);
        up = RotateVectorByQuaternion({0, 1, 0}, orientation);
        right = RotateVectorByQuaternion({-1, 0, 0}, orientation);
        viewProjection = view * projection;
        FrustumFromMatrix(frustum, viewProjection, true);
    }
    MarkClean();
    // viewChanged is not cleared here; meshes still read it until the main loop clears it.
    SceneDeviceSetCameraTransforms(view, projection);
}

void CameraKV::SetPosition(const D3DXVECTOR3& position_)
{
    if (position_ == position) return;
    position = position_;
    viewChanged = 1;
}

void CameraKV::SetOrientation(const D3DXQUATERNION& orientation_)
{
    if (orientation_ == orientation) return;
    orientation = orientation_;
    // look is refreshed at once so it is current before the next Update; up and right wait for
    // Update.
    look = RotateVectorByQuaternion({0, 0, 1}, orientation);
    viewChanged = 1;
}

void CameraKV::SetProjectionValue(float& field, float value)
{
    field = value;
    // An orthographic projection is never rebuilt here; only SetOrthographic rebuilds one.
    if (orthographic) return;
    BuildPerspective();
    viewChanged = 1;
}

void CameraKV::SetPerspective(const D3DXVECTOR3& position_, const D3DXQUATERNION& orientation_, float fov_,
                              float nearDistance, float farDistance)
{
    orthographic = 0;
    if (fov_ != 0.0f) fov = fov_;
    if (nearDistance != 0.0f) near = nearDistance;
    if (farDistance != 0.0f) far = farDistance;
    if (near < 0.25f) near = 0.25f;
    BuildPerspective();
    position = position_;
    orientation = orientation_;
    viewChanged = 1;
    // Applies the new pose and projection immediately rather than at the next frame.
    Update(0);
}

void CameraKV::SetOrthographic(const D3DXVECTOR3& centre, int type, float width, float height)
{
    orthographic = 1;
    orthoType = type;
    orthoSize = {width, height};
    float cx = 0, cy = 0;
    // An unknown type (a scene file may carry one) looks along +Z like the
    // front view, so the camera always has a defined pose.
    D3DXQUATERNION facing(0, 0, 0, 1);
    // Type 0 works in the x–z plane and is pitched a quarter turn about X. Type 1 works in the z–y
    // plane with z negated and is yawed a quarter turn.
    if (type == 0) {
        cx = centre.x;
        cy = centre.z;
        facing = QuaternionFromYawPitchRoll(0, kPi / 2, 0);
    } else if (type == 1) {
        cx = -centre.z;
        cy = centre.y;
        facing = QuaternionFromYawPitchRoll(kPi / 2, 0, 0);
    } else if (type == 2) {
        cx = centre.x;
        cy = centre.y;
    }
    // Example: type 2 with centre (10, 5, 0), width 20 and height 10 gives the window x 0..20, y
    // 0..10.
    D3DXMatrixOrthoOffCenterLH(&projection, cx - width / 2, cx + width / 2, cy - height / 2, cy + height / 2, near,
                               far);
    position = centre;
    orientation = facing;
    viewChanged = 1;
    Update(0);
}

void CameraKV::SetOrthoSize(float width, float height)
{
    if (!orthographic) return;
    // The current position is the last centre, so only the size changes.
    SetOrthographic(position, orthoType, width, height);
    viewChanged = 1;
}

void CameraKV::LookAt(const D3DXVECTOR3& point, bool storeTarget)
{
    const D3DXVECTOR3 dir = VectorNormalize(point - position);
    D3DXVECTOR3 upHint = up;
    // The up hint snaps to world up or down unless the camera's up is nearly horizontal (|y| ≤
    // 0.1), in which case the current up is kept.
    if (up.y > 0.1f)
        upHint = {0, 1, 0};
    else if (up.y < -0.1f)
        upHint = {0, -1, 0};
    orientation = QuaternionLookAt(dir, upHint);
    viewChanged = 1;
    if (storeTarget) lookAtTarget = point;
}

void CameraKV::Orbit(const D3DXVECTOR3& point, float yaw, float pitch)
{
    if (orthographic) return;
    // Pitch about the camera's own X axis, expressed in world space.
    const D3DXQUATERNION p = QuaternionFromYawPitchRoll(0, pitch, 0);
    const D3DXQUATERNION w = QuaternionConjugate(orientation) * p * orientation;
    position = point + RotateVectorByQuaternion(position - point, w);
    orientation = p * orientation;
    // Then yaw about the world Y axis.
    const D3DXQUATERNION y = QuaternionFromYawPitchRoll(yaw, 0, 0);
    position = point + RotateVectorByQuaternion(position - point, y);
    orientation = orientation * y;
    viewChanged = 1;
}

void CameraKV::Rotate(float yaw, float pitch, D3DXVECTOR3* pivot)
{
    if (orthographic) return;
    const D3DXQUATERNION old = orientation;
    // Pitch on the left acts about the camera's own X axis; yaw on the right acts about world Y.
    orientation = QuaternionFromYawPitchRoll(0, pitch, 0) * orientation;
    orientation = orientation * QuaternionFromYawPitchRoll(yaw, 0, 0);
    if (pivot) {
        D3DXVECTOR3 d = *pivot - position;
        // The pivot offset is taken into camera space by the old orientation's inverse, then back
        // out with the new one.
        d = RotateVectorByQuaternion(d, QuaternionConjugate(old));
        d = RotateVectorByQuaternion(d, orientation);
        *pivot = position + d;
    }
    viewChanged = 1;
}

void CameraKV::OrbitY(const D3DXVECTOR3& point, float angle, bool look_)
{
    if (!orthographic) {
        const D3DXQUATERNION y = QuaternionFromYawPitchRoll(angle, 0, 0);
        position = point + RotateVectorByQuaternion(position - point, y);
        viewChanged = 1;
    }
    // In orthographic mode the position stays, but the camera still turns to the point when asked.
    if (look_) LookAt(point, false);
}

float* CameraKV::GetChannelFloat(int channel)
{
    // Channels 0..2 address position x, y and z, channel 22 the field of view; unlisted channels
    // give null.
    if (channel >= 0 && channel <= 2) return Component(position, channel);
    if (channel >= 3 && channel <= 5) return &orientation.x;
    if (channel == 22) return &fov;
    return nullptr;
}
