// Feeds arbitrary bytes to the animation-file readers of a two-bone skin:
// the import (which must take the animation whole or leave the skin as it
// was) and the info reader. An imported animation is then played and posed.
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/D3DXMath.h"
#include "core/Math.h"
#include "core/MemoryFile.h"
#include "scene/MeshBuilder.h"
#include "scene/MeshKV.h"
#include "scene/MeshSkin.h"

namespace {

MemoryFile* Copy(const uint8_t* data, size_t size)
{
    auto* copy = new uint8_t[size ? size : 1];
    if (size) std::memcpy(copy, data, size);
    return new MemoryFile(copy, int(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    MeshBuilder b;
    b.AddVertex({0, 0, 0}, {0, 1, 0});
    b.AddVertex({1, 0, 0}, {0, 1, 0});
    b.AddVertex({0, 0, 1}, {0, 1, 0});
    b.AddTriangle(0, 1, 2);
    std::unique_ptr<MeshKV> mesh = b.Build("fuzz.kmf");
    auto* skin = new MeshSkin(mesh.get());
    mesh->SetSkin(skin);
    D3DXMATRIX arm;
    D3DXMatrixTranslation(&arm, 1, 0, 0);
    skin->AddBone("root", 0, IdentityMatrix());
    skin->AddBone("arm", 0, arm);

    std::unique_ptr<MemoryFile> info(Copy(data, size));
    SkinAnimationInfo record;
    skin->ReadAnimationInfo(*info, &record);

    std::unique_ptr<MemoryFile> file(Copy(data, size));
    const bool imported = skin->ImportAnimation(*file);
    if (imported != (skin->GetAnimationCount() == 1)) __builtin_trap();
    if (imported) {
        skin->PlayAnimation(0, false, nullptr);
        for (int t = 0; t < 4; ++t) skin->Update(1.0 / 60.0);
    }
    return 0;
}
