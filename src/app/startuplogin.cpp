// What the start-up scenes ask of the application on the login road: the
// version check with the login server through the login-phase services and
// the socket, the information text, and the login strings between the login
// profile and the application.
#include <ctime>

#include "app/ryonlineapp.h"
#include "app/services/loginprofile.h"
#include "app/loginservices.h"
#include "app/services/startuplog.h"
#include "game/lists/itemdatatable.h"
#include "net/tern/ternsocket.h"

// On failure *version is left untouched. A null pointer is allowed when only the success matters.
BOOL CRyOnlineApp::ReadLoginClientVersion(DWORD* version)
{
    if (!ReadClientVersion()) {
        StartupLogAt(platform::LogLevel::Error, "the client's version record cannot be read (product code %lu)",
                     static_cast<unsigned long>(GetProductCode()));
        return FALSE;
    }
    if (version) *version = GetClientVersion();
    return TRUE;
}

BOOL CRyOnlineApp::PrepareVersionCheck(const CCheckVerInfoArray& checks)
{
    // The text buffer comes first, and when it cannot be had no check is queued. Nothing is
    // released here on failure; DropVersionCheck is the counterpart for both.
    if (!AllocServerText() || !QueueVersionCheck(checks)) {
        StartupLogAt(platform::LogLevel::Error, "the version check cannot be prepared");
        return FALSE;
    }
    // Reached only when the buffer and the queue are both ready.
    BeginVersionCheck();
    return TRUE;
}

BOOL CRyOnlineApp::ConnectLoginServer(int* error)
{
    CStringA host;
    int port = 0;
    GetLoginServer(host, port);
    // Connect answers 0 on success, the reverse of this method's own result.
    if (m_socket.Connect(host.GetString(), port, CVESKOnlineGameBaseSocket::MODE_LOGIN) == 0) {
        StartupLogAt(platform::LogLevel::Notice, "connecting to the login server %s:%d", host.GetString(), port);
        return TRUE;
    }
    // Fetched before the log call, so that later work cannot replace the code. Without an error
    // pointer the log line shows 0.
    if (error) *error = CTernSocket::GetLastError();
    StartupLogAt(platform::LogLevel::Warning, "the login server %s:%d refused the connection (%d)", host.GetString(),
                 port, error ? *error : 0);
    return FALSE;
}

// Sends over the socket that ConnectLoginServer connected, so that must come first. The server
// address is fetched again only for the log line.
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
    // A missing buffer and one that has received nothing both give an empty text.
    if (!m_pServerText || m_nServerTextLength <= 0) return CStringA();
    // The string is built up to the first zero byte, so the buffer has to be terminated. The
    // result is a copy and stays usable after DropVersionCheck.
    return CStringA(reinterpret_cast<const char*>(m_pServerText));
}

// Undoes both halves of PrepareVersionCheck: the queued updates and the text buffer.
void CRyOnlineApp::DropVersionCheck()
{
    DropVersionUpdates();
    FreeServerText();
}

int CRyOnlineApp::GetItemAppearancePart(LONG itemId)
{
    const CItemData* item = m_itemData.Find(itemId);
    // 255 stands for an unknown item. HasItemRecord tells that case apart from a record that holds
    // 255 itself.
    return item ? item->m_wValue1 : 255;
}

BOOL CRyOnlineApp::HasItemRecord(LONG itemId) { return m_itemData.Find(itemId) != nullptr ? TRUE : FALSE; }

// The four profile accessors work on the login profile directly. The account and password that
// SendGameLogin sends are separate members of the application, so changing the profile does not
// change them.
CStringA CRyOnlineApp::GetProfileAccountId() { return GetLoginProfile().GetAccountName(); }

CStringA CRyOnlineApp::GetProfilePassword() { return GetLoginProfile().GetPassword(); }

void CRyOnlineApp::SetProfileAccountId(const char* account) { GetLoginProfile().SetAccountName(account); }

void CRyOnlineApp::SetProfilePassword(const char* password) { GetLoginProfile().SetPassword(password); }

// ---- the account selection -----------------------------------------------------------

void CRyOnlineApp::SetChosenAccount(const CAccountInfo& account)
{
    // A full copy, so the caller's account list may be released afterwards.
    m_chosenAccount = account;
    // The first number goes out later with the game login, and the key below with the world list
    // request, so an account must be chosen before either is sent.
    m_dwAccountNumber = m_dwAccountNumber2 = account.GetAccountNumber();
    m_dwWorldListKey = account.GetWorldListKey();
    CStringA code;
    IdCodeToText(m_dwAccountNumber, code);
    StartupLog("account %s chosen", code.GetString());
}

BOOL CRyOnlineApp::OpenWebPage(int page)
{
    // The operator's pages lie beside its account web service.
    CStringA address;
    // The stored address carries no scheme; it is put in front here. The region sent along is
    // derived from the client's code page.
    address.Format("%s://%s?page=%d&region=%d", UseHttps() ? "https" : "http", m_strWebCommandAddress.GetString(), page,
                   GetRegionIndex(GetCodePage()));
    StartupLog("opening web page %d", page);
    return OpenWithShell(address.GetString()) ? TRUE : FALSE;
}

// The last account, world and character numbers live only in the login profile. Their setters
// change it in memory, and SaveLoginProfile has to follow for them to be kept.
DWORD CRyOnlineApp::GetLastAccountNumber() { return GetLoginProfile().m_dwAccount; }

void CRyOnlineApp::SetLastAccountNumber(DWORD number) { GetLoginProfile().m_dwAccount = number; }

DWORD CRyOnlineApp::GetLastWorldId() { return GetLoginProfile().m_dwWorld; }

