// GameReplay: the game played back headless for tests, benchmarks and the
// media tool. The whole program runs in this process from a recording's
// seed and window layout, on a clock that gives exactly one tick per pass of
// the main loop, and after every pass the world's state hash is taken
// (game/WorldStateHash.h). Two runs of one recording on one build give the
// same hashes; the first tick where two runs differ is where they parted.
//
// One replay at a time: the program's main loop is the process's own.
#pragma once

#include <cstdint>
#include <vector>

struct GameRecording {
    uint32_t seed = 1;  // the game's random generator at the start
    int32_t layout = 1;  // window layout index, windowed
    int32_t ticks = 0;  // passes of the main loop to run
};

// The recording as a file: "VTREPLAY", then the version, the seed, the
// layout and the number of ticks as 32-bit little-endian values. Loading
// stops at the end of the data and fails on anything else.
bool SaveGameRecording(const char* path, const GameRecording& recording);
bool LoadGameRecording(const char* path, GameRecording& recording);

// The state hash after each pass, one per pass from the first in which the
// game exists (start-up builds it in the second pass); empty when the
// program could not start.
std::vector<uint64_t> ReplayGame(const GameRecording& recording);
