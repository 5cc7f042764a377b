#include "app/GameReplay.h"

#include "app/WinMain.h"

#include <cstring>
#include <memory>

#include "core/MemoryFile.h"
#include "core/Random.h"
#include "game/TestDriftfold.h"
#include "game/WorldStateHash.h"
#include "platform/Window.h"

namespace {
constexpr char kRecordingMagic[8] = {'V', 'T', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr uint32_t kRecordingVersion = 1;

// The replay being run; the main loop's hooks are plain functions.
struct Replay {
    const GameRecording* recording = nullptr;
    std::vector<uint64_t> hashes;
    int64_t clock = 0;
};
Replay g_replay;

// One tick per pass: the counter moves by exactly one step of 1/60 s.
int64_t ReplayCounter() { return g_replay.clock += 1; }

void SeedGame() { SetRandomSeed(g_replay.recording->seed); }

void AfterPass(int passes)
{
    if (const TestDriftfold* game = GetRunningGame(); game && game->GetWorld())
        g_replay.hashes.push_back(HashWorldState(*game->GetWorld()));
    if (passes >= g_replay.recording->ticks) RequestShutdown();
}

// The loop never waits for real time.
void NoSleep(int) {}
}  // namespace

std::vector<uint64_t> ReplayGame(const GameRecording& recording)
{
    g_replay = Replay();
    g_replay.recording = &recording;
    MainLoopHooks hooks;
    hooks.clock = {ReplayCounter, 60, nullptr};
    hooks.afterPass = AfterPass;
    hooks.sleep = NoSleep;
    hooks.afterStartup = SeedGame;
    hooks.layout = recording.layout;
    SetMainLoopHooks(&hooks);
    if (recording.ticks > 0) WinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOW);
    SetMainLoopHooks(nullptr);
    std::vector<uint64_t> hashes = std::move(g_replay.hashes);
    g_replay = Replay();
    return hashes;
}

bool SaveGameRecording(const char* path, const GameRecording& recording)
{
    MemoryFile file(64);
    file.Write(kRecordingMagic, int(sizeof kRecordingMagic));
    const uint32_t fields[4] = {kRecordingVersion, recording.seed, uint32_t(recording.layout),
                                uint32_t(recording.ticks)};
    file.Write(fields, int(sizeof fields));
    return file.SaveRaw(path);
}

bool LoadGameRecording(const char* path, GameRecording& recording)
{
    int size = 0;
    std::unique_ptr<uint8_t[]> data(ReadWholeFile(path, &size));
    if (!data) return false;
    MemoryFile file(data.release(), size);
    char magic[sizeof kRecordingMagic] = {};
    uint32_t fields[4] = {};
    if (!file.ReadExact(magic, int(sizeof magic)) || std::memcmp(magic, kRecordingMagic, sizeof magic) != 0 ||
        !file.ReadExact(fields, int(sizeof fields)) || fields[0] != kRecordingVersion || int32_t(fields[3]) < 0)
        return false;
    recording.seed = fields[1];
    recording.layout = int32_t(fields[2]);
    recording.ticks = int32_t(fields[3]);
    return true;
}
