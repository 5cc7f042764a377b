// The scene-to-texture passes of render textures (live views, camera views,
// mirrors, baked silhouettes) and the per-update fills of mesh stages. They
// draw scenes and meshes, so they live with the scene graph.
#include "scene/RenderTexturePasses.h"

#include <cmath>

#include "core/D3DXMath.h"
#include "core/Math.h"
#include "core/Messages.h"
#include "render/MeshTextureStage.h"
#include "render/RenderStateCache.h"
#include "render/RenderTexture.h"
#include "render/TextureEffectsManager.h"
#include "scene/CameraKV.h"
#include "scene/MeshDraw.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"
#include "scene/SceneHost.h"

namespace {

// Builds a left-handed view matrix from eye toward eye plus direction, with world +y as the up
// vector.
D3DXMATRIX LookAlong(const D3DXVECTOR3& eye, const D3DXVECTOR3& direction)
{
    D3DXMATRIX view;
    const D3DXVECTOR3 at = eye + direction;
    const D3DXVECTOR3 up{0, 1, 0};
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    return view;
}

// When BeginRender fails, nothing is cleared or drawn and EndRender is not called. Otherwise the
// target is cleared to the scene's background colour and the scene is drawn with
// kRenderReflection, so its nodes know they are drawing into a texture.
void DrawInto(RenderTexture* t, Scene* scene, const D3DXMATRIX& view, const D3DXMATRIX& projection)
{
    if (FAILED(t->BeginRender(view, projection, true))) return;
    t->Clear(scene->GetSettings()->backgroundColor);
    scene->Render(kRenderReflection, nullptr, nullptr, nullptr);
    t->EndRender();
}

}  // namespace

// A camera-view or mirror stage of a mesh in view gets this update's image.
void UpdateMeshStage(MeshKV* mesh, int stage)
{
    // Returns early when the stage has no texture, the scene has no camera or the mesh's bounding
    // volume is out of view. The texture then keeps the image it already holds.
    RenderTexture* t = mesh->GetTextureStage(stage)->texture;
    Scene* scene = mesh->GetScene();
    CameraKV* camera = scene ? scene->GetCamera() : nullptr;
    if (!t || !camera || !mesh->GetBoundingVolume()->IsInView()) return;
    // The centre is the bounding volume's centre, turned by the mesh's local orientation and
    // offset by its local position, so it is built from the local pose and not the world matrix.
    const D3DXQUATERNION q = mesh->GetOrientationValue(false);
    const D3DXVECTOR3 p = mesh->GetPositionValue(false);
    const BoundingVolume& b = *mesh->GetBoundingVolume();
    const D3DXVECTOR3 centre = p + RotateVectorByQuaternion(b.centre, q);
    if (t->GetViewMode() == kViewCamera) {
        // A camera view looks out from the mesh's centre, back along the camera's look direction,
        // so it faces the viewer.
        RenderCameraView(t, scene, centre, -camera->GetLook(), 2.5f);
    } else if (t->GetViewMode() == kViewMirror) {
        const D3DXVECTOR3 normal = RotateVectorByQuaternion({0, 1, 0}, q);
        // Seen from behind, the mirror keeps its last image.
        if (VectorDot(normal, centre - camera->GetPositionValue(false)) > 0) return;
        // Only the two extreme corners are turned into place, each by the same rotation and offset
        // as the centre.
        BoundingBox corners;
        corners.maximum = RotateVectorByQuaternion(b.box.maximum, q) + p;
        corners.minimum = RotateVectorByQuaternion(b.box.minimum, q) + p;
        RenderMirror(t, scene, camera->GetPositionValue(false), camera->GetLook(), centre, normal, corners);
    }
}

// The float argument is not read. The projection is whatever the render state cache holds now.
// Texture effects get the direction with no up or right vector.
void RenderView(RenderTexture* target, Scene* scene, const D3DXVECTOR3& eye, const D3DXVECTOR3& direction, float)
{
    if (!scene || !g_RenderStateCache) return;
    if (g_TextureEffectsManager) g_TextureEffectsManager->SetReflectionCamera(direction, nullptr, nullptr);
    DrawInto(target, scene, LookAlong(eye, direction), g_RenderStateCache->GetProjectionMatrix());
}

void RenderCameraView(RenderTexture* target, Scene* scene, const D3DXVECTOR3& eye, const D3DXVECTOR3& direction,
                      float fov)
{
    // The scene's camera supplies the aspect ratio and the near and far distances, and only the
    // angle comes from fov. Nothing is drawn without a camera or a render state cache.
    CameraKV* c = scene ? scene->GetCamera() : nullptr;
    if (!c || !g_RenderStateCache) return;
    // The negative angle turns the image by half a turn.
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, -fov, c->GetAspect(), c->GetNear(), c->GetFar());
    // Texture effects get the camera's own up and right vectors, not reflected ones.
    if (g_TextureEffectsManager) g_TextureEffectsManager->SetReflectionCamera(direction, &c->GetUp(), &c->GetRight());
    DrawInto(target, scene, LookAlong(eye, direction), projection);
}

