/*
 * Checks the engine's quaternion, angle, matrix, vector and rounding functions. Many expected
 * values come from the double-precision helpers in golden and are compared within a tolerance;
 * others are worked out by hand or must match exactly. Several output matrices start from a fill
 * of unlikely values, so an entry that is wrongly written, or wrongly left alone, shows up. The
 * tests share only constants and helper functions, no changing state, so they can run in any
 * order.
 */
#include "engine3d/core/math3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "golden.h"

namespace {

using namespace golden;

constexpr double kPi = 3.14159265358979323846;

// These four values are exact in float, so the tests can ask for equality, and they differ from
// the 0, 0, 0, 1 that a full matrix write would leave.
const D3DXVECTOR4 kRow3Sentinel(7.25f, -3.5f, 11.0f, 0.5f);

D3DXMATRIX WithSentinelRow3()
{
    D3DXMATRIX m;
    // Entry [1][2] becomes 106, for example. Numbers this large cannot pass for part of a
    // rotation, so an entry a function failed to write stands out.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = 100.0f + i * 4 + j;
    m.m[3][0] = kRow3Sentinel.x;
    m.m[3][1] = kRow3Sentinel.y;
    m.m[3][2] = kRow3Sentinel.z;
    m.m[3][3] = kRow3Sentinel.w;
    return m;
}

TEST(EngineQuaternions, ProductTakesItsOperandsInTheOtherOrder)
{
    const D3DXQUATERNION a(0.1f, 0.7f, -0.2f, 0.6782f), b(-0.5f, 0.1f, 0.3f, 0.8062f);
    D3DXQUATERNION ours, d3dx;
    QuaternionProduct(&ours, a, b);
    D3DXQuaternionMultiply(&d3dx, &b, &a);
    // Equality rather than a tolerance: the engine product must match D3DX to the last bit, not
    // merely describe the same rotation.
    EXPECT_EQ(ours.x, d3dx.x);
    EXPECT_EQ(ours.y, d3dx.y);
    EXPECT_EQ(ours.z, d3dx.z);
    EXPECT_EQ(ours.w, d3dx.w);
    // D3DX's (b, a) is b then a: the Hamilton product a b.
    const DQuat g = Hamilton(FromF(a), FromF(b));
    EXPECT_NEAR(ours.x, g.x, 1e-6);
    EXPECT_NEAR(ours.y, g.y, 1e-6);
    EXPECT_NEAR(ours.z, g.z, 1e-6);
    EXPECT_NEAR(ours.w, g.w, 1e-6);
    // In place.
    D3DXQUATERNION inPlace = a;
    // The output is also the first operand. The new w needs the old x, so a product that stored x
    // before reading all its inputs would give a wrong w here.
    QuaternionProduct(&inPlace, inPlace, b);
    EXPECT_EQ(inPlace.x, ours.x);
    EXPECT_EQ(inPlace.w, ours.w);
}

TEST(EngineQuaternions, RotationsMatchTheirDefinitions)
{
    const DVec axis{0.3, -0.8, 0.5, 0};
    const DQuat gq = AxisAngle(axis, 1.1);
    // The same rotation as gq, narrowed to float, so the engine and the reference differ by
    // rounding only.
    const D3DXQUATERNION q(float(gq.x), float(gq.y), float(gq.z), float(gq.w));
    const D3DXVECTOR4 v(2.0f, -1.0f, 0.5f, 0.25f);

    D3DXVECTOR4 rotated;
    RotateVectorByQuaternion(&rotated, q, v);
    ExpectNear(rotated, Rotate(gq, FromF(v)), 1e-5);

    // The matrix rows are the turned unit axes (p times the matrix turns p).
    D3DXMATRIX m = WithSentinelRow3();
    QuaternionToMatrix(&m, q);
    const DMat gm = RotationAxis(axis, 1.1);
    // Column 3 is checked too: rows 0 to 2 must get a zero there in place of the fill values 103,
    // 107 and 111.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.m[i][j], gm[i][j], 1e-6);

    // x, then y, then z.
    D3DXQUATERNION euler;
    QuaternionFromEulerXYZ(&euler, 0.4f, -0.9f, 1.3f);
    // Rotate forms q v q*, so the rightmost factor acts first: the x turn stands innermost and the
    // z turn outermost.
    const DQuat ge =
        Hamilton(AxisAngle({0, 0, 1, 0}, 1.3), Hamilton(AxisAngle({0, 1, 0, 0}, -0.9), AxisAngle({1, 0, 0, 0}, 0.4)));
    EXPECT_NEAR(euler.x, ge.x, 1e-6);
    EXPECT_NEAR(euler.y, ge.y, 1e-6);
    EXPECT_NEAR(euler.z, ge.z, 1e-6);
    EXPECT_NEAR(euler.w, ge.w, 1e-6);
}

double QuatLength(const D3DXQUATERNION& q) { return std::sqrt(double(q.x) * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }

TEST(EngineQuaternions, FromVectorsTakesTheShortestArc)
{
    const DVec a = Unit3({0.2, 0.9, -0.4, 0});
    const D3DXVECTOR4 fa = ToF(a);
    D3DXQUATERNION q;

    // Equal vectors have a zero cross product and so give no axis; the result must be exactly the
    // identity.
    QuaternionFromVectors(&q, fa, fa);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);

    // Opposite: a half-turn about an axis perpendicular to a.
    QuaternionFromVectors(&q, fa, D3DXVECTOR4(-fa.x, -fa.y, -fa.z, 0));
    // The cross product is zero here as well, so only the sign of the dot product tells this case
    // from equal vectors. Many axes would do, hence the test asks for unit length and a right
    // angle to a, not for one particular axis.
    EXPECT_EQ(q.w, 0.0f);
    EXPECT_NEAR(QuatLength(q), 1.0, 1e-6);
    EXPECT_NEAR(q.x * a.x + q.y * a.y + q.z * a.z, 0.0, 1e-6);

    // A general pair: q turns a onto b.
    const DVec b = Unit3({-0.7, 0.1, 0.6, 0});
    QuaternionFromVectors(&q, fa, ToF(b));
    const DVec turned = Rotate(FromF(q), a);
    EXPECT_NEAR(turned.x, b.x, 1e-5);
    EXPECT_NEAR(turned.y, b.y, 1e-5);
    EXPECT_NEAR(turned.z, b.z, 1e-5);

    // Nearly opposite with a cross product above the zero test: still a unit
    // quaternion (the half-turn), not the half-angle formula's blow-up.
    const DVec nearOpposite = Unit3({-a.x + 0.0012, -a.y, -a.z, 0});
    const D3DXVECTOR4 fb = ToF(nearOpposite);
    D3DXVECTOR4 cross;
    CrossVector(&cross, fa, fb);
    // These two checks prove that the input reaches the intended case. The nudge of 0.0012 in x
    // gives a cross product about 0.00118 long, while the dot product is about -0.9999993, already
    // past the -0.999999 limit.
    ASSERT_FALSE(IsNearZeroVector(cross));
    ASSERT_LE(Dot3(fa, fb), -0.999999f);
    QuaternionFromVectors(&q, fa, fb);
    EXPECT_NEAR(QuatLength(q), 1.0, 1e-6);
    EXPECT_EQ(q.w, 0.0f);
}

TEST(EngineQuaternions, ScalingTheAngleKeepsTheAxis)
{
    // Covers no turn, a shortened one, a lengthened one and a reversed one; the identity has no
    // axis to keep and must survive all four.
    for (float t : {0.0f, 0.5f, 3.0f, -2.0f}) {
        D3DXQUATERNION identity(0, 0, 0, 1);
        ScaleQuaternionAngle(&identity, t);
        EXPECT_EQ(identity.x, 0.0f);
        EXPECT_EQ(identity.w, 1.0f);
        // |xyz| at the 1e-6 threshold counts as no axis.
        D3DXQUATERNION tiny(1e-6f, 0, 0, 1);
        // Must leave the quaternion untouched for each t, even 0, where scaling a real angle would
        // bring x to 0.
        ScaleQuaternionAngle(&tiny, t);
        EXPECT_EQ(tiny.x, 1e-6f);
        EXPECT_EQ(tiny.w, 1.0f);
    }
    // The length of 3 does not matter, as AxisAngle normalises. A quarter of 0.8 is 0.2, so w
    // moves from cos 0.4 to cos 0.1.
    const DVec axis{1, 2, -2, 0};
    const DQuat g = AxisAngle(axis, 0.8);
    D3DXQUATERNION q(float(g.x), float(g.y), float(g.z), float(g.w));
    ScaleQuaternionAngle(&q, 0.25f);
    const DQuat expected = AxisAngle(axis, 0.2);
    EXPECT_NEAR(q.x, expected.x, 1e-6);
    EXPECT_NEAR(q.y, expected.y, 1e-6);
    EXPECT_NEAR(q.z, expected.z, 1e-6);
    EXPECT_NEAR(q.w, expected.w, 1e-6);
}

TEST(EngineAngles, FastSinCosGivesHalfAngles)
{
    // FastSinCos writes the sine and cosine of x / 2 through its pointers and also returns the
    // cosine. The comparison below takes c by reference, so it reads the value after the call has
    // written it.
    float s = 0, c = 0;
    // pi: sine 1 and cosine 0 within the polynomials' accuracy at the end of
    // their range.
    EXPECT_EQ(FastSinCos(&s, &c, float(kPi)), c);
    EXPECT_NEAR(s, 1.0, 2e-3);
    EXPECT_NEAR(c, 0.0, 2e-3);
    for (double x = -3.1; x <= 3.1; x += 0.05) {
        FastSinCos(&s, &c, float(x));
        EXPECT_NEAR(s, std::sin(x / 2), 2e-3) << x;
        EXPECT_NEAR(c, std::cos(x / 2), 2e-3) << x;
        // The reduction comes first: a whole turn more or less is the same.
        for (double turn : {2 * kPi, -2 * kPi, 6 * kPi}) {
            // The half-angle sine itself changes sign after one turn: sin(0.5) is 0.479 but
            // sin(0.5 + pi) is -0.479. Reducing x before halving makes both inputs give 0.479. The
            // tolerance is tighter than above because the same polynomials run on nearly the same
            // argument.
            float s2 = 0, c2 = 0;
            FastSinCos(&s2, &c2, float(x + turn));
            EXPECT_NEAR(s2, s, 2e-5) << x << " + " << turn;
            EXPECT_NEAR(c2, c, 2e-5) << x << " + " << turn;
        }
    }
    // Three pi lies on the edge of the reduced range. It has to come back as +pi with sine 1, not
    // as -pi with sine -1.
    FastSinCos(&s, &c, float(kPi + 2 * kPi));
    EXPECT_NEAR(s, 1.0, 2e-3);
}

TEST(EngineMatrices, RotationRowWritersLeaveRow3Alone)
{
    const D3DXVECTOR4 axis(0.6f, 0.0f, 0.8f, 0.0f);
    const D3DXMATRIX source = WithSentinelRow3();
    // Each entry wraps one function that may write rows 0 to 2 only, so that the loop can call
    // them all alike. The lambdas capture axis and source by reference and must run while both
    // exist. The matrix to invert has determinant 24, and its row of nines would show if it were
    // copied.
    const std::pair<std::string, std::function<void(D3DXMATRIX*)>> writers[] = {
        {"QuaternionToMatrix", [](D3DXMATRIX* m) { QuaternionToMatrix(m, D3DXQUATERNION(0.1f, 0.2f, 0.3f, 0.927f)); }},
        {"SetRotationIdentity", [](D3DXMATRIX* m) { SetRotationIdentity(m); }},
        {"ScaleMatrixRows", [&](D3DXMATRIX* m) { ScaleMatrixRows(m, source, D3DXVECTOR4(2, 3, 4, 5)); }},
        {"TransformRotationRows", [&](D3DXMATRIX* m) { TransformRotationRows(m, source, source); }},
        {"MatrixFromAxisCosSin", [&](D3DXMATRIX* m) { MatrixFromAxisCosSin(m, axis, 0.6f, 0.8f); }},
        {"MatrixFromAxisAngle", [&](D3DXMATRIX* m) { MatrixFromAxisAngle(m, axis, 1.0f); }},
        {"MatrixFromDirection",
         [](D3DXMATRIX* m) { MatrixFromDirection(m, D3DXVECTOR4(1, 2, 3, 0), D3DXVECTOR4(0, 1, 0, 0)); }},
        {"MatrixRotationXYZ", [](D3DXMATRIX* m) { MatrixRotationXYZ(m, 0.1f, 0.2f, 0.3f); }},
        {"InvertMatrix3x3",
         [&](D3DXMATRIX* m) { InvertMatrix3x3(m, D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 1, 0, 4, 0, 9, 9, 9, 9)); }},
    };
    for (const auto& [name, write] : writers) {
        // A fresh fill for each writer, so that no result depends on the one before it.
        D3DXMATRIX out = WithSentinelRow3();
        write(&out);
        EXPECT_EQ(out.m[3][0], kRow3Sentinel.x) << name;
        EXPECT_EQ(out.m[3][1], kRow3Sentinel.y) << name;
        EXPECT_EQ(out.m[3][2], kRow3Sentinel.z) << name;
        EXPECT_EQ(out.m[3][3], kRow3Sentinel.w) << name;
    }
}

