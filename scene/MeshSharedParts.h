// MeshSharedParts: what every node of one mesh load holds in common: the
// geometry (vertex and index data with their device buffers), the render
// state and the four texture stages with their textures. The nodes hold it
// through one shared_ptr, so it goes with the last of them, whichever node
// was loaded first; its address tells the loads apart.
#pragma once

#include <string>
#include <vector>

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
    // The names of texture lines whose files did not load, by stage, as the
    // file held them: the stage draws without them and a save writes them
    // back ahead of the stage's own texture, so the file names them again
    // once they are there. Stage 0 keeps each one read while it had no
    // texture yet (a later line fills it); stages 1 to 3 the last line's,
    // while no later line loaded. A texture set in a stage drops its names.
    std::vector<std::string> missingTextures[4];
};
