#include "game/levels/DFScript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Math.h"
#include "core/MemoryFile.h"
#include "core/Numbers.h"
#include "core/Random.h"
#include "game/levels/LevelHost.h"
#include "game/levels/LevelText.h"

namespace {
// Rocks and wrecks enter this far from the centre, bosses farther out: both
// outside the view.
constexpr float kRockDistance = 55.0f;
constexpr float kBossDistance = 60.0f;
constexpr float kBossSpeed = 3.0f;

// The unit direction from the centre toward (x, 0, y); +z for the centre
// itself, which has no direction of its own.
D3DXVECTOR3 DirectionFromCentre(const ScriptKey& key)
{
    const D3DXVECTOR3 d{key.position[0], 0.0f, key.position[1]};
    return VectorIsZero(d) ? D3DXVECTOR3{0.0f, 0.0f, 1.0f} : VectorNormalize(d);
}

// The inward velocity of a key entering at p, turned by a random yaw.
D3DXVECTOR3 Inward(const D3DXVECTOR3& p, float speed, float turn)
{
    const float yaw = RandomFloat(-turn, turn);
    return RotateVectorByQuaternion(VectorNormalize(-p) * speed, QuaternionFromYawPitchRoll(yaw, 0.0f, 0.0f));
}
}  // namespace

DFScript::DFScript(const char* name, const char* folder, MediaArchive* archive)
{
    if (std::unique_ptr<MemoryFile> text = OpenLevelText(name, folder, archive, file)) {
        Load(*text);
    } else {
        readWhole = false;
        if (name) missingName = name;
    }
}

void DFScript::Clear()
{
    difficulty = 0;
    duration = 0.0f;
    asteroidKeys = enemyKeys = bossKeys = 0;
    nextKey = 0;
    elapsed = 0.0f;
    stopped = false;
}

bool DFScript::Load(MemoryFile& text)
{
    keys.clear();
    nextKey = 0;
    elapsed = 0.0f;
    LevelTextReader in(text);
    while (in.HasData()) {
        const std::string_view token = in.Token();
        const bool inPassedValue = in.InPassedValue();
        bool known = true;
        if (token == "$df") {
            difficulty = in.Int();
        } else if (token == "$dur") {
            duration = in.Float();
        } else if (token == "$keys") {
            // At most the count written, and never past the block or the
            // data: a count is no reason to make anything.
            const int count = in.Int();
            in.OpenBlock();
            int k = 0;
            for (; k < count && in.InBlock(); ++k) {
                ScriptKey key{};
                key.type = in.Int();
                key.time = in.BlockFloat();
                key.position[0] = in.BlockFloat();
                key.position[1] = in.BlockFloat();
                keys.push_back(key);
            }
            if (k < count) in.NotWhole();
            in.CloseBlock();
        } else if (token == "$bg" || token == "$hi" || token == "$hin" || token == "$sn") {
            // The keys of a level file: the value is checked, and its tokens
            // are then read and skipped as before.
            in.PassOver(token == "$sn");
        } else {
            known = false;
        }
        // A key inside the value passed over, or a token that is no key.
        if (!token.empty() && known == inPassedValue) in.NotWhole();
    }
    readWhole = in.IsWhole();
    return readWhole;
}

void DFScript::Write(std::FILE* out) const
{
    std::fprintf(out, "$df %d\r\n$dur %f\r\n", difficulty, double(duration));
    if (keys.empty()) return;
    std::fprintf(out, "$keys %d {\r\n", int(keys.size()));
    for (const ScriptKey& key : keys)
        std::fprintf(out, "\t%d %f %f %f\r\n", key.type, double(key.time), double(key.position[0]),
                     double(key.position[1]));
    std::fprintf(out, "}\r\n");
}

bool DFScript::Save(const char* path)
{
    const bool written = WriteLevelText(path, [&](std::FILE* out) { Write(out); });
    // Only a written file renames the script: a level saved after a failed
    // save must still name the file that holds the script's keys.
    if (written) {
        file.Set(path, nullptr);
        readWhole = true;
    }
    return written;
}

void DFScript::Update(LevelHost* world, float dt)
{
    if (stopped) return;
    elapsed += dt;
    while (nextKey >= 0 && size_t(nextKey) < keys.size() && elapsed > keys[size_t(nextKey)].time) {
        ExecuteKey(world, keys[size_t(nextKey)]);
        ++nextKey;
    }
}

void DFScript::InsertKey(const ScriptKey& key)
{
    Count(key);
    if (!keys.empty() && key.time < keys.back().time) {
        const auto later =
            std::find_if(keys.begin(), keys.end(), [&](const ScriptKey& k) { return k.time > key.time; });
        keys.insert(later, key);
    } else {
        keys.push_back(key);
    }
}

void DFScript::CountKeys()
{
    asteroidKeys = enemyKeys = bossKeys = 0;
    for (const ScriptKey& key : keys) Count(key);
}

void DFScript::Count(const ScriptKey& key)
{
    if (key.type >= 30)
        ++bossKeys;
    else if (key.type >= 20)
        ++enemyKeys;
    else if (key.type >= 10)
        ++asteroidKeys;
}

void DFScript::ExecuteKey(LevelHost* world, const ScriptKey& key)
{
    if (!world) return;
    if (key.type >= kKeyRockFirst && key.type <= kKeyRockLast) {
        const D3DXVECTOR3 p = DirectionFromCentre(key) * kRockDistance;
        const float speed = RandomFloat(5.0f, 10.0f) * (float(difficulty) + 1.0f) / 4.0f;
        world->SpawnAsteroid(key.type - 7, p, Inward(p, speed, 0.4f));
    } else if (key.type >= kKeyEnemyFirst && key.type <= kKeyEnemyLast) {
        const D3DXVECTOR3 p{key.position[0], 0.0f, key.position[1]};
        world->SpawnEnemy(key.type - 9, p, {0.0f, 0.0f, 0.0f});
    } else if (key.type >= kKeyBossFirst && key.type <= kKeyBossLast) {
        const D3DXVECTOR3 p = DirectionFromCentre(key) * kBossDistance;
        world->SpawnEnemy(key.type - 11, p, Inward(p, kBossSpeed, 0.1f));
    }
}

void DFScript::SaveState(MemoryFile& out) const
{
    out.Write(&nextKey, 4);
    out.Write(&elapsed, 4);
    const uint8_t flag = stopped ? 1 : 0;
    out.Write(&flag, 1);
}

bool DFScript::LoadState(MemoryFile& in)
{
    int32_t next = 0;
    float clock = 0.0f;
    uint8_t flag = 0;
    const bool read = in.ReadExact(&next, 4) && in.ReadExact(&clock, 4) && in.ReadExact(&flag, 1);
    if (!read || next < 0 || size_t(next) > keys.size() || !std::isfinite(clock)) {
        nextKey = 0;
        elapsed = 0.0f;
        stopped = false;
        return false;
    }
    nextKey = next;
    elapsed = clock;
    stopped = flag != 0;
    return true;
}