TEST(EngineMatrices, ComposedRotationsAndScales)
{
    D3DXMATRIX m = WithSentinelRow3();
    MatrixRotationXYZ(&m, 0.4f, -0.9f, 1.3f);
    // With row vectors the leftmost matrix acts first, so this is x, then y, then z, the same
    // order as QuaternionFromEulerXYZ.
    const DMat g =
        Mul(Mul(RotationAxis({1, 0, 0, 0}, 0.4), RotationAxis({0, 1, 0, 0}, -0.9)), RotationAxis({0, 0, 1, 0}, 1.3));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.m[i][j], g[i][j], 1e-6);

    MatrixFromScaleRotationTranslation(&m, 2, 3, 4, 0.4f, -0.9f, 1.3f, 5, 6, 7);
    // Scale acts before rotation, which multiplies whole rows: i + 2 gives the factors 2, 3 and 4
    // for rows 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], g[i][j] * (i + 2), 1e-5);
    EXPECT_EQ(m.m[3][0], 5.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);

    // Axis and angle, through the fast half-angle functions.
    const DVec axis = Unit3({1, -2, 2, 0});
    D3DXMATRIX r;
    D3DXMatrixIdentity(&r);
    // Row 3 is left alone by this function, so the identity above supplies it. The tolerance below
    // is 1e-4 instead of 1e-6 because the half-angle polynomials are approximations.
    MatrixFromAxisAngle(&r, ToF(axis), 0.7f);
    const DMat gr = RotationAxis(axis, 0.7);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.m[i][j], gr[i][j], 1e-4);

    // The direction frame: z along dir, orthonormal; dir parallel to up
    // takes a perpendicular x.
    for (const D3DXVECTOR4& dir : {D3DXVECTOR4(1, 2, 3, 0), D3DXVECTOR4(0, 5, 0, 0), D3DXVECTOR4(0, -2, 0, 0)}) {
        D3DXMATRIX f;
        MatrixFromDirection(&f, dir, D3DXVECTOR4(0, 1, 0, 0));
        const DVec z = Unit3(FromF(dir));
        const DVec rx{f.m[0][0], f.m[0][1], f.m[0][2], 0}, ry{f.m[1][0], f.m[1][1], f.m[1][2], 0},
            rz{f.m[2][0], f.m[2][1], f.m[2][2], 0};
        // Only properties of the frame are tested, because for the two directions parallel to up
        // any perpendicular x is acceptable.
        EXPECT_NEAR(Dot3(rz, z), 1.0, 1e-6);
        EXPECT_NEAR(Len3(rx), 1.0, 1e-6);
        EXPECT_NEAR(Len3(ry), 1.0, 1e-6);
        EXPECT_NEAR(Dot3(rx, rz), 0.0, 1e-6);
        EXPECT_NEAR(Dot3(rx, ry), 0.0, 1e-6);
    }
}

