// Particle groups of classes 0 to 3: activation, the per-particle update
// with its kill rules, culling and submission, messages, orphans, the
// condition module, and spawning with the initialisation programs.
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine3d/particles/effectcamera.h"
#include "engine3d/particles/effectprogram.h"
#include "engine3d/core/math3d.h"
#include "engine3d/core/noise.h"
#include "engine3d/particles/particlememory.h"

using namespace particle_layout;

namespace {

// Submit tests this limit before it stores an item, so with 262144 items already in m_items a
// visible particle is left undrawn for the frame. It stays alive, because only particles that fail
// the visibility test can be killed there.
constexpr size_t kMaxFrameItems = 0x40000;

// The offset is in bytes from the start of the record. Attribute returns -1 for an attribute the
// group does not have, so a caller must rule that out before passing the value here as an offset.
template <class T>
T* At(BYTE* record, DWORD offset)
{
    return reinterpret_cast<T*>(record + offset);
}

SParticleRecord* Head(BYTE* record) { return reinterpret_cast<SParticleRecord*>(record); }

D3DXMATRIX InverseOf(const D3DXMATRIX& m)
{
    D3DXMATRIX out;
    InvertOrthonormalMatrix(&out, m);
    return out;
}

// Replaces only the translation row and leaves the three axis rows alone. Placement uses it to
// move a matrix to the spawn position, or with (0, 0, 0, 1) to keep the rotation and drop the
// translation.
void SetRow3(D3DXMATRIX* m, const D3DXVECTOR4& v)
{
    m->m[3][0] = v.x;
    m->m[3][1] = v.y;
    m->m[3][2] = v.z;
    m->m[3][3] = v.w;
}

// b / 255 rounded up to a multiple of 1/4096.
float ColourByteToFloat(DWORD b)
{
    // Byte 255 gives 4096 steps and so exactly 1.0, and byte 128 gives 2057 steps, about 0.5022.
    // Rounding up adds less than one step, which is far below half a byte, so ColourFloatToByte
    // returns the same byte: 0.5022 * 255 + 0.5 is about 128.56, cut to 128.
    const DWORD steps = (b * 4096 + 254) / 255;  // whole steps of 1/4096, rounded up
    return static_cast<float>(steps) / 4096.0f;
}

BYTE ColourFloatToByte(float f)
{
    const float v = f * 255.0f + 0.5f;
    // Written as a negated comparison so that a NaN also ends as 0. The limits are tested before
    // the cast because converting a float outside the range of int is undefined.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<BYTE>(static_cast<int>(v));
}

// The byte of a colour word of channel c (0 red, 1 green, 2 blue, 3 alpha).
constexpr DWORD kChannelByte[4] = {2, 1, 0, 3};

// Finds where a record of the class keeps its frame state and its life. The matrix classes 2 and 6
// have their own offsets, and the other classes share one pair. The result is true for any class.
bool FrameFieldsOf(int cls, DWORD* frame, DWORD* life)
{
    *frame = cls == 2 || cls == 6 ? kMatrixFrameFirst : kFrameFirst;
    *life = cls == 2 || cls == 6 ? kMatrixLife : kLife;
    return true;
}

}  // namespace

const SParticleProgramView& CParticleGroup::View() const { return m_pProgram->GetView(); }
DWORD CParticleGroup::Field(DWORD at) const { return View().Get<DWORD>(m_dwRecord + at); }
BYTE* CParticleGroup::Template() const { return View().At(View().Ref(m_dwRecord, kTemplate)); }
int CParticleGroup::GetClass() const { return View().Get<SHORT>(m_dwRecord + kClass); }
// An offset of 0 in the class's field table means that the class has no such module, and the
// result is then 0 as well. Callers therefore need one test for "no module", whether the class
// lacks the field or the group leaves it empty.
DWORD CParticleGroup::GroupField(DWORD SGroupFields::*field) const
{
    const DWORD at = GroupFields(GetClass()).*field;
    return at ? View().Ref(m_dwRecord, at) : 0;
}
DWORD CParticleGroup::GetFlags() const { return Field(GroupFields(GetClass()).flags); }
DWORD CParticleGroup::GetOptions() const { return Field(kOptions); }
BOOL CParticleGroup::IsEnabled() const { return View().Get<int>(m_dwRecord + kEnabled) != 0; }
// The value is the byte offset of the attribute inside a particle record, with -1 for one that is
// absent. An attribute number out of range also gives -1, so the -1 that ParameterAttribute can
// return may be passed straight in.
int CParticleGroup::Attribute(int a) const
{
    return a >= 0 && a < ATTR_COUNT ? View().Get<int>(m_dwRecord + kAttributes + 4 * a) : -1;
}

template <class F>
void CParticleGroup::ForEachSubEmitter(F&& fn)
{
    // The array holds offsets relative to the group's record, and empty entries are skipped. The
    // emitter handed to the callback is a temporary made for that one call, so the callback must
    // not keep a reference to it.
    const SParticleProgramView& v = View();
    const DWORD n = v.Get<DWORD>(m_dwRecord + kSubCounts);
    const DWORD array = n ? v.Ref(m_dwRecord, kSubArrays, 4 * n) : 0;
    for (DWORD k = 0; array && k < n; ++k)
        if (const DWORD e = v.Get<DWORD>(array + 4 * k)) {
            CSubEmitter emitter(m_pProgram, m_dwRecord + e);
            fn(emitter);
        }
}

void CParticleGroup::Bind(CEffectProgram* program, DWORD record)
{
    // Program and record are set first because Template, Field and GetClass all read through them.
    // Record 0 stands for an unbound group, which is why the loops over m_subGroups test GetRecord
    // before they use one.
    m_pProgram = program;
    m_dwRecord = record;
    if (!record) return;
    recordTemplate = Template();
    pageCount1 = Field(kPageFactor1);
    pageCount2 = Field(kPageFactor2);
    tag = record;
    m_subGroups.clear();
    if (GetClass() != 3) return;
    const SParticleProgramView& v = View();
    const DWORD n = v.Get<DWORD>(record + kSubCounts + 8);
    const DWORD array = n ? v.Ref(record, kSubArrays + 8, 4 * n) : 0;
    // The vector gets one element per list entry, empty entries included, so that a sub-group's
    // index stays equal to its place in the list. Message 7 addresses sub-groups by that index.
    m_subGroups.resize(n);
    for (DWORD k = 0; k < n; ++k)
        if (const DWORD e = v.Get<DWORD>(array + 4 * k)) m_subGroups[k].Bind(program, record + e);
}

