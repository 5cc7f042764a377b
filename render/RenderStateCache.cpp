/*
 * Implements the render-state cache. Each setter counts the request, returns E_FAIL when there is
 * no device, and compares the new value with a copy kept here (material, matrices, stage textures)
 * or with the device's current value (render and stage states, vertex format, scissor). Only when
 * something changes does it draw the quads a Render2D holds, update the copy and call the device.
 * Index and stream changes, draws, clears and buffer locks skip the comparison and always draw
 * held quads first. SetDefaults resets every copy and then puts the default state through the same
 * cached setters.
 */
#include "render/RenderStateCache.h"

#include "render/SkyBox.h"

#include <cstring>

#include "render/Render2D.h"
#include "render/RenderTexture.h"
#include "render/ShaderManager.h"

// Null until some caller creates a cache and assigns it here; the constructor does not set it.
RenderStateCache* g_RenderStateCache = nullptr;

namespace {

// Returns the identity by value so several members can be set from it in one chained assignment.
D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

}  // namespace

RenderStateCache::RenderStateCache(IDirect3DDevice8* device_) : device(device_)
{
    // SetDefaults runs before the sky box is made; with a null device it resets only the kept
    // copies.
    SetDefaults();
    skyBox = std::make_unique<SkyBox>(*this);
}

RenderStateCache::~RenderStateCache() = default;

void RenderStateCache::DrawHeldQuadsNow()
{
    // heldQuads is cleared before the flush, so any cache call the flush makes finds nothing held
    // and does not flush again. Callers reach this only through DrawHeldQuads, which has already
    // checked that the holder is non-null.
    Render2D* holder = heldQuads;
    heldQuads = nullptr;
    holder->FlushQuads();
}

void RenderStateCache::SetDefaults()
{
    // Queued quads were set up under the old state, so they are drawn before any of it is
    // replaced.
    DrawHeldQuads();
    material = D3DMATERIAL8();
    indices = nullptr;
    streamSource = nullptr;
    vertexShaderObject = 0;
    for (auto& t : stageTextures) t = nullptr;
    // Size 0 forgets every noted stage set-up, so IsStageSetupCurrent reports false until
    // NoteStageSetup runs again.
    for (auto& a : appliedStages) a.size = 0;
    // A world no object uses, so the next SetWorldTransform always reaches the device.
    world = Identity();
    world._42 = -1000.0f;
    // identity is what a null matrix argument stands for; viewProjection starts as the product of
    // the two identities.
    view = projection = viewProjection = identity = Identity();
    for (auto& m : textureMatrices) m = Identity();
    // Without a device only the copies above are reset and nothing is sent.
    if (!device) return;

    // These go through the cached setters, so each reaches the device only where its current value
    // differs.
    SetZEnable(1);
    SetZFunc(D3DCMP_LESSEQUAL);
    SetZWriteEnable(1);
    SetStencilEnable(0);
    SetFillMode(D3DFILL_SOLID);
    SetCullMode(D3DCULL_CCW);
    SetLighting(1);
    SetAlphaBlendEnable(1);
    SetAlphaTest(false, 0, 0);
    SetAmbientMaterialSource(D3DMCS_MATERIAL);
    SetDiffuseMaterialSource(D3DMCS_MATERIAL);
    SetSpecularMaterialSource(D3DMCS_MATERIAL);
    SetEmissiveMaterialSource(D3DMCS_MATERIAL);
    SetSpecularEnable(0);
    SetSrcBlend(D3DBLEND_SRCALPHA);
    SetDestBlend(D3DBLEND_INVSRCALPHA);

    SetColorOp(0, D3DTOP_MODULATE);
    SetColorArg1(0, D3DTA_CURRENT);
    SetColorArg2(0, D3DTA_TEXTURE);
    SetAlphaOp(0, D3DTOP_DISABLE);
    SetTextureTransformFlags(0, D3DTTFF_DISABLE);
    SetTexCoordIndex(0, 0);
    SetColorOp(1, D3DTOP_DISABLE);
    SetAlphaOp(1, D3DTOP_DISABLE);
    // Linear magnification, minification and mip filtering are set on all eight stages.
    for (DWORD s = 0; s < 8; ++s) {
        SetMagFilter(s, D3DTEXF_LINEAR);
        SetMipFilter(s, D3DTEXF_LINEAR);
        SetMinFilter(s, D3DTEXF_LINEAR);
    }

    // Direct device calls, with no comparison; held quads were already drawn at the top. Float
    // states travel as their bit pattern in a DWORD.
    device->SetRenderState(D3DRS_FOGCOLOR, 0xff8c8c8c);
    device->SetRenderState(D3DRS_FOGSTART, FloatToBits(10.0f));
    device->SetRenderState(D3DRS_FOGEND, FloatToBits(500.0f));
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_COLORVERTEX, 1);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, 0);
    // Antialiasing is on only when a query is set and returns true; an unset query leaves it off.
    device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, antialiasQuery && antialiasQuery() ? 1 : 0);
    // The hook runs last, so it can override any default set above.
    if (defaultsHook) defaultsHook();
}

