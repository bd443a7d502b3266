/*
 * Keeps a single fatal warning beside a list of ordinary ones, both numbered from one counter.
 * Posting fills an element with a fresh number; readers receive copies, so taking or peeking
 * changes nothing in the queue. An ordinary warning leaves by RemoveWarning, with the number read
 * from its copy, or by ClearWarnings.
 */
#include "scenes/warningqueue.h"

#include "data/formatmsg.h"

namespace {
constexpr DWORD kMsgFatalCode = 1141;
constexpr DWORD kMsgFatalCaption = 1146;
constexpr DWORD kMsgNoticeCaption = 1190;
}  // namespace

DWORD CWarningQueue::NextSequence()
{
    // Hands out the stored number and advances it; after 0x7FFFFFFE comes 1, so 0 stays free to
    // mean empty.
    const DWORD sequence = m_dwNextSequence;
    m_dwNextSequence = sequence >= kLastSequence ? 1 : sequence + 1;
    return sequence;
}

void CWarningQueue::PostFatalWarning(const CString& text)
{
    // Tested before NextSequence, so an ignored post uses up no number and the first cause is
    // kept.
    if (HasFatalWarning()) return;
    CParamDigit zero(0);
    m_fatal.m_dwSequence = NextSequence();
    m_fatal.m_strText = text;
    m_fatal.m_strCaption = FormatGameMessage(kMsgFatalCaption, &zero, &zero);
    m_fatal.m_nKind = CWarningMessageElement::FATAL_QUESTION;
}

void CWarningQueue::PostFatalCode(int a, int b)
{
    if (HasFatalWarning()) return;
    CParamDigit first(a);
    CParamDigit second(b);
    m_fatal.m_dwSequence = NextSequence();
    m_fatal.m_strText = FormatGameMessage(kMsgFatalCode, &first, &second);
    m_fatal.m_strCaption = FormatGameMessage(kMsgFatalCaption, &first, &second);
    m_fatal.m_nKind = CWarningMessageElement::FATAL_QUESTION;
}

void CWarningQueue::PostFatalNotice(const CString& text)
{
    m_fatal.m_dwSequence = NextSequence();
    m_fatal.m_strText = text;
    m_fatal.m_strCaption = FormatGameMessage(kMsgNoticeCaption);
    m_fatal.m_nKind = CWarningMessageElement::FATAL_NOTICE;
}

void CWarningQueue::PostWarning(const CString& text, int kind)
{
    if (kind == 0) return;
    CWarningMessageElement element;
    element.m_dwSequence = NextSequence();
    element.m_strText = text;
    element.m_strCaption = text;
    element.m_nKind = kind;
    m_warnings.AddTail(element);
}

BOOL CWarningQueue::TakeFatalWarning(CWarningMessageElement& out) const
{
    if (!HasFatalWarning()) return FALSE;
    out = m_fatal;
    return TRUE;
}

BOOL CWarningQueue::PeekWarning(CWarningMessageElement& out) const
{
    if (m_warnings.IsEmpty()) return FALSE;
    out = m_warnings.GetHead();
    return TRUE;
}

void CWarningQueue::RemoveWarning(DWORD sequence)
{
    for (POSITION pos = m_warnings.GetHeadPosition(); pos;) {
        // GetNext moves pos on before the element is removed, so the walk never continues from a
        // deleted node.
        const POSITION at = pos;
        if (m_warnings.GetNext(pos).m_dwSequence == sequence) m_warnings.RemoveAt(at);
    }
}

void CWarningQueue::ClearWarnings()
{
    // A default element has number 0, which HasFatalWarning reads as none; the counter itself
    // keeps running.
    m_fatal = CWarningMessageElement();
    m_warnings.RemoveAll();
}

CWarningQueue& GetWarningQueue() { return CWarningQueue::Current(); }
