/*
 * Reads a particle program straight out of one memory block, checks it and runs its emitters,
 * frame selectors and transforms. Parts of the block refer to each other by offsets relative to
 * the holder, and the bounded view turns these into positions. PrepareParticleProgram checks the
 * groups, emitters and list objects before it binds any of them, and the running code relies on
 * that. In a step, Update on an emitter gathers the births that are due and refreshes its
 * transform, after which Emit hands them to the group. Frame selectors keep no state in the block;
 * the caller holds it.
 */
#include "engine3d/particleprogram.h"

#include <cmath>
#include <cstring>

#include "engine3d/effectpart.h"
#include "engine3d/math3d.h"
#include "engine3d/random.h"

using namespace particle_layout;

// A read that does not fit inside the block yields zero instead of failing, and a write that does
// not fit is dropped. Callers must therefore use Has where a zero and a missing field mean
// different things. Copying bytes also makes unaligned offsets acceptable.
template <class T>
T SParticleProgramView::Get(DWORD at) const
{
    T value{};
    if (Has(at, sizeof(T))) std::memcpy(&value, base + at, sizeof(T));
    return value;
}

template <class T>
void SParticleProgramView::Set(DWORD at, T value)
{
    if (Has(at, sizeof(T))) std::memcpy(base + at, &value, sizeof(T));
}

// The template bodies live in this source file, so other files can link just the types
// instantiated here. Using Get or Set with a new type needs a line added to this list.
template DWORD SParticleProgramView::Get<DWORD>(DWORD) const;
template int SParticleProgramView::Get<int>(DWORD) const;
template WORD SParticleProgramView::Get<WORD>(DWORD) const;
template SHORT SParticleProgramView::Get<SHORT>(DWORD) const;
template BYTE SParticleProgramView::Get<BYTE>(DWORD) const;
template float SParticleProgramView::Get<float>(DWORD) const;
template void SParticleProgramView::Set<DWORD>(DWORD, DWORD);
template void SParticleProgramView::Set<int>(DWORD, int);
template void SParticleProgramView::Set<WORD>(DWORD, WORD);
template void SParticleProgramView::Set<SHORT>(DWORD, SHORT);
template void SParticleProgramView::Set<BYTE>(DWORD, BYTE);
template void SParticleProgramView::Set<float>(DWORD, float);

// Turns an offset stored relative to holder into a position in the block. Zero comes back both for
// an empty reference and for one whose target does not fit, so CheckRef looks at the raw field to
// tell them apart. A holder at 100 with a field of 0xFFFFFFF0 refers to 84.
DWORD SParticleProgramView::Ref(DWORD holder, DWORD field, DWORD bytes) const
{
    const DWORD value = Get<DWORD>(holder + field);
    if (value == 0) return 0;
    const DWORD at = holder + value;  // 32-bit wrap: negative offsets point back
    return Has(at, bytes) ? at : 0;
}

// Sizes in bytes: 64 for a matrix, 16 for a four-component vector, 4 for a single value. Unknown
// indices also give 4. The group check uses these to prove that an attribute fits its record, so
// too small an entry would let an access run past the end.
DWORD ParticleAttributeSize(int a)
{
    switch (a) {
    case 5:
    case 7:
    case 8:
    case 12:
    case 13:
    case 18: return 64;
    case 6:
    case 9:
    case 10:
    case 11:
    case 14:
    case 15:
    case 16:
    case 17:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25: return 16;
    default: return 4;
    }
}

// Names the attribute that the paired initial operations 12 to 15 work with, or -1 for none. The
// relation is not symmetric: 13 leads to 12, but 12 has no partner.
int ParticleAttributePartner(int a)
{
    static constexpr signed char kPartner[ATTR_COUNT] = {
        -1, -1, -1, -1, -1, -1, -1, 18, 7,  19, 20, 21, -1, 12, 22, 23, 24, 25, 7,  9,  10, 11, 14, 15, 16, 17,
        -1, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 48, -1, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 36, -1, -1};
    return a >= 0 && a < ATTR_COUNT ? kPartner[a] : -1;
}

// The id is unsigned, so one comparison covers the whole range; unknown ids and those without an
// attribute both give -1.
int ParameterAttribute(DWORD id)
{
    static constexpr signed char kTable[31] = {9,  7,  -1, -1, 4,  27, 28, 29, 10, 32, 33, 34, 35, -1, -1, -1,
                                               -1, -1, -1, -1, -1, -1, 4,  39, 40, 41, 20, 44, 45, 46, 47};
    return id < 31 ? kTable[id] : -1;
}

// Frame selectors

