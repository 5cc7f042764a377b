// The entity-script reader over any bytes: it must end (at "end_file" or the
// end of the data) without reading outside them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/MemoryFile.h"
#include "scene/EntityScriptFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    auto* bytes = new uint8_t[size ? size : 1];
    if (size) std::memcpy(bytes, data, size);
    MemoryFile file(bytes, int(size));
    EntityScriptFile script(static_cast<Scene*>(nullptr));
    script.Read(file);
    return 0;
}
