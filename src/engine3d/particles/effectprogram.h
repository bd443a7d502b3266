// Effect message parameters and the particle program of a kind-1 effect
// element.
//
// A parameter record carries a typed value: inline bits, a pointer to a
// vector or matrix, or a supplier that writes the value where the receiver
// asks. The program is a private 16-byte aligned copy of a program block of
// the effect data: its header (four object lists, owner, fade fields) and the
// objects the offset arrays name. Offsets stay offsets: the block is checked
// once when it is copied (the relocated word then reads 1) and objects are
// reached through the checked offsets.
#pragma once

#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/particles/particleprogram.h"
#include "win32/windef.h"

class CEffectData;
struct SEffectParam;
// Writes the value the receiver asks for (param->size bytes of param->type)
// to destination.
using EffectParamSupplier = void (*)(SEffectParam* param, void* destination);

// Value types a receiver asks a supplier for.
enum EEffectParamType : WORD {
    EFFECT_PARAM_INT32 = 0,
    EFFECT_PARAM_FLOAT = 1,
    EFFECT_PARAM_UINT32 = 2,
    EFFECT_PARAM_INT8 = 4,
    EFFECT_PARAM_INT16 = 5,
    EFFECT_PARAM_UINT16 = 6,
    EFFECT_PARAM_VECTOR = 7,
    EFFECT_PARAM_MATRIX = 8,
};

// Emit placement flags (the second word of an emit record).
enum : DWORD {
    EMIT_AT_POSITION = 1,
    EMIT_WITH_MATRIX = 2,
    EMIT_TO_TARGET_POSITION = 4,
    EMIT_TO_TARGET_MATRIX = 8,
};

struct SEffectParam {
    DWORD id = 0;                   // parameter number, or the particle count of an emit
    WORD size = 0;                  // emit: low half of the placement flags
    WORD type = 0;                  // stored value: 0 integer, else float; emit: high half
    DWORD value = 0;                // inline bits
    const void* pointer = nullptr;  // vector, matrix or emit position / matrix
    EffectParamSupplier supplier = nullptr;
    const void* target = nullptr;  // emit: the target position or matrix

    static SEffectParam Float(DWORD id, float value);
    static SEffectParam Int(DWORD id, int value);
    static SEffectParam Emit(DWORD count, DWORD flags, const void* placement, const void* target);
    DWORD GetEmitFlags() const { return size | static_cast<DWORD>(type) << 16; }
};

signed char GetParamInt8(SEffectParam* param);
short GetParamInt16(SEffectParam* param);
WORD GetParamUInt16(SEffectParam* param);
int GetParamInt32(SEffectParam* param);
float GetParamFloat(SEffectParam* param);
DWORD GetParamUInt32(SEffectParam* param);
// Nothing is written when there is neither supplier nor pointer.
void GetParamVector(SEffectParam* param, D3DXVECTOR4* out);
void GetParamMatrix(SEffectParam* param, D3DXMATRIX* out);

// The placement messages of parts and emitters: sub-code 2 sets row 3 of
// the matrix from four floats at the parameter, 3 the whole matrix from
// sixteen; parameter ids 0 (position) and 1 (matrix) by the readers. FALSE
// for other codes and ids (nothing written).
BOOL ApplyPlacementMessage(DWORD subCode, const void* parameter, D3DXMATRIX* matrix);
BOOL ApplyPlacementParam(SEffectParam* param, D3DXMATRIX* matrix);

// Object lists of a program.
enum EEffectProgramList { PROGRAM_EMITTERS = 0, PROGRAM_SPAWNERS = 1, PROGRAM_GROUPS = 2, PROGRAM_FIELDS = 3 };

class CEffectProgram {
public:
    CEffectProgram() = default;
    ~CEffectProgram() { Shutdown(); }
    CEffectProgram(const CEffectProgram&) = delete;
    CEffectProgram& operator=(const CEffectProgram&) = delete;