namespace {

struct SSelector {
    int type;
    DWORD rate;  // bits: float for types 1, 2; hold for type 3
    DWORD count;
};

SSelector ReadSelector(const SParticleProgramView& view, DWORD selector)
{
    // The rate is fetched as raw bits because its meaning depends on the type; RateOf reinterprets
    // them as a float for types 1 and 2.
    SSelector s{view.Get<int>(selector), view.Get<DWORD>(selector + kSelectorRate),
                view.Get<DWORD>(selector + kSelectorCount)};
    // No frames acts as one frame.
    if (s.count == 0) s.count = 1;
    return s;
}

float RateOf(const SSelector& s)
{
    float f;
    std::memcpy(&f, &s.rate, 4);
    return f;
}

// hold x count, one frame when either is 0.
DWORD Cycle(const SSelector& s)
{
    const DWORD n = s.rate * s.count;
    return n ? n : 1;
}

DWORD Trunc(float f)
{
    // The negated comparison also catches NaN, which becomes 0 like values out of range. Going
    // through a 64-bit integer gives negatives a defined wrap: -1.5 becomes 0xFFFFFFFF, so adding
    // the first frame steps one back.
    if (!(f > -4.0e9f && f < 4.0e9f)) return 0;
    return static_cast<DWORD>(static_cast<long long>(f));
}

}  // namespace

void AdvanceFrame(const SParticleProgramView& view, DWORD selector, SFrameState* state)
{
    const SSelector s = ReadSelector(view, selector);
    switch (s.type) {
    // Frames run with age: age 2.5 at rate 4 is 10 frames, and from first = 3 with 8 frames that
    // shows (10 + 3) % 8 = 5.
    case 1: state->current = (Trunc(state->age * RateOf(s)) + state->first) % s.count; break;
    case 2:
        // Here the rate counts frames over the whole life: age 1 of life 4 at rate 8 gives frame
        // 2. A life of 0 stays on the first frame instead of dividing by zero.
        state->current =
            (Trunc(state->life != 0.0f ? state->age / state->life * RateOf(s) : 0.0f) + state->first) % s.count;
        break;
    // This type counts calls, not time, so it must be advanced once per step. With a hold of 3 and
    // 4 frames, current runs from 0 to 11, and GetFrameRect divides it by the hold to find the
    // frame.
    case 3: state->current = (state->current + 1) % Cycle(s); break;
    default: break;
    }
}

// The same rules as AdvanceFrame, but with the state passed in and the result returned, so the
// caller decides what to store.
DWORD FrameAtTime(const SParticleProgramView& view, DWORD selector, DWORD current, DWORD first, float age, float life)
{
    const SSelector s = ReadSelector(view, selector);
    switch (s.type) {
    case 1: return (first + Trunc(age * RateOf(s))) % s.count;
    case 2: return (first + Trunc(life != 0.0f ? RateOf(s) / life * age : 0.0f)) % s.count;
    case 3: return (current + 1) % Cycle(s);
    default: return current;
    }
}

void StartFrames(const SParticleProgramView& view, DWORD selector, SFrameState* state, DWORD v)
{
    const SSelector s = ReadSelector(view, selector);
    // Type 3 state is kept in calls, so the starting frame is scaled by the hold: v = 5 with a
    // hold of 3 and 4 frames gives 15 % 12 = 3, the first call of frame 1. The other types store
    // the frame itself.
    state->first = state->current = s.type == 3 ? (v * s.rate) % Cycle(s) : v % s.count;
}

DWORD StartFrame(const SParticleProgramView& view, DWORD selector, DWORD v)
{
    const SSelector s = ReadSelector(view, selector);
    return s.type == 3 ? (v % s.count) * s.rate : v % s.count;
}

void GetFrameRect(const SParticleProgramView& view, DWORD selector, DWORD value, float out[4])
{
    const SSelector s = ReadSelector(view, selector);
    DWORD index = value;
    if (s.type == 3) index = s.rate ? value / s.rate : 0;
    const DWORD at = selector + kSelectorRects + 16 * index;
    // Tests the stored count rather than the one ReadSelector raises to 1, so a selector with no
    // frames falls back to the full 0 to 1 rectangle, as does an index beyond the last frame.
    if (index >= view.Get<DWORD>(selector + kSelectorCount) || !view.Has(at, 16)) {
        out[0] = out[1] = 0.0f;
        out[2] = out[3] = 1.0f;
        return;
    }
    std::memcpy(out, view.base + at, 16);
}

void BindFrameSelector(SParticleProgramView& view, DWORD selector)
{
    view.Set<DWORD>(selector + 4, view.Get<DWORD>(selector) + 1);
}

// Transforms

void CParticleTransform::Attach(DWORD newTarget)
{
    // A target of 1 makes Update follow the owner's matrix. A target of 0 resets both matrices to
    // identity and the velocity to zero; any other value leaves them as they were.
    row = 1;
    target = newTarget;
    if (!newTarget) {
        D3DXMatrixIdentity(&current);
        D3DXMatrixIdentity(&second);
        std::memset(&velocity, 0, sizeof velocity);
    }
}

