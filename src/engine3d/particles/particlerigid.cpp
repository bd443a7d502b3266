// Rigid-body motions of particles: the orientation (the local matrix) and
// the angular velocity turned by integrators over torque lists, by vector
// sources and expressions, toward the velocity, and the world matrices the
// wrapping rows derive from it; and the torques of the rigid-body forces.
#include <cmath>
#include <cstring>

#include "engine3d/core/math3d.h"
#include "engine3d/core/noise.h"
#include "engine3d/particles/particlemodules.h"
#include "engine3d/particles/particleprogram.h"

using namespace particle_layout;

// Turns M by the rotation vector w * dt, with cosine 1/sqrt(1+e) and sine length/sqrt(1+e), so the
// angle is atan(length) and stays under a quarter turn however large the step. A length of 1 gives
// 45 degrees, not 57.3; small steps come out almost exact.
void RotateOrientation(D3DXMATRIX* M, const D3DXVECTOR4& w, float dt)
{
    const D3DXVECTOR4 q(w.x * dt, w.y * dt, w.z * dt, 0.0f);
    const float e = Dot3(q, q);
    // Written as a negated test so that NaN leaves M alone as well as zero, which has no axis to
    // divide out.
    if (!(e > 0.0f)) return;
    const float length = std::sqrt(e), f = 1.0f / std::sqrt(e + 1.0f);
    const D3DXVECTOR4 axis(q.x / length, q.y / length, q.z / length, 0.0f);
    D3DXMATRIX R;
    MatrixRotationAxisCosSin(&R, axis, f, length * f);
    // M is both source and destination, so the helper has to allow the two to be the same matrix.
    TransformRotationRowsKeepTranslation(M, R, *M);
}

