// Motion modules of particle groups: the translation integrator over its
// list of forces, positions set or moved by expressions, and the modules
// that wrap an embedded one to derive world positions, velocities or the
// inverse orientation. A module is a record of the program block (header
// word, type, prepared word, row + 1, own fields from byte 16); force lists
// hold offsets relative to the module, embedded modules lie at byte 16.
#include <cmath>
#include <cstring>

#include "engine3d/effectcode.h"
#include "engine3d/effectprogram.h"
#include "engine3d/math3d.h"
#include "engine3d/noise.h"
#include "engine3d/particlehooks.h"
#include "engine3d/particleprogram.h"

namespace {

using namespace particle_layout;

// Byte offsets from the start of a module or force. Several share 16 because the first own field
// follows the common header there, and what it holds depends on the type: a force count, an
// embedded module, a vector or a constant.
inline constexpr DWORD kForceCount = 16, kForces = 20, kEmbedded = 16, kExpression = 28, kGuardFlag = 24;
inline constexpr DWORD kForceVector = 16, kForceConstant = 16;
inline constexpr int kForceTypes = 17, kMaxEmbedded = 4;
inline constexpr int ATTR_INVERSE_LOCAL_MATRIX = 8, ATTR_K3 = 29;
// Steps of this length or shorter count as no time at all, which also keeps the velocity division
// in module type 8 away from tiny divisors.
inline constexpr float kSmallStep = 1e-6f;

// An offset of -1 marks an attribute that the records do not carry. The indices in the list are
// used unchecked, so they must lie inside the attribute table.
bool Needs(const int* attributes, std::initializer_list<int> list)
{
    for (int a : list)
        if (attributes[a] == -1) return false;
    return true;
}

inline constexpr int kVectorSourceTypes = 21;
inline constexpr DWORD kHookSlot = 16, kSourceSize = 20;

// Vector sources: hook rows read the slot's function at the world position
// and turn the vector by the source's second matrix and the second
// transform as the row says; rows fed by fields add nothing yet.
bool CheckVectorSource(const SParticleProgramView& v, DWORD s, const int* attributes)
{
    if (!v.Has(s, kSourceSize) || (s & 3) != 0) return false;
    const DWORD type = v.Get<DWORD>(s + kModuleType);
    if (type >= static_cast<DWORD>(kVectorSourceTypes)) return false;
    // Types outside 13 to 16 pass with no attributes because SourceVector returns zero for them
    // before it reads the record. Within the range, 14 adds the source, 15 the second transform
    // and 16 both, matching the turns made there.
    if (type < 13 || type > 16) return true;
    if (!Needs(attributes, {ATTR_WORLD_POSITION})) return false;
    if ((type == 14 || type == 16) && !Needs(attributes, {ATTR_SOURCE})) return false;
    return (type != 15 && type != 16) || Needs(attributes, {ATTR_SECOND_TRANSFORM});
}

// The forces that run here and the attributes they read.
bool CheckForce(const SParticleProgramView& v, DWORD f, const int* attributes)
{
    if (!v.Has(f, kModuleSize) || (f & 3) != 0) return false;
    const DWORD type = v.Get<DWORD>(f + kModuleType);
    if (type >= static_cast<DWORD>(kForceTypes)) return false;
    switch (type) {
    case 0: return v.Has(f, kForceVector + 16) && Needs(attributes, {ATTR_MASS});
    case 1: return v.Has(f, kForceVector + 16);
    case 2:
    // Type 2 reads just drag and velocity when it runs, but it is held to the same attributes as
    // type 10, mass included.
    case 10: return Needs(attributes, {ATTR_MASS, ATTR_DRAG, ATTR_VELOCITY});
    case 12: return v.Has(f, kForceConstant + 4) && Needs(attributes, {ATTR_MASS, ATTR_DRAG, ATTR_VELOCITY});
    case 15:
        // AddForce evaluates this expression with no further test, so it has to be validated here
        // as one that yields a vector.
        return v.Has(f, kExpression + 4) &&
               ValidateEffectExpression(SEffectCode{v.base, v.size}, f + kExpression, EEffectCodeKind::Vector);
    case 3:
    case 11:
        return Needs(attributes, {ATTR_DRAG, ATTR_MASS, ATTR_VELOCITY}) && CheckVectorSource(v, f + 16, attributes);
    case 4: return Needs(attributes, {ATTR_MASS}) && CheckVectorSource(v, f + 16, attributes);
    case 5: return Needs(attributes, {ATTR_K3}) && CheckVectorSource(v, f + 16, attributes);
    case 8: return CheckVectorSource(v, f + 16, attributes);
    default: return true;  // turning forces and noise add nothing yet
    }
}

// Gives a live reference into the record, so writes through it change the particle. The offset
// must belong to a present attribute and be a multiple of 4; CheckGroup refuses groups whose
// attributes are not aligned that way.
float& F(BYTE* record, int at) { return *reinterpret_cast<float*>(record + at); }
D3DXVECTOR4 Vec(const BYTE* record, int at)
{
    D3DXVECTOR4 r;
    std::memcpy(&r, record + at, 16);
    return r;
}
void PutVec(BYTE* record, int at, const D3DXVECTOR4& value) { std::memcpy(record + at, &value, 16); }
D3DXVECTOR4 VecIn(const SParticleProgramView& v, DWORD at)
{
    return D3DXVECTOR4(v.Get<float>(at), v.Get<float>(at + 4), v.Get<float>(at + 8), v.Get<float>(at + 12));
}
void Add4(D3DXVECTOR4* sum, const D3DXVECTOR4& a)
{
    sum->x += a.x;
    sum->y += a.y;
    sum->z += a.z;
    sum->w += a.w;
}
D3DXMATRIX Mat(const BYTE* record, int at)
{
    D3DXMATRIX r;
    std::memcpy(&r, record + at, 64);
    return r;
}

D3DXVECTOR4 SourceVector(const CParticleGroup& group, DWORD s, const BYTE* record)
{
    const SParticleProgramView& v = group.GetProgram()->GetView();
    const DWORD type = v.Get<DWORD>(s + kModuleType);
    D3DXVECTOR4 out(0, 0, 0, 0);
    if (type < 13 || type > 16) return out;
    const D3DXVECTOR4 world = Vec(record, group.Attribute(ATTR_WORLD_POSITION));
    GetParticleVectorHook(v.Get<int>(s + kHookSlot))(&out, &world);
    // All four components take part, so the matrix's translation row is added in proportion to
    // out.w: a hook result with w = 0 is turned without being shifted.
    auto turn = [&](const D3DXMATRIX& M) {
        D3DXVECTOR4 r;
        D3DXVec4Transform(&r, &out, &M);
        out = r;
    };
    // A source that cannot be resolved skips this turn and leaves the vector as the hook gave it.
    // When both turns apply, the source's inverse comes first and the second transform works on
    // its result.
    if (type == 14 || type == 16)
        if (const CEffectFrame* source = group.GetProgram()->ResolveTransform(
                *reinterpret_cast<const DWORD*>(record + group.Attribute(ATTR_SOURCE))))
            turn(source->inverse);
    if (type == 15 || type == 16) turn(Mat(record, group.Attribute(ATTR_SECOND_TRANSFORM)));
    return out;
}

// Adds one force to the running sum. The integrator later divides the sum by the mass, so a type
// that should accelerate all masses alike has to multiply by the mass here.
void AddForce(const CParticleGroup& group, DWORD f, BYTE* record, D3DXVECTOR4* sum, float dt)
{
    const SParticleProgramView& v = group.GetProgram()->GetView();
    const auto at = [&](int a) { return group.Attribute(a); };
    switch (v.Get<DWORD>(f + kModuleType)) {
    case 0: {
        // With mass 2 and g.y = -10 the sum gets -20, and the later division by mass gives back an
        // acceleration of -10.
        const D3DXVECTOR4 g = VecIn(v, f + kForceVector);
        const float m = F(record, at(ATTR_MASS));
        sum->x += m * g.x;
        sum->y += m * g.y;
        sum->z += m * g.z;
        return;
    }
    case 1: Add4(sum, VecIn(v, f + kForceVector)); return;
    case 2: {
        const D3DXVECTOR4 vel = Vec(record, at(ATTR_VELOCITY));
        const float d = F(record, at(ATTR_DRAG));
        sum->x -= d * vel.x;
        sum->y -= d * vel.y;
        sum->z -= d * vel.z;
        return;
    }
    case 10:
    case 12: {
        const D3DXVECTOR4 vel = Vec(record, at(ATTR_VELOCITY));
        const float m = F(record, at(ATTR_MASS)), d = F(record, at(ATTR_DRAG));
        float k;
        if (v.Get<DWORD>(f + kModuleType) == 10) {
            // Drag damped by the step length, so that a long step cannot reverse the motion. With
            // m = 1, d = 10 and dt = 0.2, k is 10 / 3 and the integrator keeps a third of the
            // velocity, where the plain drag of type 2 would turn it into its negative.
            const float den = m + d * dt;
            k = den != 0.0f ? m * d / den : 0.0f;
        } else {
            const float c = v.Get<float>(f + kForceConstant);
            // The same damping with a drag that grows with speed, d * (1 + speed / c), where
            // numerator and denominator are both multiplied by c to avoid dividing by it. For d =
            // 2, c = 1 and speed 3, fd is 8 and acts like a drag of 8 in type 10.
            const float fd = (std::sqrt(vel.x * vel.x + vel.y * vel.y + vel.z * vel.z) + c) * d;
            const float den = m * c + fd * dt;
            k = den != 0.0f ? m * fd / den : 0.0f;
        }
        sum->x -= k * vel.x;
        sum->y -= k * vel.y;
        sum->z -= k * vel.z;
        return;
    }
    case 3:
    case 4:
    case 5:
    case 8:
    case 11: {
        const DWORD type = v.Get<DWORD>(f + kModuleType);
        const D3DXVECTOR4 src = SourceVector(group, f + 16, record);
        if (type == 8) {
            Add4(sum, src);
            return;
        }
        const float in[3] = {src.x, src.y, src.z};
        float add[3];
        if (type == 4 || type == 5) {
            const float k = F(record, at(type == 4 ? ATTR_MASS : ATTR_K3));
            for (int i = 0; i < 3; ++i) add[i] = k * in[i];
        } else {
            const D3DXVECTOR4 vel = Vec(record, at(ATTR_VELOCITY));
            // Drag relative to the source: the vector is treated as the velocity of the
            // surrounding medium and the force pulls the particle toward it. Type 3 uses the plain
            // factor, type 11 the damped one of type 10, so with positive mass and drag it closes
            // part of the gap without overshooting.
            const float u[3] = {in[0] - vel.x, in[1] - vel.y, in[2] - vel.z};
            const float m = F(record, at(ATTR_MASS)), d = F(record, at(ATTR_DRAG));
            const float den = m + d * dt;
            const float k = type == 3 ? d : (den != 0.0f ? m * d / den : 0.0f);
            for (int i = 0; i < 3; ++i) add[i] = k * u[i];
        }
        sum->x += add[0];
        sum->y += add[1];
        sum->z += add[2];
        return;
    }
    case 15: {
        // The evaluator takes the position by pointer, so it gets a local copy; the program block
        // is shared by all particles of the group.
        DWORD pc = f + kExpression;
        D3DXVECTOR4 r(0, 0, 0, 0);
        EvaluateEffectVector(SEffectCode{v.base, v.size}, &pc, SEffectContext{record, group.GetRecordSize(), nullptr},
                             &r);
        Add4(sum, r);
        return;
    }
    default: return;
    }
}

}  // namespace

