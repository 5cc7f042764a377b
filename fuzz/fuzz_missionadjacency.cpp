// "MissionAdjacency.txt" over any bytes: no more records than tokens, and
// no more neighbours in a record than the data hold numbers.
#include <cstring>

#include "core/MemoryFile.h"
#include "game/shell/ProfileFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    auto* bytes = new uint8_t[size ? size : 1];
    std::memcpy(bytes, data, size);
    MemoryFile file(bytes, int(size));
    size_t neighbours = 0;
    const auto records = ReadMissionAdjacency(file);
    for (const auto& record : records) neighbours += record.size();
    // A token is at least one byte and a space, a record at least one token.
    if (records.size() > size / 2 + 1 || neighbours > size / 2 + 1) __builtin_trap();
    return 0;
}
