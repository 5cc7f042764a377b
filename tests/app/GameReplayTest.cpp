// The game played back: a recording replayed by the same build gives the same
// world on every tick; another seed gives another world, and other input
// parts the runs from the tick it arrives. The sound plays by the passes, not
// by the wall clock. The recording's file keeps every frame and the data
// folder the game started from, reads the older files too, and refuses what
// it cannot hold. A replay starts the game on the files it carries.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <thread>

#include "ProgramHarness.h"
#include "app/GameReplay.h"
#include "audio/MusicPlayer.h"
#include "audio/StreamingSound.h"
#include "core/Compress33.h"
#include "core/GamePad.h"
#include "core/Keyboard.h"
#include "core/MemoryFile.h"
#include "game/TestDriftfold.h"
#include "game/shell/DFGame.h"
#include "game/shell/DFProfile.h"

namespace {
constexpr int kTicks = 90;

std::vector<uint64_t> Replay(const GameRecording& recording)
{
    ProgramRun run(-1, -1);
    EXPECT_TRUE(run.CopyPackedMedia());
    return ReplayGame(recording);
}

// kTicks frames with the cursor resting mid-screen and nothing held.
GameRecording Idle(uint32_t seed)
{
    GameRecording recording;
    recording.seed = seed;
    recording.layout = 1;
    InputFrame rest;
    rest.cursorX = 400;
    rest.cursorY = 300;
    recording.frames.assign(kTicks, rest);
    return recording;
}

// The pad's B button held on frames [30, 45) (A would skip the splash), then
// the mouse moved 8 pixels on frame 60: the world's input mode goes to the
// pad and back to the mouse.
GameRecording PadThenMouse(uint32_t seed)
{
    GameRecording recording = Idle(seed);
    for (InputFrame& frame : recording.frames) frame.padConnected = true;
    for (int f = 30; f < 45; ++f) recording.frames[f].pad.buttons = PAD_B;
    for (int f = 60; f < kTicks; ++f) recording.frames[f].cursorX = 408;
    recording.frames[60].mouse.dx = 8;
    return recording;
}

bool SameFrame(const InputFrame& a, const InputFrame& b)
{
    const PlatformMouseState &m = a.mouse, &n = b.mouse;
    const PlatformPadState &p = a.pad, &q = b.pad;
    return std::memcmp(a.keys, b.keys, sizeof a.keys) == 0 && a.cursorX == b.cursorX && a.cursorY == b.cursorY &&
        m.dx == n.dx && m.dy == n.dy && m.wheel == n.wheel && std::memcmp(m.buttons, n.buttons, 4) == 0 &&
        a.padConnected == b.padConnected && p.buttons == q.buttons && p.leftTrigger == q.leftTrigger &&
        p.rightTrigger == q.rightTrigger && p.thumbLX == q.thumbLX && p.thumbLY == q.thumbLY &&
        p.thumbRX == q.thumbRX && p.thumbRY == q.thumbRY;
}

// The hash of the pass that read frame f: the game exists from the second
// pass on, so hash i follows frame i + 1.
uint64_t AfterFrame(const std::vector<uint64_t>& hashes, int f) { return hashes[size_t(f - 1)]; }

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A "profiles.bin" holding one profile of this name that has won mission 1.
GameRecordingFile ProfilesFile(const char* name)
{
    const std::string path = (std::filesystem::temp_directory_path() / "vantrel-replay-profiles.bin").string();
    EXPECT_TRUE(WriteOneWinnerProfile(path, name));
    GameRecordingFile file;
    file.name = "profiles.bin";
    const std::string bytes = ReadBytes(path);
    file.bytes.assign(bytes.begin(), bytes.end());
    std::filesystem::remove(path);
    return file;
}
}  // namespace

