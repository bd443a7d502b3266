/*
 * Turns emitter and spawner nodes inside a program image into new particles. An emitter update
 * applies its controllers, converts the rate into a particle count and samples points, and each
 * point goes to the emitter's spawners. A spawner evaluates its own expressions to decide how many
 * particles the point gives, then hands them to its particle group. Context, inherited velocity
 * and speed are held in the spawner for the length of one spawn, and its getters read them. Bind
 * loads the working values from the initial ones, so it comes before updates. Messages and bursts
 * feed the same spawners, and the last functions reset raw particle records.
 */
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine3d/particles/effectcode.h"
#include "engine3d/particles/effectnodes.h"
#include "engine3d/particles/effectprogram.h"
#include "engine3d/particles/particleprogram.h"
#include "engine3d/core/math3d.h"
#include "engine3d/core/random.h"

using namespace emitter_layout;

namespace {

D3DXVECTOR4 Row(const D3DXMATRIX& m, int r) { return MatrixRow(m, r); }
void SetRow(D3DXMATRIX* m, int r, const D3DXVECTOR4& v) { SetMatrixRow(m, r, v); }

// Normalises x, y and z and sets w to 0, so the result acts as a direction. A zero vector gives
// zero instead of a division by zero, and so does one with a NaN component, since the comparison
// then fails.
D3DXVECTOR4 Unit3(const D3DXVECTOR4& v)
{
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return n > 0.0f ? D3DXVECTOR4(v.x / n, v.y / n, v.z / n, 0.0f) : D3DXVECTOR4(0, 0, 0, 0);
}

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// A count as a whole number of particles, capped: data never asks for more
// than a page-full of particles in one go.
DWORD WholeCount(float b)
{
    // The negated test also catches NaN, which would otherwise reach the cast to an integer.
    if (!(b >= 1.0f)) return 0;
    return b < static_cast<float>(CEffectEmitter::MAX_EMISSION) ? static_cast<DWORD>(b)
                                                                : DWORD{CEffectEmitter::MAX_EMISSION};
}

// Field of each parameter number: 0 none, else its byte offset (1 and 2 are
// the shape's matrix and translation, handled apart).
DWORD ParameterField(DWORD n)
{
    // Entries left at 0 mark numbers that name no plain float field, and SetParameter ignores
    // them. For example, 4 maps to byte 16 and 13 maps to nothing.
    static constexpr DWORD kFloats[31] = {0, 0, kRate, 24, 16,           12, 20, 28, 32, 36, 40, 44, 48, 0,  0, 0,
                                          0, 0, 0,     0,  kInitialRate, 64, 56, 52, 60, 68, 72, 76, 80, 84, 88};
    return n < 31 ? kFloats[n] : 0;
}

}  // namespace

SEffectBurst BurstFromParam(const SEffectParam& param)
{
    // A burst message reuses the parameter record: its id serves as the particle count and its
    // emit flags choose how the two pointers are read.
    return SEffectBurst{param.id, param.GetEmitFlags(), param.pointer, param.target};
}

// Emitters

void CEffectEmitter::SetDefaults(BYTE* node)
{
    // Builds an emitter node in the caller's buffer, which must hold kEffectEmitterSize bytes.
    // CEffectSpawner::Burst uses such a node so that expressions have emitter values to read when
    // no emitter is involved.
    std::memset(node, 0, kEffectEmitterSize);
    auto put = [&](DWORD at, auto value) { std::memcpy(node + at, &value, sizeof value); };
    put(0, kEffectEmitterSize);
    // A non-zero word here tells Bind that the first-time frame rebind has been done.
    put(4, DWORD{1});
    for (DWORD k = 0; k < 20; ++k) put(kParams + 4 * k, 1.0f);
    node[kRateMode] = 1;
    node[kSpread] = 1;
    node[kOrient] = 1;
    put(kEnabled, DWORD{1});
    auto* frame = reinterpret_cast<CEffectFrame*>(node + kFrame);
    frame->size = kEffectFrameSize;
    D3DXMatrixIdentity(&frame->current);
    D3DXMatrixIdentity(&frame->inverse);
    frame->slotA = frame->slotB = -1;
}

// Describes this node to the controller functions: its offset, its size and the byte spans of its
// values. The span table is static because the returned description refers to it after the call.
SControlledNode CEffectEmitter::Controlled(DWORD at)
{
    static constexpr SRecordSpan kValues[] = {
        {kTime, kShape}, {kRate, kSpawnerCount}, {kEnabled, kFrame}, {kFrame + 16, kFrame + 208}, {368, 384}};
    return SControlledNode{at, kEffectEmitterSize, kValues, std::size(kValues)};
}

// The address is worked out from the offset at each call, so no pointer into the image is kept in
// the object.
BYTE* CEffectEmitter::Node() const { return m_image->GetView().At(m_at); }
CEffectFrame* CEffectEmitter::GetFrame() const { return reinterpret_cast<CEffectFrame*>(Node() + kFrame); }

