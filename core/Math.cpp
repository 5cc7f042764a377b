/*
 * Wraps the D3DX vector, matrix, quaternion and plane routines in functions that return by value,
 * and adds the engine's own maths on top: cubic Bézier curves, colour packing, Euler-angle
 * conversion, frustum planes, screen projection, picking rays and 2D overlap tests. Most wrappers
 * fill a local and return a copy of it through the pointer that D3DX hands back. The Euler
 * functions share an order decoder and work in double precision on a column-vector 3×3 matrix,
 * which they transpose to and from the D3DX row-vector layout. PickOnPlane joins PickRayOrigin and
 * PickRayDirection into a ray and intersects it with a plane.
 */
#include "core/Math.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "core/Geometry.h"

// --- scalars ---

float LerpFloat(float a, float b, float t) { return a + (b - a) * t; }

uint16_t MinOfThreeIndices(uint16_t a, uint16_t b, uint16_t c)
{
    const uint16_t m = a < b ? a : b;
    return m < c ? m : c;
}

uint16_t MaxOfThreeIndices(uint16_t a, uint16_t b, uint16_t c)
{
    const uint16_t m = a > b ? a : b;
    return m > c ? m : c;
}

float ArcSin(float v) { return std::asin(v); }

float ArcTan2(float y, float x) { return std::atan2(y, x); }

// --- two-dimensional vectors ---

D3DXVECTOR2 Vector2Normalize(const D3DXVECTOR2& v)
{
    D3DXVECTOR2 r;
    return *D3DXVec2Normalize(&r, &v);
}

float Vector2Length(const D3DXVECTOR2& v) { return D3DXVec2Length(&v); }

float Vector2Dot(const D3DXVECTOR2& a, const D3DXVECTOR2& b) { return D3DXVec2Dot(&a, &b); }

bool Vector2IsZero(const D3DXVECTOR2& v) { return v.x == 0 && v.y == 0; }

D3DXVECTOR2 Vector2Lerp(const D3DXVECTOR2& a, const D3DXVECTOR2& b, float t) { return a + (b - a) * t; }

D3DXVECTOR2 Vector2CatmullRom(const D3DXVECTOR2& p0, const D3DXVECTOR2& p1, const D3DXVECTOR2& p2,
                              const D3DXVECTOR2& p3, float s)
{
    D3DXVECTOR2 r;
    return *D3DXVec2CatmullRom(&r, &p0, &p1, &p2, &p3, s);
}

D3DXVECTOR2 Vector2Hermite(const D3DXVECTOR2& position1, const D3DXVECTOR2& position2, const D3DXVECTOR2& tangent1,
                           const D3DXVECTOR2& tangent2, float s)
{
    D3DXVECTOR2 r;
    // The wrapper takes both positions first and then both tangents, but D3DX wants position,
    // tangent, position, tangent, so the arguments are passed in a different order from the one
    // they arrive in.
    return *D3DXVec2Hermite(&r, &position1, &tangent1, &position2, &tangent2, s);
}

namespace {

template <typename V>
V Bezier(const V& p0, const V& p1, const V& c1, const V& c2, float t)
{
    // Cubic Bézier in nested (Horner) form, with p0 as start, p1 as end and c1, c2 as controls. At
    // t = 0 it gives p0. At t = 1 the terms sum to p0 + 3(c1−p0) + 3(p0−2c1+c2) + (3c1−3c2−p0+p1)
    // = p1.
    return p0 + ((c1 - p0) * 3 + ((p0 - c1 * 2 + c2) * 3 + ((c1 - c2) * 3 - p0 + p1) * t) * t) * t;
}

}  // namespace

D3DXVECTOR2 Bezier2D(const D3DXVECTOR2& start, const D3DXVECTOR2& end, const D3DXVECTOR2& control1,
                     const D3DXVECTOR2& control2, float t)
{
    return Bezier(start, end, control1, control2, t);
}

D3DXVECTOR2 Vector2Rotate(const D3DXVECTOR2& v, float angle)
{
    D3DXMATRIX m;
    // Only roll is set, so the matrix turns about z. D3DX multiplies row vectors, which gives x' =
    // x·cos − y·sin and y' = x·sin + y·cos. For example, (1,0) turned by π/2 becomes (0,1).
    D3DXMatrixRotationYawPitchRoll(&m, 0, 0, angle);
    D3DXVECTOR2 r;
    return *D3DXVec2TransformCoord(&r, &v, &m);
}

// --- three-dimensional vectors and colours ---

float VectorLength(const D3DXVECTOR3& v) { return D3DXVec3Length(&v); }

float VectorMagnitude(const D3DXVECTOR3& v) { return D3DXVec3Length(&v); }

D3DXVECTOR3 VectorNormalize(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 r;
    return *D3DXVec3Normalize(&r, &v);
}

