/*
 * Reimplements the D3DX vector, matrix, quaternion and plane helpers in plain C++. Most builders
 * write their result through out and return that pointer so calls can nest; the inverse and the
 * line-plane intersection return null on failure. Matrices follow the row-vector convention:
 * translation sits in the fourth row (_41.._43) and points multiply on the left. Shared helpers in
 * the anonymous namespaces supply the spline weights for all three vector widths, one look-at
 * builder for both handednesses, the point and direction transforms, and one cofactor expansion
 * for both determinant and inverse. Every normalizer turns a zero-length input into zeros rather
 * than dividing by zero.
 */
#include "core/D3DXMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Hermite basis weights for position1, tangent1, position2, tangent2.
void HermiteWeights(float s, float w[4])
{
    // At s = 0 the weights are {1,0,0,0} and at s = 1 they are {0,0,1,0}, so the curve starts at
    // position1 and ends at position2. At s = 0.5 they are {0.5, 0.125, 0.5, -0.125}.
    const float s2 = s * s, s3 = s2 * s;
    w[0] = 2 * s3 - 3 * s2 + 1;
    w[1] = s3 - 2 * s2 + s;
    w[2] = -2 * s3 + 3 * s2;
    w[3] = s3 - s2;
}

// Catmull-Rom weights for p0..p3 (the 1/2 folded in).
void CatmullRomWeights(float s, float w[4])
{
    // At s = 0 the weights are {0,1,0,0} and at s = 1 they are {0,0,1,0}, so the curve runs from
    // p1 to p2 and p0, p3 only shape its tangents. For any s the four weights sum to 1.
    const float s2 = s * s, s3 = s2 * s;
    w[0] = 0.5f * (-s3 + 2 * s2 - s);
    w[1] = 0.5f * (3 * s3 - 5 * s2 + 2);
    w[2] = 0.5f * (-3 * s3 + 4 * s2 + s);
    w[3] = 0.5f * (s3 - s2);
}

// Needs only the vector type's scalar * and +, so one body serves the 2-, 3- and 4-component
// types; the inputs pair with w[] in order.
template <typename V>
V Weighted(const V& a, const V& b, const V& c, const V& d, const float w[4])
{
    return a * w[0] + b * w[1] + c * w[2] + d * w[3];
}

// Shared by the look-at builders: the three axes of the camera in the columns.
D3DXMATRIX* LookAt(D3DXMATRIX* out, const D3DXVECTOR3& eye, const D3DXVECTOR3& zDir, const D3DXVECTOR3& up)
{
    // x = up × z and y = z × x give an orthonormal basis. If up is parallel to the view direction,
    // the cross product is zero, normalizing leaves it zero, and both x and y come out as zero
    // vectors. The fourth row holds -dot(axis, eye), which takes eye itself to the origin.
    D3DXVECTOR3 z, x, y, t;
    D3DXVec3Normalize(&z, &zDir);
    D3DXVec3Cross(&t, &up, &z);
    D3DXVec3Normalize(&x, &t);
    D3DXVec3Cross(&y, &z, &x);
    *out = D3DXMATRIX(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -D3DXVec3Dot(&x, &eye),
                      -D3DXVec3Dot(&y, &eye), -D3DXVec3Dot(&z, &eye), 1);
    return out;
}

// Point and direction transforms, shared by the single and array forms so
// both give the same bits.
inline D3DXVECTOR3 TransformPoint(const D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    D3DXVECTOR3 r;
    return *D3DXVec3TransformCoord(&r, &v, &m);
}

inline D3DXVECTOR3 TransformDirection(const D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    // Only the upper 3x3 is read: the fourth row (translation) and fourth column are ignored, so a
    // direction is rotated and scaled but never moved.
    const float x = v.x, y = v.y, z = v.z;
    return {x * m._11 + y * m._21 + z * m._31, x * m._12 + y * m._22 + z * m._32, x * m._13 + y * m._23 + z * m._33};
}

