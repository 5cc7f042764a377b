#include "scene/CameraNode.h"

#include <cstdio>

#include "core/Math.h"
#include "core/Utilities.h"
#include "scene/CameraNodeRegistry.h"
#include "scene/SceneHost.h"

CameraNode::CameraNode(Scene* scene_, const D3DXVECTOR3& position_, const D3DXQUATERNION& orientation_, float fov_,
                       const char* name_)
    : RenderObject(scene_, kTypeCameraNode), position(position_), orientation(orientation_), name(name_), fov(fov_)
{
    cloneCounter = NewCloneCounter();
    if (g_CameraNodeList) g_CameraNodeList->Add(this);
}

CameraNode::CameraNode(const CameraNode& source) : RenderObject(source.scene, kTypeCameraNode)
{
    // The copy takes the un-animated values.
    if (source.effect && g_EffectOps.restoreTargets) g_EffectOps.restoreTargets(source.effect);
    CopyFrom(source);
    position = source.position;
    orientation = source.orientation;
    fov = source.fov;
    name = source.name;
    cloneCounter = source.cloneCounter;
    ShareCloneCounter(cloneCounter);
    cloneIndex = LowestFreeCloneIndex();
    if (g_CameraNodeList) g_CameraNodeList->Add(this);
}

CameraNode::~CameraNode()
{
    if (g_CameraNodeList) g_CameraNodeList->Remove(this);
    ReleaseCloneCounter(cloneCounter);
}

int32_t CameraNode::LowestFreeCloneIndex() const
{
    std::vector<RenderObject*> clones;
    if (g_CameraNodeList) g_CameraNodeList->CollectClones(this, clones, false);
    return ::LowestFreeCloneIndex(clones);
}

void CameraNode::Render(uint32_t)
{
    if (dirty) UpdateWorldMatrix(nullptr);
    if (visible && g_SceneHost) g_SceneHost->DrawCameraIcon(this);
}

D3DXVECTOR3* CameraNode::GetPosition(D3DXVECTOR3* out, bool worldSpace) const
{
    *out = worldSpace ? MatrixGetTranslation(world) : position;
    return out;
}

D3DXQUATERNION* CameraNode::GetOrientation(D3DXQUATERNION* out, bool worldSpace) const
{
    *out = worldSpace ? QuaternionFromMatrix(world) : orientation;
    return out;
}

void CameraNode::UpdateWorldMatrix(D3DXMATRIX* out)
{
    FinishWorldMatrix(MatrixFromPositionOrientation(&position, &orientation), out);
}

void CameraNode::UpdateEditorLabel()
{
    char title[300];
    std::snprintf(title, sizeof title, "%s (Camera)", name.c_str());
    SetMainWindowTitle(title);
}
