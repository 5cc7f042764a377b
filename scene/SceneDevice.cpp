/*
 * Every function here reaches the device through the global render-state cache and returns at once
 * when that cache is null; lights alone go to the device the cache holds. The shadow functions
 * form one sequence per frame: clear the stencil, begin the volumes, begin the lit pass, end it.
 * The lit pass turns off depth writes and the end call turns them back on, so the two must be
 * paired.
 */
#include "scene/SceneDevice.h"

#include "render/CubeTexture.h"
#include "render/RenderStateCache.h"
#include "render/SkyBox.h"
#include "render/RenderTexture.h"
#include "scene/CameraKV.h"
#include "scene/Scene.h"

namespace {

// The device shows this many lights at once; a scene never numbers more.
constexpr DWORD kDeviceLights = 8;

RenderStateCache* Cache() { return g_RenderStateCache; }

// Null whenever the cache is null, so a check of Device() also covers the later Cache() calls.
IDirect3DDevice8* Device() { return g_RenderStateCache ? g_RenderStateCache->GetDevice() : nullptr; }

}  // namespace

void SceneDeviceSetCameraTransforms(const D3DXMATRIX& view, const D3DXMATRIX& projection)
{
    if (!Cache()) return;
    Cache()->SetViewTransform(&view);
    Cache()->SetProjectionTransform(&projection);
}

void SceneDeviceSetAmbient(D3DCOLOR colour)
{
    if (Cache()) Cache()->SetAmbient(colour);
}

void SceneDeviceSetFog(const FogSettings* fog)
{
    if (!Cache()) return;
    if (!fog) {
        Cache()->SetFogEnable(0);
        return;
    }
    Cache()->SetFogStart(fog->nearDistance);
    Cache()->SetFogEnd(fog->farDistance);
    Cache()->SetFogColor(fog->colour);
    Cache()->SetRangeFogEnable(fog->rangeFog != 0);
    Cache()->SetFogEnable(1);
}

void SceneDeviceDrawSkybox(Scene* scene)
{
    if (!Cache() || !scene || !scene->GetCamera()) return;
    const CameraKV* camera = scene->GetCamera();
    // The sky box is centred on the camera and sized from its far distance, so it moves with the
    // camera.
    Cache()->GetSkyBox().Draw(scene->GetSettings()->skyTextures, camera->GetPosition(), camera->GetFar());
}

void SceneDeviceFinishSceneDraw()
{
    if (!Cache()) return;
    Cache()->SetFogEnable(0);
    Cache()->SetDiffuseMaterialSource(D3DMCS_MATERIAL);
    for (DWORD stage = 0; stage < 3; ++stage) Cache()->SetTexture(stage, nullptr);
}

void SceneDeviceSetDepthTestLessEqual()
{
    if (!Cache()) return;
    Cache()->SetZEnable(1);
    Cache()->SetZFunc(D3DCMP_LESSEQUAL);
}

void SceneDeviceClearStencil()
{
    if (!Device()) return;
    // The quads the cache is holding are drawn before the clear, so they are not drawn against the
    // cleared stencil.
    Cache()->DrawHeldQuads();
    Device()->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
}

void SceneDeviceBeginShadowVolumes()
{
    if (!Cache()) return;
    Cache()->SetTexture(0, nullptr);
    Cache()->SetColorOp(0, D3DTOP_DISABLE);
    Cache()->SetAlphaOp(0, D3DTOP_DISABLE);
}

void SceneDeviceBeginStencilLit()
{
    if (!Cache()) return;
    // Lit only where no volume marked the stencil.
    Cache()->SetStencilEnable(1);
    Cache()->SetStencilRef(1);
    // The test passes when 1 is greater than the stored value: a pixel with stencil 0 passes, and
    // one at 1 or more fails.
    Cache()->SetStencilFunc(D3DCMP_GREATER);
    Cache()->SetStencilPass(D3DSTENCILOP_KEEP);
    // Depth writes stay off for the lit pass; SceneDeviceEndStencilLit turns them back on.
    Cache()->SetZWriteEnable(0);
}

void SceneDeviceEndStencilLit()
{
    if (!Cache()) return;
    Cache()->SetStencilEnable(0);
    Cache()->SetZWriteEnable(1);
}

void SceneDeviceSetLight(DWORD index, const D3DLIGHT8& light)
{
    if (Device()) Device()->SetLight(index, &light);
}

void SceneDeviceLightEnable(DWORD index, bool on)
{
    if (Device()) Device()->LightEnable(index, on ? 1 : 0);
}

DWORD SceneDeviceMaxLights() { return kDeviceLights; }

void SceneDeviceDeleteTexture(RenderTexture* texture) { delete texture; }

void SceneDeviceDeleteCubeTexture(CubeTexture* texture) { delete texture; }
