#include <gtest/gtest.h>

#include <cmath>

#include "core/Geometry.h"
#include "tests/core/MathTestUtil.h"

namespace {

// Seen from -Z (a camera looking along +Z) it runs clockwise, so its front faces -Z.
const D3DXVECTOR3 kA(0, 0, 0), kB(0, 1, 0), kC(1, 0, 0);

const BoundingBox kUnitBox{{1, 1, 1}, {-1, -1, -1}};

}  // namespace

TEST(Geometry, BoxCornersTopFaceThenBottomFace)
{
    Box8 c;
    BoxCorners({{1, 2, 3}, {-4, -5, -6}}, c);
    const D3DXVECTOR3 want[8] = {{-4, 2, -6},  {1, 2, -6},  {1, 2, 3},  {-4, 2, 3},
                                 {-4, -5, -6}, {1, -5, -6}, {1, -5, 3}, {-4, -5, 3}};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c[i], want[i]) << "corner " << i;
    BoundingBox back;
    back.FromCorners(c);
    EXPECT_EQ(back, (BoundingBox{{1, 2, 3}, {-4, -5, -6}}));
}

TEST(Geometry, PointInBoxHasASmallTolerance)
{
    EXPECT_TRUE(PointInBox({0, 0, 0}, kUnitBox));
    EXPECT_TRUE(PointInBox({1.00005f, 0, 0}, kUnitBox));
    EXPECT_TRUE(PointInBox({0, -1.00005f, 1}, kUnitBox));
    EXPECT_FALSE(PointInBox({1.001f, 0, 0}, kUnitBox));
    EXPECT_FALSE(PointInBox({0, 0, -1.001f}, kUnitBox));
}

TEST(Geometry, TriangleBoundsAndNormal)
{
    BoundingBox b;
    TriangleBounds({1, -2, 3}, {-1, 5, 0}, {2, 0, -4}, b);
    EXPECT_EQ(b, (BoundingBox{{2, 5, 3}, {-1, -2, -4}}));
    D3DXVECTOR3 n;
    TriangleNormal(kA, kB, kC, n);
    EXPECT_TRUE(VecNear(n, {0, 0, -1}));
}

TEST(Geometry, RayHitsOnlyTheFrontFaceWhileASegmentHitsBoth)
{
    D3DXVECTOR3 hit, n;
    EXPECT_TRUE(RayTriangleIntersectFront(kA, kB, kC, {0.25f, 0.25f, -5}, {0, 0, 1}, &hit, &n));
    EXPECT_TRUE(VecNear(hit, {0.25f, 0.25f, 0}));
    EXPECT_TRUE(VecNear(n, {0, 0, -1}));
    // From behind: the ray misses, the segment crossing the same spot hits.
    EXPECT_FALSE(RayTriangleIntersectFront(kA, kB, kC, {0.25f, 0.25f, 5}, {0, 0, -1}, &hit));
    hit = {};
    EXPECT_TRUE(SegmentTriangleIntersect(kA, kB, kC, {0.25f, 0.25f, 5}, {0.25f, 0.25f, -5}, &hit, &n));
    EXPECT_TRUE(VecNear(hit, {0.25f, 0.25f, 0}));
    EXPECT_TRUE(VecNear(n, {0, 0, -1}));
    // A ray only looks forward, however far; a segment stops at its end.
    EXPECT_FALSE(RayTriangleIntersectFront(kA, kB, kC, {0.25f, 0.25f, 5}, {0, 0, 1}, &hit));
    EXPECT_TRUE(RayTriangleIntersectFront(kA, kB, kC, {0.25f, 0.25f, -500}, {0, 0, 1}, &hit));
    EXPECT_FALSE(SegmentTriangleIntersect(kA, kB, kC, {0.25f, 0.25f, -5}, {0.25f, 0.25f, -1}, &hit));
    // Parallel to the face.
    EXPECT_FALSE(RayTriangleIntersectFront(kA, kB, kC, {0.25f, 0.25f, -1}, {1, 0, 0}, &hit));
    EXPECT_FALSE(SegmentTriangleIntersect(kA, kB, kC, {-1, 0.25f, 0}, {2, 0.25f, 0}, &hit));
}

