// What the translation side and the rigid-body side of the particle motion
// modules share: a record seen through its group's attribute table, vector
// sources, forces, expression guards and the noise force. Every module is a
// record of the program block (header word, type, prepared word, row + 1,
// own fields from byte 16); embedded modules lie inside their holder,
// references are offsets relative to the module that holds them.
#pragma once

#include <initializer_list>

#include "d3d9/d3dx9.h"
#include "engine3d/core/math3d.h"
#include "engine3d/particles/particleprogram.h"

namespace particle_modules {

// Embedded and referenced modules nest at most this deep.
inline constexpr int kMaxModuleDepth = 8;
// Own fields the rows share.
inline constexpr DWORD kOwn = 16, kSecond = 32, kGuardFlag = 24, kExpression = 28;

// A particle record through its group's attribute table. An attribute that
// does not fit the record reads as zeros and takes no writes.
class CRecordAccess {
public:
    CRecordAccess(const CParticleGroup& group, BYTE* record);

    float Float(int attribute) const;
    D3DXVECTOR4 Vector(int attribute) const;
    void SetVector(int attribute, const D3DXVECTOR4& value) const;
    D3DXMATRIX Matrix(int attribute) const;
    void SetMatrix(int attribute, const D3DXMATRIX& value) const;
    // The float at a record offset that scales a rotation; a negative
    // offset scales by 1.
    float ScaleAt(int offset) const;
    // The transform the particle came from; null for none.
    const CEffectFrame* Source() const;
    BYTE* Record() const { return m_record; }
    DWORD Size() const { return m_size; }
    const CParticleGroup& Group() const { return m_group; }
    const SParticleProgramView& View() const;

private:
    BYTE* Slot(int attribute, DWORD bytes) const;

    const CParticleGroup& m_group;
    BYTE* m_record;
    DWORD m_size;
};

// Whether every attribute of the list is in the table.
bool Needs(const int* attributes, std::initializer_list<int> list);
// A module header of at least bytes, aligned, inside the block; its type
// below types.
bool CheckHeader(const SParticleProgramView& v, DWORD at, DWORD bytes, int types);
// A rotation scale offset: negative (none) or a float inside the record.
bool CheckScaleOffset(int offset, DWORD recordSize);
// A vector (or matrix) expression at byte 28 of the module.
bool CheckExpression(const SParticleProgramView& v, DWORD module, bool matrix = false);
// Noise values built once, the guard's flag set.
void PrepareExpression(SParticleProgramView& v, DWORD module);
D3DXVECTOR4 EvaluateExpressionVector(const CRecordAccess& r, DWORD module);
D3DXMATRIX EvaluateExpressionMatrix(const CRecordAccess& r, DWORD module);
// Four floats of the block.
D3DXVECTOR4 BlockVector(const SParticleProgramView& v, DWORD at);
// The noise force on a record: octaves at byte 16, frequency at 20, strength
// at 24, the particle's time input and its place in the group's pages.
void AddNoise(const CRecordAccess& r, DWORD module, D3DXVECTOR4* sum);

bool CheckVectorSource(const SParticleModuleCheck& c, DWORD s, int depth);
void BindVectorSource(SParticleProgramView& v, DWORD s);
D3DXVECTOR4 EvaluateVectorSource(const CRecordAccess& r, DWORD s, int depth);

bool CheckForce(const SParticleModuleCheck& c, DWORD f, int depth);
void BindForce(SParticleProgramView& v, DWORD f);
void AddForce(const CRecordAccess& r, DWORD f, D3DXVECTOR4* sum, float dt, int depth);

bool CheckRigidForce(const SParticleModuleCheck& c, DWORD f, int depth);
void BindRigidForce(SParticleProgramView& v, DWORD f);
void AddRigidForce(const CRecordAccess& r, DWORD f, D3DXVECTOR4* sum, float dt, int depth);

bool CheckRigidMotion(const SParticleModuleCheck& c, DWORD m, int depth);
void BindRigidMotion(SParticleProgramView& v, DWORD m);
void ApplyRigidMotion(const CRecordAccess& r, DWORD m, float dt, int depth);

}  // namespace particle_modules
