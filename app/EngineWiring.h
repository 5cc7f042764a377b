// EngineWiring: the one place where the program shell connects the lower
// layers' upward seams to the code above them. Lower layers never include
// higher ones; whatever they must ask of a higher layer they ask through
// their imports record (CoreImports, RenderImports, AudioImports,
// SceneImports, EffectsImports, UIImports), which is filled here and only
// here. A new subsystem adds its members to its layer's record and fills them
// in InstallEngineHooks.
#pragma once

#include <memory>

class RenderStateCache;
class FrameControl;

// Fills every layer's imports record: safe to call more than once, called
// before the singletons are made (EngineServices does it).
void InstallEngineHooks();
// The seams held by one object, set when the program makes it: they live
// and die with that object, and tests set their own on the instances they make.
void WireRenderStateCache(RenderStateCache& cache);
void WireFrameControl(FrameControl& frame);

class EditorTools;
class EditorHost;
// The editing tools of a host made in editor mode.
std::unique_ptr<EditorTools> MakeEditorTools(EditorHost& host);
