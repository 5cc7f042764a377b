// SceneDevice: every device call the scene graph makes, in one place: the
// camera's transforms, a scene's environment (ambient, fog, sky box), the
// stencil shadow passes and the lights. States go through the render-state
// cache; lights go to the device directly, as the light list expects.
// Without a device (tools, tests of the graph alone) every call does nothing.
#pragma once

#include <cstdint>

#include "core/MathTypes.h"
#include "platform/D3DTypes.h"
#include "platform/WinTypes.h"

class Scene;
class RenderTexture;
class CubeTexture;
struct FogSettings;

void SceneDeviceSetCameraTransforms(const D3DXMATRIX& view, const D3DXMATRIX& projection);
void SceneDeviceSetAmbient(D3DCOLOR colour);
// Null turns fog off.
void SceneDeviceSetFog(const FogSettings* fog);
void SceneDeviceDrawSkybox(Scene* scene);
// After the host's 3-D part: fog off, diffuse colour from the material,
// texture stages 0 to 2 unbound.
void SceneDeviceFinishSceneDraw();
// Z test on with LESSEQUAL, as projectors need it.
void SceneDeviceSetDepthTestLessEqual();

// The stencil shadow path: clear the stencil alone, draw the volumes without
// texture, then draw lit only where the stencil stayed 0.
void SceneDeviceClearStencil();
void SceneDeviceBeginShadowVolumes();
void SceneDeviceBeginStencilLit();
void SceneDeviceEndStencilLit();

// Device lights, by device index.
void SceneDeviceSetLight(DWORD index, const D3DLIGHT8& light);
void SceneDeviceLightEnable(DWORD index, bool on);
// How many light indices the device takes; scenes never address more.
DWORD SceneDeviceMaxLights();

// The environment textures a scene owns.
void SceneDeviceDeleteTexture(RenderTexture* texture);
void SceneDeviceDeleteCubeTexture(CubeTexture* texture);
