// CameraNode: a named camera pose placed in a scene (render-object kind 5):
// position, orientation and field of view, part of the node hierarchy and
// animatable by effects. It draws nothing in the game; the live camera can
// follow one. Every camera node registers with the CameraNodeList.
#pragma once

#include "core/EngineString.h"
#include "scene/RenderObject.h"

class CameraNode : public RenderObject {
public:
    CameraNode(Scene* scene, const D3DXVECTOR3& position, const D3DXQUATERNION& orientation, float fov,
               const char* name);
    // A clone with the lowest free clone index among the node's clones.
    CameraNode(const CameraNode& source);
    CameraNode& operator=(const CameraNode&) = delete;
    ~CameraNode() override;

    void Render(uint32_t flags) override;
    void Update(float dt) override { UpdateEffect(dt); }
    const char* GetName() const override { return name.c_str(); }
    void ApplyUndoAction(const UndoRecord*, bool) override {}
    D3DXVECTOR3* GetPosition(D3DXVECTOR3* out, bool world) const override;
    void SetPosition(const D3DXVECTOR3& p) override { SetLocal(position, p, kDirtyPosition); }
    D3DXQUATERNION* GetOrientation(D3DXQUATERNION* out, bool world) const override;
    void SetOrientation(const D3DXQUATERNION& q) override { SetLocal(orientation, q, kDirtyOrientation); }
    void UpdateWorldMatrix(D3DXMATRIX* out) override;
    void Save() override {}
    void SaveAs(const char*) override {}
    bool IsModified() const override { return false; }
    void SetModified(bool, bool) override {}
    void UpdateEditorLabel() override;
    void Apply(void*) override {}
    bool Intersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, bool, D3DXVECTOR3* hit) override
    {
        return IntersectBounds(origin, direction, hit);
    }
    void GetBoundingBox(BoundingBox& out) const override { out = {{0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}}; }
    float GetBoundingRadius() const override { return 1.0f; }

    float GetFOV() const { return fov; }
    void SetFOV(float value) { fov = value; }
    int32_t* GetCloneCounter() const { return cloneCounter; }
    int32_t LowestFreeCloneIndex() const;

private:
    D3DXVECTOR3 position;
    D3DXQUATERNION orientation;
    EngineString name;
    float fov;
    int32_t* cloneCounter = nullptr;
};
