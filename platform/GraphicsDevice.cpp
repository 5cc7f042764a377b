// The Direct3D-8-shaped device over OpenGL (docs/GraphicsDevice.md says what
// it promises). Sections, each opened by a ruled comment of its name:
//   Resources                          textures, surfaces, buffers and their lists
//   Creation, frame, loss and reset    Create, Clear/Begin/End/Present, Reset
//   States                             render, stage, transform, light, material
//   Vertex formats and buffers         vertex shaders (FVF), streams, indices
//   Bringing GL up to date before a draw   lazy state flush, stage combiners, draws
#include "platform/GraphicsDevice.h"

#include "platform/DrawableSize.h"
#include "platform/Letterbox.h"

// Defined before SDL_opengl.h so that the GL extension header declares entry points such as
// glTexStorage2D, glDrawElementsBaseVertex and the framebuffer calls as prototypes, which this
// file calls directly.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstring>

namespace {
// The groups of render states ApplyRenderStates sends to GL together, a bit
// each; states outside every group are sent elsewhere (lighting and
// material, stages, scissor) or not at all.
enum : uint32_t {
    // Each group is a distinct bit, so SetRenderState can OR a state's group into
    // dirtyRenderGroups, and SetInitialStates can set ~0u to mark every group for the first draw.
    kDepthGroup = 1u << 0,
    kDepthWriteGroup = 1u << 1,
    kRasterGroup = 1u << 2,
    kAlphaTestGroup = 1u << 3,
    kBlendGroup = 1u << 4,
    kColourWriteGroup = 1u << 5,
    kCullGroup = 1u << 6,
    kStencilGroup = 1u << 7,
    kStencilWriteGroup = 1u << 8,
    kFogGroup = 1u << 9,
    kNormalizeGroup = 1u << 10,
    kPointGroup = 1u << 11,
    // The write masks, which clearing sets on its own.
    kWriteMaskGroups = kDepthWriteGroup | kColourWriteGroup | kStencilWriteGroup,
};

// The group a render state belongs to (0: none).
uint32_t RenderStateGroup(D3DRENDERSTATETYPE state)
{
    // Each state maps to at most one group. A state outside every group returns 0 and marks no
    // render-state group; D3DRS_TEXTUREFACTOR, for example, reaches GL through dirtyStages
    // instead.
    switch (state) {
    case D3DRS_ZENABLE:
    case D3DRS_ZFUNC: return kDepthGroup;
    // Depth writes have a group of their own because Clear forces glDepthMask on. Only the
    // write-mask groups are marked again after a clear, so the depth test and function are not
    // sent again.
    case D3DRS_ZWRITEENABLE: return kDepthWriteGroup;
    case D3DRS_FILLMODE:
    case D3DRS_SHADEMODE: return kRasterGroup;
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    case D3DRS_ALPHAREF: return kAlphaTestGroup;
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP: return kBlendGroup;
    case D3DRS_COLORWRITEENABLE: return kColourWriteGroup;
    case D3DRS_CULLMODE: return kCullGroup;
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS: return kStencilGroup;
    // The stencil write mask is kept apart from the rest of the stencil state for the same reason:
    // Clear overrides only the mask, so only the mask needs re-sending.
    case D3DRS_STENCILWRITEMASK: return kStencilWriteGroup;
    case D3DRS_FOGENABLE:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY: return kFogGroup;
    case D3DRS_NORMALIZENORMALS: return kNormalizeGroup;
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSPRITEENABLE:
    case D3DRS_POINTSCALEENABLE:
    case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSIZE_MAX: return kPointGroup;
    default: return 0;
    }
}

// D3DCOLOR packs ARGB into 32 bits with alpha in the top byte, and GL wants RGBA floats. For
// example, 0x80FF0000 gives {1, 0, 0, 0.502}.
void ColorToFloats(D3DCOLOR c, float out[4])
{
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

// Any unlisted value, D3DCMP_ALWAYS included, becomes GL_ALWAYS, so an out-of-range state never
// disables drawing by accident.
GLenum CompareFunc(DWORD f)
{
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// An unrecognised blend factor falls back to GL_ONE.
GLenum BlendFactor(DWORD b)
{
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// The saturating and wrapping variants cross over: Direct3D's INCRSAT and DECRSAT clamp like
// GL_INCR and GL_DECR, while plain INCR and DECR wrap like GL_INCR_WRAP and GL_DECR_WRAP. Unknown
// operations keep the stencil value.
GLenum StencilOp(DWORD op)
{
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// D3DTADDRESS_WRAP and any unknown mode take the default, GL_REPEAT.
GLenum AddressMode(DWORD a)
{
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
    }
}

// Converts a primitive count into the vertex count GL draws, through the out parameter. For
// example, 4 triangles give 12 vertices as a list and 6 as a strip or fan. An unknown type gives 0
// vertices, which every caller treats as an invalid call.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type, UINT count, UINT& vertices)
{
    switch (type) {
    case D3DPT_POINTLIST: vertices = count; return GL_POINTS;
    case D3DPT_LINELIST: vertices = count * 2; return GL_LINES;
    case D3DPT_LINESTRIP: vertices = count + 1; return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: vertices = count * 3; return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: vertices = count + 2; return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: vertices = count + 2; return GL_TRIANGLE_FAN;
    default: vertices = 0; return GL_POINTS;
    }
}

// Byte offsets of the parts of one vertex of a flexible vertex format.
struct VertexLayout {
    // Byte offsets from the start of one vertex. The position always comes first, so none of these
    // is below the position's size.
    UINT normal = 0, psize = 0, diffuse = 0, specular = 0;
    bool hasNormal = false, hasDiffuse = false, hasSpecular = false;
    UINT texCount = 0;
    // Eight entries, matching the clamp on texCount in LayoutOf.
    UINT texOffset[8] = {};
    UINT texDim[8] = {};
};

// Walks the FVF parts in Direct3D's fixed order: position, normal (12 bytes), point size (4),
// diffuse (4), specular (4), then the texture sets. For XYZ (12 bytes) with NORMAL, DIFFUSE and
// one 2-D set, the normal is at 12, diffuse at 24 and set 0 at 28, for 36 bytes in all.
VertexLayout LayoutOf(DWORD fvf)
{
    VertexLayout l;
    UINT offset = FVFVertexSize(fvf & D3DFVF_POSITION_MASK);
    if (fvf & D3DFVF_NORMAL) {
        l.hasNormal = true;
        l.normal = offset;
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        l.psize = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        l.hasDiffuse = true;
        l.diffuse = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.hasSpecular = true;
        l.specular = offset;
        offset += 4;
    }
    // The texture-set count sits in its own bit field of the FVF. It is clamped to 8 so that the
    // loop below cannot run past texDim and texOffset.
    l.texCount = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (UINT i = 0; i < l.texCount; ++i) {
        // Each set has two bits starting at bit 16; set 1 uses bits 18 and 19. Field value 0 means
        // 2 floats, 1 means 3, 2 means 4 and 3 means 1. Each set then occupies 4 bytes per float.
        static constexpr UINT dims[4] = {2, 3, 4, 1};
        l.texDim[i] = dims[(fvf >> (16 + 2 * i)) & 3];
        l.texOffset[i] = offset;
        offset += 4 * l.texDim[i];
    }
    return l;
}

// A 1x1 opaque white texture made once by Create and bound to any enabled stage that has no
// texture. The device destructor deletes it and zeroes the name.
GLuint g_whiteTexture = 0;
// Read by MakeStorage for every texture. Create sets it from the extension query.
bool g_textureStorage = false;  // whether the driver makes a texture's levels in one piece

// Switches one GL capability on or off.
void SetCapability(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

// Any format other than INDEX32 is treated as 16-bit.
UINT IndexSize(D3DFORMAT format) { return format == D3DFMT_INDEX32 ? 4 : 2; }

// Returns the largest of count indices, read as 16- or 32-bit by format. With count 0 it returns
// 0.
UINT HighestIndex(const void* indices, size_t count, D3DFORMAT format)
{
    UINT highest = 0;
    if (format == D3DFMT_INDEX32)
        for (size_t i = 0; i < count; ++i) highest = std::max<UINT>(highest, static_cast<const uint32_t*>(indices)[i]);
    else
        for (size_t i = 0; i < count; ++i) highest = std::max<UINT>(highest, static_cast<const uint16_t*>(indices)[i]);
    return highest;
}

}  // namespace

// ---------------------------------------------------------------------------
// Resources

ULONG GraphicsResource::Release()
{
    // fetch_sub returns the value before the decrement, so subtracting 1 gives the count left.
    // acq_rel ordering makes other threads' use of the object happen before the delete on the last
    // release.
    const ULONG left = refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

// Returns true when called off the device thread. In that case the texture is marked pending and
// queued for the device thread to make resident later. On the device thread it returns false and
// the caller does the GL work itself.
bool GraphicsBaseTexture::DeferUpload()
{
    if (OnDeviceThread()) return false;
    uploadPending = true;
    DeferDeviceResource(this);
    return true;
}

// The deferred entry is dropped first so that the device thread does not later make resident a
// texture whose name is going away. Zeroing the name makes a second call do nothing.
void GraphicsBaseTexture::ReleaseName()
{
    ForgetDeferredDeviceResource(this);
    if (!glName) return;
    if (OnDeviceThread())
        glDeleteTextures(1, &glName);
    else
        DeferTextureDeletion(glName);
    glName = 0;
}

GraphicsTexture::~GraphicsTexture() { ReleaseName(); }

// Called on the device thread, either for deferred work or from Upload. The active unit is saved
// because MakeStorage and Upload switch to unit 0, and callers expect their unit to stay active.
void GraphicsTexture::MakeResident()
{
    ForgetDeferredDeviceResource(this);
    uploadPending = false;
    // Made off the device thread: the name and the level range come now.
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    if (!glName) MakeStorage();
    // Every level goes: the ones written off the thread and the blank ones.
    staleLevels = mipLevels.size() >= 32 ? ~0u : (1u << mipLevels.size()) - 1;
    UploadStale();
    glActiveTexture(GLenum(unit));
}

// Creates the GL name and empty storage for every level on unit 0; texels are sent afterwards by
// Upload.
void GraphicsTexture::MakeStorage()
{
    glActiveTexture(GL_TEXTURE0);
    // The unit's binding is put back: the device leaves stages it did not change alone.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGenTextures(1, &glName);
    glBindTexture(GL_TEXTURE_2D, glName);
    // X8R8G8B8 is stored as GL_RGB8, so sampling gives alpha 1 whatever the unused X byte holds.
    const GLenum internal = pixelFormat == D3DFMT_X8R8G8B8 ? GL_RGB8 : GL_RGBA8;
    const GLsizei levels = GLsizei(mipLevels.size());
    // All levels in one piece of storage where the driver can: made level by
    // level, the driver gathers them into one (a copy of each) at first use.
    if (g_textureStorage)
        glTexStorage2D(GL_TEXTURE_2D, levels, internal, GLsizei(mipLevels[0].width), GLsizei(mipLevels[0].height));
    else
        for (GLsizei i = 0; i < levels; ++i)
            glTexImage2D(GL_TEXTURE_2D, i, GLint(internal), GLsizei(mipLevels[size_t(i)].width),
                         GLsizei(mipLevels[size_t(i)].height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // MAX_LEVEL is capped at the last level made. A texture created with fewer levels than a full
    // chain then stays complete for mipmapped filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
}

// Every level shares the format, usage and pool; only the width and height differ per level.
HRESULT GraphicsTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const
{
    if (!desc || level >= mipLevels.size()) return D3DERR_INVALIDCALL;
    desc->Format = pixelFormat;
    desc->Usage = usageFlags;
    desc->Pool = memoryPool;
    desc->Width = mipLevels[level].width;
    desc->Height = mipLevels[level].height;
    return S_OK;
}

// Hands out the CPU copy of the level. The rectangle and flags are ignored, so the whole level is
// always exposed. Pitch is width times 4 bytes, for example 256 for a 64-texel row. GL sees the
// change only at UnlockRect.
HRESULT GraphicsTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const void*, DWORD)
{
    if (!locked || level >= mipLevels.size()) return D3DERR_INVALIDCALL;
    locked->Pitch = int(mipLevels[level].width * 4);
    locked->pBits = mipLevels[level].bgra.data();
    return S_OK;
}

// Unlocking sends the level; there is no check that it was locked.
HRESULT GraphicsTexture::UnlockRect(UINT level)
{
    if (level >= mipLevels.size()) return D3DERR_INVALIDCALL;
    Upload(level);
    return S_OK;
}

// There are three outcomes. Off the device thread the work is deferred. With no GL name yet, the
// whole texture is made resident now, or left for its first use if that is still pending.
// Otherwise only this level's texels are sent.
void GraphicsTexture::Upload(UINT level)
{
    if (DeferUpload()) return;
    // Not made in GL yet: every level goes when it is.
    if (!glName) {
        // While uploadPending is set, nothing goes now: the texture is created, with every level,
        // when it is first made resident.
        if (!uploadPending) MakeResident();
        return;
    }
    const Level& l = mipLevels[level];
    glActiveTexture(GL_TEXTURE0);
    // The unit's binding is put back: the device leaves stages it did not change alone.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, glName);
    // Rows of the CPU copy are read with no row padding assumed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The level's storage was made with the texture; only its texels go.
    glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(l.width), GLsizei(l.height), GL_BGRA, GL_UNSIGNED_BYTE,
                    l.bgra.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    // Only this level's bit is cleared, so UploadStale sends the others later.
    staleLevels &= ~(1u << level);
}

void GraphicsTexture::UploadStale()
{
    for (UINT level = 0; level < mipLevels.size(); ++level)
        if (staleLevels & (1u << level)) Upload(level);
}

// Box-filters each level from the one before it, in order, so level i is always built from the
// level i-1 just computed. Each level is sent as soon as it is made.
void GraphicsTexture::GenerateMipSubLevels()
{
    for (size_t i = 1; i < mipLevels.size(); ++i) {
        const Level& src = mipLevels[i - 1];
        Level& dst = mipLevels[i];
        if (src.width >= 2 && src.height >= 2) {
            // Each texel of the level below has its whole 2 x 2 block above.
            for (UINT y = 0; y < dst.height; ++y) {
                const uint8_t* row0 = &src.bgra[size_t(2 * y) * src.width * 4];
                const uint8_t* row1 = row0 + size_t(src.width) * 4;
                uint8_t* out = &dst.bgra[size_t(y) * dst.width * 4];
                for (UINT x = 0; x < dst.width * 4; ++x) {
                    // x counts bytes in the destination row. Destination texel x/4 comes from
                    // source texel 2*(x/4), at byte (x/4)*8, plus channel x%4. For example, x=5
                    // (texel 1, green) reads at=9. The +2 rounds, so 10, 11, 12 and 13 average to
                    // 12.
                    const UINT at = (x / 4) * 8 + x % 4;
                    out[x] = uint8_t((UINT(row0[at]) + row0[at + 4] + row1[at] + row1[at + 4] + 2) / 4);
                }
            }
        } else {
            // A level one texel wide or high: the block is clamped to the edge.
            for (UINT y = 0; y < dst.height; ++y)
                for (UINT x = 0; x < dst.width; ++x)
                    for (UINT c = 0; c < 4; ++c) {
                        // Clamping repeats the edge texel. For a 1x4 source making a 1x2 level, x0
                        // = x1 = 0, and each output averages rows 2y and 2y+1.
                        const UINT x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
                        const UINT y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
                        const UINT sum = src.bgra[(y0 * src.width + x0) * 4 + c] +
                            src.bgra[(y0 * src.width + x1) * 4 + c] + src.bgra[(y1 * src.width + x0) * 4 + c] +
                            src.bgra[(y1 * src.width + x1) * 4 + c];
                        dst.bgra[(y * dst.width + x) * 4 + c] = uint8_t((sum + 2) / 4);
                    }
        }
        Upload(UINT(i));
    }
}

// Range checks are left to the store; a refused range becomes D3DERR_INVALIDCALL. Lock flags are
// ignored.
HRESULT GraphicsVertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD)
{
    return store.Lock(offset, size, data) ? S_OK : D3DERR_INVALIDCALL;
}

// On the device thread the data is sent at once. Elsewhere UnlockDeferred reports whether there is
// anything to send, and only then is the buffer queued for the device thread.
HRESULT GraphicsVertexBuffer::Unlock()
{
    if (OnDeviceThread())
        store.Unlock(GL_ARRAY_BUFFER);
    else if (store.UnlockDeferred())
        DeferDeviceResource(this);
    return S_OK;
}

// Dynamic buffers are not synced here: the draw calls stream their contents into the ring each
// time instead.
void GraphicsVertexBuffer::MakeResident()
{
    ForgetDeferredDeviceResource(this);
    if (!store.Dynamic()) store.Sync(GL_ARRAY_BUFFER);
}

HRESULT GraphicsIndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD)
{
    return store.Lock(offset, size, data) ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT GraphicsIndexBuffer::Unlock()
{
    if (OnDeviceThread()) {
        // The highest index is rescanned only when Unlock reports that it sent something.
        if (store.Unlock(GL_ELEMENT_ARRAY_BUFFER)) FindHighest();
    } else if (store.UnlockDeferred()) {
        // Found now: draws validate against it before the upload.
        FindHighest();
        DeferDeviceResource(this);
    }
    return S_OK;
}

// Static index buffers only; dynamic ones are streamed at draw time, where DrawIndexedPrimitive
// rescans their highest index itself.
void GraphicsIndexBuffer::Sync()
{
    ForgetDeferredDeviceResource(this);
    if (store.Dynamic()) return;
    if (store.Sync(GL_ELEMENT_ARRAY_BUFFER)) FindHighest();
}

// Scans the whole store, not just the range drawn. For example, 600 bytes of INDEX16 is 300
// indices. Draw compares the result against the vertices available to skip a per-draw scan.
void GraphicsIndexBuffer::FindHighest()
{
    highestUploaded = HighestIndex(store.Data(), store.Size() / IndexSize(elementFormat), elementFormat);
}

// ---------------------------------------------------------------------------
// Creation, frame, loss and reset

void GraphicsDevice::PrepareWindowAttributes()
{
    // These attributes must be in place before the window and context are made: 8-bit RGBA, 24-bit
    // depth with 8-bit stencil, double buffering, and a compatibility profile, since the device
    // uses fixed-function calls such as glTexEnv, glBegin and the matrix stacks.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

// The order matters. The context is made current before any GL call. The swap interval and
// extension queries follow, then SetDeviceThread marks this thread as the one that may call GL.
// Only then are the white texture, lighting model, initial states and back buffer set up.
GraphicsDevice* GraphicsDevice::Create(SDL_Window* window, const D3DPRESENT_PARAMETERS& pp)
{
    if (!window) return nullptr;
    PrepareWindowAttributes();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return nullptr;
    GraphicsDevice* device = new GraphicsDevice();
    device->deviceWindow = window;
    device->glContext = context;
    device->presentParams = pp;
    SDL_GL_MakeCurrent(window, context);
    // Direct3D's default presentation interval waits for the vertical blank:
    // adaptive sync where the driver offers it (a late frame is not held
    // back a whole refresh), else plain sync.
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    // True when a nonzero interval was accepted. NotePresentPacing can later clear it when
    // presents are clearly not held by the display.
    device->presentPaced = SDL_GL_GetSwapInterval() != 0;
    // Global because every texture's MakeStorage reads it, whichever device made the texture.
    g_textureStorage = SDL_GL_ExtensionSupported("GL_ARB_texture_storage") == SDL_TRUE;
    // Asked once: textures may be made where no context is current.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &device->maxTextureSize);
    SetDeviceThread();

    glGenTextures(1, &g_whiteTexture);
    glBindTexture(GL_TEXTURE_2D, g_whiteTexture);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Direct3D's lighting: one colour sum with specular added after texturing.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    // The vertex array stays enabled for good: Draw refuses any format without a position, so
    // every draw supplies one.
    glEnableClientState(GL_VERTEX_ARRAY);
    glGetIntegerv(GL_MAX_LIGHTS, &device->maxLights);
    // The initial states come before SyncBackBuffer because it uses the back-buffer size from
    // presentParams to decide whether an offscreen framebuffer is needed.
    device->SetInitialStates();
    device->SyncBackBuffer();
    return device;
}

GraphicsDevice::~GraphicsDevice()
{
    // Stage references are released before the GL objects go, and the context is deleted last, so
    // every GL deletion above runs while it still exists.
    for (GraphicsBaseTexture*& t : textures)
        if (t) {
            t->Release();
            t = nullptr;
        }
    if (currentStream) currentStream->Release();
    if (currentIndices) currentIndices->Release();
    programs.reset();
    streamRing.reset();  // its buffer and fences are deleted while the context is current
    DropBackBuffer();
    DropKeptFrame();
    if (g_whiteTexture) {
        glDeleteTextures(1, &g_whiteTexture);
        g_whiteTexture = 0;
    }
    DropDeferredDeletions();
    if (glContext) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext));
}

ULONG GraphicsDevice::Release()
{
    // The device is not reference counted: one Release deletes it, and it always returns 0.
    delete this;
    return 0;
}

// Direct3D 8's initial state of a new or reset device.
void GraphicsDevice::SetInitialStates()
{
    // Everything not set below starts at 0.
    std::fill(std::begin(renderStates), std::end(renderStates), 0u);
    DWORD* rs = renderStates;
    // The depth test starts on only when the device was created with an automatic depth-stencil
    // buffer.
    rs[D3DRS_ZENABLE] = presentParams.EnableAutoDepthStencil ? 1 : 0;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_LASTPIXEL] = 1;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    // Float-valued states are stored as their bit patterns; ApplyRenderStates reads them back with
    // BitsToFloat.
    rs[D3DRS_FOGEND] = FloatToBits(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatToBits(1.0f);
    rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = 1;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORVERTEX] = 1;
    rs[D3DRS_LOCALVIEWER] = 1;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_POINTSIZE] = FloatToBits(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = FloatToBits(1.0f);
    rs[D3DRS_POINTSCALE_A] = FloatToBits(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
    rs[D3DRS_POINTSIZE_MAX] = FloatToBits(64.0f);
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;

    // Bumped as every stage-state change does, since all eight stages are rewritten below.
    ++stageGeneration;
    for (DWORD s = 0; s < D3D_STAGE_COUNT; ++s) {
        DWORD* ts = stageStates[s];
        std::fill(ts, ts + D3D_STAGESTATE_COUNT, 0u);
        // Stage 0 multiplies its texture by the current colour, which at the first stage is the
        // vertex diffuse; every later stage starts disabled, so the cascade ends after stage 0.
        ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_COLORARG0] = ts[D3DTSS_ALPHAARG0] = ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        // Stage s reads coordinate set s, with no generation bits set, which means passthrough.
        ts[D3DTSS_TEXCOORDINDEX] = s;
        ts[D3DTSS_ADDRESSU] = ts[D3DTSS_ADDRESSV] = ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        ts[D3DTSS_MAGFILTER] = ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        ts[D3DTSS_MAXANISOTROPY] = 1;
        D3DXMatrixIdentity(&textureMatrices[s]);
        if (textures[s]) {
            textures[s]->Release();
            textures[s] = nullptr;
        }
    }
    D3DXMatrixIdentity(&worldMatrix);
    D3DXMatrixIdentity(&viewMatrix);
    D3DXMatrixIdentity(&projectionMatrix);
    currentMaterial = D3DMATERIAL8();
    lights.clear();
    // The viewport covers the whole back buffer, with depth from 0 to 1.
    currentViewport = D3DVIEWPORT8{0, 0, presentParams.BackBufferWidth, presentParams.BackBufferHeight, 0.0f, 1.0f};
    scissorRect = D3DRECT{0, 0, int32_t(presentParams.BackBufferWidth), int32_t(presentParams.BackBufferHeight)};
    currentFvf = 0;
    pixelShader = 0;
    if (currentStream) {
        currentStream->Release();
        currentStream = nullptr;
    }
    if (currentIndices) {
        currentIndices->Release();
        currentIndices = nullptr;
    }
    streamStride = 0;
    indexBaseVertex = 0;
    // Every dirty flag is raised so that the first draw after a reset sends all state. appliedFvf
    // is set to ~0u so that the first draw counts as a change of vertex format.
    dirtyRenderGroups = ~0u;
    dirtyTransforms = dirtyProjection = dirtyLights = dirtyMaterial = dirtyStages = dirtyViewport = true;
    dirtyScissor = true;
    dirtyStageMask = 0xFF;
    dirtyArrays = true;
    appliedFvf = ~0u;
    dirtyTextureMatrices = true;
    // The record of what GL holds is thrown away together with the loaded texture matrices, so no
    // comparison can skip a value the reset context may not have.
    loadedTextureMatricesValid = false;
    gl = GLShadow();
}

HRESULT GraphicsDevice::Clear(DWORD, const D3DRECT*, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    // Clearing starts a new frame, so the kept copy of the last presented frame no longer stands
    // for the back buffer, and ReadBackBuffer stops reading from it.
    ++calls.clear;
    kept = false;
    if (dirtyViewport) ApplyState(currentFvf, false);
    // A clear fills the viewport whatever the write masks say.
    glEnable(GL_SCISSOR_TEST);
    // The same Y flip as ApplyViewport. With a back buffer 600 high and a viewport at Y=100 with
    // height 200, GL's bottom edge is 600-300 = 300.
    glScissor(GLint(currentViewport.X),
              GLint(presentParams.BackBufferHeight) - GLint(currentViewport.Y + currentViewport.Height),
              GLsizei(currentViewport.Width), GLsizei(currentViewport.Height));
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        ColorToFloats(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glClearStencil(GLint(stencil));
        glStencilMask(0xFFFFFFFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
    // The caller's scissor and write masks come back at the next draw.
    glDisable(GL_SCISSOR_TEST);
    // Clear forced the masks it needed to all-on and turned the scissor off. Both are marked dirty
    // so the next draw restores the caller's values.
    dirtyRenderGroups |= kWriteMaskGroups;
    dirtyScissor = true;
    return S_OK;
}

HRESULT GraphicsDevice::BeginScene()
{
    // Nested BeginScene calls are refused, as are EndScene calls without a scene.
    if (inScene) return D3DERR_INVALIDCALL;
    inScene = true;
    kept = false;
    return S_OK;
}

HRESULT GraphicsDevice::EndScene()
{
    if (!inScene) return D3DERR_INVALIDCALL;
    inScene = false;
    return S_OK;
}

HRESULT GraphicsDevice::Present()
{
    // A stored present result is returned once, with nothing presented, and then cleared.
    if (presentResult != S_OK) {
        const HRESULT hr = presentResult;
        presentResult = S_OK;
        return hr;
    }
    // While the device is lost nothing is swapped.
    if (cooperativeLevel != S_OK) return D3DERR_DEVICELOST;
    // With an offscreen back buffer the frame is scaled into the window's drawable first. Drawing
    // it changes the masks and scissor in GL, so both are marked for the next draw.
    if (backFramebuffer) {
        int w = 0, h = 0;
        PlatformGetRealDrawableSize(deviceWindow, w, h);
        DrawBackBufferInto(w, h);
        dirtyRenderGroups |= kWriteMaskGroups;
        dirtyScissor = true;
    }
    // The copy is taken only when drawing went straight to the window, and before the swap, since
    // GL leaves the back buffer's contents undefined after a swap.
    if (keepNext && !backFramebuffer) KeepPresentedFrame();
    keepNext = false;
    SDL_GL_SwapWindow(deviceWindow);
    NotePresentPacing();
    // After each swap the back buffer is checked against the window's drawable, so a resize makes
    // or drops the offscreen buffer before the next frame.
    SyncBackBuffer();
    return S_OK;
}

// The back buffer drawn into the window's letterbox, filtered, as one
// textured quad of the fixed-function pipeline, every state it sets saved and
// given back after. (A scaling framebuffer blit gives the same picture, but
// the software rasteriser builds the shader behind it afresh in every
// process, at the first frame; the quad's shaders come from its cache.)
void GraphicsDevice::DrawBackBufferInto(int w, int h)
{
    const LetterboxRect r = FitLetterbox(w, h, backWidth, backHeight);
    // The current program is saved apart from the attribute stacks, because glPushAttrib does not
    // save it.
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The rectangle counts rows from the top, GL from the bottom.
    glViewport(r.x, h - r.y - r.height, r.width, r.height);
    for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_BLEND, GL_ALPHA_TEST, GL_FOG, GL_CULL_FACE,
                       GL_COLOR_SUM, GL_COLOR_LOGIC_OP, GL_POLYGON_OFFSET_FILL, GL_POLYGON_STIPPLE, GL_CLIP_PLANE0,
                       GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5})
        glDisable(cap);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The units are walked from the highest down so that the loop ends with unit 0 active, where
    // the back buffer's texture is then enabled.
    for (int unit = int(D3D_STAGE_COUNT) - 1; unit >= 0; --unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        for (GLenum cap : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_GEN_S,
                           GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
            glDisable(cap);
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, backColour);
    // GL_REPLACE shows the texels unchanged, whatever colour is current.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    // The quad fills the letterbox viewport: corners at -1 and 1, texture coordinates 0 to 1. The
    // colour texture and the window both count rows from the bottom, so there is no flip.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    // Restored after the pops, since the attribute stack did not hold it.
    glUseProgram(GLuint(program));
}

void GraphicsDevice::NotePresentPacing()
{
    if (!presentPaced) return;
    // Ten presents in a row under 2 ms apart: no display paces them.
    const uint64_t now = SDL_GetPerformanceCounter();
    // quick is the number of counter ticks in 2 ms. With a 1,000,000,000 Hz counter that is
    // 2,000,000 ticks. A single slower present resets the streak. Once presentPaced is false, this
    // function returns early and never sets it back.
    const uint64_t quick = SDL_GetPerformanceFrequency() / 500;
    if (lastPresent && now - lastPresent < quick) {
        if (++quickPresents >= 10) presentPaced = false;
    } else {
        quickPresents = 0;
    }
    lastPresent = now;
}

void GraphicsDevice::KeepPresentedFrame()
{
    const int bw = int(presentParams.BackBufferWidth), bh = int(presentParams.BackBufferHeight);
    if (bw <= 0 || bh <= 0) return;
    // The renderbuffer is rebuilt only when the back-buffer size changes. If the framebuffer is
    // incomplete, it is dropped and no frame is kept.
    if (!keptFramebuffer || keptWidth != bw || keptHeight != bh) {
        DropKeptFrame();
        glGenFramebuffers(1, &keptFramebuffer);
        glGenRenderbuffers(1, &keptColour);
        glBindRenderbuffer(GL_RENDERBUFFER, keptColour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, bw, bh);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, keptFramebuffer);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, keptColour);
        const bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        if (!complete) {
            DropKeptFrame();
            return;
        }
        keptWidth = bw;
        keptHeight = bh;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, keptFramebuffer);
    glDisable(GL_SCISSOR_TEST);
    // Pixel for pixel at the same size, so nearest filtering loses nothing.
    glBlitFramebuffer(0, 0, bw, bh, 0, 0, bw, bh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // This path runs only when there is no offscreen back buffer, so framebuffer 0 is also where
    // drawing belongs next. The scissor was switched off for the blit and is marked for the next
    // draw.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    dirtyScissor = true;
    kept = true;
}

void GraphicsDevice::DropKeptFrame()
{
    // Safe to call repeatedly: zero names are skipped and everything is reset to zero.
    if (keptFramebuffer) glDeleteFramebuffers(1, &keptFramebuffer);
    if (keptColour) glDeleteRenderbuffers(1, &keptColour);
    keptFramebuffer = keptColour = 0;
    keptWidth = keptHeight = 0;
    kept = false;
}

void GraphicsDevice::SyncBackBuffer()
{
    int w = 0, h = 0;
    PlatformGetRealDrawableSize(deviceWindow, w, h);
    const int bw = int(presentParams.BackBufferWidth), bh = int(presentParams.BackBufferHeight);
    // An offscreen framebuffer is needed when a back-buffer size is given and differs from the
    // drawable. For example, an 800x600 back buffer in a 1920x1080 window needs one; a 1920x1080
    // back buffer in that window does not.
    const bool offscreen = bw > 0 && bh > 0 && (w != bw || h != bh);
    const bool sized = backFramebuffer && backWidth == bw && backHeight == bh;
    // A minimised window has no drawable: keep the back buffer as it is.
    const bool minimised = w <= 0 || h <= 0;
    // Decides whether nothing needs to change. Minimised, an absent buffer or one already the
    // right size is kept. Needing offscreen, only a right-sized buffer will do. Drawing straight
    // to the window, only having no buffer is right.
    const bool current = minimised ? !backFramebuffer || sized : offscreen ? sized : !backFramebuffer;
    if (!current) {
        DropBackBuffer();
        if (offscreen) {
            glGenFramebuffers(1, &backFramebuffer);
            glGenTextures(1, &backColour);
            glGenRenderbuffers(1, &backDepth);
            // The colour is a texture, which the present draws from; the
            // unit's binding is given back as it was.
            GLint bound = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            glBindTexture(GL_TEXTURE_2D, backColour);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, bw, bh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glBindTexture(GL_TEXTURE_2D, GLuint(bound));
            glBindRenderbuffer(GL_RENDERBUFFER, backDepth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, bw, bh);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, backFramebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backColour, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, backDepth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
                backWidth = bw;
                backHeight = bh;
                // A new back buffer starts black with depth and stencil cleared.
                glDisable(GL_SCISSOR_TEST);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glDepthMask(GL_TRUE);
                glStencilMask(0xFFFFFFFF);
                glClearColor(0, 0, 0, 1);
                glClearDepth(1);
                glClearStencil(0);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
                dirtyRenderGroups |= kWriteMaskGroups;
                dirtyScissor = true;
            } else {
                // Without an offscreen buffer the frame still draws, unscaled, into the window.
                DropBackBuffer();
            }
        }
    }
    // Bound on every call, so after each present drawing goes either to the offscreen buffer or,
    // with name 0, to the window.
    glBindFramebuffer(GL_FRAMEBUFFER, backFramebuffer);
}

void GraphicsDevice::DropBackBuffer()
{
    if (!backFramebuffer) return;
    // Framebuffer 0 is bound before the names are deleted, so no deleted framebuffer stays bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &backFramebuffer);
    glDeleteTextures(1, &backColour);
    glDeleteRenderbuffers(1, &backDepth);
    backFramebuffer = backColour = backDepth = 0;
    backWidth = backHeight = 0;
}

HRESULT GraphicsDevice::TestCooperativeLevel() { return cooperativeLevel; }

void GraphicsDevice::SimulateCooperativeLevel(HRESULT state, bool failReset)
{
    // Lets callers force a lost or not-reset state, and make the next Reset fail once.
    cooperativeLevel = state;
    failNextReset = failReset;
}

HRESULT GraphicsDevice::Reset(const D3DPRESENT_PARAMETERS& pp)
{
    ++calls.reset;
    // The forced failure is used once and then cleared.
    if (failNextReset) {
        failNextReset = false;
        return D3DERR_DEVICELOST;
    }
    // Reset is refused while the device is lost. Any other state, such as not-reset, is accepted
    // and cleared to S_OK.
    if (cooperativeLevel == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;
    cooperativeLevel = S_OK;
    SDL_Window* window = presentParams.hDeviceWindow;
    presentParams = pp;
    // Parameters with no window keep the device's current window.
    if (!presentParams.hDeviceWindow) presentParams.hDeviceWindow = window;
    inScene = false;
    // A reset leaves the device as a new one would be, with all states at their initial values,
    // then resizes the back buffer to the new parameters.
    SetInitialStates();
    SyncBackBuffer();
    return S_OK;
}

bool GraphicsDevice::ReadBackBuffer(std::vector<uint8_t>& rgba, int& width, int& height)
{
    width = int(presentParams.BackBufferWidth);
    height = int(presentParams.BackBufferHeight);
    if (width <= 0 || height <= 0) return false;
    rgba.assign(size_t(width) * size_t(height) * 4, 0);
    std::vector<uint8_t> rows(rgba.size());
    // The back buffer, whatever framebuffer is being drawn into now.
    GLint bound = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    // The source is the offscreen buffer when there is one. Otherwise it is the frame kept at the
    // last present, if that is still valid. Failing both, it is the window's back buffer.
    const bool fromKept = !backFramebuffer && kept && keptFramebuffer;
    const GLuint source = fromKept ? keptFramebuffer : backFramebuffer;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glReadBuffer(source ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(bound));
    const size_t stride = size_t(width) * 4;
    // GL returns the bottom row first while the output starts at the top. With a height of 600, GL
    // row 0 becomes output row 599.
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.data() + size_t(height - 1 - y) * stride, stride, rgba.data() + size_t(y) * stride);
    return true;
}

// ---------------------------------------------------------------------------
// States

HRESULT GraphicsDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // Out-of-range states are refused before they are counted.
    if (state >= D3D_RENDERSTATE_COUNT) return D3DERR_INVALIDCALL;
    ++calls.renderState;
    // Setting what is set already sends nothing: GL would re-validate for it.
    if (renderStates[state] == value) return S_OK;
    renderStates[state] = value;
    // Labels switch the scissor on and off around their text: that alone
    // re-sends nothing else.
    if (state == D3DRS_SCISSORTESTENABLE) {
        dirtyScissor = true;
        return S_OK;
    }
    // Only the one group the state belongs to is marked, so the next draw re-sends just that
    // group.
    dirtyRenderGroups |= RenderStateGroup(state);
    if (state == D3DRS_AMBIENT || state == D3DRS_LIGHTING || state == D3DRS_SPECULARENABLE ||
        state == D3DRS_COLORVERTEX || state == D3DRS_LOCALVIEWER ||
        (state >= D3DRS_DIFFUSEMATERIALSOURCE && state <= D3DRS_EMISSIVEMATERIALSOURCE))
        dirtyMaterial = true;
    // Whether the secondary-colour array is bound depends on this state as well as on the format,
    // so the arrays must be bound again.
    if (state == D3DRS_SPECULARENABLE) dirtyArrays = true;
    // These states feed ApplyStages' choice of GL_COMBINE or a generated program, and that
    // program's fog and specular handling.
    if (state == D3DRS_TEXTUREFACTOR || state == D3DRS_FOGENABLE || state == D3DRS_SPECULARENABLE ||
        state == D3DRS_FOGTABLEMODE || state == D3DRS_FOGVERTEXMODE)
        dirtyStages = true;
    // Every unit holds the factor.
    if (state == D3DRS_TEXTUREFACTOR) dirtyStageMask = 0xFF;
    return S_OK;
}

HRESULT GraphicsDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= D3D_STAGE_COUNT || type >= D3D_STAGESTATE_COUNT) return D3DERR_INVALIDCALL;
    ++calls.stageState;
    if (stageStates[stage][type] == value) return S_OK;
    stageStates[stage][type] = value;
    ++stageGeneration;
    dirtyStages = true;
    // A COLOROP change marks this stage and every later one, because disabling or enabling a stage
    // moves where the cascade ends. Stage 1, for example, gives 0xFE. Any other state marks only
    // its own stage.
    dirtyStageMask |= type == D3DTSS_COLOROP ? (0xFFu << stage) & 0xFFu : 1u << stage;
    // The texture matrix depends on the flags and on the dimension of the coordinate set chosen,
    // as TextureMatrixFor shows. The coordinate arrays depend on which set each stage reads.
    if (type == D3DTSS_TEXTURETRANSFORMFLAGS || type == D3DTSS_TEXCOORDINDEX) dirtyTextureMatrices = true;
    if (type == D3DTSS_TEXCOORDINDEX) dirtyArrays = true;
    return S_OK;
}

