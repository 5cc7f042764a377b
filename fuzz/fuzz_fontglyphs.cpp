// Feeds arbitrary bytes to the bitmap font's glyph-text reader and measures
// every character with what it read.
#include <cstdint>
#include <cstring>

#include "core/MemoryFile.h"
#include "platform/MessageBox.h"
#include "render/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetMessageBoxHandler([](const char*, const char*, unsigned) -> int { return IDOK; });
        return true;
    }();
    (void)quiet;
    if (size > (1u << 20)) return 0;
    auto* bytes = new uint8_t[size ? size : 1];
    if (size) std::memcpy(bytes, data, size);
    MemoryFile file(bytes, int(size));
    Font font("", nullptr, nullptr);
    font.ReadGlyphs(&file);
    float total = 0;
    for (int c = 0; c < 256; ++c) total += font.GetCharWidth(char(c)) + font.GetCharHeight(char(c));
    font.DrawText(0, 0, "Fuzz \t text", -1, 0, 3);
    return total != total ? 1 : 0;
}
