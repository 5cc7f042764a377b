// The saved game states the states tool plays: they load into the running
// game and save back the same bytes, and each state of the media kit (the
// three attract demos and the credits backdrop) loads from the packed archive
// into the running game and plays on for 600 ticks without a missing file,
// holding what its screen expects of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ProgramHarness.h"
#include "app/GameReplay.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "game/TestDriftfold.h"
#include "game/entities/DFShip.h"
#include "game/levels/DFLevel.h"
#include "game/shell/ShellMedia.h"
#include "game/world/DFWorld.h"

namespace {
constexpr int kTicks = 600;

struct Loaded {
    bool loaded = false;
    bool attract = false;
    bool autopilotShip = false;  // right after the load
    bool levelRunning = false;
    int missingAfter = -1;  // missing files once the state has played
};
}  // namespace

TEST(SavedStates, TheStatesToolsStatesLoadIntoTheRunningGameAndSaveBackTheSameBytes)
{
    // The tool's states of this build: a mid-fight world and an empty field.
    const std::filesystem::path made = std::filesystem::path(VANTREL_BINARY_DIR) / "states";
    const std::vector<std::string> names = {"BossFight.bin", "EmptyField.bin"};
    std::vector<std::unique_ptr<MemoryFile>> files;
    std::vector<std::string> read(names.size()), again(names.size());
    std::vector<bool> loaded(names.size(), false);
    for (size_t i = 0; i < names.size(); ++i) {
        files.push_back(std::make_unique<MemoryFile>((made / names[i]).c_str()));
        if (files[i]->GetData())
            read[i].assign(reinterpret_cast<const char*>(files[i]->GetData()), size_t(files[i]->GetSize()));
    }

    GameRecording recording;
    recording.seed = 3;
    recording.frames.assign(5, InputFrame{});
    ProgramRun program(-1, -1);
    ASSERT_TRUE(program.CopyPackedMedia());
    ReplayGame(recording, [&](int pass) {
        if (pass != 2) return;  // the game exists from the second pass
        DFWorld* world = GetRunningGame()->GetWorld();
        for (size_t i = 0; i < names.size(); ++i) {
            if (read[i].empty()) continue;
            loaded[i] = world->LoadState(files[i].get(), kGameMediaFolder, GameArchive());
            MemoryFile out(512);
            world->SaveState(&out);
            again[i].assign(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetCursor() - out.GetData()));
        }
    });
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_FALSE(read[i].empty());
        EXPECT_TRUE(loaded[i]);
        EXPECT_TRUE(again[i] == read[i]) << "saved again, the state differs from what was loaded";
    }
}

TEST(SavedStates, EachStateOfTheMediaKitLoadsAndPlays600TicksWithoutAMissingFile)
{
    const std::vector<std::string> names = {"snapshot1.bin", "snapshot2.bin", "snapshot3.bin", "Credits.bin"};
    std::vector<Loaded> results(names.size());
    GameRecording recording;
    recording.seed = 7;
    InputFrame rest;
    rest.cursorX = 400;
    rest.cursorY = 300;
    // Each state is loaded at its own pass and plays kTicks before the next.
    constexpr int kFirst = 2;
    recording.frames.assign(size_t(kFirst + int(names.size()) * kTicks + 1), rest);
    ProgramRun program(-1, -1);
    ASSERT_TRUE(program.CopyPackedMedia());
    ReplayGame(recording, [&](int pass) {
        DFWorld* world = GetRunningGame()->GetWorld();
        if (pass < kFirst || (pass - kFirst) % kTicks != 0) return;
        const size_t index = size_t((pass - kFirst) / kTicks);
        if (index > 0) results[index - 1].missingAfter = g_MissingFileLog ? g_MissingFileLog->GetCount() : -1;
        if (index >= names.size()) return;
        Loaded& result = results[index];
        MediaArchive* archive = GameArchive();
        if (!archive || !archive->HasEntry(names[index].c_str())) return;
        std::unique_ptr<MemoryFile> file(archive->OpenEntry(names[index].c_str()));
        result.loaded = file && world->LoadState(file.get(), kGameMediaFolder, archive);
        result.attract = world->attractMode;
        result.autopilotShip = world->GetShip() && world->GetShip()->autopilot;
        result.levelRunning = world->GetLevel() && world->GetLevel()->IsRunning();
    });
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_TRUE(results[i].loaded);
        EXPECT_EQ(results[i].attract, names[i] != "Credits.bin");
        EXPECT_TRUE(results[i].autopilotShip);
        EXPECT_TRUE(results[i].levelRunning);
        EXPECT_EQ(results[i].missingAfter, 0);
    }
}