float VectorDot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return D3DXVec3Dot(&a, &b); }

D3DXVECTOR3 VectorCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 r;
    // D3DX is given b before a, so the result is b × a. For a = (1,0,0) and b = (0,1,0) this
    // returns (0,0,−1).
    return *D3DXVec3Cross(&r, &b, &a);
}

bool VectorIsZero(const D3DXVECTOR3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

D3DXVECTOR3 VectorLerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float t) { return a + (b - a) * t; }

D3DXVECTOR3 VectorSmoothStep(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float t)
{
    // Smoothstep weight 3t² − 2t³. At t = 0.5 it gives 0.75 − 0.25 = 0.5, and the slope is zero at
    // both ends. t is not clamped, so values outside 0..1 extrapolate.
    const float h = 3 * t * t - 2 * t * t * t;
    return start * (1 - h) + end * h;
}

D3DXVECTOR3 VectorHermite(const D3DXVECTOR3& position1, const D3DXVECTOR3& tangent1, const D3DXVECTOR3& position2,
                          const D3DXVECTOR3& tangent2, float s)
{
    D3DXVECTOR3 r;
    return *D3DXVec3Hermite(&r, &position1, &tangent1, &position2, &tangent2, s);
}

D3DXVECTOR3 VectorCatmullRom(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3,
                             float s)
{
    D3DXVECTOR3 r;
    return *D3DXVec3CatmullRom(&r, &p0, &p1, &p2, &p3, s);
}

D3DXVECTOR3 Bezier3D(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& control1,
                     const D3DXVECTOR3& control2, float t)
{
    return Bezier(start, end, control1, control2, t);
}

D3DXVECTOR3 VectorTransformNormal(const D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    D3DXVECTOR3 r;
    return *D3DXVec3TransformNormal(&r, &v, &m);
}

void VectorArrayTransformCoord(D3DXVECTOR3* points, const D3DXMATRIX& m, int count)
{
    // A null array or a count of zero or less transforms nothing. Otherwise the points are
    // transformed in place, with the stride equal to the element size.
    if (!points || count <= 0) return;
    D3DXVec3TransformCoordArray(points, sizeof(D3DXVECTOR3), points, sizeof(D3DXVECTOR3), &m, unsigned(count));
}

D3DXVECTOR3 RotateVectorByQuaternion(const D3DXVECTOR3& v, const D3DXQUATERNION& q)
{
    return VectorTransformCoord(v, MatrixFromQuaternion(q));
}

D3DXVECTOR3 RotateVectorByAngles(const D3DXVECTOR3& v, float yaw, float pitch, float roll)
{
    D3DXMATRIX z, y, x;
    D3DXMatrixRotationZ(&z, roll);
    D3DXMatrixRotationY(&y, yaw);
    D3DXMatrixRotationX(&x, pitch);
    // With row vectors the left factor acts first, so the vector is rolled about z, then yawed
    // about y, then pitched about x.
    return VectorTransformCoord(v, z * y * x);
}

D3DXVECTOR3 DirectionFromAngles(const D3DXVECTOR3& angles)
{
    D3DXMATRIX x, y, z;
    D3DXMatrixRotationX(&x, angles.x);
    D3DXMatrixRotationY(&y, angles.y);
    D3DXMatrixRotationZ(&z, angles.z);
    // The +z forward axis is turned about x by angles.x, then about y by angles.y, then about z by
    // angles.z, in that order.
    return VectorTransformCoord(D3DXVECTOR3(0, 0, 1), x * y * z);
}

D3DXVECTOR3 ForwardFromQuaternion(const D3DXQUATERNION& q)
{
    return VectorNormalize(RotateVectorByQuaternion(D3DXVECTOR3(0, 0, 1), q));
}

D3DXVECTOR3 OrientationFromDirection(const D3DXVECTOR3& d)
{
    // Clamped so that a direction a rounding step longer than 1 still gives a pitch.
    const float dy = d.y > 1 ? 1 : (d.y < -1 ? -1 : d.y);
    const float pitch = -std::asin(dy);
    float yaw = 0;
    // With x and z both zero (straight up or down), yaw stays 0. Otherwise the branches below give
    // the angle measured from +z toward +x, the same value as atan2(x, z). For example, (1,0,0)
    // gives π/2 and (0,0,−1) gives π.
    if (d.x != 0 || d.z != 0) {
        const D3DXVECTOR2 n = Vector2Normalize(D3DXVECTOR2(d.x, d.z));
        if (n.x > 0)
            yaw = kPi / 2 - std::atan(n.y / n.x);
        else if (n.x < 0)
            yaw = -kPi / 2 - std::atan(n.y / n.x);
        else
            yaw = n.y < 0 ? kPi : 0;
    }
    // Pitch goes in x and yaw in y, the order QuaternionFromDirection reads them in. For (0,1,0)
    // the result is (−π/2, 0, 0).
    return {pitch, yaw, 0};
}

