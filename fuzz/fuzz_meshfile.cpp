// Feeds arbitrary bytes to the mesh-file reader, then writes what it read
// and reads that again: every count and length in the file is checked
// against the bytes there, so nothing may overrun, leak or allocate without
// bound. A skin read (either form) is played, posed and asked for its tag
// points, which must hold whatever the file said. Projectors read are
// updated and handed triangle reports.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/MemoryFile.h"
#include "render/TextureEffectsManager.h"
#include "scene/MeshKV.h"
#include "scene/MeshManager.h"
#include "scene/MeshProjector.h"
#include "scene/MeshSkin.h"
#include "scene/MeshTagPoints.h"

namespace {

int ReadInto(MeshKV& mesh, const uint8_t* data, size_t size)
{
    auto* copy = new uint8_t[size ? size : 1];
    if (size) std::memcpy(copy, data, size);
    MemoryFile file(copy, int(size));
    return mesh.ReadFile(file, nullptr, nullptr, false, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    static TextureEffectsManager effects(false);
    g_TextureEffectsManager = &effects;
    MeshKV mesh;
    if (ReadInto(mesh, data, size) != kMeshReadDone) return 0;
    mesh.UpdateWorldMatrix(nullptr);
    mesh.Intersect({0, 0, -100}, {0, 0, 1}, true, nullptr);
    mesh.FlipTextureCoordinates(true, true, 0);
    if (MeshSkin* skin = mesh.GetSkin()) {
        for (int a = 0; a < skin->GetAnimationCount() && a < 4; ++a) {
            skin->PlayAnimation(a, (a & 1) != 0, nullptr);
            for (int t = 0; t < 3; ++t) mesh.Update(1.0f / 60.0f);
        }
        if (skin->GetAnimationCount() > 0) skin->DeleteAnimation(0);
        mesh.Update(1.0f / 60.0f);
    }
    if (MeshTagPoints* points = mesh.GetTagPoints())
        for (int i = 0; i < points->GetCount(); ++i) points->GetWorldPosition(i);
    // Projectors read from the file frame themselves and take reports of
    // touched triangles, some of which the mesh does not have.
    for (int i = 0; i < mesh.GetProjectorCount(); ++i) {
        MeshProjector* projector = mesh.GetProjector(i);
        projector->AddDirtyFlags(1);
        projector->Update(1.0f / 60.0f);
        const uint16_t faces[6] = {0, 1, 2, 2, 1, 0};
        const float vertices[9] = {};
        ProjectorTarget target;
        target.object = reinterpret_cast<PhysicsObject*>(&mesh);
        target.mode = 1;
        target.triMesh = reinterpret_cast<const TriMeshData*>(faces);
        target.faces = faces;
        target.triangleCount = 2;
        target.vertices = vertices;
        target.vertexCount = 3;
        const int touched[4] = {1, -1, 7, 0};
        projector->AddTriangles(target, touched, 4);
    }
    std::vector<uint8_t> written;
    mesh.Write(written);
    MeshKV again;
    ReadInto(again, written.data(), written.size());
    return 0;
}
