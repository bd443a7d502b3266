// The record of one sea battle the player only watches: when the command
// target is a ship fighting in a battle the player is not part of, the
// server describes that battle (area and sides). The record is dropped as
// soon as the command target changes or the player moves to another zone.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "common/currentcontext.h"
#include "win32/windef.h"

class CNotifyOtherBattle;
class CRyCharacter;

class CBattleTargetInfo : public CCurrentContext<CBattleTargetInfo> {
public:
    void Set(const CNotifyOtherBattle& notice);
    void Reset();
    // The frame step: the command target (kind, id, whether the controller
    // is attached) and the application's current zone serial.
    void Update(float dt, BOOL attached, DWORD targetKind, DWORD targetId, DWORD zoneSerial);
    BOOL Contains(LONG id) const { return m_ids.count(id) != 0; }
    // Every id of both sides whose character exists; the map's count.
    int CollectCharacters(std::map<LONG, CRyCharacter*>& out) const;

    LONG GetTargetId() const { return m_nTargetId; }
    // Changes with each record the server sends (never 0 once one came).
    DWORD GetStamp() const { return m_dwStamp; }
    DWORD GetZoneSerial() const { return m_dwZoneSerial; }
    const float* GetCentre() const { return m_vCentre; }
    float GetRadius() const { return m_fRadius; }
    float GetSecondAreaValue() const { return m_fSecond; }
    const std::vector<LONG>& GetSide(int side) const { return m_sides[side == 1 ? 1 : 0]; }

private:
    LONG m_nTargetId = 0;
    std::vector<LONG> m_sides[2];
    DWORD m_dwZoneSerial = 0;
    float m_vCentre[4] = {0, 0, 0, 1};
    float m_fRadius = 0.0f;
    float m_fSecond = 0.0f;
    std::set<LONG> m_ids;
    DWORD m_dwStamp = 0;
};

CBattleTargetInfo& GetBattleTargetInfo();
