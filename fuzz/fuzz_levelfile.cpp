// The level-file reader over any bytes (the scripts it names are looked up
// as named, and mostly missing, which reads them empty): it stays inside the
// data, makes no more scripts than the data holds quoted names, plays them in
// file order, and what the writer prints reads back whole, to the same text.
#include "FuzzRoundTrip.h"
#include "LevelFuzzSupport.h"
#include "game/levels/DFLevel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    bool printed = false;  // the text read is one the writer printed
    CheckRoundTrip(data, size, [&](MemoryFile& file) {
        DFLevel level;
        if (!level.Load(file, nullptr, nullptr) && printed) __builtin_trap();
        printed = true;
        if (size_t(level.GetScriptCount()) > size_t(file.GetSize()) / 2 + 1) __builtin_trap();
        if (level.GetOrderCount() != level.GetScriptCount()) __builtin_trap();
        for (int i = 0; i < level.GetOrderCount(); ++i)
            if (level.GetOrderEntry(i) != i) __builtin_trap();
        return PrintedText([&](std::FILE* out) { level.Write(out); });
    });
    return 0;
}
