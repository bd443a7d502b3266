// The disconnect notice: the one message a scene shows when the game
// connection ended. It takes the first kind and value it is given; a second
// notice before the first was shown and cleared is ignored. The scene that
// shows it clears it once the player has closed it. The application owns the
// notice; GetDisconnectNotice answers the current one
// (common/currentcontext.h).
#pragma once

#include "common/currentcontext.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CDisconnectNotice : public CCurrentContext<CDisconnectNotice> {
public:
    // Takes the notice and prepares its texts (format messages 1141 and 1146
    // with the kind and the value as numbers); FALSE when one is pending.
    BOOL Set(int kind, int value);
    BOOL IsPending() const { return m_bPending; }
    int GetKind() const { return m_nKind; }
    int GetValue() const { return m_nValue; }
    const CString& GetTitle() const { return m_strTitle; }
    const CString& GetText() const { return m_strText; }
    // Forgets the shown notice, so the next one is taken.
    void Clear();

private:
    BOOL m_bPending = FALSE;
    int m_nKind = 0;
    int m_nValue = 0;
    CString m_strTitle;
    CString m_strText;
};

CDisconnectNotice& GetDisconnectNotice();
