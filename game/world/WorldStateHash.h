// WorldStateHash: one number for the world's state on a tick, so that two
// runs of the same game can be compared tick by tick and the first tick at
// which they part can be found. It takes every entity's id, type, health and
// the bit patterns of its position and velocity, then the score, lives,
// bombs, the input mode (mouse or pad) and the level's position.
#pragma once

#include <cstdint>

class DFWorld;

uint64_t HashWorldState(const DFWorld& world);
