// The test pilot's campaign, one sitting at a time: the real program on the
// packed media, started from the data folder the last sitting left (a fresh
// one for the first), played through its front end by a player who reads
// the screen each pass and clicks where the form files put the controls
// (FormClicks.h), and who flies the ship with the test pilot
// (tests/game/TestPilot.h). A sitting is one mission (or the challenge):
// the splash, a profile typed in on the first start, the main menu, the
// story the first time, the campaign map with the mission picked, the
// controls, the play, the mission report, the final credits after the last
// mission, back to the main menu and Quit, answered Yes.
//
// Every sitting is recorded as a replay (app/GameReplay.h) that carries the
// data folder it started from, so that it can be played again by itself;
// what the screens showed is kept as a report, the same whether the sitting
// is played or replayed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/GameReplay.h"

struct PilotSitting {
    // -1 for the challenge; else the campaign mission, 0-based.
    int mission = 0;
    uint32_t seed = 1;
    // Typed in when the game asks for a profile (the first start).
    std::string profileName = "Pilot";
    // Longest sitting before the player gives up, in passes.
    int maxPasses = 60 * 60 * 40;
};

// What a sitting showed, read from the screens and the files as the player
// sees them.
struct SittingReport {
    bool quit = false;  // the quit question was on screen (the player answers Yes)
    int passes = 0;
    bool launched = false;  // the in-game screen came
    bool won = false;  // the mission report counted the mission won
    int playTicks = 0;  // from the in-game screen to the mission report
    int score = -1;  // the report's score
    int shipsLost = 0;
    int bombsUsed = 0;
    int bossesKilled = 0;
    std::vector<int> achievements;  // the report's achievement buttons, by achievement
    bool creditsShown = false;  // the final credits showed their last page
    std::vector<int> openOnMap;  // the missions open on the campaign map when it last came
    int worstMissing = 0;  // the missing-file log at its longest
    std::vector<int> screens;  // each screen as it became the one shown
    std::vector<uint64_t> hashes;  // the world's state after each pass
};

// Plays a sitting live in this process from the data folder as it is;
// recording, when given, receives the sitting's replay (its start files
// are the data folder's files before the sitting).
SittingReport PlaySitting(const PilotSitting& sitting, GameRecording* recording);

// Plays a recorded sitting back (undrawn unless asked) and reports what the
// screens showed.
SittingReport ReplaySitting(const GameRecording& recording, bool draw = false);

// The player's data folder's files the game reads at start, as a replay
// carries them.
std::vector<GameRecordingFile> DataFolderFiles();
