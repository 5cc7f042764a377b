#include "platform/GLWindow.h"

#include <SDL.h>
#include <dlfcn.h>

// The GL vendor libraries are unloaded at exit before the leak checker of a
// sanitizer build looks at the heap; kept mapped, what they still hold is
// reported under their own names (and suppressed there) instead of as
// allocations of an unknown module.
void KeepGLDriversMapped()
{
    static bool done = false;
    if (done) return;
    done = true;
    for (const char* lib : {"libEGL.so.1", "libGL.so.1", "libGLX.so.0", "libGLdispatch.so.0", "libEGL_mesa.so.0",
                            "libGLX_mesa.so.0", "libglapi.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
}

SDL_Window* CreateGLWindow(const char* title, int width, int height)
{
    KeepGLDriversMapped();
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    GraphicsDevice::PrepareWindowAttributes();
    return SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

void DestroyGLWindow(SDL_Window* window)
{
    if (window) SDL_DestroyWindow(window);
    // Closing video with the last window lets the GL driver free its display.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

OffscreenDevice::OffscreenDevice(int width, int height)
{
    m_window = CreateGLWindow("Vantrel", width, height);
    if (!m_window) return;
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = UINT(width);
    pp.BackBufferHeight = UINT(height);
    pp.hDeviceWindow = m_window;
    m_device = GraphicsDevice::Create(m_window, pp);
}

OffscreenDevice::~OffscreenDevice()
{
    delete m_device;
    DestroyGLWindow(m_window);
}

D3DPRESENT_PARAMETERS OffscreenDevice::Parameters() const
{
    return m_device ? m_device->GetPresentParameters() : D3DPRESENT_PARAMETERS();
}
