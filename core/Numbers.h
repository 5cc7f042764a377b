// Small numeric helpers: clamping and powers of two.
#pragma once

// min when value < min, else max when value > max (tested in that order).
float ClampFloat(float value, float minValue, float maxValue);
int ClampInt(int value, int minValue, int maxValue);
// Doubles base (1 when 0) until it is at least n.
unsigned NextPowerOfTwo(unsigned n, unsigned base);

// Numbers of the game's text files, read leniently as the C library's atoi
// and atof do in the "C" locale: a token converts from its leading numeric
// characters ("12abc" is 12) and one that does not begin with a number is 0.
// An integer beyond the int32 range clamps to it; a float that is not finite
// (a huge exponent, "inf", "nan") reads as 0.
int ParseLeadingInt(const char* text);
float ParseLeadingFloat(const char* text);
