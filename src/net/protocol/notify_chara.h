// Notification objects of the character messages: the notices about the
// characters and ships around the player (category 101) and the answers to
// the character requests (category 10). Members are public and read
// directly; accessors exist where they compute something. Positions and
// directions are world vectors: a position has y 0 and w 1, a direction
// y 0 and w 0.
#pragma once

#include <memory>

#include "d3d9/d3dx9.h"
#include "mfc/collections.h"
#include "net/protocol/charaappearance.h"
#include "net/protocol/notify_base.h"

// ---- Character notices ----------------------------------------------------

// The character a notice is about; 0 when the message names none (then the
// notice is about the player's own character).
class CCharaNotifyBaseObj : public CObject {
    // Gives the class a run-time class of its own, so that a consumer handed a notification object
    // can ask IsKindOf before casting. Each class below needs its matching IMPLEMENT_DYNAMIC line
    // with the same base.
    DECLARE_DYNAMIC(CCharaNotifyBaseObj)
public:
    ~CCharaNotifyBaseObj() override = default;
    LONG GetCharaID() const { return m_nCharaID; }

    LONG m_nCharaID = 0;
};

// A character's action, placement and appearance as others see it.
class CCharaActionNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CCharaActionNotifyObj)
public:
    ~CCharaActionNotifyObj() override = default;

    // Fills the caller's vector without testing the pointer, so out must point to one.
    void GetPosition(D3DXVECTOR4* out) const { *out = m_vPosition; }
    void GetDirection(D3DXVECTOR4* out) const { *out = m_vDirection; }
    // Entry i (0..2): the low 12 bits of the wire word in the low half, its
    // top 4 bits in the high half.
    DWORD GetPart(int i) const { return i >= 0 && i < 3 ? m_dwParts[i] : 0; }
    // Splits a wire word into a part entry.
    static DWORD SplitPart(WORD word) { return DWORD(word & 0x0FFF) | (DWORD(word >> 12) << 16); }

    // With w 1 a 4x4 transform also translates the position; the w 0 of the direction below keeps
    // it from being shifted.
    D3DXVECTOR4 m_vPosition{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 m_vDirection{0.0f, 0.0f, 0.0f, 0.0f};
    LONG m_nAction = 0;
    DWORD m_dwReserved = 0;
    BYTE m_byAttr1 = 0;
    BYTE m_byAttr2 = 0;
    DWORD m_dwValue1 = 0;
    LONG m_nSubAction = 0;
    BYTE m_byAttr3 = 0;
    BYTE m_byAttr4 = 0;
    DWORD m_dwAttr5 = 0;
    WORD m_wValue2 = 0;
    BYTE m_byFlagA = 0;
    float m_fSpeed = 0.0f;
    DWORD m_dwFlagB = 0;
    CString m_strName;
    // Entries are kept in the form SplitPart makes, not as wire words: 0x3123 becomes 0x00030123,
    // with 0x123 in the low half and 3 in the high half. Storing a raw word here would leave its
    // top 4 bits in the low half, where users of GetPart do not expect them.
    DWORD m_dwParts[3] = {0, 0, 0};
};

// A ship's move with its announced path.
class CShipNotifyObj : public CCharaActionNotifyObj {
    DECLARE_DYNAMIC(CShipNotifyObj)
public:
    ~CShipNotifyObj() override = default;

    // An index outside 0..2 yields point 0, while GetPathAngle yields 0.0 for the same index, so
    // the two results belong together only for a valid index.
    void GetPathPoint(int i, D3DXVECTOR4* out) const { *out = m_vPath[i >= 0 && i < 3 ? i : 0]; }
    float GetPathAngle(int i) const { return i >= 0 && i < 3 ? m_fPathAngle[i] : 0.0f; }
    // The low byte of m_dwExtra holds two fields, seven bits here and the eighth in GetExtraHigh.
    // For 0xC5 this gives 0x45 (69) and the other gives 1; bits above the eighth are ignored by
    // both.
    DWORD GetExtraLow() const { return m_dwExtra & 0x7F; }
    DWORD GetExtraHigh() const { return (m_dwExtra >> 7) & 1; }

