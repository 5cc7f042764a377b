// EffectsHooks: plugs keyframe effects into the scene graph below them (node
// updates, clones, deletion, the scene file's "$effects" section) and cut-scene
// sets into the scenes that name them. Called
// once by the program shell at start-up and by test fixtures.
#pragma once

void InstallEffectsHooks();
