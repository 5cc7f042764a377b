// RenderImports: every call the renderer makes upward, in one record. The
// program shell fills it at start-up (app/EngineWiring.cpp); tests fill what
// they need. An unset member means the feature is off, never a crash.
// Seams held by one object (the render-state cache's antialias query and
// defaults hook, FrameControl's reset hooks and device owners) are set on
// that object by the shell when it makes it.
#pragma once

#include "core/MathTypes.h"

class MeshKV;
class RenderTexture;

struct RenderImports {
    // The texture-effects manager's live views: whether a mesh is in view,
    // where it stands, the render texture of one of its stages (0..3).
    // scene/ provides all three (SceneRenderImports). Unset: no live
    // view is chosen.
    bool (*meshInView)(MeshKV* mesh) = nullptr;
    D3DXVECTOR3 (*meshPosition)(MeshKV* mesh) = nullptr;
    RenderTexture* (*meshStageTexture)(MeshKV* mesh, int stage) = nullptr;
    // The current camera's far distance, how far a live view may be; scene/.
    float (*cameraFar)() = nullptr;
    // Draws the host's current scene into the texture from eye along
    // direction, the nearest live view's picture; scene/.
    void (*renderView)(RenderTexture* texture, const D3DXVECTOR3& eye, const D3DXVECTOR3& direction) = nullptr;
};
extern RenderImports g_RenderImports;
