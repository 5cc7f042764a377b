// RenderStateCache: the one path by which the engine sets render states, stage
// states, stage textures, the material and the transforms of the device.
// Each setter skips the device call when it would change nothing: render and
// stage states and the vertex format are compared with the device's own
// (shadowed) values, the material, matrices and stage textures with copies
// kept here. It also applies the engine's default state and holds the
// device's sky box.
#pragma once

#include <cstring>
#include <functional>
#include <memory>

#include "platform/D3DTypes.h"
#include "platform/GraphicsDevice.h"

class Render2D;
class RenderTexture;
class SkyBox;

// One texture-stage state as data. A pass describes its stage set-up as a
// constexpr table of these, which SetStageStates applies in order.
struct StageStateEntry {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
};

class RenderStateCache {
public:
    explicit RenderStateCache(IDirect3DDevice8* device);
    ~RenderStateCache();
    RenderStateCache(const RenderStateCache&) = delete;
    RenderStateCache& operator=(const RenderStateCache&) = delete;

    IDirect3DDevice8* GetDevice() const { return device; }

    // The engine's default state; after creation and after every device reset.
    void SetDefaults();
    // Window settings the defaults read, and the step that sets the main
    // camera's field of view; the program shell sets both (the window and the
    // camera live above the renderer).
    void SetAntialiasQuery(std::function<bool()> isAntialiased) { antialiasQuery = std::move(isAntialiased); }
    void SetDefaultsHook(std::function<void()> afterDefaults) { defaultsHook = std::move(afterDefaults); }

    // Material.
    HRESULT SetMaterial(const D3DMATERIAL8& material);
    HRESULT SetMaterialDiffuse(float r, float g, float b, float a);
    HRESULT SetMaterialDiffuseVec(const D3DXVECTOR3& colour, float a);
    HRESULT SetMaterialEmissive(float r, float g, float b, float a);
    HRESULT SetMaterialEmissiveVec(const D3DXVECTOR3& colour, float a);

    // Transforms; a null matrix stands for the identity.
    HRESULT SetWorldTransform(const D3DXMATRIX* matrix);
    HRESULT SetViewTransform(const D3DXMATRIX* matrix);
    HRESULT SetProjectionTransform(const D3DXMATRIX* matrix);
    HRESULT SetTextureMatrix(DWORD stage, const D3DXMATRIX* matrix);
    D3DXMATRIX GetViewMatrix() const { return view; }
    D3DXMATRIX GetProjectionMatrix() const { return projection; }
    const D3DXMATRIX* GetViewMatrixPtr() const { return &view; }
    const D3DXMATRIX* GetProjectionMatrixPtr() const { return &projection; }
    const D3DXMATRIX* GetViewProjectionMatrixPtr() const { return &viewProjection; }
    void GetTextureMatrix(DWORD stage, D3DXMATRIX* out) const;

    // Stage textures 0..7.
    HRESULT SetTexture(DWORD stage, RenderTexture* texture);
    HRESULT SetTextureRaw(DWORD stage, IDirect3DBaseTexture8* texture);