// w = 0 marks a direction, so a matrix's translation row does not move it. Vector4FromPoint sets w
// = 1 so that translation does apply.
D3DXVECTOR4 Vector4FromVector3(const D3DXVECTOR3& v) { return {v.x, v.y, v.z, 0}; }

D3DXVECTOR4 Vector4FromPoint(const D3DXVECTOR3& v) { return {v.x, v.y, v.z, 1}; }

D3DXVECTOR4 Vector4Clear() { return {0, 0, 0, 0}; }

D3DXVECTOR4 Vector4Set(float x, float y, float z) { return {x, y, z, 0}; }

namespace {

uint32_t ColourByte(float c)
{
    // NaN and values outside 0..1 would wrap or be undefined as integers.
    if (!(c > 0)) return 0;
    if (c >= 1) return 255;
    // The scaled value is truncated rather than rounded. For example, 0.5 gives 127.5, which
    // becomes 127.
    return uint32_t(c * 255);
}

}  // namespace

D3DCOLOR ColorFromVector(const D3DXVECTOR3& colour)
{
    // Packs as ARGB with alpha forced to 255 and red in bits 16–23. For example, (1, 0.5, 0) gives
    // 0xFFFF7F00.
    return 0xFF000000u | ColourByte(colour.x) << 16 | ColourByte(colour.y) << 8 | ColourByte(colour.z);
}

uint32_t ColorRefFromVector(const D3DXVECTOR3& colour)
{
    // Packs with red in the low byte and blue in bits 16–23, leaving the top byte zero. The same
    // (1, 0.5, 0) gives 0x00007FFF.
    return ColourByte(colour.x) | ColourByte(colour.y) << 8 | ColourByte(colour.z) << 16;
}

D3DXVECTOR3 VectorFromColor(D3DCOLOR c)
{
    // Alpha is dropped. Because packing truncates, a round trip is not exact: 0.5 packs to 127 and
    // comes back as 0.498.
    return {float((c >> 16) & 255) / 255.0f, float((c >> 8) & 255) / 255.0f, float(c & 255) / 255.0f};
}

// --- matrices ---

void MatrixIdentity(D3DXMATRIX& m) { D3DXMatrixIdentity(&m); }

D3DXMATRIX IdentityMatrix()
{
    D3DXMATRIX m;
    return *D3DXMatrixIdentity(&m);
}

D3DXMATRIX MatrixInverse(const D3DXMATRIX& m)
{
    D3DXMATRIX r;
    // A singular matrix has no inverse, so the identity is returned in its place.
    if (!D3DXMatrixInverse(&r, nullptr, &m)) D3DXMatrixIdentity(&r);
    return r;
}

D3DXMATRIX MatrixTranspose(const D3DXMATRIX& m)
{
    D3DXMATRIX r;
    return *D3DXMatrixTranspose(&r, &m);
}

D3DXMATRIX MatrixFromPositionOrientationScale(const D3DXVECTOR3* position, const D3DXQUATERNION* orientation,
                                              const D3DXVECTOR3* scale)
{
    D3DXMATRIX m = IdentityMatrix();
    // D3DXMatrixScaling overwrites all of m, so this starts a fresh scale matrix.
    if (scale) D3DXMatrixScaling(&m, scale->x, scale->y, scale->z);
    // The rotation is the left factor, and row vectors meet the left factor first, so a point is
    // rotated before it is scaled.
    if (orientation) m = MatrixFromQuaternion(*orientation) * m;
    if (position) MatrixSetTranslation(m, *position);
    return m;
}

D3DXMATRIX MatrixLerp(const D3DXMATRIX& a, const D3DXMATRIX& b, float t)
{
    D3DXMATRIX r;
    // Blends all 16 elements independently, treating _11 onward as contiguous floats. A blend of
    // two rotations is not in general a rotation: halfway between the identity and a 180° turn
    // about z, the upper 2×2 block is all zeros.
    for (int i = 0; i < 16; ++i) (&r._11)[i] = LerpFloat((&a._11)[i], (&b._11)[i], t);
    return r;
}

namespace {

// Builds a D3DXVECTOR4 from the four floats of row i.
D3DXVECTOR4 Row(const D3DXMATRIX& m, int i) { return D3DXVECTOR4(m.m[i]); }

template <typename Interpolate>
D3DXMATRIX ByRows(const D3DXMATRIX& a, const D3DXMATRIX& b, const D3DXMATRIX& c, const D3DXMATRIX& d, float s,
                  Interpolate interpolate)
{
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
        // Each row is interpolated on its own with the given D3DX four-component routine, and the
        // results are written back as the rows of r.
        const D3DXVECTOR4 ra = Row(a, i), rb = Row(b, i), rc = Row(c, i), rd = Row(d, i);
        D3DXVECTOR4 out;
        interpolate(&out, &ra, &rb, &rc, &rd, s);
        for (int j = 0; j < 4; ++j) r.m[i][j] = out[j];
    }
    return r;
}

}  // namespace

