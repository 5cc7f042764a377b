#include "scene/CameraKV.h"

#include <cmath>

#include "core/D3DXMath.h"
#include "core/Math.h"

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
    m_look = RotateVectorByQuaternion({0, 0, 1}, m_orientation);
    m_up = RotateVectorByQuaternion({0, 1, 0}, m_orientation);
    m_right = RotateVectorByQuaternion({-1, 0, 0}, m_orientation);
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
    m_view = MatrixInverse(MatrixFromPositionOrientation(&eye, &m_orientation));
    if (m_viewChanged) {
        UpdateAxes();
        m_viewProjection = m_view * m_projection;
        FrustumFromMatrix(m_frustum, m_viewProjection, true);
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
    m_look = RotateVectorByQuaternion({0, 0, 1}, m_orientation);
    m_viewChanged = 1;
}

void CameraKV::SetProjectionValue(float& field, float value)
{
    field = value;
    // An orthographic projection keeps its own window; the value waits for
    // the return to perspective.
    if (m_orthographic) return;
    BuildPerspective();
    m_viewChanged = 1;
}

void CameraKV::SetFOV(float fov) { SetProjectionValue(m_fov, fov); }
void CameraKV::SetAspect(float aspect) { SetProjectionValue(m_aspect, aspect); }
void CameraKV::SetNear(float nearDistance) { SetProjectionValue(m_near, nearDistance); }
void CameraKV::SetFar(float farDistance) { SetProjectionValue(m_far, farDistance); }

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
    const float halfPi = kPi / 2;
    if (type == 0) {
        cx = centre.x; cy = centre.z;
        orientation = QuaternionFromYawPitchRoll(0, halfPi, 0);  // looking down
    } else if (type == 1) {
        cx = -centre.z; cy = centre.y;
        orientation = QuaternionFromYawPitchRoll(halfPi, 0, 0);  // looking along +X
    } else if (type == 2) {
        cx = centre.x; cy = centre.y;
        orientation = D3DXQUATERNION(0, 0, 0, 1);
    }
    D3DXMatrixOrthoOffCenterLH(&m_projection, cx - width / 2, cx + width / 2, cy - height / 2, cy + height / 2, m_near,
                               m_far);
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
