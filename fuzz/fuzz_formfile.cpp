// Reads form files: no input may make the reader or the writer step outside
// their data, loop without end or leak a control, and a written form must
// read back into itself (names are written as file-name parts, so the first
// write may still shorten an odd name).
#include <sstream>

#include "FuzzRoundTrip.h"
#include "ui/UIForm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    CheckRoundTrip(data, size, [](MemoryFile& file) {
        UIForm form;
        form.LoadFormFile(file, nullptr, nullptr);
        std::ostringstream out;
        form.WriteForm(out);
        return out.str();
    });
    return 0;
}
