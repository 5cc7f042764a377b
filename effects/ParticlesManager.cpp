/*
 * Keeps the registry of live particle systems. A second load of a file finds the registered system
 * by file-name part and becomes its clone. Clone-group members are collected by their shared group
 * pointer, and device loss and reset pass to every registered node. The destructor deletes any
 * nodes still registered.
 */
#include "effects/ParticlesManager.h"

#include "core/Utilities.h"
#include "effects/Particles.h"

ParticlesManager* g_ParticlesManager = nullptr;

ParticlesManager::~ParticlesManager() { nodes.DeleteAll(); }

Particles* ParticlesManager::Find(const char* name) const
{
    if (!name) return nullptr;
    char part[kPathBufferSize] = {};
    GetFileNamePart(part, name);
    return nodes.FindFirst([&part](const Particles& node) { return node.GetAssetName().IsNamed(part); });
}

void ParticlesManager::CollectClones(const Particles* node, std::vector<Particles*>& out, bool includeSelf) const
{
    if (!node) return;
    // A system of no clone group has no clones.
    if (!node->GetGroup()) {
        if (includeSelf) out.push_back(const_cast<Particles*>(node));
        return;
    }
    nodes.CollectClones(node, out, includeSelf, [](const Particles& p) { return p.GetGroup(); });
}

void ParticlesManager::OnLostDevice()
{
    for (Particles* node : nodes.GetAll()) node->OnLostDevice();
}

void ParticlesManager::OnResetDevice()
{
    for (Particles* node : nodes.GetAll()) node->OnResetDevice();
}