namespace particle_modules {

namespace {

// The type counts are exclusive limits. An integrator keeps its torque count at byte 16 and the
// references from 20; force type 9 has its offset vector first, so its count sits at 32 and its
// references start at 36.
inline constexpr int kRigidMotionTypes = 16, kRigidForceTypes = 12;
inline constexpr DWORD kListCount = 16, kList = 20, kForceListCount = 32, kForceList = 36, kSourceSize = 20;
inline constexpr float kSmall = 1e-6f;

D3DXVECTOR4 Scaled(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    return D3DXVECTOR4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}

D3DXVECTOR4 Negated(const D3DXVECTOR4& a) { return D3DXVECTOR4(-a.x, -a.y, -a.z, -a.w); }

// The matrix C(a) with x C(a) = a x x for row vectors x.
D3DXMATRIX CrossMatrix(const D3DXVECTOR4& a)
{
    return D3DXMATRIX(0, a.z, -a.y, 0, -a.z, 0, a.x, 0, a.y, -a.x, 0, 0, 0, 0, 0, 0);
}

// Whether the module keeps a vector source at byte 32.
bool MotionSource(DWORD type) { return type == 2 || type == 3 || type == 14 || type == 15; }
// These types carry a vector source at kSecond. Check, bind and add all ask this one predicate, so
// a new sourced type has to be entered here to be handled in all three.
bool ForceSourced(DWORD type) { return (type >= 3 && type <= 6) || type == 11; }
bool Wraps(DWORD type) { return type >= 8 && type <= 12; }
bool Integrates(DWORD type) { return type == 1 || type == 13; }

// Row 6: row i of the orientation turned toward the velocity.
void TurnTowardVelocity(const CRecordAccess& r, DWORD m)
{
    const SParticleProgramView& v = r.View();
    // The byte at kOwn names the row to aim, the one at kOwn + 2 the row flipped with it in the
    // opposite case. The byte between them is not read here.
    const int i = v.Get<BYTE>(m + kOwn), k = v.Get<BYTE>(m + kOwn + 2);
    if (i > 2 || k > 2) return;
    const D3DXVECTOR4 vel = r.Vector(ATTR_VELOCITY);
    // The squared length is compared, so speeds below 0.001 count as no direction and the
    // orientation is kept.
    if (Dot3(vel, vel) < kSmall) return;
    D3DXMATRIX M = r.Matrix(ATTR_LOCAL_MATRIX);
    const D3DXVECTOR4 row = MatrixRow(M, i);
    const float lengths = Length3(vel) * Length3(row);
    if (!(lengths > 0.0f)) return;
    const float c = Dot3(vel, row) / lengths;
    // Within about 2.6 degrees the row counts as aligned; the cross product below would be too
    // short to give a steady axis.
    if (1.0f - c < 0.001f) return;
    // Nearly opposite vectors have no usable cross product either. Negating two different rows is
    // a half turn about the third, which keeps the handedness of the matrix.
    if (c + 1.0f < 0.001f) {
        SetMatrixRow(&M, i, Negated(MatrixRow(M, i)));
        SetMatrixRow(&M, k, Negated(MatrixRow(M, k)));
    } else {
        const D3DXVECTOR4 axis = Cross(row, vel);
        D3DXMATRIX R;
        // The sine is the cross product's length over the same product of lengths that gave the
        // cosine, so neither vector needs to be normalized first.
        MatrixRotationAxisCosSin(&R, UnitDirection(axis), c, Length3(axis) / lengths);
        TransformRotationRowsKeepTranslation(&M, R, M);
    }
    r.SetMatrix(ATTR_LOCAL_MATRIX, M);
}

// Row 7: the orientation built from the velocity.
void BuildFromVelocity(const CRecordAccess& r, DWORD m)
{
    const SParticleProgramView& v = r.View();
    const int i = v.Get<BYTE>(m + kOwn), j = v.Get<BYTE>(m + kOwn + 1), k = v.Get<BYTE>(m + kOwn + 2);
    if (i > 2 || j > 2 || k > 2) return;
    const D3DXVECTOR4 vel = r.Vector(ATTR_VELOCITY);
    const float c[3] = {vel.x, vel.y, vel.z};
    // With j = 1 this catches a velocity along Y, where the cross product with (0, 1, 0) vanishes.
    // The velocity is then followed by turning the existing orientation, or ignored if it is tiny
    // along j too.
    if (std::fabs(c[i]) < kSmall && std::fabs(c[k]) < kSmall) {
        if (std::fabs(c[j]) >= kSmall) TurnTowardVelocity(r, m);
        return;
    }
    D3DXMATRIX M = r.Matrix(ATTR_LOCAL_MATRIX);
    const D3DXVECTOR4 a = UnitDirection(vel);
    // With i = 2, j = 1, k = 0 and velocity (0, 0, 5), a is (0, 0, 1), b is (1, 0, 0) and row j
    // becomes (0, 1, 0), which is the unturned orientation.
    const D3DXVECTOR4 b = UnitDirection(Cross(D3DXVECTOR4(0, 1, 0, 0), a));
    SetMatrixRow(&M, i, a);
    SetMatrixRow(&M, k, b);
    SetMatrixRow(&M, j, Cross(a, b));
    r.SetMatrix(ATTR_LOCAL_MATRIX, M);
}

// The inertia in world axes: the moments along the particle's own axes.
D3DXMATRIX WorldInertia(const CRecordAccess& r)
{
    const D3DXVECTOR4 moments = r.Vector(ATTR_INERTIA);
    D3DXMATRIX scaled;
    // A row vector goes through the inverse into the particle's axes, is scaled by the moments
    // there, and is turned back by the local matrix. This holds only while the inverse matches the
    // local matrix, which is why Integrate stores both.
    ScaleMatrixColumns(&scaled, D3DXVECTOR4(moments.x, moments.y, moments.z, 1.0f),
                       r.Matrix(ATTR_INVERSE_LOCAL_MATRIX));
    D3DXMATRIX I = Product(scaled, r.Matrix(ATTR_LOCAL_MATRIX));
    // The inertia turns; it does not move.
    for (int k = 0; k < 3; ++k) I.m[k][3] = I.m[3][k] = 0.0f;
    // The corner stays 1 so that the matrix built on this one can be inverted as an affine matrix.
    I.m[3][3] = 1.0f;
    return I;
}

// Returns a + s * b, which lets Integrate build its system matrix as nested sums.
D3DXMATRIX Combine(const D3DXMATRIX& a, const D3DXMATRIX& b, float s)
{
    D3DXMATRIX r;
    MatrixMultiplyAdd(&r, a, b, s);
    return r;
}

bool Finite(const D3DXVECTOR4& x)
{
    return std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z) && std::isfinite(x.w);
}

// Integrators A (row 1) and B (row 13, with the gyroscopic term): the
// angular velocity from the torque sum, then the orientation turned by it.
void Integrate(const CRecordAccess& r, DWORD m, float dt, bool gyroscopic, int depth)
{
    const SParticleProgramView& v = r.View();
    D3DXVECTOR4 tau(0, 0, 0, 0);
    // The torques see the angular velocity from before this step, because the new one is stored
    // only after the sum is complete.
    for (DWORD k = 0, n = v.Get<DWORD>(m + kListCount); k < n; ++k)
        if (const DWORD f = v.Ref(m, kList + 4 * k, kModuleSize)) AddRigidForce(r, f, &tau, dt, depth + 1);
    D3DXVECTOR4 w = r.Vector(ATTR_ANGULAR_VELOCITY);
    const D3DXMATRIX I = WorldInertia(r), C = CrossMatrix(w);
    D3DXMATRIX A;
    D3DXVECTOR4 torque = tau;
    if (!gyroscopic) {
        // C * I - I * C is zero when the three moments are equal, and A is then the plain inertia.
        A = Combine(I, Combine(Product(C, I), Product(I, C), -1.0f), dt);
    } else {
        const D3DXVECTOR4 L = Times(w, I);
        // One implicit step for torque - w x L, linearized in the change of w: I * C(w) comes from
        // the changing momentum and -C(L) from the changing velocity. With moments (2, 2, 2) and w
        // = (0, 3, 0), L is (0, 6, 0), the two terms cancel, spin is zero and dw is tau / 2.
        A = Combine(Combine(I, Product(I, C), dt), CrossMatrix(L), -dt);
        const D3DXVECTOR4 spin = Cross(w, L);
        torque = D3DXVECTOR4(tau.x - spin.x, tau.y - spin.y, tau.z - spin.z, tau.w);
    }
    D3DXMATRIX inverse;
    InvertAffineMatrix(&inverse, A);
    const D3DXVECTOR4 dw = Times(torque, inverse);
    const D3DXVECTOR4 next(w.x + dt * dw.x, w.y + dt * dw.y, w.z + dt * dw.z, w.w + dt * dw.w);
    // A body without inertia cannot be turned by a torque.
    if (Finite(next)) w = next;
    // If the step was rejected, this stores the old velocity again and the orientation still turns
    // by it.
    r.SetVector(ATTR_ANGULAR_VELOCITY, w);
    D3DXMATRIX M = r.Matrix(ATTR_LOCAL_MATRIX);
    RotateOrientation(&M, w, dt);
    r.SetMatrix(ATTR_LOCAL_MATRIX, M);
    D3DXMATRIX back;
    // The cheap inverse relies on the rows being orthonormal. It is stored in the same step
    // because the next WorldInertia and the damping torques read the pair together.
    InvertOrthonormalMatrix(&back, M);
    r.SetMatrix(ATTR_INVERSE_LOCAL_MATRIX, back);
}

bool CheckList(const SParticleModuleCheck& c, DWORD holder, DWORD countField, DWORD listField, int depth, bool rigid)
{
    const SParticleProgramView& v = c.view;
    // Has to come first: it makes the count readable and keeps the subtraction in the next test
    // from wrapping below zero.
    if (!v.Has(holder, listField)) return false;
    const DWORD n = v.Get<DWORD>(holder + countField);
    // Dividing the remaining bytes avoids overflow in 4 * n. With size 100, holder 40 and list
    // field 20, 40 bytes remain and up to 10 references pass.
    if (n > (v.size - holder - listField) / 4) return false;
    for (DWORD k = 0; k < n; ++k) {
        const DWORD f = v.Ref(holder, listField + 4 * k, kModuleSize);
        // A null reference or one back to the holder is refused. Longer loops are ended by the
        // depth limit in the checks called below; an empty list passes.
        if (!f || f == holder) return false;
        if (rigid ? !CheckRigidForce(c, f, depth + 1) : !CheckForce(c, f, depth + 1)) return false;
    }
    return true;
}

}  // namespace

