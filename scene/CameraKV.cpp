#include "scene/CameraKV.h"

#include <cmath>

namespace {

// Rows of the rotation matrix of a unit quaternion (row-vector convention).
void RotationRows(const D3DXQUATERNION& q, float r[3][3])
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r[0][0] = 1 - 2 * (yy + zz); r[0][1] = 2 * (xy + wz);     r[0][2] = 2 * (xz - wy);
    r[1][0] = 2 * (xy - wz);     r[1][1] = 1 - 2 * (xx + zz); r[1][2] = 2 * (yz + wx);
    r[2][0] = 2 * (xz + wy);     r[2][1] = 2 * (yz - wx);     r[2][2] = 1 - 2 * (xx + yy);
}

D3DXVECTOR3 Rotate(const D3DXVECTOR3& v, const D3DXQUATERNION& q)
{
    float r[3][3];
    RotationRows(q, r);
    return {v.x * r[0][0] + v.y * r[1][0] + v.z * r[2][0], v.x * r[0][1] + v.y * r[1][1] + v.z * r[2][1],
            v.x * r[0][2] + v.y * r[1][2] + v.z * r[2][2]};
}

// Roll about Z first, then pitch about X, then yaw about Y.
D3DXQUATERNION FromYawPitchRoll(float yaw, float pitch, float roll)
{
    const float cy = std::cos(yaw * 0.5f), sy = std::sin(yaw * 0.5f);
    const float cp = std::cos(pitch * 0.5f), sp = std::sin(pitch * 0.5f);
    const float cr = std::cos(roll * 0.5f), sr = std::sin(roll * 0.5f);
    return {cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
            cy * cp * cr + sy * sp * sr};
}

// Inverse of the rigid transform "rotate by q, then move to eye".
D3DXMATRIX ViewFrom(const D3DXQUATERNION& q, const D3DXVECTOR3& eye)
{
    float r[3][3];
    RotationRows(q, r);
    D3DXMATRIX v;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) v.m[i][j] = r[j][i];
    for (int j = 0; j < 3; ++j) v.m[3][j] = -(eye.x * r[j][0] + eye.y * r[j][1] + eye.z * r[j][2]);
    v._44 = 1;
    return v;
}

D3DXMATRIX OrthoOffCentre(float l, float r, float b, float t, float zn, float zf)
{
    D3DXMATRIX m;
    m._11 = 2 / (r - l);
    m._22 = 2 / (t - b);
    m._33 = 1 / (zf - zn);
    m._41 = (l + r) / (l - r);
    m._42 = (t + b) / (b - t);
    m._43 = zn / (zn - zf);
    m._44 = 1;
    return m;
}

}  // namespace

CameraKV::CameraKV(Scene* scene, float aspect) : m_scene(scene), m_aspect(aspect)
{
    D3DXMatrixIdentity(&m_view);
    BuildPerspective();
    m_viewProjection = m_projection;
}

void CameraKV::BuildPerspective()
{
    const float h = std::cos(m_fov / 2) / std::sin(m_fov / 2);
    m_projection = D3DXMATRIX();
    m_projection._11 = h / m_aspect;
    m_projection._22 = h;
    m_projection._33 = m_far / (m_far - m_near);
    m_projection._34 = 1;
    m_projection._43 = -m_near * m_projection._33;
}

void CameraKV::UpdateAxes()
{
    m_look = Rotate({0, 0, 1}, m_orientation);
    m_up = Rotate({0, 1, 0}, m_orientation);
    m_right = Rotate({-1, 0, 0}, m_orientation);
}

void CameraKV::Update(float)
{
    // Orthographic eyes stand back along the view axis so the whole depth
    // range in front of and behind the centre is visible.
    D3DXVECTOR3 eye = m_position;
    if (m_orthographic) {
        const float back = m_far * 0.5f;
        if (m_orthoType == 0) eye.y += back;
        else if (m_orthoType == 1) eye.x -= back;
        else eye.z -= back;
    }
    m_view = ViewFrom(m_orientation, eye);
    if (m_viewChanged) {
        UpdateAxes();
        m_viewProjection = m_view * m_projection;
    }
}

void CameraKV::SetPosition(const D3DXVECTOR3& position)
{
    if (position == m_position) return;
    m_position = position;
    m_viewChanged = 1;
}

void CameraKV::SetOrientation(const D3DXQUATERNION& orientation)
{
    if (orientation == m_orientation) return;
    m_orientation = orientation;
    m_look = Rotate({0, 0, 1}, m_orientation);
    m_viewChanged = 1;
}

void CameraKV::SetFOV(float fov)
{
    m_fov = fov;
    if (m_orthographic) return;
    BuildPerspective();
    m_viewChanged = 1;
}

void CameraKV::SetAspect(float aspect)
{
    m_aspect = aspect;
    if (m_orthographic) return;
    BuildPerspective();
    m_viewChanged = 1;
}

void CameraKV::SetNear(float nearDistance)
{
    m_near = nearDistance;
    if (m_orthographic) return;
    BuildPerspective();
    m_viewChanged = 1;
}

void CameraKV::SetFar(float farDistance)
{
    m_far = farDistance;
    if (m_orthographic) return;
    BuildPerspective();
    m_viewChanged = 1;
}

void CameraKV::SetPerspective(const D3DXVECTOR3& position, const D3DXQUATERNION& orientation, float fov,
                              float nearDistance, float farDistance)
{
    m_orthographic = 0;
    if (fov != 0.0f) m_fov = fov;
    if (nearDistance != 0.0f) m_near = nearDistance;
    if (farDistance != 0.0f) m_far = farDistance;
    if (m_near < 0.25f) m_near = 0.25f;
    BuildPerspective();
    m_position = position;
    m_orientation = orientation;
    m_viewChanged = 1;
    Update(0);
}

void CameraKV::SetOrthographic(const D3DXVECTOR3& centre, int type, float width, float height)
{
    m_orthographic = 1;
    m_orthoType = type;
    m_orthoSize = {width, height};
    float cx = 0, cy = 0;
    // An unknown type keeps the current orientation: the view stays usable.
    D3DXQUATERNION orientation = m_orientation;
    const float halfPi = 1.57079632679f;
    if (type == 0) {
        cx = centre.x; cy = centre.z;
        orientation = FromYawPitchRoll(0, halfPi, 0);
    } else if (type == 1) {
        cx = -centre.z; cy = centre.y;
        orientation = FromYawPitchRoll(halfPi, 0, 0);
    } else if (type == 2) {
        cx = centre.x; cy = centre.y;
        orientation = D3DXQUATERNION(0, 0, 0, 1);
    }
    m_projection = OrthoOffCentre(cx - width / 2, cx + width / 2, cy - height / 2, cy + height / 2, m_near, m_far);
    m_position = centre;
    m_orientation = orientation;
    m_viewChanged = 1;
    Update(0);
}

void CameraKV::SetOrthoSize(float width, float height)
{
    if (!m_orthographic) return;
    SetOrthographic(m_position, m_orthoType, width, height);
    m_viewChanged = 1;
}