void RenderMirror(RenderTexture* target, Scene* scene, const D3DXVECTOR3& cameraPosition, const D3DXVECTOR3& cameraLook,
                  const D3DXVECTOR3& centre, const D3DXVECTOR3& normal, const BoundingBox& bounds)
{
    CameraKV* c = scene ? scene->GetCamera() : nullptr;
    if (!c || !g_RenderStateCache) return;
    D3DXMATRIX view, projection;
    float nearDistance = 0;
    // MirrorMatrices fills view and projection from the viewer's position, the mirror's centre,
    // normal and bounds, and the camera's far distance. These two matrices are what the mirror
    // image is drawn with.
    RenderTexture::MirrorMatrices(cameraPosition, centre, normal, bounds, c->GetFar(), view, projection, nearDistance);
    D3DXPLANE plane;
    D3DXPlaneFromPointNormal(&plane, &centre, &normal);
    // This reflection through the mirror's plane is only applied to the camera vectors handed to
    // texture effects; the right vector is negated before it is reflected.
    D3DXMATRIX reflect;
    D3DXMatrixReflect(&reflect, &plane);
    if (g_TextureEffectsManager) {
        const D3DXVECTOR3 look = VectorTransformNormal(cameraLook, reflect);
        const D3DXVECTOR3 up = VectorTransformNormal(c->GetUp(), reflect);
        const D3DXVECTOR3 right = VectorTransformNormal(-c->GetRight(), reflect);
        g_TextureEffectsManager->SetReflectionCamera(look, &up, &right);
    }
    DrawInto(target, scene, view, projection);
}

// The silhouette in the material's emissive colour, no texture.
constexpr StageStateEntry kBakeStages[] = {
    {0, D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {0, D3DTSS_COLORARG1, D3DTA_DIFFUSE}, {0, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},    {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};

void BakeMesh(RenderTexture* target, MeshKV* mesh, const D3DXVECTOR3& direction, const D3DXVECTOR3& up,
              const D3DXVECTOR3& colour, int)
{
    if (!target || !mesh || !g_RenderStateCache) return;
    // Any dirty bit means the world matrix is stale, so it is rebuilt first and the pose read
    // below is current.
    if (mesh->GetDirtyFlags()) mesh->UpdateWorldMatrix(nullptr);
    const D3DXMATRIX world = mesh->GetWorldMatrix();
    const D3DXVECTOR3 p = MatrixGetTranslation(world);
    const D3DXQUATERNION q = QuaternionFromMatrix(world);
    const BoundingVolume& b = *mesh->GetBoundingVolume();
    const D3DXVECTOR3 centre = p + RotateVectorByQuaternion(b.centre, QuaternionConjugate(q));
    // The eye backs off from the centre against direction by one and a half bounding radii: a
    // radius of 2 puts it 3 units away.
    const D3DXVECTOR3 eye = centre - direction * (1.5f * b.radius);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtRH(&view, &eye, &centre, &up);
    float width = 0, farDistance = 0;
    RenderTexture::BakeProjection(b.radius, projection, width, farDistance);
    RenderStateCache& c = *g_RenderStateCache;
    // These states are set before BeginRender and are not put back here. Blending is source alpha
    // over a zeroed destination, depth testing is off, and counter-clockwise faces are culled.
    c.SetMaterialEmissiveVec(colour, 1.0f);
    c.SetDestBlend(D3DBLEND_ZERO);
    c.SetSrcBlend(D3DBLEND_SRCALPHA);
    c.SetZEnable(0);
    c.SetZFunc(D3DCMP_ALWAYS);
    c.SetCullMode(D3DCULL_CCW);
    c.SetStageStates(kBakeStages);
    // On failure an error is shown and the states set above stay in place.
    if (FAILED(target->BeginRender(view, projection, true))) {
        ShowError("Error Baking Texture!");
        return;
    }
    target->Clear(0x000A0A0A);
    mesh->Render(23);
    target->EndRender();
}

// Only meshes are cloned, into the target scene through MeshKV's copying constructor. Any other
// kind gives null.
RenderObject* CloneMeshNode(Scene* target, const RenderObject* source)
{
    return source->GetType() == kTypeMesh ? new MeshKV(*static_cast<const MeshKV*>(source), target) : nullptr;
}

// Only meshStageTexture checks the stage index, answering null outside 0..3. cameraFar gives 0
// without a current camera, and renderView does nothing without a scene host holding a scene.
RenderImports SceneRenderImports()
{
    RenderImports ops;
    ops.meshInView = [](MeshKV* m) { return m->GetBoundingVolume()->IsInView(); };
    ops.meshPosition = [](MeshKV* m) { return m->GetPositionValue(false); };
    ops.meshStageTexture = [](MeshKV* m, int stage) {
        return stage >= 0 && stage < 4 ? m->GetTextureStage(stage)->texture : nullptr;
    };
    ops.cameraFar = []() { return g_CurrentCamera ? g_CurrentCamera->GetFar() : 0.0f; };
    ops.renderView = [](RenderTexture* t, const D3DXVECTOR3& eye, const D3DXVECTOR3& direction) {
        if (g_SceneHost && g_SceneHost->GetScene()) RenderView(t, g_SceneHost->GetScene(), eye, direction, 0);
    };
    return ops;
}