HRESULT GraphicsDevice::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DXMATRIX* matrix)
{
    if (!matrix) return D3DERR_INVALIDCALL;
    ++calls.transform;
    switch (type) {
    // A new world matrix marks only the modelview. The projection has its own flag, so per-mesh
    // world changes never reload it.
    case D3DTS_WORLD: worldMatrix = *matrix; break;
    case D3DTS_VIEW:
        viewMatrix = *matrix;
        // Lights are sent under the view matrix, so a new view sends them again.
        dirtyLights = true;
        break;
    case D3DTS_PROJECTION:
        projectionMatrix = *matrix;
        dirtyProjection = true;
        break;
    default:
        // Texture matrices change only the stage generation and the texture-matrix flag, not the
        // modelview, so this case returns before dirtyTransforms is set.
        if (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7) {
            textureMatrices[type - D3DTS_TEXTURE0] = *matrix;
            ++stageGeneration;
            dirtyTextureMatrices = true;
            return S_OK;
        }
        return D3DERR_INVALIDCALL;
    }
    dirtyTransforms = true;
    return S_OK;
}

HRESULT GraphicsDevice::GetTransform(D3DTRANSFORMSTATETYPE type, D3DXMATRIX* matrix) const
{
    if (!matrix) return D3DERR_INVALIDCALL;
    switch (type) {
    case D3DTS_WORLD: *matrix = worldMatrix; return S_OK;
    case D3DTS_VIEW: *matrix = viewMatrix; return S_OK;
    case D3DTS_PROJECTION: *matrix = projectionMatrix; return S_OK;
    default:
        if (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7) {
            *matrix = textureMatrices[type - D3DTS_TEXTURE0];
            return S_OK;
        }
        return D3DERR_INVALIDCALL;
    }
}

