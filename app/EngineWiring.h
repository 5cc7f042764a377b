// EngineWiring: the one place where the program shell connects the lower
// layers' upward seams (hooks, callbacks, function pointers) to the code above
// them. Lower layers never include higher ones; whatever they must ask of a
// higher layer they ask through a seam installed here. New subsystems add
// their Install<Subsystem>Hooks() call to InstallEngineHooks.
#pragma once

class PhysicsWorld;
class RenderStateCache;
class FrameControl;

// The seams that are plain functions: safe to call more than once, called
// before the singletons are made (EngineServices does it).
void InstallEngineHooks();
// The seams held by one object, set when the program makes it.
void WireRenderStateCache(RenderStateCache& cache);
void WireFrameControl(FrameControl& frame);
void WirePhysicsWorld(PhysicsWorld& world);
