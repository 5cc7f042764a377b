// FrameControl: runs the frame around the drawing on one device: clear,
// scene begin and end, present, the once-per-frame device check, the device
// reset in its fixed order (owners lost, reset, defaults, owners reset), and
// screenshots of the presented frame.
#pragma once

#include <functional>

#include "platform/D3DTypes.h"
#include "platform/GraphicsDevice.h"

class FrameControl {
public:
    // Owners of device resources, in the order their handlers run around a reset.
    enum DeviceOwner {
        kTextureEffects,
        kCubeTextures,
        kMovies,
        kMeshes,
        kParticles,
        kEnvMap,
        kDeviceOwnerCount,
    };
    // What a reset needs from above the renderer (window, input, lights);
    // the program shell fills these in.
    struct ResetHooks {
        std::function<D3DPRESENT_PARAMETERS()> presentParameters;
        std::function<void(const D3DPRESENT_PARAMETERS&)> storePresentParameters;
        std::function<void(int width, int height)> mouseClampSize;
        std::function<void()> resetLights;
    };

    explicit FrameControl(IDirect3DDevice8* device);
    FrameControl(const FrameControl&) = delete;
    FrameControl& operator=(const FrameControl&) = delete;

    // The renderer's own owners are reached directly; the shell sets the
    // handlers of the owners above it (meshes, particles), and tests may set any.
    void SetDeviceOwner(DeviceOwner owner, std::function<void()> onLost, std::function<void()> onReset);
    void SetResetHooks(ResetHooks hooks) { resetHooks = std::move(hooks); }

    void Clear();
    void ClearColor(D3DCOLOR colour);
    void ClearRGB(BYTE r, BYTE g, BYTE b);
    bool BeginScene();
    void EndScene();
    void Present();
    // Once per frame: a device found not reset is reset; one still lost is
    // waited on for 500 ms, then left to the next frame's check so the window
    // keeps receiving the messages that end the loss.
    void CheckDevice();
    // Also fits the 2-D projection (g_Render2D) to the new back buffer.
    HRESULT ResetDevice(const D3DPRESENT_PARAMETERS& pp);
    // False when the frame could not be read or the file not written; the
    // main loop goes on either way, a screenshot is never worth stopping for.
    bool SaveScreenshot(const char* folder, const char* fileName, D3DXIMAGE_FILEFORMAT format);

private:
    IDirect3DDevice8* device = nullptr;
    std::function<void()> ownerLost[kDeviceOwnerCount];
    std::function<void()> ownerReset[kDeviceOwnerCount];
    ResetHooks resetHooks;
};

// The program's, from InitGraphics to ShutdownGraphics, made with g_Render2D.
extern FrameControl* g_FrameControl;
