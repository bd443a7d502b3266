// Notification objects of the card poker notices (category 116). A table
// has at most five seats; the entries of a list fill the per-seat members
// of the same index in order.
#pragma once

#include "net/protocol/notify_base.h"

// The seat and hand arrays below take their bounds from here, and nothing in these classes checks
// an index. Code that fills them has to refuse a larger count first, as CMsgReader::Count8 does
// when given POKER_SEATS as its capacity.
enum : int {
    POKER_SEATS = 5,
    POKER_HAND = 5,
    // Card place that holds no card.
    POKER_NO_CARD = 255,
};

// Despite its name, no class here derives from it: the others have CObject as their direct base,
// so an IsKindOf test against this class does not cover them.
class CCardPokerBase : public CObject {
    DECLARE_DYNAMIC(CCardPokerBase)
public:
    LONG m_nValue = 0;
};

class CCardPokerCreateField : public CObject {
    DECLARE_DYNAMIC(CCardPokerCreateField)
public:
    LONG m_nValue[5] = {0, 0, 0, 0, 0};
    LONG m_bFlag = 0;
};

class CCardPokerDestroyField : public CObject {
    DECLARE_DYNAMIC(CCardPokerDestroyField)
public:
    LONG m_nValue = 0;
};

class CCardPokerGameReady : public CObject {
    DECLARE_DYNAMIC(CCardPokerGameReady)
public:
    LONG m_nValue = 0;
};

class CCardPokerGameStart : public CObject {
    DECLARE_DYNAMIC(CCardPokerGameStart)
public:
    LONG m_nValue = 0;
    // Tells how many places of the seat arrays are in use. Entries are stored from index 0 on, so
    // a count of 3 means indexes 0 to 2, while 3 and 4 keep their zeros.
    BYTE m_byCount = 0;
    LONG m_nID[POKER_SEATS] = {};
    LONG m_nSeatValue[POKER_SEATS] = {};
    // One row per entry, so m_byCard[2][4] is the fifth card of the entry whose id is m_nID[2].
    // Rows start as 0 and not as POKER_NO_CARD, so a row past m_byCount does not read as empty and
    // has to be skipped by the count.
    BYTE m_byCard[POKER_SEATS][POKER_HAND] = {};
};

class CCardPokerMember : public CObject {
    DECLARE_DYNAMIC(CCardPokerMember)
public:
    LONG m_nValue = 0;
    BYTE m_byCount = 0;
    LONG m_nID[POKER_SEATS] = {};
    LONG m_nSeatValue1[POKER_SEATS] = {};
    LONG m_nSeatValue2[POKER_SEATS] = {};
    BYTE m_bySeatByte[POKER_SEATS] = {};
};

class CCardPokerWinGold : public CObject {
    DECLARE_DYNAMIC(CCardPokerWinGold)
public:
    LONG m_nValue[4] = {0, 0, 0, 0};
};

class CCardPokerGameEnter : public CObject {
    DECLARE_DYNAMIC(CCardPokerGameEnter)
public:
    LONG m_nValue1 = 0;
    LONG m_nValue2 = 0;
    BYTE m_byValue = 0;
};

class CCardPokerReward : public CObject {
    DECLARE_DYNAMIC(CCardPokerReward)
public:
    LONG m_nValue[3] = {0, 0, 0};
    BYTE m_byCount = 0;
    LONG m_nID[POKER_SEATS] = {};
    LONG m_nSeatValue[POKER_SEATS] = {};
};

class CCardPokerPlayMember : public CObject {
    DECLARE_DYNAMIC(CCardPokerPlayMember)
public:
    LONG m_nValue = 0;
    BYTE m_byCount = 0;
    LONG m_nID[POKER_SEATS] = {};
};

class CCardPokerPlayerCard : public CObject {
    DECLARE_DYNAMIC(CCardPokerPlayerCard)
public:
    LONG m_nValue1 = 0;
    LONG m_nValue2 = 0;
    BYTE m_byValue = 0;
    // The five places are spelled out because a single {POKER_NO_CARD} would set only the first
    // and leave the other four at 0, which is not the no-card value.
    BYTE m_byCard[POKER_HAND] = {POKER_NO_CARD, POKER_NO_CARD, POKER_NO_CARD, POKER_NO_CARD, POKER_NO_CARD};
};

class CCardPokerGameOrderPlayer : public CObject {
    DECLARE_DYNAMIC(CCardPokerGameOrderPlayer)
public:
    LONG m_nValue1 = 0;
    LONG m_nValue2 = 0;
};

class CCardPokerGameThinkingTime : public CObject {
    DECLARE_DYNAMIC(CCardPokerGameThinkingTime)
public:
    LONG m_nValue1 = 0;
    LONG m_nValue2 = 0;
    BYTE m_byValue1 = 0;
    BYTE m_byValue2 = 0;
};

class CCardPokerBetCmd : public CObject {
    DECLARE_DYNAMIC(CCardPokerBetCmd)
public:
    LONG m_nValue1 = 0;
    LONG m_nValue2 = 0;
    BYTE m_byValue = 0;
};

class CCardPokerGameStartResult : public CObject {
    DECLARE_DYNAMIC(CCardPokerGameStartResult)
public:
    LONG m_nValue = 0;
};

class CCardPokerGameResult : public CObject {
    DECLARE_DYNAMIC(CCardPokerGameResult)
public:
    LONG m_nValue = 0;
    BYTE m_byCount = 0;
    LONG m_nID[POKER_SEATS] = {};
    WORD m_wSeatValue[POKER_SEATS] = {};
    BYTE m_bySeatByte[POKER_SEATS] = {};
    LONG m_bSeatFlag[POKER_SEATS] = {};
};

// The whole table for a reconnecting player (116/70).
class CCardPokerReconnect : public CObject {
    DECLARE_DYNAMIC(CCardPokerReconnect)
public:
    // The room for the trailing bytes of the message.
    enum : int { MAX_EXTRA = 5 };

    LONG m_nValue[8] = {};
    BYTE m_byValue1 = 0;
    LONG m_bFlag = 0;
    BYTE m_byValue2 = 0;
    BYTE m_byValue3 = 0;
    // Seated members.
    BYTE m_byCount1 = 0;
    LONG m_nID1[POKER_SEATS] = {};
    LONG m_nValueA1[POKER_SEATS] = {};
    LONG m_nValueB1[POKER_SEATS] = {};
    BYTE m_byByte1[POKER_SEATS] = {};
    // Players of the running game.
    BYTE m_byCount2 = 0;
    // This group is counted by m_byCount2 and the seated members by m_byCount1, so the two need
    // loops of their own; index i of one group is not promised to be index i of the other.
    LONG m_nID2[POKER_SEATS] = {};
    LONG m_nValueA2[POKER_SEATS] = {};
    WORD m_wValue2[POKER_SEATS] = {};
    BYTE m_byByteA2[POKER_SEATS] = {};
    BYTE m_byByteB2[POKER_SEATS] = {};
    LONG m_bFlag2[POKER_SEATS] = {};
    BYTE m_byCard[POKER_SEATS][POKER_HAND] = {};
    BYTE m_byCount3 = 0;
    BYTE m_byExtra[MAX_EXTRA] = {};
};