void CParticleTransform::Update(const D3DXMATRIX* owner, float seconds)
{
    if (target == 1 && owner) current = *owner;
    // second keeps the inverse of the last matrix: the change over the step.
    D3DXMATRIX change;
    // The inverse of the previous matrix times the current one is identity when nothing moved, so
    // subtracting identity and dividing by the time gives the rate of change. Moving from x = 2 to
    // x = 5 in 0.5 seconds puts 6 in the translation row.
    D3DXMatrixMultiply(&change, &second, &current);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            velocity.m[i][j] = seconds > 0.0f ? (change.m[i][j] - (i == j ? 1.0f : 0.0f)) / seconds : 0.0f;
    // Must come after the velocity, which still needs the previous inverse. It is refreshed even
    // when no time passed, so the next step measures from here.
    InvertAffineMatrix(&second, current);
    second.m[3][3] = 1.0f;
}

BOOL ParticleShapeContains(const SParticleProgramView& view, DWORD shape, const D3DXVECTOR4& p)
{
    // The point is compared against a shape centred on the origin: type 0 is a sphere that uses
    // the first value as its radius, type 1 a box with the three values as half sizes. Points on
    // the surface count as inside.
    const float a = view.Get<float>(shape + kShapeValues), b = view.Get<float>(shape + kShapeValues + 4),
                c = view.Get<float>(shape + kShapeValues + 8);
    switch (view.Get<int>(shape + kShapeType)) {
    case 0: return p.x * p.x + p.y * p.y + p.z * p.z <= a * a;
    case 1: return std::fabs(p.x) <= a && std::fabs(p.y) <= b && std::fabs(p.z) <= c;
    default: return FALSE;
    }
}

DWORD PackColorBytes(const float factors[4], DWORD templateColour)
{
    DWORD out = 0;
    for (int k = 0; k < 4; ++k) {
        // Factor k scales byte k, counted from the lowest. Fractions are cut off, so 0.5 times 255
        // gives 127. The clamps keep a channel from spilling into its neighbours, and the negated
        // test also turns NaN into 0.
        float v = factors[k] * static_cast<float>((templateColour >> (8 * k)) & 0xFF);
        if (!(v > 0.0f)) v = 0.0f;
        if (v > 255.0f) v = 255.0f;
        out |= static_cast<DWORD>(v) << (8 * k);
    }
    return out;
}

int IsReady(int, int) { return 1; }

// Emitters

void CParticleEmitter::Bind(CEffectProgram* program, DWORD record)
{
    // The record's parameters at the first binding; later preparations keep
    // what messages set.
    if (m_pProgram != program || m_dwRecord != record) {
        m_pProgram = program;
        m_dwRecord = record;
        const SParticleProgramView& view = program->GetView();
        std::memset(m_parameters, 0, sizeof m_parameters);
        for (int id = 0; id < kEmitterParameterCount; ++id)
            m_parameters[id] = view.Get<float>(record + kEmitterParameters + 4 * id);
    }
    // Cleared at every binding, unlike the parameters, so births left over from an earlier run do
    // not burst out after a new preparation.
    m_fCarry = 0.0f;
    m_dwPending = 0;
    if (CParticleTransform* t = GetTransform()) {
        t->count = 0;
        t->Attach(1);
        // With second at identity, the zero-length update takes over the owner's matrix, leaves
        // the velocity at zero and stores the inverse. The first real step then measures motion
        // from the owner's position and not from the origin.
        D3DXMatrixIdentity(&t->second);
        t->Update(&program->GetOwnerMatrix(), 0.0f);
    }
}

// The transform lies inside the program block and is used in place, so the pointer is good no
// longer than the block itself. It is null until an emitter has been bound to a record.
CParticleTransform* CParticleEmitter::GetTransform() const
{
    if (!m_pProgram || !m_dwRecord) return nullptr;
    return reinterpret_cast<CParticleTransform*>(m_pProgram->GetView().At(m_dwRecord + kEmitterTransform));
}

CParticleGroup* CParticleEmitter::GetGroup() const
{
    if (!m_pProgram || !m_dwRecord) return nullptr;
    return m_pProgram->FindGroup(m_pProgram->GetView().Ref(m_dwRecord, kEmitterGroup));
}

