// The tavern's window data (sailors for hire, the drink menu, a drink
// order, the sailor dismissal, fortune telling), the assistant list, and
// the trade guild's investment and advice records.
#pragma once

#include "game/model/equipment.h"
#include "game/model/itemid.h"
#include "game/model/shipdata.h"
#include "mfc/collections.h"
#include "mfc/string.h"
#include "win32/windef.h"

// ---- Sailors -----------------------------------------------------------------------------------

class CSailor {
public:
    BYTE GetKind() const { return m_byKind; }
    LONGLONG GetAmount() const { return m_llAmount; }
    SHORT GetCount() const { return m_nCount; }
    WORD GetValue2() const { return m_wValue2; }
    WORD GetValue3() const { return m_wValue3; }
    DWORD GetValue4() const { return m_dwValue4; }
    // Text 30080 + kind.
    CString GetName() const;

    BYTE m_byKind = 0;
    LONGLONG m_llAmount = 0;
    SHORT m_nCount = 0;
    WORD m_wValue2 = 0;
    WORD m_wValue3 = 0;
    DWORD m_dwValue4 = 0;
};

class CSailorList : public CCopyableList<CList<CSailor, CSailor&>> {
public:
    const CSailor* FindByKind(BYTE kind) const;
    // The counts of the kind added up (16-bit).
    SHORT SumCountByKind(BYTE kind) const;
    void RemoveKind(BYTE kind);
    // By kind ascending.
    void Sort();
};

class CSelectEmploySailorData {
public:
    WORD GetValue(int index) const { return index >= 0 && index < 8 ? m_wValue[index] : 0; }
    void SetValue(int index, WORD value)
    {
        if (index >= 0 && index < 8) m_wValue[index] = value;
    }
    CSailorList& GetSailors() { return m_sailors; }
    const CSailorList& GetSailors() const { return m_sailors; }

private:
    WORD m_wValue[8] = {};
    CSailorList m_sailors;
};

// The sailor dismissal record: three values.
struct CSelectFireSailorData {
    DWORD m_dwValue[3] = {0, 0, 0};
};

// ---- Drinks ------------------------------------------------------------------------------------

class CDrinkItem {
public:
    CDrinkItem() = default;
    CDrinkItem(DWORD id, LPCWSTR name, LONGLONG price) : m_dwId(id), m_llPrice(price) { SetName(name); }

    DWORD GetId() const { return m_dwId; }
    void SetId(DWORD id) { m_dwId = id; }
    const CString& GetName() const { return m_strName; }
    // A null name is the empty text.
    void SetName(LPCWSTR name) { m_strName = name ? name : u""; }
    LONGLONG GetPrice() const { return m_llPrice; }
    void SetPrice(LONGLONG price) { m_llPrice = price; }
    BYTE GetValue1() const { return m_byValue1; }
    void SetValue1(BYTE v) { m_byValue1 = v; }
    // The drink's kind.
    BYTE GetValue2() const { return m_byValue2; }
    void SetValue2(BYTE v) { m_byValue2 = v; }
    DWORD IsEnabled() const { return m_dwEnabled; }
    void SetEnabled(DWORD on) { m_dwEnabled = on; }

private:
    DWORD m_dwId = 0;
    CString m_strName;
    LONGLONG m_llPrice = 0;
    BYTE m_byValue1 = 0;
    BYTE m_byValue2 = 0;
    DWORD m_dwEnabled = 1;
};

class CDrinkItemList : public CCopyableList<CList<CDrinkItem, CDrinkItem&>> {};

// The drink menu: the flag (the window reads its low byte) and the drinks.
struct CDrinkMenuData {
    DWORD m_dwFlag = 0;
    CDrinkItemList m_drinks;
};

// Whether a drink of the kind is offered under the menu's flag byte: kinds
// 0 and 3 not with bit 0, kind 1 and kinds above 3 not with bit 1, kind 2
// always.
BOOL IsDrinkEnabled(BYTE kind, BYTE flag);

struct CDrinkOrderData {
    DWORD m_dwValue1 = 0;
    WORD m_wValue[4] = {0, 0, 0, 0};
    LONGLONG m_llAmount1 = 0;
    LONGLONG m_llAmount2 = 0;
    BYTE m_byValue = 0;
};

// ---- Fortune telling ---------------------------------------------------------------------------

struct CTarot {
    DWORD m_dwCard = 0;
    DWORD m_dwState = 0;
};
using CTarotList = CCopyableList<CList<CTarot, CTarot&>>;

struct CFortuneData {
    DWORD m_dwValue = 0;
    CTarotList m_cards;
};

// ---- Assistants --------------------------------------------------------------------------------

inline constexpr int ASSISTANT_LOOK_WORDS = 9;
inline constexpr int ASSISTANT_ROOM = 10;

