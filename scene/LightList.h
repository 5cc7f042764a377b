// LightList: the registry of live lights. It switches the device lights to
// the enabled lights of a scene each time that scene is drawn or becomes the
// active one, numbering them 0, 1, 2 ... in registration order up to the
// device's limit; each light keeps the number it was given, so its own later
// changes reach the right device light.
#pragma once

#include <vector>

#include "core/Registry.h"

class LightKV;
class Scene;

class LightList {
public:
    LightList() = default;
    ~LightList() { DeleteAll(); }
    LightList(const LightList&) = delete;
    LightList& operator=(const LightList&) = delete;

    void Add(LightKV* light) { lights.Add(light); }
    void Remove(LightKV* light) { lights.Remove(light); }
    // Deletes every registered light once; they do not unregister meanwhile.
    void DeleteAll();
    bool IsClearing() const { return lights.IsClearing(); }

    int CountInScene(const Scene* scene) const;
    int CountEnabledInScene(const Scene* scene) const;
    // The n-th registered light of the scene, or null.
    LightKV* GetInScene(const Scene* scene, int n) const;
    LightKV* FindByName(const char* name) const;
    void CollectClones(const LightKV* light, std::vector<LightKV*>& out, bool includeSelf) const;
    int GetCount() const { return lights.GetCount(); }

    // Every device light off, then the scene's enabled lights on and its
    // ambient colour set; a null scene leaves every light off.
    void ApplyScene(Scene* scene);
    // Device states were reset: the lights on the device go back.
    void OnResetDevice();
    void DisableAndClear();
    // The scene whose lights are on the device, or null.
    Scene* GetAppliedScene() const { return appliedScene; }
    // A scene that goes away stops being the applied one.
    void ForgetScene(const Scene* scene);
    // A light that is switched on without a device light takes the next free one.
    int TakeDeviceIndex();

private:
    Registry<LightKV> lights;
    Scene* appliedScene = nullptr;
    int appliedCount = 0;
};

extern LightList* g_LightList;
