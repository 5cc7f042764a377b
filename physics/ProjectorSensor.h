// ProjectorSensor: what mesh projectors ask of the physics world (their
// capsule sensors) and what the world hands back to them (the objects and
// triangles a sensor touched in a step).
#pragma once

#include "physics/PhysicsWorld.h"
#include "scene/SceneImports.h"

// What the scene graph's projectors ask of the world (SceneImports.projectorPhysics).
ProjectorPhysicsOps PhysicsProjectorOps();
// What the world hands the projectors, the default of g_ProjectorHooks.
ProjectorHooks ProjectorSensorHooks();