void CParticleEmitter::Message(DWORD code, void* parameter)
{
    auto* param = static_cast<SEffectParam*>(parameter);
    // The low byte alone selects the message; higher bits are ignored.
    switch (code & 0xFF) {
    case 0: m_pTarget = parameter; break;
    case 1:
        // Resets the placement and the waiting births, while the parameters set by message 6 stay
        // in force.
        D3DXMatrixIdentity(&m_matrix);
        m_pTarget = nullptr;
        m_fCarry = 0.0f;
        m_dwPending = 0;
        break;
    case 2:
    case 3: ApplyPlacementMessage(code & 0xFF, parameter, &m_matrix); break;
    case 4:
        ++m_dwEmitRequests;
        // Queues births for the next Emit. A second request before then replaces the first and
        // does not add to it, and the number is capped at MAX_EMISSION.
        if (param) m_dwPending = param->id < DWORD{MAX_EMISSION} ? param->id : DWORD{MAX_EMISSION};
        break;
    case 5:
        ++m_dwEmitRequests;
        if (param) {
            // Message 5 emits at once and works on a copy, so a placement handed over applies to
            // this burst and the emitter's own matrix stays as it is. If both flags are set, the
            // full matrix wins over the position.
            D3DXMATRIX P = m_matrix;
            const DWORD flags = param->GetEmitFlags();
            if ((flags & EMIT_WITH_MATRIX) && param->pointer)
                std::memcpy(&P, param->pointer, 64);
            else if ((flags & EMIT_AT_POSITION) && param->pointer)
                std::memcpy(&P.m[3][0], param->pointer, 16);
            const D3DXVECTOR4 position(P.m[3][0], P.m[3][1], P.m[3][2], 1.0f);
            // A placement handed over is in the world; without one the
            // particles start where the emitter sits.
            const bool placed = (flags & (EMIT_WITH_MATRIX | EMIT_AT_POSITION)) && param->pointer;
            Emit(P, position, nullptr, placed ? nullptr : GetTransform(),
                 param->id < DWORD{MAX_EMISSION} ? param->id : DWORD{MAX_EMISSION}, 0.0f);
        }
        break;
    case 6:
        // Placement parameters are consumed by the helper. Of the rest, ids 2 to 12 and 20 to 30
        // are stored as floats and 16 to 19 are read as 16-bit integers; other ids are ignored.
        if (!param || ApplyPlacementParam(param, &m_matrix)) break;
        if ((param->id >= 2 && param->id <= 12) || (param->id >= 20 && param->id <= 30)) {
            m_parameters[param->id] = GetParamFloat(param);
        } else if (param->id >= 16 && param->id <= 19) {
            m_parameters[param->id] = GetParamUInt16(param);
        }
        break;
    default: break;
    }
}

void CParticleEmitter::Update(float dt)
{
    m_fSeconds = dt > 0.0f ? dt : 0.0f;
    if (CParticleTransform* t = GetTransform()) t->Update(m_pProgram ? &m_pProgram->GetOwnerMatrix() : nullptr, dt);
    const float rate = m_parameters[RATE];
    // Fractions of a birth are carried between steps. At rate 30 and a step of 0.05 the carry
    // gains 1.5, so Emit releases one particle and keeps 0.5 for the next step.
    if (rate > 0.0f && dt > 0.0f) m_fCarry += rate * dt;
    // Written as a negated comparison so that a NaN also ends up at the cap, before Emit converts
    // the carry to an integer.
    if (!(m_fCarry < static_cast<float>(MAX_EMISSION))) m_fCarry = static_cast<float>(MAX_EMISSION);
}

// Expects Update to have run for this step, since it uses both the carry and the step length
// stored there. The pending requests are taken and cleared, so they are released once.
void CParticleEmitter::Emit()
{
    const DWORD fromRate = static_cast<DWORD>(m_fCarry);
    m_fCarry -= static_cast<float>(fromRate);
    const DWORD requested = m_dwPending;
    m_dwPending = 0;
    const D3DXVECTOR4 position(m_matrix.m[3][0], m_matrix.m[3][1], m_matrix.m[3][2], 1.0f);
    // Births of the rate spread over the step; requested ones at its end.
    Emit(m_matrix, position, nullptr, GetTransform(), fromRate, m_fSeconds);
    Emit(m_matrix, position, nullptr, GetTransform(), requested, 0.0f);
}

void CParticleEmitter::Emit(const D3DXMATRIX& P, const D3DXVECTOR4& position, const D3DXVECTOR4*,
                            CParticleTransform* source, DWORD count, float seconds)
{
    CParticleGroup* group = GetGroup();
    if (!group) return;
    for (DWORD i = 0; i < count; ++i) {
        // Spaces the births evenly over the step: 4 births in 0.1 seconds get 0, 0.025, 0.05 and
        // 0.075. A single birth gets 0, as do requested ones, which pass a step of 0.
        const float remaining = count > 1 ? seconds * static_cast<float>(i) / static_cast<float>(count) : 0.0f;
        group->Spawn(this, P, position, source, remaining);
    }
    m_fEmission = 1.0f;
}

namespace {

D3DXVECTOR4 ReadVector(const SParticleProgramView& view, DWORD at)
{
    return D3DXVECTOR4(view.Get<float>(at), view.Get<float>(at + 4), view.Get<float>(at + 8), view.Get<float>(at + 12));
}

}  // namespace

