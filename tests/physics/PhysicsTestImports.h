// The imports records the physics tests need: the scene's (SceneTestImports.h)
// and what the physics library gives mesh nodes and projectors, as the program
// shell fills them; the world's projector hooks go back to the sensor code's.
#pragma once

#include "physics/PhysicsExports.h"
#include "physics/ProjectorSensor.h"
#include "tests/scene/SceneTestImports.h"

inline void FillPhysicsTestImports()
{
    FillSceneTestImports();
    g_SceneImports.meshPhysics = PhysicsMeshOps();
    g_SceneImports.projectorPhysics = PhysicsProjectorOps();
    g_ProjectorHooks = ProjectorSensorHooks();
}
