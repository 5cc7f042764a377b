// DFWorldState: the layout of the game-state block of a saved game state
// (169 bytes, packed, little-endian), the third section after the entities
// and the level. DFWorld::SaveState and DFWorld::LoadState (DFWorldState.cpp)
// write and read whole snapshots; the block is only their last part.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/entities/ShipLoadout.h"

#pragma pack(push, 1)
// The pack(1) around this struct removes padding, so a float after a one-byte flag starts at an
// odd offset: spawnBlastArmed at 52 puts respawnCooldown at 53.
struct GameStateBlock {
    int32_t gameMode;  // the shell's: 0 campaign, 1 challenge
    int32_t selectedMission;  // the shell's, 0-based
    // loadout starts at 8 and invulnerableTime at 48, so ShipLoadout takes 40 bytes of the block.
    ShipLoadout loadout;
    float invulnerableTime;
    uint8_t spawnBlastArmed;
    float respawnCooldown;
    uint8_t attractMode;
    float attractRespawnClock;
    uint8_t paused;
    // While this is set and timeScale is below 1, DFWorld::Update raises timeScale by 0.4 per
    // second, so a speed of 0.2 is back to 1 after 2 seconds.
    uint8_t timeScaleRamp;
    float timeScale;
    int32_t nextId;
    uint32_t score;
    uint32_t multiplier;
    float tipClock;
    int32_t secondsPlayed;
    // Five entries of 4 bytes fill offsets 88 to 107, and hiScore follows at 108.
    int32_t achievementProgress[5];
    int32_t hiScore;
    uint8_t hiScoreBeaten;
    int32_t lives;
    int32_t bombs;
    int32_t upgradeLevel;
    uint32_t nextUpgradeScore;
    uint32_t lastUpgradeScore;
    // Each time the score reaches this threshold, a life is added and the threshold rises by
    // 10000. At most one step happens per tick.
    uint32_t nextLifeScore;
    // This works like nextLifeScore, with a step of 5000 and a bomb added.
    uint32_t nextBombScore;
    int32_t reserved;
    int32_t hostileWeight;
    int32_t reserved2;
    float shakeDuration;
    float shakeMagnitude;
    float shakeRemaining;
    int32_t backgroundIndex;
};
#pragma pack(pop)
// backgroundIndex at 165 plus its 4 bytes gives 169, so any field that grows or shrinks fails this
// check.
static_assert(sizeof(GameStateBlock) == 169, "the game-state block is 169 bytes in saved game states");
// Pinning every offset also catches a reorder that keeps the total, such as swapping hiScoreBeaten
// (1 byte at 112) with lives (4 bytes at 113).
static_assert(offsetof(GameStateBlock, loadout) == 8 && offsetof(GameStateBlock, invulnerableTime) == 48 &&
              offsetof(GameStateBlock, spawnBlastArmed) == 52 && offsetof(GameStateBlock, respawnCooldown) == 53 &&
              offsetof(GameStateBlock, attractMode) == 57 && offsetof(GameStateBlock, attractRespawnClock) == 58 &&
              offsetof(GameStateBlock, paused) == 62 && offsetof(GameStateBlock, timeScaleRamp) == 63 &&
              offsetof(GameStateBlock, timeScale) == 64 && offsetof(GameStateBlock, nextId) == 68 &&
              offsetof(GameStateBlock, score) == 72 && offsetof(GameStateBlock, multiplier) == 76 &&
              offsetof(GameStateBlock, tipClock) == 80 && offsetof(GameStateBlock, secondsPlayed) == 84 &&
              offsetof(GameStateBlock, achievementProgress) == 88 && offsetof(GameStateBlock, hiScore) == 108 &&
              offsetof(GameStateBlock, hiScoreBeaten) == 112 && offsetof(GameStateBlock, lives) == 113 &&
              offsetof(GameStateBlock, bombs) == 117 && offsetof(GameStateBlock, upgradeLevel) == 121 &&
              offsetof(GameStateBlock, nextUpgradeScore) == 125 && offsetof(GameStateBlock, lastUpgradeScore) == 129 &&
              offsetof(GameStateBlock, nextLifeScore) == 133 && offsetof(GameStateBlock, nextBombScore) == 137 &&
              offsetof(GameStateBlock, reserved) == 141 && offsetof(GameStateBlock, hostileWeight) == 145 &&
              offsetof(GameStateBlock, reserved2) == 149 && offsetof(GameStateBlock, shakeDuration) == 153 &&
              offsetof(GameStateBlock, shakeMagnitude) == 157 && offsetof(GameStateBlock, shakeRemaining) == 161 &&
              offsetof(GameStateBlock, backgroundIndex) == 165);
