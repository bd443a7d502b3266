// What the builders of the market, tavern, guild and production windows
// share: the answer's serial and result, item keys, the own character's
// facility values, names from the game core's tables.
#pragma once

#include "data/charalist.h"
#include "data/gamecore.h"
#include "game/lists/datalistdispatch.h"
#include "game/commands/commandwindow.h"
#include "game/model/itemid.h"
#include "net/protocol/notify_base.h"

namespace marketbuild {

inline SCommandWindowAnswer Answer(const CUIRecvObj& answer)
{
    SCommandWindowAnswer delivery;
    delivery.serial = answer.GetSerial();
    delivery.result = answer.GetResult();
    return delivery;
}

inline CItemID KeyOf(const DWORD key[3]) { return CItemID(key[0], key[1], key[2]); }

// The own character's money, when there is a game core.
inline void SetOwnMoney(CDataListDispatch& d, DWORD money) { d.SetOwnMoney(LONG(money)); }

// The own character's two status values from signed 16-bit values.
inline void SetOwnStatus(CDataListDispatch& d, WORD first, WORD second)
{
    if (CCoreCharacter* own = d.OwnCharacter()) {
        own->m_values.nFacilityStatus[0] = SHORT(first);
        own->m_values.nFacilityStatus[1] = SHORT(second);
    }
}

// The name of an id in one of the game core's tables; empty without one.
template <CString (CGameCore::*Lookup)(LONG) const>
CString NameOf(CDataListDispatch& d, LONG id)
{
    return d.GameCore() ? (d.GameCore()->*Lookup)(id) : CString();
}

}  // namespace marketbuild

// The builders of the tavern, bank, investment and advice windows.
void RegisterTavernBuilders(CDataListDispatch& dispatch);
// The builders of the guild windows (skills, jobs) and the quest windows.
void RegisterSkillBuilders(CDataListDispatch& dispatch);
