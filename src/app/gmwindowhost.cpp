#include "app/gmwindowhost.h"

#include "app/mainframe.h"
#include "app/ryonlineapp.h"
#include "common/utf8.h"
#include "settings/systeminfo.h"

int CMMORPGBaseApp::RequestSystemInfo(HWND window, UINT message)
{
    ClearReportLines();
    if (!m_systemProbe) m_systemProbe = MakeLinuxSystemProbe();
    const SReportSink sink{window, message};
    return CUserSystemInfo::StartSystemInfoThread(sink, m_systemProbe);
}

BOOL CAppGmWindowHost::IsGmCallWaiting()
{
    const int kind = m_app.TakeGmCallKind(FALSE);
    return !m_app.IsGmChat() && (kind == 2 || kind == 4) && m_app.GetGmCallState() == CGmCallState::STATE_ACCEPTED;
}

LONG CAppGmWindowHost::GetGmCallNumber() { return m_app.GetGmCallNumber(); }

CString CAppGmWindowHost::GetGmReceptionText() { return m_app.GetGmCallText(); }

void CAppGmWindowHost::AddGmCallKind(int kind) { m_app.AddGmCallKind(kind); }

CString CAppGmWindowHost::GetRecentChatText()
{
    CString text;
    if (!m_app.SnapshotRecentChat()) return text;
    if (const BYTE* lines = m_app.GetRecentChatSnapshot()) DecodeUtf8(reinterpret_cast<LPCSTR>(lines), text);
    return text;
}

int CAppGmWindowHost::RequestSystemInfo()
{
    CWnd* frame = m_app.m_pMainWnd;
    if (!frame || !frame->m_hWnd) return 0;
    return m_app.RequestSystemInfo(frame->m_hWnd, CMainFrame::WM_SYSTEM_REPORT);
}

std::vector<CString> CAppGmWindowHost::GetSystemInfoLines()
{
    const CStringArray& lines = m_app.GetReportLines();
    std::vector<CString> out;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) out.push_back(lines[i]);
    return out;
}
