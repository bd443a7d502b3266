// Notification objects of the sea battle notices (category 106) and the
// plain answer record of the sea battle requests (category 13). Positions
// are world vectors (server units x 10, y 0, w 1); a coordinate the server
// sends as none (0xFFFFFF) becomes -10.
#pragma once

#include "d3d9/d3dx9.h"
#include "mfc/collections.h"
#include "net/protocol/notify_base.h"

// The answer to a sea battle request: serial and result.
struct SSeaBattleReply {
    SHORT m_nSerial = 0;
    SHORT m_nResult = 0;
};

// One of a ship's seven equipment slots. The item id is that of a cannon
// (kind 7) of the wire's item index, or 0 when the index is 0 (then the byte
// is not stored either).
struct SBFEquipSlot {
    LONG m_nValue = 0;
    LONG m_nItemID = 0;
    BYTE m_byValue = 0;
};

enum : int {
    BF_EQUIP_SLOTS = 7,
    // Entries a battle field description holds.
    BF_MAX_ENTRIES = 30,
};

// The battle field (106/1).
class CBFInfoNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFInfoNotifyObj)
public:
    struct SEntry {
        LONG m_nID = 0;
        LONG m_nGroup = 0;  // 0..15
    };

    LONG GetID() const { return m_nID; }
    LONG GetByteValue() const { return m_nByteValue; }
    float GetScaledValue1() const { return m_fScaled1; }
    float GetScaledValue2() const { return m_fScaled2; }
    LONG GetCount() const { return m_nCount; }
    void GetPosition(D3DXVECTOR4* out) const { *out = m_vPosition; }
    LONG GetValue(int index) const { return index == 0 || index == 1 ? m_nValue[index] : 0; }
    const SEntry& GetEntry(int index) const { return m_entries[index]; }
    // The group of the first entry with that id; -1 when none has it.
    LONG GetGroup(LONG id) const;

    LONG m_nID = 0;
    LONG m_nByteValue = 0;
    float m_fScaled1 = 0.0f;
    float m_fScaled2 = 0.0f;
    LONG m_nCount = 0;
    D3DXVECTOR4 m_vPosition{0.0f, 0.0f, 0.0f, 1.0f};
    LONG m_nValue[2] = {0, 0};
    SEntry m_entries[BF_MAX_ENTRIES];
};

// One ship's detail (106/2 and 106/8).
class CBFCharaDetailNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFCharaDetailNotifyObj)
public:
    struct SGroup {
        LONG m_nValue1 = 0;  // present when bit 7 of the flag byte is set
        LONG m_nValue2 = 0;  // present when bit 6 is set
        WORD m_wValue1 = 0;
        WORD m_wValue2 = 0;
        BYTE m_byValue1 = 0;
        BYTE m_byValue2 = 0;
        BYTE m_byValue3 = 0;
        BYTE m_byFlags = 0;  // bits 0..5 of the flag byte
    };

    LONG GetValueA() const { return m_nValueA; }
    LONG GetValueB() const { return m_nValueB; }
    LONG GetValueC() const { return m_nValueC; }
    LONG GetValueD() const { return m_nValueD; }
    LONG GetValueE() const { return m_nValueE; }
    WORD GetValueF() const { return m_wValueF; }
    const SBFEquipSlot& GetSlot(int index) const { return m_slots[index]; }
    const SGroup& GetGroup(int index) const { return m_groups[index]; }

    LONG m_nValueA = 0;
    LONG m_nValueB = 0;
    LONG m_nValueC = 0;  // a byte
    LONG m_nUnused = 0;  // never filled by the sea battle messages
    LONG m_nValueD = 0;
    LONG m_nValueE = 0;  // 7 bits
    WORD m_wValueF = 0;
    SBFEquipSlot m_slots[BF_EQUIP_SLOTS];
    SGroup m_groups[2];
};

// Three values (106/4 fills the first two).
class CBFCharaNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFCharaNotifyObj)
public:
    LONG m_nValue[3] = {0, 0, 0};
};

// A detection mark (106/3): a place, a name and the pairs the server lists.
class CBFDerectionNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFDerectionNotifyObj)
public:
    struct SType {
        LONG m_nA = 0;
        LONG m_nB = 0;
    };
    ~CBFDerectionNotifyObj() override = default;

    void GetPosition(D3DXVECTOR4* out) const { *out = m_vPosition; }
    const CString& GetName() const { return m_strName; }
    CList<SType, const SType&>& GetList() { return m_list; }

    LONG m_nByteValue = 0;
    D3DXVECTOR4 m_vPosition{0.0f, 0.0f, 0.0f, 1.0f};
    CString m_strName;
    CList<SType, const SType&> m_list{10};
};