void CParticleGroup::Activate()
{
    SParticleProgramView& v = m_pProgram->GetView();
    // The class row, recorded by its number.
    v.Set<DWORD>(m_dwRecord + kClassRow, static_cast<DWORD>(GetClass()) + 1);
    // Activation starts over on the existing pages: the first page is reset and becomes the
    // current one again, so spawning goes on from there.
    if (firstPage) CParticlePage::Reset(firstPage);
    currentPage = firstPage;
    if (const DWORD s = GroupField(&SGroupFields::selector)) BindFrameSelector(v, s);
    if (const DWORD s = GetSecondSelector()) BindFrameSelector(v, s);
    if (const DWORD m = GroupField(&SGroupFields::motion)) {
        // Hooked modules run on the last row of the motion table.
        BindParticleMotion(v, m, m_pMotionHook ? kMotionModuleTypes : 0);
    }
    if (const DWORD c = GroupField(&SGroupFields::condition)) {
        v.Set<DWORD>(c + kConditionAction, v.Get<DWORD>(c + kConditionType) + 1);
        if (CEffectShape* shape = ShapeAt(v, c + kConditionShape)) shape->Bind();
        reinterpret_cast<CEffectFrame*>(v.At(c + kConditionTransform))->BindTargets(m_pProgram->GetOwnerPart());
        D3DXMATRIX local, space;
        std::memcpy(&local, v.At(c + kConditionLocal), 64);
        std::memcpy(&space, v.At(c + kConditionShapeSpace), 64);
        // The two matrices are multiplied once here so that TestCondition needs a single
        // transformation per particle. A later change to either matrix has no effect on the test
        // until the group is activated again.
        const D3DXMATRIX test = Product(local, space);
        std::memcpy(v.At(c + kConditionTest), &test, 64);
    }
    const SGroupFields fields = GroupFields(GetClass());
    if (const DWORD n = Field(fields.operatorCount)) {
        const DWORD array = v.Ref(m_dwRecord, fields.operators, 4 * n);
        for (DWORD k = 0; k < n; ++k)
            if (const DWORD entry = v.Get<DWORD>(array + 4 * k)) BindParticleOperator(v, m_dwRecord + entry);
    }
    if (GetClass() == 3) {
        // The template's frame without a source: identity matrices.
        auto* frame = reinterpret_cast<CEffectFrame*>(Template() + kSubTransform);
        frame->kind = FRAME_COPY;
        frame->BindSource(nullptr);
        ForEachSubEmitter([](CSubEmitter& e) { e.Prepare(); });
        // These are the second and fourth of the four object lists, and each array reference lies
        // 16 bytes after its count. The first list is prepared by ForEachSubEmitter just above,
        // and the third by activating m_subGroups below.
        for (DWORD list : {kSubCounts + 4, kSubCounts + 12}) {
            const DWORD n = v.Get<DWORD>(m_dwRecord + list);
            const DWORD array = n ? v.Ref(m_dwRecord, list + 16, 4 * n) : 0;
            for (DWORD k = 0; k < n; ++k)
                if (const DWORD e = v.Get<DWORD>(array + 4 * k)) v.Set<DWORD>(m_dwRecord + e + 8, 1);
        }
        for (CParticleGroup& sub : m_subGroups)
            if (sub.GetRecord()) sub.Activate();
    }
    v.Set<SHORT>(m_dwRecord + kPrepared, 1);
}

void CParticleGroup::NewFrame()
{
    // Submit hands the sink pointers to items stored in m_items, so this must not run before the
    // sink has finished with the items of the previous frame.
    m_items.Clear();
    m_trailItems.Clear();
    for (CParticleGroup& sub : m_subGroups) sub.NewFrame();
}

void CParticleGroup::Tick(float seconds)
{
    // A disabled group stands still: its particles do not age, move or die, and its pages are not
    // trimmed. Trimming follows the update because the kills made there are what can leave pages
    // empty.
    if (!IsEnabled()) return;
    Update(seconds);
    TrimPages(this);
}

SParticlePage* CParticleGroup::NextPage(SParticlePage* page) { return CParticlePage::Next(page); }
SParticleRecord* CParticleGroup::FirstLive(SParticlePage* page) { return CParticlePage::FirstLive(page); }
CParticleGroup::SRecordLinks CParticleGroup::LinksOf(const SParticlePage* page)
{
    SRecordLinks links;
    CParticlePage::GetBuffer(page, &links.base, &links.length);
    return links;
}
SParticleRecord* CParticleGroup::NextRecord(const SRecordLinks& links, const SParticleRecord* record)
{
    return CParticlePage::NextRecordIn(links.base, links.length, record);
}

void CParticleGroup::Update(float seconds)
{
    if (const DWORD c = GroupField(&SGroupFields::condition)) {
        auto* frame = reinterpret_cast<CEffectFrame*>(View().At(c + kConditionTransform));
        // A successful rebind takes the place of this tick's update of the condition's frame.
        // Otherwise the frame is advanced by the elapsed time.
        if (!frame->Rebind(m_pProgram->GetOwnerPart())) frame->Update(m_pProgram->GetOwnerPart(), seconds);
    }
    // The operators are read once for all records.
    DecodeOperators();
    if (GetClass() == 3)
        UpdateSubSystems(seconds);
    else
        WalkLive([&](BYTE* record) { UpdateParticle(record, seconds); });
    // The decoded list counts only during this update. A particle spawned at another time runs its
    // first update through RunOperators, which then reads the operators from the program and so
    // cannot use a stale list.
    m_bOperatorsDecoded = false;
}

// Decoding keeps the operators in program order, so the fast path in RunOperators applies them in
// the same sequence as the slow one. Empty entries and operators that cannot be decoded are
// dropped.
void CParticleGroup::DecodeOperators()
{
    m_operatorCodes.clear();
    const SParticleProgramView& v = View();
    const SGroupFields fields = GroupFields(GetClass());
    const DWORD n = Field(fields.operatorCount);
    const DWORD array = n ? v.Ref(m_dwRecord, fields.operators, 4 * n) : 0;
    for (DWORD k = 0; k < n; ++k) {
        SParticleOperatorCode code;
        if (const DWORD entry = v.Get<DWORD>(array + 4 * k))
            if (DecodeParticleOperator(v, m_dwRecord + entry, &code)) m_operatorCodes.push_back(code);
    }
    m_bOperatorsDecoded = true;
}

void CParticleGroup::UpdateSubSystems(float seconds)
{
    // The passes have a fixed order: spent records are killed, the rest are updated, particles
    // orphaned by those deaths are released, the sub-groups tick, and last the active records
    // emit.
    const DWORD flags = GetFlags();
    if (flags & GROUP_KILL_SPENT)
        WalkLive([&](BYTE* record) {
            // A record counts as spent when the third word of its frame is at most 1 and no slot
            // it holds has a positive float at byte 4. Slots are 12 bytes apart, so slot 2 is read
            // at kSubSlots + 28.
            if (*At<DWORD>(record, kSubTransform + 8) > 1) return;
            const DWORD held = HeldSubSlots(*At<DWORD>(record, kSubSlotCount), GetRecordSize());
            for (DWORD k = 0; k < held; ++k)
                if (*At<float>(record, kSubSlots + 12 * k + 4) > 0.0f) return;
            Kill(record);
        });
    bool died = false;
    WalkLive([&](BYTE* record) {
        // Comparing the state before and after catches a death from age, transparency or the
        // condition alike, without UpdateSubSystem having to report it.
        const WORD before = Head(record)->state;
        UpdateSubSystem(record, seconds);
        if (before && !Head(record)->state) {
            // Sub-particles of a dead record lose their source.
            At<CEffectFrame>(record, kSubTransform)->Detach();
            died = true;
        }
    });
    // The orphans are released once after the walk and not once per dead record, since each call
    // walks all live particles of the sub-group.
    if (died)
        for (CParticleGroup& sub : m_subGroups)
            if (sub.GetRecord()) sub.ReleaseOrphans();
    // The sub-groups tick before the emission below. Spawn already gives a new particle its first
    // update, so ticking afterwards would age it a second time in the same frame.
    for (CParticleGroup& sub : m_subGroups)
        if (sub.GetRecord()) sub.Tick(seconds);
    // Active records emit through every sub-emitter.
    const DWORD size = GetRecordSize();
    WalkLive([&](BYTE* record) {
        if (Head(record)->state & 1) ForEachSubEmitter([&](CSubEmitter& e) { e.EmitForRecord(record, size, seconds); });
    });
}

