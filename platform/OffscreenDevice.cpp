#include "platform/OffscreenDevice.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Adds the file name of each library loaded in the process.
int NoteLibrary(dl_phdr_info* info, size_t, void* data)
{
    if (info->dlpi_name && info->dlpi_name[0])
        static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
    return 0;
}
}  // namespace

void KeepGLDriversMapped()
{
    // Whatever the system's GL dispatch loaded for the window (its vendor
    // library and the driver it chose, from wherever they lie), kept loaded:
    // asked by their own names once the walk is over, as the walk holds the
    // loader's lock.
    std::vector<std::string> loaded;
    dl_iterate_phdr(NoteLibrary, &loaded);
    for (const std::string& name : loaded) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

SDL_Window* CreateGLWindow(const char* title, int width, int height)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    GraphicsDevice::PrepareWindowAttributes();
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window) KeepGLDriversMapped();
    return window;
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
