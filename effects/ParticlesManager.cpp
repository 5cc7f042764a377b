#include "effects/ParticlesManager.h"

#include <algorithm>

#include "core/Utilities.h"
#include "effects/Particles.h"

ParticlesManager* g_ParticlesManager = nullptr;

ParticlesManager::~ParticlesManager()
{
    // The nodes must not unregister while the list is walked.
    clearing = 1;
    for (Particles*& node : nodes) {
        delete node;
        node = nullptr;
    }
    clearing = 0;
    nodes.clear();
}

Particles* ParticlesManager::Find(const char* name) const
{
    if (!name) return nullptr;
    char part[kPathBufferSize] = {};
    GetFileNamePart(part, name);
    for (Particles* node : nodes)
        if (node && node->GetAssetName().IsNamed(part)) return node;
    return nullptr;
}

void ParticlesManager::Remove(Particles* node)
{
    const auto it = std::find(nodes.begin(), nodes.end(), node);
    if (it != nodes.end()) nodes.erase(it);
}

void ParticlesManager::CollectClones(const Particles* node, std::vector<Particles*>& out, bool includeSelf) const
{
    if (!node) return;
    if (includeSelf) out.push_back(const_cast<Particles*>(node));
    if (!node->GetGroup()) return;
    for (Particles* other : nodes)
        if (other && other != node && other->GetGroup() == node->GetGroup()) out.push_back(other);
}

void ParticlesManager::OnLostDevice()
{
    for (Particles* node : nodes)
        if (node) node->OnLostDevice();
}

void ParticlesManager::OnResetDevice()
{
    for (Particles* node : nodes)
        if (node) node->OnResetDevice();
}