void CParticleGroup::UpdateSubSystem(BYTE* record, float seconds)
{
    // Bit 4 of the state lets a record's time run, while bit 1 lets it emit. A record without bit
    // 4 still goes through its operators, motion and frame, but with a step of 0, and it cannot
    // die of age or transparency.
    const bool running = (Head(record)->state & 4) != 0;
    const float step = running ? seconds : 0.0f;
    float& age = *At<float>(record, kSubAge);
    const DWORD flags = GetFlags();
    if (running) {
        // The age is tested as it will be at the end of the step. The factor absorbs rounding in
        // the summed steps: with a life of 1.0, an age of 0.9999995 already counts as reached, so
        // the record does not live one tick too long.
        if ((flags & GROUP_KILL_AT_END) && (age + step) * 1.000001f >= *At<float>(record, kSubLife)) {
            Kill(record);
            return;
        }
        // This is the alpha left by the previous tick, since the operators have not run yet. The
        // limit of 1/128 is close to the one UpdateParticle uses for quads, where an alpha byte
        // below 2 is fatal.
        if ((flags & GROUP_KILL_TRANSPARENT) && Attribute(ATTR_ALPHA) != -1 &&
            *At<float>(record, static_cast<DWORD>(Attribute(ATTR_ALPHA))) < 1.0f / 128.0f) {
            Kill(record);
            return;
        }
    }
    RunOperators(record, step);
    RunMotion(record, step);
    // The record's frame copies its world matrix. Its words are words of
    // the record, which the record's own operations and motion may have
    // written: it copies from the record's world matrix again (nothing of
    // its own when there is none), never from where its source word points.
    auto* frame = At<CEffectFrame>(record, kSubTransform);
    const int worldAt = Attribute(ATTR_WORLD_MATRIX);
    frame->kind = FRAME_COPY;
    frame->SetSource(worldAt != -1 ? At<D3DXMATRIX>(record, static_cast<DWORD>(worldAt)) : nullptr);
    frame->Update(nullptr, step);
    if (GroupField(&SGroupFields::condition)) {
        // The condition may kill the record, in which case its age must not be touched any more.
        TestCondition(record);
        if (!Head(record)->state) return;
    }
    // The age is advanced last, so operators and motion see the age at the start of the step.
    // UpdateParticle does the opposite and ages the particle first.
    age += step;
}

void CParticleGroup::RunOperators(BYTE* record, float seconds)
{
    if (m_bOperatorsDecoded) {
        const DWORD size = GetRecordSize();
        for (const SParticleOperatorCode& code : m_operatorCodes)
            RunParticleOperator(*this, code, record, size, seconds);
        return;
    }
    // The slow path, taken when no decoded list is ready, as in the first update of a particle
    // spawned outside Update. It must give the same result as the fast path above.
    const SParticleProgramView& v = View();
    const SGroupFields fields = GroupFields(GetClass());
    const DWORD n = Field(fields.operatorCount);
    if (!n) return;
    const DWORD array = v.Ref(m_dwRecord, fields.operators, 4 * n);
    const DWORD size = GetRecordSize();
    for (DWORD k = 0; k < n; ++k)
        if (const DWORD entry = v.Get<DWORD>(array + 4 * k))
            ApplyParticleOperator(*this, m_dwRecord + entry, record, size, seconds);
}

void CParticleGroup::RunMotion(BYTE* record, float seconds)
{
    const DWORD m = GroupField(&SGroupFields::motion);
    if (!m) return;
    // The module's own type, then the hook when the module is hooked.
    ApplyParticleMotion(*this, m, record, seconds);
    // The hook runs after the module's own motion, so it sees that result and has the last word on
    // the record.
    if (m_pMotionHook) m_pMotionHook(this, record, seconds);
}

void CParticleGroup::Kill(BYTE* record)
{
    // Undoes the count that operation 4 of the initialisation program added to the source frame.
    // This has to come before the release, while the record's source word can still be read, and
    // the test for 0 keeps the count from wrapping.
    if (const int at = Attribute(ATTR_SOURCE); at != -1)
        if (CEffectFrame* source = m_pProgram->ResolveTransform(*At<DWORD>(record, at)))
            if (source->bound) --source->bound;
    // The release goes through currentPage, so that must be the page being worked on. With no page
    // nothing is released.
    if (currentPage) CParticlePage::Release(currentPage, Head(record));
}

void CParticleGroup::UpdateParticle(BYTE* record, float seconds)
{
    const int cls = GetClass();
    if (cls == 3) {
        UpdateSubSystem(record, seconds);
        return;
    }
    if (IsTrailClass(cls)) {
        UpdateTrailParticle(record, seconds);
        return;
    }
    DWORD frameAt, lifeAt;
    FrameFieldsOf(cls, &frameAt, &lifeAt);
    auto* state = At<SFrameState>(record, frameAt);
    // Also advanced on the first update that Spawn runs, so a new particle starts with the age of
    // the time passed to Spawn, not with 0.
    state->age += seconds;
    const DWORD flags = GetFlags();
    if ((flags & GROUP_KILL_AT_END) && state->life <= state->age * 1.000001f) {
        Kill(record);
        return;
    }
    // A group whose operators drive the colour may lose its particles to
    // transparency.
    if (Field(GroupFields(GetClass()).operatorCount) != 0) {
        RunOperators(record, seconds);
        // The byte at offset 3 of the colour is alpha, so values 0 and 1 kill and 2 survives. It
        // is read after the operators and so reflects this tick.
        if ((flags & GROUP_KILL_TRANSPARENT) && record[kItemColour + 3] < 2) {
            Kill(record);
            return;
        }
    }
    RunMotion(record, seconds);
    // The frame is chosen from the age advanced above, and its texture rectangle is written into
    // the record, from where Submit copies it.
    if (const DWORD s = GroupField(&SGroupFields::selector)) {
        AdvanceFrame(View(), s, state);
        GetFrameRect(View(), s, state->current, At<float>(record, kItemUV));
    }
    // The condition comes last so that it tests the position that operators and motion have left
    // in the record.
    if (GroupField(&SGroupFields::condition)) TestCondition(record);
}

void CParticleGroup::TestCondition(BYTE* record)
{
    const SParticleProgramView& v = View();
    const DWORD c = GroupField(&SGroupFields::condition);
    // The mask thins out the test: with mask 3 it runs when the counter is 0, 4, 8 and so on.
    // Spawn sets the counter to 0 for the first update, so a new particle is tested at once, and
    // afterwards gives it a scattered value. A nonzero mask needs a record with the counter
    // attribute.
    if (const DWORD mask = v.Get<DWORD>(c + kConditionMask)) {
        DWORD* counter = At<DWORD>(record, static_cast<DWORD>(Attribute(ATTR_COUNTER)));
        const DWORD old = (*counter)++;
        if (old & mask) return;
    }
    D3DXMATRIX test;
    std::memcpy(&test, v.At(c + kConditionTest), 64);
    const D3DXVECTOR4 p = Times(*At<D3DXVECTOR4>(record, static_cast<DWORD>(Attribute(ATTR_WORLD_POSITION))), test);
    const CEffectShape* shape = ShapeAt(v, c + kConditionShape);
    // Without a shape every particle counts as outside, so type 0 would kill them all.
    const BOOL inside = shape && shape->Contains(p);
    WORD& s = Head(record)->state;
    // Type 0 kills outside the shape. Type 1 lets a record emit and run inside, and outside takes
    // away only bit 1, so state 7 becomes 6 and its time goes on. Type 2 just keeps bit 2 equal to
    // "inside". The remaining types reset a record that leaves and stop it completely, so 7
    // becomes 2.
    switch (v.Get<DWORD>(c + kConditionType)) {
    case 0:
        if (!inside) Kill(record);
        break;
    case 1:
        if (inside)
            s |= 5;
        else
            s &= ~1;
        break;
    case 2:
        if (inside)
            s |= 2;
        else
            s &= ~2;
        break;
    default:
        if (inside) {
            s |= 5;
        } else if (s & 1) {
            // Bit 1 is still set only on the first test after leaving, so the reset runs once per
            // exit and not on each test outside. The bits are cleared after it, so the record ends
            // up stopped whatever the reset did to them.
            RunFinishProgram(record);
            s &= ~5;
        }
        break;
    }
}

