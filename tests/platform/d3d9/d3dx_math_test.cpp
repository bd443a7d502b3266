// D3DX maths against references computed here in double precision from
// first principles: rotations by Rodrigues' formula, inverses by Gauss-Jordan
// elimination, views as the inverse of the camera's placement, projections by
// where they send known points.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "d3d9/d3dx9.h"

namespace {

using V3 = std::array<double, 3>;
using V4 = std::array<double, 4>;
using M4 = std::array<std::array<double, 4>, 4>;
using Q = std::array<double, 4>;  // x, y, z, w

constexpr double kPi = 3.14159265358979323846;

// The order of the arguments sets the sign: x cross y is (0, 0, 1), y cross x is (0, 0, -1). The
// camera axes and plane normals below rely on it.
V3 Cross(const V3& a, const V3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// The vector must not be zero, since the division would then give NaN.
V3 Normal(const V3& v)
{
    const double l = std::sqrt(Dot(v, v));
    return {v[0] / l, v[1] / l, v[2] / l};
}

// Rotation of v by `angle` about the unit axis k (right-hand rule).
V3 Rodrigues(const V3& k, double angle, const V3& v)
{
    // The result is v cos + (k x v) sin + k (k.v)(1 - cos). For k = z, a quarter turn and v = x,
    // the cosine and k.v are 0 and k x v is y, so x goes to y.
    const V3 kxv = Cross(k, v);
    const double c = std::cos(angle), s = std::sin(angle), kv = Dot(k, v);
    return {v[0] * c + kxv[0] * s + k[0] * kv * (1 - c), v[1] * c + kxv[1] * s + k[1] * kv * (1 - c),
            v[2] * c + kxv[2] * s + k[2] * kv * (1 - c)};
}

// Multiplies a row vector by the matrix, Direct3D's convention, summing in double. The last row
// holds the translation, so w = 1 moves a point and w = 0 leaves a direction unmoved.
V4 RowTimes(const V4& v, const D3DXMATRIX& m)
{
    V4 r{};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) r[j] += v[i] * m.m[i][j];
    return r;
}

M4 ToDouble(const D3DXMATRIX& m)
{
    M4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[i][j] = m.m[i][j];
    return r;
}

// Gauss-Jordan with partial pivoting.
bool GaussJordanInverse(M4 a, M4& inv)
{
    // inv starts as the identity and takes the same row operations as a, so once a has become the
    // identity inv is the inverse. a is a copy, which leaves the caller's matrix whole.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) inv[i][j] = i == j;
    for (int c = 0; c < 4; ++c) {
        int p = c;
        // Takes the largest entry on or below the diagonal. The fourth inverse case needs this:
        // its first entry is 0, and the 1 in the second row is swapped up.
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        // No usable pivot means the matrix is singular; inv is then only partly worked out and
        // must not be used.
        if (std::fabs(a[p][c]) < 1e-12) return false;
        std::swap(a[p], a[c]);
        std::swap(inv[p], inv[c]);
        // Copied first, because a[c][c] itself becomes 1 during the loop and the later columns
        // would be divided by that.
        const double d = a[c][c];
        for (int j = 0; j < 4; ++j) {
            a[c][j] /= d;
            inv[c][j] /= d;
        }
        // Rows above the pivot are cleared as well as those below, so no back substitution is
        // needed.
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            // Also copied first: a[r][c] becomes 0 at j == c while later columns still need its
            // old value.
            const double f = a[r][c];
            for (int j = 0; j < 4; ++j) {
                a[r][j] -= f * a[c][j];
                inv[r][j] -= f * inv[c][j];
            }
        }
    }
    return true;
}

// The tolerance is absolute near zero and relative for large entries: with tol 1e-6, a reference
// of 0 allows 1e-6 and one of 99 allows 1e-4.
void ExpectNear(const D3DXMATRIX& m, const M4& ref, double tol, const char* what)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(m.m[i][j], ref[i][j], tol * (1 + std::fabs(ref[i][j])))
                << what << " [" << i << "][" << j << "]";
}