CEffectShape* CEffectEmitter::GetShape() const
{
    const SParticleProgramView& v = m_image->GetView();
    return ShapeAt(v, v.Ref(m_at, kShape, kEffectShapeHeadSize));
}

// Parameters are numbered from 1: number 1 is the float at kParams and number 6 the one 20 bytes
// further on. Numbers outside 1 to 10 read as 0.
float CEffectEmitter::GetParameter(int k) const { return k >= 1 && k <= 10 ? Get<float>(kParams + 4 * (k - 1)) : 0; }

float CEffectEmitter::GetRate() const { return Get<float>(kRate); }
float CEffectEmitter::GetInitialRate() const { return Get<float>(kInitialRate); }
float CEffectEmitter::GetTime() const { return Get<float>(kTime); }
float CEffectEmitter::GetCarry() const { return Get<float>(kCarry); }

// Only an emitter with a non-zero kRoot word takes its frame from the owner part; for others this
// does nothing.
void CEffectEmitter::RebindFrame()
{
    if (Get<DWORD>(kRoot)) GetFrame()->Rebind(m_image->GetOwnerPart());
}

// Restarts the emitter. Working shape, parameters and rate are overwritten from their stored
// copies, so changes made by controllers or messages to the working values do not survive, while
// changes to the initial values take effect here.
void CEffectEmitter::Bind()
{
    GetFrame()->Bind();
    if (Get<DWORD>(4) == 0) {
        RebindFrame();
        Set<DWORD>(4, 1);
    }
    SParticleProgramView& v = m_image->GetView();
    CEffectShape* working = ShapeAt(v, v.Ref(m_at, kShape, kEffectShapeHeadSize));
    CEffectShape* stored = ShapeAt(v, v.Ref(m_at, kStoredShape, kEffectShapeHeadSize));
    // The copy needs two distinct shapes of equal size, because a larger stored shape would
    // overwrite whatever follows the working one. It runs before either shape is bound, so the
    // working shape binds itself from the stored bytes.
    if (stored && working && stored != working && stored->size == working->size) {
        std::memmove(working, stored, stored->size);
        stored->Bind();
    }
    if (working) working->Bind();
    for (DWORD k = 0, n = EffectControllerCount(v, m_at, kControllerCount); k < n; ++k)
        if (const DWORD c = EffectControllerAt(v, m_at, kControllerCount, kControllers, k)) BindParticleOperator(v, c);
    std::memmove(Node() + kParams, Node() + kInitialParams, 40);
    Set<float>(kRate, Get<float>(kInitialRate));
    // Time 0 also marks an emitter that has not been updated since binding, which IsAlive counts
    // as alive.
    Set<float>(kTime, 0.0f);
    Set<float>(kCarry, 0.0f);
    RebindFrame();
}

// When Rebind reports true the frame has just been set up from the owner's list, and Update is
// skipped for this step. An emitter without kRoot passes a null list to both.
void CEffectEmitter::UpdateFrame(float dt)
{
    const IEffectProgramOwner* list = Get<DWORD>(kRoot) ? m_image->GetOwnerPart() : nullptr;
    CEffectFrame* frame = GetFrame();
    if (!frame->Rebind(list)) frame->Update(list, dt);
}

void CEffectEmitter::Update(float dt)
{
    // A disabled emitter stands still completely: its controllers do not run, its time does not
    // advance and its carry is kept.
    if (Get<DWORD>(kEnabled) == 0) return;
    SParticleProgramView& v = m_image->GetView();
    // Controllers run before the rate is read, so a rate they change counts in this same step.
    // They see the time before dt is added, which makes the first step after Bind run at time 0.
    const SControlledNode self = Controlled(m_at);
    for (DWORD k = 0, n = EffectControllerCount(v, m_at, kControllerCount); k < n; ++k)
        if (const DWORD c = EffectControllerAt(v, m_at, kControllerCount, kControllers, k))
            ApplyEffectController(v, c, self, dt);
    const float rate = Get<float>(kRate);
    float n;
    // Mode 1 is a rate per second, mode 2 a rate per second and unit of shape size, and other
    // modes a count per update whatever dt is. With rate 30, size 2 and dt 0.1, mode 1 gives 3
    // particles, mode 2 gives 6 and the others 30.
    switch (Get<BYTE>(kRateMode)) {
    case 1: n = rate * dt; break;
    case 2: {
        const CEffectShape* shape = GetShape();
        n = rate * (shape ? shape->GetSize() : 0.0f) * dt;
        break;
    }
    default: n = rate; break;
    }
    if (Get<BYTE>(kScaleByIntensity)) n *= m_image->GetFadeFactor();
    Emit(n, dt);
    Set<float>(kTime, Get<float>(kTime) + dt);
}