D3DXMATRIX MatrixHermite(const D3DXMATRIX& position1, const D3DXMATRIX& tangent1, const D3DXMATRIX& position2,
                         const D3DXMATRIX& tangent2, float s)
{
    return ByRows(position1, tangent1, position2, tangent2, s, D3DXVec4Hermite);
}

D3DXMATRIX MatrixCatmullRom(const D3DXMATRIX& p0, const D3DXMATRIX& p1, const D3DXMATRIX& p2, const D3DXMATRIX& p3,
                            float s)
{
    return ByRows(p0, p1, p2, p3, s, D3DXVec4CatmullRom);
}

// --- quaternions ---

D3DXQUATERNION QuaternionFromYawPitchRoll(float yaw, float pitch, float roll)
{
    D3DXQUATERNION q;
    // D3DX turns yaw about y, pitch about x and roll about z.
    return *D3DXQuaternionRotationYawPitchRoll(&q, yaw, pitch, roll);
}

D3DXQUATERNION QuaternionFromAngles(const D3DXVECTOR3& angles)
{
    // Here angles.x is taken as yaw and angles.y as pitch, which differs from DirectionFromAngles,
    // where x turns about the x axis.
    return QuaternionFromYawPitchRoll(angles.x, angles.y, angles.z);
}

D3DXQUATERNION QuaternionFromDirection(const D3DXVECTOR3& direction)
{
    const D3DXVECTOR3 a = OrientationFromDirection(direction);
    return QuaternionFromYawPitchRoll(a.y, a.x, a.z);
}

D3DXQUATERNION QuaternionFromAxisAngle(const D3DXVECTOR3& axis, float angle)
{
    D3DXQUATERNION q;
    return *D3DXQuaternionRotationAxis(&q, &axis, angle);
}

void QuaternionSetAxisAngle(D3DXQUATERNION& q, const D3DXVECTOR3& axis, float angle)
{
    D3DXQuaternionRotationAxis(&q, &axis, angle);
}

D3DXQUATERNION QuaternionFromMatrix(const D3DXMATRIX& m)
{
    D3DXQUATERNION q;
    return *D3DXQuaternionRotationMatrix(&q, &m);
}

D3DXQUATERNION QuaternionFromMatrixB(const D3DXMATRIX& m) { return QuaternionFromMatrix(m); }

D3DXQUATERNION QuaternionLookAt(const D3DXVECTOR3& direction, const D3DXVECTOR3& up)
{
    const D3DXVECTOR3 origin(0, 0, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &origin, &direction, &up);
    // The look-at view matrix at the origin undoes the camera's turn. Its conjugate therefore
    // gives the orientation that faces along direction with up as up.
    return QuaternionConjugate(QuaternionFromMatrix(view));
}

D3DXQUATERNION QuaternionConjugate(const D3DXQUATERNION& q)
{
    D3DXQUATERNION r;
    return *D3DXQuaternionConjugate(&r, &q);
}

D3DXQUATERNION QuaternionConjugateB(const D3DXQUATERNION& q) { return QuaternionConjugate(q); }

D3DXQUATERNION QuaternionNormalize(const D3DXQUATERNION& q)
{
    D3DXQUATERNION r;
    return *D3DXQuaternionNormalize(&r, &q);
}

D3DXQUATERNION QuaternionSlerp(const D3DXQUATERNION& a, const D3DXQUATERNION& b, float t)
{
    D3DXQUATERNION r;
    return *D3DXQuaternionSlerp(&r, &a, &b, t);
}

D3DXQUATERNION QuaternionSlerpFromIdentity(const D3DXQUATERNION& q, float t)
{
    // Gives the identity at t = 0 and q at t = 1.
    return QuaternionSlerp(QuaternionIdentity(), q, t);
}

// Compares exactly, with no tolerance, so a quaternion that is the identity only up to rounding
// gives false.
bool QuaternionIsIdentity(const D3DXQUATERNION& q) { return q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1; }

D3DXQUATERNION QuaternionIdentity() { return {0, 0, 0, 1}; }

float QuaternionDot(const D3DXQUATERNION& a, const D3DXQUATERNION& b) { return D3DXQuaternionDot(&a, &b); }

float QuaternionLength(const D3DXQUATERNION& q) { return D3DXQuaternionLength(&q); }

// --- Euler angles ---
//
// The classic order-code scheme: the code names the first axis, the parity of
// the axis sequence, whether the first axis repeats, and whether the axes are
// static or move with the body. Internally the matrices are in the
// column-vector form M[row][col] that the scheme is written for; it is the
// transpose of a D3DX rotation matrix of the same rotation.

