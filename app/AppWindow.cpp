/*
 * Holds the single application window's settings and maps layout indices to pixel sizes and back.
 * Indices 0 to 4 are fixed sizes, 5 is the full-screen client size, read from the platform each
 * time it is asked for, and 7 is a small fixed size. Any other index gives 0 x 0. PrepareDevice
 * uses the table to list the layouts that fit the desktop, and turns the current layout and mode
 * into the device's present parameters. The indexed getters read the lists it fills.
 */
#include "app/AppWindow.h"

#include <algorithm>
#include <cstring>

#include "platform/MessageBox.h"
#include "platform/Window.h"

AppWindow g_AppWindow;

namespace {
// Copies at most 127 characters and always ends the buffer with a terminator, so a longer source
// is cut short; a null source gives an empty string.
void CopyText(char (&dst)[128], const char* src)
{
    std::strncpy(dst, src ? src : "", sizeof dst - 1);
    dst[sizeof dst - 1] = '\0';
}
}  // namespace

IntSize LayoutSizeFromIndex(int index)
{
    switch (index) {
    case 0: return {640, 480};
    case 1: return {800, 600};
    case 2: return {1024, 768};
    case 3: return {1152, 864};
    case 4: return {1280, 960};
    case 5: {
        int w = 0, h = 0;
        GetFullscreenClientSize(w, h);
        return {w, h};
    }
    case 7: return {480, 360};
    default: return {0, 0};
    }
}

int LayoutIndexFromSize(const IntSize& size)
{
    // The fixed sizes are tried before the full-screen one, so when the full-screen client area
    // equals one of them, say 1024 x 768, the fixed index 2 is returned rather than 5.
    for (int i = 0; i <= 4; ++i) {
        const IntSize s = LayoutSizeFromIndex(i);
        if (s.width == size.width && s.height == size.height) return i;
    }
    const IntSize full = LayoutSizeFromIndex(5);
    if (full.width == size.width && full.height == size.height) return 5;
    if (size.width == 320 && size.height == 240) return 7;
    // 6 stands for any size the table does not list.
    return 6;
}

void AppWindow::SetStyleFlag(int kind, bool on)
{
    // Indexed by kind; switching any flag on also sets WS_POPUP, while switching it off clears
    // only that kind's bit.
    static constexpr uint32_t bits[] = {WS_BORDER,      WS_BORDER,      WS_SYSMENU,
                                        WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_THICKFRAME};
    // A kind outside 0 to 5 changes nothing.
    if (kind < 0 || kind > 5) return;
    if (on)
        windowedStyle |= bits[kind] | WS_POPUP;
    else
        windowedStyle &= ~bits[kind];
}

void AppWindow::SetLayoutSize(int index)
{
    // The index is stored as given, even one without a listed size, in which case width and height
    // become 0.
    layoutIndex = index;
    const IntSize size = LayoutSizeFromIndex(index);
    layoutWidth = size.width;
    layoutHeight = size.height;
}

void AppWindow::SetTitle(const char* title_) { CopyText(title, title_); }
void AppWindow::SetName(const char* name) { CopyText(className, name); }

D3DFORMAT AppWindow::GetBackBufferFormat(int i) const
{
    return i >= 0 && size_t(i) < backBufferFormats.size() ? backBufferFormats[size_t(i)] : D3DFMT_UNKNOWN;
}

D3DFORMAT AppWindow::GetDepthFormat(int i) const
{
    return i >= 0 && size_t(i) < depthFormats.size() ? depthFormats[size_t(i)] : D3DFMT_UNKNOWN;
}

int AppWindow::GetSupportedLayout(int i) const
{
    return i >= 0 && size_t(i) < supportedLayouts.size() ? supportedLayouts[size_t(i)] : -1;
}

bool AppWindow::HasListedValue(int value) const
{
    return std::find(supportedLayouts.begin(), supportedLayouts.end(), value) != supportedLayouts.end();
}

bool AppWindow::PrepareDevice(D3DPRESENT_PARAMETERS& pp)
{
    int desktopWidth = 0, desktopHeight = 0;
    GetDesktopSize(desktopWidth, desktopHeight);
    // The formats, layout list and present parameters are left untouched when the desktop cannot
    // be read.
    if (desktopWidth <= 0 || desktopHeight <= 0) return false;
    SetDesktopMode({UINT(desktopWidth), UINT(desktopHeight), 0, D3DFMT_X8R8G8B8});

    // Our GL surfaces come in one format with a 24-bit depth and 8-bit stencil.
    backBufferFormats = {D3DFMT_X8R8G8B8};
    depthFormats = {D3DFMT_D24S8};
    supportedLayouts.clear();
    // Only fixed sizes 0 to 4 that fit the desktop in both directions are listed; for a 1024 x 768
    // desktop that is 0, 1 and 2.
    for (int i = 0; i <= 4; ++i) {
        const IntSize s = LayoutSizeFromIndex(i);
        if (s.width <= desktopWidth && s.height <= desktopHeight) supportedLayouts.push_back(i);
    }

    if (IsAntialiased()) {
        SetAntialiased(false);
        PlatformMessageBox("Antialiasing not supported at this mode on this device!", "ERROR",
                           MB_OK | MB_ICONEXCLAMATION);
    }

    pp = D3DPRESENT_PARAMETERS{};
    // Clamped so a negative layout dimension never wraps to a huge unsigned value.
    pp.BackBufferWidth = UINT(std::max(GetLayoutWidth(), 0));
    pp.BackBufferHeight = UINT(std::max(GetLayoutHeight(), 0));
    // Full screen takes the first listed back-buffer format, and a window takes the desktop's
    // format recorded above.
    pp.BackBufferFormat = IsFullscreen() ? GetBackBufferFormat(0) : GetDesktopMode().Format;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = 0;
    pp.SwapEffect = 1;  // discard
    pp.hDeviceWindow = GetHwnd();
    pp.Windowed = IsFullscreen() ? 0 : 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = GetDepthFormat(0);
    pp.Flags = 0;
    pp.FullScreen_RefreshRateInHz = 0;
    pp.FullScreen_PresentationInterval = 0;
    return true;
}

IntSize WindowSizeForLayout(const AppWindow& window)
{
    if (window.GetWindowState() == WINDOW_MAXIMIZED) return LayoutSizeFromIndex(5);
    return window.GetLayoutSize();
}

void AllowShortcutKeys(bool) {}
