/*
 * Keeps the six faces of a cube texture as B, G, R, A bytes in memory and mirrors them into one GL
 * cube map. LockRect hands out a face's memory, and UnlockRect sends that face to GL through
 * Upload. Upload either waits (DeferUpload), creates the GL texture through MakeResident, or
 * respecifies the one face with glTexImage2D. MakeResident in turn uploads all six faces. Every GL
 * step puts back the cube-map binding it found.
 */
#include "platform/GLCubeTexture.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

namespace {
constexpr UINT kMaxEdge = 4096;
}

GraphicsCubeTexture::~GraphicsCubeTexture() { ReleaseName(); }

void GraphicsCubeTexture::MakeResident()
{
    ForgetDeferredDeviceResource(this);
    // Clears the pending flag before the loop below, which sends every face anyway.
    uploadPending = false;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    if (!glName) {
        glGenTextures(1, &glName);
        glBindTexture(GL_TEXTURE_CUBE_MAP, glName);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Puts back the caller's binding, so creating the texture leaves the unit as it was.
        glBindTexture(GL_TEXTURE_CUBE_MAP, GLuint(bound));
    }
    // Upload now finds glName set, so it goes to glTexImage2D instead of coming back here.
    for (UINT face = 0; face < 6; ++face) Upload(face);
}

HRESULT GraphicsCubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const
{
    if (!desc || level != 0) return D3DERR_INVALIDCALL;
    desc->Format = pixelFormat;
    desc->Usage = usageFlags;
    desc->Pool = memoryPool;
    desc->Width = edgeLength;
    desc->Height = edgeLength;
    return S_OK;
}

HRESULT GraphicsCubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const void*, DWORD)
{
    if (!locked || level != 0 || face > 5) return D3DERR_INVALIDCALL;
    // Rows are packed tightly at 4 bytes a texel; for example, an edge of 256 gives a pitch of
    // 1024.
    locked->Pitch = int(edgeLength * 4);
    locked->pBits = faces[face].data();
    return S_OK;
}

HRESULT GraphicsCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level)
{
    if (level != 0 || face > 5) return D3DERR_INVALIDCALL;
    Upload(face);
    return S_OK;
}

void GraphicsCubeTexture::Upload(UINT face)
{
    if (DeferUpload()) return;
    if (!glName) {
        // MakeResident makes the name and then uploads all six faces, this one included.
        MakeResident();
        return;
    }
    // X8R8G8B8 goes to an RGB format, so GL drops the unused byte and sampled alpha reads as 1.0.
    const GLenum internal = pixelFormat == D3DFMT_X8R8G8B8 ? GL_RGB8 : GL_RGBA8;
    // The unit's binding is put back: the device leaves stages it did not change alone.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    glBindTexture(GL_TEXTURE_CUBE_MAP, glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL numbers its six face targets consecutively in the same +X, -X, +Y, -Y, +Z, -Z order as
    // D3DCUBEMAP_FACES, so adding the index picks the face.
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GLint(internal), GLsizei(edgeLength), GLsizei(edgeLength), 0,
                 GL_BGRA, GL_UNSIGNED_BYTE, faces[face].data());
    glBindTexture(GL_TEXTURE_CUBE_MAP, GLuint(bound));
}

std::vector<uint8_t> GraphicsCubeTexture::ReadFaceFromGL(D3DCUBEMAP_FACES face) const
{
    std::vector<uint8_t> out;
    // The result is also empty when no GL texture has been made yet.
    if (face > 5 || !glName) return out;
    out.resize(size_t(edgeLength) * edgeLength * 4);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    glBindTexture(GL_TEXTURE_CUBE_MAP, glName);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_BGRA, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(GL_TEXTURE_CUBE_MAP, GLuint(bound));
    return out;
}

HRESULT CreateCubeTexture(GraphicsDevice* device, UINT edge, UINT, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          GraphicsCubeTexture** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Edges run from 1 to 4096; at 4096 each face holds 64 MiB.
    if (!device || edge == 0 || edge > kMaxEdge) return D3DERR_INVALIDCALL;
    auto* cube = new GraphicsCubeTexture;
    cube->edgeLength = edge;
    // Every format other than X8R8G8B8 is stored as A8R8G8B8.
    cube->pixelFormat = format == D3DFMT_X8R8G8B8 ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8;
    cube->memoryPool = pool;
    cube->usageFlags = usage;
    for (UINT f = 0; f < 6; ++f) cube->faces[f].assign(size_t(edge) * edge * 4, 0);
    // Off the device thread the GL cube map is made later (platform/DeviceThread.h).
    if (!cube->DeferUpload()) cube->MakeResident();
    *out = cube;
    return S_OK;
}