// Calls fn for each spawner that can be found. Array entries are offsets from the emitter node,
// not from the image start, hence the addition of m_at; zero entries and offsets without a spawner
// are skipped.
template <class F>
void CEffectEmitter::ForEachSpawner(F&& fn)
{
    const SParticleProgramView& v = m_image->GetView();
    const DWORD n = Get<DWORD>(kSpawnerCount);
    const DWORD array = n ? v.Ref(m_at, kSpawners, 4 * n) : 0;
    if (!array) return;
    for (DWORD k = 0; k < n; ++k)
        if (const DWORD entry = v.Get<DWORD>(array + 4 * k))
            if (CEffectSpawner* s = m_image->FindSpawner(m_at + entry)) fn(*s);
}

// Builds the matrix handed to spawners. With kOrient set, the shape's axes are normalised so that
// its scale does not reach the particles; otherwise the axes stay those of the identity. The
// translation is taken in both cases.
void CEffectEmitter::Placement(D3DXMATRIX* M) const
{
    *M = Identity();
    const CEffectShape* shape = GetShape();
    if (!shape) return;
    if (Get<BYTE>(kOrient)) {
        for (int r = 0; r < 3; ++r) SetRow(M, r, Unit3(Row(shape->matrix, r)));
    }
    SetRow(M, 3, Row(shape->matrix, 3));
}

// Emits the whole part of count plus carry and keeps the fraction for the next call, so low rates
// still emit over time. With a carry of 0.4 and a count of 2.3 the sum is 2.7: two points are
// emitted and 0.7 is carried.
void CEffectEmitter::Emit(float count, float dt)
{
    const float b = count + Get<float>(kCarry);
    const DWORD i = WholeCount(b);
    // A NaN sum resets the carry, as it would otherwise spoil every later sum. A count that
    // reaches the cap drops its excess instead of saving it. The carry is stored before the early
    // returns below, so points lost to a missing shape or full groups do not pile up.
    Set<float>(kCarry, i == 0 ? (b == b ? b : 0.0f) : (i < MAX_EMISSION ? b - static_cast<float>(i) : 0.0f));
    if (i < 1) return;
    const CEffectShape* shape = GetShape();
    if (!shape) return;
    // When every group it feeds is full, no point of this emission could
    // place a particle: it takes none, rather than sampling and orienting
    // thousands of points a frame for nothing while an effect saturates the
    // buffer.
    bool room = false;
    ForEachSpawner([&](const CEffectSpawner& s) { room = room || s.MayPlace(); });
    if (!room) return;
    D3DXMATRIX M;
    Placement(&M);
    // The callback receives each sampled point and its age, and every spawner is offered the same
    // point.
    EmitOverFrame(*shape, GetFrame()->velocity, i, b, dt, Get<BYTE>(kSpread) != 0, [&](const D3DXVECTOR4& p, float t) {
        ForEachSpawner([&](CEffectSpawner& s) { s.SpawnAt(p, *this, M, t); });
    });
}

// Places particles at a given position or matrix instead of sampling the shape. Without any of the
// low four flags it is a plain emission that shares the carry with Update. When several flags are
// set, 4 is tried before 8, then 2, then 1, and 4 or 8 without a second pointer falls through to
// the placement flags.
void CEffectEmitter::Burst(const SEffectBurst& burst)
{
    const DWORD flags = burst.flags;
    if (!(flags & 15)) {
        Emit(static_cast<float>(burst.count), 0.0f);
        return;
    }
    const DWORD count = burst.count < DWORD{MAX_EMISSION} ? burst.count : DWORD{MAX_EMISSION};
    // Flags 1 and 2 place at A: without it there is nothing to place at.
    if (count == 0 || ((flags & 3) && !burst.a)) return;
    const CEffectFrame* frame = GetFrame();
    D3DXMATRIX Q = Identity();
    if (flags & 2) {
        D3DXMATRIX A;
        std::memcpy(&A, burst.a, 64);
        // The given placement is multiplied by the frame's inverse, because spawners work in the
        // space of the emitter's frame.
        D3DXMatrixMultiply(&Q, &A, &frame->inverse);
    } else if (flags & 1) {
        D3DXVECTOR4 a;
        std::memcpy(&a, burst.a, 16);
        SetRow(&Q, 3, Times(a, frame->inverse));
    }
    const D3DXVECTOR4 origin = Row(Q, 3);
    BYTE* context = Node();
    if ((flags & 4) && burst.b) {
        D3DXVECTOR4 B, d(0, 0, 0, 0);
        std::memcpy(&B, burst.b, 16);
        // The direction is solved against Q's axes, since it is handed over together with Q as the
        // placement. The solver covers three components, so w is copied separately.
        SolveRowVector3x3(&d, Q, B);
        d.w = B.w;
        for (DWORD k = 0; k < count; ++k)
            ForEachSpawner([&](CEffectSpawner& s) { s.SpawnWithDirection(Q, d, this, context, kEffectEmitterSize); });
    } else if ((flags & 8) && burst.b) {
        D3DXMATRIX B, R;
        std::memcpy(&B, burst.b, 64);
        // This expresses B relative to Q; SpawnWithDirectionFromMatrix then uses only the
        // translation row. D3DXMatrixMultiply allows its output to be one of its inputs.
        InvertAffineMatrix(&R, Q);
        D3DXMatrixMultiply(&R, &B, &R);
        for (DWORD k = 0; k < count; ++k)
            ForEachSpawner(
                [&](CEffectSpawner& s) { s.SpawnWithDirectionFromMatrix(Q, R, this, context, kEffectEmitterSize); });
    } else if (flags & 2) {
        // This velocity goes straight to Spawn and so does not pass through the Inherits test that
        // SpawnAt makes. The speed also stays at the 1 left by the previous spawn, where SpawnAt
        // sets it from parameter 6.
        const D3DXVECTOR4 v = Times(origin, frame->velocity);
        for (DWORD k = 0; k < count; ++k)
            ForEachSpawner(
                [&](CEffectSpawner& s) { s.Spawn(Q, origin, v, context, kEffectEmitterSize, GetFrame(), 0.0f); });
    } else if (flags & 1) {
        for (DWORD k = 0; k < count; ++k) ForEachSpawner([&](CEffectSpawner& s) { s.SpawnAt(origin, *this, Q, 0.0f); });
    }
}

