/*
 * Keeps the call record as plain fields plus a first-in, first-out queue of call kinds, which
 * AddCallKind fills and TakeCallKind reads. Reset is the one place that gives the fields their
 * starting values, so a new field belongs there too.
 */
#include "app/services/gmcallstate.h"

CGmCallState::CGmCallState() { Reset(); }

CGmCallState::~CGmCallState() = default;

void CGmCallState::Reset()
{
    m_nCallState = STATE_FAILED;
    m_nCallValue = 0;
    m_listCallKind.RemoveAll();
    m_nCallNumber = 0;
    m_strCallText.Empty();
    m_nPartnerId = 0;
    m_strPartnerName.Empty();
    m_strSpare.Empty();
    m_bChat = 0;
    m_dwAcceptTime = 0;
}

void CGmCallState::BeginChat()
{
    m_bChat = 1;
    SetCallNumber(0);
}

int CGmCallState::CloseCall()
{
    SetCallNumber(0);
    return TakeCallKind(TRUE);
}

int CGmCallState::EndChat()
{
    const int kind = CloseCall();
    m_bChat = 0;
    return kind;
}

void CGmCallState::SetState(LONG state, LONG value)
{
    m_nCallState = state;
    m_nCallValue = value;
}

void CGmCallState::AddCallKind(int kind) { m_listCallKind.AddTail(kind); }

int CGmCallState::TakeCallKind(BOOL remove)
{
    // GetHead needs a list that is not empty, so this test comes first.
    if (m_listCallKind.IsEmpty()) return 0;
    const int kind = m_listCallKind.GetHead();
    if (remove) m_listCallKind.RemoveHead();
    return kind;
}