void CRyOnlineApp::SetLastWorldId(DWORD id) { GetLoginProfile().m_dwWorld = id; }

// ---- the world selection -------------------------------------------------------------

BOOL CRyOnlineApp::RequestWorldList()
{
    // The login is accepted before the request goes out, and it stays accepted when sending fails.
    AcceptLogin();
    if (!m_socket.SendWorldRequest(GetProductCode(), m_dwWorldListKey)) return FALSE;
    StartupLog("world list requested");
    return TRUE;
}

void CRyOnlineApp::SetGameServer(const char* host, int port)
{
    // A null host becomes an empty string. Nothing is connected yet; ConnectGameServer uses the
    // stored host and port.
    m_strGameHost = host ? host : "";
    m_nGamePort = port;
    StartupLog("world at %s:%d chosen", m_strGameHost.GetString(), port);
}

// ---- the game login ------------------------------------------------------------------

BOOL CRyOnlineApp::ConnectGameServer(int* error)
{
    // Uses the same socket object as the login server connection, now in game mode, and needs
    // SetGameServer to have run before.
    if (m_socket.Connect(m_strGameHost.GetString(), m_nGamePort, CVESKOnlineGameBaseSocket::MODE_GAME) == 0) {
        StartupLogAt(platform::LogLevel::Notice, "connecting to the game server %s:%d", m_strGameHost.GetString(),
                     m_nGamePort);
        return TRUE;
    }
    if (error) *error = CTernSocket::GetLastError();
    StartupLogAt(platform::LogLevel::Warning, "the game server %s:%d refused the connection (%d)",
                 m_strGameHost.GetString(), m_nGamePort, error ? *error : 0);
    return FALSE;
}

// The socket reports a game connection as connected only once it can be
// written to, that is after the key exchange: connected in game mode is the
// secure channel ready.
int CRyOnlineApp::GetGameConnectionState()
{
    const int state = GetConnectionState();
    // All three conditions must hold. A connected login-mode socket, or a game one not yet
    // notified, still reports the plain connection state.
    if (state == CONNECTION_CONNECTED && m_socket.GetMode() == CVESKOnlineGameBaseSocket::MODE_GAME &&
        m_socket.IsConnectedNotified())
        return CONNECTION_RESULT_OK;
    return state;
}

BOOL CRyOnlineApp::SendGameLogin()
{
    // The phase changes before the login is sent, so it is already in place when an answer
    // arrives. A failed send takes it back with ResetGamePhase.
    BeginGameConnect();
    if (!m_socket.SendGameLogin(m_strAccount.GetString(), m_strPassword.GetString(), m_dwAccountNumber)) {
        ResetGamePhase();
        StartupLogAt(platform::LogLevel::Warning, "the game login cannot be sent");
        return FALSE;
    }
    StartupLog("game login sent to %s:%d", m_strGameHost.GetString(), m_nGamePort);
    return TRUE;
}

// ---- the character selection -----------------------------------------------------------

BOOL CRyOnlineApp::SendCharaListRequest()
{
    // The socket's character requests report success with a positive value, so both 0 and negative
    // results count as failure here and in the four methods below.
    if (m_socket.SendCharaListRequest() <= 0) return FALSE;
    StartupLog("character list requested");
    return TRUE;
}

BOOL CRyOnlineApp::SendCharaMakingRequest()
{
    if (m_socket.SendCharaMakingRequest() <= 0) return FALSE;
    StartupLog("making data requested");
    return TRUE;
}

BOOL CRyOnlineApp::SendCharaCreate(const SCharaCreateRecord& record)
{
    if (m_socket.SendCharaCreate(record) <= 0) return FALSE;
    StartupLog("character creation sent");
    return TRUE;
}

BOOL CRyOnlineApp::SendCharaDelete(DWORD id)
{
    // TRUE means only that the request was sent. Whether the character is really deleted depends
    // on the server's answer.
    if (m_socket.SendChara4(id) <= 0) return FALSE;
    StartupLog("deletion of character %lu sent", static_cast<unsigned long>(id));
    return TRUE;
}

BOOL CRyOnlineApp::SendCharaSelect(DWORD id)
{
    if (m_socket.SendCharaLoad(id) <= 0) return FALSE;
    StartupLog("entering the game with character %lu", static_cast<unsigned long>(id));
    return TRUE;
}

DWORD CRyOnlineApp::GetLastCharacterId() { return GetLoginProfile().m_dwCharacter; }

void CRyOnlineApp::SetLastCharacterId(DWORD id) { GetLoginProfile().m_dwCharacter = id; }

void CRyOnlineApp::SaveLoginProfile()
{
    GetLoginProfile().Save("login");
    StartupLog("login profile saved");
}

void CRyOnlineApp::MarkCharacterInGame()
{
    // Seconds of the system clock, stored before the in-game flag is set, so code that reacts to
    // the flag finds the entry time present.
    m_llGameEntryTime = static_cast<LONGLONG>(std::time(nullptr));
    SetCharacterInGame(1);
    StartupLog("character %d in the game (phase %d)", m_gameCore.GetMyCharacterId(), GetGamePhaseState());
}

int CRyOnlineApp::EnterCharacterField()
{
    // The field is entered first, and only then is the scene that belongs to it asked for.
    m_gameCore.EnterField();
    return GetMainSceneIdForField();
}

CString CRyOnlineApp::GetPlaceName(DWORD placeId)
{
    // Id 0 means no place and skips the lookup. It gives an empty name, as an id unknown to the
    // map does.
    const CRyField* field = placeId ? m_map.FindField(static_cast<int>(placeId)) : nullptr;
    return field ? field->name : CString();
}
