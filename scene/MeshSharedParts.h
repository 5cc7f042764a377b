// MeshSharedParts: what every node of one mesh load holds in common: the
// geometry (vertex and index data with their device buffers), the render
// state and the four texture stages with their textures. The nodes hold it
// through one shared_ptr, so it goes with the last of them, whichever node
// was loaded first; its address tells the loads apart.
#pragma once

#include "render/MeshTextureStage.h"
#include "scene/MeshGeometry.h"

class MeshKV;

struct MeshSharedParts {
    explicit MeshSharedParts(MeshKV* owner) : geometry(owner) {}
    // Deletes the stages' textures; the geometry releases its buffers.
    ~MeshSharedParts();
    MeshSharedParts(const MeshSharedParts&) = delete;
    MeshSharedParts& operator=(const MeshSharedParts&) = delete;

    MeshGeometry geometry;
    MeshRenderState renderState;
    MeshTextureStage stages[4];
};
