// ProjectorSensor: what mesh projectors ask of the physics world (their
// capsule sensors) and what the world hands back to them (the objects and
// triangles a sensor touched in a step).
#pragma once

// Installs both directions of the seam; InstallPhysicsHooks calls it.
void InstallProjectorHooks();
