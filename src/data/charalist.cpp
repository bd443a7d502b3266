#include "data/charalist.h"

#include <new>
// The activity stamp is wall-clock seconds.
#include <ctime>

CCoreCharacter* CreatePlainCharacter(int id) { return new (std::nothrow) CCoreCharacter(id); }

CCoreCharacter::CCoreCharacter(int id) : m_nId(id) {}

LONGLONG CCoreCharacter::StampActivityTime()
{
    m_llActivityTime = static_cast<LONGLONG>(std::time(nullptr));
    return m_llActivityTime;
}

BOOL CCoreCharacter::RequestDetail(IDetailRequester* requester, int kind)
{
    if (kind < 1 || kind > CHARA_DETAIL_KINDS || !requester) return FALSE;
    if (!requester->SendCharaDetailRequest(kind, m_nId)) return FALSE;
    SetStateFlags(CharaDetailRequestedBit(kind), CharaDetailNeededBit(kind));
    return TRUE;
}

BOOL CCoreCharacter::RequestPlaceDetailA(IDetailRequester* requester)
{
    if (IsDetailNeeded(4)) return RequestDetail(requester, 4);
    if (IsDetailNeeded(3)) return RequestDetail(requester, 3);
    return FALSE;
}

BOOL CCoreCharacter::RequestPlaceDetailB(IDetailRequester* requester)
{
    if (IsDetailNeeded(6)) return RequestDetail(requester, 6);
    if (IsDetailNeeded(5)) return RequestDetail(requester, 5);
    return FALSE;
}

DWORD CCoreCharacter::RunPendingDetailStep(IDetailRequester* requester, BOOL atSea)
{
    struct Entry {
        int kind;
        DWORD cost;
    };
    const Entry entries[4] = {{1, 1}, {2, 1}, {atSea ? 4 : 3, 4}, {atSea ? 6 : 5, 4}};
    DWORD cost = 0;
    for (const Entry& e : entries) {
        if (!IsDetailPending(e.kind)) continue;
        RequestDetail(requester, e.kind);
        cost += e.cost;
        if (!m_bOwn) break;
    }
    return cost;
}

void CCoreCharacter::Reset()
{
    m_dwState = 0;
    m_nCompany = 0;
    m_nActionCode = 0;
    ResetPresentation();
}

void CCoreCharacter::ResetPresentation()
{
    const float origin[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        m_vPosition[i] = origin[i];
        m_vMoveTarget[i] = origin[i];
    }
    m_vHeading[0] = m_vHeading[1] = m_vHeading[3] = 0.0f;
    m_vHeading[2] = 1.0f;
    m_bMoveTargetSet = FALSE;
    m_fMoveTargetAngle = 0.0f;
    m_fSpeed = 0.0f;
    m_fTargetSpeed = 0.0f;
    m_fScale[0] = m_fScale[1] = m_fScale[2] = 1.0f;
}

void CCoreCharacter::ClearMovement()
{
    m_bMoveTargetSet = FALSE;
    m_fSpeed = 0.0f;
    m_fTargetSpeed = 0.0f;
}

void CCoreCharacter::SetMoveTarget(const float position[4], float angle)
{
    for (int i = 0; i < 4; ++i) m_vMoveTarget[i] = position[i];
    m_fMoveTargetAngle = angle;
    m_bMoveTargetSet = TRUE;
}
