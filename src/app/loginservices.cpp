/*
 * Serves the application object's login phase: version checks, the choice of server addresses, web
 * requests and the text the server sends. Version pairs are gathered and queued in
 * m_pVersionUpdates; server notices then move each record through its states, and
 * UpdateVersionState turns those into a login state. A notice's text also fills the server text
 * buffer and m_strWebCommandAddress, without which the sign-in and read-messages requests refuse
 * to start. One web request is current at a time in m_pWebRequest, and its completion leaves the
 * outcome in m_nWebResult and m_nWebSecondary. A request ended while its worker still runs is
 * parked in m_listFinishedRequests until it can be deleted.
 */
#include "app/loginservices.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "app/mmorpgbaseapp.h"
#include "startup/startuplog.h"
#include "app/services/versionrecord.h"
#include "app/services/webrequest.h"
#include "app/services/webservice.h"
#include "app/worldlist.h"
#include "common/siteaddress.h"
#include "mfc/file.h"
#include "net/tern/loginsite.h"
#include "win32/codepage.h"
#include "win32/heapapi.h"

// ---- id codes and operator files ---------------------------------------------------

int IdCodeToText(DWORD number, CStringA& text)
{
    // Eight code characters and the terminating zero.
    char code[9];
    if (EncodeIdCode(number, code) != 0) {
        text.Empty();
        return 0;
    }
    text = code;
    return 1;
}

int TextToIdCode(const char* text, DWORD& number) { return DecodeIdCode(text, &number) == 0 ? 1 : 0; }

BOOL ReadOperatorLines(const char* fileName, CArray<CStringA, const CStringA&>& lines)
{
    // Emptied before the name is checked, so a FALSE return also leaves the caller with no old
    // lines. TRUE says only that the file opened; the list may still be empty.
    lines.RemoveAll();
    if (!fileName || !*fileName) return FALSE;
    CStdioFile file;
    CFileException error;
    if (!file.Open(fileName, CFile::modeRead | CFile::shareDenyNone | CFile::typeText, &error)) return FALSE;
    try {
        CStringA line;
        while (file.ReadString(line)) {
            line.Trim();
            if (line.IsEmpty() || line[0] == '#') continue;
            if (line.GetLength() >= 2 && line[0] == '/' && line[1] == '/') continue;
            lines.Add(line);
        }
    } catch (CException* e) {
        // A read error ends the reading; what was read stays.
        e->Delete();
    }
    return TRUE;
}

namespace {

// The web completions get no application object passed to them and find it here. Null when there
// is no application object or it is of another class, so callers must check.
CMMORPGBaseApp* BaseApp() { return dynamic_cast<CMMORPGBaseApp*>(AfxGetApp()); }

}  // namespace

// ---- version checks ------------------------------------------------------------------

int CMMORPGBaseApp::ReadClientVersion(CMMORPGBaseVersionInfo* records)
{
    CMMORPGBaseVersionInfo fresh;
    if (!records) records = &fresh;
    int failed = 0;
    // The version is stored even when the read reports a failure; only the return value tells the
    // two cases apart.
    m_dwClientVersion = records->ReadFirst(GetProductCode(), failed, TRUE);
    return failed == 0 ? 1 : 0;
}

void CMMORPGBaseApp::GetVersionPair(DWORD pair[2])
{
    pair[0] = GetFirstVersionRecordId();
    pair[1] = GetClientVersion();
}

int CMMORPGBaseApp::ReadVersionRecords(CMMORPGBaseVersionInfo* records, CCheckVerInfoArray& out)
{
    CMMORPGBaseVersionInfo fresh;
    if (!records) records = &fresh;
    out.RemoveAll();
    int appended = 0;
    for (DWORD index = 1; index <= 8; ++index) {
        // Starts as "not read": a record counts only when ReadExpansion sets the flag to 0 and the
        // application also has a version record of that index.
        int flag = 1;
        const DWORD version = records->ReadExpansion(index, GetProductCode(), flag, TRUE);
        if (flag == 0 && HasVersionRecord(static_cast<int>(index))) {
            out.Add(CCheckVerInfo{GetVersionRecordId(index), version});
            ++appended;
        }
    }
    return appended;
}

