// The connector interface's defaults, the camera as a connector and the small
// utilities that go with them.
#include "engine3d/core/attachment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "../device/device_fixture.h"
#include "engine3d/core/camera.h"
#include "engine3d/core/math3d.h"

namespace {

// Checks connector answers against reference values worked out separately with plain D3DX products
// and inverses. A small test connector hands out one matrix with scale and one without, and the
// inherited operations then run from tables that pair each call with its expected result. The
// camera goes through some of the same operations with its view as the reference. The remaining
// tests give small helpers hand-computed values, and the last one reads back render states
// recorded by the device. Vectors are rows throughout, so in Mul(a, b) the transform a applies
// first.
D3DXMATRIX Mul(const D3DXMATRIX& a, const D3DXMATRIX& b)
{
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, &a, &b);
    return r;
}

// The result of D3DXMatrixInverse is not looked at, so m must be invertible. Both matrices of a
// Placement are: M has determinant 2 * 0.5 * 3 = 3 and R has determinant 1.
D3DXMATRIX Inverse(const D3DXMATRIX& m)
{
    D3DXMATRIX r;
    D3DXMatrixInverse(&r, nullptr, &m);
    return r;
}

// The tolerance is absolute, 2e-4 per element, which leaves room for float rounding. EXPECT lets
// one run report all the wrong elements together, each with its row and column.
void ExpectNear(const D3DXMATRIX& got, const D3DXMATRIX& want, const std::string& what)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(got.m[i][j], want.m[i][j], 2e-4f) << what << " [" << i << "][" << j << "]";
}

void ExpectNear(const D3DXVECTOR4& got, const D3DXVECTOR4& want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 2e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 2e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 2e-4f) << what;
    EXPECT_NEAR(got.w, want.w, 2e-4f) << what;
}

// A scaled, rotated and translated placement and its rigid form, built with
// D3DX.
struct Placement {
    // M and R differ by the scale alone, so an operation that picks the wrong one of the two gives
    // a clearly different result.
    D3DXMATRIX M, R;
    Placement()
    {
        D3DXMATRIX scale, rotation, translation;
        D3DXMatrixScaling(&scale, 2.0f, 0.5f, 3.0f);
        // The squared length is 1.0004, not exactly 1. D3DXMatrixRotationAxis normalises the axis,
        // so the rotation stays rigid.
        const D3DXVECTOR3 axis(0.3f, 0.8f, -0.52f);
        D3DXMatrixRotationAxis(&rotation, &axis, 0.9f);
        D3DXMatrixTranslation(&translation, 5.0f, -2.0f, 7.5f);
        // The scale must come first, or it would stretch the rotated axes and the translation too.
        // In this order the local origin lands on (5, -2, 7.5) under both M and R.
        M = Mul(Mul(scale, rotation), translation);
        R = Mul(rotation, translation);
    }
};

// Supplies only the two primary operations.
class PrimaryOnly : public IAttachment {
    DECLARE_TYPEID()

public:
    // The placement is copied into the member, so a temporary may be passed, as the type query
    // test does.
    explicit PrimaryOnly(const Placement& p) : m_p(p) {}
    D3DXMATRIX* GetMatrix(D3DXMATRIX* out, int index) override
    {
        lastIndex = index;
        *out = m_p.M;
        return out;
    }
    D3DXMATRIX* GetRigidMatrix(D3DXMATRIX* out, int index) override
    {
        lastIndex = index;
        *out = m_p.R;
        return out;
    }
    // Index last received by either primary operation. It starts at -1, which none of the table
    // calls pass, so -1 means that neither operation was reached.
    int lastIndex = -1;

private:
    Placement m_p;
};
IMPLEMENT_TYPEID(PrimaryOnly)

