// The physics debug display of the world: loading the primitive meshes and
// the triangle-mesh renderers, and drawing every shape of every object.
#include "core/D3DXMath.h"
#include "core/Math.h"
#include "physics/PhysicsWorld.h"
#include "physics/TriMeshRenderer.h"
#include "render/RenderStateCache.h"
#include "scene/MeshKV.h"

namespace {

// debugMeshes[i] is loaded from entry i, so this order must match the values of the kDebug mesh
// index constants used in DrawObjectDebug.
constexpr const char* kDebugMeshFiles[PhysicsWorld::kDebugMeshCount] = {
    "colPrimSphere.kmf", "colPrimBox.kmf", "colPrimCapsuleM.kmf", "colPrimCapsuleT.kmf", "colPrimCapsuleB.kmf"};
constexpr const char* kDebugMeshFolder = "KVMeshes";
const D3DXVECTOR3 kDebugColour{0, 0, 1};
constexpr float kDebugAlpha = 0.25f;

D3DXMATRIX PoseMatrix(const D3DXVECTOR3& position, const D3DXQUATERNION& orientation)
{
    D3DXMATRIX r, t;
    D3DXMatrixRotationQuaternion(&r, &orientation);
    D3DXMatrixTranslation(&t, position.x, position.y, position.z);
    // With D3DX row vectors, r * t rotates first and then translates.
    return r * t;
}

// The pose (in the object's frame, rotated by q) placed by the object's
// pose P: rotation q then P's, position through P.
void DrawPrimitive(MeshKV* mesh, const D3DXVECTOR3& position, const D3DXQUATERNION& orientation, const D3DXMATRIX& pose,
                   const D3DXQUATERNION& poseOrientation, const D3DXVECTOR3& scale)
{
    if (!mesh) return;
    D3DXVECTOR3 placed;
    D3DXVec3TransformCoord(&placed, &position, &pose);
    D3DXQUATERNION rotation;
    D3DXQuaternionMultiply(&rotation, &orientation, &poseOrientation);
    mesh->SetPosition(placed);
    mesh->SetOrientation(rotation);
    mesh->SetScale(scale);
    mesh->UpdateWorldMatrix(nullptr);
    // The meshes are shared by every shape drawn, so colour, alpha, pose and scale are set again
    // on each draw.
    if (mesh->GetMaterialCount() > 0) mesh->GetMaterial(0).SetEmissiveRGB(kDebugColour);
    mesh->SetAlpha(kDebugAlpha);
    mesh->Render(kRenderNoCull);
}

}  // namespace

void PhysicsWorld::LoadDebugMeshes(Scene* scene)
{
    for (int i = 0; i < kDebugMeshCount; ++i) {
        // Created only when absent, so repeated loads reuse the meshes and only move them to the
        // new scene.
        if (!debugMeshes[i]) debugMeshes[i] = new MeshKV(scene, kDebugMeshFiles[i], kDebugMeshFolder, nullptr, false);
        // Kept across loads: they follow the host to its current scene, so
        // none points at a scene since deleted.
        debugMeshes[i]->SetScene(scene);
    }
    // Rebuilt in the order DrawDebug walks: static, kinematic, then dynamic lists, and geoms in
    // their order within each object. The running counter in DrawObjectDebug pairs the nth
    // triangle-mesh geom it draws with the nth renderer made here.
    triMeshRenderers.clear();
    for (const std::vector<PhysicsObject*>* list : {&staticObjects, &kinematicObjects, &dynamicObjects})
        for (PhysicsObject* object : *list)
            for (const GeomInfo& info : object->geomInfos)
                if (info.triMesh) triMeshRenderers.push_back(std::make_unique<TriMeshRenderer>(info.triMesh.get()));
}

void PhysicsWorld::ReleaseDebugMeshes()
{
    // The renderers go first, before the primitive meshes are deleted and their slots nulled.
    triMeshRenderers.clear();
    for (MeshKV*& mesh : debugMeshes) {
        delete mesh;
        mesh = nullptr;
    }
}

void PhysicsWorld::DrawDebug()
{
    // One counter for the whole pass, so the renderer index continues from object to object.
    int counter = 0;
    for (const std::vector<PhysicsObject*>* list : {&staticObjects, &kinematicObjects, &dynamicObjects})
        for (PhysicsObject* object : *list) DrawObjectDebug(object, counter);
}

void PhysicsWorld::DrawObjectDebug(PhysicsObject* object, int& counter)
{
    if (!object) return;
    const D3DXQUATERNION poseOrientation = object->GetOrientation();
    const D3DXMATRIX pose = PoseMatrix(object->GetPosition(), poseOrientation);
    // The primitives are drawn scaled, so normals are renormalised for lighting; this is switched
    // back off after the object's shapes.
    if (g_RenderStateCache) g_RenderStateCache->SetNormalizeNormals(1);
    for (size_t i = 0; i < object->geomInfos.size(); ++i) {
        // A record whose shape geom was not built is not drawn.
        if (!object->GetShapeGeom(int(i))) continue;
        const GeomInfo& info = object->geomInfos[i];
        switch (info.type) {
        case kGeomBox:
            DrawPrimitive(debugMeshes[kDebugBox], info.position, info.orientation, pose, poseOrientation, info.size);
            break;
        case kGeomSphere:
            // A sphere mesh scaled evenly by the radius in size.x.
            DrawPrimitive(debugMeshes[kDebugSphere], info.position, info.orientation, pose, poseOrientation,
                          {info.size.x, info.size.x, info.size.x});
            break;
        case kGeomCapsule: {
            // Drawn only when all three capsule parts loaded; otherwise this shape is skipped.
            if (!debugMeshes[kDebugCapsuleMiddle] || !debugMeshes[kDebugCapsuleTop] ||
                !debugMeshes[kDebugCapsuleBottom])
                break;
            // Example: size (0.5, 2, 0) gives radius 0.5 and half 1. The middle part is scaled
            // (0.5, 0.5, 1), and the two caps sit one unit along the shape's rotated z axis on
            // either side of its centre.
            const float radius = info.size.x, half = info.size.y * 0.5f;
            DrawPrimitive(debugMeshes[kDebugCapsuleMiddle], info.position, info.orientation, pose, poseOrientation,
                          {radius, radius, half});
            const D3DXVECTOR3 axis = RotateVectorByQuaternion({0, 0, half}, info.orientation);
            const D3DXVECTOR3 uniform{radius, radius, radius};
            DrawPrimitive(debugMeshes[kDebugCapsuleTop], info.position - axis, info.orientation, pose, poseOrientation,
                          uniform);
            DrawPrimitive(debugMeshes[kDebugCapsuleBottom], info.position + axis, info.orientation, pose,
                          poseOrientation, uniform);
            break;
        }
        case kGeomTriMesh:
            // The bounds check keeps a counter running past the renderers from indexing outside
            // them.
            if (counter < int(triMeshRenderers.size())) {
                // The owner node's world matrix is used when there is an owner, otherwise the
                // object's own pose.
                const D3DXMATRIX owner = object->GetOwner() ? object->GetOwner()->GetWorldMatrix() : pose;
                // The geom's local pose is applied first, then the owner's matrix.
                const D3DXMATRIX world = PoseMatrix(info.position, info.orientation) * owner;
                triMeshRenderers[size_t(counter)]->Render(kDebugColour, kDebugAlpha, world);
                ++counter;
            }
            break;
        default: break;
        }
    }
    if (g_RenderStateCache) g_RenderStateCache->SetNormalizeNormals(0);
}