namespace {

struct EulerOrderParts {
    int i, j, k;
    bool oddParity, repeated, rotating;
};

// Reads the order code from the low bits up: bit 0 marks rotating axes, bit 1 a repeated first
// axis, bit 2 odd parity, and bits 3–4 the first axis, with 3 read as 0. Code 0 gives i, j, k = 0,
// 1, 2. With odd parity and i = 0, j = kNext[1] = 2 and k = kNext[0] = 1. The fourth entry of each
// table covers i + 1 when i = 2.
EulerOrderParts DecodeOrder(int order)
{
    static const int kSafe[4] = {0, 1, 2, 0};
    static const int kNext[4] = {1, 2, 0, 1};
    unsigned o = unsigned(order);
    EulerOrderParts p{};
    p.rotating = o & 1;
    o >>= 1;
    p.repeated = o & 1;
    o >>= 1;
    p.oddParity = o & 1;
    o >>= 1;
    p.i = kSafe[o & 3];
    p.j = kNext[p.i + (p.oddParity ? 1 : 0)];
    p.k = kNext[p.i + (p.oddParity ? 0 : 1)];
    return p;
}

using ColumnMatrix = double[3][3];

// Below this, the middle angle is at its singularity.
constexpr double kEulerEpsilon = 16 * FLT_EPSILON;

EulerAngles EulerFromColumnMatrix(const ColumnMatrix& M, int order)
{
    const EulerOrderParts p = DecodeOrder(order);
    const int i = p.i, j = p.j, k = p.k;
    double x, y, z;
    if (p.repeated) {
        const double sy = std::sqrt(M[i][j] * M[i][j] + M[i][k] * M[i][k]);
        // When sy is near zero, the middle angle is near 0 or π and the outer two angles cannot be
        // told apart. The whole turn is put in x and z is left at 0.
        if (sy > kEulerEpsilon) {
            x = std::atan2(M[i][j], M[i][k]);
            y = std::atan2(sy, M[i][i]);
            z = std::atan2(M[j][i], -M[k][i]);
        } else {
            x = std::atan2(-M[j][k], M[j][j]);
            y = std::atan2(sy, M[i][i]);
            z = 0;
        }
    } else {
        const double cy = std::sqrt(M[i][i] * M[i][i] + M[j][i] * M[j][i]);
        if (cy > kEulerEpsilon) {
            x = std::atan2(M[k][j], M[k][k]);
            y = std::atan2(-M[k][i], cy);
            z = std::atan2(M[j][i], M[i][i]);
        } else {
            x = std::atan2(-M[j][k], M[j][j]);
            y = std::atan2(-M[k][i], cy);
            z = 0;
        }
    }
    // Odd parity and rotating axes are undone last. Negating all three angles maps an odd sequence
    // onto the even formulas, and swapping x with z turns a static sequence into the same sequence
    // read from the rotating frame.
    if (p.oddParity) {
        x = -x;
        y = -y;
        z = -z;
    }
    if (p.rotating) std::swap(x, z);
    return {float(x), float(y), float(z), order};
}

void ColumnMatrixFromEuler(const EulerAngles& e, ColumnMatrix& M)
{
    const EulerOrderParts p = DecodeOrder(e.order);
    const int i = p.i, j = p.j, k = p.k;
    double ti = e.x, tj = e.y, th = e.z;
    // These steps run in the reverse order of those at the end of EulerFromColumnMatrix, so that
    // the two functions invert each other.
    if (p.rotating) std::swap(ti, th);
    if (p.oddParity) {
        ti = -ti;
        tj = -tj;
        th = -th;
    }
    const double ci = std::cos(ti), cj = std::cos(tj), ch = std::cos(th);
    const double si = std::sin(ti), sj = std::sin(tj), sh = std::sin(th);
    const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    if (p.repeated) {
        M[i][i] = cj;
        M[i][j] = sj * si;
        M[i][k] = sj * ci;
        M[j][i] = sj * sh;
        M[j][j] = -cj * ss + cc;
        M[j][k] = -cj * cs - sc;
        M[k][i] = -sj * ch;
        M[k][j] = cj * sc + cs;
        M[k][k] = cj * cc - ss;
    } else {
        M[i][i] = cj * ch;
        M[i][j] = sj * sc - cs;
        M[i][k] = sj * cc + ss;
        M[j][i] = cj * sh;
        M[j][j] = sj * ss + cc;
        M[j][k] = sj * cs - sc;
        M[k][i] = -sj;
        M[k][j] = cj * si;
        M[k][k] = cj * ci;
    }
}

}  // namespace

