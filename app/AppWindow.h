// AppWindow: the process's one application window and its settings (full
// screen, layout size, window state, activity) and the layout-size table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "platform/GraphicsDevice.h"
#include "platform/MessageQueue.h"

// Window states.
enum : int32_t { WINDOW_RESTORED = 0, WINDOW_MINIMIZED = 1, WINDOW_MAXIMIZED = 2 };

// Window style bits, with the values the windowed and full-screen styles are made of.
enum : uint32_t {
    WS_POPUP = 0x80000000u,
    WS_MAXIMIZE = 0x01000000u,
    WS_CAPTION = 0x00C00000u,
    WS_BORDER = 0x00800000u,
    WS_SYSMENU = 0x00080000u,
    WS_THICKFRAME = 0x00040000u,
    WS_MINIMIZEBOX = 0x00020000u,
    WS_MAXIMIZEBOX = 0x00010000u,
};

struct DisplayMode {
    UINT Width = 0;
    UINT Height = 0;
    UINT RefreshRate = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
};

// Index 5 is the client area of a maximised window on the primary display;
// 0 x 0 for an index without a listed size.
IntSize LayoutSizeFromIndex(int index);
int LayoutIndexFromSize(const IntSize& size);

class AppWindow {
public:
    bool IsAntialiased() const { return antialias; }
    void SetAntialiased(bool on) { antialias = on; }
    bool IsHardwareVertexProcessing() const { return hardwareVertexProcessing; }
    void SetHardwareVertexProcessing(bool on) { hardwareVertexProcessing = on; }
    bool IsFullscreen() const { return fullscreen; }
    void SetFullscreen(bool on) { fullscreen = on; }
    bool IsActive() const { return active; }
    void SetActive(bool on) { active = on; }
    int32_t GetWindowState() const { return windowState; }
    void SetWindowState(int32_t state) { windowState = state; }
    bool IsRefreshCapped() const { return refreshCap; }
    void SetRefreshCapped(bool on) { refreshCap = on; }
    uint32_t GetWindowedStyle() const { return windowedStyle; }
    uint32_t GetFullscreenStyle() const { return fullscreenStyle; }
    void SetStyleFlag(int kind, bool on);

    int32_t GetLayoutIndex() const { return layoutIndex; }
    void SetLayoutSize(int index);
    int32_t GetRestoreLayoutIndex() const { return restoreLayoutIndex; }
    void SetRestoreLayoutIndex(int index) { restoreLayoutIndex = index; }
    int32_t GetLayoutWidth() const { return layoutWidth; }
    int32_t GetLayoutHeight() const { return layoutHeight; }
    IntSize GetLayoutSize() const { return {layoutWidth, layoutHeight}; }

    const char* GetTitle() const { return title; }
    void SetTitle(const char* title_);
    const char* GetName() const { return className; }
    void SetName(const char* name);

    HWND GetHwnd() const { return windowHandle; }
    void SetHwnd(HWND window) { windowHandle = window; }
    void* GetInstance() const { return instance; }
    void SetInstance(void* instance_) { instance = instance_; }

    bool IsRepaintPending() const { return repaintPending; }
    bool IsRedrawForced() const { return redrawForced; }
    void SetRepaint(bool pending, bool forced) { repaintPending = pending, redrawForced = forced; }

    D3DPRESENT_PARAMETERS GetPresentParameters() const { return presentParameters; }
    void SetPresentParameters(const D3DPRESENT_PARAMETERS& pp) { presentParameters = pp; }
    DisplayMode GetDesktopMode() const { return desktopMode; }
    void SetDesktopMode(const DisplayMode& mode) { desktopMode = mode; }
    // Reads the desktop, lists the formats and the layouts that fit it, and
    // fills the present parameters of the device for the current layout;
    // false when the desktop cannot be read. Antialiasing is not offered:
    // asked for, it is switched off with a message.
    bool PrepareDevice(D3DPRESENT_PARAMETERS& parameters);
    D3DFORMAT GetBackBufferFormat(int i) const;
    D3DFORMAT GetDepthFormat(int i) const;
    int GetSupportedLayout(int i) const;
    bool HasListedValue(int value) const;

    // Filled by the graphics start.
    std::vector<D3DFORMAT> backBufferFormats;
    std::vector<D3DFORMAT> depthFormats;
    std::vector<int> supportedLayouts;

private:
    bool antialias = false;
    bool hardwareVertexProcessing = true;
    bool fullscreen = false;
    bool active = false;
    int32_t windowState = WINDOW_RESTORED;
    bool refreshCap = false;
    uint32_t windowedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    uint32_t fullscreenStyle = 8;
    int32_t layoutIndex = 1;
    int32_t restoreLayoutIndex = 1;
    int32_t layoutWidth = 800;
    int32_t layoutHeight = 600;
    char title[128] = "Default Title";
    char className[128] = "Kestrav Game Engine Sample";
    HWND windowHandle = nullptr;
    void* instance = nullptr;
    bool repaintPending = false;
    bool redrawForced = false;
    D3DPRESENT_PARAMETERS presentParameters{};
    DisplayMode desktopMode;
};

extern AppWindow g_AppWindow;

// The window's size for the current layout: the client area of a maximised
// window when maximised, else the layout size (our windows have no frame to add).
IntSize WindowSizeForLayout(const AppWindow& window);

// The accessibility hot-keys have no counterpart here; the call keeps its place.
void AllowShortcutKeys(bool allow);