    D3DXVECTOR4 m_vPath[3] = {};
    float m_fPathAngle[3] = {0.0f, 0.0f, 0.0f};
    DWORD m_dwMoveKind = 0;
    float m_fDuration = 0.0f;
    DWORD m_dwFieldC = 0;
    DWORD m_dwFieldD = 0;
    DWORD m_dwFieldE = 0;
    DWORD m_dwExtra = 0;
    DWORD m_dwExtraPresent = 0;
};

// A character's base information.
class CCharaBaseInfoNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CCharaBaseInfoNotifyObj)
public:
    ~CCharaBaseInfoNotifyObj() override = default;

    DWORD m_dwValue = 0;
    CString m_strName;
    BYTE m_byCodeHigh = 0;
    BYTE m_byCodeLow = 0;
    WORD m_wNumber = 0;
    BYTE m_byKind = 0;
};

// A character's status. Gauges and counters are numbered from 1 in the
// messages and indexed from 0 here.
class CCharaStatusNotifyObj : public CCharaBaseInfoNotifyObj {
    DECLARE_DYNAMIC(CCharaStatusNotifyObj)
public:
    ~CCharaStatusNotifyObj() override = default;

    // Takes bits 12 to 14 as a number from 0 to 7: 0x5000 gives 5, and 0xF123 gives 7 because bit
    // 15 is masked off.
    DWORD GetPackedStateBits() const { return (m_dwPackedState >> 12) & 7; }
    // Splits the low byte the same way as the accessors of CShipNotifyObj, but from this class's
    // own m_dwExtra; the two classes share only CCharaNotifyBaseObj, so the accessors cannot be
    // called through a common base.
    DWORD GetExtraLow() const { return m_dwExtra & 0x7F; }
    DWORD GetExtraHigh() const { return (m_dwExtra >> 7) & 1; }

    DWORD m_dwChangeMask = 0;
    DWORD m_dwStatus2 = 0;
    DWORD m_dwStatus3 = 0;
    SHORT m_nGauge5 = 0;
    SHORT m_nGauge6 = 0;
    DWORD m_dwStatus1 = 0;
    // Holds gauges 1 to 4, so gauge 3 of a message is m_nGauge[2]. Gauges 5 and 6 are the separate
    // members above, and a loop over this array does not reach them.
    SHORT m_nGauge[4] = {0, 0, 0, 0};
    // Holds counters 1 to 6, so counter 6 is m_wCounter[5]; counter 7 is kept apart in
    // m_wCounter7.
    WORD m_wCounter[6] = {0, 0, 0, 0, 0, 0};
    D3DXVECTOR4 m_vDirection1{0.0f, 0.0f, 0.0f, 0.0f};
    BYTE m_byState1 = 0;
    D3DXVECTOR4 m_vDirection2{0.0f, 0.0f, 0.0f, 0.0f};
    BYTE m_byState2 = 0;
    BYTE m_byState3 = 0;
    DWORD m_dwPackedState = 0;
    WORD m_wCounter7 = 0;
    BYTE m_byState4 = 0;
    DWORD m_dwValue4 = 0;
    LONG m_nValue5 = 0;
    BYTE m_byFlagsLow = 0;
    DWORD m_dwFlag6 = 0;
    DWORD m_dwFlag7 = 0;
    DWORD m_dwValue6 = 0;
    DWORD m_dwFieldC = 0;
    DWORD m_dwFieldD = 0;
    DWORD m_dwFieldE = 0;
    DWORD m_dwExtra = 0;
    DWORD m_dwValue7 = 0;
    DWORD m_dwValue8 = 0;
    DWORD m_dwValue9 = 0;
};

