// Records of the static data tables. Every record starts with its id and
// (for most kinds) its name and text, read as scrambled wide strings; the
// members after them follow the record's file fields. A 16-bit file value
// kept in a 32-bit member is zero-extended (WORD) or sign-extended (SHORT).
//
// Each record class gives kMinFileSize, the fewest bytes one record can take
// in the file, and Read (pack, index), index counting records from 0.
#pragma once

#include "data/mempack.h"
#include "mfc/string.h"

#include <cstddef>

class CDataBaseObject {
public:
    CDataBaseObject() = default;
    CDataBaseObject(const CDataBaseObject&) = default;
    CDataBaseObject& operator=(const CDataBaseObject&) = default;
    virtual ~CDataBaseObject() = default;

    DWORD GetId() const { return m_dwId; }
    const CString& GetName() const { return m_strName; }
    const CString& GetText() const { return m_strText; }

    DWORD m_dwId = 0;
    CString m_strName;
    CString m_strText;

protected:
    // The id (DWORD) and the name (a scrambled string).
    bool ReadIdName(CMemPack& pack);
    // The id, the name and the text.
    bool ReadIdNameText(CMemPack& pack);
    static bool ReadScrambled(CMemPack& pack, CString& out);
    template <std::size_t N>
    static void ReadLongs(CMemPack& pack, LONG (&values)[N])
    {
        for (LONG& v : values) v = pack.ReadLong();
    }
};

// Kinds that carry only an id and a name.
#define RYO_NAME_RECORD(Name)                                         \
    class Name : public CDataBaseObject {                             \
    public:                                                           \
        static constexpr DWORD kMinFileSize = 6;                      \
        bool Read(CMemPack& pack, DWORD) { return ReadIdName(pack); } \
    }
// Kinds that carry an id, a name and a text.
#define RYO_TEXT_RECORD(Name)                                             \
    class Name : public CDataBaseObject {                                 \
    public:                                                               \
        static constexpr DWORD kMinFileSize = 8;                          \
        bool Read(CMemPack& pack, DWORD) { return ReadIdNameText(pack); } \
    }

RYO_NAME_RECORD(CDataCulture);
RYO_TEXT_RECORD(CDataNation);
RYO_NAME_RECORD(CDataClass);
RYO_NAME_RECORD(CDataSea);
RYO_NAME_RECORD(CDataSeaPermit);
RYO_NAME_RECORD(CDataLand);
RYO_NAME_RECORD(CDataIsland);
RYO_NAME_RECORD(CDataItemCategory);
RYO_NAME_RECORD(CDataItemSub);
RYO_TEXT_RECORD(CDataItem);
RYO_TEXT_RECORD(CDataRecipe);
RYO_TEXT_RECORD(CDataTreasureMap);
RYO_NAME_RECORD(CDataTradeGoodsType);
RYO_NAME_RECORD(CDataAmmo);
RYO_TEXT_RECORD(CDataSailEmblem);
RYO_TEXT_RECORD(CDataRig);
RYO_TEXT_RECORD(CDataShipMaterial);
RYO_NAME_RECORD(CDataDiscoveryKind);
RYO_TEXT_RECORD(CDataFortune);
RYO_NAME_RECORD(CDataAssistantPos);
RYO_NAME_RECORD(CDataTownFunc);

#undef RYO_NAME_RECORD
#undef RYO_TEXT_RECORD

// Kinds that carry an id, a name and a text, then one WORD.
class CDataTextWordRecord : public CDataBaseObject {
public:
    static constexpr DWORD kMinFileSize = 10;
    bool Read(CMemPack& pack, DWORD index);
    WORD m_wValue = 0;
};

// Kinds that carry an id, a name (and a text where kText), then N LONGs.
template <bool kText, std::size_t N>
class CDataLongsRecord : public CDataBaseObject {
public:
    static constexpr DWORD kMinFileSize = (kText ? 8 : 6) + 4 * N;
    bool Read(CMemPack& pack, DWORD)
    {
        if (!(kText ? ReadIdNameText(pack) : ReadIdName(pack))) return false;
        ReadLongs(pack, m_values);
        return !pack.IsFailed();
    }
    LONG m_values[N] = {};
};

class CDataJob : public CDataTextWordRecord {};

class CDataSkill : public CDataBaseObject {
public:
    static constexpr DWORD kMinFileSize = 20;
    bool Read(CMemPack& pack, DWORD index);
    DWORD m_a = 0;
    DWORD m_b = 0;
    SHORT m_c = 0;
    SHORT m_d = 0;
    SHORT m_e = 0;
    SHORT m_f = 0;
};

class CDataTown : public CDataLongsRecord<false, 3> {};