void CEffectEmitter::OnMessage(DWORD kind, void* message)
{
    CEffectShape* shape = GetShape();
    auto* param = static_cast<SEffectParam*>(message);
    switch (kind) {
    // The pointer itself is the switch here: any non-null value enables the emitter, and it is not
    // read through.
    case 0: Set<DWORD>(kEnabled, message ? 1 : 0); break;
    case 1: Bind(); break;
    case 2:
    case 3:
        if (shape) ApplyPlacementMessage(kind, message, &shape->matrix);
        break;
    case 4: {
        // The message pointer carries the bits of a float count in its own first four bytes and is
        // not an address. Going through memcpy keeps the bits as they are, where a cast would
        // convert the number.
        DWORD bits;
        std::memcpy(&bits, &message, 4);
        float count;
        std::memcpy(&count, &bits, 4);
        Emit(count, 0.0f);
        break;
    }
    case 5:
        if (param) Burst(BurstFromParam(*param));
        break;
    case 6:
        if (param) SetParameter(param->id, param);
        break;
    default: break;
    }
}

// Numbers 0 and 1 set the shape's translation and whole matrix, 16 to 19 the frame's slots, and
// the rest go through ParameterField. Number 20 writes the initial rate, which reaches the working
// rate at the next Bind.
void CEffectEmitter::SetParameter(DWORD number, SEffectParam* value)
{
    CEffectShape* shape = GetShape();
    if (number == 0 || number == 1) {
        if (!shape) return;
        if (number == 0)
            GetParamVector(value, reinterpret_cast<D3DXVECTOR4*>(&shape->matrix.m[3][0]));
        else
            GetParamMatrix(value, &shape->matrix);
        return;
    }
    // The four numbers address consecutive fields starting at slotA, so this depends on their
    // order in CEffectFrame. The frame is rebound afterwards because its slots have changed.
    if (number >= 16 && number <= 19) {
        (&GetFrame()->slotA)[number - 16] = GetParamInt16(value);
        RebindFrame();
        return;
    }
    if (const DWORD field = ParameterField(number)) Set<float>(field, GetParamFloat(value));
}

// An emitter with no rate left still counts as alive while an active controller targets kRate,
// since that controller may raise the rate again.
BOOL CEffectEmitter::IsAlive() const
{
    if (Get<float>(kRate) > 0.000001f || Get<float>(kTime) == 0.0f) return TRUE;
    const SParticleProgramView& v = m_image->GetView();
    const SControlledNode self = Controlled(m_at);
    for (DWORD k = 0, n = EffectControllerCount(v, m_at, kControllerCount); k < n; ++k) {
        const DWORD c = EffectControllerAt(v, m_at, kControllerCount, kControllers, k);
        if (c && GetEffectControllerTarget(v, c) == kRate && IsEffectControllerActive(v, c, self)) return TRUE;
    }
    return FALSE;
}

// Spawners

using namespace spawner_layout;

DWORD CEffectSpawner::Ref(DWORD field) const { return m_image->GetView().Ref(m_at, field, 4); }

CParticleGroup* CEffectSpawner::GetSystem() const { return m_image->FindGroup(Ref(kSystem)); }

BOOL CEffectSpawner::MayPlace() const { return CParticleGroup::MayAcquireRecord(GetSystem()); }

// An override replaces only the velocity shape; other fields still resolve from the image.
const CEffectShape* CEffectSpawner::Shape(DWORD field) const
{
    if (field == kVelocityShape && m_velocityOverride) return m_velocityOverride;
    const SParticleProgramView& v = m_image->GetView();
    return ShapeAt(v, v.Ref(m_at, field, kEffectShapeHeadSize));
}