void CParticleGroup::Submit(IEffectDrawSink* sink, const CEffectCamera& camera)
{
    const int cls = GetClass();
    if (cls == 3) {
        // A sub-system record has no picture of its own; only the particles of its sub-groups are
        // drawn.
        for (CParticleGroup& sub : m_subGroups)
            if (sub.GetRecord()) sub.Submit(sink, camera);
        return;
    }
    if (IsTrailClass(cls)) {
        SubmitTrails(sink, camera);
        return;
    }
    const D3DXMATRIX M = Product(camera.view, camera.clipProjection);
    // Half the projection scale turns a full width or height into a half extent in clip space.
    // With a scale of 1.5 and a width of 2 the half extent is 0.75 * 2 = 1.5.
    const float sx = camera.clipProjection.m[0][0] / 2.0f, sy = camera.clipProjection.m[1][1] / 2.0f;
    const bool killHidden = (GetFlags() & GROUP_KILL_HIDDEN) != 0;
    // The render items of this frame, made from the records in place; a
    // frame holds at most kMaxFrameItems of them.
    WalkLive([&](BYTE* record) {
        SEffectQuadItem item;
        item.kind = *At<DWORD>(record, kItem);
        item.blendMode = *At<WORD>(record, kItem + 4);
        item.colourModifier = *At<SHORT>(record, kItem + 6);
        item.textureId = *At<WORD>(record, kItemTexture);
        item.textureSubIndex = record[kItemSubIndex];
        // The colour, then size, angle and texture corners, one word each.
        std::memcpy(&item.colour, record + kItemColour, 4);
        // The order must match the words of the record that follow the colour: width is read at
        // kItemColour + 4 and v1, the seventh, at kItemColour + 28.
        float* const fields[] = {&item.width, &item.height, &item.angle, &item.u0, &item.v0, &item.u1, &item.v1};
        for (std::size_t f = 0; f < std::size(fields); ++f) std::memcpy(fields[f], record + kItemColour + 4 + 4 * f, 4);
        bool visible;
        float depth;
        if (cls == 2) {
            std::memcpy(&item.matrix, record + kItemMatrix, 64);
            const D3DXVECTOR4 r0(item.matrix.m[0][0], item.matrix.m[0][1], item.matrix.m[0][2], item.matrix.m[0][3]);
            const D3DXVECTOR4 r1(item.matrix.m[1][0], item.matrix.m[1][1], item.matrix.m[1][2], item.matrix.m[1][3]);
            const D3DXVECTOR4 r3(item.matrix.m[3][0], item.matrix.m[3][1], item.matrix.m[3][2], item.matrix.m[3][3]);
            // The quad's two half edges are carried into clip space as directions, and their
            // absolute values are added up. The result E is half of a box around the transformed
            // quad, which is then tested against the view volume around the centre c.
            const float w = item.width / 2.0f;
            const D3DXVECTOR4 a0 = Times(D3DXVECTOR4(r0.x * w, r0.y * w, r0.z * w, r0.w * w), M);
            const D3DXVECTOR4 a1 = Times(r1, M);
            const float h = item.height / 2.0f;
            const D3DXVECTOR4 E(std::fabs(a0.x) + h * std::fabs(a1.x), std::fabs(a0.y) + h * std::fabs(a1.y),
                                std::fabs(a0.z) + h * std::fabs(a1.z), std::fabs(a0.w) + h * std::fabs(a1.w));
            const D3DXVECTOR4 c = Times(r3, M);
            // The extent in w widens the limits as well, because the corners of a tilted quad have
            // different w values. The test may therefore keep a quad that is just out of view.
            const float a = std::fabs(c.w + E.w);
            visible = c.z + E.z > -std::fabs(c.w - E.w) && c.z - E.z < a && -(E.x + a) < c.x && c.x < E.x + a &&
                      -(E.y + a) < c.y && c.y < E.y + a;
            depth = a < 0.999999f ? a : 0.999999f;
        } else {
            std::memcpy(&item.position, record + kItemPosition, 16);
            const D3DXVECTOR4 p = Times(item.position, M);
            const float a = std::fabs(p.w);
            // A rotated quad can reach half its diagonal in any direction, and half of width plus
            // height is never less than that. For 3 by 4 the half diagonal is 2.5 and the bound
            // used is 3.5, so no angle has to be worked out.
            const float ex = cls == 1 ? std::fabs(sx * (item.width + item.height)) : std::fabs(sx * item.width);
            const float ey = cls == 1 ? std::fabs(sy * (item.width + item.height)) : std::fabs(sy * item.height);
            visible = -a < p.z && p.z < a && p.x + ex > -a && p.x - ex < a && p.y + ey > -a && p.y - ey < a;
            depth = a;
        }
        // A hidden particle is skipped, and dies only when the group has GROUP_KILL_HIDDEN. The
        // limit is part of the first test alone, so a particle dropped for lack of room does not
        // count as hidden.
        if (visible && m_items.Size() < kMaxFrameItems) {
            if (SEffectQuadItem* stored = m_items.Add(item)) sink->AddDrawItem(stored, depth, 0);
        } else if (!visible && killHidden) {
            Kill(record);
        }
    });
}

DWORD CParticleGroup::CountLive() const
{
    // Adds up the counts kept by the pages and walks no records. Particles of sub-groups are not
    // included.
    DWORD n = 0;
    for (const SParticlePage* page = firstPage; page; page = CParticlePage::Next(page)) n += page->live;
    return n;
}

// Tells whether a pointer names a live sub-system record of this group or of one nested in it. The
// pointer is read only after it is found in a page and exactly at the start of a record: with
// records of 256 bytes, an offset of 512 is accepted and 520 is refused.
BOOL CParticleGroup::HoldsSubSystemRecord(const BYTE* record) const
{
    if (GetClass() != 3) return FALSE;
    const DWORD r = GetRecordSize();
    for (const SParticlePage* page = firstPage; page && r; page = CParticlePage::Next(page)) {
        const BYTE* first = reinterpret_cast<const BYTE*>(page) + kParticlePageHeadSize;
        if (record >= first && record < first + static_cast<size_t>(page->capacity) * r &&
            static_cast<size_t>(record - first) % r == 0)
            return reinterpret_cast<const SParticleRecord*>(record)->state != 0;
    }
    for (const CParticleGroup& sub : m_subGroups)
        if (sub.GetRecord() && sub.HoldsSubSystemRecord(record)) return TRUE;
    return FALSE;
}