// The matrix whose rows are the images of the unit vectors under `rotate`.
template <class F>
M4 MatrixOf(F rotate)
{
    // A row vector with a single 1 picks out one row of the matrix, so the image of unit vector i
    // is row i. The fourth row and column stay those of the identity, as a rotation moves no
    // origin.
    M4 r{};
    for (int i = 0; i < 3; ++i) {
        V3 e{0, 0, 0};
        e[i] = 1;
        const V3 img = rotate(e);
        for (int j = 0; j < 3; ++j) r[i][j] = img[j];
    }
    r[3][3] = 1;
    return r;
}

// The product a b with w last: x times y gives z. Used as q v q*, the right factor turns first,
// the reverse of D3DXQuaternionMultiply's order.
Q Hamilton(const Q& a, const Q& b)
{
    return {
        a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
        a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// Rotates v by a unit quaternion: q v q*.
V3 QRotate(const Q& q, const V3& v)
{
    // v goes in with w = 0. The conjugate stands for the inverse only at unit length; a longer q
    // would also scale v by its squared length.
    const Q r = Hamilton(Hamilton(q, {v[0], v[1], v[2], 0}), {-q[0], -q[1], -q[2], q[3]});
    return {r[0], r[1], r[2]};
}

// Half the angle is used because q v q* applies q twice. A quarter turn about z is (0, 0, 0.7071,
// 0.7071).
Q AxisAngle(const V3& axis, double angle)
{
    const V3 k = Normal(axis);
    const double s = std::sin(angle / 2);
    return {k[0] * s, k[1] * s, k[2] * s, std::cos(angle / 2)};
}

// Narrows a reference quaternion to D3DX's floats; both keep the order x, y, z, w.
D3DXQUATERNION F(const Q& q)
{
    return D3DXQUATERNION(static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]),
                          static_cast<float>(q[3]));
}

// Same rotation (q and -q are one rotation).
void ExpectSameRotation(const D3DXQUATERNION& q, const Q& ref, const char* what)
{
    // For unit quaternions the dot product is the cosine of half the angle between the rotations,
    // and the absolute value drops the sign. The cosine is flat near 1, so 1e-5 still lets through
    // about 0.009 radians.
    const double d = q.x * ref[0] + q.y * ref[1] + q.z * ref[2] + q.w * ref[3];
    EXPECT_NEAR(std::fabs(d), 1.0, 1e-5) << what << ": " << q.x << " " << q.y << " " << q.z << " " << q.w;
}

// The axis may have any length but zero, and the angle is in radians.
struct AxisCase {
    V3 axis;
    double angle;
};
const AxisCase kAxes[] = {
    {{1, 0, 0}, 0.3}, {{0, 1, 0}, -1.2}, {{0, 0, 1}, 2.5}, {{1, 2, 3}, 0.77}, {{-0.5, 0.25, 1}, kPi * 0.9},
};

TEST(D3DXMathTest, RotationsMatchRodrigues)
{
    for (const auto& c : kAxes) {
        // Only the reference gets the unit axis. D3DX is given the raw one, so the test also shows
        // that it normalises.
        const V3 k = Normal(c.axis);
        const M4 ref = MatrixOf([&](const V3& v) { return Rodrigues(k, c.angle, v); });
        D3DXMATRIX m;
        const D3DXVECTOR3 axis(static_cast<float>(c.axis[0]), static_cast<float>(c.axis[1]),
                               static_cast<float>(c.axis[2]));
        D3DXMatrixRotationAxis(&m, &axis, static_cast<float>(c.angle));
        ExpectNear(m, ref, 1e-6, "RotationAxis");
        D3DXQUATERNION q;
        D3DXQuaternionRotationAxis(&q, &axis, static_cast<float>(c.angle));
        // Overwrites m, so the conversion back below starts from the matrix made by the
        // quaternion.
        D3DXMatrixRotationQuaternion(&m, &q);
        ExpectNear(m, ref, 1e-6, "RotationQuaternion");
        D3DXQUATERNION back;
        D3DXQuaternionRotationMatrix(&back, &m);
        ExpectSameRotation(back, AxisAngle(c.axis, c.angle), "QuaternionRotationMatrix");
    }
    // The reference takes this same float, so rounding 0.6 adds no difference between the two
    // sides.
    const float a = 0.6f;
    // Pairs a single-axis function with the axis it should turn about.
    struct Basis {
        D3DXMATRIX* (*fn)(D3DXMATRIX*, float);
        V3 axis;
    };
    for (const Basis& b : {Basis{D3DXMatrixRotationX, {1, 0, 0}}, Basis{D3DXMatrixRotationY, {0, 1, 0}},
                           Basis{D3DXMatrixRotationZ, {0, 0, 1}}}) {
        D3DXMATRIX m;
        b.fn(&m, a);
        ExpectNear(m, MatrixOf([&](const V3& v) { return Rodrigues(b.axis, a, v); }), 1e-6, "RotationX/Y/Z");
    }
}