TEST(Attachment, TwoPrimaryOperationsAnswerAllTwenty)
{
    const Placement p;
    PrimaryOnly a(p);
    D3DXMATRIX m;
    // With a rotation and a translation of its own, m does not commute with the placement, so a
    // product taken in the wrong order fails.
    D3DXMatrixRotationYawPitchRoll(&m, 0.4f, -0.2f, 1.1f);
    m.m[3][0] = 1.0f;
    m.m[3][1] = 2.0f;
    m.m[3][2] = -3.0f;
    // The w of 0.75 tells points from directions. A full transform by M adds 0.75 of the
    // translation, (3.75, -1.5, 5.625), while a direction gets none of it and keeps 0.75 as its w.
    const D3DXVECTOR4 v(1.5f, -2.0f, 0.25f, 0.75f);
    const D3DXMATRIX Mi = Inverse(p.M), Ri = Inverse(p.R);
    auto vec = [](const D3DXVECTOR4& x, const D3DXMATRIX& t) {
        D3DXVECTOR4 r;
        D3DXVec4Transform(&r, &x, &t);
        return r;
    };
    // Setting w to 0 for the product drops the translation row. The caller's w is put back
    // afterwards because the direction operations are expected to pass it through.
    auto dir = [&](const D3DXVECTOR4& x, const D3DXMATRIX& t) {
        D3DXVECTOR4 r = vec(D3DXVECTOR4(x.x, x.y, x.z, 0.0f), t);
        r.w = x.w;
        return r;
    };
    // Each row of m is turned as a direction. This differs from Mul(m, p.R) in the last row only:
    // that row has w = 1, so the full product would add (5, -2, 7.5) to it, while here it is only
    // rotated.
    D3DXMATRIX rowsByR;
    for (int i = 0; i < 4; ++i) {
        const D3DXVECTOR4 row = dir(D3DXVECTOR4(m.m[i][0], m.m[i][1], m.m[i][2], m.m[i][3]), p.R);
        rowsByR.m[i][0] = row.x;
        rowsByR.m[i][1] = row.y;
        rowsByR.m[i][2] = row.z;
        rowsByR.m[i][3] = row.w;
    }

    using MatrixOp = std::function<D3DXMATRIX*(D3DXMATRIX*)>;
    // The lambdas hold a and m by reference and must run while both are in scope. The expected
    // matrices are copies taken when the table is built.
    const struct {
        const char* name;
        MatrixOp op;
        D3DXMATRIX want;
    } matrices[] = {
        {"GetConnectorMatrix", [&](D3DXMATRIX* o) { return a.GetConnectorMatrix(o, 3); }, p.M},
        {"GetConnectorInverse", [&](D3DXMATRIX* o) { return a.GetConnectorInverse(o, 3); }, Mi},
        {"TransformConnectorMatrix", [&](D3DXMATRIX* o) { return a.TransformConnectorMatrix(o, m, 3); }, Mul(m, p.M)},
        {"GetMatrix", [&](D3DXMATRIX* o) { return a.GetMatrix(o, 3); }, p.M},
        {"GetRigidMatrix", [&](D3DXMATRIX* o) { return a.GetRigidMatrix(o, 3); }, p.R},
        {"GetInverseMatrix", [&](D3DXMATRIX* o) { return a.GetInverseMatrix(o, 3); }, Mi},
        {"GetInverseRigidMatrix", [&](D3DXMATRIX* o) { return a.GetInverseRigidMatrix(o, 3); }, Ri},
        {"MultiplyByRigid", [&](D3DXMATRIX* o) { return a.MultiplyByRigid(o, m, 3); }, Mul(m, p.R)},
        {"MultiplyByMatrix", [&](D3DXMATRIX* o) { return a.MultiplyByMatrix(o, m, 3); }, Mul(m, p.M)},
        {"TransformRowsByRigid", [&](D3DXMATRIX* o) { return a.TransformRowsByRigid(o, m, 3); }, rowsByR},
        {"PreMultiplyMatrix", [&](D3DXMATRIX* o) { return a.PreMultiplyMatrix(o, m, 3); }, Mul(p.M, m)},
        {"MultiplyByInverseRigid", [&](D3DXMATRIX* o) { return a.MultiplyByInverseRigid(o, m, 3); }, Mul(m, Ri)},
        {"MultiplyByInverseMatrix", [&](D3DXMATRIX* o) { return a.MultiplyByInverseMatrix(o, m, 3); }, Mul(m, Mi)},
        {"PreMultiplyInverseRigid", [&](D3DXMATRIX* o) { return a.PreMultiplyInverseRigid(o, m, 3); }, Mul(Ri, m)},
        {"PreMultiplyInverseMatrix", [&](D3DXMATRIX* o) { return a.PreMultiplyInverseMatrix(o, m, 3); }, Mul(Mi, m)},
    };
    for (const auto& c : matrices) {
        D3DXMATRIX out;
        // Without this reset, the 3 left by the previous case would satisfy the index check even
        // if this operation never reached a primary one.
        a.lastIndex = -1;
        EXPECT_EQ(c.op(&out), &out) << c.name;
        ExpectNear(out, c.want, c.name);
        EXPECT_EQ(a.lastIndex, 3) << c.name << " passes its index on";
    }

    using VectorOp = std::function<D3DXVECTOR4*(D3DXVECTOR4*)>;
    const struct {
        const char* name;
        VectorOp op;
        D3DXVECTOR4 want;
    } vectors[] = {
        {"TransformConnectorVector", [&](D3DXVECTOR4* o) { return a.TransformConnectorVector(o, v, 1); }, vec(v, p.M)},
        {"TransformDirection", [&](D3DXVECTOR4* o) { return a.TransformDirection(o, v, 1); }, dir(v, p.M)},
        {"TransformVector", [&](D3DXVECTOR4* o) { return a.TransformVector(o, v, 1); }, vec(v, p.M)},
        {"InverseTransformDirection", [&](D3DXVECTOR4* o) { return a.InverseTransformDirection(o, v, 1); }, dir(v, Mi)},
        {"InverseTransformVector", [&](D3DXVECTOR4* o) { return a.InverseTransformVector(o, v, 1); }, vec(v, Mi)},
    };
    for (const auto& c : vectors) {
        D3DXVECTOR4 out;
        EXPECT_EQ(c.op(&out), &out) << c.name;
        ExpectNear(out, c.want, c.name);
    }
}