// A character's outline for the information window: a character's look
// (kind 0), a ship (kind 1) or a place (kind 2). Only the character id of
// the base is filled.
class CCharaOutlineNotifyObj : public CCharaBaseInfoNotifyObj {
    DECLARE_DYNAMIC(CCharaOutlineNotifyObj)
public:
    ~CCharaOutlineNotifyObj() override = default;

    // Decides which of the members below mean something. They are separate members and not a
    // union, so those of the other two kinds simply keep their defaults; test the kind before
    // reading them, since a default looks like a real value. The default 0 is itself a valid kind,
    // so it does not mark an unfilled object.
    BYTE m_byOutlineKind = 0;
    SCharaAppearance m_appearance;
    SLookEntry m_parts[6];
    BYTE m_byShip[8] = {};
    LONG m_nItemID1 = 0;
    LONG m_nItemID2 = 0;
    WORD m_wShipValue = 0;
    BYTE m_byPlaceKind = 0;
    LONG m_nPlaceValue = 0;
    float m_fX2 = 0.0f;
    float m_fZ2 = 0.0f;
    D3DXVECTOR4 m_vPlacePosition{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 m_vPlaceDirection{0.0f, 0.0f, 0.0f, 0.0f};
};

class CCharaCommandExecNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CCharaCommandExecNotifyObj)
public:
    ~CCharaCommandExecNotifyObj() override = default;
    BYTE m_byValue = 0;
};

class CCharaTroubleNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CCharaTroubleNotifyObj)
public:
    ~CCharaTroubleNotifyObj() override = default;
    DWORD m_dwValue = 0;
};

class CCharaShipTroubleNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CCharaShipTroubleNotifyObj)
public:
    ~CCharaShipTroubleNotifyObj() override = default;
    BYTE m_byValue = 0;
};

class CCharaConditionNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CCharaConditionNotifyObj)
public:
    ~CCharaConditionNotifyObj() override = default;
    DWORD m_dwValue = 0;
    WORD m_wCondition = 0;
};

class CCharaUserStateNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CCharaUserStateNotifyObj)
public:
    ~CCharaUserStateNotifyObj() override = default;
    BYTE m_byState = 0;
};

class CCharaAppealNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CCharaAppealNotifyObj)
public:
    ~CCharaAppealNotifyObj() override = default;
    BYTE m_byAppeal = 0;
};

class CCharaAppealCommentNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CCharaAppealCommentNotifyObj)
public:
    ~CCharaAppealCommentNotifyObj() override = default;
    CString m_strComment;
};

class CShipSailrateNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CShipSailrateNotifyObj)
public:
    ~CShipSailrateNotifyObj() override = default;
    BYTE m_bySailRate = 0;
};

class CCreatureNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CCreatureNotifyObj)
public:
    ~CCreatureNotifyObj() override = default;
    DWORD m_dwCreature = 0;
};

class CCharaBlackoutNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CCharaBlackoutNotifyObj)
public:
    ~CCharaBlackoutNotifyObj() override = default;
    DWORD m_dwValue1 = 0;
    DWORD m_dwValue2 = 0;
};

class CObservationNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CObservationNotifyObj)
public:
    ~CObservationNotifyObj() override = default;
    void GetPosition(D3DXVECTOR4* out) const { *out = m_vPosition; }
    DWORD m_dwTarget = 0;
    D3DXVECTOR4 m_vPosition{0.0f, 0.0f, 0.0f, 1.0f};
};

// Carries the same state and two names as CCharaNotifyTraceObj, but takes its character id from
// the base, where GetCharaID() finds it.
class CShipFollowNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CShipFollowNotifyObj)
public:
    ~CShipFollowNotifyObj() override = default;
    LONG m_nState = 0;
    CString m_strName1;
    CString m_strName2;
};

class CSkillUseNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CSkillUseNotifyObj)
public:
    struct SEntry {
        WORD wLow = 0;
        WORD wHigh = 0;
    };
    ~CSkillUseNotifyObj() override = default;
    WORD m_wSkill = 0;
    // Three fixed places without a count: one that the message did not fill stays at 0 in both
    // halves, and that is the only sign of it.
    SEntry m_entries[3];
    DWORD m_dwTarget = 0;
};

// An action notice with its parameter bytes.
class CCharaAffairNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CCharaAffairNotifyObj)
public:
    enum { PARAM_SIZE = 64 };
    ~CCharaAffairNotifyObj() override = default;
    WORD m_wAffairCode = 0;
    // No length is kept with these bytes, so a zero that was sent and a place that was never
    // filled look alike. At most PARAM_SIZE bytes fit, and the code that fills them has to keep to
    // that.
    BYTE m_byParams[PARAM_SIZE] = {};
};

class CCharaStrAffairNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CCharaStrAffairNotifyObj)
public:
    enum { PARAM_SIZE = 64 };
    ~CCharaStrAffairNotifyObj() override = default;
    DWORD m_dwParamLength = 0;
    WORD m_wAffairCode = 0;
    BYTE m_byParams[PARAM_SIZE] = {};
    CString m_strText;
};

// An offer at the player's own bazaar, kept as one 204-byte record.
class CCharaBazaarNotifyObj : public CCharaNotifyBaseObj {
    DECLARE_DYNAMIC(CCharaBazaarNotifyObj)
public:
    enum { MAX_ENTRIES = 8, TITLE_LENGTH = 64 };
    struct SEntry {
        DWORD dwItem;
        DWORD dwAmount;
    };
    // Plain numbers and characters without pointers, which is what lets CopyOut and CopyIn move it
    // with memcpy. With 2-byte WCHARs the size is 3 * 4 + 64 * 2 + 8 * 8 = 12 + 128 + 64 = 204;
    // changing a bound or a member breaks the assertion below and the buffers of the callers.
    struct SRecord {
        DWORD dwValue1;
        DWORD dwValue2;
        DWORD dwCount;
        WCHAR szTitle[TITLE_LENGTH];
        SEntry entries[MAX_ENTRIES];
    };
    static_assert(sizeof(SRecord) == 204, "the bazaar record is copied as 204 bytes");

    ~CCharaBazaarNotifyObj() override = default;
    // Copy the record out to, or in from, a caller's 204 bytes; 204.
    int CopyOut(void* out) const;
    // Replaces the whole record, including the entry places beyond dwCount. The character id
    // belongs to the base and not to the record, so neither copy function carries it.
    int CopyIn(const void* in);

    // SRecord has no member initialisers of its own, so these empty braces are what zeroes the
    // count, the title and the entries.
    SRecord m_record = {};
};

// A server text, optionally spoken by a character.
class CServerMessageNotifyObj : public CObject {
    DECLARE_DYNAMIC(CServerMessageNotifyObj)
public:
    ~CServerMessageNotifyObj() override = default;
    LONG m_nCharaID = 0;
    // -1: none.
    LONG m_nOption = -1;
    CString m_strName;
    CString m_strText;
};

// Derives from CObject directly, so its character id is this class's own DWORD and cannot be read
// through CCharaNotifyBaseObj::GetCharaID().
class CCharaNotifyTraceObj : public CObject {
    DECLARE_DYNAMIC(CCharaNotifyTraceObj)
public:
    ~CCharaNotifyTraceObj() override = default;
    DWORD m_dwCharaID = 0;
    LONG m_nState = 0;
    CString m_strName1;
    CString m_strName2;
};

class CCharaCompanyNotifyObj : public CObject {
    DECLARE_DYNAMIC(CCharaCompanyNotifyObj)
public:
    ~CCharaCompanyNotifyObj() override = default;
    DWORD m_dwValue = 0;
    CString m_strCompanyName;
};

class CNPCEmotionNotifyObj : public CObject {
    DECLARE_DYNAMIC(CNPCEmotionNotifyObj)
public:
    ~CNPCEmotionNotifyObj() override = default;
    DWORD m_dwCharaID = 0;
    LONG m_nEmotion = 0;
};