// Once the program has faded below 0.001, a sub-system's own records no longer keep the effect
// alive, though particles in its sub-groups still do.
BOOL CParticleGroup::HasLiveParticles() const
{
    // Sub-system records count while the program has not faded out.
    if (GetClass() != 3 || m_pProgram->GetFadeFactor() >= 0.001f)
        for (const SParticlePage* page = firstPage; page; page = CParticlePage::Next(page))
            if (page->live) return TRUE;
    for (const CParticleGroup& sub : m_subGroups)
        if (sub.GetRecord() && sub.HasLiveParticles()) return TRUE;
    return FALSE;
}

int CParticleGroup::GetVerticesPerParticle() const
{
    const int cls = GetClass();
    const int n = static_cast<int>(GetTrailHistory());
    // A ribbon takes two vertices for each history point and two more for its head, a line trail
    // one for each point plus one. With a history of 10 that is 22, or 26 with a head cap, against
    // 11 for class 5. Sub-systems draw nothing themselves.
    switch (cls) {
    case 3: return 0;
    case 4:
    case 6: return 2 * n + 2 + (HasHeadCap() ? 4 : 0);
    case 5: return n + 1;
    default: return 4;
    }
}

void CParticleGroup::Release()
{
    ReleasePages(this);
    m_items.Release();
    m_trailItems.Release();
    for (CParticleGroup& sub : m_subGroups) sub.Release();
}

void CParticleGroup::ReleaseOrphans()
{
    const int at = Attribute(ATTR_SOURCE);
    // A group with a source attribute is checked even without the kill flag. With the flag but no
    // such attribute no source can be found below, so all live records go.
    if (!(GetFlags() & GROUP_KILL_ORPHANS) && at == -1) return;
    bool died = false;
    WalkLive([&](BYTE* record) {
        const CEffectFrame* source = at == -1 ? nullptr : m_pProgram->ResolveTransform(*At<DWORD>(record, at));
        if (source && source->IsValid()) return;
        Kill(record);
        // Detaching the dead record's frame makes its own sub-particles orphans in turn, and the
        // recursive calls below then find and release them.
        if (GetClass() == 3) At<CEffectFrame>(record, kSubTransform)->Detach();
        died = true;
    });
    if (died)
        for (CParticleGroup& sub : m_subGroups)
            if (sub.GetRecord()) sub.ReleaseOrphans();
}

// Shifts live particles in proportion to a change of the template, so that each keeps its own
// variation. If red goes from 200 to 100, a particle at 50 goes to 25. The byte and, where
// present, both float copies of the channel are changed together, or a later operator would bring
// the old colour back.
void CParticleGroup::Rescale(int channel, int oldValue, int newValue)
{
    // Trails keep their colour past their render item.
    const DWORD byteAt = ColourAt() + kChannelByte[channel];
    const int floatAt = Attribute(ATTR_RED + channel), partnerAt = Attribute(ATTR_SECOND_RED + channel);
    // A channel that was 0 takes the new value: there is nothing to scale.
    const float ratio = oldValue ? static_cast<float>(newValue) / static_cast<float>(oldValue) : 0.0f;
    WalkLive([&](BYTE* record) {
        record[byteAt] = static_cast<BYTE>(oldValue ? record[byteAt] * newValue / oldValue : newValue);
        for (int at : {floatAt, partnerAt}) {
            if (at == -1) continue;
            float* f = At<float>(record, static_cast<DWORD>(at));
            *f = oldValue ? *f * ratio : ColourByteToFloat(static_cast<DWORD>(newValue));
        }
    });
}

void CParticleGroup::OnMessage(DWORD code, void* parameter)
{
    SParticleProgramView& v = m_pProgram->GetView();
    // The low byte of the code is the message, the next byte a list number and the top byte an
    // object number. The top byte is used only when a message is passed on to sub-groups.
    switch (code & 0xFF) {
    case 0: v.Set<int>(m_dwRecord + kEnabled, parameter ? 1 : 0); break;
    case 1: Activate(); break;
    case 8: {
        const auto* hook = static_cast<const SMotionHookParam*>(parameter);
        m_pMotionHook = hook ? hook->hook : nullptr;
        v.Set<DWORD>(m_dwRecord + kHookValue, hook ? hook->value : 0);
        // Writes the same row rule that Activate follows, so a hook set or removed while the group
        // is running takes effect without a new activation. Removing the hook gives the module
        // back its own type plus 1.
        if (const DWORD m = GroupField(&SGroupFields::motion))
            v.Set<DWORD>(m + kModuleRow, m_pMotionHook ? kMotionModuleTypes : v.Get<DWORD>(m + kModuleType) + 1);
        break;
    }
    case 7: {
        // Class 3: a code and parameter for its own objects; the sub-groups
        // take theirs (the other lists take none).
        const auto* inner = static_cast<const SSubMessage*>(parameter);
        if (GetClass() != 3 || !inner) break;
        // For example, inner code 0x02009506 sends message 6 with list 0x95 to sub-group 2 alone,
        // and object 0xFF would address them all. The whole code is passed on, so the sub-group
        // sees the same list number.
        const DWORD list = (inner->code >> 8) & 0xFF, object = inner->code >> 24;
        if (list == 0x93 || list == 0x95)
            for (DWORD k = 0; k < m_subGroups.size(); ++k)
                if ((object == 0xFF || object == k) && m_subGroups[k].GetRecord())
                    m_subGroups[k].OnMessage(inner->code, inner->parameter);
        break;
    }
    case 6: {
        auto* param = static_cast<SEffectParam*>(parameter);
        if (!param) break;
        // List 0x95 also changes particles that are already alive. With another list only the
        // template is altered, and so only later spawns.
        const bool live = ((code >> 8) & 0xFF) == 0x95;
        if (GetClass() == 3) {
            const int at = Attribute(ParameterAttribute(param->id));
            if (live && at != -1) {
                const float value = GetParamFloat(param);
                WalkLive([&](BYTE* r) { *At<float>(r, static_cast<DWORD>(at)) = value; });
            }
            break;
        }
        BYTE* tmpl = Template();
        const DWORD id = param->id;
        // Ids 9 to 12 are red, green, blue and alpha. The old byte has to be saved before the
        // template is overwritten, because Rescale needs the ratio of the two values.
        if (id >= 9 && id <= 12) {
            const int c = static_cast<int>(id - 9);
            BYTE& t = tmpl[ColourAt() + kChannelByte[c]];
            // The cast to a byte makes a negative parameter usable as an unsigned level: -1
            // becomes 255.
            const int oldValue = t, newValue = static_cast<BYTE>(GetParamInt8(param));
            t = static_cast<BYTE>(newValue);
            if (live) Rescale(c, oldValue, newValue);
        } else if (id == 13) {
            DWORD oldWord;
            std::memcpy(&oldWord, tmpl + ColourAt(), 4);
            const DWORD newWord = static_cast<DWORD>(GetParamInt32(param));
            std::memcpy(tmpl + ColourAt(), &newWord, 4);
            if (live)
                for (int c = 0; c < 4; ++c)
                    Rescale(c, (oldWord >> (8 * kChannelByte[c])) & 0xFF, (newWord >> (8 * kChannelByte[c])) & 0xFF);
        } else if (id == 14) {
            WORD oldId;
            std::memcpy(&oldId, tmpl + kItemTexture, 2);
            const WORD newId = GetParamUInt16(param);
            std::memcpy(tmpl + kItemTexture, &newId, 2);
            // The difference is added instead of the new id being stored, because spawning may
            // have given each particle its own offset. If the template goes from 100 to 200, a
            // particle at 103 goes to 203. A step down works too, since the sum wraps in 16 bits.
            if (live) WalkLive([&](BYTE* r) { *At<WORD>(r, kItemTexture) += static_cast<WORD>(newId - oldId); });
        } else if (id == 15) {
            const BYTE oldSub = tmpl[kItemSubIndex];
            const BYTE newSub = static_cast<BYTE>(GetParamInt8(param));
            tmpl[kItemSubIndex] = newSub;
            if (live)
                WalkLive([&](BYTE* r) { r[kItemSubIndex] = static_cast<BYTE>(r[kItemSubIndex] + newSub - oldSub); });
        } else if (live) {
            // The remaining parameters have no place in the template here, so they reach live
            // particles only, and each of those receives the same value.
            const int a = ParameterAttribute(id);
            const int at = Attribute(a);
            if (a != -1 && at != -1) {
                const float value = GetParamFloat(param);
                WalkLive([&](BYTE* r) { *At<float>(r, static_cast<DWORD>(at)) = value; });
            }
        }
        break;
    }
    default: break;
    }
}

