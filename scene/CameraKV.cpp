#include "scene/CameraKV.h"

#include <cmath>

#include "scene/CameraNode.h"
#include "scene/SceneDevice.h"

CameraKV::CameraKV(Scene* scene_, float aspect) : RenderObject(scene_, kTypeCamera), m_aspect(aspect)
{
    m_startPosition = m_position;
    m_startOrientation = m_orientation;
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

void CameraKV::Update(float)
{
    if (dirty & kDirtyFov) SetFOV(m_fov);
    if (m_followTarget) {
        m_followTarget->GetPosition(&m_position, true);
        m_followTarget->GetOrientation(&m_orientation, true);
        if (m_followTarget->GetType() == kTypeCameraNode)
            SetFOV(static_cast<CameraNode*>(m_followTarget)->GetFOV());
        m_viewChanged = 1;
    }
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
        m_look = RotateVectorByQuaternion({0, 0, 1}, m_orientation);
        m_up = RotateVectorByQuaternion({0, 1, 0}, m_orientation);
        m_right = RotateVectorByQuaternion({-1, 0, 0}, m_orientation);
        m_viewProjection = m_view * m_projection;
        FrustumFromMatrix(m_frustum, m_viewProjection, true);
    }
    MarkClean();
    SceneDeviceSetCameraTransforms(m_view, m_projection);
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
    // An unknown type (a scene file may carry one) looks along +Z like the
    // front view, so the camera always has a defined pose.
    D3DXQUATERNION orientation(0, 0, 0, 1);
    if (type == 0) {
        cx = centre.x;
        cy = centre.z;
        orientation = QuaternionFromYawPitchRoll(0, kPi / 2, 0);
    } else if (type == 1) {
        cx = -centre.z;
        cy = centre.y;
        orientation = QuaternionFromYawPitchRoll(kPi / 2, 0, 0);
    } else if (type == 2) {
        cx = centre.x;
        cy = centre.y;
    }
    D3DXMatrixOrthoOffCenterLH(&m_projection, cx - width / 2, cx + width / 2, cy - height / 2, cy + height / 2,
                               m_near, m_far);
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

void CameraKV::LookAt(const D3DXVECTOR3& point, bool storeTarget)
{
    const D3DXVECTOR3 dir = VectorNormalize(point - m_position);
    D3DXVECTOR3 up = m_up;
    if (m_up.y > 0.1f) up = {0, 1, 0};
    else if (m_up.y < -0.1f) up = {0, -1, 0};
    m_orientation = QuaternionLookAt(dir, up);
    m_viewChanged = 1;
    if (storeTarget) m_lookAtTarget = point;
}

void CameraKV::Orbit(const D3DXVECTOR3& point, float yaw, float pitch)
{
    if (m_orthographic) return;
    // Pitch about the camera's own X axis, expressed in world space.
    const D3DXQUATERNION p = QuaternionFromYawPitchRoll(0, pitch, 0);
    const D3DXQUATERNION w = QuaternionConjugate(m_orientation) * p * m_orientation;
    m_position = point + RotateVectorByQuaternion(m_position - point, w);
    m_orientation = p * m_orientation;
    // Then yaw about the world Y axis.
    const D3DXQUATERNION y = QuaternionFromYawPitchRoll(yaw, 0, 0);
    m_position = point + RotateVectorByQuaternion(m_position - point, y);
    m_orientation = m_orientation * y;
    m_viewChanged = 1;
}

void CameraKV::Rotate(float yaw, float pitch, D3DXVECTOR3* pivot)
{
    if (m_orthographic) return;
    const D3DXQUATERNION old = m_orientation;
    m_orientation = QuaternionFromYawPitchRoll(0, pitch, 0) * m_orientation;
    m_orientation = m_orientation * QuaternionFromYawPitchRoll(yaw, 0, 0);
    if (pivot) {
        D3DXVECTOR3 d = *pivot - m_position;
        d = RotateVectorByQuaternion(d, QuaternionConjugate(old));
        d = RotateVectorByQuaternion(d, m_orientation);
        *pivot = m_position + d;
    }
    m_viewChanged = 1;
}

void CameraKV::OrbitY(const D3DXVECTOR3& point, float angle, bool look)
{
    if (!m_orthographic) {
        const D3DXQUATERNION y = QuaternionFromYawPitchRoll(angle, 0, 0);
        m_position = point + RotateVectorByQuaternion(m_position - point, y);
        m_viewChanged = 1;
    }
    if (look) LookAt(point, false);
}

float* CameraKV::GetChannelFloat(int channel)
{
    if (channel >= 0 && channel <= 2) return Component(m_position, channel);
    if (channel >= 3 && channel <= 5) return &m_orientation.x;
    if (channel == 22) return &m_fov;
    return nullptr;
}
