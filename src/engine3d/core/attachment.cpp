/*
 * Supplies the default matrix and vector operations of a connector, plus a few small matrix,
 * vector and material helpers. Each default fetches the placement, the rigid form or an inverse
 * through the object's own virtual methods and then combines it with the argument. An override of
 * one of those getters therefore changes the results of the defaults built on it. The products are
 * finished before out is written, so out may be the input matrix.
 */
#include "engine3d/core/attachment.h"

#include "engine3d/core/math3d.h"

D3DXMATRIX* IAttachment::GetInverseMatrix(D3DXMATRIX* out, int index)
{
    D3DXMATRIX m;
    GetMatrix(&m, index);
    // The placement may carry scale, so the general inverse is needed; the cheaper orthonormal one
    // below suits only the rigid form.
    return InvertAffineMatrix(out, m);
}

D3DXMATRIX* IAttachment::GetInverseRigidMatrix(D3DXMATRIX* out, int index)
{
    D3DXMATRIX r;
    GetRigidMatrix(&r, index);
    return InvertOrthonormalMatrix(out, r);
}

D3DXMATRIX* IAttachment::MultiplyByRigid(D3DXMATRIX* out, const D3DXMATRIX& m, int index)
{
    D3DXMATRIX r;
    GetRigidMatrix(&r, index);
    *out = Product(m, r);
    return out;
}

D3DXMATRIX* IAttachment::MultiplyByMatrix(D3DXMATRIX* out, const D3DXMATRIX& m, int index)
{
    D3DXMATRIX a;
    GetMatrix(&a, index);
    *out = Product(m, a);
    return out;
}

D3DXVECTOR4* IAttachment::TransformDirection(D3DXVECTOR4* out, const D3DXVECTOR4& v, int index)
{
    D3DXMATRIX a;
    GetMatrix(&a, index);
    return ::TransformDirection(out, v, a);
}

D3DXVECTOR4* IAttachment::TransformVector(D3DXVECTOR4* out, const D3DXVECTOR4& v, int index)
{
    D3DXMATRIX a;
    GetMatrix(&a, index);
    // The copy lets out and v be the same vector.
    const D3DXVECTOR4 in = v;
    return D3DXVec4Transform(out, &in, &a);
}

D3DXMATRIX* IAttachment::TransformRowsByRigid(D3DXMATRIX* out, const D3DXMATRIX& m, int index)
{
    D3DXMATRIX r;
    GetRigidMatrix(&r, index);
    const D3DXMATRIX in = m;
    return TransformMatrixRows(out, r, in);
}

D3DXMATRIX* IAttachment::PreMultiplyMatrix(D3DXMATRIX* out, const D3DXMATRIX& m, int index)
{
    D3DXMATRIX a;
    GetMatrix(&a, index);
    *out = Product(a, m);
    return out;
}

D3DXMATRIX* IAttachment::MultiplyByInverseRigid(D3DXMATRIX* out, const D3DXMATRIX& m, int index)
{
    D3DXMATRIX r;
    // Asks the virtual inverse, so a class that already stores it, as the camera does, avoids a
    // second inversion.
    GetInverseRigidMatrix(&r, index);
    *out = Product(m, r);
    return out;
}

D3DXMATRIX* IAttachment::MultiplyByInverseMatrix(D3DXMATRIX* out, const D3DXMATRIX& m, int index)
{
    D3DXMATRIX a;
    GetInverseMatrix(&a, index);
    *out = Product(m, a);
    return out;
}

D3DXVECTOR4* IAttachment::InverseTransformDirection(D3DXVECTOR4* out, const D3DXVECTOR4& v, int index)
{
    D3DXMATRIX a;
    GetInverseMatrix(&a, index);
    return ::TransformDirection(out, v, a);
}

