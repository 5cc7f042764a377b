#include "app/GameReplay.h"

#include "app/WinMain.h"
#include "core/Random.h"
#include "game/TestDriftfold.h"
#include "game/WorldStateHash.h"
#include "platform/Window.h"

namespace {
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
