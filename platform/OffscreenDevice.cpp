#include "platform/OffscreenDevice.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>
#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/LibraryPageIn.h"

namespace {
// The GL vendor libraries are unloaded at exit before the leak checker of a
// sanitizer build looks at the heap; kept mapped, what they still hold is
// reported under their own names (and suppressed there) instead of as
// allocations of an unknown module. Loading them (the software rasteriser
// with its code generator above all) is the longest single step of opening
// the first GL window, so it may start ahead on a thread of its own.
std::once_flag g_driversMapped;

void MapGLDrivers()
{
    const LibraryPageIn pageIn;
    for (const char* lib : {"libEGL.so.1", "libGL.so.1", "libGLX.so.0", "libGLdispatch.so.0", "libEGL_mesa.so.0",
                            "libGLX_mesa.so.0", "libglapi.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
}

// The thread that loads them ahead; joined before the first GL window, or at
// exit when no window was made.
struct DriversAhead {
    std::thread loader;
    ~DriversAhead()
    {
        if (loader.joinable()) loader.join();
    }
};
DriversAhead g_driversAhead;
}  // namespace

void LoadGLDriversAhead()
{
    if (g_driversAhead.loader.joinable()) return;
    g_driversAhead.loader = std::thread([] { std::call_once(g_driversMapped, MapGLDrivers); });
}

void KeepGLDriversMapped()
{
    if (g_driversAhead.loader.joinable()) g_driversAhead.loader.join();
    std::call_once(g_driversMapped, MapGLDrivers);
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
    hiddenWindow = CreateGLWindow("Vantrel", width, height);
    if (!hiddenWindow) return;
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = UINT(width);
    pp.BackBufferHeight = UINT(height);
    pp.hDeviceWindow = hiddenWindow;
    ownDevice = GraphicsDevice::Create(hiddenWindow, pp);
}

OffscreenDevice::~OffscreenDevice()
{
    delete ownDevice;
    DestroyGLWindow(hiddenWindow);
}

D3DPRESENT_PARAMETERS OffscreenDevice::Parameters() const
{
    return ownDevice ? ownDevice->GetPresentParameters() : D3DPRESENT_PARAMETERS();
}

void DrawQuadsDirectGL(GraphicsDevice* device, GraphicsTexture* texture, const float* xywh, const float uv[4],
                       int count, bool linear)
{
    const D3DPRESENT_PARAMETERS& pp = device->GetPresentParameters();
    glViewport(0, 0, GLsizei(pp.BackBufferWidth), GLsizei(pp.BackBufferHeight));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, pp.BackBufferWidth, pp.BackBufferHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture ? texture->GLName() : 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    GLint minFilter = GL_NEAREST;
    if (linear) minFilter = texture && texture->GetLevelCount() > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glColor4f(1, 1, 1, 1);
    // Client arrays: no buffer object may be bound (the device's may be).
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // The quads share the texture: one indexed draw of them all, the vertices
    // and the indices written into storage kept from call to call.
    static std::vector<float> vertices;
    static std::vector<GLuint> indices;
    vertices.resize(size_t(count) * 20);
    const float l = uv[0], t = uv[1], r = uv[2], b = uv[3];
    for (int i = 0; i < count; ++i) {
        const float x = xywh[4 * i], y = xywh[4 * i + 1], w = xywh[4 * i + 2], h = xywh[4 * i + 3];
        const float v[20] = {x, y, 0, l, t, x + w, y, 0, r, t, x, y + h, 0, l, b, x + w, y + h, 0, r, b};
        std::memcpy(&vertices[size_t(i) * 20], v, sizeof v);
    }
    for (GLuint k = GLuint(indices.size() / 6 * 4); indices.size() < size_t(count) * 6; k += 4)
        indices.insert(indices.end(), {k, k + 1, k + 2, k + 2, k + 1, k + 3});
    glVertexPointer(3, GL_FLOAT, 20, vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 20, vertices.data() + 3);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(GL_TRIANGLES, GLsizei(count) * 6, GL_UNSIGNED_INT, indices.data());
}