void CMMORPGBaseApp::GetCheckVersionList(CCheckVerInfoArray& list)
{
    list.RemoveAll();
    DWORD pair[2];
    GetVersionPair(pair);
    // The client's own pair comes first, followed by up to eight expansion records, so the list
    // holds one to nine entries.
    list.Add(CCheckVerInfo{pair[0], pair[1]});
    CCheckVerInfoArray records;
    ReadVersionRecords(records);
    list.Append(records);
}

int CMMORPGBaseApp::QueueVersionCheck(const CCheckVerInfoArray& pairs)
{
    // The list is made on first use and kept for later checks until DropVersionUpdates. When
    // memory runs out the pointer stays null and 0 is returned.
    if (!m_pVersionUpdates) m_pVersionUpdates = new (std::nothrow) CVersionUpdateInfoList;
    if (!m_pVersionUpdates) return 0;
    return m_pVersionUpdates->Build(GetProductCode(), pairs);
}

int CMMORPGBaseApp::QueueVersionCheckOne(DWORD key2)
{
    if (!m_pVersionUpdates) m_pVersionUpdates = new (std::nothrow) CVersionUpdateInfoList;
    if (!m_pVersionUpdates) return 0;
    return m_pVersionUpdates->BuildOne(GetProductCode(), key2);
}

CVersionUpdateInfo* CMMORPGBaseApp::FindVersionUpdate(DWORD key1, DWORD key2)
{
    return m_pVersionUpdates ? m_pVersionUpdates->Find(key1, key2) : nullptr;
}

CVersionUpdateInfo* CMMORPGBaseApp::FindActiveVersionUpdate()
{
    if (!m_pVersionUpdates) return nullptr;
    for (POSITION pos = m_pVersionUpdates->GetHeadPosition(); pos;) {
        CVersionUpdateInfo* info = m_pVersionUpdates->GetNext(pos);
        // State 2 is set once a record's last data chunk has been appended, so this finds the
        // first record in list order whose data has fully arrived.
        if (info && info->GetState() == 2) return info;
    }
    return nullptr;
}

// Raises one login state for the whole list, and none while records are pending or the highest
// state is still 0. The numbers are mapped, not passed on: record state 5 raises login state 6,
// and 7 raises 5. Record state 6 (no buffer, or status -2) has no case of its own and raises 7.
void CMMORPGBaseApp::UpdateVersionState()
{
    if (!m_pVersionUpdates) return;
    int pending = 0;
    const int highest = m_pVersionUpdates->GetMaxState(pending);
    if (pending || highest == 0) return;
    int state = 7;
    switch (highest) {
    case 1:
    case 2: state = 2; break;
    case 3: state = 3; break;
    case 4: state = 4; break;
    case 5: state = 6; break;
    case 7: state = 5; break;
    default: state = 7; break;
    }
    RaiseLoginState(state);
}

void CMMORPGBaseApp::DropVersionUpdates()
{
    // Pointers got from FindVersionUpdate or FindActiveVersionUpdate are dead after this. The
    // member is cleared so that the next queued check builds a new list.
    delete m_pVersionUpdates;  // frees every record and its block
    m_pVersionUpdates = nullptr;
}

