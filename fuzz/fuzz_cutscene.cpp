// Cut-scene files from arbitrary bytes: reading stays inside the data and
// refuses counts the bytes cannot hold; a set it accepts writes back to bytes
// that read and write the same, and plays on a camera without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/MemoryFile.h"
#include "effects/CutScene.h"
#include "scene/CameraKV.h"

namespace {

bool ReadBytes(const void* bytes, size_t size, CutSceneSet& set)
{
    auto* copy = new uint8_t[size + 1];
    if (size) std::memcpy(copy, bytes, size);
    MemoryFile file(copy, int(size));
    return set.Read(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    CutSceneSet set("fuzz");
    if (!ReadBytes(data, size, set)) return 0;
    const std::string written = set.Write();
    CutSceneSet again("again");
    if (!ReadBytes(written.data(), written.size(), again)) std::abort();
    if (again.Write() != written) std::abort();

    CameraKV camera(nullptr, 1.0f);
    set.Play(&camera, true, 0);
    for (int i = 0; i < 16; ++i) set.Update(0.37f);
    return 0;
}