// The look rotation: rows right = up x forward, up' and forward, unit
// length, whatever the lengths given and an up not square to forward.
TEST(EngineMatrices, LookToBuildsItsRowsFromForwardAndUp)
{
    struct Case {
        D3DXVECTOR3 forward, up;
        DMat rows;
    };
    // In the second case forward becomes (1, 0, 0), and up x forward = (0, 1, 0) x (1, 0, 0) = (0,
    // 0, -1) is the first row. In the third, up leans towards forward; that part is removed and
    // up' is (0, 1, 0) again.
    const Case cases[] = {
        {{0, 0, 2}, {0, 3, 0}, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}},
        {{4, 0, 0}, {0, 1, 0}, {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}}},
        {{0, 0, 3}, {0, 1, 1}, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}},
        {{0, -5, 0}, {0, 0, 1}, {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}}},
    };
    for (const Case& c : cases) {
        D3DXMATRIX m = WithSentinelRow3();
        // Returns its output pointer and, unlike the row writers above, also sets row 3, to 0, 0,
        // 0, 1.
        EXPECT_EQ(MatrixLookTo(&m, c.forward, c.up), &m);
        ExpectNear(m, c.rows, 1e-6);
    }
}

TEST(EngineMatrices, InversesUndoTheirMatrix)
{
    const DMat rotation = RotationAxis({0.3, 1, -0.2, 0}, 0.9);
    DMat rigid = rotation;
    rigid[3] = {4, -5, 6, 1};
    // In place.
    D3DXMATRIX m = ToF(rigid);
    // Input and output are the same matrix, so a transpose that overwrote entries before reading
    // them would fail.
    InvertOrthonormalMatrix(&m, m);
    ExpectNear(
        m,
        [&] {
            // The inverse of a rotation is its transpose, and the translation becomes -t times
            // that transpose. At this point row 3 of expected is still the identity's, and t has w
            // = 0, so it adds nothing.
            DMat expected = Identity();
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) expected[i][j] = rotation[j][i];
            const DVec t = Mul(DVec{4, -5, 6, 0}, expected);
            expected[3] = {-t.x, -t.y, -t.z, 1};
            return expected;
        }(),
        1e-5);
    ExpectNear(m * ToF(rigid), Identity(), 1e-5);

    DMat affine = rigid;
    for (int j = 0; j < 3; ++j) {
        affine[0][j] *= 2;
        affine[1][j] *= 0.5;
        affine[2][j] *= 3;
    }
    // The scales alone would leave the rows at right angles. With the shear they no longer are, so
    // transposing and dividing by the squared row lengths is not enough and a general inverse is
    // needed.
    affine[1][0] += 0.4;  // a shear too
    D3DXMATRIX inverse;
    InvertAffineMatrix(&inverse, ToF(affine));
    ExpectNear(ToF(affine) * inverse, Identity(), 1e-5);

    D3DXMATRIX inverse3;
    InvertMatrix3x3(&inverse3, ToF(affine));
    // Only the 3x3 block is compared, since InvertMatrix3x3 leaves row 3 unwritten. That block
    // does not depend on the translation, so both inverses must agree in it.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(inverse3.m[i][j], inverse.m[i][j], 1e-6);

    // v times the inverse: out times M gives v back.
    D3DXVECTOR4 solved(0, 0, 0, 42);
    SolveRowVector3x3(&solved, ToF(affine), D3DXVECTOR4(1, 2, 3, 9));
    // The output keeps its own w of 42; the 9 in the input's w is neither copied nor used.
    EXPECT_EQ(solved.w, 42.0f);
    DMat linear = affine;
    linear[3] = {0, 0, 0, 1};
    const DVec back = Mul(DVec{solved.x, solved.y, solved.z, 0}, linear);
    EXPECT_NEAR(back.x, 1, 1e-5);
    EXPECT_NEAR(back.y, 2, 1e-5);
    EXPECT_NEAR(back.z, 3, 1e-5);
}

