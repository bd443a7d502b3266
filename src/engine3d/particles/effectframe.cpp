/*
 * Computes a frame's matrix from up to two connectors, or from a source matrix, and keeps its
 * inverse and velocity with it. Bind clears the remembered targets; Rebind compares them with what
 * the slots hold now and recomputes on a change; Update recomputes regardless and takes the
 * velocity from the old inverse before replacing it. A copy frame ignores the slots and keeps the
 * distance to its source in targetA, which holds a fingerprint for the other kinds.
 */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine3d/particles/effectnodes.h"
#include "engine3d/core/attachment.h"
#include "engine3d/core/math3d.h"

namespace {

// What a frame keeps of a connector: enough to see that it changed (the
// connector itself is read again from the list). Never 0.
DWORD Fingerprint(const vsg::IConnector* connector)
{
    // Setting the low bit keeps a real connector apart from 0, which Compute reads as no target.
    return connector ? static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(connector)) | 1u : 0u;
}

vsg::IConnector* Slot(const IEffectProgramOwner* list, SHORT slot)
{
    return list && slot >= 0 && slot < kEffectContextSlots ? list->GetContextSlot(slot) : nullptr;
}

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

D3DXMATRIX TargetMatrix(vsg::IConnector* target, SHORT connector)
{
    D3DXMATRIX m;
    target->GetConnectorMatrix(&m, connector);
    return m;
}

// The direction from the translation of *out to that of B, w 0.
D3DXVECTOR4 Towards(const D3DXMATRIX& out, const D3DXMATRIX& B)
{
    return {B.m[3][0] - out.m[3][0], B.m[3][1] - out.m[3][1], B.m[3][2] - out.m[3][2], 0.0f};
}

// Turns the three axes by the shortest rotation that brings row 2 onto the direction to B, keeping
// position and row lengths. An angle under about 2.6 degrees is left as it is.
void Aim(D3DXMATRIX* out, const D3DXMATRIX& B)
{
    D3DXVECTOR4 n(out->m[2][0], out->m[2][1], out->m[2][2], 0.0f);
    Normalize3(&n, n);
    D3DXVECTOR4 d = Towards(*out, B);
    if (Dot3(d, d) < 0.000001f) return;
    Normalize3(&d, d);
    const float c = Dot3(n, d);
    if (1.0f - c < 0.001f) return;
    // Opposite directions leave no usable cross product, so the frame makes a half turn about its
    // own y axis.
    if (c + 1.0f < 0.001f) {
        for (int r : {0, 2})
            for (int k = 0; k < 4; ++k) out->m[r][k] = -out->m[r][k];
        return;
    }
    D3DXVECTOR4 a = Cross(n, d);
    const float s = Length3(a);
    if (!(s > 0.0f)) return;
    Normalize3(&a, a);
    const float x = a.x, y = a.y, z = a.z, t = 1.0f - c;
    // Rotation matrix for row vectors: a quarter turn about z has c = 0 and s = 1, and takes x to
    // +y.
    const float R[3][3] = {{c + t * x * x, t * x * y + s * z, t * x * z - s * y},
                           {t * x * y - s * z, c + t * y * y, t * y * z + s * x},
                           {t * x * z + s * y, t * y * z - s * x, c + t * z * z}};
    for (int r = 0; r < 3; ++r) {
        const float v[3] = {out->m[r][0], out->m[r][1], out->m[r][2]};
        for (int k = 0; k < 3; ++k) out->m[r][k] = v[0] * R[0][k] + v[1] * R[1][k] + v[2] * R[2][k];
    }
}

void Face(D3DXMATRIX* out, const D3DXMATRIX& B)
{
    const D3DXVECTOR4 d = Towards(*out, B);
    if (Dot3(d, d) < 0.000001f) return;
    float scale[3];
    D3DXVECTOR4 u[3];
    for (int r = 0; r < 3; ++r) {
        const D3DXVECTOR4 row = MatrixRow(*out, r);
        scale[r] = Length3(row);
        u[r] = scale[r] != 0.0f ? D3DXVECTOR4(row.x / scale[r], row.y / scale[r], row.z / scale[r], row.w / scale[r])
                                : D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // The y axis stays fixed, and z comes as near to d as that allows. With y (0, 1, 0) and d (0,
    // 0, 5), x becomes (1, 0, 0) and z (0, 0, 1).
    D3DXVECTOR4 x = Cross(u[1], d);
    // With the y axis along the direction there is no x axis: it stays as
    // the cross product left it.
    if (Length3(x) > 0.0f) Normalize3(&x, x);
    const D3DXVECTOR4 z = Cross(x, u[1]);
    SetMatrixRow(out, 0, D3DXVECTOR4(x.x * scale[0], x.y * scale[0], x.z * scale[0], x.w * scale[0]));
    SetMatrixRow(out, 1, D3DXVECTOR4(u[1].x * scale[1], u[1].y * scale[1], u[1].z * scale[1], u[1].w * scale[1]));
    SetMatrixRow(out, 2, D3DXVECTOR4(z.x * scale[2], z.y * scale[2], z.z * scale[2], z.w * scale[2]));
}

}  // namespace