HRESULT GraphicsDevice::SetMaterial(const D3DMATERIAL8* material)
{
    if (!material) return D3DERR_INVALIDCALL;
    ++calls.material;
    // The comparison is bytewise, so values such as -0.0 and 0.0 count as different, which only
    // costs a re-send.
    if (std::memcmp(&currentMaterial, material, sizeof currentMaterial) == 0) return S_OK;
    currentMaterial = *material;
    dirtyMaterial = true;
    return S_OK;
}

HRESULT GraphicsDevice::GetMaterial(D3DMATERIAL8* material) const
{
    if (!material) return D3DERR_INVALIDCALL;
    *material = currentMaterial;
    return S_OK;
}

HRESULT GraphicsDevice::SetLight(DWORD index, const D3DLIGHT8* light)
{
    // Indices are capped at 0xFFFF so the slot vector stays bounded. Slots between the old end and
    // the new index stay unset.
    if (!light || index > 0xFFFF) return D3DERR_INVALIDCALL;
    ++calls.light;
    if (index >= lights.size()) lights.resize(index + 1);
    lights[index].light = *light;
    lights[index].set = true;
    dirtyLights = true;
    return S_OK;
}

HRESULT GraphicsDevice::GetLight(DWORD index, D3DLIGHT8* light) const
{
    if (!light || index >= lights.size() || !lights[index].set) return D3DERR_INVALIDCALL;
    *light = lights[index].light;
    return S_OK;
}