TEST(EngineMatrices, RotationVectorOfAMatrix)
{
    // The nines must all be replaced, w included, and for the identity exactly by zeros.
    D3DXVECTOR4 v(9, 9, 9, 9);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    MatrixToRotationVector(&v, identity);
    ExpectNear(v, DVec{0, 0, 0, 0}, 0);

    // A (numerically) half turn: pi times the normalised antisymmetric part.
    const DVec axis = Unit3({1, 2, 2, 0});
    // Rounded to float and back so that d is built from the entries the function sees. This near
    // to a half turn the differences it uses are at most about 0.001, and normalising them
    // enlarges the rounding error.
    const DMat half = FromF(ToF(RotationAxis(axis, kPi - 5e-4)));
    MatrixToRotationVector(&v, ToF(half));
    const DVec d = Unit3({half[1][2] - half[2][1], half[2][0] - half[0][2], half[0][1] - half[1][0], 0});
    ExpectNear(v, Scale3(d, kPi), 1e-5);
    ExpectNear(v, Scale3(axis, kPi), 2e-3);

    // Small and middle angles: b d with the two forms of b.
    for (double angle : {0.3, 1.0, 2.0}) {
        const DMat r = RotationAxis(axis, angle);
        MatrixToRotationVector(&v, ToF(r));
        // T is 2 + 2 cos(angle): about 3.91, 3.08 and 1.17 for the three angles, so the first two
        // take 2 / T and the last takes the square-root form. The length only approximates the
        // angle: for 1.0 it is about 1.093. That is why the length is held against this formula
        // and the direction against the axis.
        const double T = r[0][0] + r[1][1] + r[2][2] + 1;
        const double b = T >= 2.478 ? 2 / T : (kPi - std::sqrt(T)) / std::sqrt(T * (4 - T));
        const DVec g{b * (r[1][2] - r[2][1]), b * (r[2][0] - r[0][2]), b * (r[0][1] - r[1][0]), 0};
        ExpectNear(v, g, 1e-5);
        // Along the axis.
        EXPECT_NEAR(Dot3(Unit3(FromF(v)), axis), 1.0, 1e-6);
    }
}

