#include "scene/MeshGeometry.h"

#include <cstring>

#include "core/MemoryFile.h"

template <typename T>
static void AppendRaw(std::vector<uint8_t>& out, const T& value)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void MeshRenderState::Write(std::vector<uint8_t>& out) const { AppendRaw(out, *this); }
void MeshRenderState::Read(MemoryFile& file) { file.Read(this, int(kStoredSize)); }

void MeshGeometry::WriteHeader(std::vector<uint8_t>& out) const { AppendRaw(out, header); }
void MeshGeometry::ReadHeader(MemoryFile& file) { file.Read(&header, int(sizeof header)); }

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
        if (e.usage == kUsageTexCoord) ++n;
    }
    return n;
}

D3DXVECTOR3 MeshGeometry::GetVertexPosition(int i) const
{
    D3DXVECTOR3 p{0, 0, 0};
    const size_t at = size_t(i) * size_t(header.stride);
    if (i >= 0 && at + sizeof p <= vertices.size()) std::memcpy(&p, vertices.data() + at, sizeof p);
    return p;
}

void MeshGeometry::GetTriangle(int i, D3DXVECTOR3 out[3]) const
{
    for (int k = 0; k < 3; ++k) {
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
