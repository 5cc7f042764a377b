// ShaderManager: the engine's table of twenty named vertex formats, by whose
// index every drawing path picks its vertex layout, plus the per-format
// effect lists. No effect compiler exists on this device, so the effect
// lists stay empty and drawing is fixed-function only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/EngineString.h"
#include "platform/GraphicsDevice.h"

class MediaArchive;
class MemoryFile;
class RenderObject;

// One element of a vertex layout (8 bytes; Direct3D 9 declaration numbering).
struct VertexElement {
    uint16_t stream;
    uint16_t offset;
    uint8_t type;
    uint8_t method;
    uint8_t usage;
    uint8_t usageIndex;
};
static_assert(sizeof(VertexElement) == 8);

enum : uint8_t {
    DECLTYPE_FLOAT2 = 1,
    DECLTYPE_FLOAT3 = 2,
    DECLTYPE_D3DCOLOR = 4,
    DECLTYPE_UBYTE4 = 5,
    DECLTYPE_UNUSED = 17,
    DECLUSAGE_POSITION = 0,
    DECLUSAGE_BLENDWEIGHT = 1,
    DECLUSAGE_BLENDINDICES = 2,
    DECLUSAGE_NORMAL = 3,
    DECLUSAGE_TEXCOORD = 5,
    DECLUSAGE_TANGENT = 6,
    DECLUSAGE_BINORMAL = 7,
    DECLUSAGE_COLOR = 10,
};
constexpr VertexElement VERTEX_ELEMENT_END = {255, 0, DECLTYPE_UNUSED, 0, 0, 0};

struct VertexFormatEntry {
    uint32_t fvf;
    uint32_t declaration;
    const VertexElement* elements;
};

// An effect (never loaded here) stands in as an opaque object.
class ShaderEffect;
using EffectParameterSetter = void (*)(ShaderEffect* effect, const uint32_t* handles, RenderObject* object, int extra);
using EffectHandleCollector = bool (*)(ShaderEffect* effect, std::vector<uint32_t>& handles);

struct ShaderElement {
    ShaderEffect* effect = nullptr;
    uint32_t* handles = nullptr;
    int handleCount = 0;
    EngineString name;
    EngineString fileName;
    EffectParameterSetter setter = nullptr;
};

class ShaderManager {
public:
    ShaderManager();
    ~ShaderManager();
    ShaderManager(const ShaderManager&) = delete;
    ShaderManager& operator=(const ShaderManager&) = delete;

    // Index of the row whose element array (or, without one, FVF) matches; -1 when none.
    int FindVertexFormat(const VertexElement* elements, uint32_t fvf);
    void SetVertexFormat(int index);
    uint32_t GetVertexFVF(int index) const { return formats[size_t(index)].fvf; }
    const VertexElement* GetVertexElements(int index) const { return formats[size_t(index)].elements; }
    uint32_t GetDeclaration(int index) const { return formats[size_t(index)].declaration; }
    int GetFormatCount() const { return int(formats.size()); }
    const EngineString& GetFormatName(int index) const { return formatNames[size_t(index)]; }

    void OnLostDevice();
    void OnResetDevice();

    // Effects.
    bool LoadEffect(const VertexElement* elements, const char* fileName, const char* folder, MediaArchive* archive,
                    const char* effectName, EffectHandleCollector collect, EffectParameterSetter setter);
    HRESULT CreateEffect(MemoryFile* file, int spare, ShaderEffect** out);
    void RenderWithEffect(int format, int effectIndex, RenderObject* object, int extra, UINT stride,
                          IDirect3DVertexBuffer8* vertices, IDirect3DIndexBuffer8* indices, const char* technique);
    void RenderMeshWithEffect(int format, int effectIndex, RenderObject* object, int extra, UINT stride,
                              IDirect3DVertexBuffer8* vertices, IDirect3DIndexBuffer8* indices, const char* technique);
    void RenderObjectsWithEffect(int format, int effectIndex, const std::vector<RenderObject*>& objects,
                                 const char* technique);
    int FindEffect(int format, const char* name) const;
    void GetEffectName(int format, int effectIndex, EngineString& out) const;
    void GetEffectFile(int format, int effectIndex, EngineString& out) const;

    int defaultFormat = -1;
    int collisionFormat = -1;
    int lightmapFormat = -1;
    int skinFormat = -1;

private:
    void RegisterFormats();
    bool HasEffect(int format, int effectIndex) const;

    std::vector<VertexFormatEntry> formats;
    std::vector<std::vector<ShaderElement>> formatEffects;
    std::vector<EngineString> formatNames;
};

extern ShaderManager* g_ShaderManager;

// Element arrays of some rows, for callers that look formats up by layout.
extern const VertexElement kLightmapElements[];
extern const VertexElement kNormalMapElements[];