// ---- Rigid-body forces ------------------------------------------------------------

bool CheckRigidForce(const SParticleModuleCheck& c, DWORD f, int depth)
{
    const SParticleProgramView& v = c.view;
    const int* a = c.attributes;
    // The depth limit also ends chains of modules that refer back to each other, since each level
    // of nesting passes depth + 1.
    if (depth > kMaxModuleDepth || !CheckHeader(v, f, kModuleSize, kRigidForceTypes)) return false;
    const DWORD type = v.Get<DWORD>(f + kModuleType);
    if (ForceSourced(type) && (!v.Has(f, kSecond + kSourceSize) || !CheckVectorSource(c, f + kSecond, depth + 1)))
        return false;
    switch (type) {
    case 0: return v.Has(f, kOwn + 16);
    case 1:
    case 11: return v.Has(f, kOwn + 16) && Needs(a, {ATTR_LOCAL_MATRIX});
    case 2:
    case 4:
        return v.Has(f, kOwn + 16) && Needs(a, {ATTR_ANGULAR_VELOCITY, ATTR_LOCAL_MATRIX, ATTR_INVERSE_LOCAL_MATRIX});
    // The vector at kOwn needs no test of its own for these types: it lies before the source,
    // whose range was checked above.
    case 3:
    case 5: return true;
    case 6: return Needs(a, {ATTR_LOCAL_MATRIX});
    // The noise runs on the particle's time input.
    case 7: return v.Has(f, 28) && Needs(a, {ATTR_NOISE_INPUT});
    case 8: return CheckExpression(v, f);
    // The entries are translational forces, so the list is checked with CheckForce. Reaching the
    // list at byte 36 also covers the offset vector before it.
    case 9: return CheckList(c, f, kForceListCount, kForceList, depth, false);
    case 10:
        // The scaled force is embedded at kSecond rather than referenced, so its whole header has
        // to fit before it is checked in turn.
        return v.Has(f, kSecond + kModuleSize) && CheckScaleOffset(v.Get<int>(f + kOwn), c.recordSize) &&
               CheckRigidForce(c, f + kSecond, depth + 1);
    default: return false;
    }
}