// Inverting the identity must give the identity, so m comes back with its rotation and its x
// translation of 9 intact.
TEST(Attachment, AnIdentityConnectorLeavesMatricesAsTheyAre)
{
    Placement identity;
    D3DXMatrixIdentity(&identity.M);
    D3DXMatrixIdentity(&identity.R);
    PrimaryOnly a(identity);
    D3DXMATRIX m, out;
    D3DXMatrixRotationZ(&m, 0.7f);
    m.m[3][0] = 9.0f;
    a.MultiplyByInverseMatrix(&out, m, 0);
    ExpectNear(out, m, "m times the inverse of the identity");
}

// The queries go through the ITypeID base. The matching number yields the address of the object
// itself, and a foreign number yields null and false.
TEST(Attachment, TypeQueriesAnswerOnlyTheClassOwnNumber)
{
    PrimaryOnly a{Placement()};
    CCamera camera;
    ITypeID& typed = a;
    EXPECT_EQ(typed.QueryType(PrimaryOnly::GetClassTypeID()), &a);
    EXPECT_EQ(typed.QueryType(CCamera::GetClassTypeID()), nullptr);
    EXPECT_FALSE(typed.IsKindOf(CCamera::GetClassTypeID()));
}

TEST(Attachment, ACameraHangsThingsAtItsEyeAndItsViewIsTheInverse)
{
    CCamera camera;
    camera.SetEyeAndTarget(D3DXVECTOR4(10, 20, 30, 1), D3DXVECTOR4(10, 20, 0, 1));
    D3DXVECTOR4 eye;
    // With w = 1 the zero vector picks out the translation row of the camera's matrix, which is
    // the eye. The index of 5 makes no difference to the expected answer.
    camera.TransformVector(&eye, D3DXVECTOR4(0, 0, 0, 1), 5);
    ExpectNear(eye, D3DXVECTOR4(10, 20, 30, 1), "the connector's origin is the eye");
    // The camera looks along its negative z axis.
    D3DXVECTOR4 ahead;
    camera.TransformDirection(&ahead, D3DXVECTOR4(0, 0, -1, 0), 0);
    ExpectNear(ahead, D3DXVECTOR4(0, 0, -1, 0), "looking ahead");
    D3DXMATRIX inverse, rigidInverse, placement;
    ExpectNear(*camera.GetInverseMatrix(&inverse, 0), camera.GetView(), "M^-1 is the view");
    ExpectNear(*camera.GetInverseRigidMatrix(&rigidInverse, 0), camera.GetView(), "R^-1 is the view");
    ExpectNear(*camera.GetRigidMatrix(&placement, 0), Inverse(camera.GetView()), "R is the placement");
}

