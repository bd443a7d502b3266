// The own ship's cannon fire in a sea battle: which cannons can fire at
// the chosen target now (loaded, pointing the right way, the target within
// range), the fire request with those cannons and the short lock until the
// server answers, and the firing-range overlay of every cannon's sector and
// ranges. The server decides the hits.
#pragma once

#include <vector>

#include "d3d9/d3dx9.h"
#include "win32/windef.h"
#include "world/ships/rangeparam.h"

class CRyCharacter;
class CSeaBattleState;

// One cannon of a ship: its slot (the low byte goes to the server), its
// cannon record and its ready value (100 and above: loaded).
struct CCannonInfo {
    LONG slot = 0;
    LONG dataId = 0;
    BYTE ready = 0;
};
using CCannonInfoList = std::vector<CCannonInfo>;

// What the fire needs of the application: the game socket's fire request
// (its serial; -1 not sent, 0 not packed), the name plate's mark, the fire
// notice in the log, the refusal sound, the range overlay and the command
// target.
class ICannonFireOutlet {
public:
    virtual int SendCannonFire(LONG target, const BYTE* slots, int count) = 0;
    virtual void MarkFireTarget(LONG target) = 0;
    virtual void AddFireNotice(int sector, LONG target) = 0;
    virtual void PlayRefusalSound() = 0;
    virtual void SetRangeOverlay(const CRangeParamList& list) = 0;
    virtual void ClearRangeOverlay() = 0;

protected:
    ~ICannonFireOutlet() = default;
};

class CCannonFire {
public:
    enum { SECTOR_BOW, SECTOR_STERN, SECTOR_PORT, SECTOR_STARBOARD, SECTOR_NONE };
    enum { MOUNT_BROADSIDE, MOUNT_BOW, MOUNT_STERN };
    static constexpr int kMaxFireSlots = 7;
    static constexpr int kRefusalSound = 1539;
    // The fire notice's message: this base plus the firing sector.
    static constexpr DWORD kFireNoticeBase = 20000;
    static constexpr WORD kLongRangeKey = 114;
    static constexpr WORD kCloseRangeKey = 115;

    CCannonFire(CSeaBattleState& state, ICannonFireOutlet& outlet) : m_state(state), m_out(outlet) {}

    // The ranges of a cannon (the own character's keys widen them).
    float GetMinRange(const CCannonInfo& cannon) const;
    float GetMaxRange(const CCannonInfo& cannon) const;
    // The mount kind of a cannon's record (-1 without one).
    static int GetMountKind(const CCannonInfo& cannon);
    static D3DXVECTOR4 GetMuzzlePoint(const CRyCharacter& ship, int sector);
    static D3DXVECTOR4 GetSectorDirection(const CRyCharacter& ship, int sector);
    static int FindFiringSector(const CRyCharacter& shooter, const CRyCharacter& target);
    static BOOL CanCannonFireInSector(int sector, int mountKind);
    // The shooter's cannons that reach the target now; FALSE when none.
    BOOL FindCannonsInReach(const CRyCharacter& shooter, const CRyCharacter& target, int* sector,
                            CCannonInfoList* out) const;
    void FireCannons(const CRyCharacter& shooter, const CRyCharacter& target, int sector,
                     const CCannonInfoList& cannons);
    // One own cannon by its place among the bow chasers, broadside cannons
    // and stern chasers, at the command target.
    void FireCannonByIndex(int index);
    // Every own cannon that reaches the command target.
    void FireAtCommandTarget();
    BOOL CanFireAt(LONG id) const;
    void UpdateRangeOverlay();
    void ClearRangeOverlay() { m_out.ClearRangeOverlay(); }

    // The own character's cannons as the battle status gave them.
    CCannonInfoList GetCannons(LONG id) const;

private:
    BOOL InReach(const CCannonInfo& cannon, int sector, const D3DXVECTOR4& muzzle, const CRyCharacter& target) const;

    CSeaBattleState& m_state;
    ICannonFireOutlet& m_out;
};