// The transform is a template argument rather than a runtime pointer, so each instantiation can
// inline it into the loops below.
template <D3DXVECTOR3 (*transform)(const D3DXVECTOR3&, const D3DXMATRIX&)>
D3DXVECTOR3* TransformArray(D3DXVECTOR3* out, unsigned outStride, const D3DXVECTOR3* v, unsigned vStride,
                            const D3DXMATRIX* m, unsigned count)
{
    // Copying the matrix first means writes through out cannot change it mid-loop even if out
    // overlaps m, and lets the compiler keep it in registers.
    const D3DXMATRIX matrix = *m;
    // Only tightly packed arrays on both sides take the indexed loops; any other stride goes to
    // the byte-wise path below.
    if (outStride == sizeof(D3DXVECTOR3) && vStride == sizeof(D3DXVECTOR3)) {
        // In place is the common case; saying so lets the loop vectorise.
        if (out == v)
            for (size_t i = 0; i < count; ++i) out[i] = transform(out[i], matrix);
        else
            for (size_t i = 0; i < count; ++i) out[i] = transform(v[i], matrix);
        return out;
    }
    // Strides are in bytes and need not be multiples of the vector size (say 32-byte vertices with
    // the position first), so each vector is copied out with memcpy rather than read through a
    // cast pointer. size_t(i) keeps i * stride from wrapping in unsigned arithmetic.
    auto* dst = reinterpret_cast<uint8_t*>(out);
    auto* src = reinterpret_cast<const uint8_t*>(v);
    for (unsigned i = 0; i < count; ++i) {
        D3DXVECTOR3 p;
        std::memcpy(&p, src + size_t(i) * vStride, sizeof p);
        const D3DXVECTOR3 r = transform(p, matrix);
        std::memcpy(dst + size_t(i) * outStride, &r, sizeof r);
    }
    return out;
}

}  // namespace

// --- two-dimensional vectors ---

float D3DXVec2Length(const D3DXVECTOR2* v) { return std::sqrt(v->x * v->x + v->y * v->y); }

float D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) { return a->x * b->x + a->y * b->y; }

D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v)
{
    // A zero or NaN length fails len > 0 and yields (0,0) instead of a division by zero; for
    // example, (3,4) has length 5 and becomes (0.6,0.8).
    const float len = D3DXVec2Length(v);
    *out = len > 0 ? *v / len : D3DXVECTOR2(0, 0);
    return out;
}

D3DXVECTOR2* D3DXVec2Hermite(D3DXVECTOR2* out, const D3DXVECTOR2* position1, const D3DXVECTOR2* tangent1,
                             const D3DXVECTOR2* position2, const D3DXVECTOR2* tangent2, float s)
{
    // s outside 0..1 is not clamped and extrapolates the same cubic past the endpoints.
    float w[4];
    HermiteWeights(s, w);
    *out = Weighted(*position1, *tangent1, *position2, *tangent2, w);
    return out;
}

D3DXVECTOR2* D3DXVec2CatmullRom(D3DXVECTOR2* out, const D3DXVECTOR2* p0, const D3DXVECTOR2* p1, const D3DXVECTOR2* p2,
                                const D3DXVECTOR2* p3, float s)
{
    float w[4];
    CatmullRomWeights(s, w);
    *out = Weighted(*p0, *p1, *p2, *p3, w);
    return out;
}

D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m)
{
    // The 2-D point is lifted to z = 0, so the matrix's third row has no effect; only x and y of
    // the 3-D result are kept.
    const D3DXVECTOR3 p(v->x, v->y, 0);
    D3DXVECTOR3 r;
    D3DXVec3TransformCoord(&r, &p, m);
    *out = D3DXVECTOR2(r.x, r.y);
    return out;
}

// --- three-dimensional vectors ---

float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3LengthSq(v)); }