struct CAssistantEntry {
    DWORD m_dwValue = 0;
    LONG m_nId = -1;  // negative: a free entry
    CString m_strName;
    DWORD m_dwLook[ASSISTANT_LOOK_WORDS] = {};
    DWORD m_dwValue2 = 0;
};

// Fills an entry: the id, the name decoded from UTF-8, the look from the
// four words of the look part and the five of the worn-look part (null
// parts are zero), and the two values.
void FillAssistant(CAssistantEntry& entry, LONG id, const char* name, const DWORD look[4], const DWORD worn[5],
                   DWORD value, DWORD value2);

class CAssistantList {
public:
    CAssistantList() = default;
    CAssistantList(const CAssistantList& other) { *this = other; }
    // Fills the entry at the count: refused (0) with 10 entries or when that
    // entry is not free. The name is UTF-8; the look is the four words of
    // the look part and the five of the worn-look part.
    int AddAssistant(LONG id, const char* name, const DWORD look[4], const DWORD worn[5], DWORD value, DWORD value2);
    // Refills the entry of the id; 0 when no entry has it.
    int UpdateAssistant(LONG id, const char* name, const DWORD look[4], const DWORD worn[5], DWORD value, DWORD value2);
    // The look of an entry; null for a free entry or an index out of range.
    const DWORD* GetAssistantLook(int index) const;
    // Copies the first count entries, the count kept within the room.
    CAssistantList& operator=(const CAssistantList& other);

    DWORD m_dwValue = 0;
    DWORD m_dwCount = 0;
    CAssistantEntry m_entry[ASSISTANT_ROOM];
    // The request value sent back with the chosen assistant, then the value
    // the own character must reach before recruiting (-1 until an offer
    // with assistants names one).
    DWORD m_dwTrailing[2] = {0, 0xFFFFFFFF};
};

// An assistant with its byte value and equipment.
struct CAssistantEquipEntry {
    CAssistantEntry m_entry;
    BYTE m_byValue = 0;
    CEquipDataArray m_equip;
    CEquipDataArray& GetAssistantEquipList() { return m_equip; }
};

// The assistant detail record. Its slot is -1 until the record is placed
// in the information record; an unplaced record reports no groups.
struct CAssistantDetail {
    CAssistantEntry m_entry;
    BYTE m_byValue[3] = {0, 0, 0};
    DWORD m_dwValue = 0;
    DWORD m_dwValues[9] = {};
    DWORD m_dwTable[15][9] = {};
    BYTE m_byTail[6] = {};
    DWORD m_dwTail[2] = {0, 0};
    LONG m_nSlot = -1;
    // Which groups came: 0x01 kind A, 0x02 kind B, 0x04 value C, 0x08 the
    // triples, 0x10 the skills, 0x20 the six values, 0x40 value D, 0x80
    // value E.
    BYTE m_byMask = 0;

    BYTE GetMask() const { return m_nSlot < 0 ? BYTE(0) : m_byMask; }
};

// The assistant skill record of the position list; its slot is -1 until it
// is placed.
struct CAssistantSkills {
    DWORD m_dwValue = 0;
    LONG m_nId = -1;
    CString m_strName;
    DWORD m_dwValue2 = 0;
    BYTE m_byValue = 0;
    DWORD m_dwTable[15][14] = {};
    BYTE m_byTail[6] = {};
    LONG m_nSlot = -1;
};

// The assistant information record: its value and up to two assistants.
struct CAssistantInfoData {
    enum : int { ROOM = 2 };
    DWORD m_dwValue = 0;
    DWORD m_dwCount = 0;
    CAssistantDetail m_assistants[ROOM];

    // The detail of slot 0 or 1 (none for any other); placing it gives it
    // the slot.
    CAssistantDetail* GetDetail(int slot) { return slot >= 0 && slot < ROOM ? &m_assistants[slot] : nullptr; }
    CAssistantDetail* PlaceDetail(int slot);
    BOOL IsOccupied(int slot) const { return slot >= 0 && slot < ROOM && m_assistants[slot].m_nSlot >= 0; }
    int CountOccupied() const;
};

// The position record: up to two assistants with their skill rows.
struct CAssistantPositionData {
    enum : int { ROOM = 2 };
    DWORD m_dwCount = 0;
    CAssistantSkills m_assistants[ROOM];

    CAssistantSkills* GetEntry(int slot) { return slot >= 0 && slot < ROOM ? &m_assistants[slot] : nullptr; }
    CAssistantSkills* PlaceEntry(int slot);
    BOOL IsOccupied(int slot) const { return slot >= 0 && slot < ROOM && m_assistants[slot].m_nSlot >= 0; }
    // The entries with an id, placed or not.
    int CountAssistants() const;
};

// One (skill, value) pair of the assistant values answer.
struct SAssistantSkillPair {
    WORD wSkill = 0;
    BYTE byValue = 0;
};