D3DXVECTOR3 EulerFromQuaternion(const D3DXQUATERNION& q)
{
    const EulerAngles e = EulerFromQuaternionOrder(q, kEulerYXZr);
    return {e.x, e.y, e.z};
}

EulerAngles EulerFromQuaternionOrder(const D3DXQUATERNION& q, int order)
{
    // Dividing by the squared length lets a quaternion that is not unit length still yield a
    // rotation matrix. A zero quaternion gets s = 0, so its matrix is the identity.
    const double n = double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w;
    const double s = n > 0 ? 2.0 / n : 0.0;
    const double xs = q.x * s, ys = q.y * s, zs = q.z * s;
    const double wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
    const double xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
    const double yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
    const ColumnMatrix M = {
        {1.0 - (yy + zz), xy - wz, xz + wy}, {xy + wz, 1.0 - (xx + zz), yz - wx}, {xz - wy, yz + wx, 1.0 - (xx + yy)}};
    return EulerFromColumnMatrix(M, order);
}

EulerAngles EulerFromMatrixOrder(const D3DXMATRIX& m, int order)
{
    ColumnMatrix M;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) M[r][c] = m.m[c][r];
    return EulerFromColumnMatrix(M, order);
}

D3DXQUATERNION QuaternionFromEulerOrder(const EulerAngles& e)
{
    const EulerOrderParts p = DecodeOrder(e.order);
    double ti = e.x, tj = e.y, th = e.z;
    if (p.rotating) std::swap(ti, th);
    // For quaternions, parity flips only the middle half-angle here and the j component at the
    // end. The full-angle path flips all three angles instead.
    if (p.oddParity) tj = -tj;
    ti *= 0.5;
    tj *= 0.5;
    th *= 0.5;
    const double ci = std::cos(ti), cj = std::cos(tj), ch = std::cos(th);
    const double si = std::sin(ti), sj = std::sin(tj), sh = std::sin(th);
    const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    double a[3], w;
    if (p.repeated) {
        a[p.i] = cj * (cs + sc);
        a[p.j] = sj * (cc + ss);
        a[p.k] = sj * (cs - sc);
        w = cj * (cc - ss);
    } else {
        a[p.i] = cj * sc - sj * cs;
        a[p.j] = cj * ss + sj * cc;
        a[p.k] = cj * cs - sj * sc;
        w = cj * cc + sj * ss;
    }
    if (p.oddParity) a[p.j] = -a[p.j];
    // a is indexed by axis number, so each component lands in x, y or z according to the decoded
    // order.
    return {float(a[0]), float(a[1]), float(a[2]), float(w)};
}

D3DXMATRIX MatrixFromEulerOrder(const EulerAngles& e)
{
    ColumnMatrix M;
    ColumnMatrixFromEuler(e, M);
    // Starting from the identity leaves the translation row and the fourth column as they are in
    // an identity matrix.
    D3DXMATRIX m = IdentityMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[c][r] = float(M[r][c]);
    return m;
}

D3DXVECTOR3 EulerFromQuaternionSimple(const D3DXQUATERNION& q)
{
    // t is half the sine of the first returned angle. Beyond ±0.499 the rotation is at a pole:
    // that angle is set to ±π/2, the second is taken from x and w alone, and the third is 0. For
    // the identity quaternion the result is (0, 0, 0).
    const float t = q.x * q.y + q.z * q.w;
    if (t > 0.499f) return {kPi / 2, 2 * std::atan2(q.x, q.w), 0};
    if (t < -0.499f) return {-kPi / 2, -2 * std::atan2(q.x, q.w), 0};
    return {std::asin(2 * t), std::atan2(2 * q.y * q.w - 2 * q.x * q.z, 1 - 2 * q.y * q.y - 2 * q.z * q.z),
            std::atan2(2 * q.x * q.w - 2 * q.y * q.z, 1 - 2 * q.x * q.x - 2 * q.z * q.z)};
}

// --- planes and the frustum ---

D3DXPLANE PlaneFromPointNormal(const D3DXVECTOR3& point, const D3DXVECTOR3& normal, D3DXPLANE& out)
{
    return *D3DXPlaneFromPointNormal(&out, &point, &normal);
}

D3DXPLANE PlaneFromPoints(const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3, D3DXPLANE& out)
{
    return *D3DXPlaneFromPoints(&out, &p1, &p2, &p3);
}

bool PlaneIntersectLine(const D3DXPLANE& plane, const D3DXVECTOR3& start, const D3DXVECTOR3& end, D3DXVECTOR3& out)
{
    // D3DX returns null when the line is parallel to the plane, which becomes false here.
    return D3DXPlaneIntersectLine(&out, &plane, &start, &end) != nullptr;
}

D3DXPLANE PlaneNormalize(const D3DXPLANE& plane, D3DXPLANE& out) { return *D3DXPlaneNormalize(&out, &plane); }