// Spawning

BYTE* CParticleGroup::Spawn(CEffectSpawner* emitter, const D3DXMATRIX& P, const D3DXVECTOR4& position,
                            CEffectFrame* source, float seconds)
{
    // The steps depend on their order: the initialisation program fills the record, the counter is
    // cleared for the first condition test, and the first update runs with the given time. That
    // update can already kill the particle, and the record is returned all the same.
    SParticleRecord* head = AcquireRecord(this);
    if (!head) return nullptr;
    auto* record = reinterpret_cast<BYTE*>(head);
    SParticlePage* page = currentPage;
    ParticlePlacement placement{emitter, P, position, source};
    RunInitProgram(record, placement);
    const int counterAt = Attribute(ATTR_COUNTER);
    if (counterAt != -1) *At<DWORD>(record, static_cast<DWORD>(counterAt)) = 0;
    UpdateParticle(record, seconds);
    if (counterAt != -1) {
        // Scatters the starting counters by place in memory, so that particles spawned together do
        // not all run their masked condition test on the same tick. The value needs no meaning
        // beyond that, and the mask of 0xFF keeps the index in range.
        const auto index =
            static_cast<int>(static_cast<size_t>(record - reinterpret_cast<BYTE*>(firstPage)) / GetRecordSize());
        *At<DWORD>(record, static_cast<DWORD>(counterAt)) = static_cast<DWORD>(engine::NoisePermutation(index & 0xFF));
    }
    // The first update may have moved currentPage, so the page the record was taken from is put
    // back for the next spawn.
    currentPage = page;
    return record;
}

namespace {

// Age 0, every sub-emitter slot at its start rate with nothing carried, the
// frame copying the record's world matrix (when it has one).
void StartSubSystem(BYTE* record, DWORD recordSize, int worldAt)
{
    auto* frame = At<CEffectFrame>(record, kSubTransform);
    frame->kind = FRAME_COPY;
    if (worldAt != -1) {
        ResetFramedParticle(record, recordSize, kSubTransform, static_cast<DWORD>(worldAt));
        return;
    }
    // With no world matrix to copy, the frame's own offset is passed for the reset, and the
    // binding to null afterwards leaves the frame without a source.
    ResetFramedParticle(record, recordSize, kSubTransform, kSubTransform);
    frame->BindSource(nullptr);
}

// What the initialisation operations share for one record. A and TA do not check that an attribute
// exists, so a program may only name attributes its records have; Has is for the optional ones.
// The template uses the same offsets as a record.
struct SInitContext {
    CParticleGroup* group;
    BYTE* record;
    BYTE* tmpl;
    const SParticleProgramView* view;
    DWORD selector;