// Recurses without a depth count, so it relies on CheckRigidForce having accepted the module and
// bounded its nesting.
void BindRigidForce(SParticleProgramView& v, DWORD f)
{
    const DWORD type = v.Get<DWORD>(f + kModuleType);
    v.Set<DWORD>(f + kModuleRow, type + 1);
    v.Set<DWORD>(f + kModulePrepared, 1);
    if (ForceSourced(type)) BindVectorSource(v, f + kSecond);
    if (type == 7) engine::InitNoiseVectors();
    if (type == 8) PrepareExpression(v, f);
    if (type == 9)
        for (DWORD k = 0, n = v.Get<DWORD>(f + kForceListCount); k < n; ++k)
            if (const DWORD g = v.Ref(f, kForceList + 4 * k, kModuleSize)) BindForce(v, g);
    if (type == 10) BindRigidForce(v, f + kSecond);
}

void AddRigidForce(const CRecordAccess& r, DWORD f, D3DXVECTOR4* sum, float dt, int depth)
{
    const SParticleProgramView& v = r.View();
    const DWORD type = v.Get<DWORD>(f + kModuleType);
    if (depth > kMaxModuleDepth || type >= static_cast<DWORD>(kRigidForceTypes)) return;
    const D3DXVECTOR4 K = BlockVector(v, f + kOwn);
    const D3DXVECTOR4 src =
        ForceSourced(type) ? EvaluateVectorSource(r, f + kSecond, depth + 1) : D3DXVECTOR4(0, 0, 0, 0);
    D3DXVECTOR4 add(0, 0, 0, 0);
    switch (type) {
    case 0: add = K; break;
    // The constant is given in the particle's axes and turned into world axes, in which the sum is
    // kept.
    case 1: add = Times(K, r.Matrix(ATTR_LOCAL_MATRIX)); break;
    case 2:
    case 4: {
        // Damping in the particle's own axes, weighted per axis.
        D3DXVECTOR4 u = r.Vector(ATTR_ANGULAR_VELOCITY);
        // Type 4 damps the difference from the source, pulling the spin toward it. Type 2 damps
        // the spin itself and is negated below: a weight of 2 on an axis with spin 3 gives -6
        // about that axis.
        if (type == 4) u = D3DXVECTOR4(src.x - u.x, src.y - u.y, src.z - u.z, src.w - u.w);
        add = Times(Scaled(Times(u, r.Matrix(ATTR_INVERSE_LOCAL_MATRIX)), K), r.Matrix(ATTR_LOCAL_MATRIX));
        if (type == 2) add = Negated(add);
        break;
    }
    case 3: add = src; break;
    // The source acts as a force at the fixed offset K; type 11 does the same with an offset that
    // turns with the particle.
    case 5: add = Cross(K, src); break;
    case 6: add = Times(src, r.Matrix(ATTR_LOCAL_MATRIX)); break;
    // The noise adds to the sum itself, so this returns rather than reaching the additions below.
    case 7: AddNoise(r, f, sum); return;
    case 8: add = EvaluateExpressionVector(r, f); break;
    case 9: {
        // The translational forces applied at the offset K.
        D3DXVECTOR4 F(0, 0, 0, 0);
        for (DWORD k = 0, n = v.Get<DWORD>(f + kForceListCount); k < n; ++k)
            if (const DWORD g = v.Ref(f, kForceList + 4 * k, kModuleSize)) AddForce(r, g, &F, dt, depth + 1);
        add = Cross(K, F);
        break;
    }
    case 10: {
        // The inner force gets a sum of its own, so that the scale does not touch torques already
        // gathered.
        D3DXVECTOR4 inner(0, 0, 0, 0);
        AddRigidForce(r, f + kSecond, &inner, dt, depth + 1);
        const float s = r.ScaleAt(v.Get<int>(f + kOwn));
        add = D3DXVECTOR4(inner.x * s, inner.y * s, inner.z * s, 0.0f);
        break;
    }
    case 11: add = Cross(Times(K, r.Matrix(ATTR_LOCAL_MATRIX)), src); break;
    default: return;
    }
    sum->x += add.x;
    sum->y += add.y;
    sum->z += add.z;
    sum->w += add.w;
}