    // Copies the program block of size bytes at offset of the data (checked
    // by the data's reader) into a new aligned block and prepares it; 0 when
    // the block is no program, one of its objects is refused or the
    // allocation fails.
    int Load(const CEffectData& data, DWORD offset, DWORD size);
    // The same for a block on its own (size bytes at image).
    int LoadImage(const BYTE* image, DWORD size);
    // Fade cleared, fade factor 1.0, every object prepared; false when an
    // object is refused.
    bool Prepare();
    // The groups give back their pages; the block is freed.
    void Shutdown();

    // Fade step, emitter frames, fields, groups, then the emitters (new
    // particles are not moved in the frame of their birth).
    void Update(float dt);
    // Every group submits its visible particles.
    void Submit(IEffectDrawSink* sink, const CEffectCamera* camera);
    // The fade starts when the program fades at all and is not fading.
    void StartFade();
    // Routes a code to the list of its bits 8 to 15 and the object of its
    // bits 24 to 31 (0xFF: all); numbers beyond the list are ignored.
    void Route(DWORD code, void* parameter);
    // Every emitter emits the whole part of count at once (when positive).
    void Emit(float count);
    // Every spawner's burst.
    void Burst(const SEffectBurst& burst);
    BOOL HasLiveParticles() const;
    BOOL AnyEmitterActive() const;
    // Alive while a group has particles, or, unless faded below 0.001, while
    // an emitter is.
    BOOL IsAlive() const;
    int CanRelease(int a, int b) const;
    void Notify(int, int) {}
    BOOL GroupsReady() const;

    const BYTE* GetBlock() const { return m_pBlock; }
    DWORD GetSize() const { return m_dwSize; }
    DWORD GetCount(int list) const { return static_cast<DWORD>(m_objects[list].size()); }
    const std::vector<DWORD>& GetObjects(int list) const { return m_objects[list]; }
    SParticleProgramView& GetView() { return m_view; }
    const SParticleProgramView& GetView() const { return m_view; }
    CEffectEmitter* GetEmitter(DWORD index) { return index < m_emitters.size() ? &m_emitters[index] : nullptr; }
    CEffectSpawner* GetSpawner(DWORD index) { return index < m_spawners.size() ? &m_spawners[index] : nullptr; }
    CEffectField* GetField(DWORD index) { return index < m_fields.size() ? &m_fields[index] : nullptr; }
    // The spawner whose node lies at offset; null for none.
    CEffectSpawner* FindSpawner(DWORD offset);
    // Binding steps of the preparation: emitters and spawners, then fields.
    void BindEmitterSide();
    void BindFields();
    CParticleGroup* GetGroup(DWORD index) { return index < m_groups.size() ? &m_groups[index] : nullptr; }
    // The group whose record lies at offset; null for none.
    CParticleGroup* FindGroup(DWORD offset);
    // Where the program sits in the world: its element's placement.
    const D3DXMATRIX& GetOwnerMatrix() const { return m_owner; }
    void SetOwner(const D3DXMATRIX& matrix, IEffectProgramOwner* part)
    {
        m_owner = matrix;
        m_pOwnerPart = part;
    }
    IEffectProgramOwner* GetOwnerPart() const { return m_pOwnerPart; }
    // Source references of particles: a transform inside the block or the
    // particle buffer as a 32-bit handle, and back (null for 0 or outside).
    DWORD EncodeTransform(const CEffectFrame* transform) const;
    CEffectFrame* ResolveTransform(DWORD handle) const;
    BOOL IsFading() const;
    WORD GetFadeMode() const;
    float GetFadeTime() const;
    float GetFadeFactor() const;
    float GetFadeElapsed() const;
    void StopFading();

private:
    template <class T>
    T Field(DWORD offset) const;
    template <class T>
    void SetField(DWORD offset, T value);

    BYTE* m_pBlock = nullptr;
    DWORD m_dwSize = 0;
    SParticleProgramView m_view;
    // Offsets of the objects of the four lists inside the block.
    std::vector<DWORD> m_objects[4];
    std::vector<CEffectEmitter> m_emitters;
    std::vector<CEffectSpawner> m_spawners;
    std::vector<CEffectField> m_fields;
    std::vector<CParticleGroup> m_groups;
    D3DXMATRIX m_owner{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    IEffectProgramOwner* m_pOwnerPart = nullptr;
};