    template <class T>
    T* A(int a) const
    {
        return reinterpret_cast<T*>(record + group->Attribute(a));
    }
    template <class T>
    const T* TA(int a) const
    {
        return reinterpret_cast<const T*>(tmpl + group->Attribute(a));
    }
    bool Has(int a) const { return group->Attribute(a) != -1; }
};

// Mode 1 scales attribute 30, mode 2 attributes 30 and 31, mode 3 the vector 14 without its w. The
// input is the template's value and not the record's, so running the operation again does not
// scale twice: template 2 and scale 1.5 give 3 each time.
void ScaleOperation(const SInitContext& c, int mode, float s)
{
    if (mode == 1 || mode == 2) *c.A<float>(30) = s * *c.TA<float>(30);
    if (mode == 2) *c.A<float>(31) = s * *c.TA<float>(31);
    if (mode == 3) {
        const D3DXVECTOR4& t = *c.TA<D3DXVECTOR4>(14);
        *c.A<D3DXVECTOR4>(14) = D3DXVECTOR4(s * t.x, s * t.y, s * t.z, t.w);
    }
}

void OffsetOperation(const SInitContext& c, float s)
{
    const D3DXVECTOR4& t = *c.TA<D3DXVECTOR4>(15);
    D3DXVECTOR4& o = *c.A<D3DXVECTOR4>(15);
    o = D3DXVECTOR4(s * t.x, s * t.y, s * t.z, t.w);
    D3DXMATRIX& W = *c.A<D3DXMATRIX>(ATTR_WORLD_MATRIX);
    // The scaled offset is carried through the record's world matrix and then added to its
    // translation row. The placement operation must therefore come earlier in the program, or the
    // matrix read here is not yet set.
    const D3DXVECTOR4 d = Times(o, W);
    W.m[3][0] += d.x;
    W.m[3][1] += d.y;
    W.m[3][2] += d.z;
    W.m[3][3] += d.w;
}

void InertiaOperation(const SInitContext& c, CEffectSpawner* emitter, float s)
{
    // The record's own mass is preferred, so an operation that sets it has to run before this one.
    // The result grows with the square of the scale: mass 2, scale 3 and a template value of 0.5
    // give 2 * 9 * 0.5 = 9.
    const float m = c.Has(ATTR_MASS) ? *c.A<float>(ATTR_MASS) : emitter->GetScalar(kScalarMass);
    const D3DXVECTOR4& t = *c.TA<D3DXVECTOR4>(16);
    *c.A<D3DXVECTOR4>(16) = D3DXVECTOR4(m * s * s * t.x, m * s * s * t.y, m * s * s * t.z, t.w);
}

// Modes 0 to 7 place a position and 8 to 15 a matrix. Modes 2 to 4 and 10 to 12 build the same
// transform as the modes three higher, but multiply the source's matrix into it at once; the
// higher ones leave it out and FinishPlacement applies it later.
void Placement(const SInitContext& c, int mode, const ParticlePlacement& pl)
{
    const D3DXMATRIX* S = pl.source ? &pl.source->current : nullptr;
    const D3DXVECTOR4& p = pl.position;
    if (mode <= 7) {
        const int base = mode >= 2 && mode <= 4 ? mode + 3 : mode;
        *c.A<D3DXVECTOR4>(ATTR_WORLD_POSITION) = S ? Times(p, *S) : p;
        if (base == 1) *c.A<D3DXVECTOR4>(ATTR_LOCAL_POSITION) = p;
        if (base >= 5) {
            // The three forms split the same point differently. With an unrotated matrix at x = 10
            // and a spawn point at x = 12, form 5 puts the transform at 12 and the local position
            // at 0, form 6 gives 10 and 2, and form 7 gives 0 and 12.
            D3DXMATRIX T = pl.matrix;
            if (base == 5) SetRow3(&T, p);
            if (base == 7) SetRow3(&T, D3DXVECTOR4(0, 0, 0, 1));
            *c.A<D3DXMATRIX>(ATTR_TRANSFORM) = T;
            *c.A<D3DXVECTOR4>(ATTR_LOCAL_POSITION) =
                base == 5 ? D3DXVECTOR4(0, 0, 0, 1) : Times(p, InverseOf(base == 6 ? pl.matrix : T));
            if (mode != base && S) *c.A<D3DXMATRIX>(ATTR_TRANSFORM) = Product(T, *S);
        }
        return;
    }
    const int base = mode >= 10 && mode <= 12 ? mode + 3 : mode;
    D3DXMATRIX orient;
    pl.emitter->GetSpin(&orient);
    // The emitter's spin comes first and its matrix second. The translation of the product is then
    // replaced by the spawn position, so the matrix contributes only its orientation.
    D3DXMATRIX M = Product(orient, pl.matrix);
    SetRow3(&M, p);
    if (base == 9) {
        *c.A<D3DXMATRIX>(ATTR_LOCAL_MATRIX) = M;
        if (S) *c.A<D3DXMATRIX>(ATTR_WORLD_MATRIX) = Product(M, *S);
        return;
    }
    *c.A<D3DXMATRIX>(ATTR_WORLD_MATRIX) = S ? Product(M, *S) : M;
    if (base == 8) return;
    D3DXMATRIX& L = *c.A<D3DXMATRIX>(ATTR_LOCAL_MATRIX);
    D3DXMatrixIdentity(&L);
    D3DXMATRIX T = pl.matrix;
    if (base == 13) SetRow3(&T, p);
    if (base == 15) SetRow3(&T, D3DXVECTOR4(0, 0, 0, 1));
    *c.A<D3DXMATRIX>(ATTR_TRANSFORM) = T;
    if (base != 13) SetRow3(&L, Times(p, InverseOf(base == 14 ? pl.matrix : T)));
    if (mode != base && S) *c.A<D3DXMATRIX>(ATTR_TRANSFORM) = Product(T, *S);
}

// The world value from the local one: through the parent's matrix alone
// (parentOnly), or through the particle's transform and then, with
// thenParent, the parent's matrix. Positions and matrices follow one rule.
template <class V, class Apply>
void PlaceInWorld(const SInitContext& c, int world, int local, const D3DXMATRIX* S, bool parentOnly, bool thenParent,
                  Apply apply)
{
    V& w = *c.A<V>(world);
    const V& l = *c.A<V>(local);
    // Without a source the world value is left as it stands, since there is no parent to carry the
    // local value through.
    if (parentOnly) {
        if (S) w = apply(l, *S);
        return;
    }
    w = apply(l, *c.A<D3DXMATRIX>(ATTR_TRANSFORM));
    if (thenParent && S) w = apply(w, *S);
}

void FinishPlacement(const SInitContext& c, int mode, const D3DXMATRIX* S)
{
    // Modes 0 and 8 store no local value, so there is nothing from which to rebuild the world one.
    if (mode == 0 || mode == 8) return;
    if (mode <= 7) {
        PlaceInWorld<D3DXVECTOR4>(c, ATTR_WORLD_POSITION, ATTR_LOCAL_POSITION, S, mode == 1, mode >= 5,
                                  [](const D3DXVECTOR4& v, const D3DXMATRIX& m) { return Times(v, m); });
        return;
    }
    PlaceInWorld<D3DXMATRIX>(c, ATTR_WORLD_MATRIX, ATTR_LOCAL_MATRIX, S, mode == 9, mode >= 13,
                             [](const D3DXMATRIX& a, const D3DXMATRIX& m) { return Product(a, m); });
}

// Operations 12 to 15: attribute a = inverse of its partner, or a copy of
// 16, 4 or 1 words from its partner (the finishing pass copies back).
void PartnerOperation(const SInitContext& c, int op, int a, bool backward)
{
    const int partner = ParticleAttributePartner(a);
    // The inverse is taken from the partner in both directions, so a finishing pass brings it up
    // to date instead of writing back.
    if (op == 12) {
        InvertOrthonormalMatrix(c.A<D3DXMATRIX>(a), *c.A<D3DXMATRIX>(partner));
        return;
    }
    const size_t bytes = op == 13 ? 64 : op == 14 ? 16 : 4;
    if (backward)
        std::memmove(c.A<BYTE>(partner), c.A<BYTE>(a), bytes);
    else
        std::memmove(c.A<BYTE>(a), c.A<BYTE>(partner), bytes);
}

// Form 0 turns the vector by the emitter's matrix and then by the source's current one, form 1 by
// the emitter's matrix alone. Other forms leave it as the emitter gave it.
void Directed(D3DXVECTOR4* out, int form, const ParticlePlacement& pl)
{
    if (form <= 1) *out = Times(*out, pl.matrix);
    if (form == 0 && pl.source) *out = Times(*out, pl.source->current);
}

// Class start of a trail record: header, age, frames of both selectors
// (class 5 has none) and the colour past the render item.
void StartTrailRecord(const SInitContext& c, CEffectSpawner* e, int cls)
{
    BYTE* record = c.record;
    std::memcpy(record + kItem, c.tmpl + kItem, 8);
    *At<WORD>(record, kItemTexture) =
        static_cast<WORD>(*reinterpret_cast<const WORD*>(c.tmpl + kItemTexture) + e->GetIntegerA());
    record[kItemSubIndex] = static_cast<BYTE>(c.tmpl[kItemSubIndex] + e->GetIntegerB());
    const STrailLayout l = TrailLayout(cls);
    auto* state = At<SFrameState>(record, l.frame);
    state->age = 0.0f;
    if (cls != 5) {
        const auto start = static_cast<DWORD>(e->GetIntegerC());
        if (c.selector) StartFrames(*c.view, c.selector, state, start);
        const DWORD second = c.group->GetSecondSelector();
        const DWORD frame = second ? StartFrame(*c.view, second, start) : 0;
        // Class layouts differ in the width of the second selector's frame numbers, so writing 32
        // bits into a 16-bit layout would overwrite the neighbouring field.
        if (l.shortFrames) {
            *At<WORD>(record, l.secondFirst) = *At<WORD>(record, l.secondCurrent) = static_cast<WORD>(frame);
        } else {
            *At<DWORD>(record, l.secondFirst) = *At<DWORD>(record, l.secondCurrent) = frame;
        }
    }
    const BYTE* base = c.tmpl + l.colour;
    PackColour(record + l.colour, e->GetColourFactor(0) * base[2], e->GetColourFactor(1) * base[1],
               e->GetColourFactor(2) * base[0], e->GetColourFactor(3) * base[3]);
}

}  // namespace

