// Notification objects of the friend, player search and ignore list answers
// (category 19). Every class carries the result and serial of its answer.
#pragma once

#include "mfc/collections.h"
#include "net/protocol/notify_base.h"

// Character ids of the friend list (19/1), of a player search (19/16) or of
// the ignore list (19/11); zero ids are left out.
class CFriendIDNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CFriendIDNotifyObj)
public:
    const CList<LONG, LONG>& GetIDList() const { return m_listID; }
    CList<LONG, LONG> m_listID{10};
};

class CPlayerIDNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CPlayerIDNotifyObj)
public:
    const CList<LONG, LONG>& GetIDList() const { return m_listID; }
    CList<LONG, LONG> m_listID{10};
};

class CIgnoreIDNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CIgnoreIDNotifyObj)
public:
    const CList<LONG, LONG>& GetIDList() const { return m_listID; }
    CList<LONG, LONG> m_listID{10};
};

class CFriendNameNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CFriendNameNotifyObj)
public:
    struct SFriend {
        LONG m_nCharaID = 0;
        CString m_strName;
    };
    const CList<SFriend, const SFriend&>& GetList() const { return m_list; }
    CList<SFriend, const SFriend&> m_list{10};
};

// On-line data of friends (19/8); an entry that is not on line carries only
// its id and state.
class CFriendDataNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CFriendDataNotifyObj)
public:
    struct SData {
        LONG m_nCharaID = 0;
        BYTE m_byState = 0;
        BYTE m_byValue = 0;
        LONG m_nValue = 0;
        BYTE m_byValues[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        CString m_strName;
    };
    const CList<SData, const SData&>& GetList() const { return m_list; }
    CList<SData, const SData&> m_list{10};
};

// A friend's memo (19/10), or only the id (19/9).
class CFriendMemoNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CFriendMemoNotifyObj)
public:
    LONG GetCharaID() const { return m_nCharaID; }
    const CString& GetMemo() const { return m_strMemo; }
    LONG m_nCharaID = 0;
    CString m_strMemo;
};

class CPlayerNameNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CPlayerNameNotifyObj)
public:
    struct SName {
        LONG m_nCharaID = 0;
        CString m_strName;
    };
    const CList<SName, const SName&>& GetList() const { return m_list; }
    CList<SName, const SName&> m_list{10};
};

class CPlayerCommentNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CPlayerCommentNotifyObj)
public:
    struct SComment {
        LONG m_nCharaID = 0;
        CString m_strComment;
    };
    const CList<SComment, const SComment&>& GetList() const { return m_list; }
    CList<SComment, const SComment&> m_list{10};
};

// Data of found players (19/19); the wire bytes of an entry are numbered 1
// to 9 in wire order.
class CPlayerDataNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CPlayerDataNotifyObj)
public:
    struct SData {
        LONG m_nCharaID = 0;
        BYTE m_byUnused = 0;
        BYTE m_byByte4 = 0;
        BYTE m_byByte1 = 0;
        BYTE m_byByte2 = 0;
        BYTE m_byByte3 = 0;
        BYTE m_byByte5to9[5] = {0, 0, 0, 0, 0};
    };
    const CList<SData, const SData&>& GetList() const { return m_list; }
    CList<SData, const SData&> m_list{10};
};

// A found player's recruitment text (19/20).
class CPlayerRecruitNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CPlayerRecruitNotifyObj)
public:
    CString m_strShort;
    CString m_strLong;
    BYTE m_byValue = 0;
    BYTE m_byValues[2] = {0, 0};
    WORD m_wValues[2] = {0, 0};
};

// The player's own status setting (19/21).
class CStatusSettingNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CStatusSettingNotifyObj)
public:
    BYTE m_byValue1 = 0;
    BYTE m_byValue2 = 0;
    CString m_strComment;
};

class CIgnoreNameNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CIgnoreNameNotifyObj)
public:
    struct SIgnore {
        LONG m_nCharaID = 0;
        CString m_strName;
    };
    const CList<SIgnore, const SIgnore&>& GetList() const { return m_list; }
    CList<SIgnore, const SIgnore&> m_list{10};
};

class CIgnoreAddNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CIgnoreAddNotifyObj)
public:
    LONG GetCharaID() const { return m_nCharaID; }
    LONG GetValue() const { return m_nValue; }
    const CString& GetName() const { return m_strName; }
    LONG m_nCharaID = 0;
    LONG m_nValue = 0;
    CString m_strName;
};

class CIgnoreDelNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CIgnoreDelNotifyObj)
public:
    LONG GetCharaID() const { return m_nCharaID; }
    LONG m_nCharaID = 0;
};

// Plain records handed on in place of an object: the answers 19/3 to 19/6
// and 19/22 carry serial and result, 19/7 also the removed friend's id.
struct SFriendReply {
    SHORT m_nSerial = 0;
    SHORT m_nResult = 0;
};
struct SFriendRemoveReply {
    SHORT m_nSerial = 0;
    SHORT m_nResult = 0;
    LONG m_nCharaID = 0;
};
