#include "app/WindowProcedure.h"

#include "app/AppWindow.h"
#include "app/SceneEditor.h"
#include "app/WinMain.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundManager.h"
#include "game/TestDriftfold.h"
#include "game/screens/SplashAndDialogs.h"
#include "game/shell/DFGame.h"
#include "game/world/DFWorld.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace {
void PauseAudio(bool pause)
{
    if (g_MusicPlayer) g_MusicPlayer->Pause(pause);
    if (g_SoundManager) g_SoundManager->PauseAll(pause);
}
}  // namespace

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
            // A running game asks its own question, whose "Yes" comes back
            // as WM_CLOSE below; inside the editor only while the editor
            // holds no work to ask about, else the editor's questions come
            // at once, the game going on while they stand.
            if (const TestDriftfold* game = GetRunningGame();
                game && !(g_SceneEditor && g_SceneEditor->HoldsWorkNotSaved())) {
                ShowQuitPrompt(game->GetScreens());
                return 0;
            }
            if (g_SceneEditor && !g_SceneEditor->MayClose()) return 0;
            // Closed here rather than through WM_CLOSE below, which would ask again.
            DestroyWindow(window);
            return 0;
        }
        return DefWindowProc(window, message, wParam, lParam);
    case WM_CLOSE:
        // The game's confirmed Quit. With the game running inside the editor
        // it ends the program only once the editor's questions about work
        // not saved let it, as the close button does; called off there, the
        // game goes on as after its question's "No".
        if (g_SceneEditor && !g_SceneEditor->MayClose()) {
            if (const TestDriftfold* game = GetRunningGame()) QuitCalledOff(game->GetScreens());
            return 0;
        }
        RequestShutdown();
        return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}
