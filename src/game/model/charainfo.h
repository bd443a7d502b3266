// The records of the character information window, the hair type and hair
// colour windows and the company's trading-house windows.
#pragma once

#include <vector>

#include "game/model/itemicon.h"
#include "mfc/collections.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CGameCore;

// The character information window's record.
class CCharaInfoData {
public:
    enum { ENTRY_COUNT = 20 };
    struct SEntry {
        DWORD first = 0;
        DWORD second = 5;
    };

    DWORD m_dwCharacterId = 0;
    BYTE m_byFirst = 0;
    DWORD m_dwValues[7] = {};
    LONGLONG m_llFirstAmount = 0;
    BYTE m_bySecond = 0;
    LONGLONG m_llSecondAmount = 0;
    WORD m_wValues[4] = {};
    DWORD m_dwPair[2] = {};

    // The amounts as two 32-bit halves, low first.
    void SetFirstAmount(DWORD low, DWORD high) { m_llFirstAmount = LONGLONG((ULONGLONG(high) << 32) | low); }
    void SetSecondAmount(DWORD low, DWORD high) { m_llSecondAmount = LONGLONG((ULONGLONG(high) << 32) | low); }
    // Entry counts above 20 are kept at 20.
    void SetEntryCount(DWORD count) { m_dwEntryCount = count > ENTRY_COUNT ? DWORD(ENTRY_COUNT) : count; }
    DWORD GetEntryCount() const { return m_dwEntryCount; }
    // An entry below the count, else null.
    const SEntry* GetEntry(int index) const;
    SEntry* GetEntryAt(int index) { return index >= 0 && index < ENTRY_COUNT ? &m_entries[index] : nullptr; }

private:
    DWORD m_dwEntryCount = 0;
    SEntry m_entries[ENTRY_COUNT];
};

// The hair colours on offer and the current one.
class CCommandCharaHair {
public:
    struct SColor {
        DWORD value = 0;
        DWORD colour = 0;
    };
    // An opaque colour from its three bytes.
    static DWORD MakeColor(BYTE r, BYTE g, BYTE b) { return 0xFF000000u + DWORD(r) * 65536u + DWORD(g) * 256u + b; }
    // The opaque grey of one byte.
    static DWORD MakeGrey(BYTE v) { return DWORD(v) * 65793u + 0xFF000000u; }

    CArray<SColor>& GetColorArray() { return m_colours; }
    const CArray<SColor>& GetColorArray() const { return m_colours; }
    void SetCurrentColor(DWORD colour) { m_dwCurrent = colour; }
    DWORD GetCurrentColor() const { return m_dwCurrent; }

private:
    CArray<SColor> m_colours;
    DWORD m_dwCurrent = 0;
};

// The hair type window's record.
class CSelectHairTypeData {
public:
    enum { MAX_TYPES = 13 };

    DWORD m_dwValues[4] = {};
    CString m_strName;
    DWORD m_dwLook[9] = {};
    DWORD m_dwValue = 0;

    // Keeps count bytes when count is 1 to 13; otherwise nothing changes.
    void SetTypes(int count, const BYTE* types);
    int GetTypeCount() const { return int(m_dwTypeCount); }
    // The type at a position below the count, else -1.
    int GetType(int position) const;
    // The first position of a type, -1 when none.
    int FindType(int type) const;

private:
    DWORD m_dwTypeCount = 0;
    BYTE m_byTypes[16] = {};
};

// One trading house of the company.
class CHongData {
public:
    DWORD m_dwHouseId = 0;
    BYTE m_byFirst = 0;
    DWORD m_dwTownId = 0;
    LONGLONG m_llAmount = 0;
    BYTE m_bySecond = 0;
    DWORD m_dwFirstValue = 0;
    BYTE m_byThird = 0;
    DWORD m_dwSecondValue = 0;
    DWORD m_dwEnabled = 1;

    // The still image (2, 3, house id); FALSE for no house.
    BOOL GetIcon(SStillImageKey& key) const;
    // The town's name; until the world map's town names are kept, the game
    // core's town table gives it (empty without a core or a name).
    CString GetTownName(const CGameCore* core) const;
};

class CHongDataArray : public CArray<CHongData> {
public:
    // By town id ascending; fewer than two entries stay as they are.
    void Sort();
};

// The company windows' record (detail, care and change): its texts (the
// company name first), two indexed texts and its 32-bit values.
class CCompanyDetailData {
public:
    enum { TEXT_COUNT = 4, INDEXED_TEXT_COUNT = 2, VALUE_COUNT = 9 };

    // A null text gives the empty string; fields outside the record are
    // ignored.
    void SetText(int field, LPCWSTR text);
    CString GetText(int field) const;
    // Index 0 or 1; the setter ignores other indexes and the getter gives
    // null for them.
    void SetIndexedText(int index, LPCWSTR text);
    const CString* GetIndexedText(int index) const;
    void SetValue(int field, LONG value);
    LONG GetValue(int field) const;

private:
    CString m_strTexts[TEXT_COUNT];
    CString m_strIndexed[INDEXED_TEXT_COUNT];
    LONG m_nValues[VALUE_COUNT] = {};
};

// The company shop record of the trading-house purchase window: the
// houses, then the record's trailing values (the 32-bit value, the grade,
// the text and the rest in wire order). The value is the company's home
// field, the grade its member count and the text its name; the window also
// reads the member limit, the company value and the two values its hover
// texts name.
struct SCompanyShopRecord {
    DWORD value = 0;
    CHongDataArray houses;
    BYTE grade = 0;
    CString text;
    std::vector<DWORD> trailing;
    BYTE memberLimit = 0;
    DWORD companyValue = 0;
    DWORD tipValue1 = 0;
    DWORD tipValue2 = 0;
};
