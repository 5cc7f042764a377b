/*
 * Tests a Spline loaded from a binary .kph file or built from points: tessellating tangents into a
 * curve, sampling positions along it, saving back byte for byte, rejecting damaged files, mouse
 * picking, sharing loaded data between loads of one name, and culling and drawing. SplineFile
 * builds each test file field by field, so the reader is checked against an encoding of its own.
 * SplineTest installs a scoped missing-file log and spline list for each test, with a camera and
 * scene. SplineDrawTest draws on the offscreen device and reads pixels back.
 */
#include "scene/Spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Math.h"
#include "core/MissingFileLog.h"
#include "core/Mouse.h"
#include "core/ScopedSingleton.h"
#include "render/BoundingVolume.h"
#include "scene/CameraKV.h"
#include "scene/Scene.h"
#include "scene/SceneImports.h"
#include "scene/SplineList.h"
#include "tests/core/MediaFixture.h"
#include "tests/render/RenderFixture.h"

namespace {

using V = D3DXVECTOR3;

// A spline file encoded field by field, independently of the reader.
struct SplineFile {
    // Control points in the spline's local space.
    std::vector<V> points;
    // One fraction per point, each giving how far along the whole length that point sits.
    std::vector<float> fractions;
    std::vector<V> in, out;  // tangents when not empty
    V position{0, 0, 0};
    int32_t value = 42;
    float length = 3.5f;
    int32_t countOverride = 0;
    bool useOverride = false;

