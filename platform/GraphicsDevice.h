// GraphicsDevice: our Direct3D-8-shaped device over OpenGL (compatibility
// profile, fixed function). Engine code above sees the device's shape and its
// numeric values (render states, stage states, formats, pools, lock flags);
// only this layer touches GL. Every state set here is kept in a shadow copy,
// so Get* answers without asking GL, and GL is brought up to date lazily at
// the next draw.
//
// What each group promises, and where it differs from the API it imitates:
//  - Creation: Create makes a GL context on the given window (8-bit RGBA,
//    24-bit depth, 8-bit stencil; call PrepareWindowAttributes before the
//    window is created) and sizes the back buffer to the present parameters;
//    null when no context can be made. There is one device per process.
//  - Back buffer: while the window's drawable has the back buffer's size,
//    drawing goes straight to the window. Otherwise (desktop full screen, a
//    resized window) the back buffer is an offscreen framebuffer of its own
//    size (colour, 24-bit depth, 8-bit stencil) that Present scales into the
//    window with the aspect ratio kept and black bars (platform/Letterbox.h).
//    Create, Reset and every Present choose between the two, so a size change
//    takes effect from the next frame.
//  - Frame: Clear/BeginScene/EndScene/Present behave as on Direct3D 8. Clear
//    ignores its rectangles (the engine clears whole targets only) and fills
//    the viewport whatever the scissor test says.
//  - Loss and reset: GL never loses a device. TestCooperativeLevel answers
//    S_OK unless a test simulated a loss (SimulateCooperativeLevel); Reset
//    re-sizes the back buffer and brings every state back to Direct3D's
//    initial values, as a real reset does. Textures and buffers survive in
//    every pool, so owners' lost/reset handlers only manage their own state.
//  - Scissor test: Direct3D 9's, which Direct3D 8 lacks: the render state
//    D3DRS_SCISSORTESTENABLE (174) and SetScissorRect, a rectangle in
//    back-buffer pixels from the top-left (placed as the viewport is), the
//    whole back buffer after creation and reset. It clips draws only; Clear,
//    Present and the render-target copies switch GL's test off for their own
//    work and the device sets the caller's scissor again at the next draw.
//  - Render and stage states: D3D8 numbering and initial values. Unknown
//    state numbers are stored and answered but change nothing in GL. Texture
//    stages map onto GL_COMBINE units; a disabled colour stage ends the
//    cascade; set-ups GL_COMBINE cannot express (ADDSMOOTH, MULTIPLYADD,
//    LERP, the TEMP register, ...) run as a generated fragment program; bump
//    mapping and PREMODULATE take their first argument. TFACTOR is one colour
//    shared by every unit, as in Direct3D. Filters and addressing are stage
//    states here and are copied onto the bound GL texture at draw time.
//  - Transforms: row-vector matrices as given. The device folds Direct3D's
//    0..1 clip depth and its pixel-centre convention (a pixel's centre sits
//    on integer coordinates) into the GL projection, so geometry lands on
//    the same pixels as on Direct3D. Texture matrices on two-component
//    coordinates read (u, v, 1) as Direct3D does.
//  - Lights: world space; every enabled light is re-sent when the view
//    changes. GL has 8 lights: the first 8 enabled engine indices are used.
//    Range is not enforced (GL has no cut-off distance).
//  - Vertex formats: FVF codes only (no programmable vertex shaders; the
//    pixel-shader handle is stored and ignored). XYZRHW vertices are drawn
//    unlit in back-buffer pixels; their rhw is ignored (texture coordinates
//    interpolate without perspective). XYZB* blend weights are
//    skipped (no vertex blending). A format without a normal is lit with a
//    zero normal, as on Direct3D.
//  - Buffers: vertex and index buffers keep a copy in system memory in every
//    pool, mirrored in GL storage (platform/GLBufferStore.h): Lock hands out
//    a pointer into the copy; Unlock uploads what was written into the
//    buffer's own GL buffer object, or, for D3DUSAGE_DYNAMIC buffers, the
//    next draw copies the buffer into the device's stream ring. A buffer
//    drawn while locked is uploaded at the draw. Lock flags are accepted and
//    ignored (the copy is always coherent). The UP draws stream their
//    vertices and indices through the same ring. Draws that would read past a buffer, or
//    indices past the vertices given (the buffer's, or min index + vertex
//    count for the UP form), fail with INVALIDCALL where Direct3D's behaviour
//    is undefined; an index buffer's highest index is found once per upload.
//  - Textures: A8R8G8B8 and X8R8G8B8 (B, G, R, A bytes in memory). LockRect
//    returns the level's copy in memory; UnlockRect uploads it.
//  - Threads: every call but resource creation and writing runs on the
//    thread that made the device. Textures and buffers made or written on
//    another thread (the background loader's worker) keep what was written
//    in memory until the device's thread makes their GL objects
//    (platform/DeviceThread.h), at the latest when it first uses them.
//  - Render targets and cube textures: platform/GLRenderTarget.h and
//    platform/GLCubeTexture.h. User clip planes are not offered: nothing in
//    the engine sets one (D3DRS_CLIPPLANEENABLE is stored and ignored).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/D3DTypes.h"
#include "platform/DeviceThread.h"
#include "platform/GLBufferStore.h"
#include "platform/GLStageProgram.h"
#include "platform/WinTypes.h"

