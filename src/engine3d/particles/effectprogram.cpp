/*
 * Holds one running particle program: a private copy of its image, the handle objects that reach
 * into it, and the fade that dims it. Loading checks the header, copies the bytes, turns the four
 * offset arrays into emitters, spawners, fields and groups, and then prepares them; a failed step
 * leaves the program empty. After that, Update advances everything by dt, Route delivers messages
 * by class and index, and Submit hands the groups to a draw sink. The fade state lives in the
 * image block itself and is read and written by byte offset, so it exists only while a program is
 * loaded.
 */
#include "engine3d/particles/effectprogram.h"

#include <cmath>
#include <cstring>

#include "engine3d/core/alignedmemory.h"
#include "engine3d/particles/effectdata.h"
#include "engine3d/particles/particlememory.h"

namespace {

// Copies the bit pattern instead of converting, so 1.0f becomes 0x3F800000; memcpy avoids the
// undefined behaviour of a pointer cast.
DWORD FloatBits(float f)
{
    DWORD bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

float BitsFloat(DWORD bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Asks the supplier for size bytes of type.
template <class T>
T Supply(SEffectParam* param, WORD size, WORD type)
{
    // Zeroed first, so a supplier that writes nothing yields 0.
    T value{};
    // Size and type tell the supplier what to write, so they must be set before the call; they
    // stay changed in the caller's record afterwards.
    param->size = size;
    param->type = type;
    param->supplier(param, &value);
    return value;
}

// The stored value as an integer: a float value is converted.
int StoredInt(const SEffectParam* param)
{
    // Only type 0 is read as an integer; any other type is taken as float bits and truncated
    // toward zero, so a stored -2.5 gives -2.
    return param->type != 0 ? static_cast<int>(BitsFloat(param->value)) : static_cast<int>(param->value);
}

// Byte offsets into the block: two words (flag and mode) followed by three floats. Mode and time
// come from the image, while Prepare overwrites the flag, elapsed time and factor.
constexpr DWORD kFadingOffset = 44, kFadeModeOffset = 46, kFadeTimeOffset = 48, kFadeElapsedOffset = 52,
                kFadeFactorOffset = 56;

}  // namespace

SEffectParam SEffectParam::Float(DWORD id, float value)
{
    SEffectParam p;
    p.id = id;
    p.size = 4;
    p.type = EFFECT_PARAM_FLOAT;
    p.value = FloatBits(value);
    return p;
}

SEffectParam SEffectParam::Int(DWORD id, int value)
{
    SEffectParam p;
    p.id = id;
    p.size = 4;
    p.type = EFFECT_PARAM_INT32;
    p.value = static_cast<DWORD>(value);
    return p;
}

// An emit record reuses the ordinary fields: the count travels in id and the 32 flag bits are
// split over two words. Flags 0x00030005 give size 5 and type 3, so a reader has to join both
// halves again.
SEffectParam SEffectParam::Emit(DWORD count, DWORD flags, const void* placement, const void* target)
{
    SEffectParam p;
    p.id = count;
    p.size = static_cast<WORD>(flags & 0xFFFF);
    p.type = static_cast<WORD>(flags >> 16);
    p.pointer = placement;
    p.target = target;
    return p;
}

// A stored value keeps only its low 8 bits, so 300 (0x12C) comes back as 44 (0x2C).
signed char GetParamInt8(SEffectParam* param)
{
    if (param->supplier) return Supply<signed char>(param, 1, EFFECT_PARAM_INT8);
    return static_cast<signed char>(StoredInt(param));
}

short GetParamInt16(SEffectParam* param)
{
    if (param->supplier) return Supply<short>(param, 2, EFFECT_PARAM_INT16);
    return static_cast<short>(StoredInt(param));
}

WORD GetParamUInt16(SEffectParam* param)
{
    if (param->supplier) return Supply<WORD>(param, 2, EFFECT_PARAM_UINT16);
    return static_cast<WORD>(StoredInt(param));
}

int GetParamInt32(SEffectParam* param)
{
    if (param->supplier) return Supply<int>(param, 4, EFFECT_PARAM_INT32);
    return StoredInt(param);
}

float GetParamFloat(SEffectParam* param)
{
    if (param->supplier) return Supply<float>(param, 4, EFFECT_PARAM_FLOAT);
    // The step through int keeps the sign: stored bits 0xFFFFFFFF read as -1.0, not as about 4.29
    // billion.
    return param->type != 0 ? BitsFloat(param->value) : static_cast<float>(static_cast<int>(param->value));
}

// Unlike the other integer getters this one ignores the type and returns the raw bits, so a stored
// float 1.0 arrives as 0x3F800000.
DWORD GetParamUInt32(SEffectParam* param)
{
    if (param->supplier) return Supply<DWORD>(param, 4, EFFECT_PARAM_UINT32);
    return param->value;
}

// With neither supplier nor pointer, out is left untouched, so the caller must have initialised
// it. ApplyPlacementParam relies on this to keep the old translation.
void GetParamVector(SEffectParam* param, D3DXVECTOR4* out)
{
    if (param->supplier) {
        param->size = 16;
        param->type = EFFECT_PARAM_VECTOR;
        param->supplier(param, out);
    } else if (param->pointer) {
        std::memcpy(out, param->pointer, 16);
    }
}

void GetParamMatrix(SEffectParam* param, D3DXMATRIX* out)
{
    if (param->supplier) {
        param->size = 64;
        param->type = EFFECT_PARAM_MATRIX;
        param->supplier(param, out);
    } else if (param->pointer) {
        std::memcpy(out, param->pointer, 64);
    }
}

// Code 2 replaces the translation row (16 bytes, w included) and code 3 the whole matrix. TRUE
// means the code was a placement code, even if a null parameter left the matrix as it was.
BOOL ApplyPlacementMessage(DWORD subCode, const void* parameter, D3DXMATRIX* matrix)
{
    if (subCode != 2 && subCode != 3) return FALSE;
    if (parameter) std::memcpy(subCode == 2 ? &matrix->m[3][0] : &matrix->m[0][0], parameter, subCode == 2 ? 16 : 64);
    return TRUE;
}

BOOL ApplyPlacementParam(SEffectParam* param, D3DXMATRIX* matrix)
{
    if (param->id == 0)
        GetParamVector(param, reinterpret_cast<D3DXVECTOR4*>(&matrix->m[3][0]));
    else if (param->id == 1)
        GetParamMatrix(param, matrix);
    else
        return FALSE;
    return TRUE;
}

template <class T>
T CEffectProgram::Field(DWORD offset) const
{
    // A read that does not fit the block, or with no block loaded, gives zero; memcpy lets the
    // offset be unaligned.
    T value{};
    if (m_pBlock && offset + sizeof(T) <= m_dwSize) std::memcpy(&value, m_pBlock + offset, sizeof(T));
    return value;
}

template <class T>
void CEffectProgram::SetField(DWORD offset, T value)
{
    if (m_pBlock && offset + sizeof(T) <= m_dwSize) std::memcpy(m_pBlock + offset, &value, sizeof(T));
}

int CEffectProgram::Load(const CEffectData& data, DWORD offset, DWORD size)
{
    Shutdown();
    SEffectProgramHeader header;
    if (!data.ReadProgramHeader(offset, size, &header, nullptr)) return 0;
    return LoadImage(data.GetImage() + offset, size);
}

int CEffectProgram::LoadImage(const BYTE* image, DWORD size)
{
    // The old block is freed before the new image is read, so image must not point into this
    // program's own block.
    Shutdown();
    SEffectProgramHeader header;
    if (!ReadEffectProgramHeader(image, size, &header)) return 0;
    m_pBlock = static_cast<BYTE*>(AlignedAlloc16(size));
    if (!m_pBlock) return 0;
    std::memcpy(m_pBlock, image, size);
    m_dwSize = size;
    m_view = SParticleProgramView{m_pBlock, size};
    // The offset arrays were checked against the block: the objects are
    // reached through them from now on.
    for (int list = 0; list < 4; ++list)
        for (DWORD k = 0; k < header.counts[list]; ++k)
            m_objects[list].push_back(Field<DWORD>(header.arrays[list] + 4 * k));
    // Each handle keeps this and an offset, so the program must stay at its address while loaded.
    // Entries with offset 0 get a handle too, which keeps list positions equal to the indices
    // Route uses; the loops below skip them.
    for (DWORD at : m_objects[PROGRAM_EMITTERS]) m_emitters.emplace_back(this, at);
    for (DWORD at : m_objects[PROGRAM_SPAWNERS]) m_spawners.emplace_back(this, at);
    for (DWORD at : m_objects[PROGRAM_FIELDS]) m_fields.emplace_back(this, at);
    m_groups.resize(m_objects[PROGRAM_GROUPS].size());
    if (!Prepare()) {
        Shutdown();
        return 0;
    }
    SetField<DWORD>(4, 1);
    return 1;
}

// Discards any fade progress stored in the image, so a program starts at full strength.
bool CEffectProgram::Prepare()
{
    SetField<WORD>(kFadingOffset, 0);
    SetField<float>(kFadeElapsedOffset, 0.0f);
    SetField<float>(kFadeFactorOffset, 1.0f);
    return m_pBlock && PrepareParticleProgram(*this);
}

// Groups are released while the block is still in place. Afterwards the lists are empty and Field
// returns zeros, so the other methods find nothing to work on.
void CEffectProgram::Shutdown()
{
    for (CParticleGroup& group : m_groups) group.Release();
    m_groups.clear();
    for (auto& list : m_objects) list.clear();
    m_emitters.clear();
    m_spawners.clear();
    m_fields.clear();
    AlignedFree(m_pBlock);
    m_pBlock = nullptr;
    m_dwSize = 0;
    m_view = SParticleProgramView{};
}

CParticleGroup* CEffectProgram::FindGroup(DWORD offset)
{
    if (!offset) return nullptr;
    for (CParticleGroup& group : m_groups) {
        if (group.GetRecord() == offset) return &group;
        // Sub-emitters fill the sub-groups of sub-system groups.
        for (DWORD k = 0; CParticleGroup* sub = group.GetSubGroup(k); ++k)
            if (sub->GetRecord() == offset) return sub;
    }
    return nullptr;
}

CEffectSpawner* CEffectProgram::FindSpawner(DWORD offset)
{
    for (CEffectSpawner& spawner : m_spawners)
        if (spawner.GetOffset() && spawner.GetOffset() == offset) return &spawner;
    return nullptr;
}

void CEffectProgram::BindEmitterSide()
{
    for (CEffectEmitter& emitter : m_emitters)
        if (emitter.GetOffset()) emitter.Bind();
    for (CEffectSpawner& spawner : m_spawners)
        if (spawner.GetOffset()) spawner.Bind();
}

void CEffectProgram::BindFields()
{
    for (CEffectField& field : m_fields)
        if (field.GetOffset()) field.Bind();
}

// Turns a frame pointer into a 32-bit handle, since a pointer may be wider than that. A frame in
// the image becomes its plain offset: an emitter at 0x200 has its frame at 0x200 + 144 = 0x290.
// One 0x1000 bytes into the particle buffer becomes 0x80001000. 0 means no frame.
DWORD CEffectProgram::EncodeTransform(const CEffectFrame* transform) const
{
    if (!transform) return 0;
    const BYTE* p = reinterpret_cast<const BYTE*>(transform);
    if (m_pBlock && p >= m_pBlock && p < m_pBlock + m_dwSize) return static_cast<DWORD>(p - m_pBlock);
    // Inside the particle buffer: its offset with the top bit.
    if (SBlockHeader* root = GetParticleBuffer())
        if (const BYTE* base = FindBufferRoot(root); p > base && p - base < 0x80000000LL)
            return static_cast<DWORD>(p - base) | 0x80000000u;
    return 0;
}

// Reverses EncodeTransform, but accepts fewer places than that can encode; anything else gives
// null.
CEffectFrame* CEffectProgram::ResolveTransform(DWORD handle) const
{
    if (handle == 0) return nullptr;
    // Only the frames particles can come from: an emitter's, or the frame of
    // a live sub-system record of this program.
    if (!(handle & 0x80000000u)) {
        for (const CEffectEmitter& emitter : m_emitters)
            if (emitter.GetOffset() && emitter.GetOffset() + emitter_layout::kFrame == handle)
                return emitter.GetFrame();
        return nullptr;
    }
    SBlockHeader* root = GetParticleBuffer();
    BYTE* base = root ? FindBufferRoot(root) : nullptr;
    const DWORD at = handle & 0x7FFFFFFFu;
    // The lower bound keeps the record's start, kSubTransform bytes before the frame, from falling
    // inside the buffer head; the upper one leaves room for a whole frame.
    if (!base || at < kBlockBufferHeadSize + particle_layout::kSubTransform ||
        at > root->size + kBlockBufferHeadSize - sizeof(CEffectFrame))
        return nullptr;
    const BYTE* record = base + at - particle_layout::kSubTransform;
    for (const CParticleGroup& group : m_groups)
        if (group.GetRecord() && group.HoldsSubSystemRecord(record)) return reinterpret_cast<CEffectFrame*>(base + at);
    return nullptr;
}

BOOL CEffectProgram::IsFading() const { return Field<WORD>(kFadingOffset) != 0; }
WORD CEffectProgram::GetFadeMode() const { return Field<WORD>(kFadeModeOffset); }
float CEffectProgram::GetFadeTime() const { return Field<float>(kFadeTimeOffset); }
float CEffectProgram::GetFadeFactor() const { return Field<float>(kFadeFactorOffset); }
float CEffectProgram::GetFadeElapsed() const { return Field<float>(kFadeElapsedOffset); }
// The factor stays where the fade left it; the next StartFade sets it back to 1.
void CEffectProgram::StopFading() { SetField<WORD>(kFadingOffset, 0); }

void CEffectProgram::StartFade()
{
    // Mode 0 means the program has no fade. A fade under way is not restarted, so repeated calls
    // cannot bring the brightness back.
    if (GetFadeMode() == 0 || IsFading()) return;
    SetField<WORD>(kFadingOffset, 1);
    SetField<float>(kFadeElapsedOffset, 0.0f);
    SetField<float>(kFadeFactorOffset, 1.0f);
}

// The order matters: emitter frames move first, then fields, then the groups tick, and emission
// comes last.
void CEffectProgram::Update(float dt)
{
    if (IsFading()) {
        const float time = GetFadeTime();
        const float elapsed = GetFadeElapsed() + dt;
        SetField<float>(kFadeElapsedOffset, elapsed);
        float factor = GetFadeFactor();
        // Mode 1 is linear: with time 2 and elapsed 0.5 the factor is 0.75. Other modes take 3 *
        // dt / time off the current factor: with time 3 and dt 0.1 it goes 1, 0.9, 0.81. For small
        // steps about 5% is left after the fade time, and IsAlive's limit of 0.001 is reached
        // after about 2.3 fade times.
        if (GetFadeMode() == 1)
            factor = elapsed < time ? (time - elapsed) / time : 0.0f;
        else
            factor -= factor * (dt / time) * 3.0f;
        // A fade time of 0 ends the fade at once.
        if (!(factor == factor)) factor = 0.0f;
        SetField<float>(kFadeFactorOffset, factor);
    }
    for (CEffectEmitter& emitter : m_emitters)
        if (emitter.GetOffset()) emitter.UpdateFrame(dt);
    for (CEffectField& field : m_fields)
        if (field.GetOffset()) field.Update(dt);
    for (CParticleGroup& group : m_groups)
        if (group.GetRecord()) {
            group.NewFrame();
            group.Tick(dt);
        }
    // Emitting after the ticks means particles released here are first ticked by the next Update.
    for (CEffectEmitter& emitter : m_emitters)
        if (emitter.GetOffset()) emitter.Update(dt);
}

void CEffectProgram::Submit(IEffectDrawSink* sink, const CEffectCamera* camera)
{
    if (!sink || !camera) return;
    for (CParticleGroup& group : m_groups)
        if (group.GetRecord()) group.Submit(sink, *camera);
}

// The top byte of code is the node index (0xFF for all), bits 8 to 15 the class and the low byte
// the kind. 0x02009105 sends kind 5, a burst, to the third emitter. Unknown classes are ignored.
void CEffectProgram::Route(DWORD code, void* parameter)
{
    const DWORD object = code >> 24, kind = code & 0xFF;
    void* message = parameter;
    // One node of the class (an index past its count is ignored), or all.
    auto dispatch = [&](auto& nodes, auto&& send) {
        for (DWORD k = 0; k < nodes.size(); ++k)
            if (object == 0xFF || object == k) send(nodes[k]);
    };
    switch ((code >> 8) & 0xFF) {
    case 0x91:
        dispatch(m_emitters, [&](CEffectEmitter& e) {
            if (e.GetOffset()) e.OnMessage(kind, message);
        });
        break;
    case 0x92:
        dispatch(m_spawners, [&](CEffectSpawner& s) {
            if (s.GetOffset()) s.OnMessage(kind, message);
        });
        break;
    case 0x93:
    case 0x95:
        // Groups get the whole code, because classes 0x93 and 0x95 share this list and the kind
        // alone would not tell them apart.
        dispatch(m_groups, [&](CParticleGroup& g) {
            if (g.GetRecord()) g.OnMessage(code, parameter);
        });
        break;
    case 0x94:
        dispatch(m_fields, [&](CEffectField& f) {
            if (f.GetOffset()) f.OnMessage(kind, message);
        });
        break;
    default: break;
    }
}

// Each emitter gets the full count, not a share of it. The count is capped at MAX_EMISSION and
// rounded down, so 3.7 releases 3; the negated test also turns away NaN. A dt of 0 leaves no frame
// to spread the particles over.
void CEffectProgram::Emit(float count)
{
    if (!(count > 0.0f)) return;
    const float most = static_cast<float>(CEffectEmitter::MAX_EMISSION);
    const float whole = std::floor(count < most ? count : most);
    for (CEffectEmitter& emitter : m_emitters)
        if (emitter.GetOffset()) emitter.Emit(whole, 0.0f);
}

// Goes straight to the spawners, so emitter rates and carried fractions play no part.
void CEffectProgram::Burst(const SEffectBurst& burst)
{
    for (CEffectSpawner& spawner : m_spawners)
        if (spawner.GetOffset()) spawner.Burst(burst);
}

BOOL CEffectProgram::HasLiveParticles() const
{
    for (const CParticleGroup& group : m_groups)
        if (group.GetRecord() && group.HasLiveParticles()) return TRUE;
    return FALSE;
}

BOOL CEffectProgram::GroupsReady() const
{
    for (const CParticleGroup& group : m_groups)
        if (group.GetRecord() && !IsReady(0, 0)) return FALSE;
    return TRUE;
}

BOOL CEffectProgram::AnyEmitterActive() const
{
    for (const CEffectEmitter& emitter : m_emitters)
        if (emitter.GetOffset() && emitter.IsAlive()) return TRUE;
    return FALSE;
}

BOOL CEffectProgram::IsAlive() const
{
    if (HasLiveParticles()) return TRUE;
    if (GetFadeFactor() < 0.001f) return FALSE;
    return AnyEmitterActive();
}

int CEffectProgram::CanRelease(int, int) const { return 1; }
