// Motion modules of particle groups: the translation integrator over its
// list of forces, positions set or moved by expressions and vector sources,
// the modules that wrap an embedded one to derive world positions,
// velocities or the inverse orientation, and the one that runs a rigid-body
// motion after its translation. Also the forces and the vector sources they
// read: fields of the program at the local or world position, the vector
// hooks, lists of fields. Force lists hold offsets relative to the module;
// embedded modules and sources lie at byte 16 (or 32 where the row says).
#include <cmath>
#include <cstring>
#include <utility>

#include "engine3d/particles/effectcode.h"
#include "engine3d/particles/effectprogram.h"
#include "engine3d/core/math3d.h"
#include "engine3d/core/noise.h"
#include "engine3d/particles/particlehooks.h"
#include "engine3d/particles/particlememory.h"
#include "engine3d/particles/particlemodules.h"
#include "engine3d/particles/particleprogram.h"

using namespace particle_layout;

namespace particle_modules {

// ---- Records and shared pieces ------------------------------------------------

CRecordAccess::CRecordAccess(const CParticleGroup& group, BYTE* record)
    : m_group(group), m_record(record), m_size(group.GetRecordSize())
{}

// Dereferences the group's program without a test, so a group must have its program before a
// CRecordAccess on it is used.
const SParticleProgramView& CRecordAccess::View() const { return m_group.GetProgram()->GetView(); }

// Turns an attribute number into an address inside the record, or null when the group has no such
// attribute or the value would not lie wholly inside. The typed getters and setters below go
// through it, so the bounds rule stands in one place.
BYTE* CRecordAccess::Slot(int attribute, DWORD bytes) const
{
    const int at = m_group.Attribute(attribute);
    // The signed comparison comes first: it drops -1 (no attribute) and offsets inside the 16-byte
    // record head before the cast to DWORD. Subtracting from the size instead of adding to the
    // offset cannot wrap. In a 64-byte record a vector at 48 fits (16 bytes left), one at 52 does
    // not (12 left).
    if (at < static_cast<int>(sizeof(SParticleRecord)) || static_cast<DWORD>(at) > m_size ||
        bytes > m_size - static_cast<DWORD>(at))
        return nullptr;
    return m_record + at;
}

float CRecordAccess::Float(int attribute) const
{
    float f = 0.0f;
    if (const BYTE* p = Slot(attribute, 4)) std::memcpy(&f, p, 4);
    return f;
}

D3DXVECTOR4 CRecordAccess::Vector(int attribute) const
{
    D3DXVECTOR4 r(0, 0, 0, 0);
    if (const BYTE* p = Slot(attribute, 16)) std::memcpy(&r, p, 16);
    return r;
}

void CRecordAccess::SetVector(int attribute, const D3DXVECTOR4& value) const
{
    if (BYTE* p = Slot(attribute, 16)) std::memcpy(p, &value, 16);
}

D3DXMATRIX CRecordAccess::Matrix(int attribute) const
{
    D3DXMATRIX r;
    // A missing matrix reads as zeros, not as identity, so a vector multiplied by it vanishes. The
    // checks therefore ask for the matrix attributes a row multiplies by.
    std::memset(&r, 0, sizeof(r));
    if (const BYTE* p = Slot(attribute, 64)) std::memcpy(&r, p, 64);
    return r;
}

void CRecordAccess::SetMatrix(int attribute, const D3DXMATRIX& value) const
{
    if (BYTE* p = Slot(attribute, 64)) std::memcpy(p, &value, 64);
}

// Takes a raw record offset, not an attribute number, so it does not use Slot. An offset that does
// not fit scales by 1 just as a negative one does; keeping it out of the record head is left to
// CheckScaleOffset.
float CRecordAccess::ScaleAt(int offset) const
{
    float f = 1.0f;
    if (offset >= 0 && static_cast<DWORD>(offset) <= m_size && 4 <= m_size - static_cast<DWORD>(offset))
        std::memcpy(&f, m_record + offset, 4);
    return f;
}

const CEffectFrame* CRecordAccess::Source() const
{
    // The record stores a 32-bit handle, not a pointer, and the program resolves it anew at each
    // call. Callers must expect null and go on without a source.
    const BYTE* p = Slot(ATTR_SOURCE, 4);
    if (!p) return nullptr;
    DWORD handle;
    std::memcpy(&handle, p, 4);
    return m_group.GetProgram()->ResolveTransform(handle);
}

// Tests presence alone: -1 marks an attribute the group lacks. Whether the value fits the record
// is decided later, by CRecordAccess::Slot.
bool Needs(const int* attributes, std::initializer_list<int> list)
{
    for (int a : list)
        if (attributes[a] == -1) return false;
    return true;
}

bool CheckHeader(const SParticleProgramView& v, DWORD at, DWORD bytes, int types)
{
    // Has must come before Get, since the type word may be read only once the header is known to
    // lie in the block. The unsigned comparison also refuses types with the top bit set.
    return (at & 3) == 0 && v.Has(at, bytes) && v.Get<DWORD>(at + kModuleType) < static_cast<DWORD>(types);
}

bool CheckScaleOffset(int offset, DWORD recordSize)
{
    // The first 16 bytes are the record head and may not serve as a scale. For a 64-byte record 60
    // is the last offset accepted. The sum cannot wrap, because a non-negative int plus 4 fits a
    // DWORD.
    return offset < 0 || (offset >= 16 && (offset & 3) == 0 && static_cast<DWORD>(offset) + 4 <= recordSize);
}

bool CheckExpression(const SParticleProgramView& v, DWORD module, bool matrix)
{
    // Has covers the module up to the first word of the expression (32 bytes); from there on the
    // validator has to judge the code, as its length is not known here.
    return v.Has(module, kExpression + 4) &&
           ValidateEffectExpression(SEffectCode{v.base, v.size}, module + kExpression,
                                    matrix ? EEffectCodeKind::Matrix : EEffectCodeKind::Vector);
}

void PrepareExpression(SParticleProgramView& v, DWORD module)
{
    // The guard is the module's own flag, read and set here alone: not one
    // of the words that lead a binding through the tree.
    SBindingRecord* const record = std::exchange(v.record, nullptr);
    const bool prepared = v.Get<DWORD>(module + kGuardFlag) != 0;
    // Put back before the early return, so that both ways out leave the view with the record it
    // came with.
    v.record = record;
    if (prepared) return;
    engine::InitNoiseValues();
    v.Set<DWORD>(module + kGuardFlag, 1);
}

// Runs the expression on the record. The evaluator gets the address of a local position, so the
// module offset stays as it was, and the result starts as zeros, which is what remains if nothing
// is written.
D3DXVECTOR4 EvaluateExpressionVector(const CRecordAccess& r, DWORD module)
{
    const SParticleProgramView& v = r.View();
    DWORD pc = module + kExpression;
    D3DXVECTOR4 out(0, 0, 0, 0);
    EvaluateEffectVector(SEffectCode{v.base, v.size}, &pc, SEffectContext{r.Record(), r.Size(), nullptr}, &out);
    return out;
}

D3DXMATRIX EvaluateExpressionMatrix(const CRecordAccess& r, DWORD module)
{
    const SParticleProgramView& v = r.View();
    DWORD pc = module + kExpression;
    D3DXMATRIX out;
    // Starts as identity, unlike the vector form, so an expression that writes nothing leaves a
    // transform without effect.
    D3DXMatrixIdentity(&out);
    EvaluateEffectMatrix(SEffectCode{v.base, v.size}, &pc, SEffectContext{r.Record(), r.Size(), nullptr}, &out);
    return out;
}

D3DXVECTOR4 BlockVector(const SParticleProgramView& v, DWORD at)
{
    return D3DXVECTOR4(v.Get<float>(at), v.Get<float>(at + 4), v.Get<float>(at + 8), v.Get<float>(at + 12));
}

void AddNoise(const CRecordAccess& r, DWORD module, D3DXVECTOR4* sum)
{
    const SParticleProgramView& v = r.View();
    const CParticleGroup& group = r.Group();
    // The particle's place in its group's pages picks its own noise.
    long long index = 0;
    // Distance in bytes from the group's first page, in units of the record size: 224 bytes on
    // with 64-byte records gives 3. A page may lie below the first one in the buffer, so the index
    // can be negative; the mask below brings it into 0..65535 (-1 becomes 65535). A particle keeps
    // its noise while its record and the first page stay the same.
    if (group.firstPage && r.Size())
        index = (r.Record() - reinterpret_cast<const BYTE*>(group.firstPage)) / static_cast<long long>(r.Size());
    const int octaves = v.Get<int>(module + kOwn);
    D3DXVECTOR4 n;
    // The time input times the frequency is the one coordinate of the noise; position plays no
    // part. A negative octave count becomes 0, since cast to unsigned it would turn into a huge
    // loop count.
    engine::FractalVectorNoise1(&n, r.Float(ATTR_NOISE_INPUT) * v.Get<float>(module + 20),
                                octaves > 0 ? static_cast<unsigned>(octaves) : 0u,
                                engine::NoisePermutation(static_cast<int>(index & 0xFFFF)));
    const float strength = v.Get<float>(module + 24);
    sum->x += strength * n.x;
    sum->y += strength * n.y;
    sum->z += strength * n.z;
}

namespace {

D3DXVECTOR4 Sub4(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    return D3DXVECTOR4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}

void Add4(D3DXVECTOR4* sum, const D3DXVECTOR4& a)
{
    sum->x += a.x;
    sum->y += a.y;
    sum->z += a.z;
    sum->w += a.w;
}

// Adds k times a to x, y and z and leaves w alone, unlike Add4. Force rows that scale a vector use
// this form.
void Add3(D3DXVECTOR4* sum, const D3DXVECTOR4& a, float k)
{
    sum->x += k * a.x;
    sum->y += k * a.y;
    sum->z += k * a.z;
}

// ---- Vector sources -------------------------------------------------------------

inline constexpr int kVectorSourceTypes = 21;
// Byte 16 has three names because its meaning depends on the row: a field reference, a hook slot
// or the first of three counts. The field list follows the counts directly, and 20 bytes is the
// least a source takes: its header and that one word.
inline constexpr DWORD kFieldRef = 16, kHookSlot = 16, kLocalCount = 16, kAttachedCount = 20, kTotalCount = 24,
                       kFieldList = 28, kSourceSize = 20;

// Types fall into three families: one field (0-3, 7-9), a list of fields (4-6, 10-12) and, from 13
// on, a vector hook. Checking and evaluation both branch on these two tests, so they must change
// together.
bool IsFieldRow(DWORD t) { return t <= 3 || (t >= 7 && t <= 9); }
bool IsListRow(DWORD t) { return (t >= 4 && t <= 6) || (t >= 10 && t <= 12); }

// What a row multiplies by: the source's second matrix, the record's second
// transform; what it reads: the local position, the world position, the
// source (for the second matrix or to attach it).
struct SSourceRow {
    // SourceRow fills these by position, so their order matters. The last one is kept apart from
    // bySource because rows such as 7 and 8 attach the source to the field without multiplying by
    // its matrix.
    bool bySource, bySecond, local, world, source;
};

// Both CheckVectorSource and EvaluateVectorSource read this table, which keeps the attributes
// asked for in step with those read. Callers must have refused types of 21 and above.
SSourceRow SourceRow(DWORD t)
{
    switch (t) {
    case 0: return {false, false, true, false, false};
    case 1: return {true, false, false, true, true};
    case 2: return {false, true, false, true, false};
    case 3: return {true, true, false, true, true};
    case 4: return {true, false, true, true, true};
    case 5: return {false, true, true, true, false};
    case 6: return {true, true, true, true, true};
    case 7: return {false, false, true, false, true};
    case 8: return {false, true, false, true, true};
    case 9: return {true, true, false, true, true};
    case 10: return {false, false, true, false, true};
    case 11: return {false, true, true, true, true};
    case 12: return {true, true, true, true, true};
    default: {
        // Types 17-20 repeat 13-16 with an embedded source added, so they fold onto the same four
        // rows. Type 19 gives 13 + 6 % 4 = 15: the second transform alone, no source.
        const DWORD base = 13 + (t - 13) % 4;
        return {base == 14 || base == 16, base >= 15, false, true, base == 14 || base == 16};
    }
    }
}

bool Listed(const std::vector<DWORD>& list, DWORD at)
{
    for (DWORD known : list)
        if (known && known == at) return true;
    return false;
}

// A reference to one of the program's fields (0 allowed where optional).
bool CheckFieldRef(const SParticleModuleCheck& c, DWORD holder, DWORD field, bool optional)
{
    // A zero word is tested before Ref, so an absent reference is told apart from a broken one: it
    // passes in a list and fails where one field is required.
    if (c.view.Get<DWORD>(holder + field) == 0) return optional;
    // Lying inside the block is not enough: the target must also be one of the program's known
    // fields, otherwise other data could be evaluated as a field.
    const DWORD at = c.view.Ref(holder, field, kEffectFieldData);
    return at && Listed(c.fields, at);
}

}  // namespace

bool CheckVectorSource(const SParticleModuleCheck& c, DWORD s, int depth)
{
    const SParticleProgramView& v = c.view;
    // The depth test comes first and ends the recursion for sources nested too deep; the header
    // test makes the type readable for the rest.
    if (depth > kMaxModuleDepth || !CheckHeader(v, s, kSourceSize, kVectorSourceTypes)) return false;
    const DWORD type = v.Get<DWORD>(s + kModuleType);
    const SSourceRow row = SourceRow(type);
    if ((row.local && !Needs(c.attributes, {ATTR_LOCAL_POSITION})) ||
        (row.world && !Needs(c.attributes, {ATTR_WORLD_POSITION})) ||
        (row.source && !Needs(c.attributes, {ATTR_SOURCE})) ||
        (row.bySecond && !Needs(c.attributes, {ATTR_SECOND_TRANSFORM})))
        return false;
    if (IsFieldRow(type)) return CheckFieldRef(c, s, kFieldRef, false);
    if (IsListRow(type)) {
        if (!v.Has(s, kFieldList)) return false;
        const DWORD local = v.Get<DWORD>(s + kLocalCount), attached = v.Get<DWORD>(s + kAttachedCount),
                    total = v.Get<DWORD>(s + kTotalCount);
        // Dividing the bytes left by 4 avoids the overflow that 4 * total could have; with 40
        // bytes left, 10 references fit. Has above makes sure that the subtraction does not go
        // below zero.
        if (total > (v.size - s - kFieldList) / 4 || local > total) return false;
        // Rows 10-12 split the list at two points, so the counts must be ordered local <= attached
        // <= total. Rows 4-6 do not use the middle count.
        if (type >= 10 && (attached < local || attached > total)) return false;
        for (DWORD k = 0; k < total; ++k)
            if (!CheckFieldRef(c, s, kFieldList + 4 * k, true)) return false;
        return true;
    }
    if (type <= 16) return true;
    // Types 17-20 hold a second source at byte 32, which may itself hold another; the depth grows
    // with each.
    return v.Has(s, kSecond + kSourceSize) && CheckVectorSource(c, s + kSecond, depth + 1);
}

// Stores type + 1, so a row word of 0 can mean not bound. There is no depth limit here: the source
// must have passed CheckVectorSource first.
void BindVectorSource(SParticleProgramView& v, DWORD s)
{
    const DWORD type = v.Get<DWORD>(s + kModuleType);
    v.Set<DWORD>(s + kModuleRow, type + 1);
    v.Set<DWORD>(s + kModulePrepared, 1);
    if (type >= 17 && type < static_cast<DWORD>(kVectorSourceTypes)) BindVectorSource(v, s + kSecond);
}

D3DXVECTOR4 EvaluateVectorSource(const CRecordAccess& r, DWORD s, int depth)
{
    const SParticleProgramView& v = r.View();
    D3DXVECTOR4 out(0, 0, 0, 0);
    const DWORD type = v.Get<DWORD>(s + kModuleType);
    if (depth > kMaxModuleDepth || type >= static_cast<DWORD>(kVectorSourceTypes)) return out;
    const SSourceRow row = SourceRow(type);
    // The handle is resolved just for rows that use the source. It may still come back null, and
    // the code below then leaves out the source's matrix.
    const CEffectFrame* source = row.source ? r.Source() : nullptr;
    const D3DXVECTOR4 L = row.local ? r.Vector(ATTR_LOCAL_POSITION) : out;
    const D3DXVECTOR4 W = row.world ? r.Vector(ATTR_WORLD_POSITION) : out;
    CEffectProgram* program = r.Group().GetProgram();
    // Offset 0 gives zeros, which makes empty list entries harmless to the sums below.
    auto field = [&](DWORD at, const D3DXVECTOR4& p, const CEffectFrame* attached) {
        D3DXVECTOR4 f(0, 0, 0, 0);
        if (at) CEffectField(program, at).Evaluate(&f, p, attached);
        return f;
    };
    // The row's transforms: the source's second matrix, then the record's
    // second transform.
    auto turn = [&](D3DXVECTOR4 x) {
        if (row.bySource && source) x = Times(x, source->inverse);
        if (row.bySecond) x = Times(x, r.Matrix(ATTR_SECOND_TRANSFORM));
        return x;
    };
    if (IsFieldRow(type)) {
        const DWORD at = v.Ref(s, kFieldRef, kEffectFieldData);
        // Rows 3 and 9 have the same flags but differ in what the source's matrix acts on. Row 3
        // evaluates at the world position and turns the result; row 9 first takes the position
        // through the matrix and evaluates there. Rows 7 and 8 hand the source to the field
        // instead.
        switch (type) {
        case 0: return field(at, L, nullptr);
        case 7: return field(at, L, source);
        case 8: return Times(field(at, W, source), r.Matrix(ATTR_SECOND_TRANSFORM));
        case 9:
            return Times(field(at, source ? Times(W, source->inverse) : W, nullptr), r.Matrix(ATTR_SECOND_TRANSFORM));
        default: return turn(field(at, W, nullptr));
        }
    }
    if (IsListRow(type)) {
        const DWORD local = v.Get<DWORD>(s + kLocalCount), attached = v.Get<DWORD>(s + kAttachedCount);
        // The counts cut the list into ranges. With local 2, attached 3, total 5, row 11 evaluates
        // entries 0-1 at the local position, 2 at the world position with the source and 3-4 there
        // without it. Row 10 stops at 3 and reads entry 2 at the local position with the source.
        // Row 4 takes 2-4 at the world position, without the source.
        const DWORD end = type == 10 ? attached : v.Get<DWORD>(s + kTotalCount);
        D3DXVECTOR4 world(0, 0, 0, 0);
        for (DWORD k = 0; k < end; ++k) {
            const DWORD at = v.Ref(s, kFieldList + 4 * k, kEffectFieldData);
            if (k < local)
                Add4(&out, field(at, L, nullptr));
            else if (type == 10)
                Add4(&out, field(at, L, source));
            else
                Add4(&world, field(at, W, type >= 11 && k < attached ? source : nullptr));
        }
        // Just the sum taken at the world position is turned, and once for the whole range; the
        // values from the local position go in as they are.
        if (type != 10 && end > local) Add4(&out, turn(world));
        return out;
    }
    // Hook rows, and with an embedded source added after the transforms.
    GetParticleVectorHook(v.Get<int>(s + kHookSlot))(&out, &W);
    out = turn(out);
    // Added after turn because the embedded source has applied its own row's transforms already.
    if (type >= 17) Add4(&out, EvaluateVectorSource(r, s + kSecond, depth + 1));
    return out;
}

// ---- Forces -----------------------------------------------------------------------

namespace {

inline constexpr int kForceTypes = 17;
// Serves as the least time step, and in AddTurn as the least length and the least squared length,
// below which the code does not divide.
inline constexpr float kSmallStep = 1e-6f;

// Where a force row keeps its vector source; 0 for rows without one.
DWORD ForceSource(DWORD type)
{
    // Returning 0 for none is unambiguous, as byte 0 belongs to the header. Rows 13 and 16 keep
    // the source at byte 32 because their own constants begin at byte 16.
    if ((type >= 3 && type <= 8) || type == 11) return kOwn;
    return type == 13 || type == 16 ? kSecond : 0;
}

// The turn of the velocity about the source axis: the part across s keeps
// its length and turns toward k3 (v x s). Row 6 in its scaled form, row 7
// exactly for the integrator's step.
void AddTurn(const CRecordAccess& r, const D3DXVECTOR4& s, D3DXVECTOR4* sum, float dt, bool exact)
{
    const D3DXVECTOR4 vel = r.Vector(ATTR_VELOCITY);
    const float k3 = r.Float(ATTR_K3);
    D3DXVECTOR4 w;
    CrossVector(&w, vel, s);
    const float ss = Dot3(s, s);
    if (exact && ss <= kSmallStep) return;
    // Splits the velocity along s: for velocity (3,4,0) and s (0,2,0), t = 8 / 4 = 2 and the part
    // across is (3,0,0). A zero axis gives t = 0, so the whole velocity counts as across.
    const float t = ss > 0.0f ? Dot3(vel, s) / ss : 0.0f;
    const D3DXVECTOR4 across(vel.x - t * s.x, vel.y - t * s.y, vel.z - t * s.z, 0.0f);
    if (!exact) {
        // The scaled form works on the part across times dt and adds the difference between its
        // turned and unturned vectors. With across (3,0,0), v x s (0,0,6), k3 0.5 and dt 0.1, P is
        // (0.3,0,0) and the sum gains about (-0.088, 0, 0.212). The w term takes off the
        // velocity's w times dt.
        const D3DXVECTOR4 P(across.x * dt, across.y * dt, across.z * dt, vel.w * dt);
        D3DXVECTOR4 n;
        Normalize3(
            &n, D3DXVECTOR4((across.x + k3 * w.x) * dt, (across.y + k3 * w.y) * dt, (across.z + k3 * w.z) * dt, 0.0f));
        const float length = Length3(P);
        sum->x += length * n.x - P.x;
        sum->y += length * n.y - P.y;
        sum->z += length * n.z - P.z;
        sum->w -= P.w;
        return;
    }
    const float m = r.Float(ATTR_MASS), length = Length3(across);
    // Nothing to turn when the part across is tiny; a zero mass or step would divide by zero
    // below.
    if (length <= kSmallStep || m == 0.0f || dt <= 0.0f) return;
    D3DXVECTOR4 n;
    Normalize3(&n, D3DXVECTOR4(across.x + dt / m * k3 * w.x, across.y + dt / m * k3 * w.y, across.z + dt / m * k3 * w.z,
                               0.0f));
    // The integrator multiplies the sum by dt / m, so m / dt cancels it, and this force alone
    // changes the velocity by exactly length * n - across. That keeps the length of the part
    // across whatever the step.
    const float k = m / dt;
    sum->x += k * (length * n.x - across.x);
    sum->y += k * (length * n.y - across.y);
    sum->z += k * (length * n.z - across.z);
}

// The stable drag in the particle's own axes: u turned into them, each axis
// damped by its weight g_i, turned back; at most brings u to rest in a step.
void AddAxisDrag(const CRecordAccess& r, DWORD f, const D3DXVECTOR4& u, D3DXVECTOR4* sum, float dt, float sign)
{
    const D3DXVECTOR4 g = BlockVector(r.View(), f + kOwn);
    const float m = r.Float(ATTR_MASS), dd = r.Float(ATTR_DRAG) * dt;
    D3DXVECTOR4 w = Times(u, r.Matrix(ATTR_INVERSE_LOCAL_MATRIX));
    // g / (m / (d dt) + g), written without the division by d dt.
    auto damp = [&](float gi) {
        // For non-negative inputs the result lies between 0 and 1, the share of u removed on that
        // axis. Mass 2, weight 1 and drag times dt 2 give 2 / 4 = 0.5; a zero weight leaves its
        // axis undamped.
        const float den = m + gi * dd;
        return den != 0.0f ? gi * dd / den : 0.0f;
    };
    w.x *= damp(g.x);
    w.y *= damp(g.y);
    w.z *= damp(g.z);
    w = Times(w, r.Matrix(ATTR_LOCAL_MATRIX));
    // m / dt turns the velocity change into a force that the integrator turns back. The sign is -1
    // when u is the particle's own velocity and +1 when it is the source minus the velocity.
    if (dt > 0.0f) Add3(sum, w, sign * m / dt);
}

}  // namespace

bool CheckForce(const SParticleModuleCheck& c, DWORD f, int depth)
{
    const SParticleProgramView& v = c.view;
    if (depth > kMaxModuleDepth || !CheckHeader(v, f, kModuleSize, kForceTypes)) return false;
    const DWORD type = v.Get<DWORD>(f + kModuleType);
    const int* a = c.attributes;
    // The embedded source is checked before the row's own needs, so the cases below name just what
    // the force itself reads.
    if (const DWORD at = ForceSource(type)) {
        if (!v.Has(f, at + kSourceSize) || !CheckVectorSource(c, f + at, depth + 1)) return false;
    }
    switch (type) {
    case 0: return v.Has(f, kOwn + 16) && Needs(a, {ATTR_MASS});
    case 1: return v.Has(f, kOwn + 16);
    case 2:
    case 3:
    case 10:
    case 11: return Needs(a, {ATTR_MASS, ATTR_DRAG, ATTR_VELOCITY});
    case 12: return v.Has(f, kOwn + 4) && Needs(a, {ATTR_MASS, ATTR_DRAG, ATTR_VELOCITY});
    // Reads the constant at byte 16 as row 12 does; the source check at byte 32 has already proved
    // that those bytes are there.
    case 13: return Needs(a, {ATTR_MASS, ATTR_DRAG, ATTR_VELOCITY});
    case 4: return Needs(a, {ATTR_MASS});
    case 5: return Needs(a, {ATTR_K3});
    case 6: return Needs(a, {ATTR_VELOCITY, ATTR_K3});
    case 7: return Needs(a, {ATTR_MASS, ATTR_VELOCITY, ATTR_K3});
    case 8: return true;
    // The noise runs on the particle's time input.
    case 9: return v.Has(f, 28) && Needs(a, {ATTR_NOISE_INPUT});
    case 14:
    case 16:
        return v.Has(f, kOwn + 16) &&
               Needs(a, {ATTR_MASS, ATTR_DRAG, ATTR_VELOCITY, ATTR_LOCAL_MATRIX, ATTR_INVERSE_LOCAL_MATRIX});
    case 15: return CheckExpression(v, f);
    default: return false;
    }
}

void BindForce(SParticleProgramView& v, DWORD f)
{
    const DWORD type = v.Get<DWORD>(f + kModuleType);
    v.Set<DWORD>(f + kModuleRow, type + 1);
    v.Set<DWORD>(f + kModulePrepared, 1);
    if (const DWORD at = ForceSource(type)) BindVectorSource(v, f + at);
    // AddNoise makes no such call itself, so a row 9 force has to be bound before it runs.
    if (type == 9) engine::InitNoiseVectors();
    if (type == 15) PrepareExpression(v, f);
}

void AddForce(const CRecordAccess& r, DWORD f, D3DXVECTOR4* sum, float dt, int depth)
{
    const SParticleProgramView& v = r.View();
    const DWORD type = v.Get<DWORD>(f + kModuleType);
    if (depth > kMaxModuleDepth || type >= static_cast<DWORD>(kForceTypes)) return;
    // Read for each row, also for those whose check does not ask for them; a missing attribute
    // reads as 0 and such a row does not use it.
    const float m = r.Float(ATTR_MASS), d = r.Float(ATTR_DRAG);
    const DWORD sourceAt = ForceSource(type);
    const D3DXVECTOR4 src = sourceAt ? EvaluateVectorSource(r, f + sourceAt, depth + 1) : D3DXVECTOR4(0, 0, 0, 0);
    const D3DXVECTOR4 vel = r.Vector(ATTR_VELOCITY);
    switch (type) {
    // Multiplying by the mass makes the block's vector an acceleration, since the integrator
    // divides by the mass again. Row 4 does the same with its source, while rows 1 and 8 add a
    // plain force.
    case 0: Add3(sum, BlockVector(v, f + kOwn), m); return;
    case 1: Add4(sum, BlockVector(v, f + kOwn)); return;
    case 2: Add3(sum, vel, -d); return;
    case 3: Add3(sum, Sub4(src, vel), d); return;
    case 4: Add3(sum, src, m); return;
    case 5: Add3(sum, src, r.Float(ATTR_K3)); return;
    case 6:
    case 7: AddTurn(r, src, sum, dt, type == 7); return;
    case 8: Add4(sum, src); return;
    case 9: AddNoise(r, f, sum); return;
    case 10:
    case 11: {
        // The drag with the step taken into account: the velocity changes by d dt / (m + d dt) of
        // itself, which stays below 1. With m 1, d 30 and dt 0.1, k is 30 / 4 = 7.5 and the change
        // 0.75 of the velocity, where row 2 would give 3 times it.
        const float den = m + d * dt;
        const float k = den != 0.0f ? m * d / den : 0.0f;
        if (type == 10)
            Add3(sum, vel, -k);
        else
            Add3(sum, Sub4(src, vel), k);
        return;
    }
    case 12:
    case 13: {
        const D3DXVECTOR4 u = type == 12 ? vel : Sub4(src, vel);
        const float c = v.Get<float>(f + kOwn);
        // The drag grows with the speed of u, and c sets how much remains near rest. With speed 3,
        // c 1, d 2, m 1 and dt 0.5, fd is 8, den 5 and k 1.6, so the step removes 0.8 of u. With c
        // = 0 and a non-zero fd, k is m / dt and u is removed whole.
        const float fd = (Length3(u) + c) * d;
        const float den = m * c + fd * dt;
        const float k = den != 0.0f ? m * fd / den : 0.0f;
        Add3(sum, u, type == 12 ? -k : k);
        return;
    }
    case 14: AddAxisDrag(r, f, vel, sum, dt, -1.0f); return;
    case 16: AddAxisDrag(r, f, Sub4(src, vel), sum, dt, 1.0f); return;
    case 15: Add4(sum, EvaluateExpressionVector(r, f)); return;
    default: return;
    }
}

}  // namespace particle_modules

