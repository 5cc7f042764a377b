// Reads a form file, writes it and reads the result again: no input may make
// the reader or the writer step outside their data, loop without end or leak
// a control.
#include <cstring>
#include <sstream>
#include <string>

#include "core/MemoryFile.h"
#include "ui/UIForm.h"

namespace {
void ReadForm(UIForm& form, const void* data, size_t size)
{
    auto* bytes = new uint8_t[size ? size : 1];
    std::memcpy(bytes, data, size);
    MemoryFile file(bytes, int(size));
    form.LoadFormFile(file, nullptr, nullptr);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    UIForm form;
    ReadForm(form, data, size);
    std::ostringstream first;
    form.WriteForm(first);
    UIForm again;
    const std::string text = first.str();
    ReadForm(again, text.data(), text.size());
    std::ostringstream second;
    again.WriteForm(second);
    return 0;
}