TEST(AttachmentUtilities, SmallVectorAndMaterialHelpers)
{
    // Is-zero looks at x, y and z below 1e-6 only.
    EXPECT_TRUE(IsNearZeroVector(D3DXVECTOR4(9e-7f, -9e-7f, 0.0f, 5.0f)));
    EXPECT_FALSE(IsNearZeroVector(D3DXVECTOR4(0.0f, 2e-6f, 0.0f, 0.0f)));
    D3DXVECTOR4 v;
    // Worked through: x = 1 - 1 * 2 = -1, y = 2 - 1 * 2 = 0, z = 3 - 2 * 2 = -1. The 100 in b's w
    // would show at once if w were included.
    ExpectNear(*MultiplySubtract3(&v, D3DXVECTOR4(1, 2, 3, 4), D3DXVECTOR4(1, 1, 2, 100), 2.0f),
               D3DXVECTOR4(-1, 0, -1, 4), "multiply-subtract keeps w of a");
    ExpectNear(*DivideVector4(&v, D3DXVECTOR4(2, 4, -8, 1), 4.0f), D3DXVECTOR4(0.5f, 1, -2, 0.25f), "divide");
    ExpectNear(*SetZeroVector4(&v), D3DXVECTOR4(0, 0, 0, 0), "zero");
    D3DXQUATERNION q;
    SetIdentityQuaternion(&q);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x + q.y + q.z, 0.0f);
    EXPECT_FLOAT_EQ(GetAspectRatio(800, 600), 4.0f / 3.0f);

    D3DMATERIAL9 material;
    // Bytes of 0x7F make each float about 3.4e38, neither 0 nor 1, so a field that
    // SetNeutralMaterial leaves unset fails the comparison.
    std::memset(&material, 0x7F, sizeof material);
    SetNeutralMaterial(&material);
    const float want[17] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Reads the structure as 17 floats in declaration order: diffuse and ambient, expected to be
    // 1, then specular, emissive and power, expected to be 0.
    const float* got = &material.Diffuse.r;
    for (int i = 0; i < 17; ++i) EXPECT_EQ(got[i], want[i]) << i;
}

// MoveBy has to update both matrices of the pair. If only the forward one followed the world
// matrix, the pole would still land correctly but would not come back to unitX.
TEST(AttachmentUtilities, AnEllipsoidPairMovedByAWorldMatrixStaysInverse)
{
    SEllipsoidPair pair;
    pair.Build(D3DXVECTOR4(2, 3, 4, 0), D3DXVECTOR4(1, -1, 5, 1));
    D3DXMATRIX world;
    D3DXMatrixRotationY(&world, 0.6f);
    world.m[3][0] = 100.0f;
    world.m[3][2] = -50.0f;
    pair.MoveBy(world);
    // The unit sphere's x pole goes to the centre plus rx, then into the world.
    D3DXVECTOR4 pole, back, want;
    // The radius 2 along x and the centre (1, -1, 5) put the pole at (1 + 2, -1, 5) before the
    // world matrix applies.
    const D3DXVECTOR4 unitX(1, 0, 0, 1), local(3, -1, 5, 1);
    D3DXVec4Transform(&pole, &unitX, &pair.matrix);
    D3DXVec4Transform(&want, &local, &world);
    ExpectNear(pole, want, "pole in the world");
    D3DXVec4Transform(&back, &pole, &pair.inverse);
    ExpectNear(back, unitX, "the inverse takes it back");
}

// The upper 3x3 block is all zero, so its determinant is 0. The call must still return its output
// pointer and leave 1 in the corner; the other elements are not checked.
TEST(AttachmentUtilities, TheAffineInverseOfASingularMatrixDoesNotTrap)
{
    D3DXMATRIX singular;
    std::memset(&singular, 0, sizeof singular);
    singular.m[3][3] = 1.0f;
    D3DXMATRIX out;
    EXPECT_EQ(InvertAffineMatrix(&out, singular), &out);
    EXPECT_EQ(out.m[3][3], 1.0f);
}

class MaterialStateTest : public enginetest::DeviceFixture {};

// The power goes from 8 to 0 so that both outcomes are seen, in order. Each SetMaterial call is
// expected to send the state once, which gives exactly two entries.
TEST_F(MaterialStateTest, SpecularLightingIsOnExactlyWhenThePowerIsNonZero)
{
    D3DMATERIAL9 material;
    SetNeutralMaterial(&material);
    material.Power = 8.0f;
    device_.SetMaterial(material);
    material.Power = 0.0f;
    device_.SetMaterial(material);
    const std::vector<DWORD> sent = enginetest::RenderStates(Device(), D3DRS_SPECULARENABLE);
    // ASSERT stops the test here if the count is wrong, before sent[0] and sent[1] are read.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], static_cast<DWORD>(TRUE));
    EXPECT_EQ(sent[1], static_cast<DWORD>(FALSE));
}

}  // namespace
