/*
 * Keeps a fixed table of vertex formats, each pairing an FVF code with an element list, a Direct3D
 * declaration made on first lookup by elements, a display name and a list of effects.
 * RegisterFormats fills the parallel vectors formats, formatEffects and formatNames in one order,
 * so a format index selects the same row in each. Callers find a format by element list or by FVF,
 * load effects into that format's list, and later look them up by name or index. CreateEffect
 * shows a message box and fails, so LoadEffect adds no effect to any list.
 */
#include "render/ShaderManager.h"

#include <cstring>
#include <memory>

#include "core/FilePath.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "platform/MessageBox.h"
#include "render/RenderStateCache.h"

ShaderManager* g_ShaderManager = nullptr;

namespace {

// Every element is on stream 0, and each offset follows the sizes of the elements before it: a
// float3 takes 12 bytes, a colour 4 and a float2 8. In kColor, for example, the colour sits at 24
// and the first texture coordinates at 28.
constexpr VertexElement Pos(uint16_t offset) { return {0, offset, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0}; }
constexpr VertexElement Normal(uint16_t offset) { return {0, offset, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0}; }
constexpr VertexElement Colour(uint16_t offset) { return {0, offset, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0}; }
constexpr VertexElement Tex(uint16_t offset, uint8_t index)
{
    return {0, offset, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, index};
}
constexpr VertexElement End = VERTEX_ELEMENT_END;

const VertexElement kDefault[] = {Pos(0), Normal(12), Tex(24, 0), End};
const VertexElement kTex2[] = {Pos(0), Normal(12), Tex(24, 0), Tex(32, 1), End};
const VertexElement kTex3[] = {Pos(0), Normal(12), Tex(24, 0), Tex(32, 1), Tex(40, 2), End};
const VertexElement kTex4[] = {Pos(0), Normal(12), Tex(24, 0), Tex(32, 1), Tex(40, 2), Tex(48, 3), End};
const VertexElement kTex5[] = {Pos(0), Normal(12), Tex(24, 0), Tex(32, 1), Tex(40, 2), Tex(48, 3), Tex(56, 4), End};
const VertexElement kColor[] = {Pos(0), Normal(12), Colour(24), Tex(28, 0), End};
const VertexElement kColorTex2[] = {Pos(0), Normal(12), Colour(24), Tex(28, 0), Tex(36, 1), End};
const VertexElement kColorTex3[] = {Pos(0), Normal(12), Colour(24), Tex(28, 0), Tex(36, 1), Tex(44, 2), End};
const VertexElement kColorTex4[] = {Pos(0),     Normal(12), Colour(24), Tex(28, 0),
                                    Tex(36, 1), Tex(44, 2), Tex(52, 3), End};
const VertexElement kColorTex5[] = {Pos(0),     Normal(12), Colour(24), Tex(28, 0), Tex(36, 1),
                                    Tex(44, 2), Tex(52, 3), Tex(60, 4), End};
const VertexElement kLightmapTex2[] = {Pos(0), Tex(12, 0), Tex(20, 1), End};
const VertexElement kLightmapTex3[] = {Pos(0), Tex(12, 0), Tex(20, 1), Tex(28, 2), End};
const VertexElement kLightmapTex4[] = {Pos(0), Tex(12, 0), Tex(20, 1), Tex(28, 2), Tex(36, 3), End};
const VertexElement kLightmapTex5[] = {Pos(0), Tex(12, 0), Tex(20, 1), Tex(28, 2), Tex(36, 3), Tex(44, 4), End};
const VertexElement kParticle[] = {Pos(0), Colour(12), Tex(16, 0), End};
const VertexElement kCollision[] = {Pos(0), End};
const VertexElement kCollisionRender[] = {Pos(0), Normal(12), End};
// Position at 0, three blend weights at 12, four byte-sized blend indices at 24 taking 4 bytes,
// the normal at 28 and texture coordinates at 40.
const VertexElement kSkin[] = {Pos(0),
                               {0, 12, DECLTYPE_FLOAT3, 0, DECLUSAGE_BLENDWEIGHT, 0},
                               {0, 24, DECLTYPE_UBYTE4, 0, DECLUSAGE_BLENDINDICES, 0},
                               Normal(28),
                               Tex(40, 0),
                               End};

// The row's place in the table becomes its format index.
struct FormatRow {
    const char* name;
    uint32_t fvf;
    const VertexElement* elements;
};

// The row's elements up to and including its end marker, compared byte for
// byte in order; the given array is never read past its own end marker.
bool SameElements(const VertexElement* given, const VertexElement* row)
{
    for (size_t k = 0;; ++k) {
        if (std::memcmp(&given[k], &row[k], sizeof(VertexElement)) != 0) return false;
        // A given array shorter than the row differs at its own end marker, so the loop stops
        // there.
        if (row[k].stream == 0xFF) return true;
    }
}

}  // namespace