TEST(EngineMatrices, RowAndEntryArithmetic)
{
    const D3DXMATRIX a = WithSentinelRow3();
    D3DXMATRIX b;
    D3DXMatrixRotationY(&b, 0.5f);
    b.m[3][0] = 1;
    b.m[3][1] = 2;
    b.m[3][2] = 3;

    D3DXMATRIX out;
    // The second matrix is the one multiplied on the left. Its row 3 counts as 0, 0, 0, 1, so row
    // 3 of the result is b's translation (1, 2, 3).
    MultiplyRotationByMatrix(&out, b, a);
    DMat noTranslation = FromF(a);
    noTranslation[3] = {0, 0, 0, 1};
    const DMat expected = Mul(noTranslation, FromF(b));
    ExpectNear(out, expected, 1e-3);

    TransformMatrixRows(&out, b, a);
    for (int i = 0; i < 4; ++i) {
        // w = 0 keeps b's translation out of every row, row 3 included, and the fourth column is
        // copied from a unchanged.
        const DVec r = Mul(DVec{a.m[i][0], a.m[i][1], a.m[i][2], 0}, FromF(b));
        EXPECT_NEAR(out.m[i][0], r.x, 1e-3);
        EXPECT_NEAR(out.m[i][2], r.z, 1e-3);
        EXPECT_EQ(out.m[i][3], a.m[i][3]);
    }
    // The call before left about 11.6 in this entry of out, so finding a's 7.25 proves that row 3
    // was written again.
    TransformRotationRowsKeepTranslation(&out, b, a);
    EXPECT_EQ(out.m[3][0], a.m[3][0]);

    D3DXVECTOR4 scale;
    SplitMatrixScale(
        &scale, &out,
        ToF(Mul(DMat{{{3, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 5, 0}, {1, 1, 1, 1}}}, RotationAxis({1, 1, 0, 0}, 0.3))));
    // The scale stands left of the rotation, so the row lengths are 3, 2 and 5, and turning the
    // rows does not change them.
    EXPECT_NEAR(scale.x, 3, 1e-5);
    EXPECT_NEAR(scale.y, 2, 1e-5);
    EXPECT_NEAR(scale.z, 5, 1e-5);
    EXPECT_EQ(scale.w, 1.0f);
    NormalizeMatrixRows(&out, a);
    EXPECT_NEAR(Length3(D3DXVECTOR4(out.m[1][0], out.m[1][1], out.m[1][2], 0)), 1.0, 1e-6);
    // The fourth entry is cleared rather than kept at 107 or scaled with the row.
    EXPECT_EQ(out.m[1][3], 0.0f);

    ScaleMatrixColumns(&out, D3DXVECTOR4(1, 2, 3, 4), a);
    EXPECT_EQ(out.m[2][3], a.m[2][3] * 4);
    MatrixMultiplySubtract(&out, a, a, 0.5f);
    // With the same matrix twice, a less half of a is half of a: 106 - 53 = 53. The reverse order
    // would give -53.
    EXPECT_EQ(out.m[1][2], a.m[1][2] * 0.5f);
    ScaleMatrix(&out, a, 2.0f);
    EXPECT_EQ(out.m[3][3], a.m[3][3] * 2);

    D3DXMATRIX rows = a;
    // Works in place with cosine 0.6 and sine 0.8, so row 1 needs the old row 0: 0.6 * 105 - 0.8 *
    // 101 = -17.8. Using the new 144.6 instead would give about -52.7.
    RotateMatrixRowsXY(&rows, 0.6f, 0.8f);
    EXPECT_FLOAT_EQ(rows.m[0][1], 0.6f * a.m[0][1] + 0.8f * a.m[1][1]);
    EXPECT_FLOAT_EQ(rows.m[1][1], 0.6f * a.m[1][1] - 0.8f * a.m[0][1]);
    EXPECT_EQ(rows.m[2][0], a.m[2][0]);
}

