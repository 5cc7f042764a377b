#include "platform/GLRenderTarget.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

GLRenderTarget* GLRenderTarget::Create(GraphicsDevice* device, int size, bool withDepth)
{
    if (!device || size <= 0 || !SDL_GL_GetCurrentContext()) return nullptr;
    auto* t = new GLRenderTarget();
    t->device = device;
    t->size = size;
    t->withDepth = withDepth;
    glGenFramebuffers(1, &t->drawFramebuffer);
    glGenFramebuffers(1, &t->copyFramebuffer);
    return t;
}

bool GLRenderTarget::MakeStorage()
{
    if (colourBuffer) return complete;
    glGenRenderbuffers(1, &colourBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size, size);
    glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
    if (withDepth) {
        glGenRenderbuffers(1, &depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size, size);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    return complete;
}

GLRenderTarget::~GLRenderTarget()
{
    if (!SDL_GL_GetCurrentContext()) return;
    glDeleteFramebuffers(1, &drawFramebuffer);
    glDeleteFramebuffers(1, &copyFramebuffer);
    if (colourBuffer) glDeleteRenderbuffers(1, &colourBuffer);
    if (depthBuffer) glDeleteRenderbuffers(1, &depthBuffer);
}

void GLRenderTarget::Begin(GraphicsTexture* texture)
{
    // Storage that cannot be drawn into takes no texture: the pass's draws
    // go to the incomplete framebuffer, which keeps nothing, and End copies
    // nothing.
    target = MakeStorage() ? texture : nullptr;
    device->GetViewport(&savedViewport);
    glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
    // The device places viewports from the back buffer's top; this one must
    // sit at the framebuffer's origin, whatever the back buffer's height.
    const DWORD backHeight = device->GetPresentParameters().BackBufferHeight;
    D3DVIEWPORT8 v{0, DWORD(backHeight - DWORD(size)), DWORD(size), DWORD(size), 0.0f, 1.0f};
    device->SetViewport(&v);
}

void GLRenderTarget::End()
{
    if (target && target->GLName()) {
        target->UploadStaleLevels();
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFramebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->GLName(), 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFramebuffer);
        // The copy takes the whole target; the caller's scissor comes back
        // at the device's next draw.
        glDisable(GL_SCISSOR_TEST);
        device->ScissorChangedOutside();
        // Rows turned over: the image's top lands in texture row 0.
        glBlitFramebuffer(0, 0, size, size, 0, size, size, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        GLint unit = 0, bound = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, target->GLName());
        if (target->GetLevelCount() > 1) glGenerateMipmap(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, GLuint(bound));
        glActiveTexture(GLenum(unit));
    }
    // Back to the back buffer, which is not the window's own in full screen.
    glBindFramebuffer(GL_FRAMEBUFFER, device->BackBufferFramebuffer());
    device->SetViewport(&savedViewport);
    target = nullptr;
}

bool GLRenderTarget::ReadTexture(GraphicsTexture* texture, std::vector<uint8_t>& rgba, int& width, int& height)
{
    if (!texture || !texture->GLName() || !SDL_GL_GetCurrentContext()) return false;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    width = int(desc.Width);
    height = int(desc.Height);
    rgba.assign(size_t(width) * size_t(height) * 4, 0);
    texture->UploadStaleLevels();
    GLint unit = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture->GLName());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    glActiveTexture(GLenum(unit));
    return true;
}