float D3DXVec3LengthSq(const D3DXVECTOR3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

// Example: (1,0,0) × (0,1,0) = (0,0,1). All three components are computed before the store, so out
// may be the same vector as a or b.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    // Same zero-length rule as the 2-D form: a zero or NaN length gives (0,0,0).
    const float len = D3DXVec3Length(v);
    *out = len > 0 ? *v / len : D3DXVECTOR3(0, 0, 0);
    return out;
}

// s = 0 gives a and s = 1 gives b; values outside 0..1 extrapolate along the line.
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s)
{
    *out = *a + (*b - *a) * s;
    return out;
}

// Works componentwise; when either value is NaN the comparison is false and b's component is
// taken, and Maximize below behaves the same way.
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3(a->x < b->x ? a->x : b->x, a->y < b->y ? a->y : b->y, a->z < b->z ? a->z : b->z);
    return out;
}

D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3(a->x > b->x ? a->x : b->x, a->y > b->y ? a->y : b->y, a->z > b->z ? a->z : b->z);
    return out;
}

D3DXVECTOR3* D3DXVec3Hermite(D3DXVECTOR3* out, const D3DXVECTOR3* position1, const D3DXVECTOR3* tangent1,
                             const D3DXVECTOR3* position2, const D3DXVECTOR3* tangent2, float s)
{
    float w[4];
    HermiteWeights(s, w);
    *out = Weighted(*position1, *tangent1, *position2, *tangent2, w);
    return out;
}

D3DXVECTOR3* D3DXVec3CatmullRom(D3DXVECTOR3* out, const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                                const D3DXVECTOR3* p3, float s)
{
    float w[4];
    CatmullRomWeights(s, w);
    *out = Weighted(*p0, *p1, *p2, *p3, w);
    return out;
}

// Adds the fourth row whole, as if w were 1, and returns all four components, including w from the
// fourth column, without dividing by it.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    const float x = v->x, y = v->y, z = v->z;
    *out = D3DXVECTOR4(x * m->_11 + y * m->_21 + z * m->_31 + m->_41, x * m->_12 + y * m->_22 + z * m->_32 + m->_42,
                       x * m->_13 + y * m->_23 + z * m->_33 + m->_43, x * m->_14 + y * m->_24 + z * m->_34 + m->_44);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    *out = TransformDirection(*v, *m);
    return out;
}

// Strides are in bytes; each element gets the same result D3DXVec3TransformCoord would give it
// alone.
D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* out, unsigned outStride, const D3DXVECTOR3* v, unsigned vStride,
                                         const D3DXMATRIX* m, unsigned count)
{
    return TransformArray<TransformPoint>(out, outStride, v, vStride, m, count);
}

// As the coordinate form, but through TransformDirection, so translation never applies.
D3DXVECTOR3* D3DXVec3TransformNormalArray(D3DXVECTOR3* out, unsigned outStride, const D3DXVECTOR3* v, unsigned vStride,
                                          const D3DXMATRIX* m, unsigned count)
{
    return TransformArray<TransformDirection>(out, outStride, v, vStride, m, count);
}

// --- four-dimensional vectors ---

float D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

float D3DXVec4Length(const D3DXVECTOR4* v) { return std::sqrt(D3DXVec4Dot(v, v)); }

// A zero length gives all four components zero.
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v)
{
    const float len = D3DXVec4Length(v);
    *out = len > 0 ? *v / len : D3DXVECTOR4(0, 0, 0, 0);
    return out;
}

// Multiplies v as a row vector: each output component is v dotted with one column of m.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m)
{
    const float x = v->x, y = v->y, z = v->z, w = v->w;
    *out = D3DXVECTOR4(
        x * m->_11 + y * m->_21 + z * m->_31 + w * m->_41, x * m->_12 + y * m->_22 + z * m->_32 + w * m->_42,
        x * m->_13 + y * m->_23 + z * m->_33 + w * m->_43, x * m->_14 + y * m->_24 + z * m->_34 + w * m->_44);
    return out;
}

