/*
 * Turns a mesh texture stage's stored record into a list of texture-stage states, an optional
 * texture matrix and a texture, then hands that list to g_ApplyStageSetup, which by default writes
 * it through the render-state cache. The constructor registers the stage with the texture effects
 * manager when one exists, and the destructor unregisters it; the copy constructor takes only the
 * record and offsets and does not register. Scroll moves the two offsets by the record's speeds,
 * and Describe puts them into the matrix. Apply keeps a per-stage key in the cache and skips
 * describing again when its inputs are unchanged.
 */
#include "render/MeshTextureStage.h"

#include <cmath>
#include <cstring>

#include "core/Math.h"
#include "core/MemoryFile.h"
#include "render/RenderStateCache.h"
#include "render/TextureEffectsManager.h"
#include "platform/D3DTypes.h"

void ApplyStageSetupToDevice(int stage, const StageSetup& setup)
{
    if (!g_RenderStateCache) return;
    RenderStateCache& c = *g_RenderStateCache;
    for (int i = 0; i < setup.count; ++i)
        c.SetStageState(DWORD(stage), D3DTEXTURESTAGESTATETYPE(setup.states[i].state), setup.states[i].value);
    if (setup.setMatrix) c.SetTextureMatrix(DWORD(stage), &setup.matrix);
    c.SetTexture(DWORD(stage), setup.texture);
}

// Replaceable hook; Apply uses the cache shortcut only while it still points at the device
// function.
void (*g_ApplyStageSetup)(int stage, const StageSetup& setup) = ApplyStageSetupToDevice;

uint32_t StageSetup::Find(uint32_t state, uint32_t fallback) const
{
    uint32_t value = fallback;
    for (int i = 0; i < count; ++i)
        if (states[i].state == state) value = states[i].value;
    return value;
}

MeshTextureStage::MeshTextureStage()
{
    if (g_TextureEffectsManager) {
        g_TextureEffectsManager->AddAnimatedStage(this);
        registered = true;
    }
}

MeshTextureStage::MeshTextureStage(const MeshTextureStage& source)
    : record(source.record), offset{source.offset[0], source.offset[1]}
{}

MeshTextureStage::~MeshTextureStage() { Unregister(); }

void MeshTextureStage::Unregister()
{
    if (registered && g_TextureEffectsManager) g_TextureEffectsManager->RemoveAnimatedStage(this);
    registered = false;
}

void MeshTextureStage::Write(std::vector<uint8_t>& out) const
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    out.insert(out.end(), bytes, bytes + kStoredSize);
}

void MeshTextureStage::Read(MemoryFile& file) { file.Read(&record, int(kStoredSize)); }

// Snaps down to a multiple of step: offset 0.37 with step 0.25 gives 0.25 × floor(1.48) = 0.25.
float MeshTextureStage::QuantizeOffset(float offset, float step) { return step * std::floor(offset / step); }

float MeshTextureStage::ScrollOffset(float offset, float speed, float dt)
{
    if (speed == 0.0f) return offset;
    offset += speed * dt;
    // One whole unit is removed or added per call: 0.9 + 0.3 gives 1.2, then 0.2. Exactly 1.0 is
    // kept because the test is strict.
    if (offset > 1.0f)
        offset -= 1.0f;
    else if (offset < 0.0f)
        offset += 1.0f;
    return offset;
}

void MeshTextureStage::Scroll(float dt)
{
    offset[0] = ScrollOffset(offset[0], record.speed[0], dt);
    offset[1] = ScrollOffset(offset[1], record.speed[1], dt);
}

