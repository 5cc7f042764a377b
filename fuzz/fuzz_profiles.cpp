// The "profiles.bin" payload (after unwrapping) over any bytes: the reader
// stays inside the data, makes no profile its bytes do not hold, gives a
// saved game to no one but a player, and what it read writes back to a
// payload that reads again to the same bytes.
#include <cstring>
#include <string>
#include <vector>

#include "core/MemoryFile.h"
#include "game/shell/DFProfile.h"
#include "game/shell/ProfileFiles.h"

namespace {
std::string Write(const ProfilesPayload& read)
{
    std::vector<DFProfile*> list;
    for (const auto& profile : read.profiles) list.push_back(profile.get());
    MemoryFile out(64);
    WriteProfilesPayload(out, list, read.current, read.snapshot.data(), read.snapshot.size());
    return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetCursor() - out.GetData()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    const ProfilesPayload read = ReadProfilesPayload(data, size);
    // Every profile takes at least an empty record.
    if (read.profiles.size() > size / DFProfile::kEmptyRecordSize) __builtin_trap();
    for (const auto& profile : read.profiles)
        if (std::strlen(profile->GetName()) >= size_t(DFProfile::kNameSize)) __builtin_trap();
    // A saved game is kept only with a player to hold it, and lost without
    // damage only where there is no player at all.
    if (read.hasSnapshot && read.profiles.empty()) __builtin_trap();
    if (read.savedGameLost && !read.damaged && (!read.profiles.empty() || read.current != 0)) __builtin_trap();
    const std::string first = Write(read);
    const ProfilesPayload again = ReadProfilesPayload(reinterpret_cast<const uint8_t*>(first.data()), first.size());
    if (again.damaged || again.profiles.size() != read.profiles.size() || Write(again) != first) __builtin_trap();
    return 0;
}
