// The world map: every field of the world (open-sea areas, towns, harbour
// waters, land fields and interiors) read at start-up from four data files,
// and where the player is now: the current, previous and destination field.
//
// Data file 3 (localized, packed): the fields. Data file 25 (packed): seagull
// paths and life sounds by field. Data file 27 (packed): town map elements by
// town. Data file 17 (plain): the sea-area block of each open-sea field (see
// seagrid.h for its layout).
//
// Every read goes through a bounded memory pack: a file that ends early, or
// whose counts do not fit the bytes left, fails its loader and so the map's
// load.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine3d/core/position3d.h"
#include "data/gamecoresteps.h"
#include "data/inlinerecords.h"
#include "mfc/collections.h"
#include "mfc/object.h"
#include "mfc/string.h"
#include "win32/windef.h"
#include "world/ships/seagull.h"

class CMemPack;
class CDataTownTable;

struct CRyTownMap {
    DWORD imageNumber = 0;
    LONG rotated = 0;
    LONG originX = 0;
    LONG originZ = 0;
    // World units per map pixel as read; GetUnitsPerPixel counts values below
    // 1 as 1.
    LONG unitsPerPixel = 0;
    CRyTownMapArray elements;

    LONG GetUnitsPerPixel() const { return unitsPerPixel < 1 ? 1 : unitsPerPixel; }
};

// A life sound emitter as the field stores it.
struct SLifeSound {
    LONG kind = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The sea-area block of an open-sea field: the bytes of its entry of data
// file 17, kept as read.
using CSeaAreaBlock = std::vector<BYTE>;

class CRyField {
public:
    CString name;
    LONG kind = 0;
    LONG id = 0;
    DWORD keptA = 0;
    LONG townId = 0;
    DWORD musicNumber = 0;
    DWORD musicVolumePercent = 0;
    DWORD soundBankIndex = 0;
    DWORD soundBankGroup = 0;
    DWORD soundBankGroupIndex = 0;
    DWORD mapAreaId = 0;
    DWORD keptB = 0;
    std::string texts[3];
    LONG groundSetNumber = 0;
    DWORD keptC = 0;
    BYTE townState = 3;
    LONG townNationId = 0;
    LONG townSecondNationId = 0;
    LONG seaStateA = 0;
    LONG seaStateB = 0;
    CRyTownMap townMap;
    // Null for fields without a sea-area block.
    std::unique_ptr<CSeaAreaBlock> seaArea;
    CSeagullPathPointsArray seagullPaths;
    CArray<SLifeSound> lifeSounds;

    // 0 for kinds 0 and 6 to 8, 1 for kinds 1 and 3 to 5, 2 for the rest.
    int GetKindClass() const;
};

using CRyFieldMap = CMap<int, int, CRyField*, CRyField*>;

class CRyMap : public CObject {
public:
    CRyMap() = default;
    // Clears its lists in the game core's unload.
    explicit CRyMap(CGameCoreSteps& steps);
    ~CRyMap() override { Clear(); }
    CRyMap(const CRyMap&) = delete;
    CRyMap& operator=(const CRyMap&) = delete;

    // Forgets current, previous and destination, then reads data files 3,
    // 25, 27 and 17 in that order; false at the first that fails.
    bool Load();
    // The four loaders; each reads its file through the data-file path table.
    bool LoadFields();
    bool LoadPathsAndSounds();
    bool LoadTownMaps();
    bool LoadSeaAreas();
    // The same over content already in memory (unpacked content for files 3,
    // 25 and 27, the whole file for 17).
    bool ReadFields(CMemPack& pack);
    bool ReadPathsAndSounds(CMemPack& pack);
    bool ReadTownMaps(CMemPack& pack);
    bool ReadSeaAreas(const BYTE* file, DWORD size);
    // Deletes every field and forgets current, previous and destination.
    void Clear();

    CRyField* FindField(int id) const;
    // The text of a key: the name of the field of that id; false when the
    // map has no such field.
    bool GetKeyText(LONG key, CString& text) const;
    // Previous = current; current = the field of the id (null when none);
    // true when found.
    bool SetCurrentField(int id);
    void SetTownState(int id, LONG nationId, BYTE state, LONG secondNationId);
    void SetSeaState(int id, LONG a, LONG b);
    // Server mode 0 stores 2, 1 stores 1, anything else 0.
    void SetDestination(int id, BYTE serverMode);
    int GetDestinationId() const { return m_nDestinationId; }
    BYTE GetDestinationMode() const { return m_byDestinationMode; }

