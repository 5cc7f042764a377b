/*
 * Checks the engine's D3DX-style vector, matrix, quaternion and geometry functions against answers
 * worked out by hand. It covers axis and yaw-pitch-roll rotations, view and projection matrices,
 * inverses, quaternions and all Euler orders, frustum culling, screen projection and picking,
 * curves, colours, integer rects, 2D overlap, planes and boxes. Points are row vectors, so in the
 * products built here the leftmost matrix acts first; the local Rot helper builds the expected
 * matrices that way. Comparisons go through the tolerant helpers of MathTestUtil.h, with looser
 * tolerances in some far-plane and screen-pixel checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/D3DXMath.h"
#include "core/Math.h"
#include "tests/core/MathTestUtil.h"

namespace {

// A quarter turn; most rotation checks use it because sin and cos are then 0 or 1, so the expected
// images are exact axes.
const float kHalfPi = kPi / 2;

// Takes the point first and the matrix second, to read as "apply m to p". The projection checks
// rely on VectorTransformCoord dividing by w: the perspective matrix below turns (-22, -11, 11)
// into (-11, -11, 11, 11), and so into (-1, -1, 1).
D3DXVECTOR3 Apply(const D3DXMATRIX& m, const D3DXVECTOR3& p) { return VectorTransformCoord(p, m); }

// Builds a single-axis rotation from its letter; callers pass only 'X', 'Y' or 'Z', including the
// letters of the Euler order strings below.
D3DXMATRIX Rot(char axis, float angle)
{
    D3DXMATRIX m;
    if (axis == 'X') D3DXMatrixRotationX(&m, angle);
    if (axis == 'Y') D3DXMatrixRotationY(&m, angle);
    if (axis == 'Z') D3DXMatrixRotationZ(&m, angle);
    return m;
}

}  // namespace

TEST(Math, AxisRotationsTurnTheAxesLeftHanded)
{
    // Yaw turns +Z toward +X, positive pitch turns +Z toward -Y, roll turns +X toward +Y.
    const float a = 0.4f;
    // With a = 0.4, yaw sends +Z to about (0.389, 0, 0.921); pitch and roll use the same sin and
    // cos with the signs the comment above gives.
    EXPECT_TRUE(VecNear(Apply(Rot('Y', a), {0, 0, 1}), {std::sin(a), 0, std::cos(a)}));
    EXPECT_TRUE(VecNear(Apply(Rot('X', a), {0, 0, 1}), {0, -std::sin(a), std::cos(a)}));
    EXPECT_TRUE(VecNear(Apply(Rot('Z', a), {1, 0, 0}), {std::cos(a), std::sin(a), 0}));
}

TEST(Math, YawPitchRollAppliesRollThenPitchThenYaw)
{
    D3DXMATRIX m;
    // All three angles are quarter turns, so each expected image below is an exact axis, and only
    // the order of the three steps decides which.
    D3DXMatrixRotationYawPitchRoll(&m, kHalfPi, kHalfPi, kHalfPi);
    // +X: roll -> +Y, pitch -> +Z, yaw -> +X. +Z: roll keeps it, pitch -> -Y, yaw keeps it.
    EXPECT_TRUE(VecNear(Apply(m, {1, 0, 0}), {1, 0, 0}));
    EXPECT_TRUE(VecNear(Apply(m, {0, 0, 1}), {0, -1, 0}));
    // +Y: roll turns it to -X, pitch about X leaves -X alone, and yaw, which turns +Z to +X, turns
    // -X to +Z.
    EXPECT_TRUE(VecNear(Apply(m, {0, 1, 0}), {0, 0, 1}));

    // The quaternion from the same angles must send the same three axes to the same places as the
    // matrix.
    const D3DXQUATERNION q = QuaternionFromYawPitchRoll(kHalfPi, kHalfPi, kHalfPi);
    EXPECT_TRUE(VecNear(RotateVectorByQuaternion({1, 0, 0}, q), {1, 0, 0}));
    EXPECT_TRUE(VecNear(RotateVectorByQuaternion({0, 0, 1}, q), {0, -1, 0}));
    EXPECT_TRUE(VecNear(RotateVectorByQuaternion({0, 1, 0}, q), {0, 0, 1}));

    // Any angles: the same as the three axis rotations in that order.
    const float triples[][3] = {{0.3f, -1.1f, 2.0f}, {-2.7f, 0.4f, -0.9f}, {1.3f, 1.4f, 3.0f}};
    for (const auto& t : triples) {
        // t holds (yaw, pitch, roll); with row vectors the leftmost factor acts first, so Z, then
        // X, then Y is roll, then pitch, then yaw.
        const D3DXMATRIX want = Rot('Z', t[2]) * Rot('X', t[1]) * Rot('Y', t[0]);
        D3DXMatrixRotationYawPitchRoll(&m, t[0], t[1], t[2]);
        EXPECT_TRUE(MatNear(m, want));
        // The quaternion route is checked against the same product after turning it back into a
        // matrix.
        EXPECT_TRUE(MatNear(MatrixFromQuaternion(QuaternionFromYawPitchRoll(t[0], t[1], t[2])), want));
    }

    // QuaternionFromAngles reads (yaw, pitch, roll) from (x, y, z).
    EXPECT_TRUE(VecNear(RotateVectorByQuaternion({0, 0, 1}, QuaternionFromAngles({kHalfPi, 0, 0})), {1, 0, 0}));
}

TEST(Math, RotateVectorByAnglesAppliesPitchLast)
{
    // Pitch alone has the sign the axis test shows: +Z tips toward -Y.
    EXPECT_TRUE(VecNear(RotateVectorByAngles({0, 0, 1}, 0, kHalfPi, 0), {0, -1, 0}));
    // Yaw then pitch: +Z -> +X, which pitch leaves alone (the yaw-pitch-roll order would give -Y).
    EXPECT_TRUE(VecNear(RotateVectorByAngles({0, 0, 1}, kHalfPi, kHalfPi, 0), {1, 0, 0}));
    // A positive quarter turn takes +X to +Y, counter-clockwise with x right and y up.
    EXPECT_TRUE(VecNear(Vector2Rotate({1, 0}, kHalfPi), {0, 1}));
    // The x component acts as a pitch here, giving -Y, while QuaternionFromAngles above reads the
    // same x as a yaw and gives +X.
    EXPECT_TRUE(VecNear(DirectionFromAngles({kHalfPi, 0, 0}), {0, -1, 0}));
}

TEST(Math, LookAtMapsWorldPointsIntoViewSpace)
{
    const D3DXVECTOR3 eye(2, 3, 4), at(3, 3, 4), up(0, 1, 0);
    D3DXMATRIX lh;
    // Each test point is eye plus an offset, so the translation cancels and the expected view
    // coordinates are the offset as seen by a camera facing +X.
    D3DXMatrixLookAtLH(&lh, &eye, &at, &up);
    // Looking along +X with +Y up, left-handed: right is -Z.
    EXPECT_TRUE(VecNear(Apply(lh, eye + D3DXVECTOR3(5, 0, 0)), {0, 0, 5}));
    // With forward +X and up +Y, the left-handed right axis is up × forward = Y × X = -Z, so one
    // step toward world -Z lands at view x = 1.
    EXPECT_TRUE(VecNear(Apply(lh, eye + D3DXVECTOR3(0, 0, -1)), {1, 0, 0}));
    // Up stays up: an offset of 2 along world +Y is view y = 2.
    EXPECT_TRUE(VecNear(Apply(lh, eye + D3DXVECTOR3(0, 2, 0)), {0, 2, 0}));

    D3DXMATRIX rh;
    // Same camera, right-handed: the view z axis is now eye minus at, pointing back toward -X.
    D3DXMatrixLookAtRH(&rh, &eye, &at, &up);
    // Right-handed view space looks down -Z; right is +Z in the world here.
    EXPECT_TRUE(VecNear(Apply(rh, eye + D3DXVECTOR3(5, 0, 0)), {0, 0, -5}));
    // The right axis is up × (-X) = +Z, so one step along world +Z is view x = 1.
    EXPECT_TRUE(VecNear(Apply(rh, eye + D3DXVECTOR3(0, 0, 1)), {1, 0, 0}));
}

TEST(Math, ProjectionsMapTheViewVolumeToClipSpace)
{
    D3DXMATRIX p;
    // Quarter-turn field of view, aspect 2, near 1, far 11: y scale = cot 45° = 1, x scale = 1 / 2
    // = 0.5, z scale = 11 / (11 - 1) = 1.1 and z offset = -1 × 11 / 10 = -1.1, the entries of the
    // literal below; the 1 in the fourth column copies view z into w.
    D3DXMatrixPerspectiveFovLH(&p, kHalfPi, 2.0f, 1, 11);
    EXPECT_TRUE(MatNear(p, D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0)));
    // (2, 1, 1) is the top-right corner of the near plane: (1, 1, 1.1 - 1.1) over w = 1 gives (1,
    // 1, 0).
    EXPECT_TRUE(VecNear(Apply(p, {2, 1, 1}), {1, 1, 0}));
    EXPECT_TRUE(VecNear(Apply(p, {-22, -11, 11}), {-1, -1, 1}));

    // Width 4, height 2, near 1, far 5: scales 2 / 4 = 0.5 and 2 / 2 = 1, z scale 1 / (5 - 1) =
    // 0.25 and z offset -1 × 0.25 = -0.25.
    D3DXMatrixOrthoLH(&p, 4, 2, 1, 5);
    EXPECT_TRUE(MatNear(p, D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, 0, 0, 0, -0.25f, 1)));
    EXPECT_TRUE(VecNear(Apply(p, {2, 1, 1}), {1, 1, 0}));
    // z = 5 gives 5 × 0.25 - 0.25 = 1, the far plane.
    EXPECT_TRUE(VecNear(Apply(p, {-2, -1, 5}), {-1, -1, 1}));

    // Screen-pixel projection: y downwards, (0, 0) top-left.
    D3DXMatrixOrthoOffCenterLH(&p, 0, 800, 600, 0, 1, 3000);
    // Left 0, right 800, bottom 600, top 0: pixel row 0 maps to y = +1 and row 600 to -1, so y
    // grows downwards as in window coordinates.
    EXPECT_TRUE(VecNear(Apply(p, {0, 0, 1}), {-1, 1, 0}));
    EXPECT_TRUE(VecNear(Apply(p, {800, 600, 3000}), {1, -1, 1}));

    D3DXMatrixOrthoRH(&p, 4, 2, 1, 5);
    // The right-handed form looks down -Z, so z = -1 is the near plane (0) and z = -5 the far one
    // (1).
    EXPECT_TRUE(VecNear(Apply(p, {2, 1, -1}), {1, 1, 0}));
    EXPECT_TRUE(VecNear(Apply(p, {2, 1, -5}), {1, 1, 1}));

    D3DXMatrixPerspectiveOffCenterLH(&p, -1, 3, -2, 2, 1, 10);
    // Left -1, right 3, bottom -2, top 2, near 1: at z = 1, (3, 2) is the top-right corner; at z =
    // 10 the volume is ten times wider, so (-10, -20) is the bottom-left corner of the far plane.
    EXPECT_TRUE(VecNear(Apply(p, {3, 2, 1}), {1, 1, 0}));
    EXPECT_TRUE(VecNear(Apply(p, {-10, -20, 10}), {-1, -1, 1}));
}

TEST(Math, InverseUndoesATransformAndIsIdentityWhenSingular)
{
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    // With row vectors the translation sits in the fourth row, and its inverse simply negates it.
    EXPECT_TRUE(MatNear(MatrixInverse(t), D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1)));

    D3DXMATRIX s;
    D3DXMatrixScaling(&s, 2, 4, 0.5f);
    // The rotations and the translation have determinant 1, so the determinant of m is the
    // scale's, 2 × 4 × 0.5 = 4, checked below.
    const D3DXMATRIX m = s * Rot('Y', 0.7f) * Rot('X', -0.3f) * t;
    EXPECT_TRUE(MatNear(m * MatrixInverse(m), IdentityMatrix()));
    float det = 0;
    D3DXMATRIX out;
    // The det out-parameter receives the determinant when the inverse exists.
    EXPECT_NE(D3DXMatrixInverse(&out, &det, &m), nullptr);
    EXPECT_NEAR(det, 4.0f, 1e-5f);

    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 1, 0, 1);
    // A zero y scale makes the matrix singular: D3DXMatrixInverse returns null, while
    // MatrixInverse falls back to the identity.
    EXPECT_EQ(D3DXMatrixInverse(&out, nullptr, &flat), nullptr);
    EXPECT_EQ(MatrixInverse(flat), IdentityMatrix());
}

TEST(Math, QuaternionMultiplyAppliesTheLeftOperandFirst)
{
    const D3DXQUATERNION yaw = QuaternionFromAxisAngle({0, 1, 0}, kHalfPi);
    const D3DXQUATERNION pitch = QuaternionFromAxisAngle({1, 0, 0}, kHalfPi);
    // Yaw first: +Z -> +X, which the pitch keeps. Pitch first: +Z -> -Y, which the yaw keeps.
    EXPECT_TRUE(VecNear(RotateVectorByQuaternion({0, 0, 1}, yaw * pitch), {1, 0, 0}));
    EXPECT_TRUE(VecNear(RotateVectorByQuaternion({0, 0, 1}, pitch * yaw), {0, -1, 0}));
    // Quaternion products therefore compose in the same order as the matching row-vector matrix
    // products.
    EXPECT_TRUE(MatNear(MatrixFromQuaternion(yaw * pitch), MatrixFromQuaternion(yaw) * MatrixFromQuaternion(pitch)));
}

TEST(Math, QuaternionFromMatrixCoversEveryBranch)
{
    const float s = std::sqrt(0.5f);
    struct Case {
        D3DXMATRIX m;
        D3DXQUATERNION want;
    };
    // A quarter turn about Y makes w the largest component; half turns about X, Y and Z have w = 0
    // and make x, y or z the largest in turn.
    const Case cases[] = {
        {Rot('Y', kHalfPi), {0, s, 0, s}},
        {Rot('X', kPi), {1, 0, 0, 0}},
        {Rot('Y', kPi), {0, 1, 0, 0}},
        {Rot('Z', kPi), {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        D3DXQUATERNION q = QuaternionFromMatrix(c.m);
        // q and -q are the same rotation, so the sign is fixed by making the component sum
        // non-negative; every expected quaternion here has a positive sum.
        if (q.x + q.y + q.z + q.w < 0) q = -q;
        EXPECT_TRUE(QuatNear(q, c.want, 1e-4f));
    }
}

TEST(Math, SlerpTakesTheShorterArc)
{
    const D3DXQUATERNION id = QuaternionIdentity();
    const D3DXQUATERNION quarter = QuaternionFromAxisAngle({0, 1, 0}, kHalfPi);
    // Half of a quarter turn is an eighth turn, whose quaternion uses half of its angle, π/8.
    const D3DXQUATERNION eighth(0, std::sin(kPi / 8), 0, std::cos(kPi / 8));
    EXPECT_TRUE(QuatNear(QuaternionSlerp(id, quarter, 0.5f), eighth));
    EXPECT_TRUE(QuatNear(QuaternionSlerp(id, quarter, 0), id));
    EXPECT_TRUE(QuatNear(QuaternionSlerp(id, quarter, 1), quarter));
    // The same rotation written with the opposite sign: still the short way round.
    const D3DXVECTOR3 half = RotateVectorByQuaternion({0, 0, 1}, QuaternionSlerp(id, -quarter, 0.5f));
    // -quarter is the same yaw; taking the short way, halfway is still 45°, turning +Z to (sin
    // π/4, 0, cos π/4).
    EXPECT_TRUE(VecNear(half, {std::sin(kPi / 4), 0, std::cos(kPi / 4)}));
    EXPECT_TRUE(QuatNear(QuaternionSlerpFromIdentity(quarter, 0.5f), eighth));

    // (0, 3, 0, 4) has length 5, giving (0, 0.6, 0, 0.8); the zero quaternion is expected to stay
    // zero rather than become NaNs.
    EXPECT_TRUE(QuatNear(QuaternionNormalize({0, 3, 0, 4}), {0, 0.6f, 0, 0.8f}));
    EXPECT_EQ(QuaternionNormalize({0, 0, 0, 0}), D3DXQUATERNION(0, 0, 0, 0));
}

TEST(Math, VectorCrossSwapsItsOperands)
{
    // VectorCross(x, y) gives -Z, the reverse of D3DXVec3Cross's usual +Z below; for these axes it
    // equals D3DXVec3Cross with the operands swapped.
    EXPECT_EQ(VectorCross({1, 0, 0}, {0, 1, 0}), D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(VectorCross({0, 1, 0}, {0, 0, 1}), D3DXVECTOR3(-1, 0, 0));
    D3DXVECTOR3 usual;
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
    EXPECT_EQ(*D3DXVec3Cross(&usual, &x, &y), D3DXVECTOR3(0, 0, 1));
}

TEST(Math, OrientationFromDirectionGivesPitchAndYaw)
{
    struct Case {
        D3DXVECTOR3 dir, want;
    };
    const float r = std::sqrt(0.5f);
    // Results are (pitch, yaw, 0): facing +X is a yaw of π/2, straight back is π rather than -π,
    // looking up is a pitch of -π/2, and the last case looks down by 0.3 with pitch +0.3, the sign
    // RotateVectorByAngles uses.
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 0}},        {{1, 0, 0}, {0, kHalfPi, 0}},
        {{0, 0, -1}, {0, kPi, 0}},     {{-1, 0, 0}, {0, -kHalfPi, 0}},
        {{0, 1, 0}, {-kHalfPi, 0, 0}}, {{0, -1, 0}, {kHalfPi, 0, 0}},
        {{r, 0, r}, {0, kPi / 4, 0}},  {{0, -std::sin(0.3f), std::cos(0.3f)}, {0.3f, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(VecNear(OrientationFromDirection(c.dir), c.want)) << c.dir.x << c.dir.y << c.dir.z;
}

TEST(Math, QuaternionFromDirectionTurnsForwardOntoTheDirection)
{
    // Straight up and down are parallel to a +Y up vector and straight back is opposite forward;
    // they sit beside two general unit directions.
    const D3DXVECTOR3 dirs[] = {{0, 0, 1},
                                {1, 0, 0},
                                {0, 0, -1},
                                {0, 1, 0},
                                {0, -1, 0},
                                VectorNormalize({1, 2, 3}),
                                VectorNormalize({-2, -1, -0.5f})};
    for (const D3DXVECTOR3& d : dirs) {
        EXPECT_TRUE(VecNear(RotateVectorByQuaternion({0, 0, 1}, QuaternionFromDirection(d)), d, 1e-5f));
        // ForwardFromQuaternion must agree with rotating +Z explicitly.
        EXPECT_TRUE(VecNear(ForwardFromQuaternion(QuaternionFromDirection(d)), d, 1e-5f));
    }
    // Looking along +X with +Y up keeps +Y up.
    const D3DXQUATERNION look = QuaternionLookAt({1, 0, 0}, {0, 1, 0});
    EXPECT_TRUE(VecNear(RotateVectorByQuaternion({0, 0, 1}, look), {1, 0, 0}));
    // Checking +Y pins the roll: +Z goes to +X while +Y stays put, a plain yaw.
    EXPECT_TRUE(VecNear(RotateVectorByQuaternion({0, 1, 0}, look), {0, 1, 0}));
}

TEST(Math, EulerOrdersMatchTheirAxisSequences)
{
    // Static orders apply the axes in the named order; rotating orders turn
    // about the body's axes, which is the named order reversed in world terms.
    struct Order {
        int code;
        const char* axes;
        bool rotating;
    };
    // Even codes are static orders and odd codes rotating ones, 12 of each. For example, code 1
    // "ZYX" rotating multiplies X, Y, Z in that order, like code 0 "XYZ" static, but feeds z
    // rather than x to the X turn.
    const Order orders[] = {
        {0, "XYZ", false},  {2, "XYX", false},  {4, "XZY", false},  {6, "XZX", false},  {8, "YZX", false},
        {10, "YZY", false}, {12, "YXZ", false}, {14, "YXY", false}, {16, "ZXY", false}, {18, "ZXZ", false},
        {20, "ZYX", false}, {22, "ZYZ", false}, {1, "ZYX", true},   {3, "XYX", true},   {5, "YZX", true},
        {7, "XZX", true},   {9, "XZY", true},   {11, "YZY", true},  {13, "ZXY", true},  {15, "YXY", true},
        {17, "YXZ", true},  {19, "ZXZ", true},  {21, "XYZ", true},  {23, "ZYZ", true},
    };
    for (const Order& o : orders) {
        SCOPED_TRACE(std::string(o.axes) + (o.rotating ? "r" : "s"));
        auto byAxes = [&o](float a, float b, float c) {
            // The leftmost factor acts first, so a static order applies axes[0] first and a
            // rotating order applies axes[2] first, each with its own angle.
            return o.rotating ? Rot(o.axes[2], c) * Rot(o.axes[1], b) * Rot(o.axes[0], a)
                              : Rot(o.axes[0], a) * Rot(o.axes[1], b) * Rot(o.axes[2], c);
        };
        // One triple of unequal angles, all well away from a quarter turn, is used for every
        // order.
        const D3DXMATRIX want = byAxes(0.3f, 0.5f, -0.7f);
        const EulerAngles e{0.3f, 0.5f, -0.7f, o.code};
        // Both the direct matrix and the quaternion route must equal the hand-built product.
        EXPECT_TRUE(MatNear(MatrixFromEulerOrder(e), want));
        const D3DXQUATERNION q = QuaternionFromEulerOrder(e);
        EXPECT_TRUE(MatNear(MatrixFromQuaternion(q), want));

        // Back to angles: any triple that rebuilds the same rotation (repeated
        // axes have two), the same from the quaternion and from the matrix.
        const EulerAngles back = EulerFromQuaternionOrder(q, o.code);
        // The order code comes back unchanged in the result.
        EXPECT_EQ(back.order, o.code);
        EXPECT_TRUE(MatNear(byAxes(back.x, back.y, back.z), want));
        const EulerAngles fromMatrix = EulerFromMatrixOrder(want, o.code);
        // The matrix route must give the very same triple, not just an equivalent one, so both
        // conversions must choose the same of the two solutions.
        EXPECT_TRUE(VecNear({fromMatrix.x, fromMatrix.y, fromMatrix.z}, {back.x, back.y, back.z}));
    }
}

TEST(Math, EulerFromQuaternionGivesYawPitchRoll)
{
    EXPECT_TRUE(VecNear(EulerFromQuaternion(QuaternionIdentity()), {0, 0, 0}));
    EXPECT_TRUE(VecNear(EulerFromQuaternion(QuaternionFromYawPitchRoll(0.3f, 0.2f, 0.1f)), {0.3f, 0.2f, 0.1f}));
    // Yaw -2.5 and roll 3.0 lie near ±π and the pitch is negative but within ±π/2, so the triple
    // is the unique answer and must come back unchanged.
    EXPECT_TRUE(VecNear(EulerFromQuaternion(QuaternionFromYawPitchRoll(-2.5f, -1.0f, 3.0f)), {-2.5f, -1.0f, 3.0f}));
    // Straight up: the gimbal lock folds the roll into the yaw and keeps the pitch.
    const D3DXVECTOR3 locked = EulerFromQuaternion(QuaternionFromYawPitchRoll(0.4f, kHalfPi, 0));
    // Only the pitch is checked at the lock, where yaw and roll are tied together and many pairs
    // describe the same rotation.
    EXPECT_NEAR(locked.y, kHalfPi, 1e-3f);
    // A zero quaternion has no rotation to give: no NaN either.
    const EulerAngles zero = EulerFromQuaternionOrder({0, 0, 0, 0}, 0);
    // Order code 0 on the zero quaternion yields three zeros.
    EXPECT_TRUE(VecNear({zero.x, zero.y, zero.z}, {0, 0, 0}));
    // EulerFromQuaternionSimple is only checked at the identity.
    EXPECT_TRUE(VecNear(EulerFromQuaternionSimple(QuaternionIdentity()), {0, 0, 0}));
}

TEST(Math, FrustumPlanesPointInwards)
{
    D3DXMATRIX p;
    // 90° field of view, square aspect, near 1, far 100; with the identity as view the planes come
    // out in view space.
    D3DXMatrixPerspectiveFovLH(&p, kHalfPi, 1, 1, 100);
    Frustum f;
    FrustumFromMatrix(f, IdentityMatrix() * p, true);
    const float r = std::sqrt(0.5f);
    // Each plane is (a, b, c, d), positive for points inside: the left plane gives r·x + r·z,
    // positive at (0, 0, 1); the side planes pass through the eye, so d = 0.
    EXPECT_TRUE(PlaneNear(f.planes[Frustum::kLeft], {r, 0, r, 0}));
    EXPECT_TRUE(PlaneNear(f.planes[Frustum::kRight], {-r, 0, r, 0}));
    EXPECT_TRUE(PlaneNear(f.planes[Frustum::kTop], {0, -r, r, 0}));
    EXPECT_TRUE(PlaneNear(f.planes[Frustum::kBottom], {0, r, r, 0}));
    // Near is z - 1 ≥ 0 and far 100 - z ≥ 0; the far plane gets 1e-3 because its terms are around
    // 100.
    EXPECT_TRUE(PlaneNear(f.planes[Frustum::kNear], {0, 0, 1, -1}, 1e-4f));
    EXPECT_TRUE(PlaneNear(f.planes[Frustum::kFar], {0, 0, -1, 100}, 1e-3f));

    // The view moves the frustum: a camera at z = -10 sees the origin, one beyond it does not.
    D3DXMATRIX view;
    const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    FrustumFromMatrix(f, view * p, true);
    // Going by these and FrustumSphereTest's cases, TestSphere gives -1 inside, 0 cut and 1
    // outside. The origin is 10 ahead of the eye, between near and far, while z = -20 is 10 behind
    // it.
    EXPECT_EQ(f.TestSphere({0, 0, 0}, 1), -1);
    EXPECT_EQ(f.TestSphere({0, 0, -20}, 1), 1);
}

TEST(Math, FrustumSphereTest)
{
    // x and y in [-1, 1], z in [0, 1]; the left plane is x + 1 ≥ 0.
    const Frustum f = UnitBoxFrustum();
    struct Case {
        D3DXVECTOR3 centre;
        float radius;
        int want;
    };
    // A sphere is outside only when its centre lies more than its radius behind a plane: at x =
    // -1.6 the left distance is -0.6 < -0.5; at x = -1.5 it is exactly -0.5 and the answer stays
    // -1.
    const Case cases[] = {
        {{0, 0, 0.5f}, 0.25f, -1},    {{0, 0, 0.5f}, 0.5f, -1},  // touches near and far exactly: neither cut nor out
        {{-1.5f, 0, 0.5f}, 0.5f, -1},  // touches the left plane from outside
        {{-1.6f, 0, 0.5f}, 0.5f, 1},  {{-1, 0, 0.5f}, 0.5f, 0}, {{0, 0, 3}, 0.5f, 1},  // beyond the far plane only
        {{-1, 0, 3}, 0.5f, 0},  // cut by the left plane answers before the far plane is seen
        {{0, 2, 0.5f}, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.TestSphere(c.centre, c.radius), c.want) << c.centre.x << " " << c.centre.y << " " << c.centre.z;
}

TEST(Math, FrustumBoxTest)
{
    // BoundingBox lists the maximum corner before the minimum one, as the printed fields and
    // BoxHelpers show.
    const Frustum f = UnitBoxFrustum();
    struct Case {
        BoundingBox box;
        int want;
    };
    // Unlike the sphere test, a box that only touches the left plane from outside counts as cut
    // (0), and so does a box enclosing the whole frustum.
    const Case cases[] = {
        {{{0.5f, 0.5f, 0.75f}, {-0.5f, -0.5f, 0.25f}}, -1},
        {{{1, 1, 1}, {-1, -1, 0}}, -1},  // corners on the planes count as in front
        {{{2, 0.5f, 0.5f}, {0, -0.5f, 0.25f}}, 0},
        {{{-2, 1, 1}, {-3, -1, 0}}, 1},
        {{{-1, 1, 1}, {-2, -1, 0}}, 0},  // touches the left plane from outside
        {{{10, 10, 10}, {-10, -10, -10}}, 0},  // encloses the whole frustum
        {{{0.5f, 0.5f, 5}, {-0.5f, -0.5f, 2}}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(f.TestBox(c.box), c.want) << c.box.maximum.x << " " << c.box.minimum.x;
}

TEST(Math, ProjectToScreenUsesHalfSizesInIntegers)
{
    D3DXMATRIX view, proj;
    const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, kHalfPi, 1, 1, 100);
    // With 801 by 601 pixels the half sizes are taken in integers, 400 and 300, so the centre
    // lands on (400, 300) rather than (400.5, 300.5).
    EXPECT_TRUE(VecNear(ProjectToScreen({0, 0, 0}, view, proj, {801, 601}), {400, 300}));
    // (10, 10) at distance 10 is the top-right corner of a 90-degree view.
    EXPECT_TRUE(VecNear(ProjectToScreen({10, 10, 0}, view, proj, {800, 600}), {800, 0}, 1e-3f));
    // (-5, -10) at distance 10 is (-0.5, -1) in clip space: x = 400 - 0.5 × 400 = 200 and y = 300
    // + 300 = 600, since screen y grows downwards.
    EXPECT_TRUE(VecNear(ProjectToScreen({-5, -10, 0}, view, proj, {800, 600}), {200, 600}, 1e-3f));
}

TEST(Math, PickingThroughPerspectiveAndTopViews)
{
    PickCamera cam;
    cam.position = {0, 10, 0};
    const D3DXVECTOR3 at(0, 0, 0), up(0, 0, 1);
    D3DXMatrixLookAtLH(&cam.view, &cam.position, &at, &up);
    D3DXMatrixPerspectiveFovLH(&cam.projection, kHalfPi, 1, 1, 100);
    const IntSize layout{800, 800};

    // For the centre pixel the ray starts at the camera and points straight down the view
    // direction, -Y.
    EXPECT_TRUE(VecNear(PickRayOrigin({400, 400}, cam, layout), {0, 10, 0}));
    EXPECT_TRUE(VecNear(PickRayDirection({400, 400}, cam, layout), {0, -1, 0}));
    // Looking down with +Z up on screen: the right edge is +X, the top edge +Z.
    EXPECT_TRUE(VecNear(PickOnPlane({400, 400}, {0, 0, 0}, {0, 1, 0}, cam, layout), {0, 0, 0}, 1e-4f));
    // With a 90° field of view the edge of the view is as far out as the plane is below: 10, so
    // the right edge reaches x = 10.
    EXPECT_TRUE(VecNear(PickOnPlane({800, 400}, {0, 0, 0}, {0, 1, 0}, cam, layout), {10, 0, 0}, 1e-4f));
    EXPECT_TRUE(VecNear(PickOnPlane({400, 0}, {0, 0, 0}, {0, 1, 0}, cam, layout), {0, 0, 10}, 1e-4f));
    // The plane y = 2 is 8 below the camera, so the bottom-left pixel hits 8 toward -X and 8
    // toward -Z, screen down being -Z here.
    EXPECT_TRUE(VecNear(PickOnPlane({0, 800}, {0, 2, 0}, {0, 1, 0}, cam, layout), {-8, 2, -8}, 1e-4f));
    // A plane parallel to the pick ray gives the ray origin, never infinities.
    EXPECT_TRUE(VecNear(PickOnPlane({400, 400}, {0, 0, 0}, {1, 0, 0}, cam, layout), {0, 10, 0}));

    PickCamera top;
    top.orthographic = true;
    top.orthoType = 0;
    top.position = {1, 2, 3};
    top.orthoWidth = 40;
    top.orthoHeight = 30;
    top.farDistance = 100;
    // With a 40 by 30 view over 800 by 600 pixels, the corner pixel (800, 0) below gives x and z
    // that are 20 = 40 / 2 and 15 = 30 / 2 larger than this centre result.
    EXPECT_TRUE(VecNear(PickOnPlane({400, 300}, {0, 0, 0}, {0, 1, 0}, top, {800, 600}), {2, 0, 6}));
    EXPECT_TRUE(VecNear(PickRayOrigin({800, 0}, top, {800, 600}), {22, 54, 21}));
}

TEST(Math, MatrixFromPositionOrientationScaleRotatesThenScales)
{
    const D3DXQUATERNION yaw = QuaternionFromAxisAngle({0, 1, 0}, kHalfPi);
    const D3DXVECTOR3 pos(5, 0, 0), scale(2, 1, 1);
    // +Z turns to +X, is doubled along the world X, then moved.
    EXPECT_TRUE(VecNear(Apply(MatrixFromPositionOrientationScale(&pos, &yaw, &scale), {0, 0, 1}), {7, 0, 0}));
    // Null pointers skip their part: with only the scale, (1, 1, 1) becomes (2, 1, 1); all three
    // null give the identity.
    EXPECT_TRUE(VecNear(Apply(MatrixFromPositionOrientationScale(nullptr, nullptr, &scale), {1, 1, 1}), {2, 1, 1}));
    EXPECT_EQ(MatrixFromPositionOrientationScale(nullptr, nullptr, nullptr), IdentityMatrix());
    // Without a scale, +Z yaws to +X and moves by 5 to (6, 0, 0).
    EXPECT_TRUE(VecNear(Apply(MatrixFromPositionOrientation(&pos, &yaw), {0, 0, 1}), {6, 0, 0}));
    EXPECT_EQ(MatrixGetTranslation(MatrixFromPositionOrientation(&pos, nullptr)), pos);
}

// The shortcut child nodes use must give what the full product gives, for a
// parent with a turn, a scale, a translation and a projective column.
TEST(Math, PoseTimesParentEqualsTheFullProduct)
{
    const D3DXVECTOR3 pos(1.5f, -2.0f, 0.25f);
    const D3DXQUATERNION turn = QuaternionNormalize({0.3f, -0.5f, 0.2f, 0.8f});
    D3DXMATRIX parent = MatrixFromPositionOrientationScale(&pos, &turn, nullptr);
    // Adds 0, 0.125, 0.25, 0.375, 0.5 in a repeating pattern to all sixteen entries, so the fourth
    // column is no longer (0, 0, 0, 1) and the parent is not affine.
    for (int i = 0; i < 16; ++i) (&parent._11)[i] += 0.125f * float(i % 5);
    const D3DXQUATERNION local = QuaternionFromYawPitchRoll(0.7f, -0.3f, 1.1f);
    const D3DXVECTOR3 offset(-3, 4, 0.5f);
    const D3DXMATRIX expected = MatrixFromPositionOrientation(&offset, &local) * parent;
    const D3DXMATRIX got = MatrixFromPoseTimes(offset, local, parent);
    // Exact equality, not a tolerance: the shortcut must produce bit-for-bit the floats of the
    // full product, so reordering its multiplications or additions can break this test.
    for (int i = 0; i < 16; ++i) EXPECT_EQ((&got._11)[i], (&expected._11)[i]) << i;
}

TEST(Math, CurvesPassThroughTheirEnds)
{
    const D3DXVECTOR3 p0(0, 0, 0), p1(4, 0, 0), c1(0, 4, 0), c2(4, 4, 0);
    // Bezier3D takes the two ends first and the two control points after.
    EXPECT_TRUE(VecNear(Bezier3D(p0, p1, c1, c2, 0), p0));
    EXPECT_TRUE(VecNear(Bezier3D(p0, p1, c1, c2, 1), p1));
    // At t = 0.5 the weights are 1/8, 3/8, 3/8, 1/8 on p0, c1, c2, p1: ((0, 0) + 3(0, 4) + 3(4, 4)
    // + (4, 0)) / 8 = (2, 3).
    EXPECT_TRUE(VecNear(Bezier3D(p0, p1, c1, c2, 0.5f), {2, 3, 0}));
    // At t = 0.25 the weights are 27, 27, 9, 1 over 64: x = (9 × 4 + 4) / 64 = 0.625 and y = (27 ×
    // 4 + 9 × 4) / 64 = 2.25.
    EXPECT_TRUE(VecNear(Bezier2D({0, 0}, {4, 0}, {0, 4}, {4, 4}, 0.25f), {0.625f, 2.25f}));

    // Hermite with zero tangents eases between the positions; note Vector2Hermite's argument order.
    EXPECT_TRUE(VecNear(Vector2Hermite({0, 0}, {2, 0}, {0, 0}, {0, 0}, 0.5f), {1, 0}));
    // VectorHermite takes (p0, tangent0, p1, tangent1): at t = 0.25 the end weight 3t² - 2t³ =
    // 0.15625 times 2 gives 0.3125. Read in that order, the Vector2Hermite call above would give
    // 0.25, not 1, so it takes both positions first.
    EXPECT_TRUE(VecNear(VectorHermite({0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {0, 0, 0}, 0.25f), {0.3125f, 0, 0}));
    // Catmull-Rom runs between the middle two points: evenly spaced points give 1.5 at t = 0.5,
    // and t = 0 is the second point.
    EXPECT_TRUE(VecNear(VectorCatmullRom({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 0.5f), {1.5f, 0, 0}));
    EXPECT_TRUE(VecNear(VectorCatmullRom({0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}, 0), {1, 1, 0}));
    // The smooth step weight 3t² - 2t³ at t = 0.25 is 0.15625, times 10 = 1.5625.
    EXPECT_TRUE(VecNear(VectorSmoothStep({0, 0, 0}, {10, 0, 0}, 0.25f), {1.5625f, 0, 0}));
}

TEST(Math, ColoursPackAndUnpack)
{
    // One colour packs to different words through ColorFromVector and ColorRefFromVector, so the
    // two are not interchangeable.
    EXPECT_EQ(ColorFromVector({1, 0.5f, 0}), 0xFFFF7F00u);
    EXPECT_EQ(ColorRefFromVector({1, 0.5f, 0}), 0x00007FFFu);
    EXPECT_TRUE(VecNear(VectorFromColor(0x80FF8000u), {1, 128 / 255.0f, 0}));
    // Out-of-range channels clamp instead of wrapping round.
    EXPECT_EQ(ColorFromVector({1.5f, -0.2f, NAN}), 0xFFFF0000u);
}

TEST(Math, IntRectAndSize)
{
    IntRect r;
    r.Set(10, 20, 0, 5);
    // Set takes the corners in either order and stores the smaller x and y first.
    EXPECT_EQ(r, (IntRect{0, 5, 10, 20}));
    // Rects that only share the edge x = 10 give the empty IntRect{}; a partial overlap clips to
    // the common part.
    EXPECT_EQ((IntRect{0, 0, 10, 10}).Intersection({10, 0, 20, 10}), IntRect{});
    EXPECT_EQ((IntRect{0, 0, 10, 10}).Intersection({5, -5, 20, 8}), (IntRect{5, 0, 10, 8}));
    EXPECT_EQ((IntRect{1, 2, 3, 4}).Inflate(2), (IntRect{-1, 0, 5, 6}));
    r.FromPositionSize({1.7f, 2.2f}, {10.9f, 5.5f});
    // Position and size are cut to integers separately and then added: 1 + 10 = 11 and 2 + 5 = 7,
    // not 12 from the sum 12.6.
    EXPECT_EQ(r, (IntRect{1, 2, 11, 7}));
    // Offsets round down: 0.5 moves nothing and -0.5 moves by -1.
    EXPECT_EQ(r.Offset({0.5f, -0.5f}), (IntRect{1, 1, 11, 6}));
    EXPECT_EQ(r.GetSize(), D3DXVECTOR2(10, 5));
    // Integer division rounds down, 7 / 2 = 3; dividing by zero returns the size unchanged.
    EXPECT_EQ((IntSize{7, 5}).Divide(2), (IntSize{3, 2}));
    EXPECT_EQ((IntSize{7, 5}).Divide(0), (IntSize{7, 5}));
}

TEST(Math, TwoDimensionalOverlap)
{
    const IntRect rect{0, 0, 10, 10};
    EXPECT_TRUE(PointInRect2D({5, 5}, rect));
    EXPECT_FALSE(PointInRect2D({0, 5}, rect));  // the border is outside

    const D3DXVECTOR2 cw[3] = {{0, 0}, {0, 10}, {10, 0}};
    const D3DXVECTOR2 ccw[3] = {{0, 0}, {10, 0}, {0, 10}};
    // Both windings must give the same answers.
    for (const D3DXVECTOR2* t : {cw, ccw}) {
        EXPECT_TRUE(PointInTriangle2D({2, 2}, t));
        EXPECT_TRUE(PointInTriangle2D({5, 5}, t));  // on the long edge
        EXPECT_FALSE(PointInTriangle2D({6, 6}, t));
    }

    EXPECT_TRUE(SegmentsIntersect2D({0, 0}, {10, 10}, {0, 10}, {10, 0}));
    EXPECT_TRUE(SegmentsIntersect2D({0, 0}, {10, 0}, {10, 0}, {10, 5}));  // meeting at an end
    EXPECT_FALSE(SegmentsIntersect2D({0, 0}, {10, 0}, {0, 1}, {10, 1}));  // parallel
    EXPECT_FALSE(SegmentsIntersect2D({0, 0}, {10, 0}, {0, 0}, {10, 0}));  // collinear overlap counts as parallel
    // The lines y = x and y = 10 - x meet at (5, 5), beyond the ends of both segments, so there is
    // no intersection.
    EXPECT_FALSE(SegmentsIntersect2D({0, 0}, {4, 4}, {10, 0}, {6, 4}));

    const D3DXVECTOR2 around[3] = {{-100, -100}, {100, -100}, {0, 100}};
    const D3DXVECTOR2 across[3] = {{-5, 4}, {15, 4}, {15, 6}};
    const D3DXVECTOR2 apart[3] = {{20, 20}, {30, 20}, {25, 30}};
    const D3DXVECTOR2 poking[3] = {{5, 5}, {30, 20}, {25, 30}};
    // around holds the rect with no vertex in it and no edge across it; across has every vertex
    // outside but edges crossing; poking has just one vertex, (5, 5), inside.
    EXPECT_TRUE(TriangleRectOverlap2D(around, rect));
    EXPECT_TRUE(TriangleRectOverlap2D(across, rect));
    EXPECT_FALSE(TriangleRectOverlap2D(apart, rect));
    EXPECT_TRUE(TriangleRectOverlap2D(poking, rect));
}

TEST(Math, PlaneFunctions)
{
    D3DXPLANE p;
    PlaneFromPointNormal({0, 2, 0}, {0, 1, 0}, p);
    // The point (0, 2, 0) with normal +Y gives y - 2 = 0, stored as d = -2.
    EXPECT_EQ(p, D3DXPLANE(0, 1, 0, -2));
    D3DXVECTOR3 hit;
    // The two points define a line, not a segment: the hit at y = 2 lies outside the stretch from
    // y = 5 to y = 4.
    EXPECT_TRUE(PlaneIntersectLine(p, {1, 5, 1}, {1, 4, 1}, hit));
    EXPECT_TRUE(VecNear(hit, {1, 2, 1}));
    // A line at constant y = 5 is parallel to the plane and gives false.
    EXPECT_FALSE(PlaneIntersectLine(p, {0, 5, 0}, {1, 5, 0}, hit));
    PlaneFromPoints({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, p);
    // The winding of the three points decides the normal's sign; this one gives +Y.
    EXPECT_TRUE(PlaneNear(p, {0, 1, 0, 0}));
    PlaneNormalize(D3DXPLANE(0, 0, 2, 4), p);
    // d is divided by the same length, 2, as the normal.
    EXPECT_EQ(p, D3DXPLANE(0, 0, 1, 2));
    // Moving the plane y = 2 up by 3 with the inverse transpose of the translation.
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 0, 3, 0);
    // Planes move by the inverse transpose of the point transform: y = 2 moved up by 3 becomes y =
    // 5, d = -5.
    PlaneTransform(D3DXPLANE(0, 1, 0, -2), MatrixTranspose(MatrixInverse(t)), p);
    EXPECT_TRUE(PlaneNear(p, {0, 1, 0, -5}));
    D3DXMATRIX mirror;
    const D3DXPLANE ground(0, 2, 0, -2);  // y = 1, not normalised
    D3DXMatrixReflect(&mirror, &ground);
    // The mirror works from the unnormalised plane: y = 4 reflected about y = 1 becomes 2 × 1 - 4
    // = -2, with x and z unchanged.
    EXPECT_TRUE(VecNear(Apply(mirror, {3, 4, 5}), {3, -2, 5}));
}

TEST(Math, AxisAngleRotationsAboutADiagonal)
{
    // A third of a turn about (1, 1, 1) cycles the axes X -> Y -> Z.
    const D3DXVECTOR3 diagonal(1, 1, 1);
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &diagonal, 2 * kPi / 3);
    EXPECT_TRUE(VecNear(Apply(m, {1, 0, 0}), {0, 1, 0}));
    EXPECT_TRUE(VecNear(Apply(m, {0, 1, 0}), {0, 0, 1}));
    const D3DXQUATERNION q = QuaternionFromAxisAngle(diagonal, 2 * kPi / 3);
    // The quaternion for the same axis and angle completes the cycle, Z to X.
    EXPECT_TRUE(VecNear(RotateVectorByQuaternion({0, 0, 1}, q), {1, 0, 0}));
    D3DXVECTOR3 axis;
    float angle = 0;
    D3DXQuaternionToAxisAngle(&q, &axis, &angle);
    EXPECT_NEAR(angle, 2 * kPi / 3, 1e-5f);
    // Only the direction of the axis is compared, so both sides are normalised first.
    EXPECT_TRUE(VecNear(VectorNormalize(axis), VectorNormalize(diagonal)));
}

TEST(Math, BoxHelpers)
{
    BoundingBox a{{4, 4, 4}, {0, 0, 0}};
    // Offset returns a moved copy and leaves a unchanged; Intersect changes a in place, keeping
    // the larger minima and smaller maxima.
    EXPECT_EQ(a.GetCenter(), D3DXVECTOR3(2, 2, 2));
    EXPECT_EQ(a.Offset({1, -1, 0}), (BoundingBox{{5, 3, 4}, {1, -1, 0}}));
    EXPECT_EQ(a, (BoundingBox{{4, 4, 4}, {0, 0, 0}}));
    a.Intersect({{6, 2, 3}, {1, -2, 3}});
    EXPECT_EQ(a, (BoundingBox{{4, 2, 3}, {1, 0, 3}}));
}
