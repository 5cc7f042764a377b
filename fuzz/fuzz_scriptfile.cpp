// The spawn-script reader over any bytes: it stays inside the data, makes no
// more keys than the data holds numbers, counts none of them, and what the
// writer prints reads back whole, to the same text.
#include "FuzzRoundTrip.h"
#include "LevelFuzzSupport.h"
#include "game/levels/DFScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    bool printed = false;  // the text read is one the writer printed
    CheckRoundTrip(data, size, [&](MemoryFile& file) {
        DFScript script;
        if (!script.Load(file) && printed) __builtin_trap();
        printed = true;
        if (script.keys.size() > size_t(file.GetSize()) / 2 + 1) __builtin_trap();
        if (script.asteroidKeys || script.enemyKeys || script.bossKeys || script.nextKey) __builtin_trap();
        return PrintedText([&](std::FILE* out) { script.Write(out); });
    });
    return 0;
}
