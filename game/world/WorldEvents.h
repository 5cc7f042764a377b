// WorldEvents: what the world announces as it plays, for the display: a
// status message, a count or the weapon ladder changed, a tip due, the game
// over or the mission won. The world keeps its state and lists the events of
// the tick; the head-up display, which the game hands the world as its
// listener, is the only writer of its controls.
#pragma once

#include <cstdint>

class DFWorld;

enum WorldEventKind : uint8_t {
    kEventStatusCleared,  // a new game: the status queue empties
    kEventStatus,  // value: a StatusMessage, shown for seconds
    kEventScore,  // value: the score, when it changed
    kEventHiScore,  // value: the hi-score
    kEventMultiplier,  // value: the multiplier, when it changed
    kEventProgress,  // value: ninths of the level played, 0..9
    kEventLives,  // the lives changed
    kEventBombs,  // the bombs changed
    kEventUpgrade,  // value: the weapon level reached, whose picture blinks
    kEventUpgradeRefresh,  // the whole weapon ladder drawn anew
    kEventTip,  // value: the tip due
    kEventPaused,  // the player paused the game
    kEventGameOver,  // the last ship lost: the post-game screen follows
    kEventMissionWon,  // the mission's time is up and the field is clear
};

struct WorldEvent {
    WorldEventKind kind = kEventStatus;
    int32_t value = 0;
    float seconds = 0.0f;
};

// Takes an event as it happens; true when the display shows what it
// announces. A score, multiplier or tip no display shows stays pending in
// the world.
using WorldEventListener = bool (*)(DFWorld& world, const WorldEvent& event);
