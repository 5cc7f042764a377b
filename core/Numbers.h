// Small numeric helpers: clamping and powers of two.
#pragma once

// min when value < min, else max when value > max (tested in that order).
float ClampFloat(float value, float minValue, float maxValue);
int ClampInt(int value, int minValue, int maxValue);
// Doubles base (1 when 0) until it is at least n.
unsigned NextPowerOfTwo(unsigned n, unsigned base);