D3DXPLANE PlaneTransform(const D3DXPLANE& plane, const D3DXMATRIX& m, D3DXPLANE& out)
{
    return *D3DXPlaneTransform(&out, &plane, &m);
}

// Returns 1 as soon as one plane has all eight corners behind it, meaning outside. Returns −1 when
// every corner is in front of every plane, meaning inside. Returns 0 otherwise, meaning partly
// inside. A distance of exactly 0 counts as in front.
int Frustum::TestBox(const BoundingBox& box) const
{
    Box8 corners;
    BoxCorners(box, corners);
    bool allInside = true;
    for (const D3DXPLANE& plane : planes) {
        int inFront = 0;
        for (const D3DXVECTOR3& c : corners.corner)
            if (PlaneDistance(plane, c) >= 0) ++inFront;
        if (inFront == 0) return 1;
        if (inFront < 8) allInside = false;
    }
    return allInside ? -1 : 0;
}

void FrustumFromMatrix(Frustum& out, const D3DXMATRIX& m, bool normalise)
{
    auto column = [&m](int k) { return D3DXPLANE(m.m[0][k], m.m[1][k], m.m[2][k], m.m[3][k]); };
    auto add = [](const D3DXPLANE& a, const D3DXPLANE& b) {
        return D3DXPLANE(a.a + b.a, a.b + b.b, a.c + b.c, a.d + b.d);
    };
    // Takes the matrix's columns, since a row vector's clip coordinate is its dot product with a
    // column. The left plane c4 + c1 keeps x ≥ −w and the right plane c4 − c1 keeps x ≤ w.
    const D3DXPLANE c1 = column(0), c2 = column(1), c3 = column(2), c4 = column(3);
    out.planes[Frustum::kLeft] = add(c4, c1);
    out.planes[Frustum::kRight] = add(c4, -c1);
    out.planes[Frustum::kTop] = add(c4, -c2);
    out.planes[Frustum::kBottom] = add(c4, c2);
    // The near plane is the z column alone, keeping z ≥ 0, which matches the 0..1 depth range D3D
    // clips to. The far plane keeps z ≤ w.
    out.planes[Frustum::kNear] = c3;
    out.planes[Frustum::kFar] = add(c4, -c3);
    // Normalising makes each plane's distance a true distance. The sign tests in TestBox work with
    // or without it.
    if (normalise)
        for (D3DXPLANE& p : out.planes) D3DXPlaneNormalize(&p, &p);
}

// --- screen projection and picking ---

D3DXVECTOR2 ProjectToScreen(const D3DXVECTOR3& point, const D3DXMATRIX& view, const D3DXMATRIX& projection,
                            const IntSize& size)
{
    const D3DXVECTOR3 q = VectorTransformCoord(VectorTransformCoord(point, view), projection);
    const int halfW = size.width / 2, halfH = size.height / 2;
    // Maps clip x from −1..1 to 0..width and flips y so that +1 is the top row. For an 800×600
    // size, (0,0) lands at (400,300). The integer halves drop half a pixel on odd sizes.
    return {(q.x + 1) * float(halfW), (1 - q.y) * float(halfH)};
}

D3DXVECTOR3 PickRayOrigin(const D3DXVECTOR2& pixel, const PickCamera& camera, const IntSize& layout)
{
    if (!camera.orthographic) return camera.position;
    const float w = float(layout.width), h = float(layout.height);
    // s and t run from −0.5 to 0.5 across the layout, with t increasing upward. At the centre
    // pixel both are 0, so type 0 gives (2·c.x, 2·c.y + f/2, 2·c.z).
    const float s = (pixel.x - w * 0.5f) / w, t = -(pixel.y - h * 0.5f) / h;
    const D3DXVECTOR3& c = camera.position;
    const float ow = camera.orthoWidth, oh = camera.orthoHeight, f = camera.farDistance;
    // The editor's orthographic placement counts the camera position twice.
    switch (camera.orthoType) {
    case 0: return {s * ow + 2 * c.x, 2 * c.y + f * 0.5f, t * oh + 2 * c.z};
    case 1: return {2 * c.x - f * 0.5f, t * oh + 2 * c.y, -s * ow + 2 * c.z};
    default: return {s * ow + 2 * c.x, t * oh + 2 * c.y, 2 * c.z - f * 0.5f};
    }
}