TEST(GameReplay, ARecordingReplayedTwiceGivesTheSameStateOnEveryTickAndAnotherSeedAnother)
{
    // Played input, kept in a file and read back.
    GameRecording played = PadThenMouse(20261213);
    for (int f = 10; f < 20; ++f) played.frames[f].keys[KEY_W] = 0x80;
    played.frames[12].mouse.buttons[0] = 0x80;
    played.frames[70].mouse.wheel = 120;
    played.frames[75].pad.thumbLX = -32768;
    played.frames[76].pad.rightTrigger = 200;
    played.startFiles = {{"settings.bin", {1, 2, 3, 4}}, {"empty", {}}};
    const std::string path = (std::filesystem::temp_directory_path() / "vantrel-replay-played.bin").string();
    ASSERT_TRUE(SaveGameRecording(path.c_str(), played));
    GameRecording recording;
    ASSERT_TRUE(LoadGameRecording(path.c_str(), recording));
    std::filesystem::remove(path);
    ASSERT_EQ(recording.frames.size(), played.frames.size());
    EXPECT_EQ(recording.seed, played.seed);
    EXPECT_EQ(recording.layout, played.layout);
    for (size_t f = 0; f < played.frames.size(); ++f)
        EXPECT_TRUE(SameFrame(recording.frames[f], played.frames[f])) << f;
    ASSERT_EQ(recording.startFiles.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(recording.startFiles[i].name, played.startFiles[i].name);
        EXPECT_EQ(recording.startFiles[i].bytes, played.startFiles[i].bytes);
    }
    recording.startFiles.clear();

    const std::vector<uint64_t> first = Replay(recording);
    const std::vector<uint64_t> second = Replay(recording);
    ASSERT_EQ(first.size(), size_t(kTicks - 1));
    EXPECT_EQ(first, second);

    recording.seed += 1;
    const std::vector<uint64_t> other = Replay(recording);
    ASSERT_EQ(other.size(), first.size());
    for (size_t tick = 0; tick < first.size(); ++tick) EXPECT_NE(other[tick], first[tick]) << tick;
}

// The recorded input reaches the world below the devices: the pad's button
// parts the run from an idle one on the tick it is pressed, and the mouse's
// move brings the two back together on the tick it arrives.
TEST(GameReplay, OtherInputPartsTheRunsFromTheTickItArrives)
{
    const std::vector<uint64_t> idle = Replay(Idle(5));
    const std::vector<uint64_t> played = Replay(PadThenMouse(5));
    ASSERT_EQ(idle.size(), size_t(kTicks - 1));
    ASSERT_EQ(played.size(), idle.size());
    for (int f = 1; f < kTicks; ++f) {
        SCOPED_TRACE(f);
        if (f >= 30 && f < 60)
            EXPECT_NE(AfterFrame(played, f), AfterFrame(idle, f));
        else
            EXPECT_EQ(AfterFrame(played, f), AfterFrame(idle, f));
    }
}

