// LightKV: a named light (point or directional) placed in a scene,
// render-object kind 4. The light list switches the device lights to the
// enabled lights of the scene being drawn; a light's own changes (enable,
// range, colour, moves) reach the device light that list gave it, while its
// scene's lights are the ones on the device.
#pragma once

#include "core/EngineString.h"
#include "platform/D3DTypes.h"
#include "scene/RenderObject.h"

class LightKV : public PlacedObject {
public:
    // type 1 makes a point light, anything else a directional one.
    LightKV(Scene* scene, const char* name, int type, const D3DXVECTOR3& position, const D3DXQUATERNION& orientation,
            const D3DXVECTOR3& diffuse, bool enabled);
    // A clone in the source's scene, with the lowest free clone index.
    LightKV(const LightKV& source);
    LightKV& operator=(const LightKV&) = delete;
    ~LightKV() override;

    void Render(uint32_t flags) override;
    // Only the effect, made without the call by the scene (UpdateForTick).
    void Update(float dt) final { UpdateEffect(dt); }
    const char* GetName() const override { return name.c_str(); }
    void UpdateWorldMatrix(D3DXMATRIX* out) override;
    void UpdateEditorLabel() override;
    void Apply(void* unused) override;

    void SetEnabled(bool on);
    // Attenuation falls to a twentieth of the intensity at the range.
    void SetRange(float r);
    void SetType(int type);
    void SetDiffuse(float red, float green, float blue);
    void SetDiffuseAlpha(float a);

    bool IsOn() const { return enabled; }
    int GetLightType() const { return int(light.Type); }
    D3DXVECTOR3 GetDiffuseColor() const { return {light.Diffuse.r, light.Diffuse.g, light.Diffuse.b}; }
    float GetRange() const { return light.Range; }
    const D3DLIGHT8& GetLight() const { return light; }
    // The device light this light writes to, or -1 while it has none.
    int GetDeviceIndex() const { return deviceIndex; }
    // Equal for a node and its clones, different for any other.
    const void* GetCloneCounter() const { return cloneGroup.Id(); }
    // How many clones share this node's parts.
    int GetCloneSharers() const { return cloneGroup.Others(); }
    float* GetChannelFloat(int channel) override;

private:
    friend class LightList;
    // Sends the light to its device index while its scene's lights are on the device.
    void SendToDevice();
    bool OnDevice() const;

    EngineString name;
    bool enabled = true;
    D3DLIGHT8 light;
    int32_t deviceIndex = -1;
    ShareGroup cloneGroup;
};