TEST(D3DXMathTest, YawPitchRollIsRollThenPitchThenYaw)
{
    // Each row is yaw, pitch, roll, in the order D3DX takes them: about y, x and z.
    const double angles[][3] = {{0.4, -0.3, 1.1}, {-2.0, 0.9, 0.2}, {3.0, 1.5, -2.5}};
    for (const auto& a : angles) {
        // The innermost call acts first, so v is rolled about z, then pitched about x, then yawed
        // about y.
        const M4 ref = MatrixOf([&](const V3& v) {
            return Rodrigues({0, 1, 0}, a[0], Rodrigues({1, 0, 0}, a[1], Rodrigues({0, 0, 1}, a[2], v)));
        });
        D3DXMATRIX m;
        D3DXMatrixRotationYawPitchRoll(&m, static_cast<float>(a[0]), static_cast<float>(a[1]),
                                       static_cast<float>(a[2]));
        ExpectNear(m, ref, 1e-6, "MatrixRotationYawPitchRoll");
        D3DXQUATERNION q;
        D3DXQuaternionRotationYawPitchRoll(&q, static_cast<float>(a[0]), static_cast<float>(a[1]),
                                           static_cast<float>(a[2]));
        // Comparing the quaternion through its matrix makes its sign irrelevant, as q and -q give
        // the same matrix.
        D3DXMatrixRotationQuaternion(&m, &q);
        ExpectNear(m, ref, 1e-6, "QuaternionRotationYawPitchRoll");
    }
}

TEST(D3DXMathTest, MultiplyAppliesTheFirstArgumentFirst)
{
    D3DXMATRIX t, r, tr;
    D3DXMatrixTranslation(&t, 5, 0, 0);
    D3DXMatrixRotationZ(&r, static_cast<float>(kPi / 2));
    D3DXMatrixMultiply(&tr, &t, &r);
    const V4 p = RowTimes({1, 0, 0, 1}, tr);  // (1,0,0) + 5 x, then a quarter turn: (0, 6, 0)
    EXPECT_NEAR(p[0], 0.0, 1e-5);
    EXPECT_NEAR(p[1], 6.0, 1e-5);
    // Writing results straight into t would overwrite entries that later sums still read, so this
    // holds only if the product is worked out before it is stored.
    D3DXMatrixMultiply(&t, &t, &r);  // the output may be an input
    ExpectNear(t, ToDouble(tr), 1e-7, "aliased multiply");

    const D3DXQUATERNION q1 = F(AxisAngle({0, 0, 1}, kPi / 2)), q2 = F(AxisAngle({1, 0, 0}, kPi / 2));
    D3DXQUATERNION q;
    D3DXQuaternionMultiply(&q, &q1, &q2);
    const V3 v = QRotate({q.x, q.y, q.z, q.w}, {1, 0, 0});  // x -> y (about z), then y -> z (about x)
    EXPECT_NEAR(v[0], 0.0, 1e-6);
    EXPECT_NEAR(v[1], 0.0, 1e-6);
    EXPECT_NEAR(v[2], 1.0, 1e-6);
    // Runs the 25 ordered pairs, so swapped factors cannot pass by picking two turns about one
    // axis, where the order does not matter.
    for (const auto& a : kAxes)
        for (const auto& b : kAxes) {
            const Q qa = AxisAngle(a.axis, a.angle), qb = AxisAngle(b.axis, b.angle);
            const D3DXQUATERNION fa = F(qa), fb = F(qb);
            D3DXQuaternionMultiply(&q, &fa, &fb);
            const V3 probe{0.3, -0.7, 0.64};
            const V3 got = QRotate({q.x, q.y, q.z, q.w}, probe);
            // Turning by qa and then qb must equal the single turn by the product, which in
            // Hamilton's order would be qb qa.
            const V3 want = QRotate(qb, QRotate(qa, probe));
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-5);
        }
}

