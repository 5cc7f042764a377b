// MeshGeometry and MeshRenderState: the heavy, shared parts of a mesh load.
// The geometry holds the vertex and index data with their description (kept
// as CPU copies; the device buffers are made from them), the render-state
// record the depth, alpha-test, blend and cull set-up. A mesh and its clones
// share one of each; both are stored byte for byte in the mesh file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"
#include "platform/GraphicsDevice.h"
#include "render/BoundingVolume.h"
#include "render/MeshTextureStage.h"
#include "render/ShaderManager.h"

class MemoryFile;
class MeshKV;

constexpr uint16_t kElementEndStream = 0xFF;
constexpr int kMaxVertexElements = 10;

// The first six fields and the declaration of a geometry, as stored.
struct MeshGeometryHeader {
    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
    int32_t stride = 32;
    int32_t reserved = 0;
    int32_t pool = 0;
    int32_t usage = 0;
    VertexElement elements[kMaxVertexElements] = {};
};
static_assert(sizeof(MeshGeometryHeader) == 104);

class MeshRenderState {
public:
    static constexpr size_t kStoredSize = 36;
    void Write(std::vector<uint8_t>& out) const;
    void Read(MemoryFile& file);

    int32_t GetBlendMode() const { return int32_t(flags & 0xFF); }
    void SetBlendMode(int32_t mode) { flags = (flags & ~0xFFu) | (uint32_t(mode) & 0xFF); }
    bool HasDepthPrepass() const { return (flags & 0x100) != 0; }
    void SetDepthPrepass(bool on) { flags = on ? flags | 0x100 : flags & ~0x100u; }

    int32_t depthMode = 1;  // 0 off, 1..8 LESSEQUAL ... NEVER
    int32_t depthWrite = 1;
    int32_t alphaTestMode = 0;
    int32_t alphaRef = 0;
    int32_t transparent = 0;  // the node's render pass, as saved
    int32_t cullMode = 0;  // 0 counter-clockwise, 1 clockwise, other none
    uint32_t flags = 0;  // bits 0-7 blend mode, bit 8 depth pre-pass
    int32_t effectNumber = 0;
    int32_t reserved = 0;
};
static_assert(sizeof(MeshRenderState) == MeshRenderState::kStoredSize);

// The "mesh_data" payload.
struct MeshDataRecord {
    MeshGeometryHeader geometry;
    MeshRenderState renderState;
    uint8_t bounds[BoundingVolume::kStoredSize];
    MeshTextureStageRecord stages[4];
    int32_t unused[5];
};
static_assert(sizeof(MeshDataRecord) == 360);

class MeshGeometry {
public:
    explicit MeshGeometry(MeshKV* owner = nullptr) : owner(owner) {}
    ~MeshGeometry() { ReleaseBuffers(); }
    MeshGeometry(const MeshGeometry&) = delete;
    MeshGeometry& operator=(const MeshGeometry&) = delete;

    // The device buffers, made from the CPU copies when first drawn (and
    // again after the copies changed). Null without a device.
    IDirect3DVertexBuffer8* GetDeviceVertexBuffer();
    IDirect3DIndexBuffer8* GetDeviceIndexBuffer();
    void ReleaseBuffers();
    // After editing `vertices` in place.
    void MarkVerticesChanged();

    void WriteHeader(std::vector<uint8_t>& out) const;
    void ReadHeader(MemoryFile& file);

    bool HasNormals() const { return FindElement(DECLUSAGE_NORMAL, -1) != nullptr; }
    bool HasColour() const { return FindElement(DECLUSAGE_COLOR, -1) != nullptr; }
    int CountTextureCoordinates() const;
    // The element of that usage (and usage index, unless -1) before the end element.
    const VertexElement* FindElement(uint8_t usage, int usageIndex) const;

    // The first three floats of a vertex are its position.
    D3DXVECTOR3 GetVertexPosition(int i) const;
    void GetTriangle(int i, D3DXVECTOR3 out[3]) const;

    // Stores counts, stride and data; buffers exist from then on.
    void Set(int vertexCount, int triangleCount, int stride, std::vector<uint8_t> vertices,
             std::vector<uint16_t> indices, bool withIndexBuffer);

    int GetVertexCount() const { return header.vertexCount; }
    int GetTriangleCount() const { return header.triangleCount; }
    int GetVertexStride() const { return header.stride; }
    bool HasVertexBuffer() const { return hasVertexBuffer; }
    bool HasIndexBuffer() const { return hasIndexBuffer; }
    const VertexElement* GetElements() const { return header.elements; }

    MeshGeometryHeader header;
    std::vector<uint8_t> vertices;  // vertexCount x stride bytes
    std::vector<uint16_t> indices;  // three per triangle
    bool hasVertexBuffer = false;
    bool hasIndexBuffer = false;
    int32_t formatIndex = -1;
    MeshKV* owner;  // the node that made it; never read, as it may go before its clones

private:
    IDirect3DVertexBuffer8* deviceVertices = nullptr;
    IDirect3DIndexBuffer8* deviceIndices = nullptr;
};