D3DXVECTOR4* D3DXVec4Hermite(D3DXVECTOR4* out, const D3DXVECTOR4* position1, const D3DXVECTOR4* tangent1,
                             const D3DXVECTOR4* position2, const D3DXVECTOR4* tangent2, float s)
{
    float w[4];
    HermiteWeights(s, w);
    *out = Weighted(*position1, *tangent1, *position2, *tangent2, w);
    return out;
}

D3DXVECTOR4* D3DXVec4CatmullRom(D3DXVECTOR4* out, const D3DXVECTOR4* p0, const D3DXVECTOR4* p1, const D3DXVECTOR4* p2,
                                const D3DXVECTOR4* p3, float s)
{
    float w[4];
    CatmullRomWeights(s, w);
    *out = Weighted(*p0, *p1, *p2, *p3, w);
    return out;
}

// --- matrices ---

bool D3DXMatrixIsIdentity(const D3DXMATRIX* m)
{
    // Compares against a freshly built identity with the matrix type's ==.
    D3DXMATRIX i;
    D3DXMatrixIdentity(&i);
    return *m == i;
}

namespace {

// The cofactor matrix's first column and the rest, computed once for both the
// determinant and the inverse (expansion by 2x2 minors of the lower two rows).
struct Cofactors {
    float c[16];
    float det;
};

// Reads the matrix as 16 row-major floats, a[4*row+col], and fills c with the adjugate: c[4*i+j]
// is the signed 3x3 minor of element (j,i), so c[4] belongs to a[1]. The determinant is then the
// expansion along the first row, a[0..3] against c[0], c[4], c[8], c[12].
Cofactors ComputeCofactors(const D3DXMATRIX& m)
{
    // Relies on the matrix storing its sixteen floats contiguously in row order starting at _11.
    const float* a = &m._11;
    Cofactors r;
    float* inv = r.c;
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
        a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
        a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
        a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
        a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
        a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
        a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
        a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
        a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
        a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
        a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
        a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
        a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
        a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
        a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
        a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
        a[8] * a[2] * a[5];
    // Example: for a scale of 2 on x, y and z, c[0] = 2*2*1 = 4 and det = 2*4 = 8.
    r.det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    return r;
}

}  // namespace