D3DXVECTOR3 PickRayDirection(const D3DXVECTOR2& pixel, const PickCamera& camera, const IntSize& layout)
{
    if (camera.orthographic) {
        switch (camera.orthoType) {
        // Each orthographic type casts a fixed ray: type 0 looks down −y, type 1 along +x, and any
        // other type along +z. These match the f/2 back-offs in PickRayOrigin.
        case 0: return {0, -1, 0};
        case 1: return {1, 0, 0};
        default: return {0, 0, 1};
        }
    }
    const float w = float(layout.width), h = float(layout.height);
    // The pixel is converted to the −1..1 range and divided by the projection's scale terms, which
    // gives a view-space direction (u, v, 1).
    const float u = (2 * pixel.x / w - 1) / camera.projection._11;
    const float v = -(2 * pixel.y / h - 1) / camera.projection._22;
    const D3DXMATRIX inv = MatrixInverse(camera.view);
    // (u, v, 1) is multiplied by the upper 3×3 block of the inverse view, which turns it into
    // world space. The result is not normalised. The centre pixel gives the inverse view's third
    // row, which is the camera's forward axis.
    return {u * inv._11 + v * inv._21 + inv._31, u * inv._12 + v * inv._22 + inv._32,
            u * inv._13 + v * inv._23 + inv._33};
}

D3DXVECTOR3 PickOnPlane(const D3DXVECTOR2& pixel, const D3DXVECTOR3& planePoint, const D3DXVECTOR3& planeNormal,
                        const PickCamera& camera, const IntSize& layout)
{
    const D3DXVECTOR3 origin = PickRayOrigin(pixel, camera, layout);
    // The end point is one direction length along the ray. Only the line through the two points
    // matters for the intersection.
    const D3DXVECTOR3 end = origin + PickRayDirection(pixel, camera, layout);
    D3DXPLANE plane;
    PlaneFromPointNormal(planePoint, planeNormal, plane);
    // hit starts at the ray origin so that it holds a defined point before the intersection is
    // tried.
    D3DXVECTOR3 hit = origin;
    PlaneIntersectLine(plane, origin, end, hit);
    return hit;
}

// --- two-dimensional overlap ---

bool PointInRect2D(const D3DXVECTOR2& p, const IntRect& r)
{
    // The comparisons are strict, so a point on the border is outside: with left = 0, p.x = 0
    // gives false.
    return float(r.left) < p.x && p.x < float(r.right) && float(r.top) < p.y && p.y < float(r.bottom);
}

bool PointInTriangle2D(const D3DXVECTOR2& p, const D3DXVECTOR2 triangle[3])
{
    const D3DXVECTOR2 a = triangle[0] - p, b = triangle[1] - p, c = triangle[2] - p;
    const float k1 = a.x * b.y - a.y * b.x;
    const float k2 = b.x * c.y - b.y * c.x;
    const float k3 = c.x * a.y - c.y * a.x;
    // The three cross products all have the same sign when p is inside or on an edge. This holds
    // for either winding, which is why both sign cases are accepted.
    return (k1 >= 0 && k2 >= 0 && k3 >= 0) || (k1 <= 0 && k2 <= 0 && k3 <= 0);
}

bool SegmentsIntersect2D(const D3DXVECTOR2& p1, const D3DXVECTOR2& p2, const D3DXVECTOR2& q1, const D3DXVECTOR2& q2)
{
    const D3DXVECTOR2 e = p2 - p1, g = q2 - q1, h = p1 - q1;
    const float den = g.y * e.x - g.x * e.y;
    // Parallel segments, collinear ones included, give false even when they overlap.
    if (den == 0) return false;
    // s is the crossing's fraction along p1→p2 and r its fraction along q1→q2. Both must lie in
    // 0..1, so touching at an endpoint counts as a crossing.
    const float s = (g.x * h.y - g.y * h.x) / den;
    if (s < 0 || s > 1) return false;
    const float r = (e.x * h.y - e.y * h.x) / den;
    return r >= 0 && r <= 1;
}

bool TriangleRectOverlap2D(const D3DXVECTOR2 triangle[3], const IntRect& rect)
{
    // The three stages cover every way the shapes can meet: a triangle vertex inside the
    // rectangle, a rectangle corner inside the triangle, or edges that cross with neither
    // containing a point of the other.
    for (int i = 0; i < 3; ++i)
        if (PointInRect2D(triangle[i], rect)) return true;
    const float l = float(rect.left), t = float(rect.top), r = float(rect.right), b = float(rect.bottom);
    const D3DXVECTOR2 corners[4] = {{l, t}, {r, t}, {l, b}, {r, b}};
    for (const D3DXVECTOR2& c : corners)
        if (PointInTriangle2D(c, triangle)) return true;
    // Rectangle edges: top, right, bottom, left.
    const D3DXVECTOR2 edges[4][2] = {{{l, t}, {r, t}}, {{r, t}, {r, b}}, {{r, b}, {l, b}}, {{l, b}, {l, t}}};
    for (int i = 0; i < 3; ++i) {
        const D3DXVECTOR2& a = triangle[i];
        const D3DXVECTOR2& z = triangle[(i + 1) % 3];
        for (const auto& edge : edges)
            if (SegmentsIntersect2D(a, z, edge[0], edge[1])) return true;
    }
    return false;
}