void CEffectFrame::Bind()
{
    row = kind <= FRAME_COPY ? kind + 1 : 0;
    bound = 1;
    targetA = targetB = 0;
}

BOOL CEffectFrame::BindTargets(const IEffectProgramOwner* list)
{
    Bind();
    return Rebind(list);
}

BOOL CEffectFrame::Rebind(const IEffectProgramOwner* list)
{
    // targetA of a copy frame is a distance, which the fingerprints below would overwrite.
    if (kind == FRAME_COPY) return FALSE;
    const DWORD a = Fingerprint(Slot(list, slotA)), b = Fingerprint(Slot(list, slotB));
    if (a == targetA && b == targetB) return FALSE;
    targetA = a;
    targetB = b;
    // A dt of 0 clears the velocity, so the jump to a new target does not count as motion.
    Update(list, 0.0f);
    return TRUE;
}

void CEffectFrame::BindSource(const D3DXMATRIX* source)
{
    row = kind + 1;
    bound = 1;
    targetA = 0;
    SetSource(source);
    if (!source) D3DXMatrixIdentity(&current);
    // SetSource returns early when the word stays 0, so this call is what brings the inverse into
    // line with the identity.
    Update(nullptr, 0.0f);
}

void CEffectFrame::SetSource(const D3DXMATRIX* source)
{
    // The source sits near the frame (in the same particle record): kept as
    // its distance, which must fit the 32-bit word.
    DWORD word = 0;
    if (source) {
        const std::ptrdiff_t distance = reinterpret_cast<const BYTE*>(source) - reinterpret_cast<const BYTE*>(this);
        // A distance stays right when the memory holding both frame and source moves as a whole.
        // One that is 0 or does not fit counts as no source.
        if (distance != 0 && distance >= INT32_MIN && distance <= INT32_MAX)
            word = static_cast<DWORD>(static_cast<std::int32_t>(distance));
    }
    if (word == targetA) return;
    targetA = word;
    Update(nullptr, 0.0f);
}

const D3DXMATRIX* CEffectFrame::GetSource() const
{
    if (kind != FRAME_COPY || targetA == 0) return nullptr;
    return reinterpret_cast<const D3DXMATRIX*>(reinterpret_cast<const BYTE*>(this) +
                                               static_cast<std::int32_t>(targetA));
}

void CEffectFrame::Compute(const IEffectProgramOwner* list, D3DXMATRIX* out) const
{
    vsg::IConnector* A = targetA ? Slot(list, slotA) : nullptr;
    vsg::IConnector* B = targetB ? Slot(list, slotB) : nullptr;
    const bool sameTarget = A && A == B && connectorA == connectorB;
    switch (kind) {
    case FRAME_FOLLOW: *out = A ? TargetMatrix(A, connectorA) : Identity(); break;
    case FRAME_PLACE:
        *out = B ? TargetMatrix(B, connectorB) : Identity();
        // The axes come from B and only the translation row from A.
        if (A && !sameTarget) {
            const D3DXMATRIX a = TargetMatrix(A, connectorA);
            std::memcpy(&out->m[3][0], &a.m[3][0], 16);
        }
        break;
    case FRAME_AIM:
    case FRAME_FACE:
        *out = A ? TargetMatrix(A, connectorA) : Identity();
        if (B && !sameTarget) {
            const D3DXMATRIX b = TargetMatrix(B, connectorB);
            if (kind == FRAME_AIM)
                Aim(out, b);
            else
                Face(out, b);
        }
        break;
    case FRAME_COPY:
        if (const D3DXMATRIX* source = GetSource())
            *out = *source;
        else
            *out = current;
        break;
    default: *out = Identity(); break;
    }
}

void CEffectFrame::Update(const IEffectProgramOwner* list, float dt)
{
    Compute(list, &current);
    if (dt > 0.0f) {
        D3DXMATRIX change;
        // The current matrix times the old inverse is the movement since the last update, so this
        // must run before the inverse is replaced. A shift of 0.5 along x with dt 0.1 puts 5 in
        // row 3 of the velocity.
        D3DXMatrixMultiply(&change, &current, &inverse);
        const float k = 1.0f / dt;
        for (int i = 0; i < 4; ++i)
            // + 0 keeps a frame at rest at +0 (never -0).
            for (int j = 0; j < 4; ++j) velocity.m[i][j] = (change.m[i][j] - (i == j ? 1.0f : 0.0f)) * k + 0.0f;
    } else {
        std::memset(&velocity, 0, sizeof velocity);
    }
    InvertAffineMatrix(&inverse, current);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) inverse.m[i][j] += 0.0f;
}

BOOL CEffectFrame::IsValid() const
{
    // Bind leaves row at 0 for a kind beyond FRAME_COPY.
    if (row == 0) return FALSE;
    return kind != FRAME_COPY || targetA != 0;
}
