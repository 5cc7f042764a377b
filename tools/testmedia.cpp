#include "testmedia.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/D3DXMath.h"
#include "core/Math.h"
#include "flatmesh.h"
#include "mediaimage.h"
#include "physics/PhysicsObject.h"
#include "physics/TriMeshData.h"
#include "render/RenderTexture.h"
#include "scene/MeshKV.h"
#include "scene/MeshProjector.h"
#include "scene/MeshSkin.h"

namespace fs = std::filesystem;

namespace {

// A wedge-shaped wing from its root at x = rootX out to its tip, as four
// triangles facing away from the wedge's own centre.
void Wing(FlatMesh& m, float rootX, float tipX)
{
    const D3DXVECTOR3 front{rootX, 0, 0.6f}, back{rootX, 0, -0.8f}, tip{tipX, 0, -0.5f}, top{rootX, 0.2f, -0.1f};
    const D3DXVECTOR3 centre = (front + back + tip + top) * 0.25f;
    m.TriangleAwayFrom(front, back, tip, centre);
    m.TriangleAwayFrom(front, tip, top, centre);
    m.TriangleAwayFrom(back, top, tip, centre);
    m.TriangleAwayFrom(front, top, back, centre);
}

D3DXMATRIX RotationZ(float angle)
{
    D3DXMATRIX r;
    D3DXMatrixRotationZ(&r, angle);
    return r;
}

D3DXMATRIX Translation(float x, float y, float z)
{
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, x, y, z);
    return t;
}

// Model-space keys of the three bones at one time: the hull still, each wing
// turned about its root by the angle (positive raises the tips).
void AddWingKeys(std::vector<std::vector<BoneKey>>& keys, float time, float angle)
{
    BoneKey k{};
    k.time = time;
    k.matrix = IdentityMatrix();
    keys[0].push_back(k);
    k.matrix = RotationZ(-angle) * Translation(-0.5f, 0, 0);
    keys[1].push_back(k);
    k.matrix = RotationZ(angle) * Translation(0.5f, 0, 0);
    keys[2].push_back(k);
}

// A small ship whose wings fold up and down: a hull bone and one bone per
// wing, with the animations "fold" (flat, folded, flat over two seconds) and
// "flap". Each wing's raised root corner is shared half and half with the hull.
bool WriteSkinnedShip(const fs::path& path)
{
    FlatMesh m(true);
    const D3DXVECTOR3 centre{0, 0, 0};
    const D3DXVECTOR3 nose{0, 0, 1.5f}, tail{0, 0, -1.0f}, left{-0.5f, 0, 0}, right{0.5f, 0, 0};
    const D3DXVECTOR3 top{0, 0.4f, 0}, bottom{0, -0.3f, 0};
    for (const D3DXVECTOR3& side : {left, right}) {
        m.TriangleAwayFrom(nose, side, top, centre);
        m.TriangleAwayFrom(tail, side, top, centre);
        m.TriangleAwayFrom(nose, side, bottom, centre);
        m.TriangleAwayFrom(tail, side, bottom, centre);
    }
    m.EndMaterial(0.35f, 0.6f, 0.9f);
    const int hullVertices = m.VertexCount();
    Wing(m, -0.5f, -2.5f);
    const int leftEnd = m.VertexCount();
    Wing(m, 0.5f, 2.5f);
    m.EndMaterial(0.95f, 0.55f, 0.15f);

    std::unique_ptr<MeshKV> mesh = m.Build(path.filename().string().c_str());
    auto* skin = new MeshSkin(mesh.get());
    mesh->SetSkin(skin);
    skin->AddBone("hull", 0, IdentityMatrix());
    skin->AddBone("wing_l", 0, Translation(-0.5f, 0, 0));
    skin->AddBone("wing_r", 0, Translation(0.5f, 0, 0));
    std::vector<SkinVertexWeights> weights(size_t(m.VertexCount()), SkinVertexWeights{1, {1, 0, 0, 0}, {0, 0, 0, 0}});
    const MeshGeometry& g = *mesh->GetGeometry();
    for (int v = hullVertices; v < m.VertexCount(); ++v) {
        const int32_t wing = v < leftEnd ? 1 : 2;
        weights[size_t(v)] = {1, {1, 0, 0, 0}, {wing, 0, 0, 0}};
        if (g.GetVertexPosition(v).y > 0.1f) weights[size_t(v)] = {2, {0.5f, 0.5f, 0, 0}, {0, wing, 0, 0}};
    }
    bool ok = skin->SetWeights(std::move(weights));

    SkinAnimation fold;
    std::strcpy(fold.name, "fold");
    fold.blendTime = 0.25f;
    std::vector<std::vector<BoneKey>> keys(3);
    AddWingKeys(keys, 0.0f, 0.0f);
    AddWingKeys(keys, 1.0f, 1.4f);
    AddWingKeys(keys, 2.0f, 0.0f);
    ok = ok && skin->AddAnimation(fold, keys);

    SkinAnimation flap;
    std::strcpy(flap.name, "flap");
    flap.speed = 2.0f;
    flap.blendTime = 0.25f;
    keys.assign(3, {});
    AddWingKeys(keys, 0.0f, 0.0f);
    AddWingKeys(keys, 0.5f, 0.35f);
    AddWingKeys(keys, 1.0f, 0.0f);
    AddWingKeys(keys, 1.5f, -0.35f);
    AddWingKeys(keys, 2.0f, 0.0f);
    ok = ok && skin->AddAnimation(flap, keys);
    return ok && mesh->WriteFile(path.string().c_str());
}

