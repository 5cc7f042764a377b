// Scene files and cube files from arbitrary bytes: every section reader and
// node reader, and the cube header checks, on damaged input; what the writer
// writes of the scene read reads whole.
#include <cstdint>
#include <cstring>

#include "core/MemoryFile.h"
#include "render/CubeTexture.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneFilePlan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16)) return 0;
    auto* copy = new uint8_t[size ? size : 1];
    if (size) std::memcpy(copy, data, size);
    MemoryFile file(copy, int(size));
    {
        Scene scene(nullptr);
        ReadSceneData(&scene, file, "fuzz-no-such-folder", nullptr, nullptr);
        const std::string text = WriteSceneText(&scene);
        auto* bytes = new uint8_t[text.size() + 1];
        std::memcpy(bytes, text.data(), text.size());
        MemoryFile written(bytes, int(text.size()));
        if (!ParseSceneFile(written, nullptr)->whole) __builtin_trap();
    }
    CubeTexture cube("", nullptr, nullptr);
    cube.LoadFrom(data, int(size));
    return 0;
}
