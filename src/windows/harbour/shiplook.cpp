/*
 * Reads the player character anew at each call and keeps nothing but the wait's state, which goes
 * from not asked to ready, by way of asked when an answer is awaited, and never back.
 */
#include "windows/harbour/shiplook.h"

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "windows/harbour/shipoutline.h"

CCoreCharacter* shiplook::Own()
{
    CGameCore* core = CDataContext::Current().GetGameCore();
    return core ? core->GetMyCharacter() : nullptr;
}

CShipInfo shiplook::OwnLook()
{
    const CCoreCharacter* own = Own();
    return own ? ShipLookOf(*own, nullptr) : CShipInfo();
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
    // Without a core or character there is nothing to wait for; the state stays as it was, so a
    // character that appears later is still asked for its outline.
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
