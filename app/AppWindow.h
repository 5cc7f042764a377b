// AppWindow: the process's one application window and its settings (full
// screen, layout size, window state, activity), the layout-size table, the
// single-instance lock, the window procedure and the graphics start.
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
    bool IsAntialiased() const { return m_antialias; }
    void SetAntialiased(bool on) { m_antialias = on; }
    bool IsHardwareVertexProcessing() const { return m_hardwareVertexProcessing; }
    void SetHardwareVertexProcessing(bool on) { m_hardwareVertexProcessing = on; }
    bool IsFullscreen() const { return m_fullscreen; }
    void SetFullscreen(bool on) { m_fullscreen = on; }
    bool IsActive() const { return m_active; }
    void SetActive(bool on) { m_active = on; }
    int32_t GetWindowState() const { return m_windowState; }
    void SetWindowState(int32_t state) { m_windowState = state; }
    bool IsRefreshCapped() const { return m_refreshCap; }
    void SetRefreshCapped(bool on) { m_refreshCap = on; }
    uint32_t GetWindowedStyle() const { return m_windowedStyle; }
    uint32_t GetFullscreenStyle() const { return m_fullscreenStyle; }
    void SetStyleFlag(int kind, bool on);

    int32_t GetLayoutIndex() const { return m_layoutIndex; }
    void SetLayoutSize(int index);
    int32_t GetRestoreLayoutIndex() const { return m_restoreLayoutIndex; }
    void SetRestoreLayoutIndex(int index) { m_restoreLayoutIndex = index; }
    int32_t GetLayoutWidth() const { return m_layoutWidth; }
    int32_t GetLayoutHeight() const { return m_layoutHeight; }
    IntSize GetLayoutSize() const { return {m_layoutWidth, m_layoutHeight}; }

    const char* GetTitle() const { return m_title; }
    void SetTitle(const char* title);
    const char* GetName() const { return m_className; }
    void SetName(const char* name);

    HWND GetHwnd() const { return m_window; }
    void SetHwnd(HWND window) { m_window = window; }
    void* GetInstance() const { return m_instance; }
    void SetInstance(void* instance) { m_instance = instance; }

    bool IsRepaintPending() const { return m_repaintPending; }
    bool IsRedrawForced() const { return m_redrawForced; }
    void SetRepaint(bool pending, bool forced) { m_repaintPending = pending, m_redrawForced = forced; }

    D3DPRESENT_PARAMETERS GetPresentParameters() const { return m_presentParameters; }
    void SetPresentParameters(const D3DPRESENT_PARAMETERS& pp) { m_presentParameters = pp; }
    DisplayMode GetDesktopMode() const { return m_desktopMode; }
    void SetDesktopMode(const DisplayMode& mode) { m_desktopMode = mode; }
    D3DFORMAT GetBackBufferFormat(int i) const;
    D3DFORMAT GetDepthFormat(int i) const;
    int GetSupportedLayout(int i) const;
    bool HasListedValue(int value) const;

    // Filled by the graphics start.
    std::vector<D3DFORMAT> m_backBufferFormats;
    std::vector<D3DFORMAT> m_depthFormats;
    std::vector<int> m_supportedLayouts;

private:
    bool m_antialias = false;
    bool m_hardwareVertexProcessing = true;
    bool m_fullscreen = false;
    bool m_active = false;
    int32_t m_windowState = WINDOW_RESTORED;
    bool m_refreshCap = false;
    uint32_t m_windowedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    uint32_t m_fullscreenStyle = 8;
    int32_t m_layoutIndex = 1;
    int32_t m_restoreLayoutIndex = 1;
    int32_t m_layoutWidth = 800;
    int32_t m_layoutHeight = 600;
    char m_title[128] = "Default Title";
    char m_className[128] = "Kestrav Game Engine Sample";
    HWND m_window = nullptr;
    void* m_instance = nullptr;
    bool m_repaintPending = false;
    bool m_redrawForced = false;
    D3DPRESENT_PARAMETERS m_presentParameters{};
    DisplayMode m_desktopMode;
};

extern AppWindow g_AppWindow;
// The device, from InitGraphics to ShutdownGraphics.
extern GraphicsDevice* g_GraphicsDevice;

// Whether another instance held the single-instance lock when this process
// first asked (the lock is taken then and kept until exit).
bool InstanceAlreadyRunning();
// Restores the running instance's window and brings it to the front.
void ActivateRunningInstance();

// The window's size for the current layout: the client area of a maximised
// window when maximised, else the layout size (our windows have no frame to add).
IntSize WindowSizeForLayout(const AppWindow& window);

bool InitGraphics();
LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Dialog 113: "Application Error" with the text of "ErrorGraphics.txt".
void ShowGraphicsErrorDialog(HWND owner);
// The bytes of "ErrorGraphics.txt" from the media archive or the media
// lookup; empty when it is found nowhere.
std::string GraphicsErrorText();
// The accessibility hot-keys have no counterpart here; the call keeps its place.
void AllowShortcutKeys(bool allow);