void CMMORPGBaseApp::OnVersionUpdateNotice(int status, const CVersionNotifyObj* notice)
{
    if (!notice) return;
    // Both keys must match a queued record. A notice for an unknown one raises login state 7 and
    // its data is ignored.
    CVersionUpdateInfo* record = FindVersionUpdate(notice->m_dwKey1, notice->m_dwKey2);
    if (!record) {
        RaiseLoginState(7);
        return;
    }
    const int count = notice->m_nChunkCount;
    const int number = notice->m_nChunkNumber;
    const BYTE* data = notice->m_data.GetData();
    const int size = static_cast<int>(notice->m_data.GetSize());
    // Number 0 marks a text notice rather than a chunk; it also carries the web command address
    // that the later web requests depend on.
    auto serverText = [&] {
        AppendServerText(data, size);
        if (number == 0) m_strWebCommandAddress = notice->m_strText;
    };
    switch (status) {
    case 0:
        if (number > 0) {
            // With status 0 the chunks' bytes are not kept; only the arrival of the last one moves
            // the record to state 1.
            if (number == count) record->SetState(1);
        } else {
            serverText();
        }
        break;
    case 1:
        if (number > 0) {
            // Chunks count from 1, and the first one makes the buffer for all of them. With a
            // count of 3, chunk 1 allocates and appends, chunk 2 appends, and chunk 3 appends and
            // sets state 2. With a count of 1 a single notice does all of it.
            if (number == 1 && !record->AllocateBuffer(count)) {
                record->SetState(6);
            } else {
                record->Append(data, size);
                if (number == count) record->SetState(2);
            }
        } else {
            serverText();
        }
        break;
    case -1:
        // Raised at once, without waiting for the other records as UpdateVersionState does.
        RaiseLoginState(6);
        record->SetState(5);
        break;
    case -2: record->SetState(6); break;
    case -99: record->SetState(7); break;
    case -100:
        AppendServerText(data, size);
        // The text may come in several notices; the record reaches state 3 only with the one
        // numbered 0.
        if (number == 0) record->SetState(3);
        break;
    default: RaiseLoginState(7); break;
    }
    UpdateVersionState();
}

// ---- login server and operator overrides -----------------------------------------------

void CMMORPGBaseApp::GetLoginServer(CStringA& host, int& port)
{
    // The defaults stand when the profile names no site or only blanks.
    host = GetDefaultLoginHost();
    port = GetDefaultLoginPort();
    CStringA text;
    if (!CLoginSite::ReadText(text)) return;
    text.Trim();
    if (text.IsEmpty()) return;
    std::string siteHost, why;
    // Seeded with the default port, which stays in force unless the parser writes another.
    int sitePort = port;
    bool hasPort = false;
    if (!ParseServerAddress(text.GetString(), siteHost, sitePort, hasPort, why)) {
        // Never a guess: no connection is tried to a port that is not one.
        StartupLogAt(platform::LogLevel::Error, "the profile's login site [Login] Site \"%s\" is refused: %s",
                     text.GetString(), why.c_str());
        // A refused "alpha:x1" gives host "alpha" and port 0. Text without a colon, or starting
        // with one, is kept whole as the host.
        const int colon = text.Find(':');
        host = colon > 0 ? text.Left(colon) : text;
        host.TrimRight();
        port = 0;
        return;
    }
    host = siteHost.c_str();
    port = sitePort;
}

int CMMORPGBaseApp::GetAuthCommandAddress(CStringA& address)
{
    address.Empty();
    if (GetProfileInt("AUTH", "Enable", 0) != 1) return 0;
    const CStringA name = GetProfileString("AUTH", "Cmd", "");
    CArray<CStringA, const CStringA&> lines;
    if (!ReadOperatorLines(name.GetString(), lines)) return 0;
    // The last counted line of the file wins. A file with none leaves the address empty, which
    // returns 0 and lets the caller fall back to the server's address.
    if (!lines.IsEmpty()) address = lines[lines.GetSize() - 1];
    return address.IsEmpty() ? 0 : 1;
}

int CMMORPGBaseApp::IsStaffAccount()
{
    CStringA code;
    // The first character is looked at only after the number was encoded; an account number
    // without a code is not staff.
    return IdCodeToText(GetSession().GetAccountNumber(), code) && code[0] == 'S' ? 1 : 0;
}