// Tells whether ApplyParticleMotion can run this module on the group's records. The applying code
// repeats none of these tests, so a new type or a newly read attribute needs its condition added
// here as well.
bool CheckParticleMotion(const SParticleProgramView& v, DWORD m, const int* attributes, int depth)
{
    // Wrapping modules recurse with depth + 1, and a depth of 4 still passes while 5 fails, which
    // bounds the recursion in the bind and apply steps too.
    if (depth > kMaxEmbedded || !v.Has(m, kModuleSize) || (m & 3) != 0) return false;
    const DWORD type = v.Get<DWORD>(m + kModuleType);
    if (type >= static_cast<DWORD>(kMotionModuleTypes)) return false;
    switch (type) {
    case 0: {
        if (!v.Has(m, kForces) || !Needs(attributes, {ATTR_MASS, ATTR_VELOCITY, ATTR_LOCAL_POSITION})) return false;
        const DWORD n = v.Get<DWORD>(m + kForceCount);
        // Compares by division, so a huge count cannot overflow 4 * n. The subtraction cannot wrap
        // because the Has test above already found the count field inside the block.
        if (n > (v.size - m - kForces) / 4) return false;
        for (DWORD k = 0; k < n; ++k) {
            const DWORD f = v.Ref(m, kForces + 4 * k, kModuleSize);
            if (!f || f == m || !CheckForce(v, f, attributes)) return false;
        }
        return true;
    }
    case 2:
    case 4:
        return Needs(attributes, {ATTR_LOCAL_POSITION}) && v.Has(m, kExpression + 4) &&
               ValidateEffectExpression(SEffectCode{v.base, v.size}, m + kExpression, EEffectCodeKind::Vector);
    case 5:
    case 6:
    case 7:
        if (!Needs(attributes, {ATTR_LOCAL_POSITION, ATTR_WORLD_POSITION})) return false;
        // Type 5 goes through the particle's stored transform, type 6 through its source, and type
        // 7 through both, hence the two crossed conditions.
        if (type != 6 && !Needs(attributes, {ATTR_TRANSFORM})) return false;
        if (type != 5 && !Needs(attributes, {ATTR_SOURCE})) return false;
        return CheckParticleMotion(v, m + kEmbedded, attributes, depth + 1);
    case 8:
        return Needs(attributes, {ATTR_LOCAL_POSITION, ATTR_VELOCITY}) &&
               CheckParticleMotion(v, m + kEmbedded, attributes, depth + 1);
    case 10:
        return Needs(attributes, {ATTR_LOCAL_MATRIX, ATTR_INVERSE_LOCAL_MATRIX}) &&
               CheckParticleMotion(v, m + kEmbedded, attributes, depth + 1);
    default: return true;  // 3 does nothing; sources and rigid bodies add nothing yet
    }
}

