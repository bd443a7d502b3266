/*
 * Answers the game-master windows from the call record and the base application. A system report
 * starts in the host's RequestSystemInfo, which passes the main window to the application's method
 * of that name; GetSystemInfoLines later copies the collected lines.
 */
#include "app/gmwindowhost.h"

#include "app/mainframe.h"
#include "app/mmorpgbaseapp.h"
#include "app/services/gmcallstate.h"
#include "common/utf8.h"
#include "settings/systeminfo.h"

int CMMORPGBaseApp::RequestSystemInfo(HWND window, UINT message)
{
    // Clears before the thread starts, so old lines do not precede the new report.
    ClearReportLines();
    if (!m_systemProbe) m_systemProbe = MakeLinuxSystemProbe();
    const SReportSink sink{window, message};
    return CUserSystemInfo::StartSystemInfoThread(sink, m_systemProbe);
}

// Kind 2 in STATE_ACCEPTED counts as waiting, but no longer once the chat has begun.
BOOL CAppGmWindowHost::IsGmCallWaiting()
{
    const int kind = m_call.TakeCallKind(FALSE);
    return !m_call.IsChat() && (kind == 2 || kind == 4) && m_call.GetState() == CGmCallState::STATE_ACCEPTED;
}

LONG CAppGmWindowHost::GetGmCallNumber() { return m_call.GetCallNumber(); }

CString CAppGmWindowHost::GetGmReceptionText() { return m_call.GetCallText(); }

void CAppGmWindowHost::AddGmCallKind(int kind) { m_call.AddCallKind(kind); }

CString CAppGmWindowHost::GetRecentChatText()
{
    CString text;
    // Without a snapshot the text stays empty.
    if (!m_base.SnapshotRecentChat()) return text;
    if (const BYTE* lines = m_base.GetRecentChatSnapshot()) DecodeUtf8(reinterpret_cast<LPCSTR>(lines), text);
    return text;
}

int CAppGmWindowHost::RequestSystemInfo()
{
    CWnd* frame = m_base.m_pMainWnd;
    if (!frame || !frame->m_hWnd) return 0;
    return m_base.RequestSystemInfo(frame->m_hWnd, CMainFrame::WM_SYSTEM_REPORT);
}

std::vector<CString> CAppGmWindowHost::GetSystemInfoLines()
{
    const CStringArray& lines = m_base.GetReportLines();
    std::vector<CString> out;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) out.push_back(lines[i]);
    return out;
}
