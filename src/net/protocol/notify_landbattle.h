// Notification objects of the land battle notices (category 114). A land
// battle puts at most five allies against at most three opponents. Cells
// are split into two 12-bit coordinates, flagged values into a 12-bit
// number and the flag bits 14 and 15 (kept in place), action codes into
// kind, mode, number and two details (-1 where a detail does not apply).
#pragma once

#include "d3d9/d3dx9.h"
#include "net/protocol/notify_base.h"

enum : int {
    LB_ALLY_SLOTS = 5,
    LB_OPPONENT_SLOTS = 3,
    LB_ESCAPE_ITEMS = 5,
    LB_WIN_RESULTS = 5,
    LB_LOST_RESULTS = 3,
};

// One fighter placed at the start of a battle.
struct SLandBattleFighter {
    LONG m_nCharaID = 0;
    LONG m_nCellX = 0;
    LONG m_nCellY = 0;
    LONG m_nNumber1 = 0;
    LONG m_nNumber2 = 0;
    LONG m_nFlags1 = 0;
    LONG m_nFlags2 = 0;
    LONG m_nByteValue = 0;
};

// One fighter's periodic state.
struct SLandBattleFighterState {
    LONG m_nCharaID = 0;
    LONG m_nCellX = 0;
    LONG m_nCellY = 0;
    LONG m_nSignedValue = 0;
    LONG m_nByteValue = 0;
    LONG m_nNumber1 = 0;
    LONG m_nNumber2 = 0;
    LONG m_nFlags1 = 0;
    LONG m_nFlags2 = 0;
};

// The start of a battle with the placement of every fighter (114/1).
class CLandBattleStart : public CObject {
    DECLARE_DYNAMIC(CLandBattleStart)
public:
    void GetPosition(D3DXVECTOR4* out) const { *out = m_vPosition; }

    LONG m_nBattleValue = 0;
    SLandBattleFighter m_ally[LB_ALLY_SLOTS];
    SLandBattleFighter m_opponent[LB_OPPONENT_SLOTS];
    LONG m_nSecondValue = 0;
    D3DXVECTOR4 m_vPosition{0.0f, 0.0f, 0.0f, 0.0f};
};

// The state of every fighter (114/3, 114/61).
class CLandBattleDataNotifyObj : public CObject {
    DECLARE_DYNAMIC(CLandBattleDataNotifyObj)
public:
    LONG m_nBattleValue = 0;
    SLandBattleFighterState m_ally[LB_ALLY_SLOTS];
    SLandBattleFighterState m_opponent[LB_OPPONENT_SLOTS];
};

class CLandBattleAttackNotifyBaseObj : public CObject {
    DECLARE_DYNAMIC(CLandBattleAttackNotifyBaseObj)
public:
    LONG m_nAttackerID = 0;
    LONG m_nTargetID = 0;
    LONG m_nKind = 0;
    LONG m_nMode = 0;
    LONG m_nNumber = 0;
    LONG m_nFirstDetail = 0;
    LONG m_nSecondDetail = 0;
};

// An attack and its result (114/8 to 114/13). The last two values are the
// cell coordinates (114/8), or 0 and a signed 16-bit value (114/10, 114/12).
class CLandBattleAttackNotifyObj : public CLandBattleAttackNotifyBaseObj {
    DECLARE_DYNAMIC(CLandBattleAttackNotifyObj)
public:
    LONG m_nValue = 0;      // signed 16-bit
    LONG m_nByteValue = 0;  // signed byte
    LONG m_nValue3 = 0;
    LONG m_nValue4 = 0;
};

class CLandBattleCharaCharaObj : public CObject {
    DECLARE_DYNAMIC(CLandBattleCharaCharaObj)
public:
    LONG m_nCharaID1 = 0;
    LONG m_nCharaID2 = 0;
};

class CLandBattleProvocationObj : public CObject {
    DECLARE_DYNAMIC(CLandBattleProvocationObj)
public:
    LONG m_nCharaID1 = 0;
    LONG m_nCharaID2 = 0;
    WORD m_wValue = 0;
};

