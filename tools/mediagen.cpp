// mediagen: writes the program's default media with the engine's own writers:
// procedural flat-shaded meshes, particle sprites and systems, and the start
// scene, laid out in the folders the media lookup searches. The same source always gives the same bytes.
//
//   mediagen <output folder> <media source folder>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/EngineServices.h"
#include "app/EngineWiring.h"
#include "core/D3DXMath.h"
#include "core/Math.h"
#include "core/MissingFileLog.h"
#include "effects/Particles.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "physics/TriMeshData.h"
#include "render/MeshMaterial.h"
#include "render/RenderTexture.h"
#include "render/TextureEffectsManager.h"
#include "scene/CameraKV.h"
#include "scene/LightKV.h"
#include "scene/LightList.h"
#include "scene/MeshBuilder.h"
#include "scene/MeshKV.h"
#include "scene/MeshManager.h"
#include "scene/MeshProjector.h"
#include "scene/MeshSkin.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneManager.h"
#include "cutscenemedia.h"
#include "physicsdebugmedia.h"
#include "effects/CutScene.h"
#include "particlemedia.h"
#include "uieffects.h"
#include "uipictures.h"
#include "uiskins.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kScenesFolder = "Testing/Vantrel/Media/Scenes";

// A small deterministic generator, independent of the C library.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state(seed) {}
    float Next()  // 0..1
    {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    }

private:
    uint32_t state;
};

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Flat-shaded triangles of a closed, roughly convex shape: every triangle has
// its own vertices with the face normal, wound so that its front faces away
// from the shape's centre.
class FlatMesh {
public:
    explicit FlatMesh(const D3DXVECTOR3& centre) : centre(centre) {}
    void Triangle(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c) { Triangle(a, b, c, centre); }
    // Wound to face away from the centre given (the centre of a part).
    void Triangle(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, const D3DXVECTOR3& centre)
    {
        D3DXVECTOR3 n = Cross(b - a, c - a);
        const D3DXVECTOR3 mid = (a + b + c) * (1.0f / 3.0f);
        if (n.x * (mid.x - centre.x) + n.y * (mid.y - centre.y) + n.z * (mid.z - centre.z) < 0) {
            std::swap(b, c);
            n = -n;
        }
        n = VectorNormalize(n);
        const int i = builder.AddVertex(a, n);
        const int j = builder.AddVertex(b, n);
        const int k = builder.AddVertex(c, n);
        builder.AddTriangle(i, j, k);
    }
    void EndMaterial(float r, float g, float b)
    {
        MeshMaterial m;
        m.SetDiffuseRGB(r, g, b);
        m.SetAmbientRGB(r, g, b);
        builder.EndMaterial(m);
    }
    bool Save(const fs::path& path) const { return builder.Save(path.string().c_str()); }
    int VertexCount() const { return builder.GetVertexCount(); }
    std::unique_ptr<MeshKV> Build(const char* name) const { return builder.Build(name); }

private:
    D3DXVECTOR3 centre;
    MeshBuilder builder;
};

// A dart-shaped hull pointing along +z: a raised spine, swept wings and a
// notched tail, so its outline reads from above.
bool WriteHull(const fs::path& path)
{
    FlatMesh m({0, 0, 0});
    const D3DXVECTOR3 nose{0, 0, 3.2f}, left{-2.2f, 0, -1.6f}, right{2.2f, 0, -1.6f}, tail{0, 0, -0.8f};
    const D3DXVECTOR3 top{0, 0.7f, -0.4f}, bottom{0, -0.45f, -0.4f};
    m.Triangle(nose, left, top);
    m.Triangle(nose, top, right);
    m.Triangle(left, tail, top);
    m.Triangle(top, tail, right);
    m.EndMaterial(0.4f, 0.55f, 0.85f);
    m.Triangle(nose, bottom, left);
    m.Triangle(nose, right, bottom);
    m.Triangle(left, bottom, tail);
    m.Triangle(bottom, right, tail);
    m.EndMaterial(0.22f, 0.27f, 0.4f);
    return m.Save(path);
}

