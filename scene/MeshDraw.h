// MeshDraw: the device side of mesh drawing: the render-state record, the
// per-material draw ranges with their texture stages, and the depth,
// reflection and specular-map passes, all through the render-state cache.
// MeshKV culls and makes the early outs; the drawer below does the rest.
// Tests may put their own drawer in its place.
#pragma once

#include <cstdint>

#include "platform/GraphicsDevice.h"

class CubeTexture;
class MeshGeometry;
class MeshKV;
class MeshMaterial;
class RenderTexture;

void DrawMeshOnDevice(MeshKV* mesh, uint32_t flags);
extern void (*g_MeshDrawer)(MeshKV* mesh, uint32_t flags);

namespace meshdraw {
// Triangles [start, start + count) of the mesh's index list (or of its plain
// vertex list) from the stream that is set.
void DrawTriangles(MeshGeometry* g, uint32_t startIndex, uint32_t count);
void ApplyRenderState(MeshKV* mesh, uint32_t flags);
void DrawDepthPrepass(MeshKV* mesh);
void DrawReflectionPass(MeshKV* mesh, CubeTexture* cube, const MeshMaterial& material, RenderTexture* mask);
void DrawSpecularMapPass(MeshKV* mesh, RenderTexture* texture, const MeshMaterial& material, RenderTexture* mask);
}  // namespace meshdraw