// An attack (106/5). F and G are split into their bit fields.
class CBFAttackDataNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFAttackDataNotifyObj)
public:
    LONG GetA() const { return m_nA; }
    LONG GetB() const { return m_nB; }
    BYTE GetC() const { return m_byC; }
    BYTE GetD() const { return m_byD; }
    BYTE GetE() const { return m_byE; }
    LONG GetFHigh() const { return m_nFHigh; }
    LONG GetFLow() const { return m_nFLow; }
    LONG GetGBit14() const { return m_nGBit14; }
    BYTE GetGBits0to3() const { return m_byGBits0to3; }
    LONG GetGBits4to7() const { return m_nGBits4to7; }
    LONG GetGBits8to11() const { return m_nGBits8to11; }
    LONG GetGBit12() const { return m_nGBit12; }
    LONG GetGBit13() const { return m_nGBit13; }
    // C less what D and E take from it, never below 0.
    LONG GetRemaining() const;

    void SetA(LONG v) { m_nA = v; }
    void SetB(LONG v) { m_nB = v; }
    void SetC(BYTE v) { m_byC = v; }
    void SetD(BYTE v) { m_byD = v; }
    void SetE(BYTE v) { m_byE = v; }
    void SetFHigh(LONG v) { m_nFHigh = v; }
    void SetFLow(LONG v) { m_nFLow = v; }
    void SetGBit14(LONG v) { m_nGBit14 = v; }
    void SetGBits0to3(BYTE v) { m_byGBits0to3 = v; }
    void SetGBits4to7(LONG v) { m_nGBits4to7 = v; }
    void SetGBits8to11(LONG v) { m_nGBits8to11 = v; }
    void SetGBit12(LONG v) { m_nGBit12 = v; }
    void SetGBit13(LONG v) { m_nGBit13 = v; }

    LONG m_nA = 0;
    LONG m_nB = 0;
    BYTE m_byC = 0;
    BYTE m_byD = 0;
    BYTE m_byE = 0;
    LONG m_nFHigh = 0;
    LONG m_nFLow = 0;
    LONG m_nGBit14 = 0;
    BYTE m_byGBits0to3 = 0;
    LONG m_nGBits4to7 = 0;
    LONG m_nGBits8to11 = 0;
    LONG m_nGBit12 = 0;
    LONG m_nGBit13 = 0;
};

// Damage (106/6).
class CBFDamageDataNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFDamageDataNotifyObj)
public:
    LONG m_nID = 0;
    WORD m_wValue1 = 0;
    WORD m_wValue2 = 0;
    BYTE m_byValue = 0;
};

// A shot's result (106/12).
class CBFShootResultNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFShootResultNotifyObj)
public:
    LONG m_nID1 = 0;
    LONG m_nID2 = 0;
    WORD m_wValue1 = 0;
    WORD m_wValue2 = 0;
};

// Two ships running into each other (106/9).
class CBFCrashNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFCrashNotifyObj)
public:
    struct SShip {
        LONG m_nID = 0;
        WORD m_wValue = 0;
    };
    SShip m_ship[2];
};

// Close combat begins (106/13).
class CBFCombatStartNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFCombatStartNotifyObj)
public:
    LONG m_nValue = 0;  // a signed byte
    LONG m_nID1 = 0;
    LONG m_nID2 = 0;
};

// A close combat round (106/14).
class CBFCombatNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFCombatNotifyObj)
public:
    LONG m_nID = 0;
    WORD m_wValue1 = 0;
    BYTE m_byValue1 = 0;
    BYTE m_byValue2 = 0;
    LONG m_nValue = 0;
    WORD m_wValue2 = 0;
    BYTE m_byValue3 = 0;
    BYTE m_byValue4 = 0;
};

// A special attack and its targets (106/15 to 18).
class CBFMagicNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFMagicNotifyObj)
public:
    struct STarget {
        LONG m_nID = 0;
        WORD m_wValue1 = 0;
        WORD m_wValue2 = 0;
    };
    ~CBFMagicNotifyObj() override = default;
    CArray<STarget, const STarget&>& GetTargets() { return m_arrTarget; }

    LONG m_nID = 0;
    WORD m_wValue = 0;
    BYTE m_byValue = 0;
    CArray<STarget, const STarget&> m_arrTarget;
};

