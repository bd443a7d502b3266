#include "windows/harbour/shiplook.h"

#include "data/datacontext.h"
#include "data/gamecore.h"

CCoreCharacter* shiplook::Own()
{
    CGameCore* core = CDataContext::Current().GetGameCore();
    return core ? core->GetMyCharacter() : nullptr;
}

CShipInfo shiplook::OwnLook()
{
    CShipInfo look;
    const CCoreCharacter* own = Own();
    if (!own) return look;
    const BYTE* b = own->m_values.byShipLook;
    look.m_byKind = b[0];
    for (int i = 0; i < 5; ++i) look.m_byBytes[i] = b[1 + i];
    look.m_values[0] = b[6];
    look.m_values[1] = b[7];
    // The outline's second item (the emblem) and its first, which decides
    // whether the sail style may change.
    look.m_dwValues[0] = DWORD(own->m_values.nShipItem[1]);
    look.m_dwValues[1] = DWORD(own->m_values.nShipItem[0]);
    return look;
}

BYTE shiplook::OwnDisplayByte()
{
    const CCoreCharacter* own = Own();
    return own ? BYTE(own->m_values.wShipValue) : 0;
}

BOOL COwnShipOutlineWait::Ready()
{
    CGameCore* core = CDataContext::Current().GetGameCore();
    CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    if (!core || !own || m_nState == READY) return TRUE;
    if (m_nState == NOT_ASKED) {
        if (!own->IsDetailRequested(SHIP_OUTLINE_DETAIL) &&
            !own->RequestDetail(core->GetDetailRequester(), SHIP_OUTLINE_DETAIL)) {
            m_nState = READY;
            return TRUE;
        }
        m_nState = ASKED;
        return FALSE;
    }
    if (own->IsDetailAwaited(SHIP_OUTLINE_DETAIL) || !own->HasStateFlag(CharaDetailLoadedBit(SHIP_OUTLINE_DETAIL)))
        return FALSE;
    m_nState = READY;
    return TRUE;
}
