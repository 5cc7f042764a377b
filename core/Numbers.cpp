#include "core/Numbers.h"

float ClampFloat(float value, float minValue, float maxValue)
{
    if (value < minValue) return minValue;
    if (value > maxValue) return maxValue;
    return value;
}

int ClampInt(int value, int minValue, int maxValue)
{
    if (value < minValue) return minValue;
    if (value > maxValue) return maxValue;
    return value;
}

unsigned NextPowerOfTwo(unsigned n, unsigned base)
{
    unsigned v = base ? base : 1;
    while (v < n && v < 0x80000000u) v *= 2;  // stops before the doubling overflows
    return v;
}
