// The process-wide random generator: 0..32767. The game's spawn orders,
// shuffles and particle seeds depend on that range and on the exact
// arithmetic, and a fixed seed replays exactly.
#pragma once

#include <cstdint>

constexpr int kRandomMax = 32767;

// One generator's state and draws; the functions below use the game's.
class RandomGenerator {
public:
    explicit RandomGenerator(uint32_t seed = 1) : state(seed) {}
    void Seed(uint32_t seed) { state = seed; }
    int Next();  // 0..kRandomMax
    float Float(float a, float b);
    int Int(int a, int b);

private:
    uint32_t state;
};

void SeedRandom();  // both generators, from the current time in seconds
void SetRandomSeed(uint32_t seed);  // the game's, for tests and replays
int RandomNext();  // 0..kRandomMax
// a + r / 32768 * (b - a): uniform in [a, b); a when a == b, drawing nothing.
float RandomFloat(float a, float b);
// RandomFloat(a, b + 0.99) truncated toward zero: a..b inclusive, b slightly
// less likely; a when a == b, drawing nothing.
int RandomInt(int a, int b);

// The audio's own generator (a busy voice taken at random, the music
// shuffle). Whether a voice is busy depends on real time and on whether a
// sound device opened at all; drawing from the game's generator there would
// shift every later draw of the game.
RandomGenerator& AudioRandom();