int CMMORPGBaseApp::GetSwpList(CSwpIpList& list, int& mode)
{
    mode = 0;
    if (!IsStaffAccount()) return 0;
    // The profile's value is handed out even when it is neither 1 nor 2, so the caller must go by
    // the return value and not by mode alone.
    mode = static_cast<int>(GetProfileInt("SWP", "Add", 0));
    if (mode != 1 && mode != 2) return 0;
    const CStringA name = GetProfileString("SWP", "List", "");
    CArray<CStringA, const CStringA&> lines;
    if (!ReadOperatorLines(name.GetString(), lines)) return 0;
    // Cleared only now: an earlier return leaves the caller's list as it was.
    list.RemoveAll();
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        const CStringA& line = lines[i];
        // Each line is host:port, split at the first colon. A line without a host or with a
        // refused port is skipped and the rest still count; the call fails only when none is left.
        const int colon = line.Find(':');
        if (colon <= 0) continue;
        CSwpIpInfo server;
        server.m_strHost = line.Left(colon);
        std::string why;
        if (!ParseServerPort(line.Mid(colon + 1).GetString(), server.m_nPort, why)) continue;
        if (!server.m_strHost.IsEmpty()) list.AddTail(server);
    }
    return list.IsEmpty() ? 0 : 1;
}

// ---- web requests ----------------------------------------------------------------------

int CMMORPGBaseApp::StartWebRequest(PFN_WEBREQUEST_DONE completion)
{
    // Any earlier request is ended first, so there is never more than one current request.
    EndWebRequest(0);
    auto* request = new (std::nothrow) CCallHttpsRequest;
    if (!request) return 0;
    m_pWebRequest = request;
    // Both results are reset to -1, so an old request's outcome cannot be read as the new one's.
    m_nWebResult = -1;
    m_nWebSecondary = -1;
    const HWND frame = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
    // The request is already current here, even if Setup fails; it then stays so until
    // EndWebRequest or the next start.
    return request->Setup(frame, WM_WEB_REQUEST, completion);
}

void CMMORPGBaseApp::EndWebRequest(int result)
{
    CCallHttpsRequest* request = m_pWebRequest;
    // Cleared before the request is taken apart, so messages arriving from now on find no current
    // request.
    m_pWebRequest = nullptr;
    if (!request) return;
    // What it posted and what it would still post belong to no request now:
    // the next current request must not take them for its own.
    request->Abandon();
    if (request->IsWorkerDone()) {
        request->CloseWorker(result);
        delete request;
    } else {
        // The worker is still running and the request must outlive it, so it is parked here for
        // ReapWebRequests, or DropWebRequests at exit.
        m_listFinishedRequests.AddTail(request);
    }
}

void CMMORPGBaseApp::ReapWebRequests()
{
    for (POSITION pos = m_listFinishedRequests.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        // GetNext moves pos on before the entry at the old position is removed, which keeps the
        // walk valid.
        auto* request = static_cast<CCallHttpsRequest*>(m_listFinishedRequests.GetNext(pos));
        if (request && !request->IsWorkerDone()) continue;
        m_listFinishedRequests.RemoveAt(at);
        if (request) request->CloseWorker(FALSE);
        delete request;
    }
}

// Covers only the parked requests. The current one must go through EndWebRequest first to be
// finished or parked.
void CMMORPGBaseApp::DropWebRequests()
{
    while (!m_listFinishedRequests.IsEmpty()) {
        auto* request = static_cast<CCallHttpsRequest*>(m_listFinishedRequests.RemoveHead());
        // At exit every worker is waited for before its data goes.
        if (request) request->CloseWorker(TRUE);
        delete request;
    }
}

int CMMORPGBaseApp::OnWebRequestMessage(WPARAM kind, LPARAM data)
{
    // The current request takes over the message and its data; without one, a result line's heap
    // block has to be freed here or it would leak.
    if (m_pWebRequest) return m_pWebRequest->OnMessage(kind, data);
    // A line of a request that was ended before it arrived: nobody keeps it.
    if (kind == CHttpsRequest::RESULT_LINE && data) HeapFree(GetProcessHeap(), 0, reinterpret_cast<LPVOID>(data));
    return 0;
}

BOOL CMMORPGBaseApp::IsWebRequestDone() { return m_pWebRequest && m_pWebRequest->IsFinished(); }

