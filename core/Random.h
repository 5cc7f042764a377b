// The process-wide random generator: 0..32767. The game's spawn orders,
// shuffles and particle seeds depend on that range and on the exact
// arithmetic, and a fixed seed replays exactly.
#pragma once

#include <cstdint>

constexpr int kRandomMax = 32767;
void SeedRandom();  // from the current time in seconds
void SetRandomSeed(uint32_t seed);  // for tests and replays
int RandomNext();  // 0..kRandomMax
// a + r / 32768 * (b - a): uniform in [a, b); a when a == b, drawing nothing.
float RandomFloat(float a, float b);
// RandomFloat(a, b + 0.99) truncated toward zero: a..b inclusive, b slightly
// less likely; a when a == b, drawing nothing.
int RandomInt(int a, int b);
