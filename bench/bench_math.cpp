// Math hot paths against plain loops that compute the same results: matrix
// products, transforming arrays of points, and the frustum sphere test run
// per object per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/D3DXMath.h"
#include "core/Math.h"

namespace {

// Yaw seed, pitch seed/2 and roll seed/4, then a move by (seed, -seed, 2·seed). With row vectors,
// r * t rotates first. A seed of 0.4 moves by (0.4, -0.4, 0.8), and the last column stays (0, 0,
// 0, 1).
D3DXMATRIX SomeMatrix(float seed)
{
    D3DXMATRIX r, t;
    D3DXMatrixRotationYawPitchRoll(&r, seed, seed * 0.5f, seed * 0.25f);
    D3DXMatrixTranslation(&t, seed, -seed, 2 * seed);
    return r * t;
}

// Each coordinate cycles with its own period (17, 13 and 29), so x lies in -8..8, y in -6..6 and z
// in 0..28. For example, i = 20 gives (-5, 1, 20).
std::vector<D3DXVECTOR3> SomePoints(int n)
{
    std::vector<D3DXVECTOR3> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) points[size_t(i)] = {float(i % 17) - 8, float(i % 13) - 6, float(i % 29)};
    return points;
}

void MatrixMultiply(benchmark::State& state)
{
    D3DXMATRIX a = SomeMatrix(0.3f), b = SomeMatrix(0.7f), out;
    for (auto _ : state) {
        D3DXMatrixMultiply(&out, &a, &b);
        // Both inputs are constant, so the result goes through DoNotOptimize and memory is
        // clobbered; this keeps the product from being hoisted out of the loop.
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

void MatrixMultiplyBaseline(benchmark::State& state)
{
    D3DXMATRIX a = SomeMatrix(0.3f), b = SomeMatrix(0.7f);
    float out[4][4];
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                float s = 0;
                // Row i of a by column j of b, in the same row-vector order as the engine call on
                // the other side.
                for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
                out[i][j] = s;
            }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

void TransformArray(benchmark::State& state)
{
    const D3DXMATRIX m = SomeMatrix(0.4f);
    std::vector<D3DXVECTOR3> points = SomePoints(int(state.range(0)));
    for (auto _ : state) {
        // Transforms in place, so each iteration starts from the previous one's output; the
        // baseline does the same.
        VectorArrayTransformCoord(points.data(), m, int(points.size()));
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    // Items are points, so the report reads as points transformed per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TransformArrayBaseline(benchmark::State& state)
{
    const D3DXMATRIX m = SomeMatrix(0.4f);
    std::vector<D3DXVECTOR3> points = SomePoints(int(state.range(0)));
    for (auto _ : state) {
        for (D3DXVECTOR3& p : points) {
            const float x = p.x, y = p.y, z = p.z;
            // w is the dot of (x, y, z, 1) with the fourth column. For SomeMatrix it is 1, but the
            // reciprocal and the multiplies are still paid.
            const float w = x * m._14 + y * m._24 + z * m._34 + m._44;
            const float r = 1.0f / w;
            p = {(x * m._11 + y * m._21 + z * m._31 + m._41) * r, (x * m._12 + y * m._22 + z * m._32 + m._42) * r,
                 (x * m._13 + y * m._23 + z * m._33 + m._43) * r};
        }
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A camera at (0, 10, -30) looking at the origin, with a 0.8 rad field of view, 4:3 aspect, near 1
// and far 500. The planes are taken from view times projection.
Frustum SomeFrustum()
{
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0, 10, -30), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 4.0f / 3.0f, 1, 500);
    Frustum f;
    FrustumFromMatrix(f, view * projection, true);
    return f;
}

void FrustumSphere(benchmark::State& state)
{
    const Frustum f = SomeFrustum();
    const std::vector<D3DXVECTOR3> centres = SomePoints(int(state.range(0)));
    for (auto _ : state) {
        int sum = 0;
        for (const D3DXVECTOR3& c : centres) sum += f.TestSphere(c, 2.0f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void FrustumSphereBaseline(benchmark::State& state)
{
    const Frustum f = SomeFrustum();
    const std::vector<D3DXVECTOR3> centres = SomePoints(int(state.range(0)));
    const float radius = 2.0f;
    for (auto _ : state) {
        int sum = 0;
        for (const D3DXVECTOR3& c : centres) {
            // A centre more than the radius behind any plane is outside (1). One within the radius
            // of a plane straddles (0) and ends the scan there. One that passes every plane stays
            // inside (-1). With radius 2, d = -3 gives 1 and d = 1 gives 0, while d exactly ±2
            // matches neither test and goes on to the next plane.
            int result = -1;
            for (const D3DXPLANE& p : f.planes) {
                const float d = p.a * c.x + p.b * c.y + p.c * c.z + p.d;
                if (d < -radius) {
                    result = 1;
                    break;
                }
                if (d < radius && d > -radius) {
                    result = 0;
                    break;
                }
            }
            sum += result;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(MatrixMultiply);
BENCHMARK(MatrixMultiplyBaseline);
BENCHMARK(TransformArray)->Arg(1024);
BENCHMARK(TransformArrayBaseline)->Arg(1024);
BENCHMARK(FrustumSphere)->Arg(1024);
BENCHMARK(FrustumSphereBaseline)->Arg(1024);