// ---- Rigid-body motions ------------------------------------------------------------

bool CheckRigidMotion(const SParticleModuleCheck& c, DWORD m, int depth)
{
    const SParticleProgramView& v = c.view;
    const int* a = c.attributes;
    if (depth > kMaxModuleDepth || !CheckHeader(v, m, kModuleSize, kRigidMotionTypes)) return false;
    const DWORD type = v.Get<DWORD>(m + kModuleType);
    // Type 0 moves nothing, so it alone is accepted without an orientation.
    if (type != 0 && !Needs(a, {ATTR_LOCAL_MATRIX})) return false;
    if (MotionSource(type) && (!v.Has(m, kSecond + kSourceSize) || !CheckVectorSource(c, m + kSecond, depth + 1)))
        return false;
    auto rowIndex = [&](DWORD at) { return v.Get<BYTE>(m + at) <= 2; };
    switch (type) {
    case 0: return true;
    case 1:
    case 13:
        return Needs(a, {ATTR_INVERSE_LOCAL_MATRIX, ATTR_ANGULAR_VELOCITY, ATTR_INERTIA}) &&
               CheckList(c, m, kListCount, kList, depth, true);
    case 2:
    case 14: return CheckScaleOffset(v.Get<int>(m + kOwn), c.recordSize);
    case 3:
    case 15: return true;
    case 4: return CheckExpression(v, m);
    case 5: return CheckExpression(v, m, true);
    // The middle byte is left untested because TurnTowardVelocity does not read it; row 7 uses all
    // three.
    case 6: return v.Has(m, kOwn + 4) && Needs(a, {ATTR_VELOCITY}) && rowIndex(kOwn) && rowIndex(kOwn + 2);
    case 7:
        return v.Has(m, kOwn + 4) && Needs(a, {ATTR_VELOCITY}) && rowIndex(kOwn) && rowIndex(kOwn + 1) &&
               rowIndex(kOwn + 2);
    default: {
        // 8 to 12 wrap the rigid motion at byte 16 and write the world matrix.
        if (!Needs(a, {ATTR_WORLD_MATRIX})) return false;
        if ((type == 8 || type == 10) && !Needs(a, {ATTR_TRANSFORM})) return false;
        if ((type == 9 || type == 10) && !Needs(a, {ATTR_SOURCE})) return false;
        if ((type == 11 || type == 12) && !Needs(a, {ATTR_PIVOT})) return false;
        // The wrapped motion may itself be a wrapper; each level adds to the depth.
        return CheckRigidMotion(c, m + kOwn, depth + 1);
    }
    }
}

