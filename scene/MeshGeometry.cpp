/*
 * Holds a mesh's geometry in memory (header, raw vertex bytes, 16-bit indices) and makes device
 * buffers from it on demand. The header and the render-state record move to and from the mesh file
 * as raw struct bytes. Each device buffer is created and filled on its first Get call, then
 * cached. ReleaseBuffers drops both buffers, and MarkVerticesChanged drops the vertex buffer, so
 * the next Get call rebuilds from the in-memory copy.
 */
#include "scene/MeshGeometry.h"

#include <cstring>

#include "core/MemoryFile.h"
#include "render/RenderStateCache.h"

template <typename T>
static void AppendRaw(std::vector<uint8_t>& out, const T& value)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void MeshRenderState::Write(std::vector<uint8_t>& out) const { AppendRaw(out, *this); }
// Reads kStoredSize bytes into the start of the record, while Write appends sizeof the whole
// object.
void MeshRenderState::Read(MemoryFile& file) { file.Read(this, int(kStoredSize)); }

void MeshGeometry::WriteHeader(std::vector<uint8_t>& out) const { AppendRaw(out, header); }
void MeshGeometry::ReadHeader(MemoryFile& file) { file.Read(&header, int(sizeof header)); }

// A negative usageIndex matches any index. The first match before the end-stream marker wins, or
// nullptr if there is none.
const VertexElement* MeshGeometry::FindElement(uint8_t usage, int usageIndex) const
{
    for (const VertexElement& e : header.elements) {
        if (e.stream == kElementEndStream) break;
        if (e.usage == usage && (usageIndex < 0 || e.usageIndex == usageIndex)) return &e;
    }
    return nullptr;
}

int MeshGeometry::CountTextureCoordinates() const
{
    int n = 0;
    for (const VertexElement& e : header.elements) {
        if (e.stream == kElementEndStream) break;
        if (e.usage == DECLUSAGE_TEXCOORD) ++n;
    }
    return n;
}

D3DXVECTOR3 MeshGeometry::GetVertexPosition(int i) const
{
    D3DXVECTOR3 p{0, 0, 0};
    // Byte offset is i times stride; with stride 32 and i = 3 it is 96, and it needs 108 bytes
    // present. Negative or out-of-range vertices give the origin.
    const size_t at = size_t(i) * size_t(header.stride);
    if (i >= 0 && at + sizeof p <= vertices.size()) std::memcpy(&p, vertices.data() + at, sizeof p);
    return p;
}

void MeshGeometry::GetTriangle(int i, D3DXVECTOR3 out[3]) const
{
    for (int k = 0; k < 3; ++k) {
        // Triangle i uses slots 3i to 3i+2, so i = 2 gives 6, 7 and 8. Without an index there, the
        // slot itself is the vertex number, as in a plain vertex list.
        const size_t at = size_t(i) * 3 + size_t(k);
        out[k] = GetVertexPosition(at < indices.size() ? indices[at] : int(at));
    }
}

void MeshGeometry::Set(int vertexCount, int triangleCount, int stride, std::vector<uint8_t> vertexBytes,
                       std::vector<uint16_t> indexList, bool withIndexBuffer)
{
    header.vertexCount = vertexCount;
    header.triangleCount = triangleCount;
    header.stride = stride;
    vertices = std::move(vertexBytes);
    indices = std::move(indexList);
    hasVertexBuffer = true;
    hasIndexBuffer = withIndexBuffer;
}

IDirect3DVertexBuffer8* MeshGeometry::GetDeviceVertexBuffer()
{
    // Without a cache or data this returns null. If the lock fails, the created buffer is returned
    // unfilled.
    if (!deviceVertices && hasVertexBuffer && !vertices.empty() && g_RenderStateCache) {
        deviceVertices =
            g_RenderStateCache->CreateVertexBuffer(UINT(vertices.size()), DWORD(header.usage), 0, D3DPOOL(header.pool));
        BYTE* data = nullptr;
        if (deviceVertices && SUCCEEDED(deviceVertices->Lock(0, 0, &data, 0)) && data) {
            std::memcpy(data, vertices.data(), vertices.size());
            deviceVertices->Unlock();
        }
    }
    return deviceVertices;
}

IDirect3DIndexBuffer8* MeshGeometry::GetDeviceIndexBuffer()
{
    if (!deviceIndices && hasIndexBuffer && !indices.empty() && g_RenderStateCache) {
        // The size is in bytes, two per 16-bit index.
        deviceIndices =
            g_RenderStateCache->CreateIndexBuffer(UINT(indices.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL(header.pool));
        BYTE* data = nullptr;
        if (deviceIndices && SUCCEEDED(deviceIndices->Lock(0, 0, &data, 0)) && data) {
            std::memcpy(data, indices.data(), indices.size() * 2);
            deviceIndices->Unlock();
        }
    }
    return deviceIndices;
}

void MeshGeometry::ReleaseBuffers()
{
    if (deviceVertices) deviceVertices->Release();
    if (deviceIndices) deviceIndices->Release();
    deviceVertices = nullptr;
    deviceIndices = nullptr;
}

void MeshGeometry::MarkVerticesChanged()
{
    if (deviceVertices) deviceVertices->Release();
    deviceVertices = nullptr;
}
