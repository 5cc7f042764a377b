// The engine's math: free functions over the D3DX value types that return
// their results by value, the view frustum with its culling tests, Euler-angle
// conversions, screen projection and picking. Conventions: row vectors
// (p * M), left-handed with +Y up and +Z forward, quaternions (x, y, z, w),
// radians. Note two operand orders every caller relies on: VectorCross(a, b)
// is b x a, and OrientationFromDirection gives (pitch, yaw, roll) while
// QuaternionFromAngles reads (yaw, pitch, roll).
#pragma once

#include <cmath>
#include <cstdint>

#include "core/D3DXMath.h"
#include "core/MathTypes.h"
#include "platform/WinTypes.h"

constexpr float kPi = 3.14159265358979f;

// --- scalars ---
float LerpFloat(float a, float b, float t);
uint16_t MinOfThreeIndices(uint16_t a, uint16_t b, uint16_t c);
uint16_t MaxOfThreeIndices(uint16_t a, uint16_t b, uint16_t c);
float ArcSin(float v);
float ArcTan2(float y, float x);

// --- two-dimensional vectors ---
D3DXVECTOR2 Vector2Normalize(const D3DXVECTOR2& v);
float Vector2Length(const D3DXVECTOR2& v);
float Vector2Dot(const D3DXVECTOR2& a, const D3DXVECTOR2& b);
bool Vector2IsZero(const D3DXVECTOR2& v);
D3DXVECTOR2 Vector2Lerp(const D3DXVECTOR2& a, const D3DXVECTOR2& b, float t);
D3DXVECTOR2 Vector2CatmullRom(const D3DXVECTOR2& p0, const D3DXVECTOR2& p1, const D3DXVECTOR2& p2,
                              const D3DXVECTOR2& p3, float s);
// Note the argument order: both positions, then both tangents.
D3DXVECTOR2 Vector2Hermite(const D3DXVECTOR2& position1, const D3DXVECTOR2& position2, const D3DXVECTOR2& tangent1,
                           const D3DXVECTOR2& tangent2, float s);
// Cubic Bezier from start to end with the two control points.
D3DXVECTOR2 Bezier2D(const D3DXVECTOR2& start, const D3DXVECTOR2& end, const D3DXVECTOR2& control1,
                     const D3DXVECTOR2& control2, float t);
// Turned about Z by the angle (+X toward +Y).
D3DXVECTOR2 Vector2Rotate(const D3DXVECTOR2& v, float angle);

// --- three-dimensional vectors and colours ---
float VectorLength(const D3DXVECTOR3& v);
float VectorMagnitude(const D3DXVECTOR3& v);
D3DXVECTOR3 VectorNormalize(const D3DXVECTOR3& v);
float VectorDot(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
// b x a: the usual cross product with the operands swapped.
D3DXVECTOR3 VectorCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
bool VectorIsZero(const D3DXVECTOR3& v);
D3DXVECTOR3 VectorLerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float t);
D3DXVECTOR3 VectorSmoothStep(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float t);
D3DXVECTOR3 VectorHermite(const D3DXVECTOR3& position1, const D3DXVECTOR3& tangent1, const D3DXVECTOR3& position2,
                          const D3DXVECTOR3& tangent2, float s);
D3DXVECTOR3 VectorCatmullRom(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3,
                             float s);
D3DXVECTOR3 Bezier3D(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& control1,
                     const D3DXVECTOR3& control2, float t);
// With the divide by w.
inline D3DXVECTOR3 VectorTransformCoord(const D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    D3DXVECTOR3 r;
    return *D3DXVec3TransformCoord(&r, &v, &m);
}
// Upper 3x3 only: no translation.
D3DXVECTOR3 VectorTransformNormal(const D3DXVECTOR3& v, const D3DXMATRIX& m);
// Transforms every point of the array in place.
void VectorArrayTransformCoord(D3DXVECTOR3* points, const D3DXMATRIX& m, int count);
D3DXVECTOR3 RotateVectorByQuaternion(const D3DXVECTOR3& v, const D3DXQUATERNION& q);
// v * Rz(roll) * Ry(yaw) * Rx(pitch): pitch last, unlike the yaw-pitch-roll rotation.
D3DXVECTOR3 RotateVectorByAngles(const D3DXVECTOR3& v, float yaw, float pitch, float roll);
// (0, 0, 1) * Rx(a.x) * Ry(a.y) * Rz(a.z).
D3DXVECTOR3 DirectionFromAngles(const D3DXVECTOR3& angles);
D3DXVECTOR3 ForwardFromQuaternion(const D3DXQUATERNION& q);
// (pitch, yaw, 0) that turn +Z onto the unit direction; yaw 0 looks along +Z,
// pi/2 along +X; a vertical direction gets yaw 0.
D3DXVECTOR3 OrientationFromDirection(const D3DXVECTOR3& direction);
D3DXVECTOR4 Vector4FromVector3(const D3DXVECTOR3& v);
D3DXVECTOR4 Vector4FromPoint(const D3DXVECTOR3& v);
D3DXVECTOR4 Vector4Clear();
D3DXVECTOR4 Vector4Set(float x, float y, float z);
// Colour vectors hold red, green, blue in 0..1 (values outside are clamped).
D3DCOLOR ColorFromVector(const D3DXVECTOR3& colour);
// Red in the low byte, then green, then blue; top byte 0.
uint32_t ColorRefFromVector(const D3DXVECTOR3& colour);
D3DXVECTOR3 VectorFromColor(D3DCOLOR argb);

