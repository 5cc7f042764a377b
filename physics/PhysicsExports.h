// PhysicsExports: what the physics library gives the scene graph below it for
// mesh nodes' physics objects (reading, copying, writing, deleting, building
// into the world); the program shell puts it in SceneImports.meshPhysics.
#pragma once

#include "scene/SceneImports.h"

MeshPhysicsOps PhysicsMeshOps();
