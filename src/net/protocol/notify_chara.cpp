/*
 * Registers the run-time classes of the character notification objects and holds the member
 * functions that copy, own or reinterpret their data. Functions that fill an owned block or list
 * first drop what the object held and then take a copy, so the object no longer depends on its
 * source once they return. The bazaar record moves as raw bytes, and stored option words become
 * floats only when asked for.
 */
#include "net/protocol/notify_chara.h"

#include <cstring>

// The second argument has to name a real base, because IsKindOf climbs this chain: a
// CShipNotifyObj also answers to CCharaActionNotifyObj, CCharaNotifyBaseObj and CObject.
IMPLEMENT_DYNAMIC(CCharaNotifyBaseObj, CObject)
IMPLEMENT_DYNAMIC(CCharaActionNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CShipNotifyObj, CCharaActionNotifyObj)
IMPLEMENT_DYNAMIC(CCharaBaseInfoNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CCharaStatusNotifyObj, CCharaBaseInfoNotifyObj)
IMPLEMENT_DYNAMIC(CCharaOutlineNotifyObj, CCharaBaseInfoNotifyObj)
IMPLEMENT_DYNAMIC(CCharaCommandExecNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CCharaTroubleNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CCharaShipTroubleNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CCharaConditionNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CCharaUserStateNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CCharaAppealNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CCharaAppealCommentNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CShipSailrateNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CCreatureNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CCharaBlackoutNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CObservationNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CShipFollowNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CSkillUseNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CCharaAffairNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CCharaStrAffairNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CCharaBazaarNotifyObj, CCharaNotifyBaseObj)
IMPLEMENT_DYNAMIC(CServerMessageNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CCharaNotifyTraceObj, CObject)
IMPLEMENT_DYNAMIC(CCharaCompanyNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CNPCEmotionNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CFishingDataNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CNotifyItemDB, CObject)
IMPLEMENT_DYNAMIC(CLogoutNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CSkillAttentionNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CCharaOutsightNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CFortuneNotifyObj, CResultNotifyObj)
IMPLEMENT_DYNAMIC(CNotifyOtherBattle, CObject)
IMPLEMENT_DYNAMIC(CGameCharacterNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CGameCharacterMakingNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CLoadNotifyObj, CResultNotifyObj)
IMPLEMENT_DYNAMIC(CCharaSkillNotifyObj, CResultNotifyObj)
IMPLEMENT_DYNAMIC(CCharaItemNotifyObj, CResultNotifyObj)
IMPLEMENT_DYNAMIC(CQuickSlotNotifyObj, CResultNotifyObj)
IMPLEMENT_DYNAMIC(CQuickSlotUseNotifyObj, CResultNotifyObj)
IMPLEMENT_DYNAMIC(CSailShipResultObj, CResultNotifyObj)
IMPLEMENT_DYNAMIC(CActionResultNotifyObj, CResultNotifyObj)
IMPLEMENT_DYNAMIC(CCharaDoActionNotifyObj, CResultNotifyObj)

int CCharaBazaarNotifyObj::CopyOut(void* out) const
{
    std::memcpy(out, &m_record, sizeof m_record);
    return int(sizeof m_record);
}

int CCharaBazaarNotifyObj::CopyIn(const void* in)
{
    std::memcpy(&m_record, in, sizeof m_record);
    return int(sizeof m_record);
}

void CGameCharacterMakingNotifyObj::SetData(const BYTE* data, DWORD size)
{
    // Freeing first means that size 0 leaves GetData() null, and that data must not point into the
    // block the object already holds.
    m_pData.reset();
    m_dwDataSize = size;
    if (size == 0) return;
    m_pData.reset(new BYTE[size]);
    std::memcpy(m_pData.get(), data, size);
}

float CLoadNotifyObj::GetOptionValue(int i) const
{
    if (i < 0 || i >= 4) return 0.0f;
    // The stored word is the bit pattern of a float, so its bytes are copied rather than its
    // number converted: 0x3F800000 gives 1.0, where a cast would give 1065353216.0.
    float value;
    std::memcpy(&value, &m_dwOptionValue[i], sizeof value);
    return value;
}

BOOL CQuickSlotNotifyObj::CItemArray::Contains(DWORD id, DWORD kind) const
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i).dwID == id && GetAt(i).dwKind == kind) return TRUE;
    return FALSE;
}

void CCharaItemNotifyObj::Copy(const CCharaItemNotifyObj& other)
{
    CResultNotifyObj::Copy(other);
    m_items.RemoveAll();
    // GetNext returns the item and moves p on, leaving it null after the tail, which ends the
    // loop; adding at the tail keeps the order.
    for (POSITION p = other.m_items.GetHeadPosition(); p;) m_items.AddTail(other.m_items.GetNext(p));
}

void CCharaDoActionNotifyObj::Copy(const CCharaDoActionNotifyObj& other)
{
    // Without this test a self-copy would free the entries below before reading them.
    if (this == &other) return;
    CResultNotifyObj::Copy(other);
    m_dwState = other.m_dwState;
    m_dwCharaID = other.m_dwCharaID;
    // The count is taken over even when other has no block, so a reader must test GetEntries() and
    // not the count alone.
    m_dwCount = other.m_dwCount;
    m_pEntries.reset();
    if (other.m_pEntries && other.m_dwCount > 0) {
        m_pEntries.reset(new SEntry[other.m_dwCount]);
        for (DWORD i = 0; i < other.m_dwCount; ++i) m_pEntries[i] = other.m_pEntries[i];
    }
}
