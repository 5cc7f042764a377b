#include "scene/SceneDevice.h"

// The renderer's state cache and device are not part of this build yet; the
// scene graph runs without a device until they are.

void SceneDeviceSetCameraTransforms(const D3DXMATRIX&, const D3DXMATRIX&) {}
void SceneDeviceSetAmbient(D3DCOLOR) {}
void SceneDeviceSetFog(const FogSettings*) {}
void SceneDeviceDrawSkybox(Scene*) {}
void SceneDeviceSetDepthTestLessEqual() {}
void SceneDeviceFinishSceneDraw() {}
void SceneDeviceClearStencil() {}
void SceneDeviceBeginShadowVolumes() {}
void SceneDeviceBeginStencilLit() {}
void SceneDeviceEndStencilLit() {}
void SceneDeviceSetLight(DWORD, const D3DLIGHT8&) {}
void SceneDeviceLightEnable(DWORD, bool) {}
DWORD SceneDeviceMaxLights() { return 16; }
void SceneDeviceDeleteTexture(RenderTexture*) {}
void SceneDeviceDeleteCubeTexture(CubeTexture*) {}