class CFishingDataNotifyObj : public CObject {
    DECLARE_DYNAMIC(CFishingDataNotifyObj)
public:
    ~CFishingDataNotifyObj() override = default;
    // Turns the byte into a plain yes or no: a value such as 2 also counts as set, so do not
    // compare m_byFlag itself with 1.
    BOOL HasFlag() const { return m_byFlag != 0; }
    DWORD m_dwCharaID = 0;
    DWORD m_dwValue = 0;
    BYTE m_byCount1 = 0;
    BYTE m_byCount2 = 0;
    BYTE m_byFlag = 0;
};

class CNotifyItemDB : public CObject {
    DECLARE_DYNAMIC(CNotifyItemDB)
public:
    ~CNotifyItemDB() override = default;
    // Starts at 1, unlike the two values after it, so an object that nobody filled is not all
    // zeros.
    DWORD m_dwValue1 = 1;
    DWORD m_dwValue2 = 0;
    DWORD m_dwValue3 = 0;
};

class CLogoutNotifyObj : public CObject {
    DECLARE_DYNAMIC(CLogoutNotifyObj)
public:
    ~CLogoutNotifyObj() override = default;
    DWORD m_dwCharaID = 0;
};

class CSkillAttentionNotifyObj : public CObject {
    DECLARE_DYNAMIC(CSkillAttentionNotifyObj)
public:
    ~CSkillAttentionNotifyObj() override = default;
    CArray<WORD, WORD> m_arrValues;
};

// The ids of the characters that left the view.
class CCharaOutsightNotifyObj : public CList<DWORD, DWORD> {
    DECLARE_DYNAMIC(CCharaOutsightNotifyObj)
public:
    // The 10 is the number of nodes allocated at a time and not a limit on the ids. The object is
    // itself the list, so a consumer walks it directly with GetHeadPosition and GetNext.
    CCharaOutsightNotifyObj() : CList<DWORD, DWORD>(10) {}
    ~CCharaOutsightNotifyObj() override = default;
};

class CFortuneNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CFortuneNotifyObj)
public:
    ~CFortuneNotifyObj() override = default;
    LONG m_nFortune = 0;
    LONG m_nValue = 0;
};

// A battle between other players within sight.
class CNotifyOtherBattle : public CObject {
    DECLARE_DYNAMIC(CNotifyOtherBattle)
public:
    ~CNotifyOtherBattle() override = default;
    // Only 1 selects the second side; 0 and every other number select the first. The result refers
    // to the object's own array, so it must be copied if it is needed after the notification.
    const CArray<DWORD, DWORD>& GetSide(int side) const { return m_arrSide[side == 1 ? 1 : 0]; }

    DWORD m_dwBattleID = 0;
    CArray<DWORD, DWORD> m_arrSide[2];
    DWORD m_dwValue = 0;
    D3DXVECTOR4 m_vPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float m_fX2 = 0.0f;
    float m_fZ2 = 0.0f;
};

// ---- Character requests' answers ------------------------------------------

// One playable character of the account.
struct CGameCharacterInfo {
    DWORD dwCharaID = 0;
    DWORD dwValue1 = 0;
    CString strName;
    BYTE byAttr1 = 0;
    BYTE byAttr2 = 0;
    BYTE byAttr3 = 0;
    DWORD dwValue2 = 0;
    SCharaAppearance appearance;
    SLookEntry parts[6];
};

class CGameCharacterNotifyObj : public CObject {
    DECLARE_DYNAMIC(CGameCharacterNotifyObj)
public:
    ~CGameCharacterNotifyObj() override = default;
    DWORD m_dwValue = 0;
    // Leaving out the second template argument makes the array take its elements by const
    // reference, which spares a copy of the string and the appearance in each call.
    CArray<CGameCharacterInfo> m_arrChara;
};