const VertexElement kLightmapElements[] = {Pos(0), Tex(12, 0), End};
const VertexElement kNormalMapElements[] = {Pos(0),
                                            Normal(12),
                                            Tex(24, 0),
                                            {0, 32, DECLTYPE_FLOAT3, 0, DECLUSAGE_BINORMAL, 0},
                                            {0, 44, DECLTYPE_FLOAT3, 0, DECLUSAGE_TANGENT, 0},
                                            End};

ShaderManager::ShaderManager()
{
    // The shader archive is opened while the table is built, as its effects
    // would be; nothing is read from it.
    std::unique_ptr<MediaArchive> archive;
    if (FileExists("Media.kzf")) archive = std::make_unique<MediaArchive>("Media.kzf");
    RegisterFormats();
    archive.reset();
    // Declarations for these four are made now if the state cache exists. By row order their
    // indices are 0, 16, 10 and 18.
    defaultFormat = FindVertexFormat(kDefault, 0);
    collisionFormat = FindVertexFormat(kCollision, 0);
    lightmapFormat = FindVertexFormat(kLightmapElements, 0);
    skinFormat = FindVertexFormat(kSkin, 0);
}

ShaderManager::~ShaderManager()
{
    // Frees the handle arrays that LoadEffect allocated with new[].
    for (auto& list : formatEffects)
        for (ShaderElement& e : list) delete[] e.handles;
}

void ShaderManager::RegisterFormats()
{
    // Order matters, because FindVertexFormat returns the first match. Default and NormalMap share
    // FVF 0x112, so an FVF lookup of it always yields Default at index 0.
    static const FormatRow rows[] = {
        {"Default", 0x112, kDefault},
        {"Tex2", 0x212, kTex2},
        {"Tex3", 0x312, kTex3},
        {"Tex4", 0x412, kTex4},
        {"Tex5", 0x512, kTex5},
        {"Color", 0x152, kColor},
        {"ColorTex2", 0x252, kColorTex2},
        {"ColorTex3", 0x352, kColorTex3},
        {"ColorTex4", 0x452, kColorTex4},
        {"ColorTex5", 0x552, kColorTex5},
        {"Lightmap", 0x102, kLightmapElements},
        {"LightmapTex2", 0x202, kLightmapTex2},
        {"LightmapTex3", 0x302, kLightmapTex3},
        {"LightmapTex4", 0x402, kLightmapTex4},
        {"LightmapTex5", 0x502, kLightmapTex5},
        {"Particle", 0x142, kParticle},
        {"Collision", 0x2, kCollision},
        {"CollisionRender", 0x12, kCollisionRender},
        {"Skin", 0x111A, kSkin},
        {"NormalMap", 0x112, kNormalMapElements},
    };
    for (const FormatRow& row : rows) {
        // The declaration starts as 0 and is made on the first lookup by elements.
        formats.push_back({row.fvf, 0, row.elements});
        // Each format's effect list starts with one default-made element, so an effect loaded
        // later gets index 1 or above.
        formatEffects.emplace_back(1);
        formatNames.emplace_back(row.name);
    }
}

int ShaderManager::FindVertexFormat(const VertexElement* elements, uint32_t fvf)
{
    if (elements) {
        for (size_t i = 0; i < formats.size(); ++i) {
            if (!SameElements(elements, formats[i].elements)) continue;
            // If no state cache exists the declaration stays 0, and a later lookup tries again.
            if (formats[i].declaration == 0 && g_RenderStateCache)
                formats[i].declaration = g_RenderStateCache->CreateDeclaration(formats[i].elements);
            return int(i);
        }
        return -1;
    }
    // An FVF of 0 means none was given and matches nothing; otherwise the first row with that code
    // wins.
    if (fvf == 0) return -1;
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i].fvf == fvf) return int(i);
    return -1;
}

void ShaderManager::SetVertexFormat(int index)
{
    // Indices outside the table, including -1 from a failed lookup, are ignored. Only the row's
    // FVF is set, not its declaration.
    if (index < 0 || size_t(index) >= formats.size() || !g_RenderStateCache) return;
    g_RenderStateCache->SetFVF(formats[size_t(index)].fvf);
}