// Evaluates the expression a field refers to, or returns none when the field is empty. The code
// view covers the whole image, so the start position is an image offset. Emitter values come from
// the context set by Spawn; outside a spawn the context is null with size 0.
float CEffectSpawner::Expression(DWORD field, float none)
{
    const DWORD at = Ref(field);
    if (!at) return none;
    const SParticleProgramView& v = m_image->GetView();
    DWORD pc = at;
    SEffectContext context{const_cast<BYTE*>(m_context), m_context ? m_contextSize : 0, nullptr};
    return EvaluateEffectFloat(SEffectCode{v.base, v.size}, &pc, context);
}

void CEffectSpawner::Bind()
{
    // The state words are cleared only at the first bind; after that Spawn clears them itself each
    // time it finishes.
    if (Get<DWORD>(4) == 0) {
        Set<DWORD>(4, 1);
        Set<DWORD>(kContext, 0);
        Set<DWORD>(kInherited, 0);
    }
    for (DWORD field : {kVelocityShape, kSpinAxis, kVectorShape}) {
        const SParticleProgramView& v = m_image->GetView();
        if (CEffectShape* shape = ShapeAt(v, v.Ref(m_at, field, kEffectShapeHeadSize))) shape->Bind();
    }
    Set<float>(kSpeed, 1.0f);
    m_context = nullptr;
    m_hasInherited = false;
    m_velocityOverride = nullptr;
}

// A group with GROUP_NO_INHERIT overrules the spawner's own setting. Without a group the setting
// alone decides.
BOOL CEffectSpawner::Inherits() const
{
    const CParticleGroup* system = GetSystem();
    return Get<DWORD>(kInherit) != 0 && !(system && (system->GetOptions() & GROUP_NO_INHERIT));
}

// Turns the axes of M towards d and keeps its translation. Mode 0 or a d near zero leaves M as it
// is. With M the identity and d = (3, 4, 0), mode 1 gives z = (0.6, 0.8, 0), and other modes give
// z = (1, 0, 0) with y unchanged.
void CEffectSpawner::Orient(D3DXMATRIX* L, const D3DXVECTOR4& d, const D3DXMATRIX& M) const
{
    *L = M;
    const DWORD mode = Get<DWORD>(kOrientation);
    if (mode == 0 || IsNearZeroVector(d)) return;
    const D3DXVECTOR4 mx = Row(M, 0), my = Row(M, 1), mz = Row(M, 2);
    D3DXVECTOR4 x, y, z;
    if (mode == 1) {
        z = Unit3(d);
        // When z is almost parallel to my, their cross product shrinks towards zero and cannot be
        // normalised reliably, so y is built from mx instead.
        if (std::fabs(Dot3(z, my)) > 0.999f) {
            y = Unit3(Dot3(z, mz) >= 0.0f ? Cross(z, mx) : Cross(mx, z));
            x = Cross(y, z);
        } else {
            x = Unit3(Cross(my, z));
            y = Cross(z, x);
        }
    } else {
        y = my;
        RemoveComponent(d, my, &z);
        // If d runs along my, nothing is left after its removal, and the old z axis is used.
        z = IsNearZeroVector(z) ? mz : Unit3(z);
        x = Cross(y, z);
    }
    SetRow(L, 0, x);
    SetRow(L, 1, y);
    SetRow(L, 2, z);
}

// Spawns at a point sampled from the emitter's shape, facing away from the shape's centre. The
// inherited velocity is taken at the placement's origin, not at p, so all points of one emission
// inherit the same value.
void CEffectSpawner::SpawnAt(const D3DXVECTOR4& p, const CEffectEmitter& emitter, const D3DXMATRIX& M, float age)
{
    const CEffectShape* shape = emitter.GetShape();
    const D3DXVECTOR4 centre = shape ? Row(shape->matrix, 3) : D3DXVECTOR4(0, 0, 0, 1);
    D3DXMATRIX L;
    Orient(&L, D3DXVECTOR4(p.x - centre.x, p.y - centre.y, p.z - centre.z, 0.0f), M);
    CEffectFrame* frame = emitter.GetFrame();
    const D3DXVECTOR4 v = Inherits() ? Times(Row(L, 3), frame->velocity) : D3DXVECTOR4(0, 0, 0, 0);
    // The speed must be set before Spawn, which resets it to 1 when it finishes.
    Set<float>(kSpeed, emitter.GetParameter(6));
    Spawn(L, p, v, emitter.Node(), kEffectEmitterSize, frame, age);
}