// The character making data: a block the object owns.
class CGameCharacterMakingNotifyObj : public CObject {
    DECLARE_DYNAMIC(CGameCharacterMakingNotifyObj)
public:
    ~CGameCharacterMakingNotifyObj() override = default;
    // Null until SetData stores at least one byte. The pointer stays valid until the next SetData
    // or the end of the object, whichever comes first.
    const BYTE* GetData() const { return m_pData.get(); }
    void SetData(const BYTE* data, DWORD size);

    // Has to agree with the block in m_pData, so change the two together through SetData rather
    // than by writing to these public members.
    DWORD m_dwDataSize = 0;
    // The array form matches the new BYTE[] in SetData and frees with delete[]. Holding it also
    // means the class gets no implicit copy, so two objects cannot end up owning one block.
    std::unique_ptr<BYTE[]> m_pData;
};

// The loaded character's server-kept options and values.
class CLoadNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CLoadNotifyObj)
public:
    enum { CHAT_COLOURS = 13, BLOCK_SIZE = 12, EXTRA_VALUES = 10 };
    ~CLoadNotifyObj() override = default;
    float GetOptionValue(int i) const;
    // Wraps instead of refusing a bad index: 13 reads byte 1. A negative index becomes a large
    // unsigned number first, so -1 is 4294967295 and reads byte 3, not the last byte.
    BYTE GetBlockByte(int i) const { return m_byBlock[unsigned(i) % BLOCK_SIZE]; }

    CArray<DWORD, DWORD> m_arrValues;
    DWORD m_dwOptionFlags = 0;
    DWORD m_dwSupply[4] = {0, 0, 0, 0};
    BYTE m_byOption = 0;
    DWORD m_dwChatColour[CHAT_COLOURS] = {};
    // Kept as the bit patterns of floats; read them through GetOptionValue, since using a word
    // directly gives the number of its bits and not the value.
    DWORD m_dwOptionValue[4] = {0, 0, 0, 0};
    BYTE m_byBlock[BLOCK_SIZE] = {};
    DWORD m_dwExtra[EXTRA_VALUES] = {};
};

class CCharaSkillNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CCharaSkillNotifyObj)
public:
    enum { MAX_ENTRIES = 200 };
    struct SEntry {
        LONG nSkill = 0;
        LONG nLevel = 0;
        DWORD dwValue1 = 0;
        DWORD dwValue2 = 0;
    };
    ~CCharaSkillNotifyObj() override = default;
    // Copies the result, the serial, the values and all 200 entries.
    void Copy(const CCharaSkillNotifyObj& other) { *this = other; }
    // An index outside 0..199 yields entry 0 and not an error, so a loop has to stop at m_nCount
    // by itself; the result never tells it that the end was passed.
    const SEntry& GetEntry(int i) const { return m_entries[i >= 0 && i < MAX_ENTRIES ? i : 0]; }

    SHORT m_nValueA = 0;
    SHORT m_nValueB = 0;
    LONG m_nCount = 0;
    // Stored inside the object, 200 entries of 16 bytes or 3200 bytes in all, so the plain
    // assignment behind Copy duplicates them without any allocation. A pointer here would make
    // that assignment share one block or fail to compile.
    SEntry m_entries[MAX_ENTRIES];
};

class CCharaItemNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CCharaItemNotifyObj)
public:
    struct SItem {
        DWORD dwValue[4] = {0, 0, 0, 0};
        // From here on the members are not in the order of their numbers: 5 is followed by 8, 7
        // and 6. Fill them by name, because a brace list or a block copy in numeric order would
        // swap dwValue6 and dwValue8.
        DWORD dwValue5 = 0;
        DWORD dwValue8 = 0;
        DWORD dwValue7 = 0;
        DWORD dwValue6 = 0;
    };
    class CItemList : public CList<SItem, const SItem&> {
    public:
        CItemList() : CList<SItem, const SItem&>(10) {}
    };
    ~CCharaItemNotifyObj() override = default;
    // Copies the result, the serial and the items in order.
    void Copy(const CCharaItemNotifyObj& other);
    // Changed and copied by position, so duplicates are kept; Copy empties it before it appends
    // the items of the other object.
    CItemList m_items;
};

class CQuickSlotNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CQuickSlotNotifyObj)
public:
    enum { SLOTS = 8 };
    struct CItem {
        DWORD dwID = 0;
        DWORD dwKind = 0;
        DWORD dwValue = 0;
    };
    class CItemArray : public CArray<CItem> {
    public:
        // Tells whether one item has both the id and the kind; an item with the right id but
        // another kind does not count. It looks at the items one by one, and an empty array gives
        // FALSE.
        BOOL Contains(DWORD id, DWORD kind) const;
        void CopyFrom(const CItemArray& other) { Copy(other); }
    };
    // Sizes the slot array to eight zeroed items at once, so indexes 0 to 7 can be assigned before
    // the answer has been read. m_list gets no such size: it starts empty and has to grow as items
    // are added.
    CQuickSlotNotifyObj() { m_slots.SetSize(SLOTS); }
    ~CQuickSlotNotifyObj() override = default;

    CItemArray m_slots;
    CItemArray m_list;
};

class CQuickSlotUseNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CQuickSlotUseNotifyObj)
public:
    enum { SLOTS = 8 };
    // A separate type from CQuickSlotNotifyObj::CItem, with eight values instead of three, so
    // items of the two classes cannot be assigned to each other.
    struct CItem {
        DWORD a = 0;
        DWORD kind = 0;
        DWORD b = 0;
        DWORD c = 0;
        DWORD d = 0;
        DWORD e = 0;
        DWORD f = 0;
        DWORD g = 0;
    };
    class CItemArray : public CArray<CItem> {};
    // As in CQuickSlotNotifyObj, the eight places exist from the start, so GetSize() is 8 even
    // when nothing was filled and does not tell how many were.
    CQuickSlotUseNotifyObj() { m_uses.SetSize(SLOTS); }
    ~CQuickSlotUseNotifyObj() override = default;

    WORD m_wValue1 = 0;
    WORD m_wValue2 = 0;
    CItemArray m_uses;
};

class CSailShipResultObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CSailShipResultObj)
public:
    ~CSailShipResultObj() override = default;
    LONG m_nValue = 0;
};

class CActionResultNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CActionResultNotifyObj)
public:
    ~CActionResultNotifyObj() override = default;
    DWORD m_dwValue = 0;
};

class CCharaDoActionNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CCharaDoActionNotifyObj)
public:
    struct SEntry {
        DWORD dwValue = 0;
        LONG nLevel = 0;
        DWORD dwThird = 0;
    };
    CCharaDoActionNotifyObj() = default;
    // Written by hand because the unique_ptr member rules out an implicit copy. The base is built
    // with its defaults first, and Copy then brings over the result and the serial along with the
    // rest.
    CCharaDoActionNotifyObj(const CCharaDoActionNotifyObj& other) : CResultNotifyObj() { Copy(other); }
    CCharaDoActionNotifyObj& operator=(const CCharaDoActionNotifyObj& other)
    {
        Copy(other);
        return *this;
    }
    ~CCharaDoActionNotifyObj() override = default;
    // Copies every member, the entries into a block of this object's own.
    void Copy(const CCharaDoActionNotifyObj& other);
    // Null when there are no entries; otherwise the block has m_dwCount of them. A later Copy into
    // this object frees the block, so a pointer taken earlier must not be used after it.
    const SEntry* GetEntries() const { return m_pEntries.get(); }

    // Starts at 2 and not at 0, so 0 in this member was put there by whoever filled the object.
    DWORD m_dwState = 2;
    DWORD m_dwCharaID = 0;
    DWORD m_dwCount = 0;
    std::unique_ptr<SEntry[]> m_pEntries;
};