struct SDL_Window;
class GraphicsDevice;

// Reference-counted like the COM objects it stands for: created with one
// reference; Release at zero deletes.
class GraphicsResource {
public:
    GraphicsResource() = default;
    GraphicsResource(const GraphicsResource&) = delete;
    GraphicsResource& operator=(const GraphicsResource&) = delete;
    ULONG AddRef() { return refs.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release();

protected:
    virtual ~GraphicsResource() = default;

private:
    // Held by the loader's worker and the device thread alike.
    std::atomic<ULONG> refs{1};
};

// A texture keeps its pixels in memory until GL first needs it; one made or
// written off the device thread (platform/DeviceThread.h) until the device
// thread makes it resident.
class GraphicsBaseTexture : public GraphicsResource, public DeferredDeviceResource {
public:
    virtual D3DRESOURCETYPE GetType() const = 0;
    // The GL texture; on the device thread a texture not yet in GL (new, or
    // written elsewhere) is made and uploaded first (the active unit and its
    // bindings are kept).
    unsigned GLName()
    {
        if (uploadPending.load(std::memory_order_acquire) && OnDeviceThread()) MakeResident();
        return glName;
    }

protected:
    friend class GraphicsDevice;
    // Off the device thread: the upload waits for the device thread.
    bool DeferUpload();
    // The texture's GL name is deleted, on the device thread or later there.
    void ReleaseName();
    unsigned glName = 0;
    std::atomic<bool> uploadPending{false};
    // GL sampler parameters last copied onto this texture (stage states are per stage in D3D).
    DWORD appliedMin = ~0u, appliedMag = ~0u, appliedMip = ~0u, appliedU = ~0u, appliedV = ~0u;
};

class GraphicsTexture : public GraphicsBaseTexture {
public:
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_TEXTURE; }
    UINT GetLevelCount() const { return UINT(mipLevels.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const;
    // The rectangle argument is ignored: the whole level is handed out.
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const void* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);
    // Rebuilds levels 1.. from level 0 (a box filter), as D3DX's mip filter.
    void GenerateMipSubLevels();
    // Sends GL the levels it has not had since they were made: before GL
    // reads the texture (a draw samples it, a render target is copied into
    // it or read back), so that GL always holds what a lock would show.
    void UploadStaleLevels()
    {
        if (staleLevels) UploadStale();
    }
    void MakeResident() override;

private:
    friend class GraphicsDevice;
    GraphicsTexture() = default;
    ~GraphicsTexture() override;
    void Upload(UINT level);
    void UploadStale();
    // Makes the GL name and the storage of every level (on the device thread).
    void MakeStorage();
    struct Level {
        UINT width = 0, height = 0;
        std::vector<uint8_t> bgra;
    };
    std::vector<Level> mipLevels;
    // Levels made but not yet sent (bit i: level i): a new texture's levels
    // are sent when first unlocked or before GL first reads them, so that
    // the blank levels of a texture about to be filled are never sent.
    uint32_t staleLevels = 0;
    D3DFORMAT pixelFormat = D3DFMT_A8R8G8B8;
    D3DPOOL memoryPool = D3DPOOL_MANAGED;
    DWORD usageFlags = 0;
};

// A buffer written off the device thread is uploaded by the device thread
// (platform/DeviceThread.h), at the latest by its first draw.
class GraphicsVertexBuffer : public GraphicsResource, public DeferredDeviceResource {
public:
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT Unlock();
    void MakeResident() override;
    UINT GetSize() const { return UINT(store.Size()); }
    DWORD GetFVF() const { return vertexFormat; }
    const uint8_t* Data() const { return store.Data(); }

private:
    friend class GraphicsDevice;
    GraphicsVertexBuffer() = default;
    ~GraphicsVertexBuffer() override { ForgetDeferredDeviceResource(this); }
    GLBufferStore store;
    DWORD vertexFormat = 0;
};

class GraphicsIndexBuffer : public GraphicsResource, public DeferredDeviceResource {
public:
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT Unlock();
    void MakeResident() override { Sync(); }
    UINT GetSize() const { return UINT(store.Size()); }
    D3DFORMAT GetFormat() const { return elementFormat; }
    const uint8_t* Data() const { return store.Data(); }

private:
    friend class GraphicsDevice;
    GraphicsIndexBuffer() = default;
    ~GraphicsIndexBuffer() override { ForgetDeferredDeviceResource(this); }
    // Uploads what was written and finds the highest index again.
    void Sync();
    void FindHighest();
    GLBufferStore store;
    D3DFORMAT elementFormat = D3DFMT_INDEX16;
    // Over the whole buffer, as of the last upload; found by a writer on
    // another thread too.
    std::atomic<UINT> highestUploaded{0};
};

// The names the engine's code reads like.
using IDirect3DDevice8 = GraphicsDevice;
using IDirect3DBaseTexture8 = GraphicsBaseTexture;
using IDirect3DTexture8 = GraphicsTexture;
using IDirect3DVertexBuffer8 = GraphicsVertexBuffer;
using IDirect3DIndexBuffer8 = GraphicsIndexBuffer;

class GraphicsDevice {
public:
    // Sets the GL attributes the device needs (8-bit RGBA, depth, stencil,
    // compatibility profile); call before creating the SDL window.
    static void PrepareWindowAttributes();
    static GraphicsDevice* Create(SDL_Window* window, const D3DPRESENT_PARAMETERS& pp);
    ~GraphicsDevice();
    ULONG Release();