// Only the determinant of the expansion is used here.
float D3DXMatrixDeterminant(const D3DXMATRIX* m) { return ComputeCofactors(*m).det; }

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m)
{
    const Cofactors c = ComputeCofactors(*m);
    // The determinant is reported before the check, so it is set even when null is returned.
    if (determinant) *determinant = c.det;
    // A zero or non-finite determinant (a singular matrix, or products that overflow to infinity)
    // returns null and leaves *out unchanged.
    if (c.det == 0 || !std::isfinite(c.det)) return nullptr;
    const float r = 1.0f / c.det;
    // The result is built in a temporary and stored last, after the cofactors were taken from *m,
    // so out may be the same matrix as m. In the scale-2 example, c[0] = 4 divided by 8 gives 0.5
    // on the diagonal.
    D3DXMATRIX result;
    for (int i = 0; i < 16; ++i) (&result._11)[i] = c.c[i] * r;
    *out = result;
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m)
{
    // The temporary lets out and m be the same matrix; writing in place would overwrite elements
    // before they are read.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz)
{
    *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

// Translation goes in the fourth row, so the row vector (px,py,pz,1) times this matrix gains x, y
// and z.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z)
{
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

// With row vectors the second row is (0,c,s): an angle of π/2 takes (0,1,0) to (0,0,1).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

// The first row is (c,0,-s): an angle of π/2 takes (1,0,0) to (0,0,-1).
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

// The first row is (c,s,0): an angle of π/2 takes (1,0,0) to (0,1,0).
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// The axis is normalized first. A zero axis normalizes to zeros, leaving c on the three diagonal
// entries and zeros elsewhere in the 3x3.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle)
{
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    *out = D3DXMATRIX(t * v.x * v.x + c, t * v.x * v.y + s * v.z, t * v.x * v.z - s * v.y, 0, t * v.x * v.y - s * v.z,
                      t * v.y * v.y + c, t * v.y * v.z + s * v.x, 0, t * v.x * v.z + s * v.y, t * v.y * v.z - s * v.x,
                      t * v.z * v.z + c, 0, 0, 0, 0, 1);
    return out;
}

// With row vectors the leftmost factor acts first: a point is rolled about z, then pitched about
// x, then yawed about y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll)
{
    D3DXMATRIX z, x, y;
    D3DXMatrixRotationZ(&z, roll);
    D3DXMatrixRotationX(&x, pitch);
    D3DXMatrixRotationY(&y, yaw);
    *out = z * x * y;
    return out;
}

// The forward axis points from eye toward at.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up)
{
    return LookAt(out, *eye, *at - *eye, *up);
}

D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up)
{
    // The forward axis is reversed (eye minus at), so the camera looks down its negative z.
    return LookAt(out, *eye, *eye - *at, *up);
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar)
{
    // ys is cot(fovY/2). Depth maps zNear to 0 and zFar to 1 after the divide by w = z. With zNear
    // = 1 and zFar = 101, q = 1.01: z = 1 gives 1.01 - 1.01 = 0, and z = 101 gives (101*1.01 -
    // 1.01)/101 = 1.
    const float ys = 1.0f / std::tan(fovY * 0.5f), xs = ys / aspect, q = zFar / (zFar - zNear);
    *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -zNear * q, 0);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar)
{
    // With q = zFar/(zNear - zFar) and _34 = -1, w becomes -z; z = -zNear gives -zNear*q + zNear*q
    // = 0.
    const float ys = 1.0f / std::tan(fovY * 0.5f), xs = ys / aspect, q = zFar / (zNear - zFar);
    *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, -1, 0, 0, zNear * q, 0);
    return out;
}

// width and height are those of the view volume at the near plane, so 2*zNear/width takes the
// place of the field-of-view cotangent.
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float width, float height, float zNear, float zFar)
{
    const float q = zFar / (zFar - zNear);
    *out = D3DXMATRIX(2 * zNear / width, 0, 0, 0, 0, 2 * zNear / height, 0, 0, 0, 0, q, 1, 0, 0, -zNear * q, 0);
    return out;
}

// The third-row terms shift x and y in proportion to z. After the divide by w = z, the window at
// the near plane maps to -1..1: x = right at z = zNear gives zNear(2*right - left - right)/(right
// - left) = zNear, which divides to 1.
D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom, float top,
                                             float zNear, float zFar)
{
    const float q = zFar / (zFar - zNear);
    *out = D3DXMATRIX(2 * zNear / (right - left), 0, 0, 0, 0, 2 * zNear / (top - bottom), 0, 0,
                      (left + right) / (left - right), (top + bottom) / (bottom - top), q, 1, 0, 0, -zNear * q, 0);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float width, float height, float zNear, float zFar)
{
    // Centres a box of the given size on the axis and defers to the off-center builder.
    return D3DXMatrixOrthoOffCenterLH(out, -width / 2, width / 2, -height / 2, height / 2, zNear, zFar);
}

D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, float width, float height, float zNear, float zFar)
{
    return D3DXMatrixOrthoOffCenterRH(out, -width / 2, width / 2, -height / 2, height / 2, zNear, zFar);
}

// Maps x from left..right and y from bottom..top to -1..1, and z to (z - zNear)/(zFar - zNear), so
// zNear goes to 0 and zFar to 1. w stays 1, so no divide takes place.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom, float top, float zNear,
                                       float zFar)
{
    *out = D3DXMATRIX(2 / (right - left), 0, 0, 0, 0, 2 / (top - bottom), 0, 0, 0, 0, 1 / (zFar - zNear), 0,
                      (left + right) / (left - right), (top + bottom) / (bottom - top), zNear / (zNear - zFar), 1);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, float left, float right, float bottom, float top, float zNear,
                                       float zFar)
{
    D3DXMatrixOrthoOffCenterLH(out, left, right, bottom, top, zNear, zFar);
    // Negating _33 alone, with the shared _43 = zNear/(zNear - zFar), sends z = -zNear to 0 and z
    // = -zFar to 1.
    out->_33 = -out->_33;
    return out;
}

