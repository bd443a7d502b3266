/*
 * Keeps the server's description of a battle and drops it once it no longer fits the player's
 * target or zone. Set replaces the whole record, Update compares it with the current target and
 * zone, and CollectCharacters resolves the stored ids at each call, so no character pointer is
 * kept here.
 */
#include "world/battle/battletargetinfo.h"

#include "net/protocol/notify_chara.h"
#include "world/characters/characore.h"
#include "world/characters/rycharacter.h"

CBattleTargetInfo& GetBattleTargetInfo() { return CBattleTargetInfo::Current(); }

void CBattleTargetInfo::Set(const CNotifyOtherBattle& notice)
{
    Reset();
    // Reset leaves the stamp alone, so a reader can tell a new record from the last one; on
    // wrapping round it skips 0.
    if (++m_dwStamp == 0) m_dwStamp = 1;
    m_nTargetId = LONG(notice.m_dwBattleID);
    m_dwZoneSerial = notice.m_dwValue;
    m_vCentre[0] = notice.m_vPosition.x;
    m_vCentre[1] = notice.m_vPosition.y;
    m_vCentre[2] = notice.m_vPosition.z;
    m_vCentre[3] = notice.m_vPosition.w;
    m_fRadius = notice.m_fX2;
    m_fSecond = notice.m_fZ2;
    for (int side = 0; side < 2; ++side) {
        const CArray<DWORD, DWORD>& ids = notice.GetSide(side);
        m_sides[side].resize(size_t(ids.GetSize()));
        for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
            m_sides[side][size_t(i)] = LONG(ids[i]);
            m_ids.insert(LONG(ids[i]));
        }
    }
}

void CBattleTargetInfo::Reset()
{
    m_nTargetId = 0;
    m_dwZoneSerial = 0;
    m_ids.clear();
    m_sides[0].clear();
    m_sides[1].clear();
}

void CBattleTargetInfo::Update(float, BOOL attached, DWORD targetKind, DWORD targetId, DWORD zoneSerial)
{
    // The kind must be 0 as well as the id matching.
    if (m_nTargetId != 0 && !(attached && targetKind == 0 && LONG(targetId) == m_nTargetId)) Reset();
    if (zoneSerial != m_dwZoneSerial) Reset();
}

int CBattleTargetInfo::CollectCharacters(std::map<LONG, CRyCharacter*>& out) const
{
    out.clear();
    for (const std::vector<LONG>& side : m_sides)
        for (LONG id : side)
            if (CRyCharacter* character = FindWorldCharacter(int(id))) out[LONG(character->GetId())] = character;
    return int(out.size());
}
