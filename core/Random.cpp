/*
 * Holds two linear congruential generators, one for the game and one for audio, so draws from one
 * never move the other's sequence. The free functions use the game's generator.
 */
#include "core/Random.h"

#include <ctime>

namespace {

// The game's draws and the audio's, apart (see AudioRandom).
RandomGenerator g_gameRandom;
RandomGenerator g_audioRandom;

}  // namespace

int RandomGenerator::Next()
{
    state = state * 1103515245u + 12345u;
    // Bits 16 to 30 of the state give 0..32767.
    return int((state >> 16) & 0x7FFF);
}

float RandomGenerator::Float(float a, float b)
{
    if (a == b) return a;
    const float range = b - a;
    // Dividing by 32768 keeps the result below b.
    return a + (float(Next()) / 32768.0f) * range;
}

int RandomGenerator::Int(int a, int b)
{
    if (a == b) return a;
    // For example, Int(1, 3) scales r by 2.99 from 1 and truncates. The value 3 covers only [3,
    // 3.99), so it comes up slightly less often than 1 or 2.
    return int(Float(float(a), float(b) + 0.99f));
}

void SeedRandom()
{
    const auto now = uint32_t(std::time(nullptr));
    g_gameRandom.Seed(now);
    // Both generators start from the same seed.
    g_audioRandom.Seed(now);
}

void SetRandomSeed(uint32_t seed) { g_gameRandom.Seed(seed); }

int RandomNext() { return g_gameRandom.Next(); }

float RandomFloat(float a, float b) { return g_gameRandom.Float(a, b); }

int RandomInt(int a, int b) { return g_gameRandom.Int(a, b); }

RandomGenerator& AudioRandom() { return g_audioRandom; }
