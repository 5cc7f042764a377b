#include "app/AppWindow.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/FilePath.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundManager.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "app/EngineServices.h"
#include "app/EngineSingletons.h"
#include "app/EngineWiring.h"
#include "app/Mouse.h"
#include "app/SceneEditor.h"
#include "app/WinMain.h"
#include "effects/ParticlesManager.h"
#include "game/screens/SplashAndDialogs.h"
#include "game/shell/DFGame.h"
#include "game/DFWorld.h"
#include "game/TestDriftfold.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "render/FrameControl.h"
#include "render/Render2D.h"
#include "scene/LightList.h"
#include "scene/MeshManager.h"

AppWindow g_AppWindow;
GraphicsDevice* g_GraphicsDevice = nullptr;

namespace {
// Any fixed name does; other programs will not pick it.
constexpr const char* kInstanceLockName = "vantrel-6f1c2a9e-3b47-4d8e-9a05-d2c8e71b4f60";

void CopyText(char (&dst)[128], const char* src)
{
    std::strncpy(dst, src ? src : "", sizeof dst - 1);
    dst[sizeof dst - 1] = '\0';
}

void PauseAudio(bool pause)
{
    if (g_MusicPlayer) g_MusicPlayer->Pause(pause);
    if (g_SoundManager) g_SoundManager->PauseAll(pause);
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

namespace {
SingleInstanceLock& InstanceLock()
{
    static SingleInstanceLock lock(kInstanceLockName);
    return lock;
}
}  // namespace

bool InstanceAlreadyRunning() { return InstanceLock().AlreadyExists(); }

void ActivateRunningInstance() { InstanceLock().ActivateOwner(); }

IntSize WindowSizeForLayout(const AppWindow& window)
{
    if (window.GetWindowState() == WINDOW_MAXIMIZED) return LayoutSizeFromIndex(5);
    return window.GetLayoutSize();
}

bool InitGraphics()
{
    AppWindow& app = g_AppWindow;
    int desktopWidth = 0, desktopHeight = 0;
    GetDesktopSize(desktopWidth, desktopHeight);
    if (desktopWidth <= 0 || desktopHeight <= 0) return false;
    app.SetDesktopMode({UINT(desktopWidth), UINT(desktopHeight), 0, D3DFMT_X8R8G8B8});

    // Our GL surfaces come in one format with a 24-bit depth and 8-bit stencil.
    app.backBufferFormats = {D3DFMT_X8R8G8B8};
    app.depthFormats = {D3DFMT_D24S8};
    app.supportedLayouts.clear();
    for (int i = 0; i <= 4; ++i) {
        const IntSize s = LayoutSizeFromIndex(i);
        if (s.width <= desktopWidth && s.height <= desktopHeight) app.supportedLayouts.push_back(i);
    }

    if (app.IsAntialiased()) {
        app.SetAntialiased(false);
        PlatformMessageBox("Antialiasing not supported at this mode on this device!", "ERROR",
                           MB_OK | MB_ICONEXCLAMATION);
    }

    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = UINT(std::max(app.GetLayoutWidth(), 0));
    pp.BackBufferHeight = UINT(std::max(app.GetLayoutHeight(), 0));
    pp.BackBufferFormat = app.IsFullscreen() ? app.GetBackBufferFormat(0) : app.GetDesktopMode().Format;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = 0;
    pp.SwapEffect = 1;  // discard
    pp.hDeviceWindow = app.GetHwnd();
    pp.Windowed = app.IsFullscreen() ? 0 : 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = app.GetDepthFormat(0);
    pp.Flags = 0;
    pp.FullScreen_RefreshRateInHz = 0;
    pp.FullScreen_PresentationInterval = 0;

    g_GraphicsDevice = GraphicsDevice::Create(app.GetHwnd(), pp);
    if (!g_GraphicsDevice) return false;
    app.SetPresentParameters(pp);

    g_EngineServices = new EngineServices();
    ApplyDefaultRenderStates();
    g_Render2D = new Render2D(g_GraphicsDevice);
    g_FrameControl = new FrameControl(g_GraphicsDevice);
    WireFrameControl(*g_FrameControl);
    return true;
}

std::string GraphicsErrorText()
{
    constexpr const char* kName = "ErrorGraphics.txt";
    // After a failed graphics start the media archive is not open yet, so
    // the folders and the data archive are where the text is found.
    MediaLookup lookup;
    lookup.folder = "Testing\\Vantrel\\Media";
    lookup.archive = g_MediaArchive;
    lookup.dataArchive = DataArchivePath[0] ? DataArchivePath : nullptr;
    std::unique_ptr<MemoryFile> file = OpenMediaFile(kName, lookup, nullptr);
    if (!file || !file->GetData() || file->GetSize() <= 0) return {};
    return std::string(reinterpret_cast<const char*>(file->GetData()), size_t(file->GetSize()));
}

void ShowGraphicsErrorDialog(HWND)
{
    const std::string text =
        "Your computer system is not able to run this application due to:\n"
        "Graphics Software or Hardware\n\n" +
        GraphicsErrorText();
    PlatformMessageBox(text.c_str(), "Application Error", MB_OK | MB_ICONERROR);
}

void AllowShortcutKeys(bool) {}

LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    AppWindow& app = g_AppWindow;
    switch (message) {
    case WM_CREATE: {
        int desktopWidth = 0, desktopHeight = 0, width = 0, height = 0;
        GetDesktopSize(desktopWidth, desktopHeight);
        GetClientSize(window, width, height);
        MoveWindow(window, desktopWidth / 2 - width / 2, desktopHeight / 2 - height / 2);
        return 0;
    }
    case WM_DESTROY: RequestShutdown(); return 0;
    case WM_SIZE: {
        const int32_t before = app.GetWindowState();
        if (wParam == SIZE_MAXIMIZED) {
            app.SetWindowState(WINDOW_MAXIMIZED);
            if (before != WINDOW_MAXIMIZED && g_SceneEditor)
                g_SceneEditor->ChangeWindowSize(5, app.IsFullscreen(), app.IsRefreshCapped());
        } else if (wParam == SIZE_MINIMIZED) {
            app.SetWindowState(WINDOW_MINIMIZED);
        } else if (wParam == SIZE_RESTORED) {
            app.SetWindowState(WINDOW_RESTORED);
            if (before == WINDOW_MAXIMIZED && g_SceneEditor)
                g_SceneEditor->ChangeWindowSize(app.GetRestoreLayoutIndex(), app.IsFullscreen(), app.IsRefreshCapped());
        }
        return 0;
    }
    case WM_SETFOCUS: PauseAudio(false); return 0;
    case WM_KILLFOCUS: PauseAudio(true); return 0;
    case WM_PAINT: app.SetRepaint(true, app.IsRedrawForced()); return DefWindowProc(window, message, wParam, lParam);
    case WM_SYSCOLORCHANGE: app.SetRepaint(true, true); return DefWindowProc(window, message, wParam, lParam);
    case WM_ACTIVATEAPP:
        if (wParam == 1) {
            app.SetActive(true);
            // Back in the game, the world starts again gently from a standstill.
            if (TestDriftfold* game = GetRunningGame(); game && game->GetWorld() && game->GetWorld()->GetShip())
                game->GetWorld()->SetTimeScale(0.0f);
        } else if (wParam == 0) {
            app.SetActive(false);
            if (app.IsFullscreen()) {
                ShowWindow(window, SW_MINIMIZE);
                PauseAudio(true);
            }
        }
        return 0;
    case WM_DISPLAYCHANGE:
        if (g_GraphicsDevice) {
            int width = 0, height = 0;
            GetDesktopSize(width, height);
            // Our surfaces keep one format; the desktop's size is what changes.
            DisplayMode mode = app.GetDesktopMode();
            if (!app.IsFullscreen() && width > 0 && height > 0) {
                mode.Width = UINT(width);
                mode.Height = UINT(height);
                app.SetDesktopMode(mode);
            }
            D3DPRESENT_PARAMETERS pp = app.GetPresentParameters();
            pp.BackBufferFormat = mode.Format;
            app.SetPresentParameters(pp);
        }
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            if (TestDriftfold* game = GetRunningGame()) {
                ShowQuitPrompt(game->GetGame() ? game->GetGame()->GetForm(1) : nullptr, false);
                return 0;
            }
        }
        return DefWindowProc(window, message, wParam, lParam);
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}
