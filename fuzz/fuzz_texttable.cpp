// The shell's text-table reader over any bytes: it stays inside the data,
// makes no more entries than the data holds strings, and no string is longer
// than 255 characters.
#include <cstring>

#include "core/MemoryFile.h"
#include "game/shell/ShellTextFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    auto* bytes = new uint8_t[size ? size : 1];
    std::memcpy(bytes, data, size);
    MemoryFile file(bytes, int(size));
    const std::vector<EngineString> table = ReadStringTable(file);
    // Every entry opens with a quote of its own.
    if (table.size() > size / 2 + 1) __builtin_trap();
    for (const EngineString& entry : table)
        if (entry.size() > 255) __builtin_trap();
    return 0;
}
