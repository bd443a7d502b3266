/*
 * Computes the vector a tree of field nodes gives at a point, reading and writing the nodes in
 * place in the byte image of a particle program. Binding a field restores its working values from
 * stored copies and prepares its controllers and weight; each update applies the controllers,
 * refreshes the weight, steps the group members and moves the clock; evaluation works from what
 * those left. The shape is kind % 10, and kinds from 10 up scale it by a weight. Groups and
 * weights recurse, and one outermost evaluation charges both to a single node budget.
 */
#include <array>
#include <cmath>
#include <cstring>

#include "engine3d/particles/effectcode.h"
#include "engine3d/particles/effectnodes.h"
#include "engine3d/particles/effectprogram.h"
#include "engine3d/core/noise.h"
#include "engine3d/core/math3d.h"

namespace {

D3DXVECTOR4 operator-(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    return D3DXVECTOR4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
D3DXVECTOR4 operator+(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    return D3DXVECTOR4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
D3DXVECTOR4 operator*(const D3DXVECTOR4& a, float s) { return D3DXVECTOR4(a.x * s, a.y * s, a.z * s, a.w * s); }
D3DXVECTOR4& operator*=(D3DXVECTOR4& a, float s) { return a = a * s; }
D3DXVECTOR4& operator+=(D3DXVECTOR4& a, const D3DXVECTOR4& b) { return a = a + b; }

// Weights and field groups may nest; deeper nests (or cycles) answer 0.
constexpr int kMaxNodeDepth = 16;
// Nodes one evaluation may visit: as many as preparation lets a field
// expand to. Nodes the data lays over each other can change their
// references after the check; what lies beyond the budget answers 0.
constexpr int kNodeBudget = 256;

}  // namespace

// The outermost evaluation makes one and hands it down to every node it
// visits.
struct SEffectFieldWalk {
    int nodesLeft = kNodeBudget;
    // How deep in nested field groups the walk is.
    int fieldDepth = 0;

    // Takes one node of the budget; false when it is spent.
    bool TakeNode() { return --nodesLeft >= 0; }
    // The last node of the budget leaves 0 here, and a further TakeNode goes negative and fails.
    // Loops over members test this to end once nothing more can be visited.
    bool HasNodes() const { return nodesLeft > 0; }
};

namespace {

// Weight node data.
constexpr DWORD kWeightCount = 16, kWeightMembers = 20;
constexpr DWORD kPointCentre = 16, kPointBase = 32, kPointAttribute = 48, kPointFalloff = 52;
// The matrix fills 48 to 111. Its row 3 doubles as the base centre and its row 1 as the base axis.
constexpr DWORD kLineCentre = 16, kLineAxis = 32, kLineMatrix = 48, kLineCentreAttribute = 112,
                kLineAxisAttribute = 116, kLineFalloff = 120;
constexpr DWORD kAgeValue = 16, kAgeFalloff = 20;
// Falloff node data.
constexpr DWORD kFalloffStart = 16, kFalloffWidth = 20, kFalloffCode = 28;

D3DXVECTOR4 GetVector(const SParticleProgramView& v, DWORD at)
{
    return D3DXVECTOR4(v.Get<float>(at), v.Get<float>(at + 4), v.Get<float>(at + 8), v.Get<float>(at + 12));
}

void SetVector(SParticleProgramView& v, DWORD at, const D3DXVECTOR4& x)
{
    v.Set<float>(at, x.x);
    v.Set<float>(at + 4, x.y);
    v.Set<float>(at + 8, x.z);
    v.Set<float>(at + 12, x.w);
}

D3DXMATRIX GetMatrix(const SParticleProgramView& v, DWORD at)
{
    D3DXMATRIX m;
    for (int k = 0; k < 16; ++k) (&m.m[0][0])[k] = v.Get<float>(at + 4 * k);
    return m;
}

// The owner's vector at a byte offset, when it lies inside the owner.
bool OwnerVector(const SParticleProgramView& v, DWORD owner, int offset, D3DXVECTOR4* out)
{
    const DWORD ownerSize = v.Get<DWORD>(owner);
    // The order of tests keeps the unsigned subtraction from wrapping. In an owner of 64 bytes,
    // offset 48 passes with 16 left and 52 fails with 12.
    if (offset <= 0 || static_cast<DWORD>(offset) > ownerSize || ownerSize - static_cast<DWORD>(offset) < 16 ||
        !v.Has(owner + static_cast<DWORD>(offset), 16))
        return false;
    *out = GetVector(v, owner + static_cast<DWORD>(offset));
    return true;
}

// The member weights of a combining weight.
DWORD Member(const SParticleProgramView& v, DWORD weight, DWORD k) { return v.Ref(weight, kWeightMembers + 4 * k, 16); }

float Weight(const SParticleProgramView& v, DWORD w, const D3DXVECTOR4& P, int depth, SEffectFieldWalk& walk);

// Folds the members into one number: kind 0 multiplies, 1 keeps the largest magnitude, 2 the
// smallest, 3 averages. Signs survive, as fabs only chooses: 0.5, -0.8 and 0.2 give -0.08, -0.8,
// 0.2 and about -0.033. Products and minima stop at 0, which later members would not change. The
// average divides by the full count even when the budget ends the loop, so members not reached
// count as 0.
float Combine(const SParticleProgramView& v, DWORD w, const D3DXVECTOR4& P, int depth, SEffectFieldWalk& walk)
{
    const DWORD kind = v.Get<DWORD>(w + 4), n = v.Get<DWORD>(w + kWeightCount);
    if (n == 0) return 0.0f;
    auto member = [&](DWORD k) { return Weight(v, Member(v, w, k), P, depth + 1, walk); };
    float value = member(0);
    switch (kind) {
    case 0:
        for (DWORD k = 1; k < n && value != 0.0f && walk.HasNodes(); ++k) value = member(k) * value;
        break;
    case 1:
        for (DWORD k = 1; k < n && walk.HasNodes(); ++k)
            if (const float c = member(k); std::fabs(c) > std::fabs(value)) value = c;
        break;
    case 2:
        for (DWORD k = 1; k < n && value != 0.0f && walk.HasNodes(); ++k)
            if (const float c = member(k); std::fabs(c) < std::fabs(value)) value = c;
        break;
    default:
        for (DWORD k = 1; k < n && walk.HasNodes(); ++k) value += member(k);
        value /= static_cast<float>(n);
        break;
    }
    return value;
}

float Weight(const SParticleProgramView& v, DWORD w, const D3DXVECTOR4& P, int depth, SEffectFieldWalk& walk)
{
    // The budget is tested last, so a null reference or a nest that is too deep costs no node.
    if (!w || depth > kMaxNodeDepth || !walk.TakeNode()) return 0.0f;
    switch (v.Get<DWORD>(w + 4)) {
    case 0:
    case 1:
    case 2:
    case 3: return Combine(v, w, P, depth, walk);
    case 4: {
        const D3DXVECTOR4 c = GetVector(v, w + kPointCentre);
        return EvaluateFalloff(v, w + kPointFalloff, Length3(P - c));
    }
    case 5: {
        const D3DXVECTOR4 d = P - GetVector(v, w + kLineCentre), a = GetVector(v, w + kLineAxis);
        // With a unit axis, e is the distance along the line and d - a * e the part across it: d
        // (3, 4, 0) and axis (0, 1, 0) give e = 4 and a distance of 3. Kind 6 uses the signed 4
        // instead, measured from the plane through the centre.
        const float e = Dot3(d, a);
        return EvaluateFalloff(v, w + kLineFalloff, Length3(d - a * e));
    }
    case 6: {
        const D3DXVECTOR4 d = P - GetVector(v, w + kLineCentre);
        return EvaluateFalloff(v, w + kLineFalloff, Dot3(d, GetVector(v, w + kLineAxis)));
    }
    // Bind and Update have already worked this out from the owner's time, so the point plays no
    // part.
    case 7: return v.Get<float>(w + kAgeValue);
    default: return 0.0f;
    }
}

void BindFalloff(SParticleProgramView& v, DWORD f)
{
    // Word 8 marks the falloff as bound, so a repeated bind changes nothing until ReleaseFalloff
    // clears it.
    if (v.Get<DWORD>(f + 8) == 0) {
        const DWORD kind = v.Get<DWORD>(f + 4);
        v.Set<DWORD>(f + 12, kind < kEffectFalloffKinds ? kind + 1 : 0);
        v.Set<DWORD>(f + 8, 1);
    }
}

void ReleaseFalloff(SParticleProgramView& v, DWORD f)
{
    v.Set<DWORD>(f + 12, 0);
    v.Set<DWORD>(f + 8, 0);
}

// Centre (and axis) of the distance weights from their owner, or their base
// values when keepBase is set for an offset of 0 or less.
void FollowOwner(SParticleProgramView& v, DWORD w, DWORD owner, bool atBind)
{
    const DWORD kind = v.Get<DWORD>(w + 4);
    D3DXVECTOR4 x;
    if (kind == 4) {
        const int at = v.Get<int>(w + kPointAttribute);
        // The sum starts from the stored base each time, so repeated updates do not pile up.
        // Without a usable owner vector, an update leaves the centre as it was.
        if (OwnerVector(v, owner, at, &x))
            SetVector(v, w + kPointCentre, GetVector(v, w + kPointBase) + x);
        else if (atBind)
            SetVector(v, w + kPointCentre, GetVector(v, w + kPointBase));
        return;
    }
    const D3DXMATRIX m = GetMatrix(v, w + kLineMatrix);
    const struct {
        DWORD attribute, target;
        int baseRow;
    } pairs[2] = {{kLineCentreAttribute, kLineCentre, 3}, {kLineAxisAttribute, kLineAxis, 1}};
    for (const auto& p : pairs) {
        if (OwnerVector(v, owner, v.Get<int>(w + p.attribute), &x)) {
            D3DXVECTOR4 t;
            // The w of the owner's vector decides whether the matrix translation counts: 1 adds
            // row 3, 0 gives a pure direction.
            D3DXVec4Transform(&t, &x, &m);
            SetVector(v, w + p.target, t);
        } else if (atBind) {
            SetVector(v, w + p.target,
                      D3DXVECTOR4(m.m[p.baseRow][0], m.m[p.baseRow][1], m.m[p.baseRow][2], m.m[p.baseRow][3]));
        }
    }
}

void Update(SParticleProgramView& v, DWORD w, DWORD owner, int depth)
{
    if (!w || depth > kMaxNodeDepth) return;
    switch (v.Get<DWORD>(w + 4)) {
    case 0:
    case 1:
    case 2:
    case 3:
        for (DWORD k = 0, n = v.Get<DWORD>(w + kWeightCount); k < n; ++k) Update(v, Member(v, w, k), owner, depth + 1);
        break;
    case 4:
    case 5:
    case 6: FollowOwner(v, w, owner, false); break;
    case 7:
        v.Set<float>(w + kAgeValue, EvaluateFalloff(v, w + kAgeFalloff, v.Get<float>(owner + kEffectFieldTime)));
        break;
    default: break;
    }
}

void Bind(SParticleProgramView& v, DWORD w, DWORD owner, int depth)
{
    if (!w || depth > kMaxNodeDepth) return;
    const DWORD kind = v.Get<DWORD>(w + 4);
    if (v.Get<DWORD>(w + 12) == 0) v.Set<DWORD>(w + 12, kind < kEffectWeightKinds ? kind + 1 : 0);
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
        // A member already marked as bound is skipped, so one shared by two parents keeps its
        // first binding. This node's own mark is set only after the loop, so a cycle is ended by
        // the depth limit.
        for (DWORD k = 0, n = v.Get<DWORD>(w + kWeightCount); k < n; ++k)
            if (const DWORD m = Member(v, w, k); m && v.Get<DWORD>(m + 8) == 0) Bind(v, m, owner, depth + 1);
        break;
    case 4:
        FollowOwner(v, w, owner, true);
        BindFalloff(v, w + kPointFalloff);
        break;
    case 5:
    case 6:
        FollowOwner(v, w, owner, true);
        BindFalloff(v, w + kLineFalloff);
        break;
    case 7:
        BindFalloff(v, w + kAgeFalloff);
        v.Set<float>(w + kAgeValue, EvaluateFalloff(v, w + kAgeFalloff, v.Get<float>(owner + kEffectFieldTime)));
        break;
    default: break;
    }
    v.Set<DWORD>(w + 8, 1);
}

// Returns centre and axis to their base values and clears the marks Bind tests. Members are undone
// without looking at their mark; doing a shared one twice gives the same result.
void Unbind(SParticleProgramView& v, DWORD w, int depth)
{
    if (!w || depth > kMaxNodeDepth) return;
    switch (v.Get<DWORD>(w + 4)) {
    case 0:
    case 1:
    case 2:
    case 3:
        for (DWORD k = 0, n = v.Get<DWORD>(w + kWeightCount); k < n; ++k) Unbind(v, Member(v, w, k), depth + 1);
        break;
    case 4:
        SetVector(v, w + kPointCentre, GetVector(v, w + kPointBase));
        ReleaseFalloff(v, w + kPointFalloff);
        break;
    case 5:
    case 6: {
        const D3DXMATRIX m = GetMatrix(v, w + kLineMatrix);
        SetVector(v, w + kLineCentre, D3DXVECTOR4(m.m[3][0], m.m[3][1], m.m[3][2], m.m[3][3]));
        SetVector(v, w + kLineAxis, D3DXVECTOR4(m.m[1][0], m.m[1][1], m.m[1][2], m.m[1][3]));
        ReleaseFalloff(v, w + kLineFalloff);
        break;
    }
    case 7: ReleaseFalloff(v, w + kAgeFalloff); break;
    default: break;
    }
    v.Set<DWORD>(w + 12, 0);
    v.Set<DWORD>(w + 8, 0);
}

}  // namespace

// Maps a distance or a time to a factor. Before the start, kinds 0 to 4 give 1; after it they cut
// off, fall linearly, decay exponentially, follow a smooth cubic, or fall as w / (u + w). With
// start 2 and width 4, x = 3 gives u = 1 and so 0, 0.75, about 0.78, about 0.84 and 0.8.
float EvaluateFalloff(const SParticleProgramView& v, DWORD f, float x)
{
    const float t0 = v.Get<float>(f + kFalloffStart), w = v.Get<float>(f + kFalloffWidth);
    const DWORD kind = v.Get<DWORD>(f + 4);
    if (kind == 5) {
        // The expression reads x as its context's first float.
        float input = x;
        // The context is 4 bytes long, so it covers exactly the one local float.
        SEffectContext context{reinterpret_cast<BYTE*>(&input), 4, nullptr};
        DWORD pc = f + kFalloffCode;
        return EvaluateEffectFloat(SEffectCode{v.base, v.size}, &pc, context);
    }
    if (x < t0) return kind < 5 ? 1.0f : 0.0f;
    const float u = x - t0;
    switch (kind) {
    case 0: return 0.0f;
    // u is at least 0 here, so a width of 0 fails the test and the division is not reached. Kind 3
    // relies on the same test.
    case 1: return u < w ? 1.0f - u / w : 0.0f;
    case 2: return std::exp(-u / w);
    case 3: {
        if (!(u < w)) return 0.0f;
        const float s = 1.0f - u / w;
        return s * s * (3.0f - 2.0f * s);
    }
    case 4: return w / (u + w);
    default: return 0.0f;
    }
}

float EvaluateWeight(const SParticleProgramView& view, DWORD weight, const D3DXVECTOR4& point)
{
    SEffectFieldWalk walk;
    return Weight(view, weight, point, 0, walk);
}
void UpdateWeight(SParticleProgramView& view, DWORD weight, DWORD owner) { Update(view, weight, owner, 0); }
void BindWeight(SParticleProgramView& view, DWORD weight, DWORD owner) { Bind(view, weight, owner, 0); }
void UnbindWeight(SParticleProgramView& view, DWORD weight) { Unbind(view, weight, 0); }

// Gives the fixed part of a node; the member references of a combining weight come on top. 0 marks
// an unknown kind.
DWORD WeightNodeSize(const SParticleProgramView& v, DWORD w)
{
    switch (v.Get<DWORD>(w + 4)) {
    case 0:
    case 1:
    case 2:
    case 3: return kWeightMembers;
    case 4: return kPointFalloff + kEffectFalloffSize;
    case 5:
    case 6: return kLineFalloff + kEffectFalloffSize;
    case 7: return kAgeFalloff + kEffectFalloffSize;
    default: return 0;
    }
}

// Fields

namespace {

// Kind data: current values, then the initial ones a reset restores (pairs
// of destination and source offsets with their sizes).
struct SResetCopy {
    DWORD to, from, bytes;
};

constexpr DWORD kGroupFrame = 32, kGroupLocked = 36, kGroupCount = 44, kGroupMembers = 48;

// The members a group node's count names, no more than its own size holds.
DWORD MemberCount(const SParticleProgramView& v, DWORD group)
{
    const DWORD n = v.Get<DWORD>(group + kGroupCount), size = v.Get<DWORD>(group);
    // The comparison keeps a size below 48 from wrapping. A size of 60 has room for 3 references,
    // so a count of 5 is cut to 3.
    const DWORD room = size > kGroupMembers ? (size - kGroupMembers) / 4 : 0;
    return n < room ? n : room;
}

// Fills the copies for a shape and returns how many there are. The offsets must agree with
// DataSize and with what EvaluateBase reads: for shape 5 the last source ends at 136 + 8 = 144,
// which is 32 plus its 112 data bytes. Shapes 7 and 8 restore three floats only, leaving the
// octaves at 44 and the flags at 48 alone.
int ResetCopies(DWORD base, SResetCopy out[4])
{
    switch (base) {
    case 1: out[0] = {32, 48, 16}; return 1;
    case 2:
        out[0] = {32, 48, 16};
        out[1] = {64, 72, 8};
        return 2;
    case 3:
    case 4:
    case 6:
        out[0] = {32, 64, 32};
        out[1] = {96, 104, 8};
        return 2;
    case 5:
        out[0] = {32, 80, 48};
        out[1] = {128, 136, 8};
        return 2;
    case 7:
    case 8: out[0] = {32, 52, 12}; return 1;
    case 9:
        out[0] = {32, 64, 32};
        out[1] = {96, 112, 16};
        return 2;
    default: return 0;
    }
}

}  // namespace

DWORD CEffectField::DataSize(DWORD kind)
{
    switch (kind % 10) {
    case 0: return kGroupMembers - kEffectFieldData;
    case 1: return 32;
    case 2: return 48;
    case 3:
    case 4:
    case 6: return 80;
    case 5: return 112;
    case 7:
    case 8: return 32;
    case 9: return 96;
    default: return 0;
    }
}

SControlledNode CEffectField::Controlled(const SParticleProgramView& v, DWORD at)
{
    // Spans by kind: groups keep only their time open (their data are
    // references).
    static const auto kSpans = [] {
        // The table is static because the returned node points into it.
        std::array<std::array<SRecordSpan, 2>, 10> spans{};
        for (DWORD base = 0; base < 10; ++base)
            spans[base] = {SRecordSpan{kEffectFieldTime, kEffectFieldTime + 4},
                           SRecordSpan{kEffectFieldData, kEffectFieldData + (base == 0 ? 0 : DataSize(base))}};
        return spans;
    }();
    const DWORD kind = v.Get<DWORD>(at + 4);
    const DWORD size = v.Get<DWORD>(at);
    if (kind >= static_cast<DWORD>(kEffectFieldKinds)) return SControlledNode{at, size, kSpans[0].data(), 1};
    const auto& spans = kSpans[kind % 10];
    return SControlledNode{at, size, spans.data(), kind % 10 == 0 ? 1u : spans.size()};
}

template <class T>
T CEffectNodeHandle::Get(DWORD offset) const
{
    return m_image->GetView().Get<T>(m_at + offset);
}

template <class T>
void CEffectNodeHandle::Set(DWORD offset, T value)
{
    m_image->GetView().Set<T>(m_at + offset, value);
}

// The templates are defined in this file, so a type used elsewhere needs its instantiation here to
// link.
template DWORD CEffectNodeHandle::Get<DWORD>(DWORD) const;
template int CEffectNodeHandle::Get<int>(DWORD) const;
template BYTE CEffectNodeHandle::Get<BYTE>(DWORD) const;
template float CEffectNodeHandle::Get<float>(DWORD) const;
template void CEffectNodeHandle::Set<DWORD>(DWORD, DWORD);
template void CEffectNodeHandle::Set<int>(DWORD, int);
template void CEffectNodeHandle::Set<float>(DWORD, float);

DWORD CEffectField::Kind() const { return Get<DWORD>(4); }
float CEffectField::F(DWORD offset) const { return Get<float>(offset); }
D3DXVECTOR4 CEffectField::V(DWORD offset) const { return GetVector(m_image->GetView(), m_at + offset); }
float CEffectField::GetTime() const { return F(kEffectFieldTime); }

// The frame lives inside the image, so writing through this pointer changes the program's own
// data. Callers must expect null.
CEffectFrame* CEffectField::Frame() const
{
    const SParticleProgramView& v = m_image->GetView();
    const DWORD at = v.Ref(m_at, kGroupFrame, kEffectFrameSize);
    // Checked when the program was prepared, but nodes the data lays over
    // each other may have changed the word since.
    return at && (at & 3) == 0 ? reinterpret_cast<CEffectFrame*>(v.At(at)) : nullptr;
}

BOOL CEffectField::Bind()
{
    SParticleProgramView& v = m_image->GetView();
    const DWORD kind = Kind();
    v.Set<DWORD>(m_at + 12, kind < kEffectFieldKinds ? kind + 1 : 0);
    for (DWORD k = 0, n = EffectControllerCount(v, m_at, kEffectFieldControllers); k < n; ++k)
        if (const DWORD c = EffectControllerAt(v, m_at, kEffectFieldControllers, kEffectFieldControllers + 4, k))
            BindParticleOperator(v, c);
    if (kind >= 10)
        if (const DWORD w = v.Ref(m_at, kEffectFieldWeight, 16)) BindWeight(v, w, m_at);
    // Reset does not touch this field's own clock, so it is zeroed separately; calling Reset alone
    // keeps the time running. Members of a group are bound again by Reset, which restarts theirs.
    const BOOL result = Reset();
    v.Set<float>(m_at + kEffectFieldTime, 0.0f);
    v.Set<DWORD>(m_at + 8, 1);
    return result;
}

BOOL CEffectField::Reset()
{
    SParticleProgramView& v = m_image->GetView();
    const DWORD base = Kind() % 10;
    if (base == 0) {
        // Clearing the remembered targets first makes the Rebind after the loop recompute the
        // matrices if either slot holds a connector. The frame is looked up again there because
        // binding the members writes to the image.
        if (CEffectFrame* frame = Frame()) frame->Bind();
        for (DWORD k = 0, n = MemberCount(v, m_at); k < n; ++k)
            if (const DWORD m = v.Ref(m_at, kGroupMembers + 4 * k, kEffectFieldData); m && m != m_at)
                CEffectField(m_image, m).Bind();
        if (CEffectFrame* frame = Frame()) frame->Rebind(m_image->GetOwnerPart());
        return TRUE;
    }
    if (base == 7 || base == 8) engine::InitNoiseVectors();
    SResetCopy copies[4];
    const int n = ResetCopies(base, copies);
    // Both ranges are checked against the image; a pair that fails is skipped and the next one
    // still tried.
    for (int k = 0; k < n; ++k)
        if (v.Has(m_at + copies[k].to, copies[k].bytes) && v.Has(m_at + copies[k].from, copies[k].bytes))
            std::memmove(v.At(m_at + copies[k].to), v.At(m_at + copies[k].from), copies[k].bytes);
    return TRUE;
}

void CEffectField::Update(float dt)
{
    SParticleProgramView& v = m_image->GetView();
    const SControlledNode self = Controlled(v, m_at);
    for (DWORD k = 0, n = EffectControllerCount(v, m_at, kEffectFieldControllers); k < n; ++k)
        if (const DWORD c = EffectControllerAt(v, m_at, kEffectFieldControllers, kEffectFieldControllers + 4, k))
            ApplyEffectController(v, c, self, dt);
    if (Kind() >= 10)
        if (const DWORD w = v.Ref(m_at, kEffectFieldWeight, 16)) UpdateWeight(v, w, m_at);
    // The clock moves last, so an age weight refreshed above saw the time before dt: at time 1.0
    // with dt 0.1 it uses 1.0, and the field ends at 1.1. The time is read afresh because
    // controllers can write to it.
    Step(dt);
    v.Set<float>(m_at + kEffectFieldTime, GetTime() + dt);
}

void CEffectField::Step(float dt)
{
    if (Kind() % 10 != 0) return;
    // Rebind returns TRUE after it has already updated the frame with dt 0. Updating only
    // otherwise keeps a switch to another target from showing up as velocity.
    if (CEffectFrame* frame = Frame())
        if (!frame->Rebind(m_image->GetOwnerPart())) frame->Update(m_image->GetOwnerPart(), dt);
    const SParticleProgramView& v = m_image->GetView();
    for (DWORD k = 0, n = MemberCount(v, m_at); k < n; ++k)
        if (const DWORD m = v.Ref(m_at, kGroupMembers + 4 * k, kEffectFieldData); m && m != m_at)
            CEffectField(m_image, m).Update(dt);
}

void CEffectField::OnMessage(DWORD type, void* parameter)
{
    auto* message = static_cast<SEffectParam*>(parameter);
    if (type == 1) {
        Bind();
        return;
    }
    if (type != 6 || !message || Kind() % 10 != 0 || m_image->GetView().Get<DWORD>(m_at + kGroupLocked) != 0) return;
    // Ids 16 to 19 index four consecutive values starting at slotA, so id 18 writes the third.
    // Those members must stay adjacent and in order.
    CEffectFrame* frame = Frame();
    if (!frame || message->id < 16 || message->id > 19) return;
    (&frame->slotA)[message->id - 16] = GetParamInt16(message);
    frame->Rebind(m_image->GetOwnerPart());
}

void CEffectField::Evaluate(D3DXVECTOR4* out, const D3DXVECTOR4& P) const { Evaluate(out, P, nullptr); }

void CEffectField::Evaluate(D3DXVECTOR4* out, const D3DXVECTOR4& P, const CEffectFrame* attached) const
{
    SEffectFieldWalk walk;
    Evaluate(out, P, attached, walk);
}

void CEffectField::Evaluate(D3DXVECTOR4* out, const D3DXVECTOR4& P, const CEffectFrame* attached,
                            SEffectFieldWalk& walk) const
{
    *out = D3DXVECTOR4(0, 0, 0, 0);
    // The result is already zero when this returns. Once the depth is raised, the function must
    // run to its end, where it is lowered again, or later siblings would count as nested.
    if (walk.fieldDepth > kMaxNodeDepth || !walk.TakeNode()) return;
    ++walk.fieldDepth;
    const DWORD kind = Kind();
    if (kind % 10 == 0) {
        // An attached frame replaces the group's own. It reaches the outermost group only, since
        // members are evaluated with nullptr.
        EvaluateGroup(out, P, kind == 10, attached ? attached : Frame(), walk);
    } else if (kind < 10) {
        EvaluateBase(out, P, kind);
    } else if (kind < kEffectFieldKinds) {
        const SParticleProgramView& v = m_image->GetView();
        // The weight comes first so that 0 spares the work on the shape. Its nesting starts again
        // at 0, but its nodes come off the shared budget.
        const float g = Weight(v, v.Ref(m_at, kEffectFieldWeight, 16), P, 0, walk);
        if (g != 0.0f) {
            EvaluateBase(out, P, kind - 10);
            *out *= g;
        }
    }
    --walk.fieldDepth;
}

void CEffectField::EvaluateGroup(D3DXVECTOR4* out, const D3DXVECTOR4& P, bool weighted, const CEffectFrame* frame,
                                 SEffectFieldWalk& walk) const
{
    const SParticleProgramView& v = m_image->GetView();
    D3DXVECTOR4 local = P;
    if (frame) D3DXVec4Transform(&local, &P, &frame->inverse);
    float g = 1.0f;
    if (weighted) {
        // The weight is taken at the local point, so its centres and axes are in the group's
        // space. On 0 the caller's zeroed result stands.
        g = Weight(v, v.Ref(m_at, kEffectFieldWeight, 16), local, 0, walk);
        if (g == 0.0f) return;
    }
    D3DXVECTOR4 sum(0, 0, 0, 0);
    for (DWORD k = 0, n = MemberCount(v, m_at); k < n && walk.HasNodes(); ++k)
        if (const DWORD m = v.Ref(m_at, kGroupMembers + 4 * k, kEffectFieldData); m && m != m_at) {
            D3DXVECTOR4 f;
            CEffectField(m_image, m).Evaluate(&f, local, nullptr, walk);
            sum += f;
        }
    // A sum with w 0 is turned and scaled by the frame; any other w brings in the translation as
    // well.
    if (frame)
        D3DXVec4Transform(out, &sum, &frame->current);
    else
        *out = sum;
    if (weighted) *out *= g;
}

void CEffectField::EvaluateBase(D3DXVECTOR4* out, const D3DXVECTOR4& P, DWORD kind) const
{
    const D3DXVECTOR4 C = V(32);
    // d has w 0 and the difference in w is kept apart, so a point and a centre that both have w 1
    // give shapes 2 to 5 a w term of 0.
    const D3DXVECTOR4 d(P.x - C.x, P.y - C.y, P.z - C.z, 0.0f);
    const float wPart = P.w - C.w;
    const float q = Dot3(d, d);
    switch (kind) {
    // Offset 32 holds the vector itself here, not a centre.
    case 1: *out = V(32); break;
    case 2: {
        const float c = F(64), s = F(68);
        // Outside radius c the strength is s over the squared distance; inside, the divisor stays
        // at c cubed, so it shrinks linearly to 0 at the centre. With c = 2 and s = 8, distance 4
        // gives 8 / 64 * 4 = 0.5 and distance 1 gives 8 / 8 * 1 = 1.
        const float D = c * c < q ? q * std::sqrt(q) : c * c * c;
        const float k = s / D;
        *out = D3DXVECTOR4(d.x * k, d.y * k, d.z * k, wPart * k);
        break;
    }
    case 3: {
        const D3DXVECTOR4 A = V(48);
        const float k = F(96), s = F(100), f = Dot3(d, A);
        if (k * k < q) {
            // A dipole along A. For unit A, s = 8 and a point 2 along the axis, g = 1 and h = 1.5,
            // so the result is 2 * 1.5 - 1 = 2 along A, or 2s over the cubed distance.
            const float g = s / (q * std::sqrt(q));
            const float h = f * (g / q) * 3.0f;
            *out = D3DXVECTOR4(d.x * h - g * A.x, d.y * h - g * A.y, d.z * h - g * A.z, h * wPart);
        } else {
            // Inside the radius the vector lies along A. On the axis at distance k the root equals
            // k, which gives 2s over k cubed and meets the outer branch.
            const float m = std::sqrt(std::fmax(0.0f, f * f + (k * k - q))) * s * 2.0f / (k * k * k * k);
            *out = A * m;
        }
        break;
    }
    case 4: {
        const D3DXVECTOR4 A = V(48);
        const float k = F(96), s = F(100), e = Dot3(d, A);
        const D3DXVECTOR4 n(d.x - A.x * e, d.y - A.y * e, d.z - A.z * e, 0.0f);
        // r is a squared distance from the axis and is compared with k unsquared, unlike in shapes
        // 2 and 3. With r = 4, s = 2 and k = 1, t is 0.5 and the result has length 2 * 0.5 = 1.
        const float r = Dot3(n, n);
        const float t = s / (r > k ? r : k);
        *out = D3DXVECTOR4(n.x * t, n.y * t, n.z * t, t * wPart);
        break;
    }
    case 5: {
        const D3DXVECTOR4 A = V(48), m = V(64);
        const float k = F(128), s = F(132), e = Dot3(d, A);
        const D3DXVECTOR4 n(d.x - A.x * e, d.y - A.y * e, d.z - A.z * e, 0.0f);
        const float r = Dot3(n, n), t = Dot3(n, m);
        if (k < r) {
            // The dipole in the plane across A: for n (2, 0, 0), m (1, 0, 0) and s = 4, u is 1 and
            // h is 1, giving 2 - 1 = 1 along m. As in shape 4, k bounds the squared distance.
            const float u = s / r, h = t * (u / r) * 2.0f;
            *out = D3DXVECTOR4(n.x * h - u * m.x, n.y * h - u * m.y, n.z * h - u * m.z, h * wPart);
        } else {
            const float inv = 1.0f / k;
            *out = m * (inv * std::sqrt(std::fmax(0.0f, inv * (t * t - r) + 1.0f)) * s * 2.0f);
        }
        break;
    }
    case 6: {
        const D3DXVECTOR4 A = V(48);
        const float k = F(96), s = F(100);
        // The cross product of A and d circles the axis, and its length is the distance from it
        // when A is a unit vector. A (0, 1, 0) and d (3, 0, 0) give (0, 0, -3).
        const D3DXVECTOR4 c(A.y * d.z - A.z * d.y, A.z * d.x - A.x * d.z, A.x * d.y - A.y * d.x, 0.0f);
        const float r = Dot3(c, c), t = s / (r > k ? r : k);
        *out = D3DXVECTOR4(c.x * t, c.y * t, c.z * t, 0.0f);
        break;
    }
    case 7:
    case 8: {
        const SParticleProgramView& v = m_image->GetView();
        const float amplitude = F(32), timeScale = F(36), spaceScale = F(40);
        DWORD octaves = v.Get<DWORD>(m_at + 44);
        if (octaves == 0) octaves = 1;
        if (octaves > 16) octaves = 16;
        const float time = GetTime() * timeScale;
        if (kind == 8) {
            const D3DXVECTOR4 in(P.x * spaceScale, P.y * spaceScale, P.z * spaceScale, time);
            engine::FractalLatticeGradient(out, in, amplitude, octaves);
            break;
        }
        const DWORD flags = v.Get<DWORD>(m_at + 48);
        float in[4] = {};
        unsigned n = 0;
        const float candidates[4] = {P.x * spaceScale, P.y * spaceScale, P.z * spaceScale, time};
        // Packs the chosen coordinates to the front: flags 9 picks x and time, so the noise gets
        // two dimensions. With no flag set it gets one dimension at coordinate 0.
        for (int bit = 0; bit < 4; ++bit)
            if (flags & (1u << bit)) in[n++] = candidates[bit];
        engine::FractalVectorNoise(out, D3DXVECTOR4(in[0], in[1], in[2], in[3]), amplitude, octaves, n ? n : 1);
        break;
    }
    case 9: {
        const D3DXVECTOR4 A = V(48);
        const float k = F(96), swirl = F(100), radial = F(104), axial = F(108), e = Dot3(d, A);
        const D3DXVECTOR4 n(d.x - A.x * e, d.y - A.y * e, d.z - A.z * e, 0.0f);
        const float r = Dot3(n, n);
        const D3DXVECTOR4 c(A.y * d.z - A.z * d.y, A.z * d.x - A.x * d.z, A.x * d.y - A.y * d.x, 0.0f);
        // c and n both grow with the distance from the axis, so the axial part is multiplied by
        // that distance to fall off alike. At distance 2 with k = 1, R is 0.25 and each part is
        // 0.5 times its strength.
        const float R = 1.0f / (k < r ? r : k);
        const float a = R * std::sqrt(r) * axial;
        *out = D3DXVECTOR4(c.x * R * swirl + n.x * R * radial + A.x * a, c.y * R * swirl + n.y * R * radial + A.y * a,
                           c.z * R * swirl + n.z * R * radial + A.z * a, 0.0f);
        break;
    }
    default: break;
    }
}