// ---- Motion modules -------------------------------------------------------------

namespace {

using namespace particle_modules;

// Byte 16 again depends on the type: a force count, an embedded module or the reference to the
// rigid motion. Type 9 needs that word for its reference, so its embedded module lies at 32.
inline constexpr DWORD kForceCount = 16, kForces = 20, kEmbedded = 16, kRigidRef = 16, kRigidEmbedded = 32;
// Motion modules wrap each other at most this deep.
inline constexpr int kMaxMotionDepth = 4;

}  // namespace

bool CheckParticleMotion(const SParticleModuleCheck& c, DWORD m, int depth)
{
    const SParticleProgramView& v = c.view;
    const int* a = c.attributes;
    // The depth runs on into forces, vector sources and rigid motions instead of starting again at
    // 0; wrapped motions stop at 4, forces and sources at 8.
    if (depth > kMaxMotionDepth || !CheckHeader(v, m, kModuleSize, kMotionModuleTypes)) return false;
    const DWORD type = v.Get<DWORD>(m + kModuleType);
    switch (type) {
    case 0: {
        if (!v.Has(m, kForces) || !Needs(a, {ATTR_MASS, ATTR_VELOCITY, ATTR_LOCAL_POSITION})) return false;
        const DWORD n = v.Get<DWORD>(m + kForceCount);
        if (n > (v.size - m - kForces) / 4) return false;
        for (DWORD k = 0; k < n; ++k) {
            // Unlike a list of fields, a force list may have no empty entry. A reference back to
            // the module is refused, because its header would then be read as a force.
            const DWORD f = v.Ref(m, kForces + 4 * k, kModuleSize);
            if (!f || f == m || !CheckForce(c, f, depth + 1)) return false;
        }
        return true;
    }
    case 1:
        return Needs(a, {ATTR_LOCAL_POSITION}) && v.Has(m, kEmbedded + 20) &&
               CheckVectorSource(c, m + kEmbedded, depth + 1);
    case 2:
    case 4: return Needs(a, {ATTR_LOCAL_POSITION}) && CheckExpression(v, m);
    case 5:
    case 6:
    case 7:
        if (!Needs(a, {ATTR_LOCAL_POSITION, ATTR_WORLD_POSITION})) return false;
        // Type 5 uses the particle's own transform, type 6 the source's and type 7 both, hence the
        // two opposite tests.
        if (type != 6 && !Needs(a, {ATTR_TRANSFORM})) return false;
        if (type != 5 && !Needs(a, {ATTR_SOURCE})) return false;
        return CheckParticleMotion(c, m + kEmbedded, depth + 1);
    case 8: return Needs(a, {ATTR_LOCAL_POSITION, ATTR_VELOCITY}) && CheckParticleMotion(c, m + kEmbedded, depth + 1);
    case 9: {
        // The whole embedded header must lie in the block before the reference at byte 16 is
        // followed.
        if (!v.Has(m, kRigidEmbedded + kModuleSize)) return false;
        const DWORD rigid = v.Ref(m, kRigidRef, kModuleSize);
        return rigid && rigid != m && CheckParticleMotion(c, m + kRigidEmbedded, depth + 1) &&
               CheckRigidMotion(c, rigid, depth + 1);
    }
    case 10:
        return Needs(a, {ATTR_LOCAL_MATRIX, ATTR_INVERSE_LOCAL_MATRIX}) &&
               CheckParticleMotion(c, m + kEmbedded, depth + 1);
    default: return true;  // 3 does nothing; 11 is reached through the hook only
    }
}