// Writes the row numbers that mark modules and forces as bound. It trusts the counts and
// references it follows, so CheckParticleMotion must have accepted the module first. A row of 0
// asks for the default, type + 1, which is also what embedded modules get.
void BindParticleMotion(SParticleProgramView& v, DWORD m, DWORD row)
{
    const DWORD type = v.Get<DWORD>(m + kModuleType);
    v.Set<DWORD>(m + kModuleRow, row ? row : type + 1);
    v.Set<DWORD>(m + kModulePrepared, 1);
    if (type == 0)
        for (DWORD k = 0, n = v.Get<DWORD>(m + kForceCount); k < n; ++k) {
            const DWORD f = v.Ref(m, kForces + 4 * k, kModuleSize);
            v.Set<DWORD>(f + kModuleRow, v.Get<DWORD>(f + kModuleType) + 1);
            if (v.Get<DWORD>(f + kModuleType) == 15) engine::InitNoiseValues();
        }
    if (type == 2 || type == 4) engine::InitNoiseValues();
    // Covers 5, 6, 7, 8 and 10, the same types whose embedded module is checked and applied.
    // Missing one here would leave its inner row at 0, and the inner module would then be skipped
    // without notice.
    if (type >= 5 && type <= 10 && type != 9) BindParticleMotion(v, m + kEmbedded, 0);
}

