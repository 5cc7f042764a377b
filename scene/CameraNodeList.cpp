/*
 * Implements the lookups on top of Registry. Name search ignores case, clones are grouped by their
 * shared clone counter, and the nearest node comes from a linear scan of local positions.
 */
#include "scene/CameraNodeList.h"

#include <algorithm>

#include "core/EngineString.h"
#include "core/Math.h"
#include "scene/CameraNode.h"

CameraNodeList* g_CameraNodeList = nullptr;

void CameraNodeList::DeleteAll() { nodes.DeleteAll(); }

CameraNode* CameraNodeList::FindByName(const char* name) const
{
    if (!name) return nullptr;
    return nodes.FindFirst([name](const CameraNode& node) { return EqualsNoCase(node.GetName(), name); });
}

void CameraNodeList::CollectClones(const CameraNode* node, std::vector<RenderObject*>& out, bool includeSelf) const
{
    nodes.CollectClones(node, out, includeSelf, [](const CameraNode& n) { return n.GetCloneCounter(); });
}

CameraNode* CameraNodeList::FindNearest(const D3DXVECTOR3& point) const
{
    CameraNode* best = nullptr;
    float bestDistance = 0;
    for (CameraNode* node : nodes.GetAll()) {
        const float d = VectorLength(node->GetPositionValue(false) - point);
        // The first node seeds best, so the initial 0 is never compared, and strict < keeps the
        // earlier node on ties.
        if (!best || d < bestDistance) {
            best = node;
            bestDistance = d;
        }
    }
    return best;
}