TEST(D3DXMathTest, SlerpFollowsTheShorterArc)
{
    struct Case {
        AxisCase from, to;
        double t;
    };
    // The first case is easy to follow: a quarter of the way from 0 to 1.6 about y is a turn of
    // 0.4. The third has a dot product of about -0.08, so it takes the negated, shorter way.
    const Case cases[] = {
        {{{0, 1, 0}, 0.0}, {{0, 1, 0}, 1.6}, 0.25},
        {{{1, 0, 0}, 0.5}, {{0, 0, 1}, 2.0}, 0.5},
        {{{1, 1, 0}, -0.8}, {{0, 1, 1}, 2.9}, 0.9},
        {{{0, 0, 1}, 0.1}, {{0, 0, 1}, 0.1000001}, 0.3},  // nearly equal: no division by a tiny sine
    };
    for (const auto& c : cases) {
        Q q1 = AxisAngle(c.from.axis, c.from.angle), q2 = AxisAngle(c.to.axis, c.to.angle);
        // Reference: q1 (q1^-1 q2)^t, with q2 negated when that is the shorter way.
        if (q1[0] * q2[0] + q1[1] * q2[1] + q1[2] * q2[2] + q1[3] * q2[3] < 0) q2 = {-q2[0], -q2[1], -q2[2], -q2[3]};
        // The turn that leads from q1 to q2. Its w equals their dot product, which is not negative
        // after the step above, so the half angle is at most a quarter turn.
        const Q rel = Hamilton({-q1[0], -q1[1], -q1[2], q1[3]}, q2);
        // Rounding can push w just past 1, and acos would then return NaN.
        const double half = std::acos(std::min(1.0, std::max(-1.0, rel[3])));
        const double s = std::sin(half);
        Q relT{0, 0, 0, 1};
        // With almost no turn between the ends, relT stays the identity and nothing is divided by
        // a sine near zero.
        if (s > 1e-12) {
            // Raising to the power t keeps the axis and scales the angle. In the first case half
            // is 0.8, so f is sin 0.2 / sin 0.8, about 0.277, and relT is a turn of 0.4.
            const double f = std::sin(half * c.t) / s;
            relT = {rel[0] * f, rel[1] * f, rel[2] * f, std::cos(half * c.t)};
        }
        const Q ref = Hamilton(q1, relT);
        // Built again from the case without the negation, so the function under test has to find
        // the shorter arc itself.
        const D3DXQUATERNION a = F(AxisAngle(c.from.axis, c.from.angle)), b = F(AxisAngle(c.to.axis, c.to.angle));
        D3DXQUATERNION q;
        D3DXQuaternionSlerp(&q, &a, &b, static_cast<float>(c.t));
        ExpectSameRotation(q, ref, "slerp");
        EXPECT_NEAR(D3DXQuaternionLength(&q), 1.0, 1e-5);
    }
    // The ends are the inputs.
    const D3DXQUATERNION a = F(AxisAngle({1, 0, 0}, 0.5)), b = F(AxisAngle({0, 1, 0}, 1.0));
    D3DXQUATERNION q;
    D3DXQuaternionSlerp(&q, &a, &b, 0.0f);
    ExpectSameRotation(q, {a.x, a.y, a.z, a.w}, "t = 0");
    D3DXQuaternionSlerp(&q, &a, &b, 1.0f);
    ExpectSameRotation(q, {b.x, b.y, b.z, b.w}, "t = 1");
}