TEST(EngineVectors, ComponentFunctions)
{
    const D3DXVECTOR4 a(1, -2, 3, 0.5f), b(0.5f, 4, -1, 2);
    D3DXVECTOR4 v = a;
    Vec4AddScaled(&v, b, 2);
    ExpectNear(v, DVec{2, 6, 1, 4.5}, 0);
    Vec4Lerp(&v, a, b, 0.25f);
    ExpectNear(v, DVec{0.875, -0.5, 2, 0.875}, 1e-7);
    v = D3DXVECTOR4(-1, 0.5f, 2, 1);
    Vec4Saturate(&v);
    ExpectNear(v, DVec{0, 0.5, 1, 1}, 0);
    D3DXVECTOR4 half, mid;
    // half is (a - b) / 2 and mid is (a + b) / 2, so mid + half gives a back and mid - half gives
    // b.
    SetHalfDifferenceAndMidpoint(&half, &mid, a, b);
    ExpectNear(half, DVec{0.25, -3, 2, -0.75}, 0);
    ExpectNear(mid, DVec{0.75, 1, 1, 1.25}, 0);
    // a minus b times 2; for y, -2 - 4 * 2 = -10.
    Vec4MultiplySubtract(&v, a, b, 2);
    ExpectNear(v, DVec{0, -10, 5, -3.5}, 0);

    const D3DXVECTOR4 axis(0, 0, 1, 0);
    // Cosine 0 and sine 1 make a quarter turn about z, taking x to y; the 7 in w passes through.
    RotateVectorAxisAngle(&v, axis, D3DXVECTOR4(1, 0, 0, 7), 0, 1);
    ExpectNear(v, DVec{0, 1, 0, 7}, 1e-7);

    D3DMATERIAL9 material{};
    material.Diffuse = {1, 0.5f, 0.5f, 1};
    material.Ambient = {0.2f, 0.2f, 0.2f, 1};
    material.Emissive = {0.8f, 0, 0, 0};
    material.Power = 4;
    // The first four values multiply the diffuse colour and the next four the ambient. Values 8 to
    // 11 go to the specular colour, 12 to 15 are added to the emissive and the last is added to
    // the power. Emissive red is 0.8 + 0.5 = 1.3, held at 1, and blue 0 - 1 is held at 0.
    const float values[17] = {0.5f, 1, 2, 1, 1, 1, 1, 0.5f, 0.1f, 0.1f, 0.1f, 0, 0.5f, 0.25f, -1, 0, 2};
    ModulateMaterial(&material, values);
    EXPECT_FLOAT_EQ(material.Diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(material.Diffuse.b, 1.0f);
    EXPECT_FLOAT_EQ(material.Ambient.a, 0.5f);
    EXPECT_FLOAT_EQ(material.Specular.r, 0.1f);
    EXPECT_FLOAT_EQ(material.Power, 6.0f);
    EXPECT_FLOAT_EQ(material.Emissive.r, 1.0f);  // clamped
    EXPECT_FLOAT_EQ(material.Emissive.g, 0.25f);
    EXPECT_FLOAT_EQ(material.Emissive.b, 0.0f);
    // A last value of 0 leaves specular and power as they were despite the fives, while emissive
    // still changes and is held at 1.
    const float noPower[17] = {1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5, 5, 5, 5, 0};
    ModulateMaterial(&material, noPower);
    EXPECT_FLOAT_EQ(material.Power, 6.0f);
    EXPECT_FLOAT_EQ(material.Specular.r, 0.1f);
    EXPECT_FLOAT_EQ(material.Emissive.b, 1.0f);
}

TEST(EngineVectors, UnitDirectionHasLengthOneAndNoW)
{
    const struct {
        D3DXVECTOR4 in;
        DVec want;
    } cases[] = {
        {D3DXVECTOR4(3, 0, -4, 7), DVec{0.6, 0, -0.8, 0}},
        {D3DXVECTOR4(0, -0.5f, 0, 1), DVec{0, -1, 0, 0}},
        {D3DXVECTOR4(0, 0, 0, 5), DVec{0, 0, 0, 0}},  // a zero vector stays zero
    };
    // The length ignores w: (3, 0, -4) has length 5 whatever the 7 says. The zero vector needs its
    // own case, since dividing by its length would give NaN.
    for (const auto& c : cases) ExpectNear(UnitDirection(c.in), c.want, 1e-7);
}

TEST(EngineRounding, RoundToDwordTakesTheNearestAndHoldsTheRange)
{
    // Halves go up, so 2.5 gives 3 and not the even 2.
    const struct {
        float value;
        DWORD expected;
    } cases[] = {
        {0.0f, 0},
        {0.49f, 0},
        {0.5f, 1},
        {2.5f, 3},
        {1499.6f, 1500},
        // Below zero a duration is none: -0.4 and -2.7 must not turn into 0
        // and -2 by adding a half and cutting, nor wrap round to huge counts.
        {-0.4f, 0},
        {-2.7f, 0},
        {-1e9f, 0},
        {std::nanf(""), 0},
        // The largest float below 2^32, and values past what a DWORD holds.
        {4294967040.0f, 4294967040u},
        {4294967296.0f, 0xFFFFFFFFu},
        {1e20f, 0xFFFFFFFFu},
        {INFINITY, 0xFFFFFFFFu},
    };
    // The check after the loop relies on the upper limit: as a float 0xFFFFFFFF becomes 2^32,
    // which a DWORD cannot hold, and dividing and multiplying by 1000 in float leads back to 2^32.
    for (const auto& c : cases) EXPECT_EQ(RoundToDword(c.value), c.expected) << c.value;
    // A hold time of the largest wire value, in seconds and back, stays the
    // longest hold rather than none.
    EXPECT_EQ(RoundToDword(static_cast<float>(0xFFFFFFFFu) / 1000.0f * 1000.0f), 0xFFFFFFFFu);
}

}  // namespace