// A non-zero row is stored as given; 0 asks for the default, type + 1, and is what embedded
// modules get. The module must have passed CheckParticleMotion, which bounds the recursion.
void BindParticleMotion(SParticleProgramView& v, DWORD m, DWORD row)
{
    const DWORD type = v.Get<DWORD>(m + kModuleType);
    v.Set<DWORD>(m + kModuleRow, row ? row : type + 1);
    v.Set<DWORD>(m + kModulePrepared, 1);
    switch (type) {
    case 0:
        for (DWORD k = 0, n = v.Get<DWORD>(m + kForceCount); k < n; ++k)
            if (const DWORD f = v.Ref(m, kForces + 4 * k, kModuleSize)) BindForce(v, f);
        return;
    case 1: BindVectorSource(v, m + kEmbedded); return;
    case 2:
    case 4: PrepareExpression(v, m); return;
    case 9:
        BindParticleMotion(v, m + kRigidEmbedded, 0);
        if (const DWORD rigid = v.Ref(m, kRigidRef, kModuleSize)) BindRigidMotion(v, rigid);
        return;
    case 5:
    case 6:
    case 7:
    case 8:
    case 10: BindParticleMotion(v, m + kEmbedded, 0); return;
    default: return;
    }
}

void ApplyParticleMotion(const CParticleGroup& group, DWORD m, BYTE* record, float seconds, int depth)
{
    const SParticleProgramView& v = group.GetProgram()->GetView();
    // A row word of 0 means the module was never bound, and it then does nothing. The same test
    // guards embedded modules, as they come through here too.
    if (depth > kMaxMotionDepth || !v.Get<DWORD>(m + kModuleRow)) return;
    const CRecordAccess r(group, record);
    const DWORD type = v.Get<DWORD>(m + kModuleType);
    switch (type) {
    case 0: {
        // The particle stands still for a step this short, which also keeps the forces' divisions
        // by dt away from zero.
        if (seconds <= kSmallStep) return;
        // The forces are summed before the velocity is written, so each sees the velocity from the
        // start of the step and their order in the list does not matter beyond rounding.
        D3DXVECTOR4 sum(0, 0, 0, 0);
        for (DWORD k = 0, n = v.Get<DWORD>(m + kForceCount); k < n; ++k)
            if (const DWORD f = v.Ref(m, kForces + 4 * k, kModuleSize)) AddForce(r, f, &sum, seconds, depth + 1);
        const float mass = r.Float(ATTR_MASS);
        // With zero mass the forces have no effect, but the particle still drifts with the
        // velocity it has.
        const float a = mass != 0.0f ? seconds / mass : 0.0f;
        D3DXVECTOR4 vel = r.Vector(ATTR_VELOCITY), pos = r.Vector(ATTR_LOCAL_POSITION);
        vel.x += a * sum.x;
        vel.y += a * sum.y;
        vel.z += a * sum.z;
        // Moves by the velocity just updated, not the old one. From rest, a force of 4 on mass 2
        // over 0.1 s gives a velocity of 0.2 and a move of 0.02.
        pos.x += seconds * vel.x;
        pos.y += seconds * vel.y;
        pos.z += seconds * vel.z;
        r.SetVector(ATTR_VELOCITY, vel);
        r.SetVector(ATTR_LOCAL_POSITION, pos);
        return;
    }
    case 1:
    case 2:
    case 4: {
        const D3DXVECTOR4 add =
            type == 1 ? EvaluateVectorSource(r, m + kEmbedded, depth + 1) : EvaluateExpressionVector(r, m);
        D3DXVECTOR4 pos = r.Vector(ATTR_LOCAL_POSITION);
        // Type 2 replaces the position, w included. Types 1 and 4 take the value as a velocity,
        // scale it by the step and keep the position's w.
        if (type == 2) {
            pos = add;
        } else {
            pos.x += add.x * seconds;
            pos.y += add.y * seconds;
            pos.z += add.z * seconds;
        }
        r.SetVector(ATTR_LOCAL_POSITION, pos);
        return;
    }
    case 5:
    case 6:
    case 7: {
        // The embedded motion goes first, so the world position is derived from this step's local
        // position.
        ApplyParticleMotion(group, m + kEmbedded, record, seconds, depth + 1);
        D3DXMATRIX M;
        D3DXMatrixIdentity(&M);
        if (type != 6) M = r.Matrix(ATTR_TRANSFORM);
        // When the source cannot be resolved, M stays as it is: the own transform for type 7,
        // identity for type 6.
        if (type != 5)
            if (const CEffectFrame* source = r.Source()) M = Product(M, source->current);
        r.SetVector(ATTR_WORLD_POSITION, Times(r.Vector(ATTR_LOCAL_POSITION), M));
        return;
    }
    case 8: {
        // Too short to divide by: the embedded motion still runs, but no velocity is derived from
        // the move.
        if (seconds <= kSmallStep) {
            ApplyParticleMotion(group, m + kEmbedded, record, seconds, depth + 1);
            return;
        }
        // Copied before the embedded motion overwrites it. A move in x from 1 to 1.5 in 0.25 s
        // gives a velocity of 2, which replaces whatever velocity the embedded motion stored.
        const D3DXVECTOR4 before = r.Vector(ATTR_LOCAL_POSITION);
        ApplyParticleMotion(group, m + kEmbedded, record, seconds, depth + 1);
        const D3DXVECTOR4 after = r.Vector(ATTR_LOCAL_POSITION);
        r.SetVector(ATTR_VELOCITY, D3DXVECTOR4((after.x - before.x) / seconds, (after.y - before.y) / seconds,
                                               (after.z - before.z) / seconds, (after.w - before.w) / seconds));
        return;
    }
    case 9:
        // The translation goes first, so the rigid motion finds the attributes it has already
        // updated.
        ApplyParticleMotion(group, m + kRigidEmbedded, record, seconds, depth + 1);
        if (const DWORD rigid = v.Ref(m, kRigidRef, kModuleSize)) ApplyRigidMotion(r, rigid, seconds, depth + 1);
        return;
    case 10: {
        // The inverse is taken after the embedded motion, which may change the local matrix. Axis
        // drag inside that motion therefore still reads the inverse stored before this call.
        ApplyParticleMotion(group, m + kEmbedded, record, seconds, depth + 1);
        D3DXMATRIX inverse;
        InvertOrthonormalMatrix(&inverse, r.Matrix(ATTR_LOCAL_MATRIX));
        r.SetMatrix(ATTR_INVERSE_LOCAL_MATRIX, inverse);
        return;
    }
    default: return;
    }
}
