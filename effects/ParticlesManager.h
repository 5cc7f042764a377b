// ParticlesManager: the registry of every live particle system. A second load
// of a file finds the loaded system here and becomes its clone; the members
// of a clone group are collected here; device loss and reset reach every
// system through it. It owns nothing until it is destroyed, when it deletes
// the systems still registered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Registry.h"

class Particles;

class ParticlesManager {
public:
    ParticlesManager() = default;
    ~ParticlesManager();
    ParticlesManager(const ParticlesManager&) = delete;
    ParticlesManager& operator=(const ParticlesManager&) = delete;

    // The first system whose file-name part equals that of name, any case.
    Particles* Find(const char* name) const;
    void Add(Particles* node) { nodes.Add(node); }
    void Remove(Particles* node) { nodes.Remove(node); }
    // node first when asked, then every other member of its clone group in
    // registration order.
    void CollectClones(const Particles* node, std::vector<Particles*>& out, bool includeSelf) const;
    // Device-reset order: release before the device reset, recreate after.
    void OnLostDevice();
    void OnResetDevice();

    bool IsClearing() const { return nodes.IsClearing(); }
    int GetCount() const { return nodes.GetCount(); }
    Particles* Get(int i) const { return nodes.GetAll()[size_t(i)]; }

private:
    Registry<Particles> nodes;
};

extern ParticlesManager* g_ParticlesManager;