// ---------------------------------------------------------------------------
// Material

HRESULT RenderStateCache::SetMaterial(const D3DMATERIAL8& m)
{
    // Counted even when the call returns early. The comparison is bytewise over the whole
    // material.
    ++requests;
    if (!device) return E_FAIL;
    if (std::memcmp(&m, &material, sizeof(D3DMATERIAL8)) == 0) return S_OK;
    DrawHeldQuads();
    material = m;
    return device->SetMaterial(&m);
}

HRESULT RenderStateCache::SetMaterialDiffuse(float r, float g, float b, float a)
{
    D3DMATERIAL8 m;
    m.Diffuse = {r, g, b, a};
    return SetMaterial(m);
}

HRESULT RenderStateCache::SetMaterialDiffuseVec(const D3DXVECTOR3& c, float a)
{
    return SetMaterialDiffuse(c.x, c.y, c.z, a);
}

HRESULT RenderStateCache::SetMaterialEmissive(float r, float g, float b, float a)
{
    // The given alpha goes into the diffuse alpha; the emissive alpha is always 1.
    D3DMATERIAL8 m;
    m.Emissive = {r, g, b, 1.0f};
    m.Diffuse.a = a;
    return SetMaterial(m);
}

HRESULT RenderStateCache::SetMaterialEmissiveVec(const D3DXVECTOR3& c, float a)
{
    return SetMaterialEmissive(c.x, c.y, c.z, a);
}

// ---------------------------------------------------------------------------
// Transforms

HRESULT RenderStateCache::SetWorldTransform(const D3DXMATRIX* m)
{
    ++requests;
    if (!device) return E_FAIL;
    // The comparison is bytewise, so a matrix holding -0.0f where the copy holds 0.0f counts as a
    // change and is sent.
    const D3DXMATRIX& value = m ? *m : identity;
    if (std::memcmp(&value, &world, sizeof(D3DXMATRIX)) == 0) return S_OK;
    DrawHeldQuads();
    world = value;
    return device->SetTransform(D3DTS_WORLD, &world);
}

HRESULT RenderStateCache::SetViewTransform(const D3DXMATRIX* m)
{
    ++requests;
    if (!device) return E_FAIL;
    const D3DXMATRIX& value = m ? *m : identity;
    if (std::memcmp(&value, &view, sizeof(D3DXMATRIX)) == 0) return S_OK;
    DrawHeldQuads();
    view = value;
    // viewProjection is recomputed as view × projection on every view or projection change, so its
    // getter never computes.
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    return device->SetTransform(D3DTS_VIEW, &view);
}

HRESULT RenderStateCache::SetProjectionTransform(const D3DXMATRIX* m)
{
    ++requests;
    // Unlike the other transforms, a null projection is rejected with E_FAIL instead of being read
    // as the identity.
    if (!device || !m) return E_FAIL;
    if (std::memcmp(m, &projection, sizeof(D3DXMATRIX)) == 0) return S_OK;
    DrawHeldQuads();
    projection = *m;
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    return device->SetTransform(D3DTS_PROJECTION, &projection);
}

HRESULT RenderStateCache::SetTextureMatrix(DWORD stage, const D3DXMATRIX* m)
{
    ++requests;
    if (!device) return E_FAIL;
    // Stages 8 and up are ignored with S_OK, whereas the texture setters return E_FAIL for them.
    if (stage >= 8) return S_OK;
    const D3DXMATRIX& value = m ? *m : identity;
    if (std::memcmp(&value, &textureMatrices[stage], sizeof(D3DXMATRIX)) == 0) return S_OK;
    DrawHeldQuads();
    textureMatrices[stage] = value;
    return device->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &value);
}

void RenderStateCache::GetTextureMatrix(DWORD stage, D3DXMATRIX* out) const
{
    // For a null out or a stage of 8 or more, out is left untouched.
    if (out && stage < 8) *out = textureMatrices[stage];
}

// ---------------------------------------------------------------------------
// Stage textures

