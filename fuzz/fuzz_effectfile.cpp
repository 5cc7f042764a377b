// Effect files from arbitrary bytes: parsing stays inside the data and
// rejects counts the bytes cannot hold; an effect it accepts writes back to
// bytes that parse whole and write the same, and plays without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/MemoryFile.h"
#include "effects/Effect.h"
#include "effects/EffectInstance.h"

namespace {

bool ParseBytes(const void* bytes, size_t size, Effect& effect, bool* whole = nullptr)
{
    auto* copy = new uint8_t[size + 1];
    if (size) std::memcpy(copy, bytes, size);
    MemoryFile file(copy, int(size));
    return effect.Parse(file, nullptr, nullptr, whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    Effect effect(0.0f, "fuzz.eff");
    if (!ParseBytes(data, size, effect)) return 0;

    std::string written;
    effect.Write(written);
    Effect again(0.0f, "again.eff");
    bool whole = false;
    if (!ParseBytes(written.data(), written.size(), again, &whole) || !whole) std::abort();
    std::string rewritten;
    again.Write(rewritten);
    if (rewritten != written) std::abort();

    std::unique_ptr<EffectInstance> in(effect.CreateInstance(nullptr));
    in->SetLoopMode(EffectInstance::kLoop);
    for (float dt : {0.0f, 0.3f, 0.7f, 5.0f, 1e30f}) effect.Update(*in, dt);
    in->SetLoopMode(0);
    effect.Update(*in, 1.0f);
    effect.SortTriggers();
    return 0;
}
