#include "data/charalist.h"

#include <new>

namespace {

IDetailRequester* g_requester = nullptr;

CCoreCharacter* CreatePlainCharacter(int id) { return new (std::nothrow) CCoreCharacter(id); }

CharacterFactory g_factory = CreatePlainCharacter;

}  // namespace

void SetDetailRequester(IDetailRequester* requester) { g_requester = requester; }
IDetailRequester* GetDetailRequester() { return g_requester; }

void SetCharacterFactory(CharacterFactory factory) { g_factory = factory ? factory : CreatePlainCharacter; }
CCoreCharacter* CreateCharacter(int id) { return g_factory(id); }

CCoreCharacter::CCoreCharacter(int id) : m_nId(id) {}

BOOL CCoreCharacter::RequestDetail(int kind)
{
    if (kind < 1 || kind > CHARA_DETAIL_KINDS || !g_requester) return FALSE;
    if (!g_requester->SendCharaDetailRequest(kind, m_nId)) return FALSE;
    SetStateFlags(CharaDetailRequestedBit(kind), CharaDetailNeededBit(kind));
    return TRUE;
}

BOOL CCoreCharacter::RequestPlaceDetailA()
{
    if (IsDetailNeeded(4)) return RequestDetail(4);
    if (IsDetailNeeded(3)) return RequestDetail(3);
    return FALSE;
}

BOOL CCoreCharacter::RequestPlaceDetailB()
{
    if (IsDetailNeeded(6)) return RequestDetail(6);
    if (IsDetailNeeded(5)) return RequestDetail(5);
    return FALSE;
}

DWORD CCoreCharacter::RunPendingDetailStep(BOOL atSea)
{
    struct Entry {
        int kind;
        DWORD cost;
    };
    const Entry entries[4] = {{1, 1}, {2, 1}, {atSea ? 4 : 3, 4}, {atSea ? 6 : 5, 4}};
    DWORD cost = 0;
    for (const Entry& e : entries) {
        if (!IsDetailPending(e.kind)) continue;
        RequestDetail(e.kind);
        cost += e.cost;
        if (!m_bOwn) break;
    }
    return cost;
}

void CCoreCharacter::Reset()
{
    m_dwState = 0;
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