TEST(D3DXMathTest, InversesMatchGaussJordan)
{
    // Written row by row: a scale with a translation, a matrix whose last column is not 0, 0, 0,
    // 1, a general affine one, and a permutation with zeros on the diagonal. The second would
    // expose a shortcut meant for affine matrices.
    const D3DXMATRIX cases[] = {
        D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1),
        D3DXMATRIX(1, 2, 3, 4, 0, 1, 4, 2, 5, 6, 0, 1, 1, 0, 2, 7),
        D3DXMATRIX(0.2f, -1.5f, 3.25f, 0, 4, 0.5f, -2, 0, 1, 1, 1, 0, -7, 2, 0.5f, 1),
        D3DXMATRIX(0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1),
    };
    for (const auto& m : cases) {
        M4 ref;
        ASSERT_TRUE(GaussJordanInverse(ToDouble(m), ref));
        D3DXMATRIX inv;
        float det = 0;
        // Success returns the output pointer; failure, further down, returns null.
        ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &m), &inv);
        ExpectNear(inv, ref, 1e-5, "inverse");
        // This compares two D3DX functions with each other; the elimination gives no determinant
        // to check against.
        EXPECT_NEAR(det, D3DXMatrixDeterminant(&m), 1e-4);
    }
    // The second row is twice the first, so the determinant is 0.
    const D3DXMATRIX singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 3, 1, 4, 1);
    D3DXMATRIX out = singular;
    // Starts away from 0, so the check below shows that the failed call wrote the determinant.
    float det = 5;
    EXPECT_EQ(D3DXMatrixInverse(&out, &det, &singular), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_TRUE(out == singular) << "a failed inverse leaves the output alone";
}

TEST(D3DXMathTest, LookAtIsTheInverseOfTheCameraPlacement)
{
    struct Case {
        V3 eye, at, up;
    };
    // The ups are not perpendicular to the view, except in the first case, and the last is not
    // unit length. None is parallel to it, which would leave no x axis.
    const Case cases[] = {
        {{0, 0, -10}, {0, 0, 0}, {0, 1, 0}},
        {{3, 4, 5}, {-1, 0.5, 2}, {0, 1, 0}},
        {{100, -20, 7}, {0, 0, 0}, {0.2, 1, -0.1}},
    };
    for (const auto& c : cases) {
        for (bool rightHanded : {false, true}) {
            // The camera's axes in the world: z towards the target (away from it
            // in a right-handed view), x = up x z, y = z x x.
            V3 z = Normal({c.at[0] - c.eye[0], c.at[1] - c.eye[1], c.at[2] - c.eye[2]});
            if (rightHanded) z = {-z[0], -z[1], -z[2]};
            // x has to be normalised because up may slant or have another length; y does not,
            // being the product of two perpendicular unit vectors.
            const V3 x = Normal(Cross(c.up, z));
            const V3 y = Cross(z, x);
            // Takes camera space to the world: the rows are the camera's axes and then its
            // position. Its inverse therefore sends the eye to the origin.
            const M4 world{{{x[0], x[1], x[2], 0},
                            {y[0], y[1], y[2], 0},
                            {z[0], z[1], z[2], 0},
                            {c.eye[0], c.eye[1], c.eye[2], 1}}};
            M4 ref;
            ASSERT_TRUE(GaussJordanInverse(world, ref));
            const D3DXVECTOR3 eye(static_cast<float>(c.eye[0]), static_cast<float>(c.eye[1]),
                                  static_cast<float>(c.eye[2]));
            const D3DXVECTOR3 at(static_cast<float>(c.at[0]), static_cast<float>(c.at[1]), static_cast<float>(c.at[2]));
            const D3DXVECTOR3 up(static_cast<float>(c.up[0]), static_cast<float>(c.up[1]), static_cast<float>(c.up[2]));
            D3DXMATRIX m;
            if (rightHanded) {
                D3DXMatrixLookAtRH(&m, &eye, &at, &up);
            } else {
                D3DXMatrixLookAtLH(&m, &eye, &at, &up);
            }
            ExpectNear(m, ref, 1e-5, rightHanded ? "LookAtRH" : "LookAtLH");
            // The target lies on the view axis: +z left-handed, -z right-handed.
            const V4 t = RowTimes({c.at[0], c.at[1], c.at[2], 1}, m);
            const double dist = std::sqrt(Dot({c.at[0] - c.eye[0], c.at[1] - c.eye[1], c.at[2] - c.eye[2]},
                                              {c.at[0] - c.eye[0], c.at[1] - c.eye[1], c.at[2] - c.eye[2]}));
            // In the first case the eye is 10 from the target, so z is 10 left-handed and -10
            // right-handed. The tolerance grows with the distance.
            EXPECT_NEAR(t[2], rightHanded ? -dist : dist, 1e-4 * dist);
        }
    }
}

