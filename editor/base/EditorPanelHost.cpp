/*
 * Gives the point distance along the current camera's rotated +z, with the camera's orientation;
 * with no camera, (0,0,distance) and the identity orientation.
 */
#include "editor/base/EditorPanelHost.h"

#include "core/Math.h"
#include "scene/CameraKV.h"

void EditorPanelHost::AheadOfCamera(float distance, D3DXVECTOR3& position, D3DXQUATERNION& orientation)
{
    position = {0, 0, distance};
    orientation = {0, 0, 0, 1};
    if (CameraKV* camera = g_CurrentCamera) {
        orientation = camera->GetOrientation();
        position = camera->GetPosition() + RotateVectorByQuaternion({0, 0, distance}, orientation);
    }
}
