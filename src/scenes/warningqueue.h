// The warning queue: what must interrupt the player. It holds one fatal
// warning at a time (a lost connection, a refused login, a kick with its
// reason), which ends the session in the error scene, and a list of
// non-fatal warnings that the field scenes show one by one in a box.
//
// The server-notice handlers and the application post into it; the scenes
// take the warnings out. A fatal warning, once set, stays until
// ClearWarnings; only PostFatalNotice replaces it. A non-fatal warning stays
// until it is removed by its number after the player answered its box.
//
// Every post takes the next number of one counter that runs 1 ...
// 0x7FFFFFFE and starts over at 1; 0 marks an empty element. The application
// owns the queue; GetWarningQueue answers the current one
// (common/currentcontext.h).
#pragma once

#include "common/currentcontext.h"
#include "mfc/collections.h"
#include "mfc/string.h"
#include "win32/windef.h"

struct CWarningMessageElement {
    enum : int {
        // Fatal warnings: reconnect-or-quit question, or a confirm-only
        // notice.
        FATAL_QUESTION = 0,
        FATAL_NOTICE = 1,
    };

    DWORD m_dwSequence = 0;  // 0: empty
    CString m_strText;
    // The text of the error scene's box.
    CString m_strCaption;
    int m_nKind = FATAL_QUESTION;
};

class CWarningQueue : public CCurrentContext<CWarningQueue> {
public:
    static constexpr DWORD kLastSequence = 0x7FFFFFFE;

    // firstSequence: the number the first post takes (1 for the client).
    explicit CWarningQueue(DWORD firstSequence = 1) : m_dwNextSequence(firstSequence ? firstSequence : 1) {}

    // The fatal warning with caption message 1146 (0, 0); ignored while one
    // is set.
    void PostFatalWarning(const CString& text);
    // The fatal warning of a failure with two code numbers: text message
    // 1141, caption message 1146, both with a and b; ignored while one is
    // set.
    void PostFatalCode(int a, int b);
    // Replaces any fatal warning with a confirm-only notice (caption message
    // 1190).
    void PostFatalNotice(const CString& text);
    // Appends a non-fatal warning captioned with its own text; kind 0 posts
    // nothing.
    void PostWarning(const CString& text, int kind);

    // Copies the fatal warning; FALSE when none is set. It stays set.
    BOOL TakeFatalWarning(CWarningMessageElement& out) const;
    BOOL HasFatalWarning() const { return m_fatal.m_dwSequence != 0; }
    // Copies the oldest non-fatal warning; FALSE when there is none. It
    // stays queued.
    BOOL PeekWarning(CWarningMessageElement& out) const;
    // Removes every non-fatal warning with the number.
    void RemoveWarning(DWORD sequence);
    INT_PTR GetWarningCount() const { return m_warnings.GetCount(); }
    // Forgets the fatal warning and every non-fatal one.
    void ClearWarnings();

private:
    DWORD NextSequence();

    DWORD m_dwNextSequence;
    CWarningMessageElement m_fatal;
    CList<CWarningMessageElement, const CWarningMessageElement&> m_warnings{10};
};

CWarningQueue& GetWarningQueue();
