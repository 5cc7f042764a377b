#include "platform/DrawableSize.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

struct Cached {
    // What the cached size was read for: the window (by id, as a new window
    // may reuse a freed one's address), the pump's count of window events,
    // and SDL's own figures, which change at once on a programmatic resize.
    Uint32 id = 0;
    unsigned generation = 0;
    int sdlWidth = 0, sdlHeight = 0, sdlPixelWidth = 0, sdlPixelHeight = 0;
    int pixelWidth = 0, pixelHeight = 0;  // the drawable
    int width = 0, height = 0;  // window coordinates
};

unsigned g_generation = 1;
Cached g_cached;

// X11 (no scaling there): the server's idea of the window is the truth.
bool ReadX11Size(SDL_Window* window, int& width, int& height)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth))
        return false;
    width = int(w);
    height = int(h);
    return true;
}

const Cached& Current(SDL_Window* window)
{
    Cached c;
    c.id = window ? SDL_GetWindowID(window) : 0;
    c.generation = g_generation;
    if (window) {
        SDL_GetWindowSize(window, &c.sdlWidth, &c.sdlHeight);
        SDL_GL_GetDrawableSize(window, &c.sdlPixelWidth, &c.sdlPixelHeight);
    }
    if (g_cached.id == c.id && g_cached.generation == c.generation && g_cached.sdlWidth == c.sdlWidth &&
        g_cached.sdlHeight == c.sdlHeight && g_cached.sdlPixelWidth == c.sdlPixelWidth &&
        g_cached.sdlPixelHeight == c.sdlPixelHeight)
        return g_cached;
    if (window) {
        // Minimised: SDL's answer (no drawable) stands, so nothing is drawn.
        const bool minimised = (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
        if (!minimised && ReadX11Size(window, c.width, c.height)) {
            c.pixelWidth = c.width;
            c.pixelHeight = c.height;
        } else {
            c.pixelWidth = c.sdlPixelWidth;
            c.pixelHeight = c.sdlPixelHeight;
            c.width = c.sdlWidth;
            c.height = c.sdlHeight;
        }
    }
    g_cached = c;
    return g_cached;
}

}  // namespace

void PlatformGetRealDrawableSize(SDL_Window* window, int& width, int& height)
{
    const Cached& c = Current(window);
    width = c.pixelWidth;
    height = c.pixelHeight;
}

void PlatformGetRealWindowSize(SDL_Window* window, int& width, int& height)
{
    const Cached& c = Current(window);
    width = c.width;
    height = c.height;
}

void PlatformNoteWindowChanged() { ++g_generation; }