class CLandBattleEscapeNotifyObj : public CObject {
    DECLARE_DYNAMIC(CLandBattleEscapeNotifyObj)
public:
    LONG m_nCharaID = 0;
};

class CLandBattleCharacter : public CObject {
    DECLARE_DYNAMIC(CLandBattleCharacter)
public:
    LONG m_nCharaID = 0;
};

class CLandBattleEscapeItemObj : public CObject {
    DECLARE_DYNAMIC(CLandBattleEscapeItemObj)
public:
    LONG m_nValue[LB_ESCAPE_ITEMS] = {0, 0, 0, 0, 0};
    WORD m_wValue = 0;
};

class CLandBattleWinResultNotifyObj : public CObject {
    DECLARE_DYNAMIC(CLandBattleWinResultNotifyObj)
public:
    LONG m_nValue = 0;
    LONG m_nCount = 0;
    LONG m_nResult[LB_WIN_RESULTS] = {0, 0, 0, 0, 0};
};

class CLandBattleLostResultNotifyObj : public CObject {
    DECLARE_DYNAMIC(CLandBattleLostResultNotifyObj)
public:
    LONG m_nValue = 0;
    LONG m_nCount = 0;
    LONG m_nResult[LB_LOST_RESULTS] = {0, 0, 0};
};

class CLandBattleParam : public CObject {
    DECLARE_DYNAMIC(CLandBattleParam)
public:
    LONG m_nCharaID = 0;
    LONG m_nValue = 0;
};

class CLandBattlePower : public CObject {
    DECLARE_DYNAMIC(CLandBattlePower)
public:
    LONG m_nCharaID = 0;
    LONG m_nNumber = 0;
    LONG m_nFlags = 0;
};

class CLandBattleCharacterHP : public CObject {
    DECLARE_DYNAMIC(CLandBattleCharacterHP)
public:
    LONG m_nCharaID = 0;
    LONG m_nHP = 0;  // signed 16-bit
    LONG m_nCellX = 0;
    LONG m_nCellY = 0;
};

class CLandBattleCharacterStatus : public CObject {
    DECLARE_DYNAMIC(CLandBattleCharacterStatus)
public:
    LONG m_bFlag = 0;  // bit 7 of the status byte
    LONG m_nCharaID = 0;
    LONG m_nStatus = 0;  // the status byte without bit 7
    LONG m_nNumber1 = 0;
    LONG m_nNumber2 = 0;
    LONG m_nFlags1 = 0;
    LONG m_nFlags2 = 0;
};

class CLandBattleWinResultItems : public CObject {
    DECLARE_DYNAMIC(CLandBattleWinResultItems)
public:
    LONG m_nValue[3] = {0, 0, 0};
    LONG m_nByteValue1 = 0;  // signed
    LONG m_nByteValue2 = 0;  // signed
};

class CLandBattleLostResultItems : public CObject {
    DECLARE_DYNAMIC(CLandBattleLostResultItems)
public:
    LONG m_nValue[3] = {0, 0, 0};
};

class CLandBattleCharacterWarp : public CObject {
    DECLARE_DYNAMIC(CLandBattleCharacterWarp)
public:
    void GetPosition(D3DXVECTOR4* out) const { *out = m_vPosition; }
    void GetDirection(D3DXVECTOR4* out) const { *out = m_vDirection; }

    LONG m_nCharaID = 0;
    D3DXVECTOR4 m_vPosition{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 m_vDirection{0.0f, 0.0f, 0.0f, 0.0f};
    LONG m_bFlag = 0;
};

class CLandBattleCharacterMovePos : public CObject {
    DECLARE_DYNAMIC(CLandBattleCharacterMovePos)
public:
    void GetPosition(D3DXVECTOR4* out) const { *out = m_vPosition; }
    void GetDirection(D3DXVECTOR4* out) const { *out = m_vDirection; }

    LONG m_nCharaID = 0;
    D3DXVECTOR4 m_vPosition{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 m_vDirection{0.0f, 0.0f, 0.0f, 0.0f};
    float m_fValue = 0.0f;  // a signed 16-bit value times 10
};
