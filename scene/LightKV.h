// LightKV: a named light (point or directional) placed in a scene,
// render-object kind 4. The light list switches the device lights to the
// enabled lights of the scene being drawn; a light's own changes (enable,
// range, colour, moves) reach the device light that list gave it, while its
// scene's lights are the ones on the device.
#pragma once

#include "core/EngineString.h"
#include "platform/D3DTypes.h"
#include "scene/RenderObject.h"

class LightKV : public RenderObject {
public:
    // type 1 makes a point light, anything else a directional one.
    LightKV(Scene* scene, const char* name, int type, const D3DXVECTOR3& position, const D3DXQUATERNION& orientation,
            const D3DXVECTOR3& diffuse, bool enabled);
    // A clone in the source's scene, with the lowest free clone index.
    LightKV(const LightKV& source);
    LightKV& operator=(const LightKV&) = delete;
    ~LightKV() override;

    void Render(uint32_t flags) override;
    void Update(float dt) override;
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
    void Apply(void* unused) override;
    bool Intersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, bool, D3DXVECTOR3* hit) override
    {
        return IntersectBounds(origin, direction, hit);
    }
    void GetBoundingBox(BoundingBox& out) const override { out = {{0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}}; }
    float GetBoundingRadius() const override { return 1.0f; }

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
    int32_t* GetCloneCounter() const { return cloneCounter; }

private:
    friend class LightList;
    // Sends the light to its device index while its scene's lights are on the device.
    void SendToDevice();
    bool OnDevice() const;

    EngineString name;
    bool enabled = true;
    D3DXVECTOR3 position;
    D3DXQUATERNION orientation{0, 0, 0, 1};
    D3DLIGHT8 light;
    int32_t deviceIndex = -1;
    int32_t* cloneCounter = nullptr;
};
