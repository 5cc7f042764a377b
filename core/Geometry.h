// Geometry tests and distances for picking and proximity: box corners, ray,
// segment and box tests against triangles, planes and spheres, and distances
// between points, segments and lines. Pure functions that allocate nothing,
// since mesh picking runs them per triangle.
//
// A triangle is (a, b, c); its face normal is n = (b - a) x (c - b) (the usual
// cross product) and its front face is the side n points to.
#pragma once

#include "core/MathTypes.h"

// Corners 0-3 on the top face (maximum y), 4-7 on the bottom face, each face
// in the cyclic order (min x, min z), (max x, min z), (max x, max z), (min x, max z).
void BoxCorners(const BoundingBox& box, Box8& corners);
// Inside or within 0.0001 of the box.
bool PointInBox(const D3DXVECTOR3& p, const BoundingBox& box);
void TriangleBounds(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, BoundingBox& box);
void TriangleNormal(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, D3DXVECTOR3& normal);
// p lies on the inner side of the edge a-b (or on it) for a triangle with this normal.
bool PointInsideEdge(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& p, const D3DXVECTOR3& normal);

// Either face; hit and normal may be null.
bool SegmentTriangleIntersect(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXVECTOR3& p0,
                              const D3DXVECTOR3& p1, D3DXVECTOR3* hit, D3DXVECTOR3* normal = nullptr);
// Only rays meeting the front face, at or ahead of the origin.
bool RayTriangleIntersectFront(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                               const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, D3DXVECTOR3* hit,
                               D3DXVECTOR3* normal = nullptr);
// A triangle edge crossing a box face. A triangle wholly inside the box, or
// pierced by a box edge without any of its edges crossing a face, is missed.
bool TriangleBoxIntersect(const D3DXVECTOR3& t0, const D3DXVECTOR3& t1, const D3DXVECTOR3& t2, const BoundingBox& box,
                          D3DXVECTOR3* hit = nullptr, D3DXVECTOR3* normal = nullptr);
// The line through the ray meets the plane (on either side of the origin);
// false only when parallel.
bool RayPlaneIntersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXPLANE& plane,
                       D3DXVECTOR3& point);
// Direction of unit length. A sphere behind the origin counts too, and with
// the origin inside, the point is the one behind it.
bool RaySphereIntersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& centre,
                        float radius, D3DXVECTOR3* point = nullptr);
// Two spheres touch or overlap.
bool SpheresOverlap(const D3DXVECTOR3& centreA, float radiusA, const D3DXVECTOR3& centreB, float radiusB);

// Distance between the infinite lines through p0-p1 and q0-q1.
float LineLineDistance(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& q0, const D3DXVECTOR3& q1);
// closest (when given) receives the nearest point on the first segment.
float SegmentSegmentDistance(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& q0, const D3DXVECTOR3& q1,
                             D3DXVECTOR3* closest = nullptr);
float SegmentLength(D3DXVECTOR3 a, D3DXVECTOR3 b);
// A segment of zero length acts as the point a.
float PointSegmentDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& p);
D3DXVECTOR3& ClosestPointOnSegment(D3DXVECTOR3& out, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& p);
// 0 at a, 1 at b, for the closest point.
float SegmentParameter(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& p);
bool PointNearSegment(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& p, float radius);
