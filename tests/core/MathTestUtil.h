// Tolerant comparisons of math values for the math, geometry and bounds tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "core/D3DXMath.h"
#include "core/Math.h"
#include "core/MathTypes.h"

// Compares n floats by absolute difference; written as !(… <= tol) so a NaN on either side fails.
// On failure the message prints both whole arrays, not just the first element that differs.
inline testing::AssertionResult Near(const float* got, const float* want, int n, float tol)
{
    for (int i = 0; i < n; ++i) {
        if (!(std::abs(got[i] - want[i]) <= tol)) {
            testing::Message m;
            m << "element " << i << ": got (";
            for (int j = 0; j < n; ++j) m << (j ? ", " : "") << got[j];
            m << "), want (";
            for (int j = 0; j < n; ++j) m << (j ? ", " : "") << want[j];
            return testing::AssertionFailure() << m << ")";
        }
    }
    return testing::AssertionSuccess();
}

// Each overload passes its value as const float*, relying on the type converting to a pointer to
// its consecutive components. The default tolerance 1e-5 is absolute, so checks on large values
// pass a larger one.
inline testing::AssertionResult VecNear(const D3DXVECTOR2& got, const D3DXVECTOR2& want, float tol = 1e-5f)
{
    return Near(got, want, 2, tol);
}
inline testing::AssertionResult VecNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tol = 1e-5f)
{
    return Near(got, want, 3, tol);
}
inline testing::AssertionResult QuatNear(const D3DXQUATERNION& got, const D3DXQUATERNION& want, float tol = 1e-5f)
{
    return Near(got, want, 4, tol);
}
inline testing::AssertionResult PlaneNear(const D3DXPLANE& got, const D3DXPLANE& want, float tol = 1e-5f)
{
    return Near(got, want, 4, tol);
}
inline testing::AssertionResult MatNear(const D3DXMATRIX& got, const D3DXMATRIX& want, float tol = 1e-5f)
{
    return Near(got, want, 16, tol);
}

// Orthographic view volume x, y in [-1, 1], z in [0, 1]: every plane is exact.
inline Frustum UnitBoxFrustum()
{
    D3DXMATRIX p;
    // Width 2, height 2, near 0, far 1 make every scale 1 and every offset 0, so the matrix is the
    // identity and the frustum is the clip volume itself.
    D3DXMatrixOrthoLH(&p, 2, 2, 0, 1);
    Frustum f;
    FrustumFromMatrix(f, p, true);
    return f;
}
