// ParticleExports: what the particle systems give the scene graph below them:
// scene files create particle nodes from their lines and scene copies clone
// them; the program shell puts it in SceneImports.particles.
#pragma once

#include "scene/SceneImports.h"

ParticleNodeOps ParticleSystemNodeOps();
