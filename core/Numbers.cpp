/*
 * Holds clamps, a power-of-two search and two text-to-number readers that never fail. Null text,
 * or text that does not begin with a number, gives 0.
 */
#include "core/Numbers.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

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
    // For example, n 100 with base 16 doubles 16, 32, 64 to 128. When n is above 2^31 the result
    // stops at 0x80000000, below n.
    unsigned v = base ? base : 1;
    while (v < n && v < 0x80000000u) v *= 2;  // stops before the doubling overflows
    return v;
}

int ParseLeadingInt(const char* text)
{
    if (!text) return 0;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if (value <= INT_MAX) value = value * 10 + (*text - '0');
    if (negative) value = -value;
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

float ParseLeadingFloat(const char* text)
{
    if (!text) return 0.0f;
    // from_chars takes no leading '+', so it is stepped over here.
    if (*text == '+') ++text;
    float value = 0.0f;
    const auto result = std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
    // from_chars can read "inf" and "nan", which isfinite then turns into 0. An out-of-range value
    // sets ec and gives 0 too.
    return result.ec == std::errc() && std::isfinite(value) ? value : 0.0f;
}
