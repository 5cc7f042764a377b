/*
 * Builds the intersection and distance queries on the D3DX vector helpers. Triangle tests leave
 * the face normal unnormalized and normalize it only when reporting it. They solve for where the
 * line crosses the triangle's plane, then check that point against all three edges.
 * TriangleBoxIntersect reuses the segment test over the box's twelve triangles. Segment and line
 * distances share the dot products of LinePair, and the point-segment queries share one clamped
 * projection.
 */
#include "core/Geometry.h"

#include <cmath>

#include "core/D3DXMath.h"

namespace {

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 r;
    return *D3DXVec3Cross(&r, &a, &b);
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return D3DXVec3Dot(&a, &b); }

// The length of this vector is twice the triangle's area, so a degenerate triangle gives a zero
// normal, a zero denominator and no hit.
D3DXVECTOR3 FaceNormal(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) { return Cross(b - a, c - b); }

bool InsideAllEdges(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXVECTOR3& p,
                    const D3DXVECTOR3& n)
{
    // The edges are taken in the same winding as the normal, so a point inside gives a
    // non-negative value for all three. A point exactly on an edge counts as inside.
    return PointInsideEdge(a, b, p, n) && PointInsideEdge(b, c, p, n) && PointInsideEdge(c, a, p, n);
}

void Report(const D3DXVECTOR3& point, const D3DXVECTOR3& n, D3DXVECTOR3* hit, D3DXVECTOR3* normal)
{
    if (hit) *hit = point;
    if (normal) D3DXVec3Normalize(normal, &n);
}

}  // namespace

void BoxCorners(const BoundingBox& box, Box8& c)
{
    const D3DXVECTOR3& M = box.maximum;
    const D3DXVECTOR3& m = box.minimum;
    c[0] = {m.x, M.y, m.z};
    c[1] = {M.x, M.y, m.z};
    c[2] = {M.x, M.y, M.z};
    c[3] = {m.x, M.y, M.z};
    c[4] = {m.x, m.y, m.z};
    c[5] = {M.x, m.y, m.z};
    c[6] = {M.x, m.y, M.z};
    c[7] = {m.x, m.y, M.z};
}

bool PointInBox(const D3DXVECTOR3& p, const BoundingBox& box)
{
    constexpr float kTolerance = 0.0001f;
    for (int axis = 0; axis < 3; ++axis) {
        const float v = p[axis];
        // With a box maximum x of 1, a point at 1.00005 is inside and one at 1.0002 is outside.
        if (v < box.minimum[axis] - kTolerance || v > box.maximum[axis] + kTolerance) return false;
    }
    return true;
}

void TriangleBounds(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, BoundingBox& box)
{
    // Maximize and Minimize work per component, so the box may take x from one vertex and y from
    // another.
    D3DXVec3Maximize(&box.maximum, &a, &b);
    D3DXVec3Maximize(&box.maximum, &box.maximum, &c);
    D3DXVec3Minimize(&box.minimum, &a, &b);
    D3DXVec3Minimize(&box.minimum, &box.minimum, &c);
}

void TriangleNormal(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, D3DXVECTOR3& normal)
{
    const D3DXVECTOR3 n = FaceNormal(a, b, c);
    D3DXVec3Normalize(&normal, &n);
}

bool PointInsideEdge(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& p, const D3DXVECTOR3& normal)
{
    // For a=(0,0,0), b=(1,0,0) and normal (0,0,1), p=(0,1,0) gives (b-a)x(p-a)=(0,0,1), a dot
    // product of 1, and so counts as inside.
    return Dot(Cross(b - a, p - a), normal) >= 0;
}

bool SegmentTriangleIntersect(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXVECTOR3& p0,
                              const D3DXVECTOR3& p1, D3DXVECTOR3* hit, D3DXVECTOR3* normal)
{
    const D3DXVECTOR3 d = p1 - p0;
    const D3DXVECTOR3 n = FaceNormal(a, b, c);
    // A segment parallel to the plane is rejected, even one lying in it.
    const float den = Dot(n, d);
    if (den == 0) return false;
    // t solves n·(p0 + d t - a) = 0, and [0,1] keeps the point on the segment. From z=-1 to z=1
    // across a triangle in z=0, t is 0.5.
    const float t = -Dot(p0 - a, n) / den;
    if (t < 0 || t > 1) return false;
    const D3DXVECTOR3 point = p0 + d * t;
    if (!InsideAllEdges(a, b, c, point, n)) return false;
    Report(point, n, hit, normal);
    return true;
}