// The offset is added before the speed scales the sum: direction (0, 1, 0), offset (0.5, 0, 0) and
// speed 4 give (2, 4, 0). Like the other initial-value getters, it needs a bound emitter, because
// the program pointer is used untested.
void CParticleEmitter::GetInitialVelocity(D3DXVECTOR4* out) const
{
    const SParticleProgramView& view = m_pProgram->GetView();
    const D3DXVECTOR4 d = ReadVector(view, m_dwRecord + kEmitterDirection);
    const D3DXVECTOR4 o = ReadVector(view, m_dwRecord + kEmitterOffset);
    const float speed = view.Get<float>(m_dwRecord + kEmitterSpeed);
    *out = D3DXVECTOR4((d.x + o.x) * speed, (d.y + o.y) * speed, (d.z + o.z) * speed, 0.0f);
}

void CParticleEmitter::GetInitialAngularVelocity(D3DXVECTOR4* out) const
{
    const SParticleProgramView& view = m_pProgram->GetView();
    const D3DXVECTOR4 d = ReadVector(view, m_dwRecord + kEmitterSpin);
    const float k = view.Get<float>(m_dwRecord + kEmitterSpinSpeed);
    *out = D3DXVECTOR4(d.x * k, d.y * k, d.z * k, d.w * k);
}

void CParticleEmitter::GetInitialOrientation(D3DXMATRIX* out) const
{
    const SParticleProgramView& view = m_pProgram->GetView();
    const float angle = view.Get<float>(m_dwRecord + kEmitterAngle);
    // A negligible angle, or below an axis without length, means no rotation. The length test also
    // stops the normalisation from dividing by zero.
    if (std::fabs(angle) <= 1e-6f) {
        D3DXMatrixIdentity(out);
        return;
    }
    D3DXVECTOR4 axis = ReadVector(view, m_dwRecord + kEmitterAxis);
    const float len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (!(len > 0.0f)) {
        D3DXMatrixIdentity(out);
        return;
    }
    axis = D3DXVECTOR4(axis.x / len, axis.y / len, axis.z / len, 0.0f);
    MatrixRotationAxisCosSin(out, axis, std::cos(angle), std::sin(angle));
}

// Reads a base value and, in the next four bytes, the width of a random range: base 5 and width 3
// give 5, 6 or 7. A width of 0 returns the base without a modulo by zero and without drawing a
// random number.
int CParticleEmitter::RandomRange(DWORD at) const
{
    const SParticleProgramView& view = m_pProgram->GetView();
    const int fixed = view.Get<int>(m_dwRecord + at);
    const DWORD range = view.Get<DWORD>(m_dwRecord + at + 4);
    return range ? fixed + static_cast<int>(engine::RandomUInt32() % range) : fixed;
}

int CParticleEmitter::GetSubIndexOffset() const { return RandomRange(kEmitterSubIndex); }
int CParticleEmitter::GetFrameStart() const { return RandomRange(kEmitterFrameStart); }
int CParticleEmitter::GetTextureBase() const
{
    const CEffectPart* part = m_pProgram ? m_pProgram->GetOwnerPart() : nullptr;
    return (part ? part->GetTextureBase() : 0) + RandomRange(kEmitterTextureBase);
}
BOOL CParticleEmitter::InheritsVelocity() const
{
    // The group can veto what the emitter record asks for through its option; an emitter without a
    // group follows its record alone.
    const CParticleGroup* group = GetGroup();
    return m_pProgram->GetView().Get<int>(m_dwRecord + kEmitterInherit) != 0 &&
           !(group && (group->GetOptions() & GROUP_NO_INHERIT));
}

// Preparation