    // Frame.
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Present();

    // Loss and reset.
    HRESULT TestCooperativeLevel();
    HRESULT Reset(const D3DPRESENT_PARAMETERS& pp);
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return presentParams; }
    // Tests only: the answer TestCooperativeLevel gives until the next successful Reset;
    // with failReset, Reset itself fails once with D3DERR_DEVICELOST.
    void SimulateCooperativeLevel(HRESULT state, bool failReset = false);
    // Tests only: the next Present answers this instead of presenting.
    void SimulatePresentResult(HRESULT result) { presentResult = result; }

    // Back-buffer pixels as 8-bit RGBA, top row first.
    bool ReadBackBuffer(std::vector<uint8_t>& rgba, int& width, int& height);
    // The GL framebuffer the back buffer lives in (0: the window's own); what
    // drawing into another framebuffer binds again when it ends.
    unsigned BackBufferFramebuffer() const { return backFramebuffer; }
    // Drawing straight into the window leaves the back buffer undefined after
    // the swap: a caller that will read the frame after Present (a screenshot)
    // asks for it first, and Present copies that frame aside for
    // ReadBackBuffer. The copy lasts until the next frame begins.
    void KeepNextPresentedFrame() { keepNext = true; }
    // Whether Present waits for the display: a swap interval the driver
    // accepted, until presents are seen to follow each other faster than any
    // display refreshes (virtual and offscreen displays accept the interval
    // and ignore it). Without pacing, a loop that presents at will spins.
    bool IsPresentPaced() const { return presentPaced; }
    // Tests only: presents taken as paced or not from here on.
    void SimulatePresentPacing(bool paced) { presentPaced = paced; }

