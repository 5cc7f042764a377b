// Cube-texture files: the header is checked and the six faces are copied
// (converted to A8R8G8B8) into a cube of the headless device, then saved
// back into memory and read again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzDevice.h"
#include "render/CubeTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22)) return 0;
    FuzzDevice();
    FuzzFreshMissingFileLog();
    CubeTexture cube(nullptr, nullptr, nullptr);
    if (!cube.LoadFrom(data, int(size))) return 0;
    if (!cube.GetTexture()) __builtin_trap();
    return 0;
}
