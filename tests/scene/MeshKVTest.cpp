/*
 * Checks how MeshKV nodes share loaded data through the global mesh manager and how they behave
 * once placed. Loading a file name that is already known, whatever its folder or letter case,
 * gives a clone. A clone takes the lowest free clone index and shares geometry and texture stages
 * but keeps its own materials. A unique load bypasses that sharing. Further tests cover scene
 * copies, live-view choice by distance and visibility, missing files, tag points that follow the
 * pose, ray tests, culling and alpha when drawing, and bounding-sphere overlap.
 */
#include <cmath>
#include <memory>

#include "MeshTestSupport.h"
#include "core/Math.h"
#include "render/MeshTextureStage.h"
#include "render/RenderTexture.h"
#include "scene/CameraKV.h"
#include "scene/MeshDraw.h"
#include "scene/MeshTagPoints.h"
#include "scene/Scene.h"

namespace {

using MeshKVTest = MeshFixture;

// second names the same file from another folder in capitals and still joins first; third copies
// first directly; their indexes run 0, 1, 2.
TEST_F(MeshKVTest, ClonesTakeTheLowestFreeIndexAndShareTheirData)
{
    const std::string path = SaveCube("Rock.kmf");
    std::filesystem::create_directories(dir / "elsewhere");
    MeshKV* first = new MeshKV(nullptr, path.c_str(), nullptr, nullptr, false);
    MeshKV* second = new MeshKV(nullptr, (dir / "elsewhere" / "ROCK.KMF").string().c_str(), nullptr, nullptr, false);
    MeshKV* third = new MeshKV(*first);
    EXPECT_EQ(first->GetCloneIndex(), 0);
    EXPECT_EQ(second->GetCloneIndex(), 1);
    EXPECT_EQ(third->GetCloneIndex(), 2);
    EXPECT_EQ(second->GetGeometry(), first->GetGeometry());
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);  // the second name was never looked up

    // Deleting second frees index 1, and fourth, named without any folder, takes it instead of the
    // next unused index 3.
    delete second;
    MeshKV* fourth = new MeshKV(nullptr, "rock.kmf", nullptr, nullptr, false);
    EXPECT_EQ(fourth->GetCloneIndex(), 1);

    // Materials are the node's own, stages are shared.
    fourth->SetAlpha(0.25f);
    EXPECT_EQ(first->GetAlpha(), 1.0f);
    // A texture set on one clone's stage shows up on every clone, since the stages are shared.
    RenderTexture* t = new RenderTexture(1, 0, kTextureTarget, 0, false);
    fourth->SetStageTexture(1, t, true);
    EXPECT_EQ(first->GetTextureStage(1)->texture, t);

    std::vector<MeshKV*> clones;
    // The deleted second is absent from the list.
    g_MeshManager->CollectClones(first, clones, true);
    EXPECT_EQ(clones, (std::vector<MeshKV*>{first, third, fourth}));

    // The first-loaded node can go first; the others keep drawing from the data.
    delete first;
    EXPECT_EQ(third->GetGeometry()->GetTriangleCount(), 12);
    delete third;
    delete fourth;
    EXPECT_EQ(g_MeshManager->GetCount(), 0);
}

// Copying the scene clones each mesh into the copy, with the next free index and the copy as its
// scene. Destroying the copy removes that clone from the manager and leaves only the original.
TEST_F(MeshKVTest, ACopiedSceneHoldsClonesOfItsMeshes)
{
    CameraKV camera(nullptr, 1.0f);
    Scene source(&camera);
    auto* mesh = new MeshKV(&source, SaveCube("rock.kmf").c_str(), nullptr, nullptr, false);
    source.AddRenderObject(mesh);
    {
        Scene copy(source);
        ASSERT_EQ(copy.GetOpaqueCount(), 1);
        auto* clone = static_cast<MeshKV*>(copy.GetOpaqueObject(0));
        EXPECT_NE(clone, mesh);
        EXPECT_EQ(clone->GetScene(), &copy);
        EXPECT_EQ(clone->GetCloneIndex(), 1);
        EXPECT_EQ(clone->GetGeometry(), mesh->GetGeometry());
    }
    EXPECT_EQ(g_MeshManager->GetCount(), 1);
}

