// The settings file's text: split into keys and values, every value read as
// a double word, and the keys written back and parsed again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    std::vector<SettingsSection> sections;
    ParseSettingsText(std::string(reinterpret_cast<const char*>(data), size), sections);
    std::string again;
    for (const SettingsSection& s : sections) {
        again += "[" + s.name + "]\n";
        for (const auto& [name, value] : s.values) {
            uint32_t dword = 0;
            SettingsParseDword(value, &dword);
            again += name + "=" + value + "\n";
        }
    }
    std::vector<SettingsSection> reread;
    ParseSettingsText(again, reread);
    if (reread.size() != sections.size()) __builtin_trap();
    return 0;
}