    // Vertex format and buffers.
    HRESULT SetFVF(DWORD fvf);
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer);
    HRESULT SetStreamSource(IDirect3DVertexBuffer8* buffer, UINT stride, UINT spare = 0);
    IDirect3DVertexBuffer8* CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    IDirect3DIndexBuffer8* CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    HRESULT LockVertexBuffer(IDirect3DVertexBuffer8* buffer, UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT LockIndexBuffer(IDirect3DIndexBuffer8* buffer, UINT offset, UINT size, BYTE** data, DWORD flags);

    // Draws and clears, passed straight through.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride);
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices, UINT stride);
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count);
    // The base vertex is the one given with the index buffer (always 0); this argument is ignored.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT baseVertex, UINT minIndex, UINT vertexCount,
                                 UINT startIndex, UINT primitiveCount);
    HRESULT ClearZBuffer();
    HRESULT ClearTarget(D3DCOLOR colour);

    // Render states.
    // Inline: every mesh's draw sets a dozen of them, nearly all unchanged.
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
    {
        ++requests;
        if (!device) return E_FAIL;
        DWORD current = 0;
        const HRESULT hr = device->GetRenderState(state, &current);
        if (FAILED(hr)) return hr;
        if (current == value) return S_OK;
        DrawHeldQuads();
        return device->SetRenderState(state, value);
    }
    DWORD GetRenderState(D3DRENDERSTATETYPE state) const;
    HRESULT SetZEnable(DWORD v) { return SetRenderState(D3DRS_ZENABLE, v); }
    HRESULT SetZWriteEnable(DWORD v) { return SetRenderState(D3DRS_ZWRITEENABLE, v); }
    HRESULT SetZFunc(DWORD v) { return SetRenderState(D3DRS_ZFUNC, v); }
    HRESULT SetFillMode(DWORD v) { return SetRenderState(D3DRS_FILLMODE, v); }
    DWORD GetFillMode() const { return GetRenderState(D3DRS_FILLMODE); }
    HRESULT SetSrcBlend(DWORD v) { return SetRenderState(D3DRS_SRCBLEND, v); }
    HRESULT SetDestBlend(DWORD v) { return SetRenderState(D3DRS_DESTBLEND, v); }
    HRESULT SetBlend(DWORD src, DWORD dest);
    HRESULT SetAlphaBlendEnable(DWORD v) { return SetRenderState(D3DRS_ALPHABLENDENABLE, v); }
    HRESULT SetStencilEnable(DWORD v) { return SetRenderState(D3DRS_STENCILENABLE, v); }
    HRESULT SetStencilMask(DWORD v) { return SetRenderState(D3DRS_STENCILMASK, v); }
    HRESULT SetStencilFunc(DWORD v) { return SetRenderState(D3DRS_STENCILFUNC, v); }
    HRESULT SetStencilRef(DWORD v) { return SetRenderState(D3DRS_STENCILREF, v); }
    HRESULT SetStencilPass(DWORD v) { return SetRenderState(D3DRS_STENCILPASS, v); }
    HRESULT SetCullMode(DWORD v) { return SetRenderState(D3DRS_CULLMODE, v); }
    DWORD GetCullMode() const { return GetRenderState(D3DRS_CULLMODE); }
    HRESULT SetNormalizeNormals(DWORD v) { return SetRenderState(D3DRS_NORMALIZENORMALS, v); }
    HRESULT SetAlphaTest(bool enable, DWORD reference, DWORD function);
    HRESULT SetTextureFactor(DWORD v) { return SetRenderState(D3DRS_TEXTUREFACTOR, v); }
    HRESULT SetLighting(DWORD v) { return SetRenderState(D3DRS_LIGHTING, v); }
    HRESULT SetAmbient(DWORD v) { return SetRenderState(D3DRS_AMBIENT, v); }
    HRESULT SetAmbientMaterialSource(DWORD v) { return SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, v); }
    HRESULT SetDiffuseMaterialSource(DWORD v) { return SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, v); }
    HRESULT SetSpecularMaterialSource(DWORD v) { return SetRenderState(D3DRS_SPECULARMATERIALSOURCE, v); }
    HRESULT SetEmissiveMaterialSource(DWORD v) { return SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, v); }
    HRESULT SetSpecularEnable(DWORD v) { return SetRenderState(D3DRS_SPECULARENABLE, v); }
    HRESULT SetFogEnable(DWORD v) { return SetRenderState(D3DRS_FOGENABLE, v); }
    DWORD GetFogEnable() const { return GetRenderState(D3DRS_FOGENABLE); }
    HRESULT SetFogColor(DWORD v) { return SetRenderState(D3DRS_FOGCOLOR, v); }
    DWORD GetFogColor() const { return GetRenderState(D3DRS_FOGCOLOR); }
    HRESULT SetFogStart(float v);
    float GetFogStart() const;
    HRESULT SetFogEnd(float v);
    float GetFogEnd() const;
    HRESULT SetRangeFogEnable(DWORD v) { return SetRenderState(D3DRS_RANGEFOGENABLE, v); }
    DWORD GetRangeFogEnable() const { return GetRenderState(D3DRS_RANGEFOGENABLE); }
    HRESULT SetPointSpriteEnable(DWORD v) { return SetRenderState(D3DRS_POINTSPRITEENABLE, v); }
    HRESULT SetPointSize(float v);
    HRESULT SetPointScaleEnable(DWORD v) { return SetRenderState(D3DRS_POINTSCALEENABLE, v); }
    HRESULT SetVertexBlend(DWORD v) { return SetRenderState(D3DRS_VERTEXBLEND, v); }
    HRESULT SetIndexedVertexBlendEnable(DWORD v) { return SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, v); }

    // Texture-stage states.
    HRESULT SetStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
    {
        ++requests;
        if (!device) return E_FAIL;
        DWORD current = 0;
        const HRESULT hr = device->GetTextureStageState(stage, type, &current);
        if (FAILED(hr)) return hr;
        if (current == value) return S_OK;
        DrawHeldQuads();
        return device->SetTextureStageState(stage, type, value);
    }
    // A stage set-up's inputs (any bytes, up to kStageKeySize) noted once its
    // states and texture matrix stand on the device. While the same inputs
    // come again and nothing has changed any stage state or texture matrix
    // since (the device's stage generation is the one noted), applying them
    // again would set nothing, and the caller may skip it.
    static constexpr size_t kStageKeySize = 96;
    void NoteStageSetup(DWORD stage, const void* key, size_t size);
    bool IsStageSetupCurrent(DWORD stage, const void* key, size_t size) const
    {
        if (!device || stage >= 8 || size > kStageKeySize) return false;
        const AppliedStage& a = appliedStages[stage];
        return a.size == size && a.generation == device->StageGeneration() && std::memcmp(a.key, key, size) == 0;
    }
    template <size_t N>
    void SetStageStates(const StageStateEntry (&table)[N])
    {
        for (const StageStateEntry& e : table) SetStageState(e.stage, e.type, e.value);
    }
    HRESULT SetColorOp(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_COLOROP, v); }
    HRESULT SetColorArg0(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_COLORARG0, v); }
    HRESULT SetColorArg1(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_COLORARG1, v); }
    HRESULT SetColorArg2(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_COLORARG2, v); }
    HRESULT SetAlphaOp(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_ALPHAOP, v); }
    HRESULT SetAlphaArg0(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_ALPHAARG0, v); }
    HRESULT SetAlphaArg1(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_ALPHAARG1, v); }
    HRESULT SetAlphaArg2(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_ALPHAARG2, v); }
    HRESULT SetResultArg(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_RESULTARG, v); }
    HRESULT SetTexCoordIndex(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_TEXCOORDINDEX, v); }
    HRESULT SetTextureTransformFlags(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, v); }
    HRESULT SetAddressU(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_ADDRESSU, v); }
    HRESULT SetAddressV(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_ADDRESSV, v); }
    HRESULT SetAddressW(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_ADDRESSW, v); }
    HRESULT SetMagFilter(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_MAGFILTER, v); }
    HRESULT SetMinFilter(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_MINFILTER, v); }
    HRESULT SetMipFilter(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_MIPFILTER, v); }
    HRESULT SetMipMapLodBias(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_MIPMAPLODBIAS, v); }
    HRESULT SetMaxMipLevel(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_MAXMIPLEVEL, v); }
    HRESULT SetMaxAnisotropy(DWORD s, DWORD v) { return SetStageState(s, D3DTSS_MAXANISOTROPY, v); }

    // The device's scissor test, in back-buffer pixels. A change first
    // draws the 2-D quads queued so far, which were meant for the old clip.
    bool IsScissorEnabled() const { return GetRenderState(D3DRS_SCISSORTESTENABLE) != 0; }
    void EnableScissor(bool enable);
    void GetScissorRect(IntRect* rect) const;
    void SetScissorRect(const IntRect* rect);

    // Programmable shaders: not used on this device.
    HRESULT SetDeclaration(DWORD) { return S_OK; }
    DWORD CreateDeclaration(const void*) { return 0; }
    HRESULT SetVertexShaderObject(DWORD object);
    HRESULT SetPixelShaderObject(DWORD object);
    void SetShaderConstant(DWORD) {}
    void SetStageConstant(DWORD, DWORD) {}

    // The sky box drawn with this cache's device (render/SkyBox.h).
    SkyBox& GetSkyBox() { return *skyBox; }

    // Quads a 2-D renderer holds back to draw together (null: none). They are
    // drawn before any change of what they were queued under, and before any
    // draw, clear or buffer lock, through this cache.
    void HoldQueuedQuads(Render2D* holder) { heldQuads = holder; }
    void DrawHeldQuads()
    {
        if (heldQuads) DrawHeldQuadsNow();
    }

    // State, transform, material, texture and vertex-format changes asked of
    // the cache, whether or not they reached the device (benchmarks compare
    // this with the device's own call counts).
    uint64_t Requests() const { return requests; }

private:
    void DrawHeldQuadsNow();

    struct AppliedStage {
        unsigned char key[kStageKeySize];
        size_t size = 0;  // 0: nothing noted
        uint64_t generation = 0;
    };
    AppliedStage appliedStages[8] = {};
    uint64_t requests = 0;
    Render2D* heldQuads = nullptr;
    D3DMATERIAL8 material;
    IDirect3DIndexBuffer8* indices = nullptr;
    IDirect3DVertexBuffer8* streamSource = nullptr;
    DWORD vertexShaderObject = 0;
    DWORD pixelShaderObject = 0;
    IDirect3DBaseTexture8* stageTextures[8] = {};
    D3DXMATRIX world, view, projection, viewProjection;
    D3DXMATRIX textureMatrices[8];
    D3DXMATRIX identity;
    std::unique_ptr<SkyBox> skyBox;
    IDirect3DDevice8* device = nullptr;
    std::function<bool()> antialiasQuery;
    std::function<void()> defaultsHook;
};

extern RenderStateCache* g_RenderStateCache;
