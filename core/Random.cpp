#include "core/Random.h"

#include <ctime>

namespace {

uint32_t g_randomState = 1;

}  // namespace

void SeedRandom() { SetRandomSeed(uint32_t(std::time(nullptr))); }

void SetRandomSeed(uint32_t seed) { g_randomState = seed; }

int RandomNext()
{
    g_randomState = g_randomState * 1103515245u + 12345u;
    return int((g_randomState >> 16) & 0x7FFF);
}

float RandomFloat(float a, float b)
{
    if (a == b) return a;
    const float range = b - a;
    return a + (float(RandomNext()) / 32768.0f) * range;
}

int RandomInt(int a, int b)
{
    if (a == b) return a;
    return int(RandomFloat(float(a), float(b) + 0.99f));
}