    // States.
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    // The getters are inline: the render-state cache compares against them on every set.
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const
    {
        if (state >= D3D_RENDERSTATE_COUNT || !value) return D3DERR_INVALIDCALL;
        *value = renderStates[state];
        return S_OK;
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const
    {
        if (stage >= D3D_STAGE_COUNT || type >= D3D_STAGESTATE_COUNT || !value) return D3DERR_INVALIDCALL;
        *value = stageStates[stage][type];
        return S_OK;
    }
    // Grows whenever any stage state changes value or a texture matrix is set
    // (by whatever caller, and by a reset): equal readings mean no stage state
    // and no texture matrix changed in between.
    uint64_t StageGeneration() const { return stageGeneration; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DXMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DXMATRIX* matrix) const;
    HRESULT SetMaterial(const D3DMATERIAL8* material);
    HRESULT GetMaterial(D3DMATERIAL8* material) const;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light);
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) const;
    HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT GetLightEnable(DWORD index, BOOL* enable) const;
    // The device holds a reference to a bound texture; GetTexture adds none.
    HRESULT SetTexture(DWORD stage, GraphicsBaseTexture* texture);
    HRESULT GetTexture(DWORD stage, GraphicsBaseTexture** texture) const;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport);
    HRESULT GetViewport(D3DVIEWPORT8* viewport) const;
    // The scissor rectangle (x1, y1 the top-left, x2, y2 one past the
    // bottom-right); a reversed one clips everything away.
    HRESULT SetScissorRect(const D3DRECT* rect);
    HRESULT GetScissorRect(D3DRECT* rect) const;
    // GL work outside the device (a render target's copy) that switched the
    // scissor test off: the device sets it again at the next draw.
    void ScissorChangedOutside() { dirtyScissor = true; }

    // Vertex formats and buffers.
    HRESULT SetVertexShader(DWORD fvf);
    HRESULT GetVertexShader(DWORD* fvf) const;
    HRESULT SetPixelShader(DWORD handle);
    HRESULT SetStreamSource(UINT stream, GraphicsVertexBuffer* buffer, UINT stride);
    HRESULT SetIndices(GraphicsIndexBuffer* buffer, UINT baseVertex);
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, GraphicsVertexBuffer** out);
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, GraphicsIndexBuffer** out);
    // Dynamic textures are offered; any texture size is (GL has no
    // power-of-two rule), up to GL's maximum.
    HRESULT GetDeviceCaps(D3DCAPS8* caps) const;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          GraphicsTexture** out);

    // Drawing.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                 UINT primitiveCount);
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride);
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices, UINT stride);

    // Calls that reached the device, by kind, so callers above can prove they
    // skip redundant ones.
    struct CallCounts {
        uint64_t renderState = 0, stageState = 0, transform = 0, material = 0, texture = 0, vertexShader = 0, light = 0,
                 draw = 0, clear = 0, reset = 0;
    };
    const CallCounts& Calls() const { return calls; }