HRESULT GraphicsDevice::LightEnable(DWORD index, BOOL enable)
{
    if (index > 0xFFFF) return D3DERR_INVALIDCALL;
    // Enabling an index beyond the vector grows it just as SetLight does.
    ++calls.light;
    if (index >= lights.size()) lights.resize(index + 1);
    LightSlot& slot = lights[index];
    if (!slot.set) {
        // Direct3D enables a default white directional light for an index never set.
        slot.light = D3DLIGHT8();
        slot.light.Type = D3DLIGHT_DIRECTIONAL;
        slot.light.Diffuse = {1, 1, 1, 0};
        slot.light.Direction = {0, 0, 1};
        slot.set = true;
    }
    slot.enabled = enable != 0;
    dirtyLights = true;
    return S_OK;
}

HRESULT GraphicsDevice::GetLightEnable(DWORD index, BOOL* enable) const
{
    if (!enable || index >= lights.size() || !lights[index].set) return D3DERR_INVALIDCALL;
    *enable = lights[index].enabled ? 1 : 0;
    return S_OK;
}

HRESULT GraphicsDevice::SetTexture(DWORD stage, GraphicsBaseTexture* texture)
{
    if (stage >= D3D_STAGE_COUNT) return D3DERR_INVALIDCALL;
    ++calls.texture;
    // The stage holds a reference, so the same pointer is the same texture, still bound.
    if (textures[stage] == texture) return S_OK;
    // The new texture is referenced before the old one is released.
    if (texture) texture->AddRef();
    if (textures[stage]) textures[stage]->Release();
    textures[stage] = texture;
    dirtyStages = true;
    dirtyStageMask |= 1u << stage;
    return S_OK;
}

HRESULT GraphicsDevice::GetTexture(DWORD stage, GraphicsBaseTexture** texture) const
{
    if (stage >= D3D_STAGE_COUNT || !texture) return D3DERR_INVALIDCALL;
    *texture = textures[stage];
    return S_OK;
}

HRESULT GraphicsDevice::SetViewport(const D3DVIEWPORT8* viewport)
{
    if (!viewport) return D3DERR_INVALIDCALL;
    // Viewports are not compared. Both the viewport and the transforms are marked, since the
    // projection fix uses the viewport size.
    currentViewport = *viewport;
    dirtyViewport = dirtyTransforms = true;
    return S_OK;
}

HRESULT GraphicsDevice::SetScissorRect(const D3DRECT* rect)
{
    if (!rect) return D3DERR_INVALIDCALL;
    if (std::memcmp(&scissorRect, rect, sizeof scissorRect) == 0) return S_OK;
    scissorRect = *rect;
    dirtyScissor = true;
    return S_OK;
}

HRESULT GraphicsDevice::GetScissorRect(D3DRECT* rect) const
{
    if (!rect) return D3DERR_INVALIDCALL;
    *rect = scissorRect;
    return S_OK;
}

