/*
 * The one hook record; every member starts null until filled.
 */
#include "effects/EffectsImports.h"

EffectsImports g_EffectsImports;
