/*
 * Polls the scene's battle target record and shows its two radii as flat strips at the recorded
 * centre. Update compares the record's stamp and target with the last ones seen and marks the
 * shape dirty on a change. Prepare then writes both strips into the buffer and copies the centre,
 * and DrawBlended draws them through the shared base class. The shape is built around the origin,
 * so only the world matrix places it.
 */
#include "hud/overlays/battleotherrange.h"

#include <algorithm>
#include <cmath>

#include "hud/overlays/shootrange.h"

namespace {

constexpr float kDegree = 3.14159265f / 180.0f;
constexpr float kHeight = 300.0f;

}  // namespace

bool CBattleOtherRange::Attach(IAccessoryScene* scene)
{
    m_pScene = scene;
    m_buffer.Drop();
    m_dwStamp = 0;
    m_dwTarget = 0;
    return true;
}

void CBattleOtherRange::Detach(IAccessoryScene* scene)
{
    if (scene != m_pScene) return;
    m_buffer.Drop();
    m_pScene = nullptr;
    m_dwStamp = 0;
    m_dwTarget = 0;
}

void CBattleOtherRange::Update(float)
{
    if (!m_pScene) return;
    const SBattleTargetRecord record = m_pScene->GetBattleTargetRecord();
    // Forgetting the stamp and target makes the same record count as new when it comes back, and a
    // target of 0 keeps Prepare and DrawBlended idle.
    if (record.targetId == 0) {
        m_dwStamp = 0;
        m_dwTarget = 0;
    }
    if (record.stamp != m_dwStamp || record.targetId != m_dwTarget) {
        m_dwStamp = record.stamp;
        m_dwTarget = record.targetId;
        m_bDirty = true;
    }
}

void CBattleOtherRange::BuildShape(float radiusA, float radiusB, D3DCOLOR colour, SVertex out[2 * kStripVertices])
{
    // 37 steps of 10 degrees run from 0 to 360, so the last pair repeats the first and closes the
    // circle. In the disk each even vertex is the centre with colour 0, which gives the fade
    // inwards. The band begins 74 vertices later.
    for (size_t i = 0; i < size_t(kStripVertices / 2); ++i) {
        const float angle = float(i) * 10.0f * kDegree;
        const float x = std::sin(angle), z = std::cos(angle);
        out[2 * i] = SVertex{0.0f, kHeight, 0.0f, 0};
        out[2 * i + 1] = SVertex{x * radiusB, kHeight, z * radiusB, colour};
        SVertex* band = out + kStripVertices;
        band[2 * i] = SVertex{x * radiusB, kHeight, z * radiusB, 0};
        band[2 * i + 1] = SVertex{x * radiusA, kHeight, z * radiusA, colour};
    }
}

void CBattleOtherRange::Prepare(C3DDevice* device)
{
    if (!m_buffer.GetBuffer() &&
        (!device || !m_buffer.Create(device, kBufferBytes, D3DFVF_XYZ | D3DFVF_DIFFUSE, kStride)))
        return;
    if (!m_bDirty || !m_dwTarget || !m_pScene) return;
    void* data = nullptr;
    // On failure the dirty mark stays set, so the next Prepare creates a new buffer and tries
    // again.
    if (!m_buffer.Write(2 * kStripVertices * kStride, &data)) {
        m_buffer.Drop();
        return;
    }
    m_nFirstVertex = m_buffer.GetStartVertex();
    const SBattleTargetRecord record = m_pScene->GetBattleTargetRecord();
    BuildShape(record.radiusA, record.radiusB, kColours[GetRangeColourChoice()], static_cast<SVertex*>(data));
    m_buffer.Unlock();
    // Copied along with the shape, so centre and radii on screen come from the same record.
    std::copy(record.centre, record.centre + 4, m_vCentre);
    m_bDirty = false;
    ++m_nBuilds;
}

void CBattleOtherRange::DrawBlended(C3DDevice* device)
{
    if (!m_dwTarget || !m_dwStamp || !MayDraw(device)) return;
    DrawStrips(device, m_vCentre[0], m_vCentre[1], m_vCentre[2], {0, UINT(kStripVertices)}, kStripVertices);
}