// One mine (106/19, 106/20 and the mines of 106/25).
class CBFMineNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFMineNotifyObj)
public:
    CBFMineNotifyObj() = default;
    CBFMineNotifyObj(const CBFMineNotifyObj& other) : CObject() { *this = other; }
    CBFMineNotifyObj& operator=(const CBFMineNotifyObj& other);
    void GetPosition(D3DXVECTOR4* out) const { *out = m_vPosition; }

    LONG m_nID = 0;
    LONG m_nValue = 0;  // signed 16-bit
    LONG m_nByteValue = 0;
    LONG m_bHighFlag = 0;  // the flag byte's high nibble is not 0
    LONG m_bLowFlag = 0;   // its low nibble is not 0
    LONG m_nByteValue2 = 0;
    D3DXVECTOR4 m_vPosition{0.0f, 0.0f, 0.0f, 0.0f};
};

// A mine going off (106/21).
class CBFMineExplodeNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFMineExplodeNotifyObj)
public:
    void GetPosition(D3DXVECTOR4* out) const { *out = m_vPosition; }
    LONG m_nID = 0;
    LONG m_nValue = 0;  // signed 16-bit
    D3DXVECTOR4 m_vPosition{0.0f, 0.0f, 0.0f, 0.0f};
};

// Damage of a mine (106/22).
class CBFMineDamageNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFMineDamageNotifyObj)
public:
    LONG m_nID = 0;
    LONG m_nValue = 0;   // bits 0..14 of the wire's first 16-bit value
    LONG m_bFlag = 0;    // its bit 15
    LONG m_nValue2 = 0;  // signed 16-bit
    LONG m_nValue3 = 0;  // signed 16-bit
};

// A ship defeated (106/23).
class CBFDefeatShipNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFDefeatShipNotifyObj)
public:
    LONG m_bFlag1 = 0;  // bit 0 of the flag byte
    LONG m_bFlag2 = 0;  // bit 1
    LONG m_nID1 = 0;
    LONG m_nID2 = 0;
};

// A ship joining the battle (106/24).
class CBFNewShipNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFNewShipNotifyObj)
public:
    LONG m_nID = 0;
    LONG m_nValue = 0;
    LONG m_nWord[6] = {0, 0, 0, 0, 0, 0};  // 16-bit values in wire order
    LONG m_nByteValue = 0;
};

// Changed parameters of one ship: five 10-bit fields, -1 for a field above
// 1000.
class CBFChangeParam {
public:
    LONG m_nID = 0;
    SHORT m_nValue[5] = {0, 0, 0, 0, 0};
};

// Parameter changes (106/10).
class CBFChangeParamNotify : public CObject {
    DECLARE_DYNAMIC(CBFChangeParamNotify)
public:
    ~CBFChangeParamNotify() override = default;
    CList<CBFChangeParam, const CBFChangeParam&>& GetList() { return m_list; }
    CList<CBFChangeParam, const CBFChangeParam&> m_list{10};
};

// The state of a running battle for a reconnecting player (106/25).
class CBFReconnectionNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFReconnectionNotifyObj)
public:
    struct SEntry {
        LONG m_nID = 0;
        WORD m_wValue[5] = {0, 0, 0, 0, 0};
        LONG m_nGroup = 0;  // 0..15
        LONG m_nValue = 0;
    };
    ~CBFReconnectionNotifyObj() override = default;

    void GetPosition(D3DXVECTOR4* out) const { *out = m_vPosition; }
    LONG GetValue(int index) const { return index == 0 || index == 1 ? m_nValue[index] : 0; }
    // The group of the first entry with that id; -1 when none has it.
    LONG GetGroup(LONG id) const;
    CList<CBFMineNotifyObj, const CBFMineNotifyObj&>& GetMines() { return m_listMine; }

    LONG m_nID = 0;
    D3DXVECTOR4 m_vPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float m_fScaled1 = 0.0f;
    float m_fScaled2 = 0.0f;
    LONG m_nCount = 0;
    LONG m_nValue[2] = {0, 0};
    SEntry m_entries[BF_MAX_ENTRIES];
    LONG m_nByteValue = 0;
    WORD m_wValue = 0;
    SBFEquipSlot m_slots[BF_EQUIP_SLOTS];
    CList<CBFMineNotifyObj, const CBFMineNotifyObj&> m_listMine{10};
};

// Reinforcements arriving (106/26): one text.
class CBFReinforceNotifyObj : public CObject {
    DECLARE_DYNAMIC(CBFReinforceNotifyObj)
public:
    ~CBFReinforceNotifyObj() override = default;
    const CString& GetText() const { return m_strText; }
    CString m_strText;
};