D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane)
{
    // The plane is normalized first because the reflection formula needs a unit normal; a plane
    // with a zero normal becomes all zeros and yields the identity. Example: plane (0,1,0,-1),
    // that is y = 1, gives a second row of (0,-1,0,0) and a fourth row of (0,2,0,1), so y maps to
    // 2 - y.
    D3DXPLANE p;
    D3DXPlaneNormalize(&p, plane);
    const float a = p.a, b = p.b, c = p.c, d = p.d;
    *out = D3DXMATRIX(1 - 2 * a * a, -2 * b * a, -2 * c * a, 0, -2 * a * b, 1 - 2 * b * b, -2 * c * b, 0, -2 * a * c,
                      -2 * b * c, 1 - 2 * c * c, 0, -2 * a * d, -2 * b * d, -2 * c * d, 1);
    return out;
}

// --- quaternions ---

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out)
{
    *out = D3DXQUATERNION(0, 0, 0, 1);
    return out;
}

// (0,0,0,-1), the same rotation written with the opposite sign, does not count as identity here.
bool D3DXQuaternionIsIdentity(const D3DXQUATERNION* q) { return *q == D3DXQUATERNION(0, 0, 0, 1); }

float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

float D3DXQuaternionLength(const D3DXQUATERNION* q) { return std::sqrt(D3DXQuaternionDot(q, q)); }

// For a unit quaternion the conjugate is the inverse rotation.
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q)
{
    *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
    return out;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q)
{
    // A zero quaternion gives all zeros, not the identity.
    const float len = D3DXQuaternionLength(q);
    *out = len > 0 ? *q / len : D3DXQUATERNION(0, 0, 0, 0);
    return out;
}

D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q)
{
    // Conjugate over the squared norm; for a unit quaternion this equals the conjugate, and a zero
    // quaternion gives all zeros.
    const float n = D3DXQuaternionDot(q, q);
    D3DXQUATERNION c;
    D3DXQuaternionConjugate(&c, q);
    *out = n > 0 ? c / n : D3DXQUATERNION(0, 0, 0, 0);
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle)
{
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    // Uses the half angle: a turn of π about y gives (0, 1, 0, 0).
    const float s = std::sin(angle * 0.5f);
    *out = D3DXQUATERNION(v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f));
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m)
{
    // When the trace is positive, s = 2*sqrt(trace + 1) stays above 2, so the divisions are well
    // conditioned. Otherwise the largest diagonal element picks which component the square root
    // yields. The (_23 - _32) order matches the row-vector rotations above: RotationX(θ) gives
    // trace 1 + 2cos θ, s = 4cos(θ/2) and x = sin(θ/2). The identity gives s = 4 and (0,0,0,1).
    const float trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    if (trace > 0) {
        const float s = std::sqrt(trace + 1) * 2;  // 4w
        q = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s);
    } else if (m->_11 > m->_22 && m->_11 > m->_33) {
        const float s = std::sqrt(1 + m->_11 - m->_22 - m->_33) * 2;  // 4x
        q = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
    } else if (m->_22 > m->_33) {
        const float s = std::sqrt(1 + m->_22 - m->_11 - m->_33) * 2;  // 4y
        q = D3DXQUATERNION((m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
    } else {
        const float s = std::sqrt(1 + m->_33 - m->_11 - m->_22) * 2;  // 4z
        q = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s);
    }
    *out = q;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll)
{
    // With two angles zero the formula reduces to a single-axis turn; pitch alone, for example,
    // gives (sin(p/2), 0, 0, cos(p/2)) about x.
    const float sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
    const float sp = std::sin(pitch * 0.5f), cp = std::cos(pitch * 0.5f);
    const float sr = std::sin(roll * 0.5f), cr = std::cos(roll * 0.5f);
    *out = D3DXQUATERNION(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
                          cy * cp * cr + sy * sp * sr);
    return out;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b, float t)
{
    float cosine = D3DXQuaternionDot(a, b);
    float sign = 1;
    // q and -q are the same rotation, so a negative dot flips b's sign to take the shorter arc.
    if (cosine < 0) {
        cosine = -cosine;
        sign = -1;
    }
    float wa = 1 - t, wb = t;
    // When the two are nearly equal, sin θ is near zero, so the linear weights 1 - t and t are
    // kept instead; that blend is not renormalized.
    if (1 - cosine > 1e-6f) {
        const float theta = std::acos(cosine), s = std::sin(theta);
        wa = std::sin((1 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    *out = *a * wa + *b * (wb * sign);
    return out;
}

void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle)
{
    // The axis is x, y, z as stored, not normalized: for a unit quaternion its length is
    // sin(angle/2), and the identity gives a zero axis.
    if (axis) *axis = D3DXVECTOR3(q->x, q->y, q->z);
    if (angle) {
        // w is clamped because rounding can push it just past ±1, where acos would return NaN.
        const float w = q->w > 1 ? 1 : (q->w < -1 ? -1 : q->w);
        *angle = 2 * std::acos(w);
    }
}

// --- planes ---

float D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v)
{
    // Takes the plane against a full 4-vector. DotCoord below treats the vector as a point (w =
    // 1), giving the signed distance for a normalized plane; DotNormal treats it as a direction (w
    // = 0).
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w;
}

float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v)
{
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}

