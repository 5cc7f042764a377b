#include "app/AppWindow.h"

#include <algorithm>
#include <cstring>

#include "platform/Window.h"

AppWindow g_AppWindow;
GraphicsDevice* g_GraphicsDevice = nullptr;

namespace {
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
    for (int i = 0; i <= 4; ++i) {
        const IntSize s = LayoutSizeFromIndex(i);
        if (s.width == size.width && s.height == size.height) return i;
    }
    const IntSize full = LayoutSizeFromIndex(5);
    if (full.width == size.width && full.height == size.height) return 5;
    if (size.width == 320 && size.height == 240) return 7;
    return 6;
}

void AppWindow::SetStyleFlag(int kind, bool on)
{
    static constexpr uint32_t bits[] = {WS_BORDER,      WS_BORDER,      WS_SYSMENU,
                                        WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_THICKFRAME};
    if (kind < 0 || kind > 5) return;
    if (on)
        windowedStyle |= bits[kind] | WS_POPUP;
    else
        windowedStyle &= ~bits[kind];
}

void AppWindow::SetLayoutSize(int index)
{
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

IntSize WindowSizeForLayout(const AppWindow& window)
{
    if (window.GetWindowState() == WINDOW_MAXIMIZED) return LayoutSizeFromIndex(5);
    return window.GetLayoutSize();
}

void AllowShortcutKeys(bool) {}