    std::string Bytes() const
    {
        std::string b;
        // Appends raw bytes, so every int and float goes out in the machine's own byte order.
        auto put = [&b](const void* p, size_t n) { b.append(static_cast<const char*>(p), n); };
        auto f = [&put](float x) { put(&x, 4); };
        // The comma operator runs left to right, so the components are written x, y, z.
        auto v = [&f](const V& p) { f(p.x), f(p.y), f(p.z); };
        // The override writes a count that disagrees with the points that follow, such as -1, 4
        // for three points, or 0x7fffffff, whose product with a 12-byte point does not fit in 32
        // bits.
        const int32_t n = useOverride ? countOverride : int32_t(points.size());
        put(&n, 4);
        f(length);
        put(&value, 4);
        // Byte 1 tells the reader that tangents follow. Bytes 2 and 3 sit at file offsets 14 and
        // 15, the padding that a save writes back as zeros.
        const uint8_t flags[4] = {0, uint8_t(in.empty() ? 0 : 1), 0xCD, 0xCD};
        put(flags, 4);
        v(position);
        // The header totals 100 bytes: 16 for the count, length, value and flags, 12 for the
        // position, 16 for the orientation, 12 and 4 for colour and alpha, 16 for the centre and
        // radius, and 24 for these two vectors.
        f(0), f(0), f(0), f(1);  // orientation
        f(0.5f), f(0.25f), f(1);  // colour
        f(0.75f);  // alpha
        v({1, 2, 3}), f(9);  // bounds centre, radius
        v({5, 6, 7}), v({-5, -6, -7});
        for (const V& p : points) v(p);
        for (float x : fractions) f(x);
        for (const V& p : in) v(p);
        for (const V& p : out) v(p);
        return b;
    }
};

// Compares each component separately against an absolute tolerance, so a failure names the axis
// that is off.
void ExpectNear(const V& a, const V& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class SplineTest : public MediaFolderTest {
protected:
    void SetUp() override
    {
        MediaFolderTest::SetUp();
        // Each singleton is replaced for this test alone, so log counts and the spline list start
        // empty every time.
        missingFileLog.emplace(g_MissingFileLog);
        splineList.emplace(g_SplineList);
        // Updated once, so that its view and projection exist before the scene or any pick reads
        // them.
        camera = std::make_unique<CameraKV>(nullptr, 800.0f / 600.0f);
        camera->Update(0);
        scene = std::make_unique<Scene>(camera.get());
    }
    void TearDown() override
    {
        splineList.reset();
        missingFileLog.reset();
        scene.reset();
        camera.reset();
        MediaFolderTest::TearDown();
    }
    // The caller owns the result. Most tests hold it in a unique_ptr. The sharing test leaves it
    // to g_SplineList->DeleteAll.
    Spline* Load(const std::string& name) { return new Spline(scene.get(), name.c_str(), nullptr, nullptr); }

    std::unique_ptr<CameraKV> camera;
    std::unique_ptr<Scene> scene;
    std::optional<ScopedSingleton<MissingFileLog>> missingFileLog;
    std::optional<ScopedSingleton<SplineList>> splineList;
};

SplineFile CurvedFile()
{
    SplineFile f;
    f.points = {{0, 0, 0}, {4, 0, 0}, {4, 4, 2}};
    f.fractions = {0, 0.5f, 1};
    f.in = {{0, 0, 0}, {-1, -1, 0}, {0, -2, 0}};
    f.out = {{1, 1, 0}, {1, 0, 1}, {0, 0, 0}};
    return f;
}

TEST_F(SplineTest, TangentsTessellateIntoSixSamplesPerSegment)
{
    const SplineFile f = CurvedFile();
    WriteFile("Curve.kph", f.Bytes());
    std::unique_ptr<Spline> s(Load("Curve.kph"));
    ASSERT_TRUE(s->GetFilePath().IsLoaded());
    // Six samples per segment over two segments is 12 steps, plus the end point: 13 = 6 * 3 - 5.
    // Samples 0, 6 and 12 fall on the control points.
    ASSERT_EQ(s->GetCurveCount(), 6 * 3 - 5);
    const V* c = s->GetCurve();
    ExpectNear(c[0], f.points[0]);
    ExpectNear(c[6], f.points[1]);
    ExpectNear(c[12], f.points[2]);
    // Halfway along the second segment: (P0 + 3 C1 + 3 C2 + P3) / 8.
    const V c1 = f.points[1] + f.out[1], c2 = f.points[2] + f.in[2];
    ExpectNear(c[9], (f.points[1] + c1 * 3 + c2 * 3 + f.points[2]) * 0.125f);

    // The hint is passed by reference and carried from one GetPoint call to the next.
    int hint = 0;
    V p;
    s->GetPoint(p, 0.0f, hint);
    ExpectNear(p, f.points[0]);
    s->GetPoint(p, 1.0f, hint);
    ExpectNear(p, f.points[2]);
    s->GetPoint(p, 0.5f, hint);
    ExpectNear(p, f.points[1]);

    SplineFile straight = f;
    straight.in.clear();
    straight.out.clear();
    WriteFile("Straight.kph", straight.Bytes());
    std::unique_ptr<Spline> line(Load("Straight.kph"));
    EXPECT_EQ(line->GetCurveCount(), 0);
    // Without tangents the points are joined straight. 0.75 is halfway between fractions 0.5 and
    // 1, so the result is the midpoint of (4,0,0) and (4,4,2): (4,2,1).
    line->GetPoint(p, 0.75f, hint);
    ExpectNear(p, {4, 2, 1});
}

TEST_F(SplineTest, FileRoundTripsAndGainsItsEndMarker)
{
    SplineFile straight = CurvedFile();
    straight.in.clear();
    straight.out.clear();
    // Runs once with tangents and once without, so both layouts must survive the round trip.
    for (const SplineFile& f : {CurvedFile(), straight}) {
        const std::string bytes = f.Bytes();
        WriteFile("In.kph", bytes);
        std::unique_ptr<Spline> s(Load("In.kph"));
        ASSERT_TRUE(s->GetFilePath().IsLoaded());
        EXPECT_EQ(s->GetValue(), 42);
        EXPECT_FLOAT_EQ(s->GetLength(), 3.5f);
        s->SaveAs("Out.kph");
        const std::string saved = ReadFile("Out.kph");
        // The padding bytes are not kept; everything else is.
        std::string expected = bytes + "\nend_file\n";
        // Offsets 14 and 15 are the two padding flag bytes, which the save writes as zeros.
        expected[14] = expected[15] = 0;
        EXPECT_EQ(saved, expected);
        s.reset();  // else the next load would share it by name
        std::unique_ptr<Spline> again(Load("Out.kph"));
        // Saving a file that already carries the end marker must not add a second one, so the
        // second save matches the first.
        again->SaveAs("Again.kph");
        EXPECT_EQ(ReadFile("Again.kph"), saved);
    }
}

// A label for SCOPED_TRACE and the bytes to write under the bad name.
struct BadFile {
    const char* what;
    std::string bytes;
};

TEST_F(SplineTest, DamagedFilesLeaveAnEmptySplineThatIsNeverDrawnOrPicked)
{
    SplineFile negative = CurvedFile();
    negative.useOverride = true;
    negative.countOverride = -1;
    SplineFile tooMany = CurvedFile();
    tooMany.useOverride = true;
    tooMany.countOverride = 4;
    SplineFile huge = CurvedFile();
    huge.useOverride = true;
    huge.countOverride = 0x7fffffff;
    SplineFile tangentsMissing = CurvedFile();
    // Dropping one byte leaves the last out tangent short by part of its z.
    std::string cut = tangentsMissing.Bytes();
    cut.resize(cut.size() - 1);
    const std::vector<BadFile> cases = {
        {"negative count", negative.Bytes()},
        {"count larger than the points", tooMany.Bytes()},
        {"count near the integer limit", huge.Bytes()},
        {"last tangent cut short", cut},
        {"header cut short", CurvedFile().Bytes().substr(0, 60)},
        {"empty file", ""},
    };
    // The pick ray below starts at this position and runs along +z, through where the spline would
    // be.
    camera->SetPosition({0, 0, -20});
    camera->Update(0);
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("Bad.kph", c.bytes);
        // Reading the count first lets each case check that its load added exactly one record.
        const int logged = g_MissingFileLog->GetCount();
        std::unique_ptr<Spline> s(Load("Bad.kph"));
        EXPECT_FALSE(s->GetFilePath().IsLoaded());
        EXPECT_EQ(s->GetPointCount(), 0);
        EXPECT_EQ(s->GetBounds(), nullptr);
        ASSERT_EQ(g_MissingFileLog->GetCount(), logged + 1);
        // A damaged file is logged with kind 5, the same kind a missing file gets.
        EXPECT_EQ(g_MissingFileLog->GetRecord(logged).kind, 5);
        EXPECT_STREQ(g_MissingFileLog->GetRecord(logged).name, "Bad.kph");

        // Preset to ones, so the test can see GetBoundingBox overwrite them with zeros.
        BoundingBox box{{1, 1, 1}, {1, 1, 1}};
        s->GetBoundingBox(box);
        ExpectNear(box.maximum, {0, 0, 0});
        ExpectNear(box.minimum, {0, 0, 0});
        EXPECT_EQ(s->GetBoundingRadius(), 0.0f);
        s->Render(0);
        // Preset, so a miss is seen to leave the hit point untouched.
        V hit{7, 7, 7};
        EXPECT_FALSE(s->Intersect({0, 0, -20}, {0, 0, 1}, false, &hit));
        ExpectNear(hit, {7, 7, 7});
        V p;
        // A hint past the empty range must still give the origin and must not index into any
        // points.
        int hint = 3;
        s->GetPoint(p, 0.5f, hint);
        ExpectNear(p, {0, 0, 0});
    }
    // A second load of the same name tries the file again rather than sharing a broken one.
    WriteFile("Bad.kph", CurvedFile().Bytes());
    std::unique_ptr<Spline> good(Load("Bad.kph"));
    EXPECT_TRUE(good->GetFilePath().IsLoaded());
    EXPECT_EQ(good->GetPointCount(), 3);
}

TEST_F(SplineTest, MissingFileIsLoggedWithKindFive)
{
    // The fixture's log is fresh, so this load's record is the only one.
    std::unique_ptr<Spline> s(Load("Nowhere.kph"));
    EXPECT_FALSE(s->GetFilePath().IsLoaded());
    ASSERT_EQ(g_MissingFileLog->GetCount(), 1);
    EXPECT_EQ(g_MissingFileLog->GetRecord(0).kind, 5);
}

TEST_F(SplineTest, PreciseHitNeedsTheDrawnLineWithinFivePixelsOfTheMouse)
{
    // Local points placed 5 ahead of the node's own position, so the pick
    // goes through the world matrix both ways.
    SplineFile f;
    // The middle segment runs from (-2,0,0) to (2,0,0). At position z 10 it passes through world
    // (0,0,10), the point the mouse is placed next to.
    f.points = {{-4, -3, 2}, {-2, 0, 0}, {2, 0, 0}, {4, 3, 2}};
    f.fractions = {0, 0.3f, 0.7f, 1};
    f.position = {0, 0, 10};
    WriteFile("Path.kph", f.Bytes());
    // The mouse over an 800 x 600 back buffer, placed by a frame of input.
    ScopedSingleton<Mouse> mouse(g_Mouse, 800, 600);
    std::unique_ptr<Spline> s(Load("Path.kph"));
    // The bounds come from the points, not the stored record, and the world matrix must be current
    // before Intersect maps the ray into local space.
    s->ComputeBounds();
    s->UpdateWorldMatrix(nullptr);

    PickCamera pick;
    pick.position = camera->GetPosition();
    pick.view = camera->GetView();
    pick.projection = camera->GetProjection();
    const IntSize layout{800, 600};
    const D3DXVECTOR2 onLine = ProjectToScreen({0, 0, 10}, pick.view, pick.projection, layout);
    struct Case {
        float pixelsAway;
        bool hits;
    };
    // Five pixels off in either direction still hits. Six misses.
    for (const Case c : {Case{5, true}, Case{6, false}, Case{-5, true}, Case{-6, false}}) {
        SCOPED_TRACE(c.pixelsAway);
        InputFrame frame;
        frame.cursorX = int(std::lround(onLine.x));
        frame.cursorY = int(std::lround(onLine.y + c.pixelsAway));
        g_Mouse->Update(true, frame);
        const D3DXVECTOR2 cursor(float(frame.cursorX), float(frame.cursorY));
        const V origin = PickRayOrigin(cursor, pick, layout);
        const V direction = PickRayDirection(cursor, pick, layout);
        V hit{0, 0, 0};
        // The coarse test uses only the bounding volume, so it passes for all four offsets.
        EXPECT_TRUE(s->Intersect(origin, direction, false, &hit)) << "the ray passes through the box";
        EXPECT_EQ(s->Intersect(origin, direction, true, &hit), c.hits);
        if (c.hits) ExpectNear(hit, {0, 0, 10}, 1e-3f);
    }
}

TEST_F(SplineTest, SecondLoadSharesTheFirstAndShutdownDeletesEachOnce)
{
    WriteFile("Shared.kph", CurvedFile().Bytes());
    Spline* first = Load("Shared.kph");
    // Removing the file means the second load can succeed only by sharing the first.
    std::filesystem::remove("Shared.kph");  // a second read would now fail
    // A different case and a folder prefix still find the first load, so names are matched without
    // them.
    Spline* second = Load("KVSplines\\SHARED.KPH");
    EXPECT_TRUE(second->GetFilePath().IsLoaded());
    EXPECT_EQ(second->GetCloneIndex(), 1);
    EXPECT_EQ(second->GetPoints(), first->GetPoints());
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);
    Spline* third = new Spline(*second);
    EXPECT_EQ(third->GetCloneIndex(), 2);
    delete first;
    // With the first deleted, index 0 is free again and is handed out before 3.
    Spline* fourth = new Spline(*third);
    EXPECT_EQ(fourth->GetCloneIndex(), 0) << "the lowest free index";
    ExpectNear(fourth->GetCurve()[12], {4, 4, 2});  // the shared arrays outlive the first owner
    // Tessellating one sharer again leaves the curve the others read whole.
    third->Tessellate();
    ExpectNear(second->GetCurve()[12], {4, 4, 2});
    EXPECT_EQ(second->GetCurve(), third->GetCurve());
    // Three remain: second, third and fourth.
    EXPECT_EQ(g_SplineList->GetCount(), 3);
    g_SplineList->DeleteAll();  // deletes the three left; a double delete trips the sanitizer
    EXPECT_EQ(g_SplineList->GetCount(), 0);
}