// An icosahedron with each corner pushed in or out a little.
bool WriteAsteroid(const fs::path& path, float radius, uint32_t seed)
{
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<D3DXVECTOR3> v = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                  {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    Lcg random(seed);
    for (D3DXVECTOR3& p : v) p = VectorNormalize(p) * (radius * (0.8f + 0.35f * random.Next()));
    static const int kFaces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                      {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                      {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                      {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    FlatMesh m({0, 0, 0});
    for (const auto& f : kFaces) m.Triangle(v[size_t(f[0])], v[size_t(f[1])], v[size_t(f[2])]);
    m.EndMaterial(0.45f, 0.37f, 0.3f);
    return m.Save(path);
}

// A wedge-shaped wing from its root at x = rootX out to its tip, as four
// triangles facing away from the wedge's own centre.
void Wing(FlatMesh& m, float rootX, float tipX)
{
    const D3DXVECTOR3 front{rootX, 0, 0.6f}, back{rootX, 0, -0.8f}, tip{tipX, 0, -0.5f}, top{rootX, 0.2f, -0.1f};
    const D3DXVECTOR3 centre = (front + back + tip + top) * 0.25f;
    m.Triangle(front, back, tip, centre);
    m.Triangle(front, tip, top, centre);
    m.Triangle(back, top, tip, centre);
    m.Triangle(front, top, back, centre);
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
    FlatMesh m({0, 0, 0});
    const D3DXVECTOR3 nose{0, 0, 1.5f}, tail{0, 0, -1.0f}, left{-0.5f, 0, 0}, right{0.5f, 0, 0};
    const D3DXVECTOR3 top{0, 0.4f, 0}, bottom{0, -0.3f, 0};
    for (const D3DXVECTOR3& side : {left, right}) {
        m.Triangle(nose, side, top);
        m.Triangle(tail, side, top);
        m.Triangle(nose, side, bottom);
        m.Triangle(tail, side, bottom);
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
// the rim, as an uncompressed 32-bit TGA (top row first). Projectors colour
// it with their own colour.
bool WriteSoftShadow(const fs::path& path)
{
    constexpr int kSide = 64;
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = char(kSide);
    s[14] = char(kSide);
    s[16] = 32;
    s[17] = 0x28;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float dx = (x + 0.5f) / kSide * 2 - 1, dy = (y + 0.5f) / kSide * 2 - 1;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Full up to 40 % of the radius, then a smooth fall to nothing at 95 %.
            float t = (0.95f - d) / 0.55f;
            t = t < 0 ? 0 : (t > 1 ? 1 : t);
            const auto a = char(int(std::lround(255 * t * t * (3 - 2 * t))));
            s += {char(255), char(255), char(255), a};
        }
    std::ofstream out(path, std::ios::binary);
    out << s;
    return bool(out);
}

// A small drone (an octahedron) that casts the soft shadow straight down
// onto whatever lies below it.
bool WriteShadowDrone(const fs::path& path)
{
    FlatMesh m({0, 0, 0});
    const D3DXVECTOR3 v[6] = {{0.6f, 0, 0}, {-0.6f, 0, 0}, {0, 0.35f, 0}, {0, -0.35f, 0}, {0, 0, 0.6f}, {0, 0, -0.6f}};
    for (int top : {2, 3})
        for (int a : {0, 1})
            for (int b : {4, 5}) m.Triangle(v[top], v[a], v[b]);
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
    InstallEngineHooks();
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

struct Placement {
    const char* mesh;
    D3DXVECTOR3 position;
    float yaw;
};

bool WriteStartScene(const fs::path& folder)
{
    // The program's singletons, without a device: meshes keep their geometry
    // in memory, which is all the writers need.
    EngineServices services;

    bool ok = true;
    {
        auto* scene = new Scene(nullptr);
        const std::string dir = folder.string();
        const Placement placements[] = {
            {"VTHull.kmf", {0, 0, 0}, 0.0f},        {"VTAsteroidL.kmf", {-12, 0, 7}, 0.4f},
            {"VTAsteroidM.kmf", {10, 0, 9}, 1.3f},  {"VTAsteroidS.kmf", {7, 0, -6}, 2.1f},
            {"VTAsteroidM.kmf", {-8, 0, -8}, 0.9f}, {"VTAsteroidS.kmf", {-3, 0, 12}, 2.7f},
        };
        MeshKV* hull = nullptr;
        for (const Placement& p : placements) {
            auto* mesh = new MeshKV(scene, p.mesh, dir.c_str(), nullptr, false);
            mesh->SetPosition(p.position);
            mesh->SetOrientation(QuaternionFromYawPitchRoll(p.yaw, 0, 0));
            scene->AddRenderObject(mesh);
            if (!hull) hull = mesh;
        }
        // The ship's engine flame burns behind its tail and moves with it.
        auto* flame = new Particles(scene, "VTEngineFlame.kps", dir.c_str(), nullptr, true);
        flame->SetPosition({0, 0.1f, -0.9f});
        AttachToParent(hull, flame);
        scene->AddTransparentObject(flame);
        const D3DXVECTOR3 sunDirection = VectorNormalize({0.35f, -1.0f, 0.45f});
        scene->AddRenderObject(
            new LightKV(scene, "Sun", 0, {0, 30, 0}, QuaternionFromDirection(sunDirection), {0.9f, 0.86f, 0.8f}, true));

        SceneSettings& s = *scene->GetSettings();
        s.backgroundColor = ColorFromVector({0.02f, 0.03f, 0.08f});
        s.ambientColor = ColorFromVector({0.3f, 0.3f, 0.36f});

        // The game's play area lies on the plane y = 0; the camera looks down
        // on it from above and a little behind.
        CameraKV* camera = scene->GetCamera();
        const D3DXVECTOR3 eye{0, 45, -18};
        camera->SetPerspective(eye, QuaternionFromDirection(VectorNormalize(-eye)), 0.785398f, 1.0f, 1000.0f);
        camera->Update(0);
        g_SceneViewState.orbitTarget = {0, 0, 0};

        // The camera flight the splash plays over the scene, looping.
        ok = WriteStartCutScene(folder, eye, camera->GetOrientation(), camera->GetFOV());
        if (ok) {
            auto* flight = new CutSceneSet("DFScene30.cut", dir.c_str(), nullptr);
            flight->SetLoop(true);
            scene->SetCutScene(flight, true);
        }

        ok = ok && g_MissingFileLog->GetCount() == 0 && SaveSceneAs(scene, (folder / "DFScene30.KSF").string().c_str());
        if (!ok)
            std::fprintf(stderr, "mediagen: start scene not written (%d missing files)\n",
                         g_MissingFileLog->GetCount());
        delete scene;
    }
    return ok;
}

bool CopyText(const fs::path& from, const fs::path& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return bool(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mediagen <output folder> <media source folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path source = argv[2];
    const fs::path scenes = out / kScenesFolder;
    std::error_code ec;
    fs::create_directories(scenes, ec);
    bool ok = !ec;
    ok = ok && CopyText(source / "ErrorGraphics.txt", out / "Testing/Vantrel/Media/ErrorGraphics.txt");
    ok = ok && WriteHull(scenes / "VTHull.kmf");
    ok = ok && WriteAsteroid(scenes / "VTAsteroidL.kmf", 2.6f, 11);
    ok = ok && WriteAsteroid(scenes / "VTAsteroidM.kmf", 1.8f, 23);
    ok = ok && WriteAsteroid(scenes / "VTAsteroidS.kmf", 1.0f, 37);
    ok = ok && WriteSkinnedShip(scenes / "VTSkinShip.kmf");
    ok = ok && WriteSoftShadow(scenes / "VTShadowSoft.tga");
    ok = ok && WriteShadowDrone(scenes / "VTShadowDrone.kmf");
    ok = ok && WriteGround(scenes / "VTGround.kmf");
    ok = ok && WriteParticleMedia(scenes);
    ok = ok && WriteStartScene(scenes);
    // The load screen, and the skins, pictures and effect sets of the forms.
    ok = ok && CopyText(source / "uiLoadScreen.kfr", out / "Testing/Vantrel/Media/uiLoadScreen.kfr");
    ok = ok && WriteUiSkins(out / "Testing/Vantrel/Media");
    ok = ok && WriteUiPictures(out / "Testing/Vantrel/Media");
    ok = ok && WriteUiEffectSets(source / "forms/uiEffectSets.recipe", out / "Testing/Vantrel/Media");
    ok = ok && WritePhysicsDebugMeshes(out / "Testing/Vantrel/Media/KVMeshes");
    if (!ok) std::fprintf(stderr, "mediagen: failed\n");
    return ok ? 0 : 1;
}
