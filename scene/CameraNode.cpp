/*
 * Constructs, clones and tears down camera nodes, keeping each one registered with the global
 * camera-node list while it lives. A new node starts a fresh clone group. A clone joins its
 * source's group and takes the lowest clone index that the group's other members leave free.
 * Rendering refreshes a dirty world matrix and, when the node is visible, has the scene host draw
 * its icon.
 */
#include "scene/CameraNode.h"

#include <cstdio>

#include "core/Math.h"
#include "core/Messages.h"
#include "scene/CameraNodeList.h"
#include "scene/SceneHost.h"

CameraNode::CameraNode(Scene* scene_, const D3DXVECTOR3& position_, const D3DXQUATERNION& orientation_, float fov_,
                       const char* name_)
    : PlacedObject(scene_, kTypeCameraNode, position_, orientation_), name(name_), fov(fov_)
{
    SetUpdatesEffectOnly();
    cloneGroup = ShareGroup::Make();
    if (g_CameraNodeList) g_CameraNodeList->Add(this);
}

CameraNode::CameraNode(const CameraNode& source)
    : PlacedObject(source.scene, kTypeCameraNode, source.position, source.orientation)
{
    SetUpdatesEffectOnly();
    CloneBaseFrom(source);
    fov = source.fov;
    name = source.name;
    cloneGroup = source.cloneGroup;
    // This runs before Add, so the clone's own entry is not among those collected.
    cloneIndex = LowestFreeCloneIndex();
    if (g_CameraNodeList) g_CameraNodeList->Add(this);
}

CameraNode::~CameraNode()
{
    if (g_CameraNodeList) g_CameraNodeList->Remove(this);
    cloneGroup.Leave();
}

int32_t CameraNode::LowestFreeCloneIndex() const
{
    ScratchVector<RenderObject*> clones;
    if (g_CameraNodeList) g_CameraNodeList->CollectClones(this, *clones, false);
    return LowestFreeCloneIndexOf(*clones);
}

void CameraNode::Render(uint32_t)
{
    if (dirty) UpdateWorldMatrix(nullptr);
    if (visible && g_SceneHost) g_SceneHost->DrawCameraIcon(this);
}

void CameraNode::UpdateEditorLabel()
{
    char title[300];
    std::snprintf(title, sizeof title, "%s (Camera)", name.c_str());
    SetMainWindowTitle(title);
}
