// GraphicsDevice: our Direct3D-8-shaped device over OpenGL (compatibility
// profile, fixed function). Engine code above sees the device's shape and
// numeric values (states, formats, flags); only this layer touches GL.
//
// Promises so far (the renderer extends this class):
//  - Create makes a GL context on the given window and sizes the back buffer
//    to the present parameters; null when the context cannot be made.
//  - Clear/BeginScene/EndScene/Present behave as on Direct3D 8.
//  - Reset re-sizes the back buffer; GL keeps textures and buffers, so
//    owners' lost/reset handlers run around it only for their own state.
//  - ReadBackBuffer returns the back buffer top row first (rows flipped from GL).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

struct SDL_Window;

// Numeric values as Direct3D 8.
enum D3DFORMAT : uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_D16 = 80,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D32 = 71,
};

enum : DWORD { D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4 };

constexpr HRESULT D3DERR_DEVICELOST = HRESULT(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = HRESULT(0x88760869u);
constexpr HRESULT D3DERR_INVALIDCALL = HRESULT(0x8876086Cu);

struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth = 0;
    UINT BackBufferHeight = 0;
    D3DFORMAT BackBufferFormat = D3DFMT_X8R8G8B8;
    UINT BackBufferCount = 1;
    UINT MultiSampleType = 0;
    UINT SwapEffect = 1;
    SDL_Window* hDeviceWindow = nullptr;
    BOOL Windowed = 1;
    BOOL EnableAutoDepthStencil = 1;
    D3DFORMAT AutoDepthStencilFormat = D3DFMT_D24S8;
    DWORD Flags = 0;
    UINT FullScreen_RefreshRateInHz = 0;
    UINT FullScreen_PresentationInterval = 0;
};

struct D3DRECT {
    int32_t x1, y1, x2, y2;
};

class GraphicsDevice {
public:
    static GraphicsDevice* Create(SDL_Window* window, const D3DPRESENT_PARAMETERS& pp);
    ~GraphicsDevice();

    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Present();
    HRESULT TestCooperativeLevel();
    HRESULT Reset(const D3DPRESENT_PARAMETERS& pp);

    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_pp; }
    // Back-buffer pixels as 8-bit RGBA, top row first.
    bool ReadBackBuffer(std::vector<uint8_t>& rgba, int& width, int& height);

private:
    GraphicsDevice() = default;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    D3DPRESENT_PARAMETERS m_pp;
    bool m_inScene = false;
};