void GraphicsDevice::ApplyScissor()
{
    if (!renderStates[D3DRS_SCISSORTESTENABLE]) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    // Rows count from the top here and from the bottom in GL, as for the
    // viewport; widened to 64 bits so that no rectangle overflows.
    const int64_t width = std::max<int64_t>(0, int64_t(scissorRect.x2) - scissorRect.x1);
    const int64_t height = std::max<int64_t>(0, int64_t(scissorRect.y2) - scissorRect.y1);
    const int64_t bottom = int64_t(presentParams.BackBufferHeight) - scissorRect.y2;
    const auto clampInt = [](int64_t v) { return GLint(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    glEnable(GL_SCISSOR_TEST);
    glScissor(clampInt(scissorRect.x1), clampInt(bottom), clampInt(width), clampInt(height));
}

HRESULT GraphicsDevice::GetViewport(D3DVIEWPORT8* viewport) const
{
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = currentViewport;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Vertex formats and buffers

HRESULT GraphicsDevice::SetVertexShader(DWORD fvf)
{
    ++calls.vertexShader;
    // Only recorded here. ApplyState compares it with appliedFvf at the next draw.
    currentFvf = fvf;
    return S_OK;
}

HRESULT GraphicsDevice::GetVertexShader(DWORD* fvf) const
{
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = currentFvf;
    return S_OK;
}

HRESULT GraphicsDevice::SetPixelShader(DWORD handle)
{
    // Stored only; nothing in the draw path reads it.
    pixelShader = handle;
    return S_OK;
}

HRESULT GraphicsDevice::SetStreamSource(UINT stream, GraphicsVertexBuffer* buffer, UINT stride)
{
    // Only stream 0 exists. A null buffer clears it, releasing the one held.
    if (stream != 0) return D3DERR_INVALIDCALL;
    if (buffer) buffer->AddRef();
    if (currentStream) currentStream->Release();
    currentStream = buffer;
    streamStride = stride;
    return S_OK;
}

HRESULT GraphicsDevice::SetIndices(GraphicsIndexBuffer* buffer, UINT baseVertex)
{
    if (buffer) buffer->AddRef();
    if (currentIndices) currentIndices->Release();
    currentIndices = buffer;
    indexBaseVertex = baseVertex;
    return S_OK;
}

HRESULT GraphicsDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL, GraphicsVertexBuffer** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Empty buffers and buffers over 1 GiB are refused. The pool is ignored.
    if (length == 0 || length > (1u << 30)) return D3DERR_INVALIDCALL;
    auto* vb = new GraphicsVertexBuffer();
    vb->store.Allocate(length, (usage & D3DUSAGE_DYNAMIC) != 0);
    vb->vertexFormat = fvf;
    *out = vb;
    return S_OK;
}

HRESULT GraphicsDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL,
                                          GraphicsIndexBuffer** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (length == 0 || length > (1u << 30) || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    auto* ib = new GraphicsIndexBuffer();
    ib->store.Allocate(length, (usage & D3DUSAGE_DYNAMIC) != 0);
    ib->elementFormat = format;
    *out = ib;
    return S_OK;
}

HRESULT GraphicsDevice::GetDeviceCaps(D3DCAPS8* caps) const
{
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = D3DCAPS8();
    caps->Caps2 = D3DCAPS2_DYNAMICTEXTURES;
    caps->MaxTextureWidth = caps->MaxTextureHeight = DWORD(maxTextureSize);
    return S_OK;
}

HRESULT GraphicsDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      GraphicsTexture** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    const UINT maxSize = UINT(maxTextureSize);
    if (width == 0 || height == 0 || width > maxSize || height > maxSize) return D3DERR_INVALIDCALL;
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
    UINT full = 1;
    // Counts a full mip chain. For example, 256x64 goes 256x64, 128x32, 64x16, 32x8, 16x4, 8x2,
    // 4x1, 2x1, 1x1: 9 levels. A request for 0 levels, or more than that, gets the full chain.
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) ++full;
    if (levels == 0 || levels > full) levels = full;
    auto* t = new GraphicsTexture();
    t->pixelFormat = format;
    t->memoryPool = pool;
    t->usageFlags = usage;
    UINT w = width, h = height;
    for (UINT i = 0; i < levels; ++i) {
        GraphicsTexture::Level level;
        level.width = w;
        level.height = h;
        level.bgra.assign(size_t(w) * h * 4, 0);
        t->mipLevels.push_back(std::move(level));
        // Every level starts zero-filled and stale, so whichever path makes the texture sends all
        // of them.
        t->staleLevels |= 1u << i;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    // The GL texture, its storage and its levels are made when GL first needs
    // them (a draw samples it, a render target is copied into it): a texture
    // made at start-up and first drawn much later costs the driver nothing
    // until then, and is sent once, filled. Off the device thread the device
    // thread makes it when it next takes deferred work (platform/DeviceThread.h).
    if (!t->DeferUpload()) t->uploadPending = true;
    *out = t;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Bringing GL up to date before a draw

void GraphicsDevice::ApplyRenderStates()
{
    // Only the groups whose states changed since they were last sent: each
    // GL call here, even of an unchanged value, makes the driver work its
    // state out again at the next draw.
    const DWORD* rs = renderStates;
    // ApplyState clears dirtyRenderGroups after this returns.
    const uint32_t groups = dirtyRenderGroups;
    if (groups & kDepthGroup) {
        SetCapability(GL_DEPTH_TEST, rs[D3DRS_ZENABLE] != 0);
        glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    }
    if (groups & kDepthWriteGroup) glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    if (groups & kRasterGroup) {
        const DWORD mode = rs[D3DRS_FILLMODE];
        glPolygonMode(GL_FRONT_AND_BACK,
                      mode == D3DFILL_POINT           ? GL_POINT
                          : mode == D3DFILL_WIREFRAME ? GL_LINE
                                                      : GL_FILL);
        glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    }
    if (groups & kAlphaTestGroup) {
        SetCapability(GL_ALPHA_TEST, rs[D3DRS_ALPHATESTENABLE] != 0);
        // Only the low byte of the reference counts, scaled to 0..1. For example, 0x80 gives
        // 0.502.
        glAlphaFunc(CompareFunc(rs[D3DRS_ALPHAFUNC]), (rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
    }
    if (groups & kBlendGroup) {
        SetCapability(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
        glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
        switch (rs[D3DRS_BLENDOP]) {
        case D3DBLENDOP_SUBTRACT: glBlendEquation(GL_FUNC_SUBTRACT); break;
        case D3DBLENDOP_REVSUBTRACT: glBlendEquation(GL_FUNC_REVERSE_SUBTRACT); break;
        case D3DBLENDOP_MIN: glBlendEquation(GL_MIN); break;
        case D3DBLENDOP_MAX: glBlendEquation(GL_MAX); break;
        default: glBlendEquation(GL_FUNC_ADD); break;
        }
    }
    if (groups & kColourWriteGroup) {
        const DWORD cw = rs[D3DRS_COLORWRITEENABLE];
        // Bit 1 is red, 2 green, 4 blue and 8 alpha; the initial 0xF writes all four.
        glColorMask((cw & 1) != 0, (cw & 2) != 0, (cw & 4) != 0, (cw & 8) != 0);
    }
    if (groups & kCullGroup) {
        // Direct3D's front faces are clockwise on screen; CULL_CCW removes the counter-clockwise ones.
        glFrontFace(GL_CW);
        if (rs[D3DRS_CULLMODE] == D3DCULL_NONE) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CCW ? GL_BACK : GL_FRONT);
        }
    }
    if (groups & kStencilGroup) {
        SetCapability(GL_STENCIL_TEST, rs[D3DRS_STENCILENABLE] != 0);
        glStencilFunc(CompareFunc(rs[D3DRS_STENCILFUNC]), GLint(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
        glStencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                    StencilOp(rs[D3DRS_STENCILPASS]));
    }
    if (groups & kStencilWriteGroup) glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    if (groups & kFogGroup) {
        // A table fog mode, when set, wins over the vertex fog mode; ApplyStages uses the same
        // rule.
        const DWORD fogMode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
        if (rs[D3DRS_FOGENABLE] && fogMode != D3DFOG_NONE) {
            glEnable(GL_FOG);
            glFogi(GL_FOG_MODE, fogMode == D3DFOG_EXP ? GL_EXP : fogMode == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR);
            float c[4];
            ColorToFloats(rs[D3DRS_FOGCOLOR], c);
            glFogfv(GL_FOG_COLOR, c);
            glFogf(GL_FOG_START, BitsToFloat(rs[D3DRS_FOGSTART]));
            glFogf(GL_FOG_END, BitsToFloat(rs[D3DRS_FOGEND]));
            glFogf(GL_FOG_DENSITY, BitsToFloat(rs[D3DRS_FOGDENSITY]));
        } else {
            glDisable(GL_FOG);
        }
    }
    if (groups & kNormalizeGroup) {
        SetCapability(GL_NORMALIZE, rs[D3DRS_NORMALIZENORMALS] != 0);
    }
    if (groups & kPointGroup) {
        // Sizes below 1 are raised to 1.
        glPointSize(std::max(1.0f, BitsToFloat(rs[D3DRS_POINTSIZE])));
        if (rs[D3DRS_POINTSPRITEENABLE]) {
            glEnable(GL_POINT_SPRITE);
            // Coordinate replacement is set per unit, so every stage's coordinates come from the
            // sprite. The loop leaves unit 0 active, as the rest of the draw path expects.
            for (DWORD s = 0; s < D3D_STAGE_COUNT; ++s) {
                glActiveTexture(GL_TEXTURE0 + s);
                glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
            }
            glActiveTexture(GL_TEXTURE0);
        } else {
            glDisable(GL_POINT_SPRITE);
        }
        if (rs[D3DRS_POINTSCALEENABLE]) {
            const float att[3] = {BitsToFloat(rs[D3DRS_POINTSCALE_A]), BitsToFloat(rs[D3DRS_POINTSCALE_B]),
                                  BitsToFloat(rs[D3DRS_POINTSCALE_C])};
            glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, att);
        } else {
            // A constant attenuation of 1 with no linear or quadratic terms keeps the size
            // independent of distance.
            const float att[3] = {1, 0, 0};
            glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, att);
        }
        glPointParameterf(GL_POINT_SIZE_MIN, BitsToFloat(rs[D3DRS_POINTSIZE_MIN]));
        glPointParameterf(GL_POINT_SIZE_MAX, BitsToFloat(rs[D3DRS_POINTSIZE_MAX]));
    }
}

void GraphicsDevice::ApplyViewport()
{
    // Rows are flipped as in Clear: GL's bottom edge is the back-buffer height minus the
    // viewport's bottom.
    glViewport(GLint(currentViewport.X),
               GLint(presentParams.BackBufferHeight) - GLint(currentViewport.Y + currentViewport.Height),
               GLsizei(currentViewport.Width), GLsizei(currentViewport.Height));
    glDepthRange(currentViewport.MinZ, currentViewport.MaxZ);
    dirtyViewport = false;
    dirtyProjection = true;  // the projection's fix depends on the viewport's size
}

void GraphicsDevice::ApplyTransforms()
{
    if (dirtyViewport) ApplyViewport();
    // The projection only when it or the viewport changed: a new world matrix
    // per mesh leaves it as it is.
    if (dirtyProjection) {
        // Direct3D puts pixel centres on integer coordinates and clips depth to
        // 0..w; GL puts them half a pixel further and clips depth to -w..w.
        const float w = float(std::max<DWORD>(1, currentViewport.Width)),
                    h = float(std::max<DWORD>(1, currentViewport.Height));
        // Row-vector convention, with the last row as translation. x moves by 1/w of clip w, which
        // is half a pixel, since one pixel spans 2/w. y moves the other way. z' = 2z - w maps 0..w
        // onto -w..w. For an 800-wide viewport, x shifts by 1/800.
        D3DXMATRIX fix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 1.0f / w, -1.0f / h, -1, 1);
        const D3DXMATRIX projection = projectionMatrix * fix;
        glMatrixMode(GL_PROJECTION);
        // A Direct3D row-major matrix for row vectors has the same memory layout as a GL
        // column-major matrix for column vectors, so it loads unchanged.
        glLoadMatrixf(projection);
        dirtyProjection = false;
    }
    glMatrixMode(GL_MODELVIEW);
    // In row-vector order, the world applies first and the view after.
    const D3DXMATRIX worldView = worldMatrix * viewMatrix;
    glLoadMatrixf(worldView);
}

void GraphicsDevice::ApplyTextureMatrices()
{
    // Only units whose matrix comes out different are loaded: switching the
    // active unit makes Mesa re-validate every texture unit and store a new
    // rasteriser state for the next draw.
    bool switched = false;
    for (DWORD s = 0; s < D3D_STAGE_COUNT; ++s) {
        const DWORD flags = stageStates[s][D3DTSS_TEXTURETRANSFORMFLAGS];
        D3DXMATRIX t;
        // Disabled stages get the identity, so their coordinates pass through unchanged.
        if ((flags & 0xFF) == D3DTTFF_DISABLE)
            D3DXMatrixIdentity(&t);
        else
            t = TextureMatrixFor(s, flags);
        // The memcmp skips units already holding this matrix; on the first pass after a reset
        // nothing is skipped.
        if (loadedTextureMatricesValid && std::memcmp(&t, &loadedTextureMatrices[s], sizeof t) == 0) continue;
        loadedTextureMatrices[s] = t;
        // The matrix mode is switched once, at the first unit that needs loading.
        if (!switched) glMatrixMode(GL_TEXTURE);
        switched = true;
        glActiveTexture(GL_TEXTURE0 + s);
        glLoadMatrixf(t);
    }
    loadedTextureMatricesValid = true;
    if (!switched) return;
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_MODELVIEW);
}

