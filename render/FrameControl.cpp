/*
 * Drives one Direct3D 8 device through the frame: clears, scene begin and end, present, the
 * cooperative-level check, device reset and screenshots. Before each of these touches the frame it
 * draws the quads the render-state cache is holding, so batched 2-D drawing lands in the frame it
 * belongs to. A reset runs the owners' lost handlers and the shader manager's, resets the device,
 * restores the stored parameters, 2-D projection, mouse clamp, render-state defaults and lights,
 * then runs the owners' reset handlers. The constructor wires the renderer's own managers; the
 * shell adds the others through SetDeviceOwner and SetResetHooks.
 */
#include "render/FrameControl.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/ImageFile.h"
#include "render/CubeTextureManager.h"
#include "render/EnvMapRenderer.h"
#include "render/MovieManager.h"
#include "render/Render2D.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "render/TextureEffectsManager.h"

FrameControl* g_FrameControl = nullptr;

FrameControl::FrameControl(IDirect3DDevice8* device_) : device(device_)
{
    // Each handler tests its global when it runs, not when it is set, so a manager created after
    // this object is still reached and an absent one is skipped.
    ownerLost[kTextureEffects] = [] {
        if (g_TextureEffectsManager) g_TextureEffectsManager->OnLostDevice();
    };
    ownerReset[kTextureEffects] = [] {
        if (g_TextureEffectsManager) g_TextureEffectsManager->OnResetDevice();
    };
    ownerLost[kCubeTextures] = [] {
        if (g_CubeTextureManager) g_CubeTextureManager->OnLostDevice();
    };
    ownerReset[kCubeTextures] = [] {
        if (g_CubeTextureManager) g_CubeTextureManager->OnResetDevice();
    };
    ownerLost[kMovies] = [] {
        if (g_MovieManager) g_MovieManager->OnLostDevice();
    };
    ownerReset[kMovies] = [] {
        if (g_MovieManager) g_MovieManager->OnResetDevice();
    };
    ownerLost[kEnvMap] = [] {
        if (g_EnvMapRenderer) g_EnvMapRenderer->OnLostDevice();
    };
    ownerReset[kEnvMap] = [] {
        if (g_EnvMapRenderer) g_EnvMapRenderer->OnResetDevice();
    };
}

void FrameControl::SetDeviceOwner(DeviceOwner owner, std::function<void()> onLost, std::function<void()> onReset)
{
    // An owner outside the enum range is ignored and no handler changes.
    if (owner < 0 || owner >= kDeviceOwnerCount) return;
    ownerLost[owner] = std::move(onLost);
    ownerReset[owner] = std::move(onReset);
}

void FrameControl::Clear() { ClearColor(0xff000000u); }

namespace {
// What the 2-D renderer holds back belongs to the frame before a clear,
// the end of the scene, the present and a screenshot.
void DrawHeldQuads()
{
    if (g_RenderStateCache) g_RenderStateCache->DrawHeldQuads();
}
}  // namespace

void FrameControl::ClearColor(D3DCOLOR colour)
{
    DrawHeldQuads();
    if (device) device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
}

// Packs the bytes as opaque ARGB: r 0x12, g 0x34, b 0x56 give 0xff000000 + 0x120000 + 0x3400 +
// 0x56 = 0xff123456.
void FrameControl::ClearRGB(BYTE r, BYTE g, BYTE b) { ClearColor(0xff000000u + r * 65536u + g * 256u + b); }

bool FrameControl::BeginScene() { return device && SUCCEEDED(device->BeginScene()); }

void FrameControl::EndScene()
{
    DrawHeldQuads();
    if (device) device->EndScene();
}

void FrameControl::Present()
{
    if (!device) return;
    DrawHeldQuads();
    // A driver internal error from Present leads to a reset with the shell's parameters when it
    // supplies them, otherwise the device's current ones.
    if (device->Present() == D3DERR_DRIVERINTERNALERROR)
        ResetDevice(resetHooks.presentParameters ? resetHooks.presentParameters() : device->GetPresentParameters());
}

void FrameControl::CheckDevice()
{
    if (!device) return;
    const HRESULT hr = device->TestCooperativeLevel();
    if (hr == D3DERR_DEVICENOTRESET) {
        ResetDevice(resetHooks.presentParameters ? resetHooks.presentParameters() : device->GetPresentParameters());
    } else if (hr == D3DERR_DEVICELOST) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (device->TestCooperativeLevel() == D3DERR_DEVICENOTRESET)
            ResetDevice(resetHooks.presentParameters ? resetHooks.presentParameters() : device->GetPresentParameters());
    }
}

HRESULT FrameControl::ResetDevice(const D3DPRESENT_PARAMETERS& pp)
{
    if (!device) return E_FAIL;
    DrawHeldQuads();
    // Every owner gives up its device resources before Reset, in enum order, and the shaders after
    // them.
    for (int i = 0; i < kDeviceOwnerCount; ++i)
        if (ownerLost[i]) ownerLost[i]();
    if (g_ShaderManager) g_ShaderManager->OnLostDevice();

    const HRESULT hr = device->Reset(pp);
    // On failure nothing after this point runs: owners stay in their lost state and the caller
    // gets the error code.
    if (FAILED(hr)) return hr;

    // The parameters are stored only after a successful Reset, so the kept copy matches the
    // device.
    if (resetHooks.storePresentParameters) resetHooks.storePresentParameters(pp);
    if (g_Render2D) g_Render2D->SetProjectionRect({0, 0, int(pp.BackBufferWidth), int(pp.BackBufferHeight)});
    if (resetHooks.mouseClampSize) resetHooks.mouseClampSize(int(pp.BackBufferWidth), int(pp.BackBufferHeight));
    // Defaults and lights are restored before the owners' reset handlers, so those handlers start
    // from the device's default state.
    if (g_RenderStateCache) g_RenderStateCache->SetDefaults();
    if (resetHooks.resetLights) resetHooks.resetLights();

    for (int i = 0; i < kDeviceOwnerCount; ++i)
        if (ownerReset[i]) ownerReset[i]();
    if (g_ShaderManager) g_ShaderManager->OnResetDevice();
    return hr;
}

bool FrameControl::SaveScreenshot(const char* folder, const char* fileName, D3DXIMAGE_FILEFORMAT format)
{
    if (!device || !fileName) return false;
    char path[260];
    const char* f = folder ? folder : "";
    const size_t n = std::strlen(f);
    // A separator is added only for a non-empty folder not already ending in one: "shots" and
    // "a.png" give "shots\a.png", "shots/" gives "shots/a.png", and an empty folder gives "a.png".
    const bool separator = n > 0 && f[n - 1] != '\\' && f[n - 1] != '/';
    std::snprintf(path, sizeof(path), "%s%s%s", f, separator ? "\\" : "", fileName);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // The held quads are drawn first so the read-back includes them.
    DrawHeldQuads();
    if (!device->ReadBackBuffer(rgba, w, h)) return false;
    return SaveImageFile(path, format, rgba.data(), w, h);
}