// The record of the assistant's equipment window: the assistant (nation as
// its value, id, name and look with the five worn item ids), its sex byte
// and the pieces it could wear (keys only until their details come).
struct CChangeAssistantEquipData {
    CAssistantEntry m_entry;
    BYTE m_bySex = 0;
    CEquipDataArray m_equip;
    CEquipDataArray& GetAssistantEquipList() { return m_equip; }
};

// One point of an auto-sail route as the notification carries it: the id
// byte, the flag byte, the 16-bit value A and the 32-bit value B.
struct SAssistantRouteSource {
    BYTE byId = 0;
    BYTE byFlag = 0;
    WORD wValueA = 0;
    DWORD dwValueB = 0;
};

struct CAssistantRoutePoint {
    LONG m_nId = -1;
    LONG m_nFlag = 0;
    LONG m_nValueA = 0;  // the key routes are ordered by
    LONG m_nValueB = 0;
};

class CAssistantRoute {
public:
    enum : int { POINTS = 3 };
    // The route value and n points from the source (default points without
    // one); more than three points are cut to three.
    void Fill(LONG value, int count, const SAssistantRouteSource* points);
    void Copy(const CAssistantRoute& other);
    const CAssistantRoutePoint* GetPoint(int index) const
    {
        return index >= 0 && index < m_nCount ? &m_points[index] : nullptr;
    }

    LONG m_nValue = 0;
    int m_nCount = 0;
    CAssistantRoutePoint m_points[POINTS];
};

// The record of the assistant's auto-sailing window: the ship, a name
// record and up to 300 routes ordered by their first point's value A.
class CAssistantAutosailData {
public:
    enum : int { ROUTES = 300 };

    CAssistantAutosailData() = default;
    CAssistantAutosailData(const CAssistantAutosailData& other) { *this = other; }
    // The values, the name record, the ship, the route count and the first
    // route-count routes.
    CAssistantAutosailData& operator=(const CAssistantAutosailData& other);

    int GetRouteCount() const { return m_nRouteCount; }
    const CAssistantRoute* GetRoute(int index) const
    {
        return index >= 0 && index < m_nRouteCount ? &m_routes[index] : nullptr;
    }
    const CAssistantRoute* FindRoute(LONG value) const;
    // Inserted after every route whose first point's value A is not
    // greater; refused (FALSE) with 300 routes or for a route without
    // points.
    BOOL InsertRoute(LONG value, int count, const SAssistantRouteSource* points);

    DWORD m_dwValue1 = 0;
    DWORD m_dwValue2 = 0;
    CRyShipData m_ship;
    CString m_strName;
    DWORD m_dwNameValue[2] = {0, 0};
    int m_nRouteCount = 0;
    CAssistantRoute m_routes[ROUTES];
};

// ---- Investment and advice ---------------------------------------------------------------------

struct CInfluence {
    DWORD m_dwValue1 = 0;
    DWORD m_dwValue2 = 0;
    DWORD m_dwAmount = 0;
};
class CInfluenceArray : public CArray<CInfluence, CInfluence&> {};

// The town's nation and second nation as the investment answers name them;
// the windows write them into the current area.
struct SAreaNations {
    BYTE nation = 0;
    BYTE secondNation = 0;
};

struct CSelectInvestmentData {
    DWORD m_dwFlag = 0;
    DWORD m_dwValue = 0;
    LONGLONG m_llAmount = 0;
    CInfluenceArray m_influences;
    SAreaNations m_area;
};

struct CInvestorInfo {
    CString m_strName;
    DWORD m_dwRank = 0;
    LONGLONG m_llAmount = 0;
};
class CInvestorInfoArray : public CArray<CInvestorInfo, CInvestorInfo&> {};

struct CSelectInvestmentRankData {
    DWORD m_dwValue1 = 0;
    DWORD m_dwValue2 = 0;
    CInfluenceArray m_influences;
    CInvestorInfoArray m_investors;
    SAreaNations m_area;
};

struct CAdviceUnionNation {
    DWORD m_dwNation = 0;
    DWORD m_dwValue = 0;
};
class CAdviceUnionNationArray : public CArray<CAdviceUnionNation, const CAdviceUnionNation&> {
public:
    DWORD m_dwFlag = 0;
};

struct CAdviceTown {
    struct SEntry {
        LONG nIndex = 0;
        LONG nValue = -1;
        LONG nAmount = -1;
    };
    CAdviceTown()
    {
        for (int k = 0; k < 7; ++k) m_table[k].nIndex = k + 1;
    }
    DWORD m_dwTown = 0;
    DWORD m_dwValue[4] = {0, 0, 0, 0};
    SEntry m_table[7];
};
class CAdviceTownArray : public CArray<CAdviceTown, const CAdviceTown&> {
public:
    DWORD m_dwFlag = 0;
};
