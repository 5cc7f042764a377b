// Reads a UI effect-set file and writes it out, then reads and writes the
// result twice more: counts and raw key blocks from the input may not step
// outside the data or spin, and a written set must read back into itself.
#include <cstring>
#include <string>

#include "core/MemoryFile.h"
#include "ui/UIEffectSet.h"

namespace {
std::string RoundTrip(const void* data, size_t size)
{
    auto* bytes = new uint8_t[size ? size : 1];
    std::memcpy(bytes, data, size);
    MemoryFile file(bytes, int(size));
    UIEffectSet set;
    set.Read(file, nullptr, nullptr);
    return set.Text();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    const std::string first = RoundTrip(data, size);
    const std::string second = RoundTrip(first.data(), first.size());
    const std::string third = RoundTrip(second.data(), second.size());
    if (third != second) __builtin_trap();
    return 0;
}
