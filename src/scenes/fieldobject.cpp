/*
 * Connects a field object's state flags with asking for its details, picking it and naming it.
 * Detail requests go through the current game core, with nulls passed on when there is none.
 * RebuildPickShape must run after new details are stored, because hit tests and depth read the
 * shape built there and not the base's arrays.
 */
#include "scenes/fieldobject.h"

#include <new>

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "engine3d/core/camera.h"
#include "engine3d/device/device.h"
#include "ui/windowmanager.h"

namespace {
CGameCore* Core() { return CDataContext::Current().GetGameCore(); }
}  // namespace

void CFieldObject::SetPresent(BOOL present)
{
    SetFlags(BYTE(present ? (GetFlags() | FIELDOBJ_ACTIVE) : (GetFlags() & ~FIELDOBJ_ACTIVE)));
}

DWORD CFieldObject::RequestDetailsIfNeeded()
{
    CGameCore* core = Core();
    return RequestDetail(core ? core->GetHost() : nullptr, core ? core->GetDetailRequester() : nullptr);
}

DWORD CFieldObject::RequestDetails()
{
    CGameCore* core = Core();
    return RequestDetailNow(core ? core->GetHost() : nullptr, core ? core->GetDetailRequester() : nullptr);
}

void CFieldObject::RebuildPickShape()
{
    m_shape.kind = static_cast<short>(m_nKindValue);
    m_shape.position = D3DXVECTOR4(m_vPosition[0], m_vPosition[1], m_vPosition[2], m_vPosition[3]);
    m_shape.direction = D3DXVECTOR4(m_vDirection[0], m_vDirection[1], m_vDirection[2], m_vDirection[3]);
    m_shape.size = m_fX2;
    m_shape.height = m_fZ2;
    m_shape.Build();
}

int CFieldObject::HitTest(const SPickRay& segment) const
{
    if (!IsComplete()) return 0;
    return m_shape.HitRay(segment);
}

BOOL CFieldObject::GetViewDepth(float* depth) const
{
    const C3DDevice* device = CDxWindowManager::GetInstance().GetDrawDevice();
    return GetViewDepth(depth, device ? device->GetCamera() : nullptr);
}

BOOL CFieldObject::GetViewDepth(float* depth, const CCamera* camera) const
{
    if (!IsComplete() || !camera) return FALSE;
    D3DXVECTOR4 view;
    D3DXVec4Transform(&view, &m_shape.position, &camera->GetView());
    *depth = view.z;
    // The camera looks along negative z: with a far plane of 1000, -400 passes while -1000 and 0
    // do not. The depth is written even when a complete object fails this test.
    return -camera->GetFar() < view.z && view.z < 0.0f ? TRUE : FALSE;
}

CString GetFieldObjectDataName(DWORD dataId)
{
    const CGameCore* core = Core();
    if (!core || dataId == 0) return CString();
    return core->GetFieldObjectName(LONG(dataId));
}

CString CFieldObject::GetName() const { return GetFieldObjectDataName(GetTypeId()); }

// Gives null when memory runs out, since the nothrow form does not throw.
CCoreFieldObject* CreateFieldObject(int id) { return new (std::nothrow) CFieldObject(id); }
