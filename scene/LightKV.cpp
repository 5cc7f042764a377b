/*
 * A scene light that registers itself with g_LightList and copies its D3DLIGHT8 into the device
 * light slot that list gives it, but only while its own scene is the applied one (OnDevice). An
 * enabled light takes a slot at construction when its scene is applied; otherwise ApplyScene
 * assigns one later. Setters edit the light struct and then push it through SendToDevice, and
 * UpdateWorldMatrix refreshes direction or position from the world matrix before pushing.
 */
#include "scene/LightKV.h"

#include <cstdio>

#include "core/Math.h"
#include "core/Messages.h"
#include "scene/LightList.h"
#include "scene/Scene.h"
#include "scene/SceneDevice.h"
#include "scene/SceneHost.h"

LightKV::LightKV(Scene* scene_, const char* name_, int type, const D3DXVECTOR3& position_,
                 const D3DXQUATERNION& orientation_, const D3DXVECTOR3& diffuse, bool enabled_)
    : PlacedObject(scene_, kTypeLight, position_, orientation_), name(name_), enabled(enabled_)
{
    SetUpdatesEffectOnly();
    light.Type = type == 1 ? D3DLIGHT_POINT : D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {diffuse.x, diffuse.y, diffuse.z, 1.0f};
    light.Position = position_;
    // The direction is the local +z axis turned by the orientation.
    light.Direction = RotateVectorByQuaternion({0, 0, 1}, orientation_);
    // A new group that only clones of this light share, because the copy constructor copies it;
    // GetCloneCounter compares these groups.
    cloneGroup = ShareGroup::Make();
    // Sets the attenuation as well; deviceIndex is still -1 here, so nothing reaches the device
    // yet.
    SetRange(500.0f);
    if (g_LightList) {
        if (enabled && OnDevice()) {
            deviceIndex = g_LightList->TakeDeviceIndex();
            SendToDevice();
            // TakeDeviceIndex gives -1 once the device's light limit is used up, and the light
            // then stays dark on the device.
            if (deviceIndex >= 0) SceneDeviceLightEnable(DWORD(deviceIndex), true);
        }
        g_LightList->Add(this);
    }
}

LightKV::LightKV(const LightKV& source) : PlacedObject(source.scene, kTypeLight, source.position, source.orientation)
{
    SetUpdatesEffectOnly();
    CloneBaseFrom(source);
    name = source.name;
    enabled = source.enabled;
    light = source.light;
    cloneGroup = source.cloneGroup;
    if (g_LightList) {
        ScratchVector<LightKV*> clones;
        // Only the other clones (false) are gathered, and before this light is added, so its own
        // index is not counted as taken.
        g_LightList->CollectClones(this, *clones, false);
        cloneIndex = LowestFreeCloneIndexOf(*clones);
        if (enabled && OnDevice()) {
            deviceIndex = g_LightList->TakeDeviceIndex();
            SendToDevice();
            if (deviceIndex >= 0) SceneDeviceLightEnable(DWORD(deviceIndex), true);
        }
        g_LightList->Add(this);
    }
}

LightKV::~LightKV()
{
    cloneGroup.Leave();
    // While the list is deleting every light, this destructor touches neither the device nor the
    // registry.
    if (g_LightList && !g_LightList->IsClearing()) {
        // A light that goes leaves no device light shining for it.
        if (OnDevice() && deviceIndex >= 0) SceneDeviceLightEnable(DWORD(deviceIndex), false);
        g_LightList->Remove(this);
    }
}

bool LightKV::OnDevice() const { return g_LightList && scene && g_LightList->GetAppliedScene() == scene; }

void LightKV::SendToDevice()
{
    if (deviceIndex >= 0 && OnDevice()) SceneDeviceSetLight(DWORD(deviceIndex), light);
}

void LightKV::Render(uint32_t)
{
    if (dirty) UpdateWorldMatrix(nullptr);
    if (visible && g_SceneHost) g_SceneHost->DrawLightIcon(this);
}

void LightKV::UpdateWorldMatrix(D3DXMATRIX* out)
{
    if (!FinishPlacedMatrix(out)) return;
    if (light.Type == D3DLIGHT_DIRECTIONAL) {
        light.Direction = RotateVectorByQuaternion({0, 0, 1}, QuaternionFromMatrix(world));
        // The scene keeps the directional light's direction in its settings, where the
        // specular-map pass reads it.
        if (scene) scene->GetSettings()->lightDirection = light.Direction;
        if (g_SceneHost) g_SceneHost->InvalidateProjectors();
    } else {
        light.Position = MatrixGetTranslation(world);
    }
    SendToDevice();
}

void LightKV::UpdateEditorLabel()
{
    char title[300];
    std::snprintf(title, sizeof title, "%s (Light)", name.c_str());
    SetMainWindowTitle(title);
}

void LightKV::Apply(void*) { SendToDevice(); }

void LightKV::SetEnabled(bool on)
{
    enabled = on;
    if (!OnDevice()) return;
    // Switching on without a slot takes the next one. Switching off keeps the slot and only
    // disables it, so the index stays reserved until the next ApplyScene.
    if (on && deviceIndex < 0) {
        deviceIndex = g_LightList->TakeDeviceIndex();
        SendToDevice();
    }
    if (deviceIndex >= 0) SceneDeviceLightEnable(DWORD(deviceIndex), on);
}

void LightKV::SetRange(float r)
{
    light.Range = r;
    light.Attenuation0 = 1.0f;
    light.Attenuation1 = 0.0f;
    // At distance r the factor is 1/(1 + 0.95/(0.05·r²)·r²) = 1/(1 + 19) = 1/20. For r = 500 the
    // quadratic term is 0.95/12500 = 0.000076.
    light.Attenuation2 = 0.95f / (r * r * 0.05f);
    SendToDevice();
}

void LightKV::SetType(int type)
{
    light.Type = D3DLIGHTTYPE(type);
    SendToDevice();
}

void LightKV::SetDiffuse(float red, float green, float blue)
{
    light.Diffuse.r = red;
    light.Diffuse.g = green;
    light.Diffuse.b = blue;
    SendToDevice();
}

void LightKV::SetDiffuseAlpha(float a)
{
    light.Diffuse.a = a;
    SendToDevice();
}

float* LightKV::GetChannelFloat(int channel)
{
    // Writes through these pointers skip SendToDevice; the device sees them at the next send, for
    // example from UpdateWorldMatrix or Apply.
    if (channel == 10) return &light.Diffuse.r;
    if (channel == 11) return &light.Diffuse.g;
    if (channel == 12) return &light.Diffuse.b;
    if (channel == 21) return &light.Range;
    return PlacedObject::GetChannelFloat(channel);
}