void BindRigidMotion(SParticleProgramView& v, DWORD m)
{
    const DWORD type = v.Get<DWORD>(m + kModuleType);
    // The stored row is the type plus one, so zero is left to mean unbound, and ApplyRigidMotion
    // skips such a module.
    v.Set<DWORD>(m + kModuleRow, type + 1);
    v.Set<DWORD>(m + kModulePrepared, 1);
    if (MotionSource(type)) BindVectorSource(v, m + kSecond);
    if (type == 4 || type == 5) PrepareExpression(v, m);
    if (Wraps(type)) BindRigidMotion(v, m + kOwn);
    if (Integrates(type))
        for (DWORD k = 0, n = v.Get<DWORD>(m + kListCount); k < n; ++k)
            if (const DWORD f = v.Ref(m, kList + 4 * k, kModuleSize)) BindRigidForce(v, f);
}

void ApplyRigidMotion(const CRecordAccess& r, DWORD m, float dt, int depth)
{
    const SParticleProgramView& v = r.View();
    const DWORD type = v.Get<DWORD>(m + kModuleType);
    if (depth > kMaxModuleDepth || !v.Get<DWORD>(m + kModuleRow) || type >= static_cast<DWORD>(kRigidMotionTypes))
        return;
    // A working copy. Cases that break have it stored at the end; cases that return have either
    // written their own results or mean to change nothing.
    D3DXMATRIX M = r.Matrix(ATTR_LOCAL_MATRIX);
    switch (type) {
    case 1:
    case 13: Integrate(r, m, dt, type == 13, depth); return;
    case 2:
    case 14: {
        const D3DXVECTOR4 s = EvaluateVectorSource(r, m + kSecond, depth + 1);
        // RotateOrientation applies dt to both types, so type 2 carries it twice. With scale 1, dt
        // 0.1 and a source of length 1, type 2 turns by about 0.01 and type 14 by about 0.1.
        const float k = r.ScaleAt(v.Get<int>(m + kOwn)) * (type == 2 ? dt : 1.0f);
        RotateOrientation(&M, D3DXVECTOR4(s.x * k, s.y * k, s.z * k, s.w * k), dt);
        break;
    }
    case 3:
    case 15: {
        const D3DXVECTOR4 s = EvaluateVectorSource(r, m + kSecond, depth + 1);
        // A source near zero has no direction to turn to, so the orientation is kept.
        if (IsNearZeroVector(s)) return;
        const D3DXVECTOR4 dir = UnitDirection(s);
        D3DXVECTOR4 K = BlockVector(v, m + kOwn);
        if (type == 15) K = Times(K, M);
        // This is a cosine only if K has unit length; K is not normalized here.
        const float c = Dot3(dir, K);
        D3DXMATRIX R;
        if (type == 3) {
            // Rounding can push c slightly past 1, and the clamp keeps the square root from
            // becoming NaN.
            MatrixRotationAxisCosSin(&R, UnitDirection(Cross(K, dir)), c, std::sqrt(std::fmax(0.0f, 1.0f - c * c)));
            // The full product turns the translation row too, unlike type 15, which keeps it.
            M = Product(M, R);
        } else {
            // Skips directions within about 1.8 degrees of K or of its opposite, where the cross
            // product gives no steady axis. It also keeps 1 - c * c positive for the root below.
            if (!(c * c < 0.999f)) return;
            MatrixRotationAxisCosSin(&R, UnitDirection(Cross(K, dir)), c, std::sqrt(1.0f - c * c));
            TransformRotationRowsKeepTranslation(&M, R, M);
        }
        break;
    }
    case 4: RotateOrientation(&M, EvaluateExpressionVector(r, m), dt); break;
    case 5: {
        const D3DXMATRIX E = EvaluateExpressionMatrix(r, m);
        // Only the three rotation rows are taken from the expression; row 3, the translation,
        // stays.
        for (int i = 0; i < 3; ++i) SetMatrixRow(&M, i, MatrixRow(E, i));
        break;
    }
    case 6: TurnTowardVelocity(r, m); return;
    case 7: BuildFromVelocity(r, m); return;
    case 8:
    case 9:
    case 10: {
        // The wrapped motion runs first because the world matrix is derived from the local matrix
        // it leaves.
        ApplyRigidMotion(r, m + kOwn, dt, depth + 1);
        D3DXMATRIX world = r.Matrix(ATTR_LOCAL_MATRIX);
        if (type != 9) world = Product(world, r.Matrix(ATTR_TRANSFORM));
        // The source frame is applied last, after any transform, and is left out when there is no
        // source.
        if (type != 8)
            if (const CEffectFrame* source = r.Source()) world = Product(world, source->current);
        r.SetMatrix(ATTR_WORLD_MATRIX, world);
        return;
    }
    case 11:
    case 12: {
        // Turning about the pivot offset: the offset's place in the world
        // matrix is taken out before and put back after.
        const D3DXVECTOR4 pivot = r.Vector(ATTR_PIVOT);
        D3DXMATRIX world = r.Matrix(ATTR_WORLD_MATRIX);
        // Type 12 skips the removal and only adds the offset afterwards.
        if (type == 11) {
            D3DXVECTOR4 row3;
            SetMatrixRow(&world, 3, *SubtractVector4(&row3, MatrixRow(world, 3), Times(pivot, world)));
            r.SetMatrix(ATTR_WORLD_MATRIX, world);
        }
        ApplyRigidMotion(r, m + kOwn, dt, depth + 1);
        // Read again because the wrapped motion may have written the world matrix; the offset has
        // to be turned by the new one.
        world = r.Matrix(ATTR_WORLD_MATRIX);
        D3DXVECTOR4 row3;
        SetMatrixRow(&world, 3, *AddVector4(&row3, MatrixRow(world, 3), Times(pivot, world)));
        r.SetMatrix(ATTR_WORLD_MATRIX, world);
        return;
    }
    default: return;
    }
    r.SetMatrix(ATTR_LOCAL_MATRIX, M);
}

}  // namespace particle_modules