D3DXMATRIX GraphicsDevice::TextureMatrixFor(DWORD s, DWORD flags) const
{
    D3DXMATRIX t = textureMatrices[s];
    const DWORD gen = stageStates[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF0000;
    const VertexLayout layout = LayoutOf(currentFvf);
    const DWORD set = stageStates[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
    // Two-component coordinates: Direct3D reads (u, v, 1), GL (s, t, 0, 1).
    if (gen == D3DTSS_TCI_PASSTHRU && set < layout.texCount && layout.texDim[set] == 2) {
        t._41 = t._31;
        t._42 = t._32;
        t._43 = t._33;
        t._44 = t._34;
    }
    // A projected transform divides by the last counted component; GL always
    // divides by the fourth, which must stay 1 for an unprojected one.
    const DWORD count = flags & 0xFF;
    // Projected with 2 or 3 counted components: the fourth column takes the last counted one, so
    // GL's divide by q matches Direct3D's divide. With 4 components it is left alone, since GL
    // already divides by the fourth.
    if ((flags & D3DTTFF_PROJECTED) && count >= 2 && count <= 3) {
        for (int r = 0; r < 4; ++r) t.m[r][3] = t.m[r][count - 1];
    } else if (!(flags & D3DTTFF_PROJECTED) && count < 4) {
        t._14 = t._24 = t._34 = 0;
        t._44 = 1;
    }
    return t;
}

void GraphicsDevice::ApplyLights()
{
    // Light positions and directions are in world space: GL transforms them
    // by the modelview current when they are given, so send them under the view alone.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(viewMatrix);
    // Lights are given GL slots in index order among the enabled ones; any beyond the driver's
    // limit are left out.
    const int glLights = maxLights;
    int used = 0;
    for (const LightSlot& slot : lights) {
        if (!slot.enabled || used >= glLights) continue;
        const GLenum id = GL_LIGHT0 + GLenum(used++);
        const D3DLIGHT8& l = slot.light;
        glEnable(id);
        glLightfv(id, GL_DIFFUSE, &l.Diffuse.r);
        glLightfv(id, GL_SPECULAR, &l.Specular.r);
        glLightfv(id, GL_AMBIENT, &l.Ambient.r);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            // Direct3D's direction is where the light travels, while GL's w=0 position points
            // toward the light, hence the negation. For example, direction (0,0,1) becomes
            // (0,0,-1,0).
            const float dir[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0};
            glLightfv(id, GL_POSITION, dir);
            glLightf(id, GL_SPOT_CUTOFF, 180);
            glLightf(id, GL_CONSTANT_ATTENUATION, 1);
            glLightf(id, GL_LINEAR_ATTENUATION, 0);
            glLightf(id, GL_QUADRATIC_ATTENUATION, 0);
        } else {
            const float pos[4] = {l.Position.x, l.Position.y, l.Position.z, 1};
            glLightfv(id, GL_POSITION, pos);
            glLightf(id, GL_CONSTANT_ATTENUATION, l.Attenuation0);
            glLightf(id, GL_LINEAR_ATTENUATION, l.Attenuation1);
            glLightf(id, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
            if (l.Type == D3DLIGHT_SPOT) {
                glLightfv(id, GL_SPOT_DIRECTION, &l.Direction.x);
                // Phi is the full outer cone in radians; GL wants the half-angle in degrees, where
                // 57.29578 is degrees per radian. For example, Phi = 1.0 gives 28.6. GL accepts
                // cut-offs of 0 to 90 (or 180) and exponents of 0 to 128, hence the clamps.
                glLightf(id, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 57.29578f, 0.0f, 90.0f));
                glLightf(id, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
            } else {
                glLightf(id, GL_SPOT_CUTOFF, 180);
            }
        }
    }
    // GL lights left over from an earlier call with more enabled lights are switched off.
    for (int i = used; i < glLights; ++i) glDisable(GL_LIGHT0 + GLenum(i));
    dirtyTransforms = true;  // the modelview must get the world back
    gl.screenMatrices = false;
}

void GraphicsDevice::SetGLLighting(bool on)
{
    // The shadow skips the GL call when lighting is already in the wanted state.
    if (gl.lighting == int8_t(on)) return;
    gl.lighting = int8_t(on);
    SetCapability(GL_LIGHTING, on);
}

void GraphicsDevice::SetClientArray(unsigned array, int8_t& shadow, bool on)
{
    // Same shadowing as SetGLLighting, for one client array.
    if (shadow == int8_t(on)) return;
    shadow = int8_t(on);
    if (on)
        glEnableClientState(array);
    else
        glDisableClientState(array);
}

void GraphicsDevice::ApplyMaterial(DWORD fvf)
{
    const DWORD* rs = renderStates;
    const bool specular = rs[D3DRS_SPECULARENABLE] != 0;
    // With specular off, the material's specular colour is sent as black, keeping its alpha.
    const D3DCOLORVALUE none{0, 0, 0, currentMaterial.Specular.a};
    const D3DCOLORVALUE& sentSpecular = specular ? currentMaterial.Specular : none;
    // Clamped to GL's shininess range of 0 to 128.
    const float power = std::clamp(currentMaterial.Power, 0.0f, 128.0f);
    float ambient[4];
    ColorToFloats(rs[D3DRS_AMBIENT], ambient);

    // GL tracks one material colour from the vertex; pick the one Direct3D would take from COLOR1.
    GLenum mode = 0;
    // Vertex colours drive the material only when lighting and COLORVERTEX are on and the format
    // has a diffuse colour. Diffuse and ambient both from COLOR1 give AMBIENT_AND_DIFFUSE;
    // otherwise the first match among diffuse, ambient and emissive wins. The specular source is
    // not considered.
    if (rs[D3DRS_LIGHTING] && rs[D3DRS_COLORVERTEX] && (fvf & D3DFVF_DIFFUSE)) {
        const bool d = rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        const bool a = rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
        const bool e = rs[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1;
        if (d && a)
            mode = GL_AMBIENT_AND_DIFFUSE;
        else if (d)
            mode = GL_DIFFUSE;
        else if (a)
            mode = GL_AMBIENT;
        else if (e)
            mode = GL_EMISSION;
    }
    // Vertex colours overwrite the tracked material colour: while GL tracks
    // one (before or after), everything is sent as it always was.
    const bool tracking = mode != 0 || gl.colourMaterialMode != 0;
    const auto same = [](const D3DCOLORVALUE& a, const D3DCOLORVALUE& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (tracking || !gl.materialValid || !same(gl.ambient, currentMaterial.Ambient) ||
        !same(gl.diffuse, currentMaterial.Diffuse) || !same(gl.specular, sentSpecular) ||
        !same(gl.emissive, currentMaterial.Emissive) || std::memcmp(&gl.power, &power, sizeof power) != 0) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &currentMaterial.Ambient.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &currentMaterial.Diffuse.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &sentSpecular.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &currentMaterial.Emissive.r);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, power);
        gl.ambient = currentMaterial.Ambient;
        gl.diffuse = currentMaterial.Diffuse;
        gl.specular = sentSpecular;
        gl.emissive = currentMaterial.Emissive;
        gl.power = power;
        gl.materialValid = true;
    }
    // A negative localViewer shadow also forces the ambient to be sent, so the first pass sends
    // both regardless of what the ambient shadow holds.
    if (std::memcmp(gl.modelAmbient, ambient, sizeof ambient) != 0 || gl.localViewer < 0) {
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        std::memcpy(gl.modelAmbient, ambient, sizeof ambient);
    }
    const int localViewer = rs[D3DRS_LOCALVIEWER] ? 1 : 0;
    if (gl.localViewer != localViewer) {
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, localViewer);
        gl.localViewer = localViewer;
    }
    SetGLLighting(rs[D3DRS_LIGHTING] != 0);
    if (tracking) {
        // Colour material is switched off before its mode changes, then on again only when a mode
        // is wanted.
        glDisable(GL_COLOR_MATERIAL);
        if (mode) {
            glColorMaterial(GL_FRONT_AND_BACK, mode);
            glEnable(GL_COLOR_MATERIAL);
            // The tracked colour follows the vertices from here on.
            gl.materialValid = false;
        }
        gl.colourMaterialMode = mode;
    }
}

namespace {

GLenum CombineSource(DWORD arg)
{
    // Only the select bits pick the source. CURRENT and any source not listed read the previous
    // unit's result.
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: return GL_PRIMARY_COLOR;
    case D3DTA_TEXTURE: return GL_TEXTURE;
    case D3DTA_TFACTOR: return GL_CONSTANT;
    case D3DTA_SPECULAR: return GL_PRIMARY_COLOR;
    default: return GL_PREVIOUS;
    }
}

GLenum CombineOperand(DWORD arg, bool alpha)
{
    const bool complement = (arg & D3DTA_COMPLEMENT) != 0;
    // The alpha half always reads alpha. ALPHAREPLICATE makes the colour half read alpha too.
    // COMPLEMENT reads 1 minus the value.
    if (alpha || (arg & D3DTA_ALPHAREPLICATE)) return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// One half (colour or alpha) of a texture stage as a GL_COMBINE set-up.
void SetCombine(bool alpha, DWORD op, DWORD arg1, DWORD arg2)
{
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum src[3] = {GLenum(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB), GLenum(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                           GLenum(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
    const GLenum operand[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                               GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                               GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
    // Sets source i and its operand together.
    auto source = [&](int i, DWORD arg) {
        glTexEnvi(GL_TEXTURE_ENV, src[i], GLint(CombineSource(arg)));
        glTexEnvi(GL_TEXTURE_ENV, operand[i], GLint(CombineOperand(arg, alpha)));
    };
    // INTERPOLATE computes s0*a + s1*(1-a), with a taken from source 2's alpha. This gives
    // Direct3D's arg1*alpha + arg2*(1-alpha) for the chosen alpha.
    auto blendBy = [&](GLenum what) {
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_INTERPOLATE);
        source(0, arg1);
        source(1, arg2);
        glTexEnvi(GL_TEXTURE_ENV, src[2], GLint(what));
        glTexEnvi(GL_TEXTURE_ENV, operand[2], GL_SRC_ALPHA);
    };
    // The scale is reset on every call and always written at the end, so a 2x or 4x from an
    // earlier set-up never lingers.
    float scale = 1;
    switch (op) {
    case D3DTOP_DISABLE:  // alpha only: the alpha of the previous stage passes on
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
        source(0, D3DTA_CURRENT);
        break;
    case D3DTOP_SELECTARG1:
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
        source(0, arg1);
        break;
    case D3DTOP_SELECTARG2:
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
        source(0, arg2);
        break;
    case D3DTOP_ADD:
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_ADD);
        source(0, arg1);
        source(1, arg2);
        break;
    // GL_ADD_SIGNED computes a + b - 0.5; the 2x variant doubles that.
    case D3DTOP_ADDSIGNED2X: scale = 2; [[fallthrough]];
    case D3DTOP_ADDSIGNED:
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_ADD_SIGNED);
        source(0, arg1);
        source(1, arg2);
        break;
    case D3DTOP_SUBTRACT:
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_SUBTRACT);
        source(0, arg1);
        source(1, arg2);
        break;
    case D3DTOP_BLENDDIFFUSEALPHA: blendBy(GL_PRIMARY_COLOR); break;
    case D3DTOP_BLENDTEXTUREALPHA: blendBy(GL_TEXTURE); break;
    case D3DTOP_BLENDFACTORALPHA: blendBy(GL_CONSTANT); break;
    case D3DTOP_BLENDCURRENTALPHA: blendBy(GL_PREVIOUS); break;
    // GL_DOT3_RGBA writes the dot product into alpha as well, overriding whatever the alpha half
    // sets. The alpha half of DOTPRODUCT3 falls through to modulate.
    case D3DTOP_DOTPRODUCT3:
        if (!alpha) {
            glTexEnvi(GL_TEXTURE_ENV, combine, GL_DOT3_RGBA);
            source(0, arg1);
            source(1, arg2);
            break;
        }
        [[fallthrough]];
    case D3DTOP_MODULATE4X:
        if (op == D3DTOP_MODULATE4X) scale = 4;
        [[fallthrough]];
    case D3DTOP_MODULATE2X:
        if (op == D3DTOP_MODULATE2X) scale = 2;
        [[fallthrough]];
    // MODULATE, the scaled modulates, and any operation not listed, such as those only a program
    // can express, all modulate here.
    default:
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_MODULATE);
        source(0, arg1);
        source(1, arg2);
        break;
    }
    glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
}