HRESULT RenderStateCache::SetTexture(DWORD stage, RenderTexture* texture)
{
    ++requests;
    if (!device || stage >= 8) return E_FAIL;
    // Clearing a stage is always sent, with no comparison. A non-null texture goes on to
    // SetTextureRaw, so one such call adds 2 to Requests.
    if (!texture) {
        DrawHeldQuads();
        stageTextures[stage] = nullptr;
        return device->SetTexture(stage, nullptr);
    }
    // Render textures hold the device's own texture objects.
    return SetTextureRaw(stage, static_cast<IDirect3DBaseTexture8*>(texture->GetD3DTexture()));
}

HRESULT RenderStateCache::SetTextureRaw(DWORD stage, IDirect3DBaseTexture8* texture)
{
    ++requests;
    if (!device || stage >= 8) return E_FAIL;
    // Textures are compared by pointer.
    if (stageTextures[stage] == texture) return S_OK;
    DrawHeldQuads();
    stageTextures[stage] = texture;
    return device->SetTexture(stage, texture);
}

// ---------------------------------------------------------------------------
// Vertex format, buffers, draws

HRESULT RenderStateCache::SetFVF(DWORD fvf)
{
    ++requests;
    if (!device) return E_FAIL;
    DWORD current = 0;
    // The current format is read back from the device each time instead of being kept here.
    const HRESULT hr = device->GetVertexShader(&current);
    if (FAILED(hr)) return hr;
    if (current == fvf) return S_OK;
    DrawHeldQuads();
    return device->SetVertexShader(fvf);
}

HRESULT RenderStateCache::SetIndices(IDirect3DIndexBuffer8* buffer)
{
    if (!device) return E_FAIL;
    // Always sent after drawing held quads, with base vertex 0; SetStreamSource likewise always
    // uses stream 0 and ignores its third argument.
    DrawHeldQuads();
    indices = buffer;
    return device->SetIndices(buffer, 0);
}

HRESULT RenderStateCache::SetStreamSource(IDirect3DVertexBuffer8* buffer, UINT stride, UINT)
{
    if (!device) return E_FAIL;
    DrawHeldQuads();
    streamSource = buffer;
    return device->SetStreamSource(0, buffer, stride);
}

IDirect3DVertexBuffer8* RenderStateCache::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
{
    IDirect3DVertexBuffer8* vb = nullptr;
    // Returns null when there is no device or creation fails; otherwise the caller receives the
    // new buffer's reference.
    if (!device || FAILED(device->CreateVertexBuffer(length, usage, fvf, pool, &vb))) return nullptr;
    return vb;
}

IDirect3DIndexBuffer8* RenderStateCache::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
{
    IDirect3DIndexBuffer8* ib = nullptr;
    if (!device || FAILED(device->CreateIndexBuffer(length, usage, format, pool, &ib))) return nullptr;
    return ib;
}

HRESULT RenderStateCache::LockVertexBuffer(IDirect3DVertexBuffer8* buffer, UINT offset, UINT size, BYTE** data,
                                           DWORD flags)
{
    if (!device || !buffer) return E_FAIL;
    // Held quads are drawn first; the lock then goes straight to the buffer.
    DrawHeldQuads();
    return buffer->Lock(offset, size, data, flags);
}

HRESULT RenderStateCache::LockIndexBuffer(IDirect3DIndexBuffer8* buffer, UINT offset, UINT size, BYTE** data,
                                          DWORD flags)
{
    if (!device || !buffer) return E_FAIL;
    DrawHeldQuads();
    return buffer->Lock(offset, size, data, flags);
}

HRESULT RenderStateCache::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride)
{
    if (!device) return E_FAIL;
    // Draws are passed through with no state check, after the held quads so that the drawing order
    // is kept.
    DrawHeldQuads();
    return device->DrawPrimitiveUP(type, count, vertices, stride);
}

HRESULT RenderStateCache::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                                 UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                                 const void* vertices, UINT stride)
{
    if (!device) return E_FAIL;
    DrawHeldQuads();
    return device->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indexData, indexFormat, vertices,
                                          stride);
}

HRESULT RenderStateCache::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count)
{
    if (!device) return E_FAIL;
    DrawHeldQuads();
    return device->DrawPrimitive(type, startVertex, count);
}

HRESULT RenderStateCache::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT, UINT minIndex, UINT vertexCount,
                                               UINT startIndex, UINT primitiveCount)
{
    if (!device) return E_FAIL;
    DrawHeldQuads();
    // The baseVertex argument is dropped here.
    return device->DrawIndexedPrimitive(type, minIndex, vertexCount, startIndex, primitiveCount);
}