// Three unique loads each register a live view. hidden at z 3 is nearest but is marked out of
// view, so it is skipped. farther and nearer differ by 0.7, under one unit, so farther, which was
// registered first, is chosen.
TEST_F(MeshKVTest, NearestVisibleLiveViewWinsWithTiesToTheEarlier)
{
    std::vector<uint8_t> file = ReadBytes(SaveCube("screen.kmf"));
    const std::string end = "end_file\r\n";
    file.resize(file.size() - end.size());
    const std::string section = "texture_data 1 {\r\n\t0 0 \"sys\" 3 4 1\r\nend_file\r\n";
    file.insert(file.end(), section.begin(), section.end());
    WriteBytes(Path("screen.kmf"), file);
    CameraKV camera(nullptr, 1.0f);
    camera.SetFar(50.0f);
    g_CurrentCamera = &camera;
    auto load = [&](float z) {
        auto m = std::make_unique<MeshKV>(nullptr, Path("screen.kmf").c_str(), nullptr, nullptr, true);
        m->SetPosition({0, 0, z});
        m->GetBoundingVolume()->inView = true;
        return m;
    };
    auto farther = load(10.9f);
    auto nearer = load(10.2f);
    auto hidden = load(3.0f);
    hidden->GetBoundingVolume()->inView = false;
    const LiveViewRecord* best = g_TextureEffectsManager->FindNearestLiveView();
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->mesh, farther.get());  // within one whole unit: the earlier record

    // At 60 and 70 both are past the far distance of 50, and hidden is still out of view, so
    // nothing qualifies.
    farther->SetPosition({0, 0, 60});
    nearer->SetPosition({0, 0, 70});
    EXPECT_EQ(g_TextureEffectsManager->FindNearestLiveView(), nullptr);  // beyond the far distance
    // Cleared because the camera is a local that ends with the test.
    g_CurrentCamera = nullptr;
}

// After the file changes, a non-unique load still gets the registered 12-triangle data. The unique
// load reads the new one-triangle file, starts at clone index 0 with its own counter, and is left
// out of shared's clones.
TEST_F(MeshKVTest, UniqueLoadReadsTheFileAgain)
{
    const std::string path = SaveCube("ship.kmf");
    MeshKV* shared = new MeshKV(nullptr, path.c_str(), nullptr, nullptr, false);
    // The file changes on disk: only a unique load sees it.
    MeshBuilder small;
    small.AddVertex({0, 0, 0}, {0, 0, -1});
    small.AddVertex({0, 1, 0}, {0, 0, -1});
    small.AddVertex({1, 0, 0}, {0, 0, -1});
    small.AddTriangle(0, 1, 2);
    ASSERT_TRUE(small.Save(path.c_str()));
    MeshKV* clone = new MeshKV(nullptr, path.c_str(), nullptr, nullptr, false);
    MeshKV* unique = new MeshKV(nullptr, path.c_str(), nullptr, nullptr, true);
    EXPECT_EQ(clone->GetGeometry()->GetTriangleCount(), 12);
    EXPECT_EQ(unique->GetGeometry()->GetTriangleCount(), 1);
    EXPECT_EQ(unique->GetCloneIndex(), 0);
    EXPECT_NE(unique->GetCloneCounter(), shared->GetCloneCounter());
    std::vector<MeshKV*> clones;
    g_MeshManager->CollectClones(shared, clones, true);
    EXPECT_EQ(clones, (std::vector<MeshKV*>{shared, clone}));
}

// A missing file logs one record under the name as given. It still yields a node whose empty
// geometry, with formatIndex -1, is shared by its copy.
TEST_F(MeshKVTest, MissingFileGivesAnEmptyNodeThatClonesShare)
{
    MeshKV* missing = new MeshKV(nullptr, "nowhere.kmf", dir.c_str(), nullptr, false);
    ASSERT_EQ(g_MissingFileLog->GetCount(), 1);
    EXPECT_STREQ(g_MissingFileLog->GetRecord(0).name, "nowhere.kmf");
    EXPECT_FALSE(missing->GetAssetName().IsLoaded());
    MeshKV* clone = new MeshKV(*missing);
    EXPECT_EQ(clone->GetGeometry(), missing->GetGeometry());
    EXPECT_EQ(missing->GetGeometry()->formatIndex, -1);
}

// The point (0,0,1) turned a quarter turn about y becomes (1,0,0), and the mesh offset of 10 in x
// gives (11,0,0). The point's direction also ends along +x. The two points differ only in name
// case, and the case-ignoring lookup returns the first one.
TEST_F(MeshKVTest, TagPointFollowsTheMeshPose)
{
    auto mesh = Cube().Build("ship.kmf");
    TagPoint nose;
    std::strcpy(nose.name, "Nose");
    nose.position = {0, 0, 1};
    TagPoint other = nose;
    std::strcpy(other.name, "NOSE");
    auto* points = new MeshTagPoints(mesh.get());
    points->Add(nose);
    points->Add(other);
    mesh->SetTagPoints(points);
    mesh->SetPosition({10, 0, 0});
    mesh->SetOrientation(QuaternionFromAxisAngle({0, 1, 0}, 3.14159265f / 2));
    mesh->UpdateWorldMatrix(nullptr);
    const D3DXVECTOR3 p = points->GetWorldPosition(0);
    EXPECT_NEAR(p.x, 11, 1e-5f);
    EXPECT_NEAR(p.y, 0, 1e-5f);
    EXPECT_NEAR(p.z, 0, 1e-5f);
    const D3DXVECTOR3 d = points->GetWorldDirection(0);
    EXPECT_NEAR(d.x, 1, 1e-5f);
    EXPECT_EQ(points->FindByName("nose"), &points->GetAt(0));
    int index = -1;
    EXPECT_FALSE(points->FindIndexByName("tail", index));
}