// Does the work of SpawnAt for a caller that supplies its own centre, frame and context. The frame
// may be null, in which case nothing is inherited, and the speed is 1 rather than an emitter
// parameter.
void CEffectSpawner::EmitFromSubEmitter(const D3DXVECTOR4& p, const D3DXVECTOR4& centre, const D3DXMATRIX& M, float age,
                                        CEffectFrame* frame, const BYTE* context, DWORD contextSize)
{
    D3DXMATRIX L;
    Orient(&L, D3DXVECTOR4(p.x - centre.x, p.y - centre.y, p.z - centre.z, 0.0f), M);
    const D3DXVECTOR4 v = Inherits() && frame ? Times(Row(L, 3), frame->velocity) : D3DXVECTOR4(0, 0, 0, 0);
    Set<float>(kSpeed, 1.0f);
    Spawn(L, p, v, context, contextSize, frame, age);
}

void CEffectSpawner::Spawn(const D3DXMATRIX& L, const D3DXVECTOR4& p, const D3DXVECTOR4& v, const BYTE* context,
                           DWORD contextSize, CEffectFrame* frame, float age)
{
    // The context must be in place before the count expression is evaluated, as that expression
    // may read from it.
    m_context = context;
    m_contextSize = contextSize;
    m_inherited = v;
    m_hasInherited = true;
    Set<DWORD>(kContext, context ? 1 : 0);
    Set<DWORD>(kInherited, 1);
    const float c = Expression(kCount, 0.0f);
    DWORD n = WholeCount(c);
    // The fraction of the count becomes a chance of one more particle: 2.25 gives two, and a third
    // when the random draw is below 0.25. Counts at the cap or above get no extra one.
    if (c >= 0.0f && c < static_cast<float>(CEffectEmitter::MAX_EMISSION) &&
        engine::RandomUnitFloat() < c - static_cast<float>(n))
        ++n;
    CParticleGroup* system = GetSystem();
    const DWORD pattern = Ref(kPattern);
    if (system && pattern) {
        // The pattern expression finds its count and index in the spawner's own node, which is why
        // the context below is this node and not the emitter's.
        Set<float>(kPatternCount, static_cast<float>(n));
        const SParticleProgramView& view = m_image->GetView();
        for (DWORD i = 0; i < n; ++i) {
            Set<float>(kPatternIndex, static_cast<float>(i));
            D3DXMATRIX P;
            DWORD pc = pattern;
            SEffectContext self{view.At(m_at), kEffectSpawnerSize, nullptr};
            EvaluateEffectMatrix(SEffectCode{view.base, view.size}, &pc, self, &P);
            // With w at 0, L rotates and scales the pattern's offset without adding its own
            // translation, because p already holds the position. An offset of (1, 0, 0) under an
            // identity L moves p from (5, 0, 0) to (6, 0, 0).
            const D3DXVECTOR4 t = Times(D3DXVECTOR4(P.m[3][0], P.m[3][1], P.m[3][2], 0.0f), L);
            const D3DXVECTOR4 position(p.x + t.x, p.y + t.y, p.z + t.z, p.w + t.w);
            // Setting w to 1 makes the product below include L's translation exactly once.
            P.m[3][3] = 1.0f;
            D3DXMATRIX placed;
            D3DXMatrixMultiply(&placed, &P, &L);
            system->Spawn(this, placed, position, frame, age);
        }
    } else if (system) {
        for (DWORD i = 0; i < n; ++i) system->Spawn(this, L, p, frame, age);
    }
    // The context belongs to the caller and may be a local buffer, so no reference to it is kept
    // after the spawn.
    Set<DWORD>(kContext, 0);
    Set<DWORD>(kInherited, 0);
    Set<float>(kSpeed, 1.0f);
    m_context = nullptr;
    m_hasInherited = false;
}

// Gives the particles a chosen velocity by putting a temporary shape, with d in its translation
// row, in place of the velocity shape.
void CEffectSpawner::SpawnWithDirection(const D3DXMATRIX& Q, const D3DXVECTOR4& d, const CEffectEmitter* emitter,
                                        const BYTE* context, DWORD contextSize)
{
    CEffectShape point{};
    point.size = kEffectShapeHeadSize;
    point.kind = 10;
    point.bound = 1;
    point.row = 11;
    point.matrix = Identity();
    SetRow(&point.matrix, 3, d);
    // The temporary shape lives on the stack, so the former override has to be restored before
    // returning.
    const CEffectShape* saved = m_velocityOverride;
    m_velocityOverride = &point;
    CEffectFrame* frame = emitter ? emitter->GetFrame() : nullptr;
    const D3DXVECTOR4 origin = Row(Q, 3);
    const D3DXVECTOR4 v = Inherits() && frame ? Times(origin, frame->velocity) : D3DXVECTOR4(0, 0, 0, 0);
    Spawn(Q, origin, v, context, contextSize, frame, 0.0f);
    m_velocityOverride = saved;
}

void CEffectSpawner::SpawnWithDirectionFromMatrix(const D3DXMATRIX& Q, const D3DXMATRIX& R,
                                                  const CEffectEmitter* emitter, const BYTE* context, DWORD contextSize)
{
    SpawnWithDirection(Q, Row(R, 3), emitter, context, contextSize);
}