GLenum MinFilter(DWORD min, DWORD mip, bool hasMips)
{
    // Every filter from LINEAR upward, anisotropic included, counts as linear.
    const bool linear = min >= D3DTEXF_LINEAR;
    // A texture with a single level, or a stage with no mip filter, never gets a mipmap filter.
    // For example, min LINEAR with mip POINT on a mipmapped texture gives
    // GL_LINEAR_MIPMAP_NEAREST.
    if (!hasMips || mip == D3DTEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
    if (mip == D3DTEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

}  // namespace

void GraphicsDevice::ApplyStages(DWORD fvf)
{
    float factor[4];
    ColorToFloats(renderStates[D3DRS_TEXTUREFACTOR], factor);
    bool ended = false;
    DWORD activeUnit = 0;  // every step before this one leaves unit 0 active
    const uint32_t changed = dirtyStageMask;
    // The mask is cleared up front: every stage it names is fully handled in this pass.
    dirtyStageMask = 0;
    for (DWORD s = 0; s < D3D_STAGE_COUNT; ++s) {
        const DWORD* ts = stageStates[s];
        // A stage set nothing since it was last sent keeps its GL state; a
        // change of COLOROP marks the stages after it too (the cascade end).
        if (!(changed & (1u << s))) {
            // A skipped stage still carries the cascade's end on. If stage 1 is disabled and
            // unchanged, a changed stage 2 is still switched off.
            ended = ended || ts[D3DTSS_COLOROP] == D3DTOP_DISABLE;
            continue;
        }
        // The unit is made active only for what it needs sent.
        const auto select = [&] {
            if (activeUnit != s) glActiveTexture(GL_TEXTURE0 + s);
            activeUnit = s;
        };
        const auto capability = [&](GLenum cap, int8_t& shadow, bool on) {
            if (shadow == int8_t(on)) return;
            select();
            shadow = int8_t(on);
            SetCapability(cap, on);
        };
        // Switching happens only through the shadows, so a unit already off costs no GL call.
        if (ended || ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
            // A disabled colour stage ends the cascade.
            ended = true;
            capability(GL_TEXTURE_2D, gl.texture2D[s], false);
            capability(GL_TEXTURE_CUBE_MAP, gl.textureCube[s], false);
            if (gl.texGen[s] != D3DTSS_TCI_PASSTHRU) {
                select();
                glDisable(GL_TEXTURE_GEN_S);
                glDisable(GL_TEXTURE_GEN_T);
                glDisable(GL_TEXTURE_GEN_R);
                gl.texGen[s] = D3DTSS_TCI_PASSTHRU;
            }
            continue;
        }
        select();
        capability(GL_TEXTURE_2D, gl.texture2D[s], true);
        GraphicsBaseTexture* tex = textures[s];
        // A cube texture (platform/GLCubeTexture.h) takes over the stage: GL
        // samples the cube map while it is enabled, whatever 2-D texture is bound.
        const bool cube = tex && tex->GetType() == D3DRTYPE_CUBETEXTURE;
        // The cube texture is bound on its own target. The 2-D binding below is skipped for it,
        // since GL samples the cube map while that target is enabled.
        if (cube) glBindTexture(GL_TEXTURE_CUBE_MAP, tex->GLName());
        capability(GL_TEXTURE_CUBE_MAP, gl.textureCube[s], cube);
        if (tex && tex->GetType() == D3DRTYPE_TEXTURE) {
            auto* texture = static_cast<GraphicsTexture*>(tex);
            const unsigned name = texture->GLName();
            if (texture->staleLevels) {
                // Sending a level uses unit 0: this stage's unit is made active again.
                texture->UploadStale();
                glActiveTexture(GL_TEXTURE0 + s);
            }
            glBindTexture(GL_TEXTURE_2D, name);
            // Whether mipmap filters apply depends on the texture's own level count.
            const bool mips = static_cast<GraphicsTexture*>(tex)->GetLevelCount() > 1;
            const DWORD min = ts[D3DTSS_MINFILTER], mag = ts[D3DTSS_MAGFILTER], mip = ts[D3DTSS_MIPFILTER];
            // Sampler parameters belong to the texture object in GL, so the values last sent are
            // recorded on the texture rather than on the stage. Two stages using one texture with
            // different filters re-send them at each switch.
            if (tex->appliedMin != min || tex->appliedMip != mip) {
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(MinFilter(min, mip, mips)));
                tex->appliedMin = min;
                tex->appliedMip = mip;
            }
            if (tex->appliedMag != mag) {
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
                tex->appliedMag = mag;
            }
            if (tex->appliedU != ts[D3DTSS_ADDRESSU]) {
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(AddressMode(ts[D3DTSS_ADDRESSU])));
                tex->appliedU = ts[D3DTSS_ADDRESSU];
            }
            if (tex->appliedV != ts[D3DTSS_ADDRESSV]) {
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(AddressMode(ts[D3DTSS_ADDRESSV])));
                tex->appliedV = ts[D3DTSS_ADDRESSV];
            }
        } else {
            // An empty stage samples opaque white, so TEXTURE arguments leave colours as they are.
            glBindTexture(GL_TEXTURE_2D, g_whiteTexture);
        }
        // The combiner only when its inputs differ from what the unit holds
        // (a new texture alone leaves it as it is).
        const DWORD combine[7] = {ts[D3DTSS_COLOROP],
                                  ts[D3DTSS_COLORARG1],
                                  ts[D3DTSS_COLORARG2],
                                  ts[D3DTSS_ALPHAOP],
                                  ts[D3DTSS_ALPHAARG1],
                                  ts[D3DTSS_ALPHAARG2],
                                  renderStates[D3DRS_TEXTUREFACTOR]};
        // The texture factor is part of the key because GL holds the constant colour per unit;
        // this is why a factor change marks every stage.
        if (!gl.combineValid[s] || std::memcmp(gl.combine[s], combine, sizeof combine) != 0) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
            SetCombine(false, ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2]);
            SetCombine(true, ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]);
            std::memcpy(gl.combine[s], combine, sizeof combine);
            gl.combineValid[s] = true;
        }

        const DWORD gen = ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000;
        // Generation is skipped when the unit already holds this mode.
        if (gen == gl.texGen[s]) continue;
        gl.texGen[s] = gen;
        if (gen == D3DTSS_TCI_PASSTHRU) {
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            glDisable(GL_TEXTURE_GEN_R);
        } else {
            // Any generation mode other than the two named below uses GL_REFLECTION_MAP.
            GLint mode = GL_REFLECTION_MAP;
            if (gen == D3DTSS_TCI_CAMERASPACENORMAL) mode = GL_NORMAL_MAP;
            // GL transforms eye planes by the inverse of the modelview current when they are
            // given. Loading the identity makes s, t and r the eye-space x, y and z.
            if (gen == D3DTSS_TCI_CAMERASPACEPOSITION) {
                mode = GL_EYE_LINEAR;
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                glLoadIdentity();
                const float ps[4] = {1, 0, 0, 0}, pt[4] = {0, 1, 0, 0}, pr[4] = {0, 0, 1, 0};
                glTexGenfv(GL_S, GL_EYE_PLANE, ps);
                glTexGenfv(GL_T, GL_EYE_PLANE, pt);
                glTexGenfv(GL_R, GL_EYE_PLANE, pr);
                glPopMatrix();
            }
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
            glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
            glEnable(GL_TEXTURE_GEN_R);
        }
    }
    // Every step after this expects unit 0 to be active, as the earlier ones do.
    if (activeUnit != 0) glActiveTexture(GL_TEXTURE0);
    (void)fvf;
    // The program choice comes after the fixed-function set-up. When a program is used it
    // overrides the combiners on every unit; otherwise UseNone leaves the fixed-function path in
    // charge. The program cache is made on first need.
    if (GLStagePrograms::NeedsProgram(stageStates)) {
        if (!programs) programs = std::make_unique<GLStagePrograms>();
        const DWORD fogMode = renderStates[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? renderStates[D3DRS_FOGTABLEMODE]
                                                                              : renderStates[D3DRS_FOGVERTEXMODE];
        programs->Use(stageStates, renderStates[D3DRS_TEXTUREFACTOR], renderStates[D3DRS_SPECULARENABLE] != 0,
                      renderStates[D3DRS_FOGENABLE] && fogMode != D3DFOG_NONE);
    } else {
        GLStagePrograms::UseNone();
    }
}

void GraphicsDevice::ApplyState(DWORD fvf, bool pretransformed)
{
    // The order matters. Lights load the view matrix and mark the transforms, so they must come
    // before ApplyTransforms. Material and texture matrices depend on the format check just above
    // them.
    if (dirtyRenderGroups) {
        ApplyRenderStates();
        dirtyRenderGroups = 0;
    }
    if (appliedFvf != fvf) {
        // Texture matrices depend on the coordinate sizes, colour tracking on the diffuse part.
        dirtyTextureMatrices = dirtyMaterial = true;
        appliedFvf = fvf;
    }
    if (dirtyMaterial) {
        ApplyMaterial(fvf);
        dirtyMaterial = false;
    }
    if (dirtyLights) {
        ApplyLights();
        dirtyLights = false;
    }
    if (pretransformed) {
        // Screen vertices use the viewport but none of the 3-D matrices.
        if (dirtyViewport) {
            ApplyViewport();
            gl.screenMatrices = false;
        }
    } else if (dirtyTransforms || dirtyViewport) {
        ApplyTransforms();
        dirtyTransforms = false;
        gl.screenMatrices = false;
    }
    if (dirtyTextureMatrices) {
        ApplyTextureMatrices();
        dirtyTextureMatrices = false;
    }
    if (dirtyStages) {
        ApplyStages(fvf);
        dirtyStages = false;
    }
    if (dirtyScissor) {
        ApplyScissor();
        dirtyScissor = false;
    }
}

void GraphicsDevice::BindVertexArrays(DWORD fvf, unsigned buffer, UINT stride)
{
    // The arrays keep the buffer they were pointed into (new storage for it
    // included): the same buffer bound the same way needs no new pointers,
    // unless a deleted buffer's name may have been given out again.
    if (!dirtyArrays && fvf == boundFvf && buffer == boundVertices && stride == boundStride &&
        boundGeneration == GLBufferGeneration())
        return;
    // The format, buffer, stride and buffer generation bound here are recorded, and the early
    // return above compares the next call against them.
    dirtyArrays = false;
    boundFvf = fvf;
    boundVertices = buffer;
    boundStride = stride;
    boundGeneration = GLBufferGeneration();
    const VertexLayout l = LayoutOf(fvf);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Offsets into the bound buffer.
    const auto v = [](UINT offset) { return reinterpret_cast<const void*>(uintptr_t(offset)); };
    // Only x, y and z are read. For screen vertices the rhw float that follows is skipped by the
    // stride, and w defaults to 1.
    glVertexPointer(3, GL_FLOAT, GLsizei(stride), v(0));
    // Arrays are switched, and the values read in place of a missing one
    // set, only where GL holds something else.
    SetClientArray(GL_NORMAL_ARRAY, gl.normalArray, l.hasNormal);
    if (l.hasNormal) {
        glNormalPointer(GL_FLOAT, GLsizei(stride), v(l.normal));
        gl.normalZero = false;
    } else if (!gl.normalZero) {
        // Direct3D lights a vertex without a normal as if its normal were zero.
        glNormal3f(0, 0, 0);
        gl.normalZero = true;
    }
    SetClientArray(GL_COLOR_ARRAY, gl.colourArray, l.hasDiffuse);
    if (l.hasDiffuse) {
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(stride), v(l.diffuse));
        gl.colourWhite = false;
    } else if (!gl.colourWhite) {
        glColor4f(1, 1, 1, 1);
        gl.colourWhite = true;
    }
    // The secondary colour is used only when the vertex has a specular part and SPECULARENABLE is
    // on.
    const bool secondary = l.hasSpecular && renderStates[D3DRS_SPECULARENABLE];
    if (gl.colourSum != int8_t(secondary)) {
        gl.colourSum = int8_t(secondary);
        SetCapability(GL_COLOR_SUM, secondary);
    }
    SetClientArray(GL_SECONDARY_COLOR_ARRAY, gl.secondaryArray, secondary);
    if (secondary) glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(stride), v(l.specular));
    DWORD clientUnit = 0;
    for (DWORD s = 0; s < D3D_STAGE_COUNT; ++s) {
        // A stage reads the set named by the low bits of TEXCOORDINDEX. A set beyond the format's
        // count switches the array off and uses the constant (0, 0, 0, 1).
        const DWORD set = stageStates[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        const bool on = set < l.texCount;
        // A unit whose array is already off and whose default is already set needs no call, not
        // even to select it.
        if (!on && gl.texCoordArray[s] == 0 && gl.texCoordDefault[s]) continue;
        if (clientUnit != s) glClientActiveTexture(GL_TEXTURE0 + s);
        clientUnit = s;
        SetClientArray(GL_TEXTURE_COORD_ARRAY, gl.texCoordArray[s], on);
        if (on) {
            glTexCoordPointer(GLint(l.texDim[set]), GL_FLOAT, GLsizei(stride), v(l.texOffset[set]));
            gl.texCoordDefault[s] = false;
        } else {
            glMultiTexCoord4f(GL_TEXTURE0 + s, 0, 0, 0, 1);
            gl.texCoordDefault[s] = true;
        }
    }
    if (clientUnit != 0) glClientActiveTexture(GL_TEXTURE0);
}

