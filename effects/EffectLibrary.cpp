#include "effects/EffectLibrary.h"

EffectLibrary* g_EffectLibrary = nullptr;