void CParticleGroup::RunInitProgram(BYTE* record, const ParticlePlacement& pl)
{
    // The program is a count followed by pairs of 16-bit numbers, operation and argument, so pair
    // 2 lies at bytes 12 and 14. The order of the pairs matters, because later operations read
    // what earlier ones wrote. Without a program the record is left as it was acquired.
    const SParticleProgramView& v = View();
    const DWORD ip = v.Ref(m_dwRecord, kInitProgram);
    if (!ip) return;
    const SInitContext c{this, record, Template(), &v, GroupField(&SGroupFields::selector)};
    CEffectSpawner* e = pl.emitter;
    const DWORD n = v.Get<DWORD>(ip);
    for (DWORD k = 0; k < n; ++k) {
        const int op = v.Get<SHORT>(ip + 4 + 4 * k), arg = v.Get<SHORT>(ip + 6 + 4 * k);
        switch (op) {
        case 0: {
            // The argument selects the record layout: 2 is a sub-system and 3 to 5 are the trail
            // classes 4 to 6. Below, 1 uses the matrix quad's offsets of class 2, and anything
            // else those of classes 0 and 1.
            if (arg == 2) {
                StartSubSystem(record, GetRecordSize(), Attribute(ATTR_WORLD_MATRIX));
                break;
            }
            if (arg >= 3) {
                StartTrailRecord(c, e, arg + 1);
                break;
            }
            // Header, age, frames, colour.
            std::memcpy(record + kItem, c.tmpl + kItem, 8);
            *At<WORD>(record, kItemTexture) =
                static_cast<WORD>(*reinterpret_cast<const WORD*>(c.tmpl + kItemTexture) + e->GetIntegerA());
            record[kItemSubIndex] = static_cast<BYTE>(c.tmpl[kItemSubIndex] + e->GetIntegerB());
            DWORD frameAt, lifeAt;
            FrameFieldsOf(arg == 1 ? 2 : 0, &frameAt, &lifeAt);
            auto* state = At<SFrameState>(record, frameAt);
            state->age = 0.0f;
            if (c.selector) {
                StartFrames(v, c.selector, state, static_cast<DWORD>(e->GetIntegerC()));
                GetFrameRect(v, c.selector, state->current, At<float>(record, kItemUV));
            }
            // The base colour's bytes are blue, green, red, alpha.
            const BYTE* base = c.tmpl + kItemColour;
            PackColour(record + kItemColour, e->GetColourFactor(0) * base[2], e->GetColourFactor(1) * base[1],
                       e->GetColourFactor(2) * base[0], e->GetColourFactor(3) * base[3]);
            break;
        }
        case 1: Placement(c, arg, pl); break;
        case 2:
            e->GetVelocity(c.A<D3DXVECTOR4>(ATTR_VELOCITY));
            Directed(c.A<D3DXVECTOR4>(ATTR_VELOCITY), arg, pl);
            break;
        case 3:
            e->GetScaledVector(c.A<D3DXVECTOR4>(ATTR_ANGULAR_VELOCITY));
            Directed(c.A<D3DXVECTOR4>(ATTR_ANGULAR_VELOCITY), arg, pl);
            break;
        case 4:
            *c.A<DWORD>(ATTR_SOURCE) = m_pProgram->EncodeTransform(pl.source);
            // The source counts the particles bound to it, and Kill takes this one off again. The
            // record stores an encoded word for the source, which ResolveTransform turns back into
            // a frame when it is needed.
            if (pl.source) ++pl.source->bound;
            break;
        case 5: {
            // The two tables are read in pairs, so argument 1 stores the emitter's mass scalar in
            // the mass attribute. The argument has to lie between 0 and 4.
            static constexpr int kTargets[5] = {4, ATTR_MASS, ATTR_DRAG, 29, 36};
            static constexpr int kScalars[5] = {1, kScalarMass, 3, 4, 0};
            *c.A<float>(kTargets[arg]) = e->GetScalar(kScalars[arg]);
            break;
        }
        case 6:
        case 7:
        case 8:
        case 9: {
            // The scale is fetched once and shared, so size, offset and inertia of one particle
            // agree. Operation 7 adds the offset, 8 the inertia, and 9 both.
            const float s = e->GetScalar(kScalarScale);
            ScaleOperation(c, arg, s);
            if (op == 7 || op == 9) OffsetOperation(c, s);
            if (op == 8 || op == 9) InertiaOperation(c, e, s);
            break;
        }
        case 10:
            if (arg >= 4)
                StartTrail(record, arg == 4 ? 4 : 6);
            else
                *c.A<float>(ATTR_RED + arg) = ColourByteToFloat(record[ColourAt() + kChannelByte[arg]]);
            break;
        case 11: *c.A<float>(ATTR_RED + arg) = e->GetColourFactor(arg); break;
        case 12:
        case 13:
        case 14:
        case 15: PartnerOperation(c, op, arg, false); break;
        case 16: StartTrail(record, arg == 0 ? 4 : 6); break;
        default: break;
        }
    }
}

void CParticleGroup::RunInitProgramReverse(BYTE* record)
{
    const SParticleProgramView& v = View();
    const DWORD ip = v.Ref(m_dwRecord, kInitProgram);
    if (!ip) return;
    const SInitContext c{this, record, Template(), &v, GroupField(&SGroupFields::selector)};
    const int sourceAt = Attribute(ATTR_SOURCE);
    const CEffectFrame* source =
        sourceAt == -1 ? nullptr : m_pProgram->ResolveTransform(*At<DWORD>(record, static_cast<DWORD>(sourceAt)));
    // Walks the program backwards, so values that were derived last are written back first. With 3
    // pairs the order is 2, 1, 0, and an empty program does nothing. Operations not handled below,
    // such as velocity and scale, keep what the record has.
    for (DWORD k = v.Get<DWORD>(ip); k-- > 0;) {
        const int op = v.Get<SHORT>(ip + 4 + 4 * k), arg = v.Get<SHORT>(ip + 6 + 4 * k);
        switch (op) {
        case 0: {
            if (arg == 2) {
                StartSubSystem(record, GetRecordSize(), Attribute(ATTR_WORLD_MATRIX));
                break;
            }
            // A trail starts again; a line trail's age goes on.
            if (arg == 4) {
                StartTrail(record, 5);
                break;
            }
            if (arg >= 3) {
                RestartTrail(record, arg + 1);
                break;
            }
            DWORD frameAt, lifeAt;
            FrameFieldsOf(arg == 1 ? 2 : 0, &frameAt, &lifeAt);
            auto* state = At<SFrameState>(record, frameAt);
            state->age = 0.0f;
            state->current = state->first;
            if (c.selector) GetFrameRect(v, c.selector, state->current, At<float>(record, kItemUV));
            break;
        }
        // Rebuilds the world value from the local one with the source's matrix as it is now, so a
        // restarted particle appears where its source has moved to.
        case 1: FinishPlacement(c, arg, source ? &source->current : nullptr); break;
        case 10:
            // The opposite of the forward operation: the float, which operators may have changed,
            // is packed back into the colour byte.
            if (arg <= 3) record[ColourAt() + kChannelByte[arg]] = ColourFloatToByte(*c.A<float>(ATTR_RED + arg));
            break;
        case 12:
        case 13:
        case 14:
        case 15: PartnerOperation(c, op, arg, true); break;
        default: break;
        }
    }
}

void CParticleGroup::RunFinishProgram(BYTE* record)
{
    if (GetClass() != 3) {
        RunInitProgramReverse(record);
        return;
    }
    // The record's sub-particles go with its old life.
    auto* transform = At<CEffectFrame>(record, kSubTransform);
    // The frame has to be detached first, since ReleaseOrphans only releases particles whose
    // source is no longer valid. It is bound to its old source again afterwards, so that the
    // sub-particles of the next life have something to follow.
    transform->Detach();
    for (CParticleGroup& sub : m_subGroups)
        if (sub.GetRecord()) sub.ReleaseOrphans();
    transform->BindSource(transform->GetSource());
    RunInitProgramReverse(record);
}
