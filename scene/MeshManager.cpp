#include "scene/MeshManager.h"

#include <algorithm>

#include "core/FileNames.h"
#include "scene/MeshKV.h"

MeshManager* g_MeshManager = nullptr;

MeshManager::MeshManager() = default;

MeshManager::~MeshManager()
{
    clearing = true;
    // Entries are nulled before the delete, and an owner that deletes a
    // registered node nulls that node's entry, so each dies once.
    for (size_t i = 0; i < meshes.size(); ++i) {
        MeshKV* mesh = meshes[i];
        meshes[i] = nullptr;
        delete mesh;
    }
    clearing = false;
    meshes.clear();
    projectors.clear();
}

void MeshManager::Add(MeshKV* mesh) { meshes.push_back(mesh); }

void MeshManager::Remove(MeshKV* mesh)
{
    auto it = std::find(meshes.begin(), meshes.end(), mesh);
    if (it == meshes.end()) return;
    if (clearing)
        *it = nullptr;
    else
        meshes.erase(it);
}

MeshKV* MeshManager::FindByFileName(const char* name) const
{
    if (!name || !*name) return nullptr;
    char part[260];
    GetFileNamePart(part, name);
    if (!*part) return nullptr;
    for (MeshKV* m : meshes)
        if (m && m->GetAssetName().IsNamed(part)) return m;
    return nullptr;
}

void MeshManager::CollectClones(const MeshKV* mesh, std::vector<MeshKV*>& out, bool includeSelf) const
{
    if (includeSelf) out.push_back(const_cast<MeshKV*>(mesh));
    for (MeshKV* m : meshes)
        if (m && m != mesh && m->GetCloneCounter() == mesh->GetCloneCounter()) out.push_back(m);
}

void MeshManager::RemoveProjector(MeshProjector* projector)
{
    auto it = std::find(projectors.begin(), projectors.end(), projector);
    if (it != projectors.end()) projectors.erase(it);
}

void MeshManager::OnLostDevice()
{
    for (MeshKV* m : meshes)
        if (m) m->OnLostDevice();
}

void MeshManager::OnResetDevice()
{
    for (MeshKV* m : meshes)
        if (m) m->OnResetDevice();
}
