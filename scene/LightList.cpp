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

void LightList::Remove(LightKV* light)
{
    auto it = std::find(lights.begin(), lights.end(), light);
    if (it != lights.end()) lights.erase(it);
}

void LightList::DeleteAll()
{
    clearing = true;
    std::vector<LightKV*> list;
    list.swap(lights);
    for (LightKV* light : list) delete light;
    clearing = false;
    appliedScene = nullptr;
}

int LightList::CountInScene(const Scene* scene) const
{
    return int(
        std::count_if(lights.begin(), lights.end(), [scene](const LightKV* l) { return l->GetScene() == scene; }));
}

int LightList::CountEnabledInScene(const Scene* scene) const
{
    return int(std::count_if(lights.begin(), lights.end(),
                             [scene](const LightKV* l) { return l->GetScene() == scene && l->IsOn(); }));
}

LightKV* LightList::GetInScene(const Scene* scene, int n) const
{
    for (LightKV* light : lights)
        if (light->GetScene() == scene && n-- == 0) return light;
    return nullptr;
}

LightKV* LightList::FindByName(const char* name) const
{
    for (LightKV* light : lights)
        if (name && EqualsNoCase(light->GetName(), name)) return light;
    return nullptr;
}

void LightList::CollectClones(const LightKV* light, std::vector<LightKV*>& out, bool includeSelf) const
{
    if (includeSelf) out.push_back(const_cast<LightKV*>(light));
    for (LightKV* other : lights)
        if (other != light && other->GetCloneCounter() == light->GetCloneCounter()) out.push_back(other);
}

void LightList::ApplyScene(Scene* scene)
{
    const DWORD maxLights = SceneDeviceMaxLights();
    for (DWORD i = 0; i < std::max(kSwitchedOffLights, maxLights); ++i) SceneDeviceLightEnable(i, false);
    appliedScene = scene;
    appliedCount = 0;
    for (LightKV* light : lights) light->deviceIndex = -1;
    if (!scene) return;
    for (LightKV* light : lights) {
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
    if (DWORD(appliedCount) >= SceneDeviceMaxLights()) return -1;
    return appliedCount++;
}

void LightList::OnResetDevice()
{
    if (appliedScene) ApplyScene(appliedScene);
}

void LightList::DisableAndClear()
{
    for (size_t i = 0; i < lights.size(); ++i) SceneDeviceLightEnable(DWORD(i), false);
    lights.clear();
    appliedScene = nullptr;
}

void LightList::ForgetScene(const Scene* scene)
{
    if (appliedScene == scene) appliedScene = nullptr;
}