D3DXVECTOR4* IAttachment::InverseTransformVector(D3DXVECTOR4* out, const D3DXVECTOR4& v, int index)
{
    D3DXMATRIX a;
    GetInverseMatrix(&a, index);
    const D3DXVECTOR4 in = v;
    return D3DXVec4Transform(out, &in, &a);
}

D3DXMATRIX* IAttachment::PreMultiplyInverseRigid(D3DXMATRIX* out, const D3DXMATRIX& m, int index)
{
    D3DXMATRIX r;
    GetInverseRigidMatrix(&r, index);
    *out = Product(r, m);
    return out;
}

D3DXMATRIX* IAttachment::PreMultiplyInverseMatrix(D3DXMATRIX* out, const D3DXMATRIX& m, int index)
{
    D3DXMATRIX a;
    GetInverseMatrix(&a, index);
    *out = Product(a, m);
    return out;
}

D3DXMATRIX* RigidFromMatrix(D3DXMATRIX* out, const D3DXMATRIX& m)
{
    // The copy is needed when out is m itself, because out is set to the identity before the
    // translation is read.
    const D3DXMATRIX in = m;
    const D3DXVECTOR4 z(in.m[2][0], in.m[2][1], in.m[2][2], 0.0f);
    const D3DXVECTOR4 y(in.m[1][0], in.m[1][1], in.m[1][2], 0.0f);
    D3DXMatrixIdentity(out);
    MatrixFromDirection(out, z, y);
    for (int j = 0; j < 4; ++j) out->m[3][j] = in.m[3][j];
    return out;
}

D3DXVECTOR4* SetZeroVector4(D3DXVECTOR4* out)
{
    *out = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    return out;
}

D3DXQUATERNION* SetIdentityQuaternion(D3DXQUATERNION* out)
{
    *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

// Scales w as well: (2, 4, 6, 1) by 2 gives k = 0.5 and (1, 2, 3, 0.5). s must not be 0.
D3DXVECTOR4* DivideVector4(D3DXVECTOR4* out, const D3DXVECTOR4& v, float s)
{
    const float k = 1.0f / s;
    *out = D3DXVECTOR4(v.x * k, v.y * k, v.z * k, v.w * k);
    return out;
}

D3DXVECTOR4* MultiplySubtract3(D3DXVECTOR4* out, const D3DXVECTOR4& a, const D3DXVECTOR4& b, float s)
{
    *out = D3DXVECTOR4(a.x - s * b.x, a.y - s * b.y, a.z - s * b.z, a.w);
    return out;
}

D3DMATERIAL9* SetNeutralMaterial(D3DMATERIAL9* out)
{
    *out = D3DMATERIAL9{};
    out->Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    out->Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    return out;
}

// Both sides are converted before dividing, so 1280 by 720 gives about 1.78 and not the integer 1.
// The height must not be 0.
float GetAspectRatio(UINT width, UINT height) { return static_cast<float>(width) / static_cast<float>(height); }

// With radii (2, 1, 1) and centre (5, 0, 0) the unit point (1, 0, 0) goes to 1 * 2 + 5 = 7 on x,
// and the inverse brings it back. A zero radius would leave no inverse.
void SEllipsoidPair::Build(const D3DXVECTOR4& radii, const D3DXVECTOR4& centre)
{
    D3DXMatrixIdentity(&matrix);
    matrix.m[0][0] = radii.x;
    matrix.m[1][1] = radii.y;
    matrix.m[2][2] = radii.z;
    matrix.m[3][0] = centre.x;
    matrix.m[3][1] = centre.y;
    matrix.m[3][2] = centre.z;
    InvertAffineMatrix(&inverse, matrix);
}

void SEllipsoidPair::MoveBy(const D3DXMATRIX& world)
{
    D3DXMATRIX worldInverse;
    InvertOrthonormalMatrix(&worldInverse, world);
    matrix = Product(matrix, world);
    // The inverse of a product is the product of the inverses in reverse order. world must be
    // rotation and translation only, or the two matrices stop being inverses of each other.
    inverse = Product(worldInverse, inverse);
}