HRESULT RenderStateCache::ClearZBuffer()
{
    if (!device) return E_FAIL;
    DrawHeldQuads();
    // Clears the whole target, since the rectangle list is null; depth goes to 1.0 and stencil is
    // not touched.
    return device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

HRESULT RenderStateCache::ClearTarget(D3DCOLOR colour)
{
    if (!device) return E_FAIL;
    DrawHeldQuads();
    return device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
}

// ---------------------------------------------------------------------------
// Render and stage states: compared with the device's current value

DWORD RenderStateCache::GetRenderState(D3DRENDERSTATETYPE state) const
{
    // Yields 0 when there is no device or the device does not fill value.
    DWORD value = 0;
    if (device) device->GetRenderState(state, &value);
    return value;
}

HRESULT RenderStateCache::SetBlend(DWORD src, DWORD dest)
{
    const HRESULT hr = SetSrcBlend(src);
    // The destination blend is not set when the source blend fails.
    if (FAILED(hr)) return hr;
    return SetDestBlend(dest);
}

HRESULT RenderStateCache::SetAlphaTest(bool enable, DWORD reference, DWORD function)
{
    // Disabling leaves the function and reference as they are on the device. Enabling sets the
    // flag, then the function, then the reference, and returns only the result of the last.
    if (!enable) return SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    SetRenderState(D3DRS_ALPHAFUNC, function);
    return SetRenderState(D3DRS_ALPHAREF, reference);
}

HRESULT RenderStateCache::SetFogStart(float v) { return SetRenderState(D3DRS_FOGSTART, FloatToBits(v)); }
float RenderStateCache::GetFogStart() const { return BitsToFloat(GetRenderState(D3DRS_FOGSTART)); }
HRESULT RenderStateCache::SetFogEnd(float v) { return SetRenderState(D3DRS_FOGEND, FloatToBits(v)); }
float RenderStateCache::GetFogEnd() const { return BitsToFloat(GetRenderState(D3DRS_FOGEND)); }
HRESULT RenderStateCache::SetPointSize(float v) { return SetRenderState(D3DRS_POINTSIZE, FloatToBits(v)); }

void RenderStateCache::NoteStageSetup(DWORD stage, const void* key, size_t size)
{
    if (!device || stage >= 8) return;
    AppliedStage& a = appliedStages[stage];
    // A size of 0 or more than 96 bytes clears the note instead of truncating, so a 100-byte key
    // is never reported as current.
    if (size == 0 || size > kStageKeySize) {
        a.size = 0;
        return;
    }
    std::memcpy(a.key, key, size);
    a.size = size;
    // The generation at noting time; any later change to a stage state or texture matrix on the
    // device moves the device's generation, and the note no longer matches.
    a.generation = device->StageGeneration();
}

void RenderStateCache::EnableScissor(bool enable)
{
    // Compared with the device's current enable flag; held quads are drawn only on a real change.
    if (!device || IsScissorEnabled() == enable) return;
    DrawHeldQuads();
    SetRenderState(D3DRS_SCISSORTESTENABLE, enable ? 1 : 0);
}

void RenderStateCache::GetScissorRect(IntRect* rect) const
{
    if (!rect) return;
    // Stays all zero when there is no device.
    D3DRECT r{};
    if (device) device->GetScissorRect(&r);
    *rect = {r.x1, r.y1, r.x2, r.y2};
}

void RenderStateCache::SetScissorRect(const IntRect* rect)
{
    if (!device || !rect) return;
    // IntRect's left, top, right and bottom map to x1, y1, x2 and y2.
    const D3DRECT r{rect->left, rect->top, rect->right, rect->bottom};
    D3DRECT current{};
    device->GetScissorRect(&current);
    // Compared bytewise with the device's current rectangle.
    if (std::memcmp(&r, &current, sizeof r) == 0) return;
    DrawHeldQuads();
    device->SetScissorRect(&r);
}

HRESULT RenderStateCache::SetVertexShaderObject(DWORD object)
{
    if (!device) return E_FAIL;
    DrawHeldQuads();
    // The object is only recorded here; the device always receives 0.
    vertexShaderObject = object;
    return device->SetVertexShader(0);
}

HRESULT RenderStateCache::SetPixelShaderObject(DWORD object)
{
    if (!device) return E_FAIL;
    DrawHeldQuads();
    pixelShaderObject = object;
    return device->SetPixelShader(0);
}
