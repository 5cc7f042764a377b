/*
 * Implements the registry of mesh nodes. Name lookups, clone gathering and device-loss forwarding
 * all run over the Registry of MeshKV nodes. Projectors sit in a plain vector that the manager
 * only lists and never deletes.
 */
#include "scene/MeshManager.h"

#include <algorithm>

#include "core/FileNames.h"
#include "scene/MeshKV.h"

MeshManager* g_MeshManager = nullptr;

MeshManager::MeshManager() = default;

MeshManager::~MeshManager()
{
    meshes.DeleteAll();
    projectors.clear();
}

MeshKV* MeshManager::FindByFileName(const char* name) const
{
    // Null or empty names, and names whose file-name part comes out empty, find nothing.
    if (!name || !*name) return nullptr;
    char part[260];
    GetFileNamePart(part, name);
    if (!*part) return nullptr;
    return meshes.FindFirst([&part](const MeshKV& m) { return m.GetAssetName().IsNamed(part); });
}

void MeshManager::CollectClones(const MeshKV* mesh, std::vector<MeshKV*>& out, bool includeSelf) const
{
    meshes.CollectClones(mesh, out, includeSelf, [](const MeshKV& m) { return m.GetCloneCounter(); });
}

void MeshManager::RemoveProjector(MeshProjector* projector)
{
    auto it = std::find(projectors.begin(), projectors.end(), projector);
    if (it != projectors.end()) projectors.erase(it);
}

void MeshManager::OnLostDevice()
{
    for (MeshKV* m : meshes.GetAll()) m->OnLostDevice();
}

void MeshManager::OnResetDevice()
{
    for (MeshKV* m : meshes.GetAll()) m->OnResetDevice();
}
