// Reads UI effect-set files: counts and raw key blocks from the input may
// not step outside the data or spin, and a written set must read back into
// itself.
#include "FuzzRoundTrip.h"
#include "ui/UIEffectSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    CheckRoundTrip(data, size, [](MemoryFile& file) {
        UIEffectSet set;
        set.Read(file, nullptr, nullptr);
        return set.Text();
    });
    return 0;
}
