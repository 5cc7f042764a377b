/*
 * A registry of live lights that also hands out the device's light slots. ApplyScene clears every
 * light's slot and switches the device lights off. It then numbers the applied scene's enabled
 * lights 0, 1, 2 ... in registry order through TakeDeviceIndex. Lights switched on later draw from
 * the same counter, which resets only at the next ApplyScene.
 */
#include "scene/LightList.h"

#include <algorithm>

#include "core/EngineString.h"
#include "scene/LightKV.h"
#include "scene/Scene.h"
#include "scene/SceneDevice.h"

LightList* g_LightList = nullptr;

namespace {
// Direct3D's fixed-function pipeline numbers at least this many lights;
// ApplyScene always switches them all off first.
constexpr DWORD kSwitchedOffLights = 16;
}  // namespace

void LightList::DeleteAll()
{
    lights.DeleteAll();
    // After deleting, no scene counts as applied, so OnDevice is false for any new light until
    // ApplyScene runs.
    appliedScene = nullptr;
}

int LightList::CountInScene(const Scene* scene) const
{
    return int(std::count_if(lights.GetAll().begin(), lights.GetAll().end(),
                             [scene](const LightKV* l) { return l->GetScene() == scene; }));
}

int LightList::CountEnabledInScene(const Scene* scene) const
{
    return int(std::count_if(lights.GetAll().begin(), lights.GetAll().end(),
                             [scene](const LightKV* l) { return l->GetScene() == scene && l->IsOn(); }));
}

LightKV* LightList::GetInScene(const Scene* scene, int n) const
{
    // n counts down only on this scene's lights, so n = 0 returns the scene's first light.
    for (LightKV* light : lights.GetAll())
        if (light->GetScene() == scene && n-- == 0) return light;
    return nullptr;
}

LightKV* LightList::FindByName(const char* name) const
{
    if (!name) return nullptr;
    // Case-insensitive; the first registered match wins.
    return lights.FindFirst([name](const LightKV& light) { return EqualsNoCase(light.GetName(), name); });
}

void LightList::CollectClones(const LightKV* light, std::vector<LightKV*>& out, bool includeSelf) const
{
    lights.CollectClones(light, out, includeSelf, [](const LightKV& l) { return l.GetCloneCounter(); });
}

void LightList::ApplyScene(Scene* scene)
{
    const DWORD maxLights = SceneDeviceMaxLights();
    // With a device limit of 8 this still switches off slots 0..15; a larger limit switches off
    // that many slots.
    for (DWORD i = 0; i < std::max(kSwitchedOffLights, maxLights); ++i) SceneDeviceLightEnable(i, false);
    appliedScene = scene;
    appliedCount = 0;
    // Lights of other scenes lose their slots too, so their setters stop writing to the device.
    for (LightKV* light : lights.GetAll()) light->deviceIndex = -1;
    if (!scene) return;
    for (LightKV* light : lights.GetAll()) {
        if (light->GetScene() != scene || !light->IsOn()) continue;
        // Lights beyond what the device takes stay off.
        const int index = TakeDeviceIndex();
        if (index < 0) break;
        light->deviceIndex = index;
        SceneDeviceSetLight(DWORD(index), light->GetLight());
        SceneDeviceLightEnable(DWORD(index), true);
    }
    SceneDeviceSetAmbient(scene->GetSettings()->ambientColor);
}

int LightList::TakeDeviceIndex()
{
    // Slots freed by deleted or disabled lights are not reused, because the count only grows until
    // ApplyScene resets it.
    if (DWORD(appliedCount) >= SceneDeviceMaxLights()) return -1;
    return appliedCount++;
}

void LightList::OnResetDevice()
{
    if (appliedScene) ApplyScene(appliedScene);
}

void LightList::DisableAndClear()
{
    // Switches off as many slots as there are registered lights, counted before the clear.
    for (int i = 0; i < lights.GetCount(); ++i) SceneDeviceLightEnable(DWORD(i), false);
    lights.Clear();
    appliedScene = nullptr;
}

void LightList::ForgetScene(const Scene* scene)
{
    if (appliedScene == scene) appliedScene = nullptr;
}