// Unlike the emitter's burst, this takes placement and direction as given, without a frame to
// convert them, and does nothing unless flag 1 or 2 supplies a placement.
void CEffectSpawner::Burst(const SEffectBurst& burst)
{
    if (!(burst.flags & 3) || !burst.a) return;
    const DWORD count =
        burst.count < DWORD{CEffectEmitter::MAX_EMISSION} ? burst.count : DWORD{CEffectEmitter::MAX_EMISSION};
    alignas(16) BYTE temporary[kEffectEmitterSize];
    CEffectEmitter::SetDefaults(temporary);
    D3DXMATRIX Q = Identity();
    if (burst.flags & 2)
        std::memcpy(&Q, burst.a, 64);
    else
        std::memcpy(&Q.m[3][0], burst.a, 16);
    const D3DXVECTOR4 origin = Row(Q, 3);
    for (DWORD k = 0; k < count; ++k) {
        if ((burst.flags & 4) && burst.b) {
            D3DXVECTOR4 d;
            std::memcpy(&d, burst.b, 16);
            SpawnWithDirection(Q, d, nullptr, temporary, kEffectEmitterSize);
        } else if ((burst.flags & 8) && burst.b) {
            D3DXMATRIX B;
            std::memcpy(&B, burst.b, 64);
            SpawnWithDirectionFromMatrix(Q, B, nullptr, temporary, kEffectEmitterSize);
        } else {
            Spawn(Q, origin, D3DXVECTOR4(0, 0, 0, 0), temporary, kEffectEmitterSize, nullptr, 0.0f);
        }
    }
}

void CEffectSpawner::OnMessage(DWORD kind, void* parameter)
{
    auto* message = static_cast<SEffectParam*>(parameter);
    switch (kind) {
    case 1: Bind(); break;
    case 5:
        if (message) Burst(BurstFromParam(*message));
        break;
    case 6:
        // Ids 14 and 15 fix the first and second integer. The range word after the base is
        // cleared, so Integer returns the given value without a random part.
        if (!message || (message->id != 14 && message->id != 15)) break;
        Set<int>(kIntegers + (message->id == 14 ? 0 : 8), GetParamInt32(message));
        Set<DWORD>(kIntegers + (message->id == 14 ? 4 : 12), 0);
        break;
    default: break;
    }
}

// Adds the inherited velocity to a sample of the velocity shape and scales the sum, so speed
// affects both parts. A sample of (1, 0, 0), an inherited (0, 2, 0) and speed 3 give (3, 6, 0).
void CEffectSpawner::GetVelocity(D3DXVECTOR4* out)
{
    D3DXVECTOR4 p(0, 0, 0, 0);
    if (const CEffectShape* shape = Shape(kVelocityShape)) shape->SamplePoint(&p);
    if (m_hasInherited) {
        p.x += m_inherited.x;
        p.y += m_inherited.y;
        p.z += m_inherited.z;
    }
    const float k = Get<float>(kSpeed);
    *out = D3DXVECTOR4(p.x * k, p.y * k, p.z * k, 0.0f);
}

void CEffectSpawner::GetSpin(D3DXMATRIX* out)
{
    const float a = Expression(kSpinAngle, 0.0f);
    const CEffectShape* shape = Shape(kSpinAxis);
    // The negated comparison sends a NaN angle to the identity as well. The angle is in radians.
    if (!(std::fabs(a) > 0.000001f) || !shape) {
        *out = Identity();
        return;
    }
    D3DXVECTOR4 axis;
    shape->SamplePoint(&axis);
    axis.w = 0.0f;
    MatrixRotationAxisCosSin(out, axis, std::cos(a), std::sin(a));
}

void CEffectSpawner::GetScaledVector(D3DXVECTOR4* out)
{
    D3DXVECTOR4 p(0, 0, 0, 0);
    if (const CEffectShape* shape = Shape(kVectorShape)) shape->SamplePoint(&p);
    // A missing scale expression counts as 0, so the result is then the zero vector whatever the
    // shape gives.
    const float s = Expression(kVectorScale, 0.0f);
    *out = D3DXVECTOR4(p.x * s, p.y * s, p.z * s, p.w * s);
}

float CEffectSpawner::GetScalar(int k)
{
    // Scalar 0 is the same expression that GetSpin uses for its angle; 1 to 5 are consecutive
    // fields, and other numbers give 0.
    if (k == 0) return Expression(kSpinAngle, 0.0f);
    return k >= 1 && k <= 5 ? Expression(kScalars + 4 * static_cast<DWORD>(k - 1), 0.0f) : 0.0f;
}

// A colour factor without an expression keeps the base colour.
float CEffectSpawner::GetColourFactor(int k)
{
    return k >= 0 && k <= 3 ? Expression(kColours + 4 * static_cast<DWORD>(k), 1.0f) : 1.0f;
}

