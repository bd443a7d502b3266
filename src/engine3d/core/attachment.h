// The connector interface of the engine: anything other 3D things hang from
// (model frames, cameras, cloth pieces, the ground under a character) answers
// it. A connector is asked for an index and answers 4 x 4 matrices in the
// row-vector convention (a point p goes to p M; in a product "a b" a is
// applied first).
//
// Two operations are primary: GetMatrix, the full placement M of the
// connector, and GetRigidMatrix, its rotation-and-translation form R without
// scale. Every other operation has a default computed from these two through
// the object's own virtual GetMatrix and GetRigidMatrix, so a class that
// supplies only those answers all twenty. A class that already holds M, R or
// an inverse may override any of them.
#pragma once

#include "d3d9/d3dx9.h"
#include "engine3d/core/typeid.h"

namespace vsg {

// What effect parts follow: the four connector operations.
class IConnector {
public:
    // M.
    virtual D3DXMATRIX* GetConnectorMatrix(D3DXMATRIX* out, int index) = 0;
    // M^-1.
    virtual D3DXMATRIX* GetConnectorInverse(D3DXMATRIX* out, int index) = 0;
    // v M (four components).
    virtual D3DXVECTOR4* TransformConnectorVector(D3DXVECTOR4* out, const D3DXVECTOR4& v, int index) = 0;
    // m M.
    virtual D3DXMATRIX* TransformConnectorMatrix(D3DXMATRIX* out, const D3DXMATRIX& m, int index) = 0;

protected:
    ~IConnector() = default;
};

}  // namespace vsg

class IAttachment : public vsg::IConnector, public ITypeID {
public:
    D3DXMATRIX* GetConnectorMatrix(D3DXMATRIX* out, int index) override { return GetMatrix(out, index); }
    D3DXMATRIX* GetConnectorInverse(D3DXMATRIX* out, int index) override { return GetInverseMatrix(out, index); }
    D3DXVECTOR4* TransformConnectorVector(D3DXVECTOR4* out, const D3DXVECTOR4& v, int index) override
    {
        return TransformVector(out, v, index);
    }
    D3DXMATRIX* TransformConnectorMatrix(D3DXMATRIX* out, const D3DXMATRIX& m, int index) override
    {
        return MultiplyByMatrix(out, m, index);
    }

    // M and R of the connector.
    virtual D3DXMATRIX* GetMatrix(D3DXMATRIX* out, int index) = 0;
    virtual D3DXMATRIX* GetRigidMatrix(D3DXMATRIX* out, int index) = 0;

    // M^-1, the general affine inverse.
    virtual D3DXMATRIX* GetInverseMatrix(D3DXMATRIX* out, int index);
    // R^-1: the rotation transposed, the translation negated and turned.
    virtual D3DXMATRIX* GetInverseRigidMatrix(D3DXMATRIX* out, int index);
    // m R.
    virtual D3DXMATRIX* MultiplyByRigid(D3DXMATRIX* out, const D3DXMATRIX& m, int index);
    // m M.
    virtual D3DXMATRIX* MultiplyByMatrix(D3DXMATRIX* out, const D3DXMATRIX& m, int index);
    // v as a direction through M (translation ignored, w of v kept).
    virtual D3DXVECTOR4* TransformDirection(D3DXVECTOR4* out, const D3DXVECTOR4& v, int index);
    // v M, all four components.
    virtual D3DXVECTOR4* TransformVector(D3DXVECTOR4* out, const D3DXVECTOR4& v, int index);
    // Each row of m as a direction through R (w of each row kept).
    virtual D3DXMATRIX* TransformRowsByRigid(D3DXMATRIX* out, const D3DXMATRIX& m, int index);
    // M m.
    virtual D3DXMATRIX* PreMultiplyMatrix(D3DXMATRIX* out, const D3DXMATRIX& m, int index);
    // m R^-1.
    virtual D3DXMATRIX* MultiplyByInverseRigid(D3DXMATRIX* out, const D3DXMATRIX& m, int index);
    // m M^-1.
    virtual D3DXMATRIX* MultiplyByInverseMatrix(D3DXMATRIX* out, const D3DXMATRIX& m, int index);
    // v as a direction through M^-1 (w kept).
    virtual D3DXVECTOR4* InverseTransformDirection(D3DXVECTOR4* out, const D3DXVECTOR4& v, int index);
    // v M^-1.
    virtual D3DXVECTOR4* InverseTransformVector(D3DXVECTOR4* out, const D3DXVECTOR4& v, int index);
    // R^-1 m.
    virtual D3DXMATRIX* PreMultiplyInverseRigid(D3DXMATRIX* out, const D3DXMATRIX& m, int index);
    // M^-1 m.
    virtual D3DXMATRIX* PreMultiplyInverseMatrix(D3DXMATRIX* out, const D3DXMATRIX& m, int index);

protected:
    ~IAttachment() = default;
};

// The rigid form of a placement: rotation rows rebuilt by the look-rotation
// builder from its z row (row 2) and y row (row 1), which removes scale and
// shear, and its translation row.
D3DXMATRIX* RigidFromMatrix(D3DXMATRIX* out, const D3DXMATRIX& m);

// ---- Small utilities of the attachment code --------------------------------

// (0, 0, 0, 0) and the identity quaternion (0, 0, 0, 1).
D3DXVECTOR4* SetZeroVector4(D3DXVECTOR4* out);
D3DXQUATERNION* SetIdentityQuaternion(D3DXQUATERNION* out);
// Each component times 1 / s.
D3DXVECTOR4* DivideVector4(D3DXVECTOR4* out, const D3DXVECTOR4& v, float s);
// (a.x - s b.x, a.y - s b.y, a.z - s b.z, a.w): w of a kept.
D3DXVECTOR4* MultiplySubtract3(D3DXVECTOR4* out, const D3DXVECTOR4& a, const D3DXVECTOR4& b, float s);
// Diffuse and ambient (1, 1, 1, 1), specular, emissive and power 0.
D3DMATERIAL9* SetNeutralMaterial(D3DMATERIAL9* out);
// width / height.
float GetAspectRatio(UINT width, UINT height);

// A matrix that maps the unit sphere onto an ellipsoid, and its inverse.
struct SEllipsoidPair {
    D3DXMATRIX matrix;   // diag(rx, ry, rz) with the centre as translation
    D3DXMATRIX inverse;  // its affine inverse

    void Build(const D3DXVECTOR4& radii, const D3DXVECTOR4& centre);
    // Moves the pair by a world matrix: matrix = matrix W, inverse = W^-1
    // inverse with W^-1 the rigid inverse of W.
    void MoveBy(const D3DXMATRIX& world);
};