class CDataEquipment : public CDataBaseObject {
public:
    static constexpr DWORD kMinFileSize = 30;
    bool Read(CMemPack& pack, DWORD index);
    WORD m_wKind = 0;
    LONG m_values[5] = {};
};

class CDataTradeGoods : public CDataTextWordRecord {};

class CDataCannon : public CDataLongsRecord<true, 10> {};

class CDataExtraArmor : public CDataBaseObject {
public:
    static constexpr DWORD kMinFileSize = 16;
    bool Read(CMemPack& pack, DWORD index);
    SHORT m_a = 0;
    SHORT m_b = 0;
    LONG m_c = 0;
};

class CDataSpecialEquip : public CDataLongsRecord<true, 3> {};
class CDataSail : public CDataLongsRecord<true, 4> {};
class CDataFigureHead : public CDataLongsRecord<true, 5> {};

// The file holds L1 … L7; the record keeps them as L5, L6, L7, L1, L2, L3, L4.
class CDataShipKind : public CDataBaseObject {
public:
    static constexpr DWORD kMinFileSize = 60;
    bool Read(CMemPack& pack, DWORD index);
    LONG m_values[7] = {};
    float m_factors[6] = {};
};

class CDataDiscovery : public CDataBaseObject {
public:
    static constexpr DWORD kMinFileSize = 22;
    bool Read(CMemPack& pack, DWORD index);
    DWORD m_a = 0;
    DWORD m_b = 0;
    LONG m_c = 0;
    LONG m_d = 0;
    DWORD m_e = 0;
};

class CDataDrink : public CDataBaseObject {
public:
    static constexpr DWORD kMinFileSize = 10;
    bool Read(CMemPack& pack, DWORD index);
    DWORD m_dwValue = 0;
};

// id, name, WORD a, WORD b, SHORT n, then n 16-bit codes (none for n <= 0).
class CDataEmotion : public CDataBaseObject {
public:
    static constexpr DWORD kMinFileSize = 12;
    bool Read(CMemPack& pack, DWORD index);
    CString m_strCodes;
    WORD m_a = 0;
    WORD m_b = 0;
};

class CDataFieldObject : public CDataBaseObject {
public:
    static constexpr DWORD kMinFileSize = 8;
    bool Read(CMemPack& pack, DWORD index);
    LONG m_lValue = 0;
};

class CDataWorldMap : public CDataLongsRecord<false, 8> {};

// A diary entry has no id or name in the file: the entries of the table get
// the ids 1, 2, 3 … in file order.
class CDataDiary : public CDataBaseObject {
public:
    static constexpr DWORD kMinFileSize = 16;
    bool Read(CMemPack& pack, DWORD index);

    // A message id of the second format-message map.
    DWORD GetTextId() const { return m_dwTextId; }
    DWORD GetB() const { return m_b; }
    WORD GetC() const { return m_c; }
    BYTE GetD() const { return m_d; }
    BYTE GetE() const { return m_e; }
    BYTE GetF() const { return m_f; }
    BYTE GetG() const { return m_g; }
    // The icon number the diary window draws.
    WORD GetH() const { return m_h; }

    DWORD m_dwTextId = 0;
    DWORD m_b = 0;
    WORD m_c = 0;
    BYTE m_d = 0;
    BYTE m_e = 0;
    BYTE m_f = 0;
    BYTE m_g = 0;
    WORD m_h = 0;
};

// id, WORD a, WORD b, LONG c; no name. a is the sheath kind (read signed by
// its users), c the display id of the held weapon.
class CDataEquipWeapon : public CDataBaseObject {
public:
    static constexpr DWORD kMinFileSize = 12;
    bool Read(CMemPack& pack, DWORD index);
    WORD m_a = 0;
    WORD m_b = 0;
    LONG m_c = 0;
};

// A map-table record: id, WORD a, WORD b, SHORT x, y, w, h; no name.
class CDataMap : public CDataBaseObject {
public:
    static constexpr DWORD kMinFileSize = 16;
    bool Read(CMemPack& pack, DWORD index);
    WORD m_a = 0;
    WORD m_b = 0;
    LONG m_left = 0;
    LONG m_top = 0;
    LONG m_right = 0;
    LONG m_bottom = 0;
};

// A command of data file 7: id, name, DWORD a, DWORD b, then a narrow text
// given as a DWORD byte count and the bytes.
class CDataCommand : public CDataBaseObject {
public:
    static constexpr DWORD kMinFileSize = 18;
    bool Read(CMemPack& pack, DWORD index);
    // The command's category (its button group follows from it) and the
    // number n of its button images 3n + 1 to 3n + 3 (-1: image 1).
    int GetCategory() const { return int(m_a); }
    int GetImageNumber() const { return int(m_b); }
    DWORD m_a = 0;
    DWORD m_b = 0;
    CStringA m_strCommand;
};