TEST_F(SplineTest, SplineFromPointsMeasuresItsFractions)
{
    // Segments of 3, 4 and 5 give a length of 12. The fractions are 0, 3/12 = 0.25 and 7/12. The
    // last point repeats the first, so the spline is closed. The radius is half the 3 by 4
    // diagonal: 2.5.
    Spline s(scene.get(), std::vector<V>{{0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {0, 0, 0}}, 5);
    ASSERT_EQ(s.GetPointCount(), 4);
    EXPECT_FLOAT_EQ(s.GetLength(), 12.0f);
    EXPECT_FLOAT_EQ(s.GetFractions()[1], 0.25f);
    EXPECT_FLOAT_EQ(s.GetFractions()[2], 7.0f / 12.0f);
    EXPECT_TRUE(s.IsClosed());
    BoundingBox box;
    s.GetBoundingBox(box);
    ExpectNear(box.maximum, {3, 4, 0});
    ExpectNear(box.minimum, {0, 0, 0});
    EXPECT_FLOAT_EQ(s.GetBoundingRadius(), 2.5f);

    // Two points with one fraction is rejected, leaving no points. A direction asked of that empty
    // spline comes back zero.
    Spline mismatched(scene.get(), std::vector<V>{{0, 0, 0}, {1, 0, 0}}, std::vector<float>{0}, 1.0f, 0);
    EXPECT_EQ(mismatched.GetPointCount(), 0);
    V d;
    mismatched.GetSegmentDirection(d, 0, true);
    ExpectNear(d, {0, 0, 0});
}

TEST_F(SplineTest, RenderReCullsWhenTheSplineOrTheCameraMoves)
{
    Spline s(scene.get(), std::vector<V>{{-1, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0);
    s.SetPosition({0, 0, 10});
    s.Render(0);
    ASSERT_NE(s.GetBounds(), nullptr);
    EXPECT_TRUE(s.GetBounds()->IsInView());
    // The points' box has centre (0,0.5,0), moved by the position to (0,0.5,10).
    ExpectNear(s.GetBounds()->worldCentre, {0, 0.5f, 10});

    // With the camera clean, only the spline's own move can cause this re-cull.
    camera->ClearDirty();
    s.SetPosition({0, 0, -50});  // behind the camera
    s.Render(0);
    EXPECT_FALSE(s.GetBounds()->IsInView());

    camera->SetOrientation(QuaternionFromAngles(V(D3DX_PI, 0, 0)));  // turn round to face it
    // The update marks the camera as changed, so the spline is culled again though it has not
    // moved.
    camera->Update(0);
    s.Render(0);
    EXPECT_TRUE(s.GetBounds()->IsInView());
}

// Drawing on the offscreen device: the line strip goes through the curve
// when there is one, else through the control points.
class SplineDrawTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        g_RenderStateCache->SetDefaults();
        camera = std::make_unique<CameraKV>(nullptr, float(kWidth) / float(kHeight));
        camera->Update(0);
        // The state cache gets the same view and projection that Lit projects with, so the drawn
        // line and the checked pixels agree.
        g_RenderStateCache->SetViewTransform(camera->GetViewMatrix());
        g_RenderStateCache->SetProjectionTransform(camera->GetProjectionMatrix());
        scene = std::make_unique<Scene>(camera.get());
        // A black start means any bright pixel was drawn by the spline.
        ClearTo(D3DCOLOR_XRGB(0, 0, 0));
    }
    void TearDown() override
    {
        scene.reset();
        camera.reset();
        RenderTest::TearDown();
    }
    bool Lit(const V& world)
    {
        const D3DXVECTOR2 p = ProjectToScreen(world, camera->GetView(), camera->GetProjection(), {kWidth, kHeight});
        // A one-pixel line may fall on either side of the exact position.
        for (int y = int(p.y) - 1; y <= int(p.y) + 1; ++y)
            for (int x = int(p.x) - 1; x <= int(p.x) + 1; ++x) {
                const Rgba q = Pixel(x, y);
                // A channel sum above 60 counts as lit, which keeps faint edge pixels from
                // counting.
                if (q.r + q.g + q.b > 60) return true;
            }
        return false;
    }
    std::unique_ptr<CameraKV> camera;
    std::unique_ptr<Scene> scene;
};

TEST_F(SplineDrawTest, ControlPointsAreJoinedWithoutTangents)
{
    Spline s(scene.get(), std::vector<V>{{-3, 0, 10}, {3, 0, 10}}, 0);
    s.Render(0);
    EXPECT_TRUE(Lit({0, 0, 10}));
    EXPECT_TRUE(Lit({-2, 0, 10}));
    // One unit above the line must stay dark, so only the segment itself is drawn.
    EXPECT_FALSE(Lit({0, 1, 10}));
}

TEST_F(SplineDrawTest, TheCurveIsDrawnInsteadOfTheControlPolygon)
{
    SplineFile f;
    f.points = {{-3, 0, 10}, {3, 0, 10}};
    f.fractions = {0, 1};
    f.in = {{0, 0, 0}, {0, 2, 0}};
    f.out = {{0, 2, 0}, {0, 0, 0}};
    WriteFile("Arc.kph", f.Bytes());
    Spline s(scene.get(), "Arc.kph", nullptr, nullptr);
    // One segment of six samples gives 7 curve points.
    ASSERT_EQ(s.GetCurveCount(), 7);
    s.ComputeBounds();  // the stored record of this file is not the points' box
    s.Render(0);
    EXPECT_TRUE(Lit({0, 1.5f, 10}));  // the curve's middle: (0 + 3 * 2 + 3 * 2 + 0) / 8
    EXPECT_FALSE(Lit({0, 0, 10}));  // the straight control polygon is not drawn
}

TEST_F(SplineDrawTest, ASinglePointDrawsNothing)
{
    Spline s(scene.get(), std::vector<V>{{0, 0, 10}}, 0);
    s.Render(0);
    Grab();
    // Any pixel whose colour channels are not all zero fails, and the message gives that pixel's
    // number.
    for (size_t i = 0; i < frame.size(); i += 4) ASSERT_EQ(frame[i] + frame[i + 1] + frame[i + 2], 0) << i / 4;
}

}  // namespace