// Kind 4 and 6 carry the request's value; any other failure keeps its kind.
bool CMMORPGBaseApp::FailWebRequest(int kind, CCallHttpsRequest* request)
{
    // Kind 0 is success and leaves the results alone; true means that a failure was recorded and
    // the completion should stop.
    if (kind == 0) return false;
    if (kind == 4 || kind == 6) {
        m_nWebResult = kind == 4 ? WEB_RESULT_SEND_FAILED : WEB_RESULT_OPEN_FAILED;
        m_nWebSecondary = request ? static_cast<int>(request->GetResultValue()) : 0;
    } else {
        m_nWebResult = WEB_RESULT_FAILED;
        m_nWebSecondary = kind;
    }
    return true;
}

int CMMORPGBaseApp::OnAccountListDone(int kind, CCallHttpsRequest* request)
{
    CMMORPGBaseApp* app = BaseApp();
    // The failure is recorded before the request pointer is tested, so a failure without a request
    // still reaches m_nWebResult.
    if (!app || app->FailWebRequest(kind, request) || !request) return 0;
    int status = 0;
    int extra = 0;
    CAccountInfoArray& accounts = app->GetSession().GetSignInAccounts();
    CAccountInfoArray& notices = app->GetSession().GetSignInNotices();
    app->m_nWebResult = CHttpSorvantaCommand::ParseAccountInfoReply(request->GetLines(), accounts, notices,
                                                                    app->Is936(), &status, &extra);
    app->m_nWebSecondary = status;
    app->m_nAccountExtra = extra;
    StartupLog("sign-in answered (%d): %d accounts, %d notices", app->m_nWebResult,
               static_cast<int>(accounts.GetSize()), static_cast<int>(notices.GetSize()));
    // Replaced at each successful sign-in answer: these are the ids SendReadMessagesRequest later
    // reports as read.
    app->m_arrMessageIds.RemoveAll();
    for (INT_PTR i = 0; i < notices.GetSize(); ++i) app->m_arrMessageIds.Add(static_cast<DWORD>(notices[i].m_nId));
    return 0;
}

int CMMORPGBaseApp::OnReadMessagesDone(int kind, CCallHttpsRequest* request)
{
    CMMORPGBaseApp* app = BaseApp();
    if (!app || app->FailWebRequest(kind, request)) return 0;
    // The reply's lines are not looked at; ending with kind 0 is enough for success.
    app->m_nWebResult = 0;
    return 0;
}

int CMMORPGBaseApp::SendAccountListRequest(const char* account, const char* password)
{
    // The server's address must have arrived even when an operator's address then replaces it.
    if (m_strWebCommandAddress.IsEmpty()) return WEB_RESULT_NO_ADDRESS;
    CStringA address;
    if (!GetAuthCommandAddress(address)) address = m_strWebCommandAddress;
    if (!StartWebRequest(&CMMORPGBaseApp::OnAccountListDone)) return WEB_RESULT_NO_REQUEST;
    CStartupSession& session = GetSession();
    // Kept in the session because the read-messages request builds its address from the same
    // account and password later.
    session.SetLoginStrings(account, password);
    CDWordArray codes;
    GetProductCodes(codes);
    CStringA url;
    const int built =
        CHttpSorvantaCommand::MakeAccountInfoUrl(url, address.GetString(), session.GetLoginAccount().GetString(),
                                                 session.GetLoginPassword().GetString(), codes, TRUE, UseHttps());
    if (built != 1) return built;
    // 1 means only that the request is on its way; the answer comes through OnAccountListDone.
    // Other values are a WEB_RESULT code or what the address builder returned.
    return m_pWebRequest->Start(url.GetString()) ? 1 : WEB_RESULT_FAILED;
}

