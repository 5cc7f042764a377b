// MeshManager: the one registry of live mesh nodes (and of their projectors).
// A load by file name finds a node that already holds the file, so the new
// node becomes its clone; a node finds the others that share its data; the
// device-loss calls reach every node; shutdown deletes what is left.
#pragma once

#include <cstddef>
#include <vector>

#include "core/Registry.h"

class MeshKV;
class MeshProjector;

class MeshManager {
public:
    MeshManager();
    // Deletes every registered mesh once, in registration order.
    ~MeshManager();
    MeshManager(const MeshManager&) = delete;
    MeshManager& operator=(const MeshManager&) = delete;

    bool IsClearing() const { return meshes.IsClearing(); }
    void Add(MeshKV* mesh) { meshes.Add(mesh); }
    // While clearing, an owner deleting a registered node (a shadow volume)
    // clears its entry here, so the registry does not delete it again.
    void Remove(MeshKV* mesh) { meshes.Remove(mesh); }
    MeshKV* FindByFileName(const char* name) const;
    void CollectClones(const MeshKV* mesh, std::vector<MeshKV*>& out, bool includeSelf) const;
    int GetCount() const { return meshes.GetCount(); }
    MeshKV* GetAt(int i) const { return meshes.GetAll()[size_t(i)]; }

    void AddProjector(MeshProjector* projector) { projectors.push_back(projector); }
    void RemoveProjector(MeshProjector* projector);
    int GetProjectorCount() const { return int(projectors.size()); }
    MeshProjector* GetProjector(int i) const { return projectors[size_t(i)]; }

    void OnLostDevice();
    void OnResetDevice();

private:
    Registry<MeshKV> meshes;
    std::vector<MeshProjector*> projectors;
};

extern MeshManager* g_MeshManager;