// --- matrices ---
void MatrixIdentity(D3DXMATRIX& m);
D3DXMATRIX IdentityMatrix();
inline D3DXMATRIX MatrixFromQuaternion(const D3DXQUATERNION& q)
{
    D3DXMATRIX m;
    return *D3DXMatrixRotationQuaternion(&m, &q);
}
// The identity when m is singular.
D3DXMATRIX MatrixInverse(const D3DXMATRIX& m);
D3DXMATRIX MatrixTranspose(const D3DXMATRIX& m);
inline D3DXVECTOR3 MatrixGetTranslation(const D3DXMATRIX& m) { return {m._41, m._42, m._43}; }
inline void MatrixSetTranslation(D3DXMATRIX& m, const D3DXVECTOR3& v)
{
    m._41 = v.x;
    m._42 = v.y;
    m._43 = v.z;
}
// Rotation of the quaternion (identity when null), translation when given.
// Inline with the pieces above: every placed node's world matrix starts here.
inline D3DXMATRIX MatrixFromPositionOrientation(const D3DXVECTOR3* position, const D3DXQUATERNION* orientation)
{
    D3DXMATRIX m;
    if (orientation)
        D3DXMatrixRotationQuaternion(&m, orientation);
    else
        D3DXMatrixIdentity(&m);
    if (position) MatrixSetTranslation(m, *position);
    return m;
}
// Rotate first, then scale along the world axes, then translate.
// MatrixFromPositionOrientation(position, orientation) * parent without
// building the local matrix or multiplying by its zero column (the same
// values but for the sign of a zero): every child node's world matrix.
inline D3DXMATRIX MatrixFromPoseTimes(const D3DXVECTOR3& position, const D3DXQUATERNION& orientation,
                                      const D3DXMATRIX& parent)
{
    D3DXMATRIX rotation;
    D3DXMatrixRotationQuaternion(&rotation, &orientation);
    const float* rows[4] = {rotation.m[0], rotation.m[1], rotation.m[2], &position.x};
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = rows[i][0] * parent.m[0][j] + rows[i][1] * parent.m[1][j] + rows[i][2] * parent.m[2][j];
    for (int j = 0; j < 4; ++j) r.m[3][j] += parent.m[3][j];
    return r;
}

D3DXMATRIX MatrixFromPositionOrientationScale(const D3DXVECTOR3* position, const D3DXQUATERNION* orientation,
                                              const D3DXVECTOR3* scale);
D3DXMATRIX MatrixLerp(const D3DXMATRIX& a, const D3DXMATRIX& b, float t);
D3DXMATRIX MatrixHermite(const D3DXMATRIX& position1, const D3DXMATRIX& tangent1, const D3DXMATRIX& position2,
                         const D3DXMATRIX& tangent2, float s);
D3DXMATRIX MatrixCatmullRom(const D3DXMATRIX& p0, const D3DXMATRIX& p1, const D3DXMATRIX& p2, const D3DXMATRIX& p3,
                            float s);

// --- quaternions and angles ---
D3DXQUATERNION QuaternionFromYawPitchRoll(float yaw, float pitch, float roll);
// Reads (yaw, pitch, roll) from (x, y, z).
D3DXQUATERNION QuaternionFromAngles(const D3DXVECTOR3& angles);
// The rotation that turns +Z onto the direction, without roll.
D3DXQUATERNION QuaternionFromDirection(const D3DXVECTOR3& direction);
D3DXQUATERNION QuaternionFromAxisAngle(const D3DXVECTOR3& axis, float angle);
void QuaternionSetAxisAngle(D3DXQUATERNION& q, const D3DXVECTOR3& axis, float angle);
D3DXQUATERNION QuaternionFromMatrix(const D3DXMATRIX& m);
D3DXQUATERNION QuaternionFromMatrixB(const D3DXMATRIX& m);
// The orientation whose forward axis is the direction, with the given up.
D3DXQUATERNION QuaternionLookAt(const D3DXVECTOR3& direction, const D3DXVECTOR3& up);
D3DXQUATERNION QuaternionConjugate(const D3DXQUATERNION& q);
D3DXQUATERNION QuaternionConjugateB(const D3DXQUATERNION& q);
D3DXQUATERNION QuaternionNormalize(const D3DXQUATERNION& q);
D3DXQUATERNION QuaternionSlerp(const D3DXQUATERNION& a, const D3DXQUATERNION& b, float t);
D3DXQUATERNION QuaternionSlerpFromIdentity(const D3DXQUATERNION& q, float t);
bool QuaternionIsIdentity(const D3DXQUATERNION& q);
D3DXQUATERNION QuaternionIdentity();
float QuaternionDot(const D3DXQUATERNION& a, const D3DXQUATERNION& b);
float QuaternionLength(const D3DXQUATERNION& q);