int CMMORPGBaseApp::SendReadMessagesRequest()
{
    if (m_strWebCommandAddress.IsEmpty()) return WEB_RESULT_NO_ADDRESS;
    CStringA address;
    if (!GetAuthCommandAddress(address)) address = m_strWebCommandAddress;
    if (!StartWebRequest(&CMMORPGBaseApp::OnReadMessagesDone)) return WEB_RESULT_NO_REQUEST;
    CStringA url;
    const CStartupSession& session = GetSession();
    const int built =
        CHttpSorvantaCommand::MakeReadMessagesUrl(url, address.GetString(), session.GetLoginAccount().GetString(),
                                                  session.GetLoginPassword().GetString(), m_arrMessageIds, UseHttps());
    if (built != 1) return built;
    return m_pWebRequest->Start(url.GetString()) ? 1 : WEB_RESULT_FAILED;
}

// ---- server text -------------------------------------------------------------------------

int CMMORPGBaseApp::AllocServerText()
{
    FreeServerText();
    // The parentheses zero the buffer, so it reads as an empty string before the first append.
    // Until this call AppendServerText drops whatever it is given.
    m_pServerText = new (std::nothrow) BYTE[SERVER_TEXT_SIZE]();
    return m_pServerText ? 1 : 0;
}

void CMMORPGBaseApp::FreeServerText()
{
    delete[] m_pServerText;
    m_pServerText = nullptr;
    m_nServerTextLength = 0;
}

void CMMORPGBaseApp::AppendServerText(const void* data, int length)
{
    if (!m_pServerText || !data || length <= 0) return;
    // Text beyond the buffer's 8192 bytes is cut.
    const int room = SERVER_TEXT_CAPACITY - m_nServerTextLength;
    // With 8000 bytes held, a piece of 500 is cut to 192. The length never passes 8192, which
    // leaves the last byte for the terminating zero.
    if (length > room) length = room;
    if (length <= 0) return;
    std::memcpy(m_pServerText + m_nServerTextLength, data, static_cast<std::size_t>(length));
    m_nServerTextLength += length;
    m_pServerText[m_nServerTextLength] = 0;
}

CStringA CMMORPGBaseApp::GetServerText() const
{
    if (!m_pServerText || m_nServerTextLength <= 0) return CStringA();
    return CStringA(reinterpret_cast<const char*>(m_pServerText));
}

// Splits at each "^p" mark and drops one line break right after it, as well as empty pieces:
// "ab^p", a line break, "cd^p^pef" gives "ab", "cd" and "ef". Returns 0 when no line results.
int CMMORPGBaseApp::SplitServerText(CArray<CStringA, const CStringA&>& lines)
{
    lines.RemoveAll();
    if (!m_pServerText || m_nServerTextLength <= 0) return 0;
    const char* text = reinterpret_cast<const char*>(m_pServerText);
    // Measured to the first zero byte, so text after an embedded zero is not split.
    const int length = static_cast<int>(std::strlen(text));
    // Must be the code page of the server's text: in pages such as 936 a trail byte can have the
    // value of '^' and would otherwise pass for a mark.
    const UINT codePage = GetCodePage();
    int start = 0;
    int i = 0;
    while (i < length) {
        if (text[i] == '^' && i + 1 < length && text[i + 1] == 'p') {
            if (i > start) lines.Add(CStringA(text + start, i - start));
            i += 2;
            if (i + 1 < length && text[i] == '\r' && text[i + 1] == '\n')
                i += 2;
            else if (i < length && text[i] == '\n')
                ++i;
            start = i;
            continue;
        }
        // A double-byte character is never split: its lead byte skips its
        // trail byte.
        i += IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[i])) && i + 1 < length ? 2 : 1;
    }
    // The text after the last mark, or the whole text when there is none.
    if (length > start) lines.Add(CStringA(text + start, length - start));
    return lines.IsEmpty() ? 0 : 1;
}

// ---- chat snapshot -------------------------------------------------------------------------

int CMMORPGBaseApp::SnapshotRecentChat()
{
    if (!m_pRecentChat || !m_pChatSnapshot) return 0;
    // The snapshot's last byte is not written and keeps the value it had.
    std::memcpy(m_pChatSnapshot, m_pRecentChat, CHAT_BUFFER_SIZE - 1);
    return 1;
}
