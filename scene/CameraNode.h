// CameraNode: a named camera pose placed in a scene (render-object kind 5):
// position, orientation and field of view, part of the node hierarchy and
// animatable by effects. It draws nothing in the game; the live camera can
// follow one. Every camera node registers with the CameraNodeList.
#pragma once

#include "core/EngineString.h"
#include "scene/RenderObject.h"

class CameraNode : public PlacedObject {
public:
    CameraNode(Scene* scene, const D3DXVECTOR3& position, const D3DXQUATERNION& orientation, float fov,
               const char* name);
    // A clone with the lowest free clone index among the node's clones.
    CameraNode(const CameraNode& source);
    CameraNode& operator=(const CameraNode&) = delete;
    ~CameraNode() override;

    void Render(uint32_t flags) override;
    // Only the effect: the scene's update pass makes this advance without the
    // call (UpdateForTick), so no kind below may add to it.
    void Update(float dt) final { UpdateEffect(dt); }
    const char* GetName() const override { return name.c_str(); }
    void UpdateEditorLabel() override;
    void Apply(void*) override {}

    float GetFOV() const { return fov; }
    void SetFOV(float value) { fov = value; }
    // Equal for a node and its clones, different for any other.
    const void* GetCloneCounter() const { return cloneGroup.Id(); }
    // How many clones share this node's parts.
    int GetCloneSharers() const { return cloneGroup.Others(); }
    int32_t LowestFreeCloneIndex() const;
    float* GetChannelFloat(int channel) override
    {
        return channel == 22 ? &fov : PlacedObject::GetChannelFloat(channel);
    }

private:
    EngineString name;
    float fov;
    ShareGroup cloneGroup;
};