TEST(Geometry, TriangleBordersCountAsInside)
{
    struct Case {
        float x, y;
        bool want;
    };
    const Case cases[] = {
        {0.5f, 0.5f, true},  // on the edge b-c
        {0, 0.5f, true},  // on the edge a-b
        {0, 0, true},  // a vertex
        {0.6f, 0.6f, false}, {-0.01f, 0.5f, false},
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 hit;
        EXPECT_EQ(RayTriangleIntersectFront(kA, kB, kC, {c.x, c.y, -1}, {0, 0, 1}, &hit), c.want) << c.x << "," << c.y;
        EXPECT_EQ(SegmentTriangleIntersect(kA, kB, kC, {c.x, c.y, -1}, {c.x, c.y, 1}, &hit), c.want)
            << c.x << "," << c.y;
    }
    // A triangle with no area never hits.
    D3DXVECTOR3 hit;
    EXPECT_FALSE(SegmentTriangleIntersect(kA, kB, {0, 2, 0}, {0, 0.5f, -1}, {0, 0.5f, 1}, &hit));
    EXPECT_FALSE(RayTriangleIntersectFront(kA, kA, kA, {0, 0, -1}, {0, 0, 1}, &hit));
}

TEST(Geometry, TriangleBoxFindsEdgesCrossingFaces)
{
    D3DXVECTOR3 hit, n;
    EXPECT_TRUE(TriangleBoxIntersect({0, 0, 0}, {3, 0, 0}, {0, 0.5f, 0}, kUnitBox, &hit, &n));
    EXPECT_TRUE(VecNear(hit, {1, 0, 0}));
    EXPECT_TRUE(VecNear(n, {1, 0, 0}));
    EXPECT_FALSE(TriangleBoxIntersect({5, 5, 5}, {6, 5, 5}, {5, 6, 5}, kUnitBox));
    // Wholly inside: no edge crosses a face, so it is not found.
    EXPECT_FALSE(TriangleBoxIntersect({0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, kUnitBox));
}

TEST(Geometry, RayPlaneAndRaySphere)
{
    const D3DXPLANE ground(0, 1, 0, 0);
    D3DXVECTOR3 p;
    EXPECT_TRUE(RayPlaneIntersect({1, 5, 2}, {0, -1, 1}, ground, p));
    EXPECT_TRUE(VecNear(p, {1, 0, 7}));
    EXPECT_TRUE(RayPlaneIntersect({1, 5, 2}, {0, 1, 0}, ground, p));  // behind the origin still counts
    EXPECT_TRUE(VecNear(p, {1, 0, 2}));
    EXPECT_FALSE(RayPlaneIntersect({1, 5, 2}, {1, 0, 0}, ground, p));

    EXPECT_TRUE(RaySphereIntersect({0, 0, -10}, {0, 0, 1}, {0, 0, 0}, 2, &p));
    EXPECT_TRUE(VecNear(p, {0, 0, -2}));
    // From inside, the entry point lies behind the origin.
    EXPECT_TRUE(RaySphereIntersect({0, 0, 0}, {0, 0, 1}, {0, 0, 0}, 2, &p));
    EXPECT_TRUE(VecNear(p, {0, 0, -2}));
    EXPECT_FALSE(RaySphereIntersect({0, 3, -10}, {0, 0, 1}, {0, 0, 0}, 2, &p));
    EXPECT_TRUE(RaySphereIntersect({0, 2, -10}, {0, 0, 1}, {0, 0, 0}, 2));  // grazing

    EXPECT_TRUE(SpheresOverlap({0, 0, 0}, 1, {3, 0, 0}, 2));
    EXPECT_FALSE(SpheresOverlap({0, 0, 0}, 1, {3.1f, 0, 0}, 2));
}

TEST(Geometry, LineAndSegmentDistances)
{
    // Skew lines two apart; parallel lines three apart; a line of no length is its point.
    EXPECT_NEAR(LineLineDistance({0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 2, 1}), 2, 1e-6f);
    EXPECT_NEAR(LineLineDistance({0, 0, 0}, {1, 0, 0}, {7, 3, 0}, {9, 3, 0}), 3, 1e-6f);
    EXPECT_NEAR(LineLineDistance({0, 0, 0}, {1, 0, 0}, {5, 4, 0}, {5, 4, 0}), 4, 1e-6f);

    D3DXVECTOR3 closest;
    EXPECT_NEAR(SegmentSegmentDistance({-1, 0, 0}, {1, 0, 0}, {0.5f, -1, 0}, {0.5f, 1, 0}, &closest), 0, 1e-6f);
    EXPECT_TRUE(VecNear(closest, {0.5f, 0, 0}));
    // Parallel and side by side: measured from the first segment's start.
    EXPECT_NEAR(SegmentSegmentDistance({0, 0, 0}, {1, 0, 0}, {-3, 2, 0}, {3, 2, 0}, &closest), 2, 1e-6f);
    EXPECT_TRUE(VecNear(closest, {0, 0, 0}));
    // Parallel and apart along their line: end to end.
    EXPECT_NEAR(SegmentSegmentDistance({0, 0, 0}, {1, 0, 0}, {5, 2, 0}, {6, 2, 0}, &closest), std::sqrt(20.0f), 1e-5f);
    EXPECT_TRUE(VecNear(closest, {1, 0, 0}));
    // Skew, nearest at the first segment's end and inside the second.
    EXPECT_NEAR(SegmentSegmentDistance({0, 0, 0}, {1, 0, 0}, {2, 1, 1}, {2, 1, -1}, &closest), std::sqrt(2.0f), 1e-5f);
    EXPECT_TRUE(VecNear(closest, {1, 0, 0}));
    // Nearest at the second segment's start.
    EXPECT_NEAR(SegmentSegmentDistance({0, 0, 0}, {4, 0, 0}, {2, 1, 0}, {2, 5, 3}, &closest), 1, 1e-5f);
    EXPECT_TRUE(VecNear(closest, {2, 0, 0}));
    // Points as segments.
    EXPECT_NEAR(SegmentSegmentDistance({1, 1, 1}, {1, 1, 1}, {1, 4, 5}, {1, 4, 5}), 5, 1e-5f);
}

TEST(Geometry, PointToSegment)
{
    const D3DXVECTOR3 a(0, 0, 0), b(4, 0, 0);
    struct Case {
        D3DXVECTOR3 p;
        float distance, parameter;
        D3DXVECTOR3 closest;
    };
    const Case cases[] = {
        {{2, 3, 0}, 3, 0.5f, {2, 0, 0}},
        {{-3, 4, 0}, 5, 0, {0, 0, 0}},  // beyond the start
        {{7, 0, 4}, 5, 1, {4, 0, 0}},  // beyond the end
        {{1, 0, 0}, 0, 0.25f, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(PointSegmentDistance(a, b, c.p), c.distance, 1e-6f);
        EXPECT_NEAR(SegmentParameter(a, b, c.p), c.parameter, 1e-6f);
        D3DXVECTOR3 out;
        EXPECT_TRUE(VecNear(ClosestPointOnSegment(out, a, b, c.p), c.closest));
    }
    EXPECT_TRUE(PointNearSegment(a, b, {2, 3, 0}, 3));
    EXPECT_FALSE(PointNearSegment(a, b, {2, 3, 0}, 2.99f));
    EXPECT_EQ(SegmentLength({1, 1, 1}, {4, 5, 1}), 5);
    // A segment of no length is its point.
    EXPECT_NEAR(PointSegmentDistance(a, a, {0, 3, 4}), 5, 1e-6f);
    EXPECT_EQ(SegmentParameter(a, a, {0, 3, 4}), 0);
}
