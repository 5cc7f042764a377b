// CameraKV: the live render camera (render-object kind 7, never in a scene
// list). Turns a position and an orientation into the view, projection and
// view-projection matrices and the view frustum, in perspective or in one of
// three orthographic views (top, side, front), with the orbit, rotate and
// look-at moves of the editor and the walk-through camera. Its view-changed
// flag tells meshes and shadow volumes to re-cull; the main loop clears it
// once per frame.
#pragma once

#include <optional>

#include "core/Math.h"
#include "audio/SoundManager.h"
#include "core/MathTypes.h"
#include "scene/RenderObject.h"

class CameraKV : public RenderObject {
public:
    CameraKV(Scene* scene, float aspect_);
    ~CameraKV() override = default;

    // Rebuilds the view matrix every call (and, while the view changed, the
    // axes, view-projection and frustum) and sends view and projection to
    // the device. dt is not used.
    void Update(float dt) override;
    void Render(uint32_t) override {}
    const char* GetName() const override { return nullptr; }
    void ApplyUndoAction(const UndoRecord*, bool) override {}
    // A camera has no hierarchy: local and world values are the same.
    D3DXVECTOR3* GetPosition(D3DXVECTOR3* out, bool) const override
    {
        *out = position;
        return out;
    }
    D3DXQUATERNION* GetOrientation(D3DXQUATERNION* out, bool) const override
    {
        *out = orientation;
        return out;
    }
    const D3DXVECTOR3& GetPosition(bool world = false) const
    {
        (void)world;
        return position;
    }
    const D3DXQUATERNION& GetOrientation(bool world = false) const
    {
        (void)world;
        return orientation;
    }
    // Both store and flag a change only when the value differs, so setting
    // the same pose every frame does not force meshes to re-cull.
    void SetPosition(const D3DXVECTOR3& position_) override;
    void SetOrientation(const D3DXQUATERNION& orientation_) override;
    void UpdateWorldMatrix(D3DXMATRIX*) override {}
    bool Save() override { return true; }
    bool SaveAs(const char*) override { return true; }
    bool IsModified() const override { return false; }
    void SetModified(bool, bool) override {}
    void UpdateEditorLabel() override {}
    void Apply(void*) override {}
    bool Intersect(const D3DXVECTOR3&, const D3DXVECTOR3&, bool, D3DXVECTOR3*) override { return false; }
    void GetBoundingBox(BoundingBox&) const override {}
    float GetBoundingRadius() const override { return 1.0f; }
    float* GetChannelFloat(int channel) override;

    // In orthographic mode these only store the value.
    void SetFOV(float fov_) { SetProjectionValue(fov, fov_); }
    void SetAspect(float aspect_) { SetProjectionValue(aspect, aspect_); }
    void SetNear(float nearDistance) { SetProjectionValue(near, nearDistance); }
    void SetFar(float farDistance) { SetProjectionValue(far, farDistance); }
    // Zero for fov, near or far keeps the stored value; near is raised to 0.25.
    void SetPerspective(const D3DXVECTOR3& position_, const D3DXQUATERNION& orientation_, float fov_,
                        float nearDistance, float farDistance);
    // type 0 top, 1 side, 2 front. The visible window ends up centred on twice
    // the centre's view-plane coordinates; the mouse's pick rays match that.
    // Any other type is drawn as a front view centred on (0, 0).
    void SetOrthographic(const D3DXVECTOR3& centre, int type, float width, float height);
    void SetOrthoSize(float width, float height);

    void LookAt(const D3DXVECTOR3& point, bool storeTarget);
    // Both do nothing in orthographic mode.
    void Orbit(const D3DXVECTOR3& point, float yaw, float pitch);
    // With a pivot, the pivot turns with the camera; the position stays.
    void Rotate(float yaw, float pitch, D3DXVECTOR3* pivot);
    void OrbitY(const D3DXVECTOR3& point, float angle, bool look_);
    void SetLookAtTarget(const D3DXVECTOR3& point) { lookAtTarget = point; }
    const D3DXVECTOR3& GetLookAtTarget() const { return lookAtTarget; }
    // The camera copies the target's world pose (and a camera node's field of
    // view) on each update; null stops following.
    void SetFollowTarget(RenderObject* target) { followTarget = target; }
    RenderObject* GetFollowTarget() const { return followTarget; }

    void ClearDirty() { viewChanged = 0; }
    bool IsViewChanged() const { return viewChanged != 0; }

    const D3DXMATRIX* GetViewMatrix() const { return &view; }
    const D3DXMATRIX* GetProjectionMatrix() const { return &projection; }
    D3DXMATRIX GetView() const { return view; }
    D3DXMATRIX GetProjection() const { return projection; }
    const D3DXMATRIX& GetViewProjection() const { return viewProjection; }
    const Frustum& GetFrustum() const { return frustum; }
    const D3DXVECTOR3& GetLook() const { return look; }
    // Points to the camera's left: the orientation applied to (-1, 0, 0).
    const D3DXVECTOR3& GetRight() const { return right; }
    const D3DXVECTOR3& GetUp() const { return up; }
    // Where the sound listener stands when this camera is the frame's.
    ListenerPose GetListenerPose() const { return {GetPosition(), look, up}; }
    float GetFOV() const { return fov; }
    float GetNear() const { return near; }
    float GetFar() const { return far; }
    float GetAspect() const { return aspect; }
    bool IsOrthographic() const { return orthographic != 0; }
    int GetOrthoType() const { return orthoType; }
    const D3DXVECTOR2& GetOrthoSize() const { return orthoSize; }

private:
    void BuildPerspective();
    void SetProjectionValue(float& field, float value);

    D3DXVECTOR3 position{0, 0, 0};
    D3DXQUATERNION orientation{0, 0, 0, 1};
    Frustum frustum;
    D3DXVECTOR3 look{0, 0, 1};
    D3DXVECTOR3 right{-1, 0, 0};
    D3DXVECTOR3 up{0, 1, 0};
    D3DXVECTOR3 lookAtTarget{0, 0, 0};
    D3DXVECTOR3 startPosition{0, 0, 0};
    D3DXQUATERNION startOrientation{0, 0, 0, 1};
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXMATRIX viewProjection;
    float fov = 0.9f;
    float aspect = 1.0f;
    float near = 1.0f;
    float far = 3000.0f;
    int orthoType = 0;
    D3DXVECTOR2 orthoSize{0, 0};
    int orthographic = 0;
    RenderObject* followTarget = nullptr;
    uint8_t viewChanged = 1;
};

// The main camera, created with the engine singletons; null outside their lifetime.
inline CameraKV* g_CameraKV = nullptr;
inline CameraKV* GetMainCamera() { return g_CameraKV; }

// The camera the frame is drawn through: the main camera from engine start-up
// on, then the active scene's camera. Not owned.
inline CameraKV* g_CurrentCamera = nullptr;

// What the mouse's pick rays need of a camera (Mouse::GetPickRayOrigin and
// the rest take it); empty without a camera, and for an orthographic view of
// no known type, which has no ray.
std::optional<PickCamera> PickCameraOf(const CameraKV* camera);