// The menu music starts with the splash. Its track ends, and the in-game
// screen shows the next one's title, by how far the stream has played: in a
// replay that must be the passes run, not the time they took, or a busy
// machine parts a run from its recording.
TEST(GameReplay, TheMusicPlaysByThePassesHoweverLongEachPassTakes)
{
    GameRecording recording = Idle(5);
    recording.frames.resize(360, recording.frames.back());
    const auto musicAt = [&](int sleepMs) {
        std::vector<double> positions;
        ProgramRun run(-1, -1);
        EXPECT_TRUE(run.CopyPackedMedia());
        ReplayGame(recording, [&](int) {
            StreamingSound* stream = g_MusicPlayer ? g_MusicPlayer->GetStream() : nullptr;
            positions.push_back(stream ? stream->GetPosition() : -1.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        });
        return positions;
    };
    const std::vector<double> quick = musicAt(0), slow = musicAt(12);
    ASSERT_FALSE(quick.empty());
    EXPECT_EQ(quick, slow);
    // Six seconds of passes have played six seconds of it, read ahead by the
    // stream's ring.
    EXPECT_GE(quick.back(), 5.5);
    EXPECT_LE(quick.back(), 6.0 + 3.5);
}

// A file of the older layout (frames as they are, no start files, not
// compressed) still loads, and saved again in the packed layout it keeps
// every frame in a fraction of the room.
TEST(GameReplay, AnOlderRecordingFileLoadsAndPacksSmall)
{
    const std::string older = std::string(VANTREL_SOURCE_DIR) + "/tests/game/replays/mouse_flight.vtr";
    ASSERT_FALSE(HasCompressTag(ReadBytes(older).data(), ReadBytes(older).size()));
    GameRecording recording;
    ASSERT_TRUE(LoadGameRecording(older.c_str(), recording));
    ASSERT_GT(recording.frames.size(), 100u);
    EXPECT_TRUE(recording.startFiles.empty());
    const std::string path = (std::filesystem::temp_directory_path() / "vantrel-replay-packed.bin").string();
    ASSERT_TRUE(SaveGameRecording(path.c_str(), recording));
    GameRecording again;
    ASSERT_TRUE(LoadGameRecording(path.c_str(), again));
    EXPECT_LT(ReadBytes(path).size() * 10, ReadBytes(older).size());
    std::filesystem::remove(path);
    EXPECT_EQ(again.seed, recording.seed);
    EXPECT_EQ(again.layout, recording.layout);
    ASSERT_EQ(again.frames.size(), recording.frames.size());
    for (size_t f = 0; f < again.frames.size(); ++f) EXPECT_TRUE(SameFrame(again.frames[f], recording.frames[f])) << f;
}

TEST(GameReplay, ARecordingFileThatCannotHoldItsFramesIsRefused)
{
    const std::string path = (std::filesystem::temp_directory_path() / "vantrel-replay-broken.bin").string();
    GameRecording saved = PadThenMouse(3);
    saved.startFiles = {{"settings.bin", {9, 9}}};
    ASSERT_TRUE(SaveGameRecording(path.c_str(), saved));
    // The packed file's content: the header (magic, version, seed, layout,
    // frame count, file count), the start file (name length, name, size,
    // bytes), then the frames.
    const std::string packed = ReadBytes(path);
    int length = 0;
    std::unique_ptr<uint8_t[]> content(
        UnwrapCompress33(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), &length));
    ASSERT_TRUE(content);
    const std::string whole(reinterpret_cast<const char*>(content.get()), size_t(length));
    constexpr size_t kFileName = 32, kFileSize = kFileName + 12;
    ASSERT_EQ(whole.substr(kFileName, 12), "settings.bin");
    std::string moreFrames = whole, otherVersion = whole, wrongMagic = whole, slashName = whole, longFile = whole;
    moreFrames[20] = char(0xFF);  // the frame count's low byte
    moreFrames[23] = char(0x7F);
    otherVersion[8] = 9;
    wrongMagic[0] = 'X';
    slashName[kFileName + 3] = '/';
    longFile[kFileSize + 3] = char(0x7F);
    std::string brokenStream = packed;
    brokenStream[brokenStream.size() / 2] ^= 0x5A;
    struct Case {
        const char* what;
        std::string bytes;
        bool wrap;  // kept in the compressed wrapper, as saved
    };
    const Case cases[] = {
        {"empty", "", false},
        {"the header alone, cut short", whole.substr(0, 20), true},
        {"cut inside the start file", whole.substr(0, kFileSize + 2), true},
        {"the last frame cut short", whole.substr(0, whole.size() - 1), true},
        {"a byte after the last frame", whole + '\0', true},
        {"a frame count beyond the data", moreFrames, true},
        {"another version", otherVersion, true},
        {"another file", wrongMagic, true},
        {"a start file outside the data folder", slashName, true},
        {"a start file larger than the data", longFile, true},
        {"a damaged compressed stream", brokenStream, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.wrap) {
            MemoryFile file(int(c.bytes.size()) + 64);
            file.Write(c.bytes.data(), int(c.bytes.size()));
            ASSERT_TRUE(file.SaveCompressed(path.c_str()));
        } else {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        }
        GameRecording kept = Idle(11);
        EXPECT_FALSE(LoadGameRecording(path.c_str(), kept));
        EXPECT_EQ(kept.seed, 11u);
        EXPECT_EQ(kept.frames.size(), size_t(kTicks));
        EXPECT_TRUE(kept.startFiles.empty());
    }
    std::filesystem::remove(path);
}

// The files a recording carries are in the data folder when the game reads
// it: the game starts with the recorded player's profile.
TEST(GameReplay, AReplayStartsTheGameOnTheDataFolderItCarries)
{
    GameRecording recording = Idle(7);
    recording.startFiles = {ProfilesFile("Kestrel")};
    ProgramRun run(-1, -1);
    ASSERT_TRUE(run.CopyPackedMedia());
    std::string name;
    bool won = false, open = false;
    ReplayGame(recording, [&](int) {
        const DFGame* shell = GetRunningGame()->GetGame();
        if (!name.empty() || !shell->GetCurrentProfile()) return;
        name = shell->GetCurrentProfile()->GetName();
        won = shell->GetCurrentProfile()->IsMissionCompleted(0);
        open = shell->GetCurrentProfile()->IsMissionUnlocked(1);
    });
    EXPECT_EQ(name, "Kestrel");
    EXPECT_TRUE(won);
    EXPECT_TRUE(open);
}