// The cube at z 10 scaled by 2 is hit at z 9, which puts its front face one unit before the
// centre; the hit keeps the ray's x of 0.2.
TEST_F(MeshKVTest, PreciseRayTestHitsFrontFacesOnly)
{
    auto mesh = Cube().Build("box.kmf");
    mesh->SetPosition({0, 0, 10});
    mesh->SetUniformScale(2);
    mesh->UpdateWorldMatrix(nullptr);
    D3DXVECTOR3 hit;
    ASSERT_TRUE(mesh->Intersect({0.2f, 0.1f, 0}, {0, 0, 1}, true, &hit));
    EXPECT_NEAR(hit.z, 9, 1e-4f);
    EXPECT_NEAR(hit.x, 0.2f, 1e-4f);
    // From inside only back faces are met: the box test passes, the precise one does not.
    EXPECT_TRUE(mesh->Intersect({0, 0, 10}, {0, 0, 1}, false, nullptr));
    EXPECT_FALSE(mesh->Intersect({0, 0, 10}, {0, 0, 1}, true, nullptr));
    // A ray at x 5 runs beside the box and misses.
    EXPECT_FALSE(mesh->Intersect({5, 0, 0}, {0, 0, 1}, true, nullptr));
}

int g_draws = 0;
// Counts calls in place of the real drawer.
void CountDraw(MeshKV*, uint32_t) { ++g_draws; }

// With the camera at z -10, only the cube at the origin is drawn. The one at z -50 is culled, and
// the node for the absent none.kmf has nothing to draw. kRenderNoCull draws the culled cube, but
// alpha 0 stops a draw even then.
TEST_F(MeshKVTest, CullingAndAlphaDecideWhatIsDrawn)
{
    CameraKV camera(nullptr, 4.0f / 3.0f);
    Scene scene(&camera);
    camera.SetPosition({0, 0, -10});
    camera.Update(0);
    g_MeshDrawer = CountDraw;
    g_draws = 0;
    const std::string path = SaveCube("a.kmf");
    auto inView = std::make_unique<MeshKV>(&scene, path.c_str(), nullptr, nullptr, false);
    auto behind = std::make_unique<MeshKV>(&scene, path.c_str(), nullptr, nullptr, false);
    behind->SetPosition({0, 0, -50});
    auto empty = std::make_unique<MeshKV>(&scene, "none.kmf", nullptr, nullptr, false);
    for (MeshKV* m : {inView.get(), behind.get(), empty.get()}) m->Render(0);
    EXPECT_EQ(g_draws, 1);
    behind->Render(kRenderNoCull);
    EXPECT_EQ(g_draws, 2);
    inView->SetAlpha(0);
    inView->Render(kRenderNoCull);
    EXPECT_EQ(g_draws, 2);
    // The device drawer is put back so later tests draw normally.
    g_MeshDrawer = DrawMeshOnDevice;
}

}  // namespace

// Overlap depends only on centre distance against twice the unscaled radius. 0.01 under 2r
// overlaps, and 0.01 over does not, even with b scaled by 10. The turn about z changes nothing,
// and each case is checked in both argument orders.
TEST_F(MeshKVTest, BoundingSpheresOverlapByPositionAloneUnscaledAndUnturned)
{
    auto a = Cube().Build("a.kmf");
    auto b = Cube().Build("b.kmf");
    const float r = a->GetBoundingVolume()->radius;
    ASSERT_GT(r, 0.0f);
    struct Case {
        float x;
        float scale;
        bool overlap;
    } cases[] = {{2 * r - 0.01f, 1, true}, {2 * r + 0.01f, 1, false}, {2 * r + 0.01f, 10, false}, {0, 1, true}};
    for (const Case& c : cases) {
        b->SetPosition({c.x, 0, 0});
        b->SetScale({c.scale, c.scale, c.scale});
        b->SetOrientation(QuaternionFromAxisAngle({0, 0, 1}, 1.0f));
        EXPECT_EQ(MeshSpheresOverlap(*a, *b), c.overlap) << c.x << " scale " << c.scale;
        EXPECT_EQ(MeshSpheresOverlap(*b, *a), c.overlap);
    }
}