private:
    GraphicsDevice() = default;
    void SetInitialStates();
    void SyncBackBuffer();
    void DropBackBuffer();
    void ApplyState(DWORD fvf, bool pretransformed);
    void ApplyRenderStates();
    void ApplyViewport();
    void ApplyTransforms();
    void ApplyScissor();
    void ApplyTextureMatrices();
    GLStreamRing& Ring();
    D3DXMATRIX TextureMatrixFor(DWORD stage, DWORD flags) const;
    void ApplyLights();
    void ApplyMaterial(DWORD fvf);
    // GL's lighting switch, sent only when it changes.
    void SetGLLighting(bool on);
    // A client array switched on or off only when GL's differs (-1: unknown).
    static void SetClientArray(unsigned array, int8_t& shadow, bool on);
    void ApplyStages(DWORD fvf);
    // Points the arrays at a GL buffer whose vertex 0 lies at its start.
    void BindVertexArrays(DWORD fvf, unsigned buffer, UINT stride);
    // Checks the draw, brings GL up to date and draws vertices [first, ...)
    // of the buffer, or the indices at indexOffset in indexBuffer with
    // baseVertex added. indices, when given, are the index data in memory the
    // draw validates against vertexLimit (skipped when highestIndex, the
    // highest index the buffer holds anywhere, is below it).
    HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, unsigned vertexBuffer, UINT stride, UINT first,
                 const void* indices, D3DFORMAT indexFormat, UINT vertexLimit, UINT highestIndex, unsigned indexBuffer,
                 size_t indexOffset, UINT baseVertex);

    SDL_Window* deviceWindow = nullptr;
    void* glContext = nullptr;
    D3DPRESENT_PARAMETERS presentParams;
    bool inScene = false;
    HRESULT cooperativeLevel = S_OK;
    bool failNextReset = false;
    HRESULT presentResult = S_OK;

    DWORD renderStates[D3D_RENDERSTATE_COUNT] = {};
    DWORD stageStates[D3D_STAGE_COUNT][D3D_STAGESTATE_COUNT] = {};
    uint64_t stageGeneration = 0;
    D3DXMATRIX worldMatrix, viewMatrix, projectionMatrix, textureMatrices[D3D_STAGE_COUNT];
    D3DMATERIAL8 currentMaterial;
    struct LightSlot {
        D3DLIGHT8 light;
        bool set = false, enabled = false;
    };
    std::vector<LightSlot> lights;
    GraphicsBaseTexture* textures[D3D_STAGE_COUNT] = {};
    D3DVIEWPORT8 currentViewport;
    D3DRECT scissorRect{};
    DWORD currentFvf = 0;
    DWORD pixelShader = 0;
    GraphicsVertexBuffer* currentStream = nullptr;
    UINT streamStride = 0;
    GraphicsIndexBuffer* currentIndices = nullptr;
    UINT indexBaseVertex = 0;

    // What GL needs re-sent at the next draw: the groups of render states
    // (see ApplyRenderStates) whose GL state may differ from the device's,
    // one bit each, and the other parts.
    uint32_t dirtyRenderGroups = ~0u;
    bool dirtyTransforms = true, dirtyProjection = true, dirtyLights = true, dirtyMaterial = true, dirtyStages = true,
         dirtyViewport = true, dirtyScissor = true;
    DWORD appliedFvf = ~0u;
    bool dirtyArrays = true;
    DWORD boundFvf = 0;
    unsigned boundVertices = 0;
    uint64_t boundGeneration = 0;
    UINT boundStride = 0;
    // Only the stages set since the last draw are sent again.
    uint32_t dirtyStageMask = 0xFF;
    // The texture matrices as last loaded into GL, to load only those that change.
    bool dirtyTextureMatrices = true, loadedTextureMatricesValid = false;
    D3DXMATRIX loadedTextureMatrices[D3D_STAGE_COUNT];
    // What GL holds of the fixed-function state that the draws re-send
    // (every value as last given to GL; -1 or the flags false: unknown, sent
    // at the next use). Reset by SetInitialStates; each re-sent value would
    // make the driver work its state out again at the next draw.
    struct GLShadow {
        // Client arrays: normal, colour, secondary colour, each unit's texture coordinates.
        int8_t normalArray = -1, colourArray = -1, secondaryArray = -1, colourSum = -1;
        int8_t texCoordArray[D3D_STAGE_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1};
        // The current normal, colour and unit coordinates hold the values a
        // draw without that array reads (zero normal, opaque white, 0,0,0,1):
        // set while the array is off; a draw with the array on may change them.
        bool normalZero = false, colourWhite = false, texCoordDefault[D3D_STAGE_COUNT] = {};
        int8_t lighting = -1;
        // The material and light-model values last sent (valid: sent since a
        // reset and not tracked from vertex colours since).
        bool materialValid = false;
        D3DCOLORVALUE ambient{}, diffuse{}, specular{}, emissive{};
        float power = 0;
        float modelAmbient[4] = {};
        int localViewer = -1;
        unsigned colourMaterialMode = ~0u;  // 0: colour material off
        // Per unit: 2-D and cube texturing on, the combiner set-up (its
        // stage states and the texture factor) and coordinate generation.
        int8_t texture2D[D3D_STAGE_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1};
        int8_t textureCube[D3D_STAGE_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1};
        bool combineValid[D3D_STAGE_COUNT] = {};
        DWORD combine[D3D_STAGE_COUNT][7] = {};
        DWORD texGen[D3D_STAGE_COUNT] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
        // The screen matrices of pretransformed vertices are loaded for this viewport.
        bool screenMatrices = false;
    };
    GLShadow gl;
    int maxLights = 8;  // GL_MAX_LIGHTS, asked at creation
    // User-memory vertices and indices go through here.
    std::unique_ptr<GLStreamRing> streamRing;
    CallCounts calls;
    std::unique_ptr<GLStagePrograms> programs;
    // The offscreen back buffer, while the window's drawable has another size
    // (its colour a texture, which the present draws scaled into the window).
    unsigned backFramebuffer = 0, backColour = 0, backDepth = 0;
    void DrawBackBufferInto(int windowWidth, int windowHeight);
    void KeepPresentedFrame();
    void DropKeptFrame();
    bool keepNext = false, kept = false;
    bool presentPaced = false;
    int maxTextureSize = 0;  // GL_MAX_TEXTURE_SIZE, asked at creation
    uint64_t lastPresent = 0;
    int quickPresents = 0;
    void NotePresentPacing();
    unsigned keptFramebuffer = 0, keptColour = 0;
    int keptWidth = 0, keptHeight = 0;
    int backWidth = 0, backHeight = 0;
};
