// The application's record of the player's calls to the game masters: the
// state of the latest call, the kinds of the calls that wait for an answer
// (oldest first), the number the server gave an accepted call, the text of
// the latest answer and the GM who chats with the player.
//
// Call states that the notice handlers store: 1 a call failed (value = the
// failure code), 3 a call was accepted, 4 a call was not accepted, 6 a call
// was closed, 7 closing failed (value = the failure code).
#pragma once

#include "mfc/collections.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CGmCallState {
public:
    enum { STATE_FAILED = 1, STATE_ACCEPTED = 3, STATE_REFUSED = 4, STATE_CLOSED = 6, STATE_CLOSE_FAILED = 7 };

    CGmCallState();
    CGmCallState(const CGmCallState&) = delete;
    CGmCallState& operator=(const CGmCallState&) = delete;
    ~CGmCallState();

    // State 1, value 0, no queued kinds, numbers 0, empty texts; the GM
    // chat flag and the acceptance time 0.
    void Reset();
    void SetState(LONG state, LONG value);
    // Appends a call kind at the tail of the queue.
    void AddCallKind(int kind);
    // The kind at the head of the queue, 0 when it is empty; with remove set
    // the head is taken off.
    int TakeCallKind(BOOL remove);
    void SetCallNumber(LONG number) { m_nCallNumber = number; }
    // A null text stores an empty text.
    void SetCallText(LPCWSTR text) { m_strCallText = text ? text : u""; }
    void SetPartnerId(LONG id) { m_nPartnerId = id; }
    void SetPartnerName(LPCWSTR name) { m_strPartnerName = name ? name : u""; }

    // GM chat flag 1, then call number 0.
    void BeginChat();
    // Call number 0, then the call kind taken and removed; answers it.
    int CloseCall();
    // As CloseCall, then GM chat flag 0.
    int EndChat();
    int IsChat() const { return m_bChat; }
    // When the latest call was accepted.
    DWORD GetAcceptTime() const { return m_dwAcceptTime; }
    void SetAcceptTime(DWORD time) { m_dwAcceptTime = time; }

    LONG GetState() const { return m_nCallState; }
    LONG GetValue() const { return m_nCallValue; }
    INT_PTR GetCallKindCount() const { return m_listCallKind.GetCount(); }
    LONG GetCallNumber() const { return m_nCallNumber; }
    const CString& GetCallText() const { return m_strCallText; }
    LONG GetPartnerId() const { return m_nPartnerId; }
    const CString& GetPartnerName() const { return m_strPartnerName; }
    const CString& GetSpareText() const { return m_strSpare; }

private:
    LONG m_nCallState = STATE_FAILED;
    LONG m_nCallValue = 0;
    CList<int, int&> m_listCallKind{10};
    LONG m_nCallNumber = 0;
    CString m_strCallText;
    LONG m_nPartnerId = 0;
    CString m_strPartnerName;
    // Emptied by construction and reset; nothing sets it.
    CString m_strSpare;
    int m_bChat = 0;
    DWORD m_dwAcceptTime = 0;
};
