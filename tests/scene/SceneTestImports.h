// The imports records the scene tests need, filled as the program shell fills
// them as far as the scene layer reaches: the scene's own scene-file reader,
// mesh cloner and stage updates, and what it gives core, render and audio.
// Tests of higher layers call it first, then fill their own layer's part.
#pragma once

#include "audio/AudioImports.h"
#include "core/CoreImports.h"
#include "render/RenderImports.h"
#include "scene/RenderTexturePasses.h"
#include "scene/SceneFile.h"
#include "scene/SceneImports.h"
#include "scene/SceneLoadRequest.h"
#include "scene/SoundNode.h"

inline void FillSceneTestImports()
{
    g_CoreImports.makeLoadRequest = MakeSceneLoadRequest;
    g_RenderImports = SceneRenderImports();
    g_AudioImports.soundNodes = SceneSoundNodeCalls();
    g_SceneImports.loadSceneFile = LoadSceneFile;
    g_SceneImports.cloneMesh = CloneMeshNode;
    g_SceneImports.updateMeshStage = UpdateMeshStage;
}
