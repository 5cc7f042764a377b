// The shell's tip-file reader over any bytes: it stays inside the data,
// makes no more records than the data holds, and cuts every text and picture
// name at 255 characters.
#include <cstring>

#include "core/MemoryFile.h"
#include "game/shell/ShellTextFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    auto* bytes = new uint8_t[size ? size : 1];
    std::memcpy(bytes, data, size);
    MemoryFile file(bytes, int(size));
    const std::vector<TipRecord> tips = ReadTipRecords(file);
    if (tips.size() > size / 2 + 1) __builtin_trap();
    for (const TipRecord& tip : tips)
        if (tip.text.size() > 255 || tip.picture.size() > 255) __builtin_trap();
    return 0;
}
