/*
 * Implements the camera-node list directly over a vector of pointers. Removal finds and erases one
 * entry, lookups and clone collection scan in list order, and DeleteAll deletes nodes from the
 * back until the vector is empty.
 */
#include "scene/CameraNodeRegistry.h"

#include <algorithm>

#include "core/EngineString.h"
#include "core/Math.h"
#include "scene/CameraNode.h"

CameraNodeList* g_CameraNodeList = nullptr;

void CameraNodeList::Remove(CameraNode* node)
{
    auto it = std::find(nodes.begin(), nodes.end(), node);
    if (it != nodes.end()) nodes.erase(it);
}

CameraNode* CameraNodeList::FindByName(const char* name) const
{
    // A null name matches nothing, so the loop falls through to null.
    for (CameraNode* node : nodes)
        if (name && EqualsNoCase(node->GetName(), name)) return node;
    return nullptr;
}

void CameraNodeList::CollectClones(const CameraNode* node, std::vector<RenderObject*>& out, bool includeSelf) const
{
    // With includeSelf the node itself comes first, then the others sharing its clone counter in
    // list order.
    if (includeSelf) out.push_back(const_cast<CameraNode*>(node));
    for (CameraNode* other : nodes)
        if (other != node && other->GetCloneCounter() == node->GetCloneCounter()) out.push_back(other);
}

CameraNode* CameraNodeList::FindNearest(const D3DXVECTOR3& point) const
{
    CameraNode* best = nullptr;
    float bestDistance = 0;
    for (CameraNode* node : nodes) {
        const float d = VectorLength(node->GetPositionValue(false) - point);
        if (!best || d < bestDistance) {
            best = node;
            bestDistance = d;
        }
    }
    return best;
}

void CameraNodeList::DeleteAll()
{
    // Each destructor unregisters the node; deleting from the back keeps
    // every other entry in place.
    while (!nodes.empty()) {
        CameraNode* node = nodes.back();
        delete node;
        // The entry is popped only when the destructor left it in place, so a node that
        // unregistered itself is not popped twice.
        if (!nodes.empty() && nodes.back() == node) nodes.pop_back();
    }
}
