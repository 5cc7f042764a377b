// The imports records the effects tests need: the scene's (SceneTestImports.h)
// and what keyframe effects, cut scenes and particle systems give the scene
// graph, as the program shell fills them.
#pragma once

#include "effects/CutScene.h"
#include "effects/EffectsExports.h"
#include "effects/ParticleExports.h"
#include "tests/scene/SceneTestImports.h"

inline void FillEffectsTestImports()
{
    FillSceneTestImports();
    g_SceneImports.effects = KeyframeEffectOps();
    g_SceneImports.cutScenes = CutSceneSetOps();
    g_SceneImports.particles = ParticleSystemNodeOps();
}
