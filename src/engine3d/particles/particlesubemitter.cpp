// Sub-emitters: every live, active particle of a class-3 group emits into
// other groups at the rate its own slot holds, from points of a shape that
// moves with it.
#include <cmath>
#include <cstring>

#include "engine3d/particles/effectprogram.h"
#include "engine3d/particles/particleprogram.h"

using namespace particle_layout;

// The prepared mark is written before the shape is looked up, so a sub-emitter without a shape
// still counts as prepared; only the binding is left out.
void CSubEmitter::Prepare()
{
    SParticleProgramView& v = m_pProgram->GetView();
    v.Set<DWORD>(m_at + kSubEmitterPrepared, 1);
    if (CEffectShape* shape = ShapeAt(v, v.Ref(m_at, kSubEmitterShape, kEffectShapeHeadSize))) shape->Bind();
}

void CSubEmitter::EmitForRecord(BYTE* record, DWORD recordSize, float dt)
{
    const SParticleProgramView& v = m_pProgram->GetView();
    const DWORD slot = v.Get<DWORD>(m_at + kSubEmitterSlot);
    DWORD slots;
    std::memcpy(&slots, record + kSubSlotCount, 4);
    // A slot the record does not hold emits nothing.
    if (slot >= HeldSubSlots(slots, recordSize)) return;
    // A slot takes 12 bytes, with the rate at byte 4 and the fraction carried between calls at
    // byte 8.
    BYTE* s = record + kSubSlots + std::size_t{12} * slot;
    float r, carried;
    std::memcpy(&r, s + 4, 4);
    std::memcpy(&carried, s + 8, 4);
    const CEffectShape* shape = ShapeAt(v, v.Ref(m_at, kSubEmitterShape, kEffectShapeHeadSize));
    // Modes 1 and 2 turn a rate per second into an amount for this step, mode 2 also scaling it by
    // the shape's size; other modes take the value as an amount per call.
    switch (v.Get<BYTE>(m_at + kSubEmitterRateMode)) {
    case 1: r *= dt; break;
    case 2: r = (shape ? shape->GetSize() : 0.0f) * r * dt; break;
    default: break;
    }
    if (v.Get<BYTE>(m_at + kSubEmitterFadeScaling)) r *= m_pProgram->GetFadeFactor();
    const float a = r + carried;
    const float whole = std::trunc(a);
    const float rest = std::isfinite(a) ? a - whole : 0.0f;
    // Stored ahead of the returns below, so the carry advances even when nothing can be placed.
    // With 0.4 due per call, the sums run 0.4, 0.8, 1.2: the third call emits one point and keeps
    // 0.2. A sum that is not finite leaves 0, so it cannot stick in the slot.
    std::memcpy(s + 8, &rest, 4);
    // The negated test also returns for NaN.
    if (!(whole >= 1.0f) || !shape) return;
    // The limit is applied while still a float, since converting a value too large for a DWORD is
    // undefined; an infinite sum gives MAX_EMISSION.
    const DWORD n = whole < static_cast<float>(CEffectEmitter::MAX_EMISSION) ? static_cast<DWORD>(whole)
                                                                             : DWORD{CEffectEmitter::MAX_EMISSION};
    D3DXMATRIX M;
    if (v.Get<BYTE>(m_at + kSubEmitterOrient))
        M = shape->matrix;
    else
        D3DXMatrixIdentity(&M);
    const D3DXVECTOR4 centre(shape->matrix.m[3][0], shape->matrix.m[3][1], shape->matrix.m[3][2],
                             shape->matrix.m[3][3]);
    auto* transform = reinterpret_cast<CEffectFrame*>(record + kSubTransform);
    const DWORD count = v.Get<DWORD>(m_at + kSubEmitterCount);
    const DWORD array = count ? v.Ref(m_at, kSubEmitterArray, 4 * count) : 0;
    if (!array) return;
    // As for an emitter: into groups that are all full, no point is taken.
    bool room = false;
    for (DWORD k = 0; k < count && !room; ++k)
        if (const DWORD entry = v.Get<DWORD>(array + 4 * k))
            if (const CEffectSpawner* spawner = m_pProgram->FindSpawner(m_at + entry)) room = spawner->MayPlace();
    if (!room) return;
    EmitOverFrame(*shape, transform->velocity, n, a, dt, v.Get<BYTE>(m_at + kSubEmitterSpread) != 0,
                  [&](const D3DXVECTOR4& p, float t) {
                      for (DWORD k = 0; k < count; ++k)
                          if (const DWORD entry = v.Get<DWORD>(array + 4 * k))
                              if (CEffectSpawner* spawner = m_pProgram->FindSpawner(m_at + entry))
                                  spawner->EmitFromSubEmitter(p, centre, M, t, transform, record, recordSize);
                  });
}