float D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) { return p->a * v->x + p->b * v->y + p->c * v->z; }

// d = -dot(point, normal) makes DotCoord of the point zero. The normal is used as given, without
// normalizing.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal)
{
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, const D3DXVECTOR3* p3)
{
    // The normal follows the winding p1 → p2 → p3 (e1 × e2). Collinear points give a zero cross
    // product, so normal and d both come out zero.
    const D3DXVECTOR3 e1 = *p2 - *p1, e2 = *p3 - *p1;
    D3DXVECTOR3 n, un;
    D3DXVec3Cross(&n, &e1, &e2);
    D3DXVec3Normalize(&un, &n);
    return D3DXPlaneFromPointNormal(out, p1, &un);
}

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p)
{
    // All four coefficients are scaled by the same reciprocal, so the plane keeps the same set of
    // points; a zero normal gives all zeros.
    const float len = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    if (len > 0) {
        const float r = 1.0f / len;
        *out = D3DXPLANE(p->a * r, p->b * r, p->c * r, p->d * r);
    } else {
        *out = D3DXPLANE(0, 0, 0, 0);
    }
    return out;
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2)
{
    // The intersection is v1 + dir*u with u = -DotCoord(v1)/den, written below as v1 - dir*t.
    // Example: plane y = 0, v1 = (0,2,0), v2 = (0,-2,0) gives den = -4, t = -0.5 and the point
    // (0,0,0).
    const D3DXVECTOR3 dir = *v2 - *v1;
    const float den = D3DXPlaneDotNormal(p, &dir);
    // A line parallel to the plane returns null and leaves *out unchanged. The line is unbounded,
    // so the point may lie outside v1..v2.
    if (den == 0) return nullptr;
    const float t = D3DXPlaneDotCoord(p, v1) / den;
    *out = *v1 - dir * t;
    return out;
}

D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m)
{
    // (a,b,c,d) is multiplied as a row vector by m exactly as given; no inverse or transpose of m
    // is taken here.
    const D3DXVECTOR4 v(p->a, p->b, p->c, p->d);
    D3DXVECTOR4 r;
    D3DXVec4Transform(&r, &v, m);
    *out = D3DXPLANE(r.x, r.y, r.z, r.w);
    return out;
}