bool RayTriangleIntersectFront(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                               const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, D3DXVECTOR3* hit,
                               D3DXVECTOR3* normal)
{
    const D3DXVECTOR3 n = FaceNormal(a, b, c);
    const float den = Dot(n, direction);
    // Back faces and parallel rays go before any division.
    if (!(den < 0)) return false;
    const float t = -Dot(origin - a, n) / den;
    // There is no upper bound on t, because the ray runs on without end ahead of the origin.
    if (t < 0) return false;
    const D3DXVECTOR3 point = origin + direction * t;
    if (!InsideAllEdges(a, b, c, point, n)) return false;
    Report(point, n, hit, normal);
    return true;
}

bool TriangleBoxIntersect(const D3DXVECTOR3& t0, const D3DXVECTOR3& t1, const D3DXVECTOR3& t2, const BoundingBox& box,
                          D3DXVECTOR3* hit, D3DXVECTOR3* normal)
{
    // Twelve triangles, two per box face, given as corner indices in the BoxCorners layout.
    static const int kBoxTriangles[36] = {4, 0, 1, 1, 5, 4, 5, 1, 2, 2, 6, 5, 6, 2, 3, 3, 7, 6,
                                          7, 3, 0, 0, 4, 7, 0, 3, 2, 2, 1, 0, 7, 4, 5, 5, 6, 7};
    Box8 c;
    BoxCorners(box, c);
    const D3DXVECTOR3* edges[3][2] = {{&t0, &t1}, {&t1, &t2}, {&t2, &t0}};
    // The first crossing found is returned. hit and normal then describe the box triangle that was
    // crossed, so normal is a box face normal, not the input triangle's.
    for (int i = 0; i < 36; i += 3) {
        const D3DXVECTOR3& a = c[kBoxTriangles[i]];
        const D3DXVECTOR3& b = c[kBoxTriangles[i + 1]];
        const D3DXVECTOR3& d = c[kBoxTriangles[i + 2]];
        for (const auto& e : edges)
            if (SegmentTriangleIntersect(a, b, d, *e[0], *e[1], hit, normal)) return true;
    }
    return false;
}

bool RayPlaneIntersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXPLANE& plane,
                       D3DXVECTOR3& point)
{
    const D3DXVECTOR3 end = origin + direction;
    // origin and origin+direction define the line, so the point may lie behind the origin. The
    // call returns null when the line is parallel to the plane.
    return D3DXPlaneIntersectLine(&point, &plane, &origin, &end) != nullptr;
}

bool RaySphereIntersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& centre,
                        float radius, D3DXVECTOR3* point)
{
    const D3DXVECTOR3 l = centre - origin;
    const float tca = Dot(l, direction);
    // d2 is the squared radius minus the squared distance from the centre to the line. Origin 0,
    // direction (1,0,0), centre (5,0,0) and radius 1 give tca 5 and d2 1, so the point is (4,0,0).
    const float d2 = radius * radius - (Dot(l, l) - tca * tca);
    if (d2 < 0) return false;
    if (point) *point = origin + direction * (tca - std::sqrt(d2));
    return true;
}

bool SpheresOverlap(const D3DXVECTOR3& centreA, float radiusA, const D3DXVECTOR3& centreB, float radiusB)
{
    const D3DXVECTOR3 d = centreB - centreA;
    // Spheres that just touch count, since the test uses >=.
    return radiusA + radiusB >= D3DXVec3Length(&d);
}

namespace {

// The terms both segment and line distances start from.
struct LinePair {
    D3DXVECTOR3 u, v, w;
    // a and c are the squared lengths of the two directions. D = ac - b² equals |u×v|², so it is 0
    // for parallel lines.
    float a, b, c, d, e, D;
    LinePair(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& q0, const D3DXVECTOR3& q1)
        : u(p1 - p0), v(q1 - q0), w(p0 - q0)
    {
        a = Dot(u, u);
        b = Dot(u, v);
        c = Dot(v, v);
        d = Dot(u, w);
        e = Dot(v, w);
        D = a * c - b * b;
    }
    float DistanceAt(float s, float t) const
    {
        // r is (p0 + u s) - (q0 + v t), the gap between the two points at s and t.
        const D3DXVECTOR3 r = w + u * s - v * t;
        return D3DXVec3Length(&r);
    }
};

constexpr float kParallel = 1e-8f;

}  // namespace