void MeshTextureStage::Describe(int stage, const D3DXQUATERNION& cameraOrientation, StageSetup& out) const
{
    (void)stage;
    out = StageSetup();
    // Sources 0, 5, 6 and 7 take the vertex's coordinate sets 0, 1, 2 and 3; sources 1 to 4
    // generate camera-space coordinates, with 3 and 4 both taking the reflection vector.
    static const uint32_t kSourceIndex[8] = {0,
                                             D3DTSS_TCI_CAMERASPACENORMAL,
                                             D3DTSS_TCI_CAMERASPACEPOSITION,
                                             D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR,
                                             D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR,
                                             1,
                                             2,
                                             3};
    const uint32_t source = record.source;
    // A source above 8 adds no coordinate states and no matrix.
    if (source < 8) {
        out.Add(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        out.Add(D3DTSS_TEXCOORDINDEX, kSourceIndex[source]);
        out.setMatrix = true;
        out.matrix = IdentityMatrix();
        // Without a texture or with both offsets zero the matrix stays identity. A non-zero step
        // makes the scroll move in steps: offset 0.6 with step 0.25 gives 0.5.
        if (texture && (offset[0] != 0.0f || offset[1] != 0.0f)) {
            // Two generated coordinates are read as (u, v, 1): the offset sits in the third row.
            out.matrix._31 = record.step[0] != 0.0f ? QuantizeOffset(offset[0], record.step[0]) : offset[0];
            out.matrix._32 = record.step[1] != 0.0f ? QuantizeOffset(offset[1], record.step[1]) : offset[1];
        }
    } else if (source == 8) {
        // Half the camera-space normal, shifted by the camera's turn, so the
        // texture turns with the camera.
        const EulerAngles e = EulerFromQuaternionOrder(cameraOrientation, 0);
        const float twoPi = float(2.0 * 3.14159265358979323846);
        D3DXMATRIX m = IdentityMatrix();
        m._11 = m._22 = m._33 = 0.5f;
        // An e.y of π/2 gives 0.5 − 0.25 = 0.25.
        m._41 = 0.5f - e.y / twoPi;
        m._42 = 0.5f + e.x / twoPi;
        out.Add(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        out.Add(D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
        out.setMatrix = true;
        out.matrix = m;
    }

    struct ColourRow {
        uint32_t op, arg1, arg2;
    };
    // Colour mode indexes this table; modes 1 and 3 both pass the current colour through, and a
    // mode of 11 or more adds no colour states.
    static const ColourRow kColour[11] = {
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT},
        {D3DTOP_SELECTARG1, D3DTA_CURRENT, 0},
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0},
        {D3DTOP_SELECTARG1, D3DTA_CURRENT, 0},
        {D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_CURRENT},
        {D3DTOP_ADDSMOOTH, D3DTA_TEXTURE, D3DTA_CURRENT},
        {D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_CURRENT},
        {D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_CURRENT},
        {D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_CURRENT},
        {D3DTOP_BLENDTEXTUREALPHAPM, D3DTA_TEXTURE, D3DTA_CURRENT},
        {D3DTOP_BLENDCURRENTALPHA, D3DTA_TEXTURE, D3DTA_CURRENT},
    };
    if (record.colourMode < 11) {
        const ColourRow& row = kColour[record.colourMode];
        out.Add(D3DTSS_COLOROP, row.op);
        out.Add(D3DTSS_COLORARG1, row.arg1);
        // SELECTARG1 reads only the first argument, so the second is set only for the other
        // operations.
        if (row.op != D3DTOP_SELECTARG1) out.Add(D3DTSS_COLORARG2, row.arg2);
    }
    // Modes 2 and 4 both pass the current alpha through; any mode above 4 leaves the alpha states
    // unset.
    switch (record.alphaMode) {
    case 0: out.Add(D3DTSS_ALPHAOP, D3DTOP_DISABLE); break;
    case 1:
        out.Add(D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        out.Add(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        out.Add(D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        break;
    case 2:
    case 4:
        out.Add(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        out.Add(D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        break;
    case 3:
        out.Add(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        out.Add(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        break;
    default: break;
    }
    static const uint32_t kAddress[3] = {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_MIRROR};
    if (record.addressMode < 3) {
        out.Add(D3DTSS_ADDRESSU, kAddress[record.addressMode]);
        out.Add(D3DTSS_ADDRESSV, kAddress[record.addressMode]);
    }
    // Filters 2 to 5 pick anisotropic filtering with a maximum of 1 << (filter − 1): filter 3
    // gives 4. Values above 5 set no filter.
    if (record.filter == 0)
        out.Add(D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    else if (record.filter == 1)
        out.Add(D3DTSS_MINFILTER, D3DTEXF_POINT);
    else if (record.filter <= 5) {
        out.Add(D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC);
        out.Add(D3DTSS_MAXANISOTROPY, 1u << (record.filter - 1));
    }
    // The setup always carries the texture, null included, so applying it always sets the stage's
    // texture.
    out.texture = texture;
}

void MeshTextureStage::Apply(int stage, const D3DXQUATERNION& cameraOrientation) const
{
    if (!g_ApplyStageSetup) return;
    // Straight to the device through the cache: the same inputs as last time
    // on this stage, with no stage state or texture matrix changed since, set
    // nothing but the texture, so describing them again is skipped.
    RenderStateCache* cache = g_ApplyStageSetup == ApplyStageSetupToDevice ? g_RenderStateCache : nullptr;
    struct Key {
        MeshTextureStageRecord record;
        float offset[2];
        uint32_t textured;
        float camera[4];  // read for the camera-turned source only
    } key;
    // The assert shows the key has no padding bytes, so the cache's byte comparison sees only the
    // values set below.
    static_assert(sizeof(Key) == sizeof(MeshTextureStageRecord) + 28 && sizeof(Key) <= RenderStateCache::kStageKeySize);
    if (cache) {
        key.record = record;
        key.offset[0] = offset[0];
        key.offset[1] = offset[1];
        key.textured = texture ? 1 : 0;
        // The camera is zeroed for the other sources, so camera movement does not defeat the cache
        // for stages that ignore it.
        const bool turned = record.source == 8;
        key.camera[0] = turned ? cameraOrientation.x : 0.0f;
        key.camera[1] = turned ? cameraOrientation.y : 0.0f;
        key.camera[2] = turned ? cameraOrientation.z : 0.0f;
        key.camera[3] = turned ? cameraOrientation.w : 0.0f;
        if (cache->IsStageSetupCurrent(DWORD(stage), &key, sizeof key)) {
            // On a hit the texture is still set, because the key records only whether a texture
            // exists, not which one.
            cache->SetTexture(DWORD(stage), texture);
            return;
        }
    }
    StageSetup setup;
    Describe(stage, cameraOrientation, setup);
    g_ApplyStageSetup(stage, setup);
    // The key is stored after the setup is applied, so the next call with equal inputs takes the
    // shortcut.
    if (cache) cache->NoteStageSetup(DWORD(stage), &key, sizeof key);
}
