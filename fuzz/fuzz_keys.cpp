// "$keys" blocks from arbitrary bytes: the reader must stay inside the data
// and refuse counts the bytes cannot hold; a block it accepts writes back to
// bytes that read whole and write the same, and evaluates and bakes safely.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/MemoryFile.h"
#include "effects/KeyTrack.h"

namespace {

bool ReadBlock(const void* bytes, size_t size, KeyTrack& track, bool* whole = nullptr)
{
    auto* copy = new uint8_t[size + 1];
    if (size) std::memcpy(copy, bytes, size);
    MemoryFile file(copy, int(size));
    return track.Read(file, whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    KeyTrack track;
    if (!ReadBlock(data, size, track)) return 0;

    std::string written;
    track.Write(written);
    // The writer's block starts with the key the caller consumes.
    const std::string body = written.substr(6);
    KeyTrack again;
    bool whole = false;
    if (!ReadBlock(body.data(), body.size(), again, &whole) || !whole) std::abort();
    std::string rewritten;
    again.Write(rewritten);
    if (rewritten != written) std::abort();

    uint32_t index = 0;
    float fraction = 0, out = 0;
    for (float t : {0.0f, 0.5f, 0.25f, 3.0f, -1.0f}) track.Evaluate(t, index, fraction, out);
    if (track.GetRate() >= 0 && track.GetRate() <= 100 && track.GetKeyCount() <= 64) {
        track.Bake(2.0f);
        track.Evaluate(1.0f, index, fraction, out);
    }
    return 0;
}