// The common path for every draw call. vertexBuffer, first, indexBuffer, indexOffset and
// baseVertex say where GL reads; indices, vertexLimit and highestIndex serve only the range check.
HRESULT GraphicsDevice::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, unsigned vertexBuffer, UINT stride, UINT first,
                             const void* indices, D3DFORMAT indexFormat, UINT vertexLimit, UINT highestIndex,
                             unsigned indexBuffer, size_t indexOffset, UINT baseVertex)
{
    UINT count = 0;
    const GLenum mode = PrimitiveMode(type, primitiveCount, count);
    // A zero count comes from an unknown primitive type or zero primitives.
    if (count == 0 || !vertexBuffer || stride == 0) return D3DERR_INVALIDCALL;
    // GL would read vertices wherever an index points; refuse indices past
    // the vertices given. The buffer's highest index settles most draws.
    if (indices && highestIndex >= vertexLimit && HighestIndex(indices, count, indexFormat) >= vertexLimit)
        return D3DERR_INVALIDCALL;
    // Without a position there is nothing to draw.
    if ((currentFvf & D3DFVF_POSITION_MASK) == 0) return D3DERR_INVALIDCALL;
    ++calls.draw;
    const bool pretransformed = (currentFvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    ApplyState(currentFvf, pretransformed);
    if (pretransformed) {
        // Screen-space vertices: no transforms and no lighting; (x, y) are
        // back-buffer pixels with Direct3D's pixel centres, z the final depth.
        const float vx = float(currentViewport.X), vy = float(currentViewport.Y);
        const float vw = float(std::max<DWORD>(1, currentViewport.Width)),
                    vh = float(std::max<DWORD>(1, currentViewport.Height));
        // Maps viewport pixels to clip space with Direct3D's centres. With vx = 0 and vw = 800, x
        // = 0 gives -1 + 1/800. With vy = 0 and vh = 600, y = 0 gives 1 - 1/600. z' = 2z - 1 maps
        // 0..1 onto -1..1.
        const D3DXMATRIX screen(2 / vw, 0, 0, 0, 0, -2 / vh, 0, 0, 0, 0, 2, 0, 2 * (0.5f - vx) / vw - 1,
                                2 * (vy + vh - 0.5f) / vh - 1, -1, 1);
        // Loaded once for a run of such draws: the viewport and the 3-D
        // matrices wait (dirty) until a draw of untransformed vertices.
        if (!gl.screenMatrices) {
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(screen);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            gl.screenMatrices = true;
        }
        // Screen vertices are never lit.
        SetGLLighting(false);
        // The next untransformed draw must reload the projection and modelview, and re-send the
        // material and lighting switched off here.
        dirtyTransforms = dirtyProjection = dirtyMaterial = true;
    }
    BindVertexArrays(currentFvf, vertexBuffer, stride);
    if (indices) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        // indexOffset is a byte offset into the bound element buffer, and baseVertex is added to
        // every index read.
        glDrawElementsBaseVertex(mode, GLsizei(count),
                                 indexFormat == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(indexOffset), GLint(baseVertex));
    } else {
        glDrawArrays(mode, GLint(first), GLsizei(count));
    }
    return S_OK;
}

HRESULT GraphicsDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    if (!currentStream) return D3DERR_INVALIDCALL;
    UINT count = 0;
    PrimitiveMode(type, primitiveCount, count);
    // Computed in 64 bits so that a huge start or count cannot wrap. For example, stride 32, start
    // 10 and 20 list triangles (60 vertices) end at byte 2240.
    const uint64_t end = (uint64_t(startVertex) + count) * streamStride;
    if (end > currentStream->GetSize()) return D3DERR_INVALIDCALL;
    if (count == 0 || streamStride == 0) return D3DERR_INVALIDCALL;
    GLBufferStore& vertices = currentStream->store;
    // A static buffer is synced and drawn from its own GL name. A dynamic one is copied into the
    // ring, and the first vertex moves by the copy's offset counted in strides.
    if (!vertices.Dynamic()) {
        vertices.Sync(GL_ARRAY_BUFFER);
        return Draw(type, primitiveCount, vertices.GLName(), streamStride, startVertex, nullptr, D3DFMT_INDEX16, 0, 0,
                    0, 0, 0);
    }
    bool written = false;
    const size_t offset = vertices.Stream(GL_ARRAY_BUFFER, Ring(), streamStride, written);
    return Draw(type, primitiveCount, Ring().GLName(), streamStride, startVertex + UINT(offset / streamStride), nullptr,
                D3DFMT_INDEX16, 0, 0, 0, 0, 0);
}

HRESULT GraphicsDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                             UINT primitiveCount)
{
    if (!currentStream || !currentIndices) return D3DERR_INVALIDCALL;
    UINT count = 0;
    PrimitiveMode(type, primitiveCount, count);
    const UINT indexSize = IndexSize(currentIndices->GetFormat());
    if ((uint64_t(startIndex) + count) * indexSize > currentIndices->GetSize()) return D3DERR_INVALIDCALL;
    if (streamStride == 0 || uint64_t(indexBaseVertex) * streamStride > currentStream->GetSize())
        return D3DERR_INVALIDCALL;
    if (count == 0) return D3DERR_INVALIDCALL;
    (void)minIndex;
    (void)vertexCount;
    // The vertices reachable from the base vertex to the end of the stream. For example, 3200
    // bytes at stride 32 is 100 vertices; with a base of 10, 90 remain.
    const UINT available = currentStream->GetSize() / streamStride - indexBaseVertex;
    GLBufferStore& vertices = currentStream->store;
    GLBufferStore& indices = currentIndices->store;
    if (vertices.Dynamic() || indices.Dynamic()) {
        // Both copies in one epoch of the ring: a copy left behind when the
        // ring moves on may be overwritten while this draw reads it.
        GLStreamRing& ring = Ring();
        const size_t vertexAlign = vertices.Dynamic() ? streamStride : 0,
                     indexAlign = indices.Dynamic() ? indexSize : 0;
        // Room for both copies, each with its alignment slack, is reserved before either is
        // streamed, so both land in the same epoch of the ring.
        if ((vertexAlign && vertices.StreamNeed(ring, vertexAlign)) ||
            (indexAlign && indices.StreamNeed(ring, indexAlign)))
            ring.Reserve(
                GL_ARRAY_BUFFER,
                (vertexAlign ? vertices.Size() + vertexAlign : 0) + (indexAlign ? indices.Size() + indexAlign : 0));
    }
    unsigned vertexName = 0, indexName = 0;
    UINT baseVertex = indexBaseVertex;
    size_t indexBase = 0;
    if (vertices.Dynamic()) {
        bool written = false;
        // The ring offset, counted in vertices, is added to the caller's base vertex.
        baseVertex += UINT(vertices.Stream(GL_ARRAY_BUFFER, Ring(), streamStride, written) / streamStride);
        vertexName = Ring().GLName();
    } else {
        vertices.Sync(GL_ARRAY_BUFFER);
        vertexName = vertices.GLName();
    }
    if (indices.Dynamic()) {
        bool written = false;
        indexBase = indices.Stream(GL_ELEMENT_ARRAY_BUFFER, Ring(), indexSize, written);
        // A fresh dynamic copy means new indices, so the highest index is found again before Draw
        // checks it.
        if (written) currentIndices->FindHighest();
        indexName = Ring().GLName();
    } else {
        currentIndices->Sync();
        indexName = indices.GLName();
    }
    // The indices passed in are the CPU copy, used for the range check. GL reads from indexName,
    // starting at indexBase plus the start index times the index size.
    return Draw(type, primitiveCount, vertexName, streamStride, 0,
                currentIndices->Data() + size_t(startIndex) * indexSize, currentIndices->GetFormat(), available,
                currentIndices->highestUploaded, indexName, indexBase + size_t(startIndex) * indexSize, baseVertex);
}

GLStreamRing& GraphicsDevice::Ring()
{
    // The ring is made on first use.
    if (!streamRing) streamRing = std::make_unique<GLStreamRing>();
    return *streamRing;
}

HRESULT GraphicsDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride)
{
    UINT count = 0;
    PrimitiveMode(type, primitiveCount, count);
    if (count == 0 || !vertices || stride == 0) return D3DERR_INVALIDCALL;
    GLStreamRing& ring = Ring();
    // Every call copies count times stride bytes into the ring; nothing is kept between calls.
    const size_t offset = ring.Write(GL_ARRAY_BUFFER, vertices, size_t(count) * stride, stride);
    return Draw(type, primitiveCount, ring.GLName(), stride, UINT(offset / stride), nullptr, D3DFMT_INDEX16, 0, 0, 0, 0,
                0);
}

HRESULT GraphicsDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                               UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                               const void* vertices, UINT stride)
{
    UINT count = 0;
    PrimitiveMode(type, primitiveCount, count);
    if (!indices || count == 0 || !vertices || stride == 0) return D3DERR_INVALIDCALL;
    // Vertices 0 to limit-1 are copied, so every index must be below the limit. For example,
    // minIndex 4 with vertexCount 10 gives 14, and an index of 14 is refused.
    const UINT limit = minIndex + vertexCount;
    // Checked before anything is copied: the copy reads the vertices up to the limit.
    const UINT highest = HighestIndex(indices, count, indexFormat);
    if (highest >= limit) return D3DERR_INVALIDCALL;
    GLStreamRing& ring = Ring();
    const size_t vertexBytes = size_t(limit) * stride, indexBytes = size_t(count) * IndexSize(indexFormat);
    // Both in one storage: room for them with their alignment first.
    ring.Reserve(GL_ARRAY_BUFFER, vertexBytes + indexBytes + stride + 4);
    const size_t vertexOffset = ring.Write(GL_ARRAY_BUFFER, vertices, vertexBytes, stride);
    const size_t indexOffset = ring.Write(GL_ELEMENT_ARRAY_BUFFER, indices, indexBytes, IndexSize(indexFormat));
    // Vertices and indices come from the same ring buffer. The base vertex is the vertex copy's
    // offset counted in strides, so the indices need no rewriting.
    return Draw(type, primitiveCount, ring.GLName(), stride, 0, indices, indexFormat, limit, highest, ring.GLName(),
                indexOffset, UINT(vertexOffset / stride));
}
