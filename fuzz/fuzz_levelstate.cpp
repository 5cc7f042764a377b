// The level's saved-progress block over any bytes, with its script blocks.
// The target's folder holds one level of three scripts, "L.lvl", which the
// seeds name. A block either loads whole, naming only scripts the level has
// and a position inside its order, or is refused and leaves the level at its
// first position; either way the level then plays inside its scripts.
#include <cstdlib>
#include <fstream>

#include "FuzzRoundTrip.h"
#include "LevelFuzzSupport.h"
#include "game/levels/DFLevel.h"
#include "game/levels/DFScript.h"

namespace {
void WriteLevelFiles(const std::string& folder)
{
    std::ofstream(folder + "/L.lvl")
        << "$sn \"L\"\r\n$dur 6\r\n$scripts 3 {\r\n\t\"a.txt\"\r\n\t\"b.txt\"\r\n\t\"c.txt\"\r\n}\r\n";
    std::ofstream(folder + "/a.txt") << "$df 0\r\n$dur 1\r\n$keys 2 {\r\n\t10 0.5 1 0\r\n\t11 0.7 0 1\r\n}\r\n";
    std::ofstream(folder + "/b.txt") << "$df 6\r\n$dur 2\r\n$keys 1 {\r\n\t12 1.5 1 1\r\n}\r\n";
    std::ofstream(folder + "/c.txt") << "$df 6\r\n$dur 3\r\n";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 12)) return 0;
    static const bool ready = [] {
        WriteLevelFiles(LevelFuzzFolder());
        return true;
    }();
    (void)ready;
    MemoryFile* file = FuzzFile(data, size);
    DFLevel level;
    const bool loaded = level.LoadState(*file, LevelFuzzFolder().c_str(), nullptr);
    delete file;
    const int count = level.GetScriptCount();
    for (int p = 0; p < level.GetOrderCount(); ++p)
        if (level.GetOrderEntry(p) < 0 || level.GetOrderEntry(p) >= count) __builtin_trap();
    if (level.GetPosition() < 0 || level.GetPosition() > level.GetOrderCount()) __builtin_trap();
    for (int i = 0; i < count; ++i) {
        const DFScript* script = level.GetScript(i);
        if (script->nextKey < 0 || size_t(script->nextKey) > script->keys.size()) __builtin_trap();
    }
    if (!loaded && level.GetPosition() != 0) __builtin_trap();
    for (int tick = 0; tick < 20; ++tick) level.Update(nullptr, 0.5f);
    level.SkipCurrentScript();
    level.StartAtDifficulty(6, true);
    return 0;
}
