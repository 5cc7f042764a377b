// Reads a form file, writes it, and reads and writes the result twice more:
// no input may make the reader or the writer step outside their data, loop
// without end or leak a control, and a written form must read back into
// itself (a form file's names are written as file-name parts, so the first
// write may still shorten an odd name; after that the text stays put).
#include <cstring>
#include <sstream>
#include <string>

#include "core/MemoryFile.h"
#include "ui/UIForm.h"

namespace {
std::string RoundTrip(const void* data, size_t size)
{
    auto* bytes = new uint8_t[size ? size : 1];
    std::memcpy(bytes, data, size);
    MemoryFile file(bytes, int(size));
    UIForm form;
    form.LoadFormFile(file, nullptr, nullptr);
    std::ostringstream out;
    form.WriteForm(out);
    return out.str();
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