// A soft round shadow: white, opaque in the middle and fading to clear at
// the rim. Projectors colour it with their own colour.
bool WriteSoftShadow(const fs::path& path)
{
    constexpr int kSide = 64;
    MediaImage image(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float dx = (x + 0.5f) / kSide * 2 - 1, dy = (y + 0.5f) / kSide * 2 - 1;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Full up to 40 % of the radius, then a smooth fall to nothing at 95 %.
            float t = (0.95f - d) / 0.55f;
            t = t < 0 ? 0 : (t > 1 ? 1 : t);
            image.Set(x, y, 1, 1, 1, t * t * (3 - 2 * t));
        }
    return image.WriteTga(path);
}

// A small drone (an octahedron) that casts the soft shadow straight down
// onto whatever lies below it.
bool WriteShadowDrone(const fs::path& path)
{
    FlatMesh m(true);
    const D3DXVECTOR3 v[6] = {{0.6f, 0, 0}, {-0.6f, 0, 0}, {0, 0.35f, 0}, {0, -0.35f, 0}, {0, 0, 0.6f}, {0, 0, -0.6f}};
    for (int top : {2, 3})
        for (int a : {0, 1})
            for (int b : {4, 5}) m.TriangleAwayFrom(v[top], v[a], v[b], {0, 0, 0});
    m.EndMaterial(0.7f, 0.72f, 0.78f);
    std::unique_ptr<MeshKV> mesh = m.Build(path.filename().string().c_str());
    // The texture is named only; the drone's folder holds the image.
    auto* shadow = new RenderTexture("VTShadowSoft.tga", nullptr, nullptr, 0, 4, 0);
    auto* projector = new MeshProjector(mesh.get(), 1, 1, 0, 0, shadow, nullptr);
    projector->SetName("shadow");
    projector->SetColour({0, 0, 0});
    projector->SetAlpha(0.75f);
    mesh->AddProjector(projector);
    return mesh->WriteFile(path.string().c_str());
}

// A flat ground of 1 x 1 cells from -6 to 6 in x and z at y = 0, its faces
// up, with static collision data made of its own triangles, so projectors
// and bodies find it cell by cell.
bool WriteGround(const fs::path& path)
{
    constexpr int kCells = 12;
    MeshBuilder b;
    b.SetVertexColours(false);
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x)
            b.AddVertex({float(x - kCells / 2), 0, float(z - kCells / 2)}, {0, 1, 0}, 0xFFFFFFFF,
                        {float(x) / kCells, float(z) / kCells});
    for (int z = 0; z < kCells; ++z)
        for (int x = 0; x < kCells; ++x) {
            const int a = z * (kCells + 1) + x, c = a + kCells + 1;
            b.AddTriangle(a, c, c + 1);
            b.AddTriangle(a, c + 1, a + 1);
        }
    MeshMaterial material;
    material.SetDiffuseRGB(0.35f, 0.42f, 0.3f);
    material.SetAmbientRGB(0.35f, 0.42f, 0.3f);
    b.EndMaterial(material);
    std::unique_ptr<MeshKV> mesh = b.Build(path.filename().string().c_str());
    auto triangles = std::make_shared<TriMeshData>();
    if (!triangles->BuildFromMesh(*mesh)) return false;
    auto* object = new PhysicsObject(mesh.get());
    object->GetBodyInfo()->mode = kBodyStatic;
    GeomInfo shape;
    shape.type = kGeomTriMesh;
    shape.triMesh = std::move(triangles);
    object->AddGeomInfo(shape);
    mesh->SetPhysicsObject(object);
    return mesh->WriteFile(path.string().c_str());
}

}  // namespace

bool WriteTestMedia(const fs::path& folder)
{
    return WriteSkinnedShip(folder / "VTSkinShip.kmf") && WriteSoftShadow(folder / "VTShadowSoft.tga") &&
        WriteShadowDrone(folder / "VTShadowDrone.kmf") && WriteGround(folder / "VTGround.kmf");
}
