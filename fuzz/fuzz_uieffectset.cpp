// Reads a UI effect-set file and writes it out again: counts and raw key
// blocks from the input may not step outside the data or spin.
#include <cstring>
#include <string>

#include "core/MemoryFile.h"
#include "ui/UIEffectSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    auto* bytes = new uint8_t[size ? size : 1];
    std::memcpy(bytes, data, size);
    MemoryFile file(bytes, int(size));
    UIEffectSet set;
    set.Read(file, nullptr, nullptr);
    const std::string text = set.Text();
    auto* copy = new uint8_t[text.size() + 1];
    std::memcpy(copy, text.data(), text.size());
    MemoryFile again(copy, int(text.size()));
    UIEffectSet reread;
    reread.Read(again, nullptr, nullptr);
    return 0;
}
