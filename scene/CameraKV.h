// CameraKV: the live render camera, turning a position and an orientation
// into view, projection and view-projection matrices and the view frustum, in
// perspective or in one of three orthographic views (top, side, front). This
// is the camera's core only; the render-object base, the orbit and look-at
// operations and the hand-over to the render-state cache join it with the
// scene graph.
#pragma once

#include "core/Math.h"
#include "core/MathTypes.h"

class Scene;

class CameraKV {
public:
    CameraKV(Scene* scene, float aspect);
    virtual ~CameraKV() = default;

    // Rebuilds the view matrix (and, while the view changed, the axes and the
    // view-projection product). dt is not used.
    void Update(float dt);

    // Both store and flag a change only when the value differs, so setting
    // the same pose every frame does not force meshes to re-cull.
    void SetPosition(const D3DXVECTOR3& position);
    void SetOrientation(const D3DXQUATERNION& orientation);
    // A camera has no parent: local and world values are the same.
    const D3DXVECTOR3& GetPosition(bool world = false) const { (void)world; return m_position; }
    const D3DXQUATERNION& GetOrientation(bool world = false) const { (void)world; return m_orientation; }

    // In orthographic mode these only store the value.
    void SetFOV(float fov);
    void SetAspect(float aspect);
    void SetNear(float nearDistance);
    void SetFar(float farDistance);
    // Zero for fov, near or far keeps the stored value; near is raised to 0.25.
    void SetPerspective(const D3DXVECTOR3& position, const D3DXQUATERNION& orientation, float fov, float nearDistance,
                        float farDistance);
    // type 0 top, 1 side, 2 front. The visible window ends up centred on twice
    // the centre's view-plane coordinates; the mouse's pick rays match that.
    void SetOrthographic(const D3DXVECTOR3& centre, int type, float width, float height);
    void SetOrthoSize(float width, float height);

    void ClearDirty() { m_viewChanged = 0; }
    bool IsViewChanged() const { return m_viewChanged != 0; }

    const D3DXMATRIX* GetViewMatrix() const { return &m_view; }
    const D3DXMATRIX* GetProjectionMatrix() const { return &m_projection; }
    D3DXMATRIX GetView() const { return m_view; }
    D3DXMATRIX GetProjection() const { return m_projection; }
    const D3DXMATRIX& GetViewProjection() const { return m_viewProjection; }
    const Frustum& GetFrustum() const { return m_frustum; }
    const D3DXVECTOR3& GetLook() const { return m_look; }
    // Points to the camera's left: the orientation applied to (-1, 0, 0).
    const D3DXVECTOR3& GetRight() const { return m_right; }
    const D3DXVECTOR3& GetUp() const { return m_up; }
    float GetFOV() const { return m_fov; }
    float GetNear() const { return m_near; }
    float GetFar() const { return m_far; }
    float GetAspect() const { return m_aspect; }
    bool IsOrthographic() const { return m_orthographic != 0; }
    int GetOrthoType() const { return m_orthoType; }
    const D3DXVECTOR2& GetOrthoSize() const { return m_orthoSize; }
    Scene* GetScene() const { return m_scene; }

private:
    void BuildPerspective();
    void SetProjectionValue(float& field, float value);
    void UpdateAxes();

    Scene* m_scene = nullptr;
    D3DXVECTOR3 m_position{0, 0, 0};
    D3DXQUATERNION m_orientation{0, 0, 0, 1};
    Frustum m_frustum;
    D3DXVECTOR3 m_look{0, 0, 1};
    D3DXVECTOR3 m_right{-1, 0, 0};
    D3DXVECTOR3 m_up{0, 1, 0};
    D3DXMATRIX m_view;
    D3DXMATRIX m_projection;
    D3DXMATRIX m_viewProjection;
    float m_fov = 0.9f;
    float m_aspect = 1.0f;
    float m_near = 1.0f;
    float m_far = 3000.0f;
    int m_orthoType = 0;
    D3DXVECTOR2 m_orthoSize{0, 0};
    int m_orthographic = 0;
    uint8_t m_viewChanged = 1;
};

// The main camera, created with the engine singletons; null outside their lifetime.
inline CameraKV* g_CameraKV = nullptr;
inline CameraKV* GetMainCamera() { return g_CameraKV; }

// The camera the frame is drawn through: the main camera from engine start-up
// on, then the active scene's camera. Not owned.
inline CameraKV* g_CurrentCamera = nullptr;