    // Sound banks of the current field: 1 without a current field, 0 for a
    // kind above 10.
    int PlayAreaBgm(BOOL seaBattle, BOOL second);
    // The current field's music at its volume; without and with the 4000 ms
    // cross-fade.
    void PlayFieldBgm();
    void CrossFadeFieldBgm();

    // ---- Queries on the current field (defaults without one) ----------------
    CRyField* GetCurrentArea() const { return m_pCurrent; }
    // The current area's nation and second nation (its state kept); nothing
    // without a current area.
    void SetAreaNations(LONG nationId, LONG secondNationId);
    CRyField* GetPreviousField() const { return m_pPrevious; }
    int GetFieldKind() const { return m_pCurrent ? m_pCurrent->kind : -1; }
    int GetAreaId() const { return m_pCurrent ? m_pCurrent->id : -1; }
    int GetTownId() const { return m_pCurrent ? m_pCurrent->townId : -1; }
    int GetGroundSetNumber() const { return m_pCurrent ? m_pCurrent->groundSetNumber : -1; }
    DWORD GetBgmNumber() const { return m_pCurrent ? m_pCurrent->musicNumber : 0; }
    DWORD GetBgmVolumePercent() const { return m_pCurrent ? m_pCurrent->musicVolumePercent : 0; }
    float GetBgmVolume() const;
    DWORD GetSoundBankIndex() const { return m_pCurrent ? m_pCurrent->soundBankIndex : 0; }
    DWORD GetSoundBankGroup() const { return m_pCurrent ? m_pCurrent->soundBankGroup : 0; }
    DWORD GetSoundBankGroupIndex() const { return m_pCurrent ? m_pCurrent->soundBankGroupIndex : 0; }
    const CRyTownMap& GetTownMap() const;
    // The block of the current field (by reference); a holder of null
    // without one.
    const std::unique_ptr<CSeaAreaBlock>& GetSeaAreaHolder() const;
    LONG GetTownNationId() const { return m_pCurrent ? m_pCurrent->townNationId : 0; }
    LONG GetTownSecondNationId() const { return m_pCurrent ? m_pCurrent->townSecondNationId : 0; }
    BYTE GetTownState() const { return m_pCurrent ? m_pCurrent->townState : 3; }
    bool IsTownState0() const { return m_pCurrent && m_pCurrent->townState == 0; }
    bool IsTownState1() const { return m_pCurrent && m_pCurrent->townState == 1; }
    bool IsTownState2() const { return m_pCurrent && m_pCurrent->townState == 2; }
    LONG GetSeaStateA() const { return m_pCurrent ? m_pCurrent->seaStateA : 0; }
    LONG GetSeaStateB() const { return m_pCurrent ? m_pCurrent->seaStateB : 0; }
    CString GetFieldName() const { return m_pCurrent ? m_pCurrent->name : CString(); }
    const char* GetFirstText() const { return m_pCurrent ? m_pCurrent->texts[0].c_str() : nullptr; }
    // For kinds 1, 2 and 6 the name of the field's town; empty otherwise.
    CString GetTownName(const CDataTownTable& towns) const;
    int GetFieldClass() const { return m_pCurrent ? m_pCurrent->GetKindClass() : 1; }
    bool IsKind0() const { return KindIs(0, 0); }
    bool IsKind6To8() const { return KindIs(6, 8); }
    bool IsKind2Or9Or10() const { return KindIs(2, 2) || KindIs(9, 10); }
    bool IsKind1() const { return KindIs(1, 1); }
    bool IsKind3() const { return KindIs(3, 3); }
    bool IsKind5() const { return KindIs(5, 5); }
    bool IsKind9() const { return KindIs(9, 9); }
    // Current and previous both set, different and both open sea.
    bool IsSeaToSeaChange() const;
    bool IsAtDestination() const { return m_pCurrent && m_pCurrent->id == m_nDestinationId; }
    bool IsTargetCurrentKind0() const { return IsAtDestination() && m_byDestinationMode == 2; }
    bool IsTargetCurrentMode1() const { return IsAtDestination() && m_byDestinationMode == 1; }

    // The fields in file order.
    const CTypedPtrList<CPtrList, CRyField*>& GetFieldList() const { return m_fieldList; }
    int GetFieldCount() const { return static_cast<int>(m_fieldList.GetCount()); }

private:
    bool KindIs(int low, int high) const { return m_pCurrent && m_pCurrent->kind >= low && m_pCurrent->kind <= high; }
    void ResetPlace();

    CRyField* m_pCurrent = nullptr;
    CRyField* m_pPrevious = nullptr;
    int m_nDestinationId = 0;
    BYTE m_byDestinationMode = 0;
    CRyFieldMap m_fieldMap{10};
    CTypedPtrList<CPtrList, CRyField*> m_fieldList{10};
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};
