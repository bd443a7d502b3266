// Notification objects of the chat answers (category 11), the chat, dice,
// room and GM command notices (104) and the announcements (120).
#pragma once

#include "net/protocol/notify_base.h"

// A chat line or a chat answer.
class CChatNotifyObj : public CObject {
    DECLARE_DYNAMIC(CChatNotifyObj)
public:
    CChatNotifyObj() = default;
    ~CChatNotifyObj() override = default;

    // Chat kinds 0 to 6; 5 a chat room line, 6 a whisper.
    enum { KIND_PARTY = 3, KIND_ROOM = 5, KIND_WHISPER = 6 };
    // Flag bits: 15 a balloon over the speaker, 14 also a deferred notice.
    enum { FLAG_BALLOON = 0x8000, FLAG_NOTICE = 0x4000 };

    LONG GetResult() const { return m_nResult; }
    LONG GetKind() const { return m_nKind; }
    LONG GetFlags() const { return m_nFlags; }
    LONG GetValue2() const { return m_nValue2; }
    LONG GetRoomID() const { return m_nRoomID; }
    LONG GetCharaID() const { return m_nCharaID; }
    LONG GetEchoValue() const { return m_nEchoValue; }
    LONG GetEmotionID() const { return m_nEmotionID; }
    const CString& GetExtraName1() const { return m_strExtraName1; }
    const CString& GetExtraName2() const { return m_strExtraName2; }
    const CString& GetText() const { return m_strText; }
    const CString& GetName() const { return m_strName; }

    LONG m_nResult = 0;
    LONG m_nKind = 0;
    LONG m_nFlags = 0;
    LONG m_nValue2 = 0;
    LONG m_nRoomID = 0;
    LONG m_nCharaID = 0;
    LONG m_nEchoValue = 0;
    // The emotion id of a line, or a saved value of the request in answers.
    LONG m_nEmotionID = 0;
    CString m_strExtraName1;
    CString m_strExtraName2;
    CString m_strText;
    CString m_strName;
};

// A chat line observed between two other characters.
class CPeepChatNotifyObj : public CChatNotifyObj {
    DECLARE_DYNAMIC(CPeepChatNotifyObj)
public:
    LONG GetCharaID2() const { return m_nCharaID2; }
    const CString& GetName2() const { return m_strName2; }
    BYTE GetExtra() const { return m_byExtra; }

    LONG m_nCharaID2 = 0;
    CString m_strName2;
    BYTE m_byExtra = 0;
};

class CDiceNotifyObj : public CObject {
    DECLARE_DYNAMIC(CDiceNotifyObj)
public:
    const CString& GetName() const { return m_strName; }
    LONG GetValue1() const { return m_nValue1; }
    LONG GetValue2() const { return m_nValue2; }
    CString m_strName;
    LONG m_nValue1 = 0;
    LONG m_nValue2 = 0;
};

class CGMCommandNotifyObj : public CObject {
    DECLARE_DYNAMIC(CGMCommandNotifyObj)
public:
    WORD GetCode() const { return m_wCode; }
    const CString& GetText() const { return m_strText; }
    WORD m_wCode = 0;
    CString m_strText;
};

// A chat room notice or a room answer.
class CRoomNotifyObj : public CObject {
    DECLARE_DYNAMIC(CRoomNotifyObj)
public:
    LONG GetRoomID() const { return m_nRoomID; }
    const CString& GetName1() const { return m_strName1; }
    LONG GetCharaID() const { return m_nCharaID; }
    const CString& GetName2() const { return m_strName2; }
    BYTE GetFlag() const { return m_byFlag; }
    LONG m_nRoomID = 0;
    CString m_strName1;
    LONG m_nCharaID = 0;
    CString m_strName2;
    BYTE m_byFlag = 0;
};

// The state of a chat room on joining it (11/20).
class CRoomJoinNotifyObj : public CObject {
    DECLARE_DYNAMIC(CRoomJoinNotifyObj)
public:
    enum { MAX_MEMBERS = 20 };
    // Member states of the chat room manager: 1 active, 2 invited.
    struct SMember {
        LONG m_nCharaID = 0;
        CString m_strName;
        BYTE m_byState = 0;
    };

    LONG GetRoomID() const { return m_nRoomID; }
    const CString& GetRoomName() const { return m_strRoomName; }
    LONG GetOwner() const { return m_nOwner; }
    LONG GetCount() const { return m_nCount; }
    // Members by index; an index outside 0..count-1 gives 0 or empty.
    LONG GetMemberID(int index) const { return InRange(index) ? m_members[index].m_nCharaID : 0; }
    BYTE GetMemberState(int index) const { return InRange(index) ? m_members[index].m_byState : 0; }
    const CString& GetMemberName(int index) const { return m_members[InRange(index) ? index : 0].m_strName; }
    SHORT GetSerial() const { return m_nSerial; }

    LONG m_nRoomID = 0;
    CString m_strRoomName;
    LONG m_nOwner = 0;
    LONG m_nCount = 0;
    SMember m_members[MAX_MEMBERS];
    SHORT m_nSerial = 0;

private:
    bool InRange(int index) const { return index >= 0 && index < m_nCount && index < MAX_MEMBERS; }
};
