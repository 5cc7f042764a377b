// ParticleHooks: plugs the particle systems into the scene graph below them:
// scene files create particle nodes from their lines and scene copies clone
// them. The program shell calls InstallParticleHooks at start-up; tests that
// load scenes with particle systems call it in their fixtures.
#pragma once

void InstallParticleHooks();