float LineLineDistance(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& q0, const D3DXVECTOR3& q1)
{
    const LinePair l(p0, p1, q0, q1);
    float s, t;
    if (l.c == 0) {
        // The second line has no length: the distance from its point to the first line.
        s = l.a > 0 ? -l.d / l.a : 0;
        t = 0;
    } else if (l.D < kParallel) {
        s = 0;
        t = l.b > l.c ? l.d / l.b : l.e / l.c;
    } else {
        // This is the unclamped closest pair of the two infinite lines.
        s = (l.b * l.e - l.c * l.d) / l.D;
        t = (l.a * l.e - l.b * l.d) / l.D;
    }
    return l.DistanceAt(s, t);
}

float SegmentSegmentDistance(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& q0, const D3DXVECTOR3& q1,
                             D3DXVECTOR3* closest)
{
    const LinePair l(p0, p1, q0, q1);
    // Numerators and denominators are kept apart, so clamping to 0 (sN=0) or 1 (sN=sD) needs no
    // division until the end.
    float sN, sD = l.D, tN, tD = l.D;
    if (l.D < kParallel) {
        sN = 0;
        sD = 1;
        tN = l.e;
        tD = l.c;
    } else {
        sN = l.b * l.e - l.c * l.d;
        tN = l.a * l.e - l.b * l.d;
        // When s is clamped to an end, t is recomputed for that end: e/c at p0, or (e+b)/c at p1.
        if (sN < 0) {
            sN = 0;
            tN = l.e;
            tD = l.c;
        } else if (sN > sD) {
            sN = sD;
            tN = l.e + l.b;
            tD = l.c;
        }
    }
    // When t is clamped to an end, s is recomputed and kept within [0,1]: -d/a at q0, or (b-d)/a
    // at q1.
    if (tN < 0) {
        tN = 0;
        if (-l.d < 0)
            sN = 0;
        else if (-l.d > l.a)
            sN = sD;
        else {
            sN = -l.d;
            sD = l.a;
        }
    } else if (tN > tD) {
        tN = tD;
        if (l.b - l.d < 0)
            sN = 0;
        else if (l.b - l.d > l.a)
            sN = sD;
        else {
            sN = l.b - l.d;
            sD = l.a;
        }
    }
    // A zero denominator only comes with a zero numerator here (degenerate
    // segments), which the threshold turns into 0.
    const float s = std::fabs(sN) < kParallel || sD == 0 ? 0 : sN / sD;
    const float t = std::fabs(tN) < kParallel || tD == 0 ? 0 : tN / tD;
    if (closest) *closest = p0 + l.u * s;
    return l.DistanceAt(s, t);
}

float SegmentLength(D3DXVECTOR3 a, D3DXVECTOR3 b)
{
    const D3DXVECTOR3 d = b - a;
    return D3DXVec3Length(&d);
}

namespace {

// Distance along the segment of p's projection, clamped to the segment:
// returns the closest point and the parameter 0..1.
D3DXVECTOR3 Closest(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& p, float* parameter)
{
    const D3DXVECTOR3 ab = b - a;
    D3DXVECTOR3 dir;
    D3DXVec3Normalize(&dir, &ab);
    const float len = D3DXVec3Length(&ab);
    // t is a distance along ab in the same units as len. For a=(0,0,0), b=(4,0,0) and p=(1,3,0), t
    // is 1, the parameter 0.25, the point (1,0,0) and the distance 3.
    const float t = Dot(dir, p - a);
    if (t <= 0) {
        if (parameter) *parameter = 0;
        return a;
    }
    if (t >= len) {
        if (parameter) *parameter = 1;
        return b;
    }
    if (parameter) *parameter = t / len;
    return a + dir * t;
}

}  // namespace

float PointSegmentDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& p)
{
    const D3DXVECTOR3 d = Closest(a, b, p, nullptr) - p;
    return D3DXVec3Length(&d);
}

D3DXVECTOR3& ClosestPointOnSegment(D3DXVECTOR3& out, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& p)
{
    out = Closest(a, b, p, nullptr);
    return out;
}

float SegmentParameter(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& p)
{
    float t = 0;
    Closest(a, b, p, &t);
    return t;
}

bool PointNearSegment(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& p, float radius)
{
    // A point exactly at radius counts as near.
    return PointSegmentDistance(a, b, p) <= radius;
}