namespace {

bool Aligned(DWORD at) { return (at & 3) == 0; }

// Checks a count-prefixed reference array at holder (count at countField,
// array reference at arrayField) and each entry (each object at least bytes
// long, entries of 0 allowed).
bool CheckArray(const SParticleProgramView& v, DWORD holder, DWORD countField, DWORD arrayField, DWORD bytes)
{
    const DWORD n = v.Get<DWORD>(holder + countField);
    if (n == 0) return true;
    // Bounds the count first, so that 4 * n below cannot overflow and make a short array look
    // large enough.
    if (n > v.size / 4) return false;
    const DWORD array = v.Ref(holder, arrayField, 4 * n);
    if (!array || !Aligned(array)) return false;
    for (DWORD k = 0; k < n; ++k) {
        const DWORD entry = v.Get<DWORD>(array + 4 * k);
        if (entry == 0) continue;
        // Entries are relative to the holder, not to the array that lists them.
        const DWORD at = holder + entry;
        if (!v.Has(at, bytes) || !Aligned(at)) return false;
    }
    return true;
}

// An optional reference: 0, or an aligned object of bytes inside the block.
bool CheckRef(const SParticleProgramView& v, DWORD holder, DWORD field, DWORD bytes)
{
    if (v.Get<DWORD>(holder + field) == 0) return true;
    const DWORD at = v.Ref(holder, field, bytes);
    return at && Aligned(at);
}

// The record offset of attribute a, or -1.
int AttributeAt(const SParticleProgramView& v, DWORD group, int a)
{
    return a >= 0 && a < ATTR_COUNT ? v.Get<int>(group + kAttributes + 4 * a) : -1;
}

// Tells whether bytes at attribute a lie wholly inside a record and past its first 16 bytes. An
// absent attribute, -1, fails as well. In a record of 64, a 16-byte value fits at 48 but not at
// 52. The offset is compared with the size before the subtraction, which could otherwise wrap.
bool HasRoom(const SParticleProgramView& v, DWORD group, int a, DWORD bytes, DWORD recordSize)
{
    const int at = AttributeAt(v, group, a);
    return at >= static_cast<int>(sizeof(DWORD) * 4) && static_cast<DWORD>(at) <= recordSize &&
           bytes <= recordSize - static_cast<DWORD>(at);
}

// Whether the forward and finishing operations of one pair can run on the
// group's records.
bool CheckInitOperation(const SParticleProgramView& v, DWORD group, int cls, int op, int arg, DWORD r)
{
    auto has = [&](int a) { return HasRoom(v, group, a, ParticleAttributeSize(a), r); };
    auto hasAll = [&](std::initializer_list<int> list) {
        for (int a : list)
            if (!has(a)) return false;
        return true;
    };
    auto scaleOk = [&](int s) {
        switch (s) {
        case 0: return true;
        case 1: return has(30);
        case 2: return has(30) && has(31);
        case 3: return has(14);
        default: return false;
        }
    };
    switch (op) {
    // Operation 0 must name the argument that belongs to the group's class: 0 for classes 0 and 1,
    // 1 for class 2, 2 for class 3.
    case 0: return (arg == 0 && (cls == 0 || cls == 1)) || (arg == 1 && cls == 2) || (arg == 2 && cls == 3);
    case 1:
        if (arg < 0 || arg > 15) return false;
        // Arguments 0 to 7 work on positions and 8 to 15 on matrices in the same pattern: the
        // first of each half needs the world value alone, the second adds the local one, and the
        // rest also need the transform.
        if (arg <= 7) {
            if (!has(ATTR_WORLD_POSITION)) return false;
            if (arg == 0) return true;
            if (arg == 1) return has(ATTR_LOCAL_POSITION);
            return has(ATTR_LOCAL_POSITION) && has(ATTR_TRANSFORM);
        }
        if (!has(ATTR_WORLD_MATRIX)) return false;
        if (arg == 8) return true;
        if (arg == 9) return has(ATTR_LOCAL_MATRIX);
        return has(ATTR_LOCAL_MATRIX) && has(ATTR_TRANSFORM);
    case 2: return arg >= 0 && arg <= 2 && has(ATTR_VELOCITY);
    case 3: return arg >= 0 && arg <= 2 && has(ATTR_ANGULAR_VELOCITY);
    case 4: return has(ATTR_SOURCE);
    case 5: {
        static constexpr int kTargets[5] = {4, 27, 28, 29, 36};
        return arg >= 0 && arg <= 4 && has(kTargets[arg]);
    }
    case 6: return scaleOk(arg);
    case 7: return scaleOk(arg) && hasAll({15, ATTR_WORLD_MATRIX});
    case 8: return scaleOk(arg) && has(16);
    case 9: return scaleOk(arg) && hasAll({15, 16, ATTR_WORLD_MATRIX});
    case 10: return cls != 3 && arg >= 0 && arg <= 3 && has(ATTR_RED + arg);
    case 11: return arg >= 0 && arg <= 3 && has(ATTR_RED + arg);
    case 12:
    case 13:
    case 14:
    case 15: {
        const int p = ParticleAttributePartner(arg);
        // Both ends of the pair are tested for the width the operation moves, which need not equal
        // the attribute's own size.
        const DWORD bytes = op == 15 ? 4 : op == 14 ? 16 : 64;
        return p >= 0 && HasRoom(v, group, arg, bytes, r) && HasRoom(v, group, p, bytes, r);
    }
    default: return false;  // trails and unknown operations
    }
}

// The smallest record of a class: its render item, frame state, life and age
// (class 3: its transform, age, life and sub-emitter slot count).
DWORD MinimumRecord(int cls) { return cls == 3 ? kSubSlots : cls == 2 ? kMatrixRecordSize : kQuadRecordSize; }

bool CheckObjectList(const SParticleProgramView& v, DWORD g, DWORD countField, DWORD arrayField)
{
    if (!CheckArray(v, g, countField, arrayField, kListObjectSize)) return false;
    const DWORD n = v.Get<DWORD>(g + countField);
    const DWORD array = n ? v.Ref(g, arrayField, 4 * n) : 0;
    for (DWORD k = 0; k < n; ++k)
        if (const DWORD e = v.Get<DWORD>(array + 4 * k); e && v.Get<DWORD>(g + e + 4) != 0) return false;
    return true;
}

// Checks one group with everything it refers to, without changing the block. The sub flag
// restricts a nested group to classes 0 to 2, and as class 3 alone can hold sub-groups, the
// recursion ends after one level.
bool CheckGroup(const SParticleProgramView& v, DWORD g, bool sub = false)
{
    if (!v.Has(g, kGroupSize) || !Aligned(g)) return false;
    const int cls = v.Get<SHORT>(g + kClass);
    // Trails arrive with their own runtime; sub-groups are plain groups.
    if (cls < 0 || cls > (sub ? 2 : 3) || (cls == 3 && !v.Has(g, kSubGroupSize))) return false;
    const SGroupFields f = GroupFields(cls);
    const int f1 = v.Get<int>(g + kPageFactor1), f2 = v.Get<int>(g + kPageFactor2);
    // Keeps the product of both factors within 0xFFFF and tests it by division so it cannot
    // overflow: with f1 = 256, f2 may be at most 255.
    if (f1 <= 0 || f2 <= 0 || f1 > 0xFFFF || f2 > 0xFFFF / f1) return false;
    const DWORD tmpl = v.Ref(g, kTemplate, 4);
    if (!tmpl || !Aligned(tmpl)) return false;
    // The template starts with the record size and must itself be that long. Every later attribute
    // and operator check measures against this value.
    const DWORD r = v.Get<DWORD>(tmpl);
    if (r < MinimumRecord(cls) || r > 0x10000 || (r & 3) != 0 || !v.Has(tmpl, r)) return false;
    if (cls == 3) {
        const DWORD slots = v.Get<DWORD>(tmpl + kSubSlotCount);
        // A slot takes 12 bytes. The minimum size tested above keeps the subtraction from
        // wrapping.
        if (slots > (r - kSubSlots) / 12) return false;
        // Sub-emitters (they emit with their own runtime), second-list
        // objects, sub-groups and fourth-list objects.
        if (!CheckArray(v, g, kSubCounts, kSubArrays, 4) || !CheckObjectList(v, g, kSubCounts + 4, kSubArrays + 4) ||
            !CheckObjectList(v, g, kSubCounts + 12, kSubArrays + 12) ||
            !CheckArray(v, g, kSubCounts + 8, kSubArrays + 8, kGroupSize))
            return false;
        const DWORD n = v.Get<DWORD>(g + kSubCounts + 8);
        const DWORD array = n ? v.Ref(g, kSubArrays + 8, 4 * n) : 0;
        for (DWORD k = 0; k < n; ++k)
            if (const DWORD e = v.Get<DWORD>(array + 4 * k); e && !CheckGroup(v, g + e, true)) return false;
    }
    const DWORD program = v.Get<DWORD>(g + kProgram);
    // A reference to the program must lead back to the start of the block: for a group at 0x40
    // that is 0xFFFFFFC0, which wraps the sum to 0.
    if (program != 0 && g + program != 0) return false;
    for (int a = 0; a < ATTR_COUNT; ++a) {
        const int at = AttributeAt(v, g, a);
        if (at == -1) continue;
        if (!Aligned(static_cast<DWORD>(at)) || !HasRoom(v, g, a, ParticleAttributeSize(a), r)) return false;
    }
    // The colour attribute is the render item's colour.
    if (cls != 3 && AttributeAt(v, g, ATTR_COLOUR) != -1 &&
        AttributeAt(v, g, ATTR_COLOUR) != static_cast<int>(kItemColour))
        return false;
    if (f.selector && !CheckRef(v, g, f.selector, kSelectorRects)) return false;
    if (const DWORD s = f.selector ? v.Ref(g, f.selector) : 0) {
        // The reference check covered just the header. The rectangles follow it at 16 bytes each,
        // and limiting the count first keeps 16 * count from wrapping.
        const DWORD type = v.Get<DWORD>(s), count = v.Get<DWORD>(s + kSelectorCount);
        if (type >= kFrameSelectorTypes || count > v.size / 16 || !v.Has(s, kSelectorRects + 16 * count)) return false;
    }
    if (!CheckRef(v, g, f.motion, kModuleSize)) return false;
    if (const DWORD m = v.Ref(g, f.motion))
        if (v.Get<DWORD>(m + kModuleType) >= kMotionModuleTypes) return false;
    if (!CheckArray(v, g, f.operatorCount, f.operators, kOperatorSize)) return false;
    if (const DWORD n = v.Get<DWORD>(g + f.operatorCount)) {
        const DWORD array = v.Ref(g, f.operators, 4 * n);
        for (DWORD k = 0; k < n; ++k) {
            const DWORD entry = v.Get<DWORD>(array + 4 * k);
            if (!entry) continue;
            const DWORD op = g + entry;
            const DWORD out = v.Get<DWORD>(op + kOperatorOutput);
            // An operator writes four bytes at this offset, so it must end inside the record and
            // stay clear of the first 16 bytes.
            if (v.Get<DWORD>(op + kOperatorType) >= kOperatorTypes || out < 16 || out > r - 4) return false;
        }
    }
    if (cls != 3 && !CheckArray(v, g, kExtraCount, kExtras, 4)) return false;
    if (!CheckRef(v, g, f.condition, kConditionSize)) return false;
    if (const DWORD c = v.Ref(g, f.condition)) {
        if (v.Get<DWORD>(c + kConditionType) >= kConditionTypes ||
            v.Get<DWORD>(c + kConditionShape + kShapeType) >= kParticleShapeTypes)
            return false;
        // The counter and the world position are what the test reads.
        if ((v.Get<DWORD>(c + kConditionMask) != 0 && !HasRoom(v, g, ATTR_COUNTER, 4, r)) ||
            !HasRoom(v, g, ATTR_WORLD_POSITION, 16, r))
            return false;
    }
    if (!CheckRef(v, g, kInitProgram, 4)) return false;
    if (const DWORD ip = v.Ref(g, kInitProgram)) {
        // A count followed by pairs of 16-bit values, operation and argument, four bytes a pair.
        // One unusable pair rejects the whole group.
        const DWORD n = v.Get<DWORD>(ip);
        if (n > v.size / 4 || !v.Has(ip + 4, 4 * n)) return false;
        for (DWORD k = 0; k < n; ++k)
            if (!CheckInitOperation(v, g, cls, v.Get<SHORT>(ip + 4 + 4 * k), v.Get<SHORT>(ip + 6 + 4 * k), r))
                return false;
    }
    return true;
}

bool CheckEmitter(const SParticleProgramView& v, DWORD e, const std::vector<DWORD>& groups)
{
    if (!v.Has(e, kEmitterSize) || !Aligned(e) || v.Get<DWORD>(e + 4) != 0) return false;
    if (v.Get<DWORD>(e + kEmitterGroup) == 0) return true;
    // The reference must hit the start of a listed group exactly; a valid position elsewhere in
    // the block is refused. An emitter without a group is accepted and emits nothing.
    const DWORD g = v.Ref(e, kEmitterGroup);
    for (DWORD known : groups)
        if (known && known == g) return true;
    return false;
}

}  // namespace

