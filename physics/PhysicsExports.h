// PhysicsExports: what the physics library gives the scene graph below it for
// mesh nodes' physics objects (reading, copying, writing, deleting, building
// into the world); the program shell puts it in SceneImports.meshPhysics.
// Also what the background loader's worker needs of it (CoreImports).
#pragma once

#include "scene/SceneImports.h"

MeshPhysicsOps PhysicsMeshOps();

// A thread other than the main one that makes bodies and shapes (the
// background loader's worker) takes ODE's per-thread data while ODE is
// started, and lets it go before it ends.
void PrepareOdeForThread();
void LeaveOdeForThread();
