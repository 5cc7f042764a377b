// The engine's value types for geometry: vectors, quaternions, matrices and
// planes with Direct3D's memory layout (row vectors, row-major, left-handed),
// plus the engine's own integer rectangle and size. Files store these records
// byte for byte, so their layouts are fixed and checked below.
#pragma once

#include <cstdint>

// Two floats with no padding, as the size check below confirms, so the float* conversions expose x
// and y as a two-element array.
struct D3DXVECTOR2 {
    float x = 0, y = 0;
    D3DXVECTOR2() = default;
    constexpr D3DXVECTOR2(float x_, float y_) : x(x_), y(y_) {}
    // Reads f[0] and f[1], so f must point at two floats; explicit so a float pointer never turns
    // into a vector unasked.
    explicit D3DXVECTOR2(const float* f) : x(f[0]), y(f[1]) {}
    // Lets a vector pass wherever a float array is expected, with y at index 1.
    operator float*() { return &x; }
    operator const float*() const { return &x; }
    D3DXVECTOR2& operator+=(const D3DXVECTOR2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    D3DXVECTOR2& operator-=(const D3DXVECTOR2& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    D3DXVECTOR2& operator*=(float f)
    {
        x *= f;
        y *= f;
        return *this;
    }
    D3DXVECTOR2& operator/=(float f)
    {
        // Divides by multiplying with the reciprocal, which can differ from x / f in the last bit;
        // under IEEE floats f = 0 gives infinities or NaN, with no trap.
        float r = 1.0f / f;
        x *= r;
        y *= r;
        return *this;
    }
    D3DXVECTOR2 operator+() const { return *this; }
    D3DXVECTOR2 operator-() const { return {-x, -y}; }
    D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const { return {x + v.x, y + v.y}; }
    D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const { return {x - v.x, y - v.y}; }
    D3DXVECTOR2 operator*(float f) const { return {x * f, y * f}; }
    D3DXVECTOR2 operator/(float f) const
    {
        float r = 1.0f / f;
        return {x * r, y * r};
    }
    // Lets the scalar come first, as in 2.0f * v, with the same product as v * f.
    friend D3DXVECTOR2 operator*(float f, const D3DXVECTOR2& v) { return {f * v.x, f * v.y}; }
    // Exact float comparison with no tolerance; a NaN component makes a vector unequal even to
    // itself.
    bool operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const D3DXVECTOR2& v) const { return !(*this == v); }
};

// Twelve packed bytes, so arrays of it, such as Box8's corners, have no gaps between elements.
struct D3DXVECTOR3 {
    float x = 0, y = 0, z = 0;
    D3DXVECTOR3() = default;
    constexpr D3DXVECTOR3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Reads exactly three floats from f.
    explicit D3DXVECTOR3(const float* f) : x(f[0]), y(f[1]), z(f[2]) {}
    operator float*() { return &x; }
    operator const float*() const { return &x; }
    D3DXVECTOR3& operator+=(const D3DXVECTOR3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    D3DXVECTOR3& operator-=(const D3DXVECTOR3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    D3DXVECTOR3& operator*=(float f)
    {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    D3DXVECTOR3& operator/=(float f)
    {
        float r = 1.0f / f;
        x *= r;
        y *= r;
        z *= r;
        return *this;
    }
    D3DXVECTOR3 operator+() const { return *this; }
    D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
    D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    D3DXVECTOR3 operator*(float f) const { return {x * f, y * f, z * f}; }
    D3DXVECTOR3 operator/(float f) const
    {
        float r = 1.0f / f;
        return {x * r, y * r, z * r};
    }
    friend D3DXVECTOR3 operator*(float f, const D3DXVECTOR3& v) { return {f * v.x, f * v.y, f * v.z}; }
    bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
};

// Sixteen bytes, so a D3DXVECTOR4 can be read as the four floats of a D3DXPLANE or D3DCOLORVALUE
// of the same size.
struct D3DXVECTOR4 {
    float x = 0, y = 0, z = 0, w = 0;
    D3DXVECTOR4() = default;
    constexpr D3DXVECTOR4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit D3DXVECTOR4(const float* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
    operator float*() { return &x; }
    operator const float*() const { return &x; }
    D3DXVECTOR4& operator+=(const D3DXVECTOR4& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    D3DXVECTOR4& operator-=(const D3DXVECTOR4& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    D3DXVECTOR4& operator*=(float f)
    {
        x *= f;
        y *= f;
        z *= f;
        w *= f;
        return *this;
    }
    D3DXVECTOR4& operator/=(float f)
    {
        float r = 1.0f / f;
        x *= r;
        y *= r;
        z *= r;
        w *= r;
        return *this;
    }
    D3DXVECTOR4 operator-() const { return {-x, -y, -z, -w}; }
    D3DXVECTOR4 operator+(const D3DXVECTOR4& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
    D3DXVECTOR4 operator-(const D3DXVECTOR4& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
    D3DXVECTOR4 operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
    D3DXVECTOR4 operator/(float f) const
    {
        float r = 1.0f / f;
        return {x * r, y * r, z * r, w * r};
    }
    // Forwards to v * f, so both orders give the same result.
    friend D3DXVECTOR4 operator*(float f, const D3DXVECTOR4& v) { return v * f; }
    bool operator==(const D3DXVECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const D3DXVECTOR4& v) const { return !(*this == v); }
};

// Declared ahead so that operator*= and operator* can call the multiply, whose body needs the
// complete type and so comes at the end of the file.
struct D3DXQUATERNION;
inline D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b);

// (x, y, z, w); the identity is (0, 0, 0, 1). q1 * q2 applies q1 first, then q2.
struct D3DXQUATERNION {
    // A default-constructed quaternion is all zeros, not the identity; (0, 0, 0, 1) is the
    // rotation that changes nothing.
    float x = 0, y = 0, z = 0, w = 0;
    D3DXQUATERNION() = default;
    constexpr D3DXQUATERNION(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit D3DXQUATERNION(const float* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
    operator float*() { return &x; }
    operator const float*() const { return &x; }
    D3DXQUATERNION& operator+=(const D3DXQUATERNION& q)
    {
        x += q.x;
        y += q.y;
        z += q.z;
        w += q.w;
        return *this;
    }
    D3DXQUATERNION& operator-=(const D3DXQUATERNION& q)
    {
        x -= q.x;
        y -= q.y;
        z -= q.z;
        w -= q.w;
        return *this;
    }
    D3DXQUATERNION& operator*=(const D3DXQUATERNION& q)
    {
        // Passing this as both out and a works because the multiply copies its inputs into locals
        // before it writes out.
        D3DXQuaternionMultiply(this, this, &q);
        return *this;
    }
    D3DXQUATERNION& operator*=(float f)
    {
        x *= f;
        y *= f;
        z *= f;
        w *= f;
        return *this;
    }
    D3DXQUATERNION& operator/=(float f)
    {
        float r = 1.0f / f;
        x *= r;
        y *= r;
        z *= r;
        w *= r;
        return *this;
    }
    D3DXQUATERNION operator-() const { return {-x, -y, -z, -w}; }
    D3DXQUATERNION operator+(const D3DXQUATERNION& q) const { return {x + q.x, y + q.y, z + q.z, w + q.w}; }
    D3DXQUATERNION operator-(const D3DXQUATERNION& q) const { return {x - q.x, y - q.y, z - q.z, w - q.w}; }
    D3DXQUATERNION operator*(const D3DXQUATERNION& q) const
    {
        D3DXQUATERNION r;
        D3DXQuaternionMultiply(&r, this, &q);
        return r;
    }
    // Scales every component; nothing renormalises, so the result is a unit rotation again only
    // after it is divided by its length.
    D3DXQUATERNION operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
    D3DXQUATERNION operator/(float f) const
    {
        float r = 1.0f / f;
        return {x * r, y * r, z * r, w * r};
    }
    friend D3DXQUATERNION operator*(float f, const D3DXQUATERNION& q) { return q * f; }
    bool operator==(const D3DXQUATERNION& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const D3DXQUATERNION& q) const { return !(*this == q); }
};

// Declared ahead for the same reason as the quaternion multiply: the member operators call it
// before its body.
struct D3DXMATRIX;
inline D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);

// Header-only, so the platform layer can use these types without linking core.
// Row-major 4x4; points are row vectors (p * M), translation in _41.._43.
// The memory layout equals OpenGL's column-major matrix for the same transform.
struct D3DXMATRIX {
    // The named elements and m share the same 64 bytes, _rc being m[r-1][c-1]; an anonymous struct
    // inside a union is a common compiler extension rather than standard C++.
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
    // Zero-filled, not the identity; D3DXMatrixIdentity gives the identity.
    D3DXMATRIX() : m{} {}
    explicit D3DXMATRIX(const float* f)
    {
        // Copies sixteen floats in row order, so f[12], f[13] and f[14] land in the translation
        // _41, _42 and _43.
        for (int i = 0; i < 16; ++i) (&_11)[i] = f[i];
    }
    D3DXMATRIX(float a11, float a12, float a13, float a14, float a21, float a22, float a23, float a24, float a31,
               float a32, float a33, float a34, float a41, float a42, float a43, float a44)
        : _11(a11),
          _12(a12),
          _13(a13),
          _14(a14),
          _21(a21),
          _22(a22),
          _23(a23),
          _24(a24),
          _31(a31),
          _32(a32),
          _33(a33),
          _34(a34),
          _41(a41),
          _42(a42),
          _43(a43),
          _44(a44)
    {}
    // Row and column are zero-based and unchecked: (3, 0) is _41.
    float& operator()(int r, int c) { return m[r][c]; }
    float operator()(int r, int c) const { return m[r][c]; }
    operator float*() { return &_11; }
    operator const float*() const { return &_11; }
    // Multiplies on the right, so for row vectors o's transform applies after this matrix's.
    D3DXMATRIX& operator*=(const D3DXMATRIX& o)
    {
        D3DXMatrixMultiply(this, this, &o);
        return *this;
    }
    D3DXMATRIX operator*(const D3DXMATRIX& o) const
    {
        D3DXMATRIX r;
        D3DXMatrixMultiply(&r, this, &o);
        return r;
    }
    // Compares all sixteen floats exactly, with no tolerance.
    bool operator==(const D3DXMATRIX& o) const
    {
        for (int i = 0; i < 16; ++i)
            if ((&_11)[i] != (&o._11)[i]) return false;
        return true;
    }
    bool operator!=(const D3DXMATRIX& o) const { return !(*this == o); }
};

// Plane a*x + b*y + c*z + d = 0.
struct D3DXPLANE {
    // Stored as given; no member here normalises (a, b, c).
    float a = 0, b = 0, c = 0, d = 0;
    D3DXPLANE() = default;
    constexpr D3DXPLANE(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}
    explicit D3DXPLANE(const float* f) : a(f[0]), b(f[1]), c(f[2]), d(f[3]) {}
    operator float*() { return &a; }
    operator const float*() const { return &a; }
    // Negating all four coefficients describes the same plane with its normal flipped, which swaps
    // the side where a*x + b*y + c*z + d is positive.
    D3DXPLANE operator-() const { return {-a, -b, -c, -d}; }
    bool operator==(const D3DXPLANE& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
    bool operator!=(const D3DXPLANE& p) const { return !(*this == p); }
};

// Colour with float channels, as Direct3D's material and light colours.
struct D3DCOLORVALUE {
    // Defaults to zero in every channel, alpha included.
    float r = 0, g = 0, b = 0, a = 0;
};

struct IntSize {
    int width = 0, height = 0;
    void Clear() { width = height = 0; }
    void Set(int w, int h)
    {
        width = w;
        height = h;
    }
    // The conversion is exact only while both sizes are within 2^24.
    D3DXVECTOR2 ToVector2() const { return {float(width), float(height)}; }
    IntSize Multiply(int n) const { return {width * n, height * n}; }
    // Integer division; dividing by zero leaves the size unchanged.
    IntSize Divide(int n) const { return n ? IntSize{width / n, height / n} : *this; }
    // True only when both sides are zero; a 0x5 size is not zero.
    bool IsZero() const { return width == 0 && height == 0; }
    bool operator==(const IntSize& o) const { return width == o.width && height == o.height; }
    bool operator!=(const IntSize& o) const { return !(*this == o); }
};

// Integer point in pixels.
struct IntPoint {
    int x = 0, y = 0;
    bool operator==(const IntPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const IntPoint& o) const { return !(*this == o); }
};

// Integer rectangle in pixels; right and bottom lie one past the last pixel.
struct IntRect {
    // The struct does not keep its edges ordered: only Set swaps them, and FromPositionSize with a
    // negative size leaves right below left.
    int left = 0, top = 0, right = 0, bottom = 0;

    void Clear() { left = top = right = bottom = 0; }
    // Stores the edges, swapping each pair that comes in reversed.
    void Set(int l, int t, int r, int b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
        // Example: Set(10, 0, 4, 5) stores left 4 and right 10.
        if (right < left) {
            int s = left;
            left = right;
            right = s;
        }
        if (bottom < top) {
            int s = top;
            top = bottom;
            bottom = s;
        }
    }
    void FromPositionSize(const D3DXVECTOR2& position, const D3DXVECTOR2& size)
    {
        // int() truncates toward zero, and size is added to the truncated edge: x 1.7 with width
        // 2.6 gives left 1 and right int(3.6) = 3.
        left = int(position.x);
        top = int(position.y);
        right = int(float(left) + size.x);
        bottom = int(float(top) + size.y);
    }
    IntRect Offset(const D3DXVECTOR2& v) const
    {
        // Each edge is shifted and truncated toward zero on its own: left -1 and right 2 moved by
        // 0.5 become 0 and 2, so the width drops from 3 to 2.
        return {int(float(left) + v.x), int(float(top) + v.y), int(float(right) + v.x), int(float(bottom) + v.y)};
    }
    // A rectangle can be empty, with left equal to right, without being zero; this tests only the
    // all-zero rectangle that Intersection returns for no overlap.
    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    D3DXVECTOR2 GetSize() const { return {float(right - left), float(bottom - top)}; }
    int GetWidth() const { return right - left; }
    int GetHeight() const { return bottom - top; }
    D3DXVECTOR2 GetMaxCorner() const { return {float(right), float(bottom)}; }
    // The common part; rectangles that only touch give the zero rectangle.
    IntRect Intersection(const IntRect& o) const
    {
        const int l = left > o.left ? left : o.left;
        const int t = top > o.top ? top : o.top;
        const int r = right < o.right ? right : o.right;
        const int b = bottom < o.bottom ? bottom : o.bottom;
        // Example: {0, 0, 10, 10} and {10, 0, 20, 10} give l = r = 10, so the zero rectangle comes
        // back.
        if (l < r && t < b) return {l, t, r, b};
        return {};
    }
    // A negative n shrinks the rectangle, and nothing stops the edges crossing once -n exceeds
    // half the width.
    IntRect Inflate(int n) const { return {left - n, top - n, right + n, bottom + n}; }
    bool operator==(const IntRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const IntRect& o) const { return !(*this == o); }
};

// The eight corners of a box, in the order BoxCorners gives them.
struct Box8 {
    // Eight packed vectors make the 96 bytes checked below; the operator[] index is unchecked and
    // must be 0..7.
    D3DXVECTOR3 corner[8];
    D3DXVECTOR3& operator[](int i) { return corner[i]; }
    const D3DXVECTOR3& operator[](int i) const { return corner[i]; }
};

// Axis-aligned box: the maximum corner first, then the minimum corner. Files
// and every caller keep this order.
struct BoundingBox {
    D3DXVECTOR3 maximum;
    D3DXVECTOR3 minimum;

    // Component-wise maximum and minimum over the corners.
    void FromCorners(const Box8& c)
    {
        // Seeding both corners from corner 0 lets the loop cover corners 1..7; eight identical
        // corners give a box of zero size.
        maximum = minimum = c[0];
        for (int i = 1; i < 8; ++i) {
            const D3DXVECTOR3& p = c[i];
            if (p.x > maximum.x) maximum.x = p.x;
            if (p.y > maximum.y) maximum.y = p.y;
            if (p.z > maximum.z) maximum.z = p.z;
            if (p.x < minimum.x) minimum.x = p.x;
            if (p.y < minimum.y) minimum.y = p.y;
            if (p.z < minimum.z) minimum.z = p.z;
        }
    }
    D3DXVECTOR3 GetCenter() const { return (minimum + maximum) * 0.5f; }
    // Narrows this box to its overlap with the other; an empty overlap is not detected.
    void Intersect(const BoundingBox& o)
    {
        // Takes the larger minimum and the smaller maximum on each axis: x ranges 0..4 and 6..9
        // give minimum.x 6 and maximum.x 4, an inverted box the caller has to recognise.
        minimum = {minimum.x > o.minimum.x ? minimum.x : o.minimum.x, minimum.y > o.minimum.y ? minimum.y : o.minimum.y,
                   minimum.z > o.minimum.z ? minimum.z : o.minimum.z};
        maximum = {maximum.x < o.maximum.x ? maximum.x : o.maximum.x, maximum.y < o.maximum.y ? maximum.y : o.maximum.y,
                   maximum.z < o.maximum.z ? maximum.z : o.maximum.z};
    }
    // The braced values follow member order, maximum first, then minimum.
    BoundingBox Offset(const D3DXVECTOR3& v) const { return {maximum + v, minimum + v}; }
    bool operator==(const BoundingBox& o) const { return maximum == o.maximum && minimum == o.minimum; }
    bool operator!=(const BoundingBox& o) const { return !(*this == o); }
};

// Three angles and the order code that says how they are applied.
struct EulerAngles {
    // Only stored here; nothing in this file reads order or sets a unit for the angles.
    float x = 0, y = 0, z = 0;
    int order = 0;
};

// These sizes are what files store byte for byte: an added member, a virtual function or padding
// fails the build here.
static_assert(sizeof(D3DXVECTOR2) == 8);
static_assert(sizeof(D3DXVECTOR3) == 12);
static_assert(sizeof(D3DXVECTOR4) == 16);
static_assert(sizeof(D3DXQUATERNION) == 16);
static_assert(sizeof(D3DXMATRIX) == 64);
static_assert(sizeof(D3DXPLANE) == 16);
static_assert(sizeof(D3DCOLORVALUE) == 16);
static_assert(sizeof(IntSize) == 8);
static_assert(sizeof(IntRect) == 16);
static_assert(sizeof(BoundingBox) == 24);
static_assert(sizeof(Box8) == 96);

// Returns out so that calls can nest as arguments of other calls.
inline D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out)
{
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

inline D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b)
{
    // Builds the result in a local and copies it at the end, so out may be a or b, as operator*=
    // passes this for both.
    D3DXMATRIX r;
    // Element (i, j) is row i of a dotted with column j of b: the ordinary product a * b, which
    // for row vectors applies a first, then b.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] =
                a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

// The result rotates by a first, then by b: the Hamilton product b * a.
inline D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b)
{
    // Both inputs are copied before anything is written, so out may alias a or b, as operator*=
    // does.
    const D3DXQUATERNION p = *b, q = *a;
    D3DXQUATERNION r;
    // Example: a = b ≈ (0, 0, 0.7071, 0.7071), a quarter turn about z, gives w ≈ 0.5 - 0.5 = 0 and
    // z ≈ 0.5 + 0.5 = 1, a half turn.
    r.w = p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z;
    r.x = p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y;
    r.y = p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x;
    r.z = p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w;
    *out = r;
    return out;
}
