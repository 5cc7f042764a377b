// GameReplay: the game played back headless for tests, benchmarks and the
// media tool. A recording is a seed, a window layout and the input of every
// tick. The whole program runs in this process from the recording's seed and
// layout, on a clock that gives exactly one tick per pass of the main loop;
// each pass's poll takes its frame from the recording through the input feed
// below the keyboard, mouse and pad (core/InputFeed.h), so their held, once
// and consume rules run as in play. The sound plays on the loopback output,
// one step's samples rendered after each pass, so that music and voices end
// on the same pass in every run however busy the machine. After every pass
// the world's state hash is taken (game/world/WorldStateHash.h). Two runs of one
// recording on one build give the same hashes; the first tick where two runs
// differ is where they parted.
//
// One replay at a time: the program's main loop is the process's own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/InputFeed.h"

// A file of the player's data folder ("profiles.bin", "settings.bin") as it
// was when a recording began.
struct GameRecordingFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

struct GameRecording {
    uint32_t seed = 1;  // the game's random generator at the start
    int32_t layout = 1;  // window layout index, windowed
    // The data folder the game starts from: these files are put into the
    // player's data folder before the program starts. None: whatever the
    // folder holds (a fresh one in the tests).
    std::vector<GameRecordingFile> startFiles;
    // One frame per pass of the main loop, from the first; the replay runs
    // as many passes as there are frames.
    std::vector<InputFrame> frames;
};

// The recording as a file: "VTREPLAY", then the version, the seed, the
// layout and the number of frames as 32-bit little-endian values, then each
// frame: the held keys as a bit set (key code k is bit k % 8 of byte k / 8),
// the cursor, the mouse's motion, wheel and four buttons, whether the pad
// answered, its buttons, triggers and four stick axes (version 2).
// Version 3 adds the start files after the frame count (their number, then
// each one's name length, name, size and bytes) and stores each frame as
// the difference (exclusive or) from the frame before it; the whole file is
// then kept in the "compress33" wrapper, where a long game of mostly
// unchanged input packs small. SaveGameRecording writes version 3;
// LoadGameRecording reads both. Loading stops at the end of the data and
// fails on anything else, counts the data cannot hold included.
bool SaveGameRecording(const char* path, const GameRecording& recording);
bool LoadGameRecording(const char* path, GameRecording& recording);

// How a replay runs: drawn (every pass draws the frame, as the program
// does) or not drawn (the whole loop but the drawing: a tick costs what the
// game's logic costs; the hashes are the same either way).
struct ReplayOptions {
    bool draw = true;
};

// The state hash after each pass, one per pass from the first in which the
// game exists (start-up builds it in the second pass); empty when the
// program could not start or the recording has no frames.
// afterPass, when given, runs after every pass in which the game exists,
// before that pass's hash, with the pass's number: tests set up what the
// front end would (a launched level, say) and look at the game there.
std::vector<uint64_t> ReplayGame(const GameRecording& recording,
                                 const std::function<void(int pass)>& afterPass = nullptr,
                                 const ReplayOptions& options = {});

// The program's replay run (tests only): plays the recording file back and
// writes the world's state hash of every tick to the hashes file, one
// hexadecimal number a line; 0 when it ran, else 1, with the reason on
// stderr (a recording that cannot be read, hashes that cannot be written, no
// temporary folder). Both paths are taken from the current folder, as the
// shell gives them. The replay runs on settings and data folders of its own,
// made fresh in a "vantrel-replay-XXXXXX" folder of the temp folder and
// removed afterwards (a killed replay's are removed by the next replay): it
// starts from the files its recording carries (or none), as it was recorded,
// and never reads or writes over the player's own.
int RunReplayFromFiles(const char* recordingPath, const char* hashesPath, const ReplayOptions& options);
