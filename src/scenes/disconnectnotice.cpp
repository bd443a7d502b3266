/*
 * Holds one pending notice at a time: Set formats both texts at once, so they are ready before
 * anything shows them, and refuses another until Clear resets the flag.
 */
#include "scenes/disconnectnotice.h"

#include "data/formatmsg.h"

BOOL CDisconnectNotice::Set(int kind, int value)
{
    if (m_bPending) return FALSE;
    m_bPending = TRUE;
    m_nKind = kind;
    m_nValue = value;
    CParamDigit pKind(kind);
    CParamDigit pValue(value);
    m_strTitle = FormatGameMessage(1141, &pKind, &pValue);
    m_strText = FormatGameMessage(1146, &pKind, &pValue);
    return TRUE;
}

void CDisconnectNotice::Clear()
{
    m_bPending = FALSE;
    m_nKind = 0;
    m_nValue = 0;
    m_strTitle.Empty();
    m_strText.Empty();
}

CDisconnectNotice& GetDisconnectNotice() { return CDisconnectNotice::Current(); }
