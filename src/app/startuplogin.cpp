// What the start-up scenes ask of the application on the login road: the
// version check with the login server through the login-phase services and
// the socket, the information text, and the login strings between the login
// profile and the application.
#include "app/ryonlineapp.h"
#include "app/services/loginprofile.h"
#include "app/services/startuplog.h"
#include "game/lists/itemdatatable.h"
#include "net/tern/ternsocket.h"

BOOL CRyOnlineApp::ReadLoginClientVersion(DWORD* version)
{
    if (!ReadClientVersion()) {
        StartupLog("the client's version record cannot be read (product code %lu)",
                   static_cast<unsigned long>(GetProductCode()));
        return FALSE;
    }
    if (version) *version = GetClientVersion();
    return TRUE;
}

BOOL CRyOnlineApp::PrepareVersionCheck(const CCheckVerInfoArray& checks)
{
    if (!AllocServerText() || !QueueVersionCheck(checks)) {
        StartupLog("the version check cannot be prepared");
        return FALSE;
    }
    BeginVersionCheck();
    return TRUE;
}

BOOL CRyOnlineApp::ConnectLoginServer(int* error)
{
    CStringA host;
    int port = 0;
    GetLoginServer(host, port);
    if (m_socket.Connect(host.GetString(), port, CVESKOnlineGameBaseSocket::MODE_LOGIN) == 0) {
        StartupLog("connecting to the login server %s:%d", host.GetString(), port);
        return TRUE;
    }
    if (error) *error = CTernSocket::GetLastError();
    StartupLog("the login server %s:%d refused the connection (%d)", host.GetString(), port, error ? *error : 0);
    return FALSE;
}

BOOL CRyOnlineApp::SendVersionCheck(const CCheckVerInfoArray& checks)
{
    if (!m_socket.SendVersionCheck(GetProductCode(), checks)) return FALSE;
    CStringA host;
    int port = 0;
    GetLoginServer(host, port);
    StartupLog("version check sent to %s:%d (client version %lu)", host.GetString(), port,
               static_cast<unsigned long>(GetClientVersion()));
    return TRUE;
}

CStringA CRyOnlineApp::GetInformationText()
{
    if (!m_pServerText || m_nServerTextLength <= 0) return CStringA();
    return CStringA(reinterpret_cast<const char*>(m_pServerText));
}

void CRyOnlineApp::DropVersionCheck()
{
    DropVersionUpdates();
    FreeServerText();
}

int CRyOnlineApp::GetItemAppearancePart(LONG itemId)
{
    const CItemData* item = m_itemData.Find(itemId);
    return item ? item->m_wValue1 : 255;
}

CStringA CRyOnlineApp::GetProfileAccountId() { return GetLoginProfile().GetAccountName(); }

CStringA CRyOnlineApp::GetProfilePassword() { return GetLoginProfile().GetPassword(); }

void CRyOnlineApp::SetProfileAccountId(const char* account) { GetLoginProfile().SetAccountName(account); }

void CRyOnlineApp::SetProfilePassword(const char* password) { GetLoginProfile().SetPassword(password); }
