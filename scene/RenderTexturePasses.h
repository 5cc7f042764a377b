// The scene-to-texture passes of render textures: live views, camera views,
// mirrors and baked silhouettes. They draw scenes and meshes, so they live
// with the scene graph rather than with the render texture.
#pragma once

#include "core/MathTypes.h"
#include "render/RenderImports.h"

class MeshKV;
class RenderObject;
class RenderTexture;
class Scene;

// The scene seen from eye along direction, with the frame's projection.
void RenderView(RenderTexture* target, Scene* scene, const D3DXVECTOR3& eye, const D3DXVECTOR3& direction, float fov);
// The scene through its camera's lens, turned by half a turn.
void RenderCameraView(RenderTexture* target, Scene* scene, const D3DXVECTOR3& eye, const D3DXVECTOR3& direction,
                      float fov);
// The scene mirrored in the plane through centre with the given normal.
void RenderMirror(RenderTexture* target, Scene* scene, const D3DXVECTOR3& cameraPosition, const D3DXVECTOR3& cameraLook,
                  const D3DXVECTOR3& centre, const D3DXVECTOR3& normal, const BoundingBox& bounds);
// A camera-view or mirror stage of a mesh in view gets this update's image
// (SceneImports.updateMeshStage).
void UpdateMeshStage(MeshKV* mesh, int stage);
// The copy of a mesh node that a scene copy carries; null for other kinds
// (SceneImports.cloneMesh).
RenderObject* CloneMeshNode(Scene* target, const RenderObject* source);
// The scene graph's answers to the texture-effects manager's live views
// (the whole of RenderImports).
RenderImports SceneRenderImports();
// The mesh's silhouette in one colour, seen along direction.
void BakeMesh(RenderTexture* target, MeshKV* mesh, const D3DXVECTOR3& direction, const D3DXVECTOR3& up,
              const D3DXVECTOR3& colour, int unused);
