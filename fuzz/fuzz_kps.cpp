// Particle-system files (".kps") from arbitrary bytes: the reader must stay
// inside the data, bound every count, and leave a system that steps and
// builds its quads safely; what it reads must write back to a file that
// reads whole and writes the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "core/MemoryFile.h"
#include "effects/Particles.h"

namespace {

std::string Written(const Particles& p)
{
    std::ostringstream out;
    p.Write(out);
    return out.str();
}

void Load(Particles& p, const uint8_t* data, size_t size)
{
    auto* copy = new uint8_t[size + 1];
    if (size) std::memcpy(copy, data, size);
    MemoryFile file(copy, int(size));
    p.Load(file, nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    Particles p(nullptr, static_cast<RenderTexture*>(nullptr), "fuzz.kps");
    Load(p, data, size);
    const std::string first = Written(p);

    Particles again(nullptr, static_cast<RenderTexture*>(nullptr), "again.kps");
    Load(again, reinterpret_cast<const uint8_t*>(first.data()), first.size());
    if (!again.IsReadWhole() || Written(again) != first) std::abort();

    p.Emit(nullptr, nullptr, nullptr, nullptr, -1, nullptr);
    for (int i = 0; i < 4; ++i) p.Update(1.0f / 60.0f);
    p.BuildBillboards({0, 0, 1}, {-1, 0, 0}, {0, 1, 0});
    if (p.GetLiveCount() < 0 || p.GetLiveCount() > p.GetRecordCount()) std::abort();
    p.Reset(false);
    return 0;
}
