// EffectsExports: what keyframe effects give the scene graph below them (node
// updates, clones, deletion, the scene file's "$effects" section); the
// program shell puts it in SceneImports.effects.
#pragma once

#include "scene/SceneImports.h"

EffectOps KeyframeEffectOps();
