#include "platform/GraphicsDevice.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>

GraphicsDevice* GraphicsDevice::Create(SDL_Window* window, const D3DPRESENT_PARAMETERS& pp)
{
    if (!window) return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return nullptr;
    GraphicsDevice* device = new GraphicsDevice();
    device->m_window = window;
    device->m_context = context;
    device->m_pp = pp;
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(0);
    glViewport(0, 0, GLsizei(pp.BackBufferWidth), GLsizei(pp.BackBufferHeight));
    return device;
}

GraphicsDevice::~GraphicsDevice()
{
    if (m_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
}

HRESULT GraphicsDevice::Clear(DWORD, const D3DRECT*, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                     ((color >> 24) & 0xFF) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glClearStencil(GLint(stencil));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
    return S_OK;
}

HRESULT GraphicsDevice::BeginScene()
{
    if (m_inScene) return D3DERR_INVALIDCALL;
    m_inScene = true;
    return S_OK;
}

HRESULT GraphicsDevice::EndScene()
{
    if (!m_inScene) return D3DERR_INVALIDCALL;
    m_inScene = false;
    return S_OK;
}

HRESULT GraphicsDevice::Present()
{
    SDL_GL_SwapWindow(m_window);
    return S_OK;
}

HRESULT GraphicsDevice::TestCooperativeLevel() { return S_OK; }

HRESULT GraphicsDevice::Reset(const D3DPRESENT_PARAMETERS& pp)
{
    m_pp = pp;
    glViewport(0, 0, GLsizei(pp.BackBufferWidth), GLsizei(pp.BackBufferHeight));
    return S_OK;
}

bool GraphicsDevice::ReadBackBuffer(std::vector<uint8_t>& rgba, int& width, int& height)
{
    width = int(m_pp.BackBufferWidth);
    height = int(m_pp.BackBufferHeight);
    if (width <= 0 || height <= 0) return false;
    rgba.assign(size_t(width) * size_t(height) * 4, 0);
    std::vector<uint8_t> rows(rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const size_t stride = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.data() + size_t(height - 1 - y) * stride, stride, rgba.data() + size_t(y) * stride);
    return true;
}
