// TriMeshRenderer: draws one collision triangle mesh for the physics debug
// display: its positions with zero normals (so only the emissive colour
// shows) in managed vertex and index buffers that survive a device reset.
// The mesh data is not owned.
#pragma once

#include <cstdint>

#include "core/MathTypes.h"

class TriMeshData;
class GraphicsVertexBuffer;
class GraphicsIndexBuffer;

class TriMeshRenderer {
public:
    explicit TriMeshRenderer(const TriMeshData* data = nullptr);
    ~TriMeshRenderer();
    TriMeshRenderer(const TriMeshRenderer&) = delete;
    TriMeshRenderer& operator=(const TriMeshRenderer&) = delete;

    // Builds for new data; null data frees the buffers.
    void SetData(const TriMeshData* data);
    // Without vertices (or without a device) the renderer stays without buffers.
    void Build(const TriMeshData* data);
    // Solid, counter-clockwise culling, untextured, in the emissive colour.
    void Render(const D3DXVECTOR3& colour, float alpha, const D3DXMATRIX& world);

    bool HasBuffers() const { return vertexBuffer && indexBuffer; }
    const TriMeshData* GetData() const { return data; }

private:
    void Release();

    GraphicsVertexBuffer* vertexBuffer = nullptr;
    GraphicsIndexBuffer* indexBuffer = nullptr;
    int32_t triangleCount = 0;
    int32_t vertexCount = 0;
    const TriMeshData* data = nullptr;
};
