// What the login road asks of the application's services: the version
// check's records and buffers, the web sign-in and the login profile.
#include "app/startupservices.h"

#include "app/loginservices.h"
#include "app/mmorpgbaseapp.h"
#include "app/services/loginprofile.h"
#include "app/services/services.h"
#include "startup/startuplog.h"

// ---- the version check -----------------------------------------------------------------

BOOL CAppStartupServices::ReadClientVersion(DWORD* version)
{
    // The record has to be read before GetClientVersion is asked. On failure *version keeps its
    // old value.
    if (!m_app.ReadClientVersion()) {
        StartupLogAt(platform::LogLevel::Error, "the client's version record cannot be read (product code %lu)",
                     static_cast<unsigned long>(m_app.GetProductCode()));
        return FALSE;
    }
    if (version) *version = m_app.GetClientVersion();
    return TRUE;
}

DWORD CAppStartupServices::GetProductCode() { return m_app.GetProductCode(); }

void CAppStartupServices::GetLoginServer(CStringA& host, int& port) { m_app.GetLoginServer(host, port); }

BOOL CAppStartupServices::PrepareVersionCheck(const CCheckVerInfoArray& checks)
{
    // The text buffer is allocated first, and the checks are queued only if that worked. A failure
    // is not logged here, and what was obtained stays until DropVersionCheck.
    return m_app.AllocServerText() && m_app.QueueVersionCheck(checks) ? TRUE : FALSE;
}

// Turns the pointer to the active update into a plain yes or no; the update itself is not handed
// out.
BOOL CAppStartupServices::IsClientUpdateReceived() { return m_app.FindActiveVersionUpdate() ? TRUE : FALSE; }

CStringA CAppStartupServices::GetInformationText() { return m_app.GetServerText(); }

void CAppStartupServices::SplitInformationPages(CArray<CStringA, const CStringA&>& pages)
{
    m_app.SplitServerText(pages);
}

// Releases what PrepareVersionCheck set up, so the text and its pages have to be fetched before
// this call.
void CAppStartupServices::DropVersionCheck()
{
    m_app.DropVersionUpdates();
    m_app.FreeServerText();
}

// ---- the web sign-in ---------------------------------------------------------------------

int CAppStartupServices::StartWebSignIn()
{
    const CStartupSession& session = m_app.GetSession();
    // The account and password come from the session, not from the login profile. The
    // application's result is returned unchanged.
    return m_app.SendAccountListRequest(session.GetLoginAccount().GetString(), session.GetLoginPassword().GetString());
}

int CAppStartupServices::StartNoticeAck() { return m_app.SendReadMessagesRequest(); }

// This and the next four methods pass on the state of the application's web request, which
// StartWebSignIn or StartNoticeAck began. The caller polls for the end before it reads the error
// and detail.
BOOL CAppStartupServices::HasWebCommand() { return m_app.HasWebRequest(); }

BOOL CAppStartupServices::IsWebCommandFinished() { return m_app.IsWebRequestDone(); }

int CAppStartupServices::GetWebError() { return m_app.GetWebResult(); }

int CAppStartupServices::GetWebDetail() { return m_app.GetWebSecondary(); }

// Ends the request with 0 as its argument, whether or not it has finished.
void CAppStartupServices::DropWebCommand() { m_app.EndWebRequest(0); }

BOOL CAppStartupServices::OpenWebPage(int page)
{
    // The operator's pages lie beside its account web service.
    CStringA address;
    // The scheme is added here because the web command address is stored without one. The region
    // follows from the code page.
    address.Format("%s://%s?page=%d&region=%d", m_app.UseHttps() ? "https" : "http",
                   m_app.GetWebCommandAddress().GetString(), page, GetRegionIndex(m_app.GetCodePage()));
    StartupLog("opening web page %d", page);
    return m_app.OpenWithShell(address.GetString()) ? TRUE : FALSE;
}

// ---- the login profile -------------------------------------------------------------------

CStringA CAppStartupServices::GetProfileAccountId() { return GetLoginProfile().GetAccountName(); }

CStringA CAppStartupServices::GetProfilePassword() { return GetLoginProfile().GetPassword(); }

// Changes the profile in memory only, as the setters below do. SaveLoginProfile must follow to
// keep the values for the next start.
void CAppStartupServices::SetProfileAccountId(const char* account) { GetLoginProfile().SetAccountName(account); }

void CAppStartupServices::SetProfilePassword(const char* password) { GetLoginProfile().SetPassword(password); }

DWORD CAppStartupServices::GetLastAccountNumber() { return GetLoginProfile().m_dwAccount; }

void CAppStartupServices::SetLastAccountNumber(DWORD number) { GetLoginProfile().m_dwAccount = number; }

DWORD CAppStartupServices::GetLastWorldId() { return GetLoginProfile().m_dwWorld; }

void CAppStartupServices::SetLastWorldId(DWORD id) { GetLoginProfile().m_dwWorld = id; }

DWORD CAppStartupServices::GetLastCharacterId() { return GetLoginProfile().m_dwCharacter; }

void CAppStartupServices::SetLastCharacterId(DWORD id) { GetLoginProfile().m_dwCharacter = id; }

void CAppStartupServices::SaveLoginProfile()
{
    // Stores the whole profile under one name, so a single call after several setters is enough.
    GetLoginProfile().Save("login");
    StartupLog("login profile saved");
}

// ---- the operator's switches -------------------------------------------------------------

BOOL CAppStartupServices::IsShowRealUsers() { return m_app.CMMORPGBaseApp::GetWorldRealUsers() != 0 ? TRUE : FALSE; }

BOOL CAppStartupServices::IsLockedWorldEnabled()
{
    // The class name in the call selects the base application's own version, even if a derived
    // application overrides it. IsShowRealUsers does the same.
    return m_app.CMMORPGBaseApp::GetEnableLockedWorld() != 0 ? TRUE : FALSE;
}
