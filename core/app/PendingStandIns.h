// Temporary stand-ins for engine singletons and services that other parts of
// the engine are building now. Each goes away when its real class lands; the
// shell uses only the names and calls listed here.
#pragma once

#include <cstdint>

#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "core/Utilities.h"
#include "core/app/AppWindow.h"
#include "platform/GraphicsDevice.h"
#include "platform/WinTypes.h"


class RenderStateCache {
public:
    // The device is not kept, and SetDefaults leaves every render state as it already is.
    explicit RenderStateCache(GraphicsDevice* device) {}
    void SetDefaults() {}
};
inline RenderStateCache* g_RenderStateCache = nullptr;

class ShaderManager {
public:
    void OnLostDevice() {}
    void OnResetDevice() {}
};
inline ShaderManager* g_ShaderManager = nullptr;

class TextureManager {};
inline TextureManager* g_TextureManager = nullptr;
class FontManager {};
inline FontManager* g_FontManager = nullptr;

class SoundManager {
public:
    void Update(float dt) {}
    // Only the flag that IsPaused reports is recorded; Update plays nothing.
    void PauseAll(bool pause) { m_paused = pause; }
    bool IsPaused() const { return m_paused; }

private:
    bool m_paused = false;
};
inline SoundManager* g_SoundManager = nullptr;

class MusicPlayer {
public:
    void Update(float dt) {}
    void Pause(bool pause) {}
};
inline MusicPlayer* g_MusicPlayer = nullptr;

enum D3DXIMAGE_FILEFORMAT { D3DXIFF_BMP = 0, D3DXIFF_JPG = 1 };

// Clearing, scenes and presenting go straight to the device given at construction, which this does
// not delete.
class Render2D {
public:
    explicit Render2D(GraphicsDevice* device) : m_device(device) {}
    // Opaque black; both clears reset the target and the depth buffer, depth to 1 and stencil to
    // 0.
    void Clear() { ClearColor(0xff000000u); }
    void ClearColor(D3DCOLOR colour) { m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0); }
    bool BeginScene() { return SUCCEEDED(m_device->BeginScene()); }
    void EndScene() { m_device->EndScene(); }
    void Present() { m_device->Present(); }
    void CheckDevice() {}
    HRESULT ResetDevice(const D3DPRESENT_PARAMETERS& pp)
    {
        // Only a successful reset updates the app window's stored present parameters, so after a
        // failure they still describe the last working device; the result goes back to the caller.
        const HRESULT hr = m_device->Reset(pp);
        if (SUCCEEDED(hr)) g_AppWindow.SetPresentParameters(pp);
        return hr;
    }
    void SaveScreenshot(const char* folder, const char* file, D3DXIMAGE_FILEFORMAT format) {}

private:
    GraphicsDevice* m_device;
};
inline Render2D* g_Render2D = nullptr;
// Returns the global as it is: null until something sets g_Render2D.
inline Render2D* GetRender2D() { return g_Render2D; }

class Keyboard {
public:
    Keyboard(bool exclusive, bool textMode) {}
    void Poll() {}
    // Reports every key as up, with or without once, so nothing keyed acts.
    bool IsKeyDown(int key, bool once) { return false; }
    bool IsAltDown() const { return false; }
    bool IsShiftDown() const { return false; }
};
inline Keyboard* g_Keyboard = nullptr;

class Mouse {
public:
    void Update() {}
};
inline Mouse* g_Mouse = nullptr;

class GamePad {
public:
    void Poll() {}
};
inline GamePad* g_GamePad = nullptr;

