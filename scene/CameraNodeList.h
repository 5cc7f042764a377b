// CameraNodeList: the registry of live camera nodes, in registration order:
// finds them by name, groups clones, and deletes what is left at shutdown.
// It owns nothing while scenes live: their lists own the nodes.
#pragma once

#include <vector>

#include "core/MathTypes.h"
#include "core/Registry.h"

class CameraNode;
class RenderObject;

class CameraNodeList {
public:
    CameraNodeList() = default;
    ~CameraNodeList() { DeleteAll(); }
    CameraNodeList(const CameraNodeList&) = delete;
    CameraNodeList& operator=(const CameraNodeList&) = delete;

    void Add(CameraNode* node) { nodes.Add(node); }
    void Remove(CameraNode* node) { nodes.Remove(node); }
    CameraNode* FindByName(const char* name) const;
    void CollectClones(const CameraNode* node, std::vector<RenderObject*>& out, bool includeSelf) const;
    // By local position; the first wins on equal distances.
    CameraNode* FindNearest(const D3DXVECTOR3& point) const;
    // Each node once, however they unregister.
    void DeleteAll();
    int GetCount() const { return nodes.GetCount(); }

private:
    Registry<CameraNode> nodes;
};

extern CameraNodeList* g_CameraNodeList;