void ApplyParticleMotion(const CParticleGroup& group, DWORD m, BYTE* record, float seconds)
{
    const SParticleProgramView& v = group.GetProgram()->GetView();
    if (!v.Get<DWORD>(m + kModuleRow)) return;
    const auto at = [&](int a) { return group.Attribute(a); };
    const DWORD type = v.Get<DWORD>(m + kModuleType);
    const SEffectCode code{v.base, v.size};
    const SEffectContext context{record, group.GetRecordSize(), nullptr};
    switch (type) {
    case 0: {
        if (seconds <= kSmallStep) return;
        D3DXVECTOR4 sum(0, 0, 0, 0);
        for (DWORD k = 0, n = v.Get<DWORD>(m + kForceCount); k < n; ++k)
            AddForce(group, v.Ref(m, kForces + 4 * k, kModuleSize), record, &sum, seconds);
        const float mass = F(record, at(ATTR_MASS));
        // A massless particle gets no acceleration, yet its position still moves on with the
        // velocity it has.
        const float a = mass != 0.0f ? seconds / mass : 0.0f;
        float* vel = &F(record, at(ATTR_VELOCITY));
        float* pos = &F(record, at(ATTR_LOCAL_POSITION));
        const float f[3] = {sum.x, sum.y, sum.z};
        for (int i = 0; i < 3; ++i) {
            // The velocity is updated before the position uses it. From rest, with an acceleration
            // of -10 and a step of 0.1, the velocity becomes -1 and the position moves by -0.1 in
            // this same step; swapping the lines would delay the movement by one step.
            vel[i] += a * f[i];
            pos[i] += seconds * vel[i];
        }
        return;
    }
    case 2:
    case 4: {
        DWORD pc = m + kExpression;
        D3DXVECTOR4 r(0, 0, 0, 0);
        EvaluateEffectVector(code, &pc, context, &r);
        float* pos = &F(record, at(ATTR_LOCAL_POSITION));
        const float add[3] = {r.x, r.y, r.z};
        // Type 2 places the particle at the result, w included; type 4 takes the result as a
        // velocity and leaves w alone.
        for (int i = 0; i < 3; ++i) pos[i] = type == 2 ? add[i] : pos[i] + add[i] * seconds;
        if (type == 2) pos[3] = r.w;
        return;
    }
    case 5:
    case 6:
    case 7: {
        // The embedded module runs first because it moves the local position that is transformed
        // below.
        ApplyParticleMotion(group, m + kEmbedded, record, seconds);
        D3DXMATRIX M;
        D3DXMatrixIdentity(&M);
        if (type != 6) M = Mat(record, at(ATTR_TRANSFORM));
        if (type != 5) {
            const CEffectFrame* source =
                group.GetProgram()->ResolveTransform(*reinterpret_cast<DWORD*>(record + at(ATTR_SOURCE)));
            if (source) {
                D3DXMATRIX both;
                // Vectors are multiplied from the left, so this order applies the stored transform
                // first and the source's matrix second. Without a resolvable source M stays as it
                // was, and for type 6 that means world equals local.
                D3DXMatrixMultiply(&both, &M, &source->current);
                M = both;
            }
        }
        const D3DXVECTOR4 local = Vec(record, at(ATTR_LOCAL_POSITION));
        D3DXVECTOR4 world;
        D3DXVec4Transform(&world, &local, &M);
        PutVec(record, at(ATTR_WORLD_POSITION), world);
        return;
    }
    case 8: {
        if (seconds <= kSmallStep) {
            ApplyParticleMotion(group, m + kEmbedded, record, seconds);
            return;
        }
        const D3DXVECTOR4 before = Vec(record, at(ATTR_LOCAL_POSITION));
        ApplyParticleMotion(group, m + kEmbedded, record, seconds);
        const D3DXVECTOR4 after = Vec(record, at(ATTR_LOCAL_POSITION));
        // Velocity follows from the distance actually covered: x going from 2 to 2.5 in 0.1 gives
        // 5. It replaces whatever the embedded module wrote to the velocity; for steps too short
        // to divide by, the branch above leaves that value in place.
        const D3DXVECTOR4 velocity((after.x - before.x) / seconds, (after.y - before.y) / seconds,
                                   (after.z - before.z) / seconds, (after.w - before.w) / seconds);
        PutVec(record, at(ATTR_VELOCITY), velocity);
        return;
    }
    case 10: {
        ApplyParticleMotion(group, m + kEmbedded, record, seconds);
        D3DXMATRIX inverse;
        // Taken after the embedded module has run, so that the inverse matches the local matrix as
        // this step leaves it.
        InvertOrthonormalMatrix(&inverse, Mat(record, at(ATTR_LOCAL_MATRIX)));
        std::memcpy(record + at(ATTR_INVERSE_LOCAL_MATRIX), &inverse, 64);
        return;
    }
    default: return;
    }
}