// Euler order codes: bit 0 rotating frame, bit 1 repeated first axis, bit 2
// odd parity, bits 3-4 the first axis (0 X, 1 Y, 2 Z).
enum EulerOrder : int {
    kEulerXYZs = 0,  // static axes X, then Y, then Z
    kEulerYXZr = 17,  // rotating axes Y, X, Z: yaw, pitch, roll
};
// (yaw, pitch, roll) of the rotation, by order code 17.
D3DXVECTOR3 EulerFromQuaternion(const D3DXQUATERNION& q);
EulerAngles EulerFromQuaternionOrder(const D3DXQUATERNION& q, int order);
EulerAngles EulerFromMatrixOrder(const D3DXMATRIX& m, int order);
D3DXQUATERNION QuaternionFromEulerOrder(const EulerAngles& angles);
D3DXMATRIX MatrixFromEulerOrder(const EulerAngles& angles);
D3DXVECTOR3 EulerFromQuaternionSimple(const D3DXQUATERNION& q);

// --- planes and the frustum ---
D3DXPLANE PlaneFromPointNormal(const D3DXVECTOR3& point, const D3DXVECTOR3& normal, D3DXPLANE& out);
D3DXPLANE PlaneFromPoints(const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3, D3DXPLANE& out);
// False (and out untouched) when the line is parallel to the plane.
bool PlaneIntersectLine(const D3DXPLANE& plane, const D3DXVECTOR3& start, const D3DXVECTOR3& end, D3DXVECTOR3& out);
D3DXPLANE PlaneNormalize(const D3DXPLANE& plane, D3DXPLANE& out);
D3DXPLANE PlaneTransform(const D3DXPLANE& plane, const D3DXMATRIX& m, D3DXPLANE& out);

// The view volume as six planes with normals pointing inside. The tests
// answer 1 outside, 0 cut, -1 inside.
class Frustum {
public:
    enum Side { kLeft, kRight, kTop, kBottom, kNear, kFar, kPlaneCount };

    Frustum() = default;
    static float PlaneDistance(const D3DXPLANE& plane, const D3DXVECTOR3& point)
    {
        return plane.a * point.x + plane.b * point.y + plane.c * point.z + plane.d;
    }
    // Stops at the first plane that decides: outside one plane, or cut by one.
    // A sphere exactly touching a plane is neither. Inline: it runs per object per frame.
    int TestSphere(const D3DXVECTOR3& centre, float radius) const
    {
        for (const D3DXPLANE& plane : planes) {
            const float d = PlaneDistance(plane, centre);
            if (d < -radius) return 1;
            if (d < radius && d > -radius) return 0;
        }
        return -1;
    }
    int TestBox(const BoundingBox& box) const;

    D3DXPLANE planes[kPlaneCount];
};

// Planes from the columns of view * projection; normalised when asked.
void FrustumFromMatrix(Frustum& out, const D3DXMATRIX& viewProjection, bool normalise);

// --- screen projection, picking, 2-D overlap ---

// Pixel of a world point; depth is dropped and points behind the eye are not rejected.
D3DXVECTOR2 ProjectToScreen(const D3DXVECTOR3& point, const D3DXMATRIX& view, const D3DXMATRIX& projection,
                            const IntSize& size);

// What picking needs of a camera; cameras fill it from their own state.
struct PickCamera {
    D3DXVECTOR3 position;  // local position
    D3DXMATRIX view;
    D3DXMATRIX projection;
    bool orthographic = false;
    int orthoType = 0;  // 0 top, 1 side, 2 front
    float orthoWidth = 0;
    float orthoHeight = 0;
    float farDistance = 0;
};

// Pick rays through a pixel of the layout (the window's back-buffer size).
D3DXVECTOR3 PickRayOrigin(const D3DXVECTOR2& pixel, const PickCamera& camera, const IntSize& layout);
// Not normalised.
D3DXVECTOR3 PickRayDirection(const D3DXVECTOR2& pixel, const PickCamera& camera, const IntSize& layout);
// The point of the plane under the pixel (also behind the camera). When the
// ray runs parallel to the plane the ray origin is returned.
D3DXVECTOR3 PickOnPlane(const D3DXVECTOR2& pixel, const D3DXVECTOR3& planePoint, const D3DXVECTOR3& planeNormal,
                        const PickCamera& camera, const IntSize& layout);

// Strictly inside.
bool PointInRect2D(const D3DXVECTOR2& p, const IntRect& rect);
// Inside or on the border, either winding.
bool PointInTriangle2D(const D3DXVECTOR2& p, const D3DXVECTOR2 triangle[3]);
// Parallel segments never cross.
bool SegmentsIntersect2D(const D3DXVECTOR2& p1, const D3DXVECTOR2& p2, const D3DXVECTOR2& q1, const D3DXVECTOR2& q2);
bool TriangleRectOverlap2D(const D3DXVECTOR2 triangle[3], const IntRect& rect);