// No effect is ever present, so there is nothing to release or restore.
void ShaderManager::OnLostDevice() {}
void ShaderManager::OnResetDevice() {}

bool ShaderManager::LoadEffect(const VertexElement* elements, const char* fileName, const char* folder,
                               MediaArchive* archive, const char* effectName, EffectHandleCollector collect,
                               EffectParameterSetter setter)
{
    MediaLookup lookup;
    lookup.folder = folder;
    lookup.archive = archive;
    std::unique_ptr<MemoryFile> file = OpenMediaFile(fileName, lookup, nullptr);
    const int format = FindVertexFormat(elements, 0);
    ShaderEffect* effect = nullptr;
    // A missing file, an unknown format or an effect that was not made returns false before
    // anything is added.
    if (!file || format < 0 || FAILED(CreateEffect(file.get(), 0, &effect)) || !effect) return false;
    ShaderElement element;
    element.effect = effect;
    element.name = effectName;
    element.fileName = fileName;
    element.setter = setter;
    std::vector<uint32_t> handles;
    // The collector must succeed and return at least one handle. The handles are then copied into
    // an array the element owns, which the destructor frees.
    if (!collect || !collect(effect, handles) || handles.empty()) return false;
    element.handles = new uint32_t[handles.size()];
    std::copy(handles.begin(), handles.end(), element.handles);
    element.handleCount = int(handles.size());
    // Appended, so the new effect's index is the list size before the push.
    formatEffects[size_t(format)].push_back(element);
    return true;
}

HRESULT ShaderManager::CreateEffect(MemoryFile* file, int, ShaderEffect** out)
{
    // out is cleared first, so callers see null on every failure.
    if (out) *out = nullptr;
    // Without a device the call fails without showing a message.
    if (!g_RenderStateCache || !g_RenderStateCache->GetDevice()) return E_FAIL;
    // There is no effect compiler on this device: every effect fails to build,
    // and the compiler's message names why.
    const char* text = "Effects are not supported by this graphics device.";
    PlatformMessageBox(text, "Error in ShaderManager::CreateEffect", MB_OK | MB_ICONEXCLAMATION);
    (void)file;
    return E_FAIL;
}

bool ShaderManager::HasEffect(int format, int effectIndex) const
{
    if (format < 0 || size_t(format) >= formatEffects.size()) return false;
    const auto& list = formatEffects[size_t(format)];
    // Index 0, the element each list starts with, counts only if its effect pointer is set.
    return effectIndex >= 0 && size_t(effectIndex) < list.size() && list[size_t(effectIndex)].effect;
}

// The effect drawing paths stop at their first test while no effect is loaded.
void ShaderManager::RenderWithEffect(int format, int effectIndex, RenderObject*, int, UINT, IDirect3DVertexBuffer8*,
                                     IDirect3DIndexBuffer8*, const char*)
{
    if (!HasEffect(format, effectIndex)) return;
}

void ShaderManager::RenderMeshWithEffect(int format, int effectIndex, RenderObject*, int, UINT, IDirect3DVertexBuffer8*,
                                         IDirect3DIndexBuffer8*, const char*)
{
    if (!HasEffect(format, effectIndex)) return;
}

void ShaderManager::RenderObjectsWithEffect(int format, int effectIndex, const std::vector<RenderObject*>&, const char*)
{
    if (!HasEffect(format, effectIndex)) return;
}

int ShaderManager::FindEffect(int format, const char* name) const
{
    // Names compare without regard to case and the first match wins; a null name finds nothing.
    if (format < 0 || size_t(format) >= formatEffects.size() || !name) return -1;
    const auto& list = formatEffects[size_t(format)];
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name.EqualsNoCase(name)) return int(i);
    return -1;
}

void ShaderManager::GetEffectName(int format, int effectIndex, EngineString& out) const
{
    // Out-of-range indices leave out as it was.
    if (format >= 0 && size_t(format) < formatEffects.size() && effectIndex >= 0 &&
        size_t(effectIndex) < formatEffects[size_t(format)].size())
        out = formatEffects[size_t(format)][size_t(effectIndex)].name;
}

void ShaderManager::GetEffectFile(int format, int effectIndex, EngineString& out) const
{
    if (format >= 0 && size_t(format) < formatEffects.size() && effectIndex >= 0 &&
        size_t(effectIndex) < formatEffects[size_t(format)].size())
        out = formatEffects[size_t(format)][size_t(effectIndex)].fileName;
}