// The integers wrap as 32-bit words do: data may put any base and range.
int CEffectSpawner::Integer(DWORD at)
{
    const DWORD base = Get<DWORD>(at), range = Get<DWORD>(at + 4);
    // Base 10 with range 4 gives 10 to 13. A range of 0 is tested first, since the remainder would
    // divide by zero.
    return static_cast<int>(range ? base + engine::RandomUInt32() % range : base);
}

int CEffectSpawner::GetIntegerA()
{
    const IEffectProgramOwner* part = m_image->GetOwnerPart();
    // The owner part's texture base shifts the result, and the sum is made unsigned so that it
    // wraps instead of overflowing.
    return static_cast<int>(static_cast<DWORD>(part ? part->GetTextureBase() : 0) +
                            static_cast<DWORD>(Integer(kIntegers)));
}
int CEffectSpawner::GetIntegerB() { return Integer(kIntegers + 8); }
int CEffectSpawner::GetIntegerC() { return Integer(kIntegers + 16); }

// Particle helpers

void PackColour(BYTE out[4], float red, float green, float blue, float alpha)
{
    // Channels are expected on a 0 to 255 scale and are cut, not rounded: 254.9 becomes 254. NaN
    // and negative values become 0.
    auto channel = [](float v) -> BYTE {
        if (!(v >= 0.0f)) return 0;
        if (v > 255.0f) return 255;
        return static_cast<BYTE>(v);
    };
    // Blue comes first, which is how a Direct3D ARGB colour lies in little-endian memory.
    out[0] = channel(blue);
    out[1] = channel(green);
    out[2] = channel(red);
    out[3] = channel(alpha);
}

// Takes the part along u out of a. It needs u at unit length: a = (3, 4, 0) and u = (0, 1, 0) give
// (3, 0, 0). The w of a is kept.
void RemoveComponent(const D3DXVECTOR4& a, const D3DXVECTOR4& u, D3DXVECTOR4* out)
{
    const float k = Dot3(a, u);
    *out = D3DXVECTOR4(a.x - u.x * k, a.y - u.y * k, a.z - u.z * k, a.w);
}

namespace {

// Copying bytes lets a value go to any offset of a raw record without alignment or aliasing
// trouble.
template <class T>
void Put(BYTE* p, DWORD at, T value)
{
    std::memcpy(p + at, &value, sizeof value);
}

template <class T>
T Take(const BYTE* p, DWORD at)
{
    T value;
    std::memcpy(&value, p + at, sizeof value);
    return value;
}

}  // namespace

// Loads the record's working fields from its starting values lower down and clears its counters.
// Both must already be filled in, so this runs after those starting values are written.
void ResetPointParticle(BYTE* p)
{
    Put<WORD>(p, 44, 0);
    Put<WORD>(p, 46, 0);
    Put<DWORD>(p, 128, 0);
    for (DWORD k = 0; k < 3; ++k) Put<float>(p, 112 + 4 * k, Take<float>(p, 48 + 4 * k));
    Put<float>(p, 124, Take<float>(p, 40));
    Put<DWORD>(p, 136, Take<DWORD>(p, 64));
    Put<DWORD>(p, 132, Take<DWORD>(p, 68));
}

void ResetStreakParticle(BYTE* p)
{
    Put<WORD>(p, 44, 0);
    Put<WORD>(p, 46, 0);
    Put<DWORD>(p, 208, 0);
    Put<DWORD>(p, 212, Take<DWORD>(p, 116));
    Put<DWORD>(p, 216, Take<DWORD>(p, 112));
    std::memmove(p + 176, p + 96, 16);
    const float length = Take<float>(p, 40);
    // The second end point is the first plus length times the vector at 64. A start of 10, a
    // length of 2 and a component of 0.5 give 11.
    for (DWORD k = 0; k < 3; ++k)
        Put<float>(p, 192 + 4 * k, Take<float>(p, 96 + 4 * k) + length * Take<float>(p, 64 + 4 * k));
    Put<float>(p, 204, Take<float>(p, 108));
}

void ResetFramedParticle(BYTE* record, DWORD recordSize, DWORD frameAt, DWORD matrixAt)
{
    Put<DWORD>(record, 304, 0);
    // The loop bound is derived from both the stored count and the record size. In each 12-byte
    // slot the first word is copied to the second and the third is cleared.
    const DWORD n = particle_layout::HeldSubSlots(Take<DWORD>(record, 312), recordSize);
    for (DWORD k = 0; k < n; ++k) {
        BYTE* slot = record + 316 + std::size_t{12} * k;
        std::memcpy(slot + 4, slot, 4);
        std::memset(slot + 8, 0, 4);
    }
    reinterpret_cast<CEffectFrame*>(record + frameAt)
        ->BindSource(reinterpret_cast<const D3DXMATRIX*>(record + matrixAt));
}