// Where a projection sends a view-space point, after the divide by w.
V3 Project(const D3DXMATRIX& m, const V3& p)
{
    // w must not be 0, so a perspective point may not lie in the camera's own plane. Orthographic
    // matrices leave w at 1.
    const V4 r = RowTimes({p[0], p[1], p[2], 1}, m);
    return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
}

void ExpectPoint(const V3& got, const V3& want, const char* what)
{
    // A fixed tolerance is enough, since the expected coordinates lie between -1 and 1.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << what << " component " << i;
}

TEST(D3DXMathTest, ProjectionsSendTheFrustumCornersToTheUnitCube)
{
    struct Case {
        double fovy, aspect, zn, zf;
    };
    const Case cases[] = {{kPi / 4, 4.0 / 3, 1, 1000}, {kPi / 3, 16.0 / 9, 0.5, 50}, {1.2, 1.0, 10, 20000}};
    for (const auto& c : cases) {
        // The size of the near plane, so that the field-of-view and width-and-height functions
        // describe one frustum. For 1.2 radians, aspect 1 and near plane 10, both are 20 tan 0.6,
        // about 13.68.
        const double h = 2 * c.zn * std::tan(c.fovy / 2), w = h * c.aspect;
        const float fovy = static_cast<float>(c.fovy), aspect = static_cast<float>(c.aspect);
        const float zn = static_cast<float>(c.zn), zf = static_cast<float>(c.zf);
        D3DXMATRIX m;
        // The odd variants are right-handed, and name is indexed by the same number.
        for (int variant = 0; variant < 4; ++variant) {
            const bool rh = variant % 2 == 1;
            const char* name[] = {"PerspectiveFovLH", "PerspectiveFovRH", "PerspectiveLH", "PerspectiveRH"};
            switch (variant) {
            case 0: D3DXMatrixPerspectiveFovLH(&m, fovy, aspect, zn, zf); break;
            case 1: D3DXMatrixPerspectiveFovRH(&m, fovy, aspect, zn, zf); break;
            case 2: D3DXMatrixPerspectiveLH(&m, static_cast<float>(w), static_cast<float>(h), zn, zf); break;
            default: D3DXMatrixPerspectiveRH(&m, static_cast<float>(w), static_cast<float>(h), zn, zf); break;
            }
            const double s = rh ? -1 : 1;  // right-handed views look down -z
            // The upper right corner of the near plane: x and y reach 1 and depth starts at 0.
            ExpectPoint(Project(m, {w / 2, h / 2, s * c.zn}), {1, 1, 0}, name[variant]);
            // The frustum widens with distance, so the left edge at the far plane is zf / zn times
            // as far out, 1000 times in the first case. Depth there is 1.
            ExpectPoint(Project(m, {-w / 2 * c.zf / c.zn, 0, s * c.zf}), {-1, 0, 1}, name[variant]);
        }
        for (bool rh : {false, true}) {
            if (rh) {
                D3DXMatrixOrthoRH(&m, static_cast<float>(w), static_cast<float>(h), zn, zf);
            } else {
                D3DXMatrixOrthoLH(&m, static_cast<float>(w), static_cast<float>(h), zn, zf);
            }
            const double s = rh ? -1 : 1;
            // An orthographic volume keeps its width and height at both planes, so no widening is
            // applied here or at the far plane.
            ExpectPoint(Project(m, {w / 2, -h / 2, s * c.zn}), {1, -1, 0}, rh ? "OrthoRH" : "OrthoLH");
            ExpectPoint(Project(m, {0, h / 2, s * c.zf}), {0, 1, 1}, rh ? "OrthoRH" : "OrthoLH");
        }
        // Left 0, right 800, bottom 600 and top 0 make y run downwards as on a screen, so (0, 0)
        // lands in the upper left corner.
        D3DXMatrixOrthoOffCenterLH(&m, 0, 800, 600, 0, zn, zf);
        ExpectPoint(Project(m, {0, 0, c.zn}), {-1, 1, 0}, "OrthoOffCenterLH");
        ExpectPoint(Project(m, {800, 600, c.zf}), {1, -1, 1}, "OrthoOffCenterLH");
    }
}

