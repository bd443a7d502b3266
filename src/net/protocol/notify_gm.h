// Notification object of the GM call answers (category 60) and the game
// master notices (category 107).
#pragma once

#include "net/protocol/notify_base.h"

// Numbers start at 0 and texts empty, so a getter cannot tell a field that was never filled from
// one that arrived as 0 or as an empty text.
class CGameMasterNotifyObj : public CObject {
    DECLARE_DYNAMIC(CGameMasterNotifyObj)
public:
    CGameMasterNotifyObj() = default;
    ~CGameMasterNotifyObj() override = default;

    LONG GetID() const { return m_nID; }
    LONG GetValue() const { return m_nValue; }
    LONG GetValueA() const { return m_nValueA; }
    LONG GetValueB() const { return m_nValueB; }
    LONG GetKind() const { return m_nKind; }
    // The reference points into this object; copy the string to keep it longer.
    const CString& GetName() const { return m_strName; }
    const CString& GetText() const { return m_strText; }

    LONG m_nID = 0;
    LONG m_nValue = 0;
    LONG m_nValueA = 0;
    LONG m_nValueB = 0;
    LONG m_nKind = 0;
    CString m_strName;
    CString m_strText;
};