bool PrepareParticleProgram(CEffectProgram& program)
{
    SParticleProgramView& v = program.GetView();
    const std::vector<DWORD>& groups = program.GetObjects(PROGRAM_GROUPS);
    // All checks finish before the first write, so a program that is refused is left unchanged.
    // Zero entries in the lists are allowed and skipped.
    for (DWORD g : groups)
        if (g && !CheckGroup(v, g)) return false;
    for (DWORD e : program.GetObjects(PROGRAM_EMITTERS))
        if (e && !CheckEmitter(v, e, groups)) return false;
    for (int list : {PROGRAM_SECOND, PROGRAM_FOURTH})
        for (DWORD o : program.GetObjects(list))
            if (o && (!v.Has(o, kListObjectSize) || !Aligned(o) || v.Get<DWORD>(o + 4) != 0)) return false;
    // Emitters, the second list, the groups, the fourth list last.
    for (DWORD k = 0; k < groups.size(); ++k) program.GetGroup(k)->Bind(&program, groups[k]);
    // Emitters are bound after the groups and before any group is activated. Position k in the
    // list and emitter k belong together, so skipping an empty entry must not shift the numbering.
    for (DWORD k = 0; k < program.GetCount(PROGRAM_EMITTERS); ++k)
        if (const DWORD e = program.GetObjects(PROGRAM_EMITTERS)[k]) program.GetEmitter(k)->Bind(&program, e);
    // Marks the object as prepared through the field at 8. The field at 4 is left at zero, which
    // the check above demands again if the program is prepared another time.
    for (DWORD o : program.GetObjects(PROGRAM_SECOND))
        if (o) v.Set<DWORD>(o + 8, 1);
    for (DWORD k = 0; k < groups.size(); ++k)
        if (groups[k]) program.GetGroup(k)->Activate();
    for (DWORD o : program.GetObjects(PROGRAM_FOURTH))
        if (o) v.Set<DWORD>(o + 8, 1);
    return true;
}