TEST(D3DXMathTest, VectorsAndPlanes)
{
    // The last column makes w differ from 1: for v it is 0.25 + 0 + 0.5 + 2 = 2.75. A missing
    // divide in TransformCoord would then show, as y is 19.75 before it and about 7.18 after.
    const D3DXMATRIX m(1, 2, 3, 0.5f, 0, 1, 4, 0, 5, 6, 0, 0.25f, 7, 8, 9, 2);
    const V3 v{0.5, -1.25, 2};
    const V4 row = RowTimes({v[0], v[1], v[2], 1}, m);
    const D3DXVECTOR3 fv(0.5f, -1.25f, 2.0f);
    D3DXVECTOR4 out4;
    D3DXVec3Transform(&out4, &fv, &m);
    EXPECT_NEAR(out4.w, row[3], 1e-5);
    const D3DXVECTOR4 in4(0.5f, -1.25f, 2.0f, 1.0f);
    D3DXVec4Transform(&out4, &in4, &m);
    EXPECT_NEAR(out4.x, row[0], 1e-5);
    EXPECT_NEAR(out4.z, row[2], 1e-5);
    D3DXVECTOR3 out3;
    D3DXVec3TransformCoord(&out3, &fv, &m);
    EXPECT_NEAR(out3.y, row[1] / row[3], 1e-5);
    D3DXVec3TransformNormal(&out3, &fv, &m);
    // With w = 0 the translation row drops out, which is how a direction is transformed: x is 0.5
    // + 10 = 10.5, without the 7.
    const V4 dir = RowTimes({v[0], v[1], v[2], 0}, m);
    EXPECT_NEAR(out3.x, dir[0], 1e-5);
    EXPECT_NEAR(out3.z, dir[2], 1e-5);

    // The length is exactly 13, and the output is the input vector itself.
    D3DXVECTOR3 n(3, 4, 12);
    D3DXVec3Normalize(&n, &n);
    EXPECT_NEAR(n.x, 3.0 / 13, 1e-7);
    D3DXVECTOR3 zero(0, 0, 0);
    D3DXVec3Normalize(&zero, &zero);
    EXPECT_EQ(zero, D3DXVECTOR3(0, 0, 0)) << "a zero vector stays zero";

    const V3 pts[][3] = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}, {-4, 0.5, 2}, {3, -3, 7}}};
    for (const auto& p : pts) {
        D3DXVECTOR3 a(static_cast<float>(p[0][0]), static_cast<float>(p[0][1]), static_cast<float>(p[0][2]));
        D3DXVECTOR3 b(static_cast<float>(p[1][0]), static_cast<float>(p[1][1]), static_cast<float>(p[1][2]));
        D3DXVECTOR3 c(static_cast<float>(p[2][0]), static_cast<float>(p[2][1]), static_cast<float>(p[2][2]));
        D3DXPLANE plane;
        D3DXPlaneFromPoints(&plane, &a, &b, &c);
        // The normal is (b - a) x (c - a), so the order of the points decides which side it faces;
        // the first triangle faces +z.
        const V3 want = Normal(Cross({p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]},
                                     {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]}));
        EXPECT_NEAR(plane.a, want[0], 1e-6);
        EXPECT_NEAR(plane.b, want[1], 1e-6);
        EXPECT_NEAR(plane.c, want[2], 1e-6);
        // The plane's d is not compared directly; it is checked by the three points lying on the
        // plane.
        for (const D3DXVECTOR3* q : {&a, &b, &c}) EXPECT_NEAR(D3DXPlaneDotCoord(&plane, q), 0.0, 1e-5);
    }
    const D3DXPLANE ground(0, 1, 0, -2);  // y = 2
    // The line falls from y = 5 to y = -1 and meets y = 2 halfway.
    const D3DXVECTOR3 from(1, 5, 1), to(1, -1, 1);
    D3DXVECTOR3 hit;
    ASSERT_NE(D3DXPlaneIntersectLine(&hit, &ground, &from, &to), nullptr);
    EXPECT_NEAR(hit.y, 2.0, 1e-6);
    // At the same height as the start, this end makes the line parallel to the plane, so there is
    // no point to return.
    const D3DXVECTOR3 flat(3, 5, 1);
    EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &ground, &from, &flat), nullptr);
}

}  // namespace
