#include "effects/ParticlesManager.h"

ParticlesManager* g_ParticlesManager = nullptr;
