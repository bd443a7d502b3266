/*
 * Drives the client's way from the login server to a character in the game and keeps the state
 * that way depends on. Two counters carry the progress: the login state, which covers the version
 * check and the world list, and the game phase, which covers the game login and the character. The
 * usual order is version check, chosen account, world list, chosen game server, game login and
 * then the character requests, because later steps send what earlier ones stored. The send methods
 * hand a request to the socket and report only whether it was taken; answers reach the session
 * through its setters. Item, place, nation and job names are looked up in tables the session does
 * not own.
 */
#include "startup/startupsession.h"

#include <ctime>

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "game/lists/itemdatatable.h"
#include "net/protocol/rysocket.h"
#include "net/tern/loginsite.h"
#include "net/tern/ternsocket.h"
#include "startup/startuphost.h"
#include "startup/startuplog.h"
#include "startup/startupservices.h"
#include "world/field/rymap.h"

// ---- the connection's phases -------------------------------------------------------------

void CStartupSession::RaiseLoginState(int state)
{
    // Only the version-check states 2 to 7 are raised here.
    if (state >= LOGIN_STATE_VERSION_FIRST && state <= LOGIN_STATE_VERSION_LAST && state > m_nLoginState)
        m_nLoginState = state;
}

// Moves only between logged in and in the game. In phase 0, 1 or 4 the call changes nothing, so a
// late call cannot turn a refused or reset connection into a playing one.
void CStartupSession::SetCharacterInGame(int inGame)
{
    if (inGame && m_nGamePhase == GAME_PHASE_LOGGED_IN)
        m_nGamePhase = GAME_PHASE_IN_GAME;
    else if (!inGame && m_nGamePhase == GAME_PHASE_IN_GAME)
        m_nGamePhase = GAME_PHASE_LOGGED_IN;
}

// Of the login states only 1 and 8 count, the two in which an answer is awaited. With game phase
// 0, login state 3 (an outcome) or 9 (list complete) gives FALSE; from game phase 2 or 3 the
// result is TRUE whatever the login state.
BOOL CStartupSession::IsConnectionPhase() const
{
    return m_nGamePhase == GAME_PHASE_LOGGED_IN || m_nGamePhase == GAME_PHASE_IN_GAME ||
                   m_nLoginState == LOGIN_STATE_VERSION_CHECK || m_nLoginState == LOGIN_STATE_ACCEPTED
               ? TRUE
               : FALSE;
}

// ---- the version check -------------------------------------------------------------------

BOOL CStartupSession::ReadClientVersion(DWORD* version)
{
    // The services write straight into the member, so SendVersionCheck can log the version later
    // even when the caller passed a null pointer here.
    IStartupServices* services = GetStartupServices();
    if (!services || !services->ReadClientVersion(&m_dwClientVersion)) return FALSE;
    if (version) *version = m_dwClientVersion;
    return TRUE;
}

BOOL CStartupSession::PrepareVersionCheck(const CCheckVerInfoArray& checks)
{
    IStartupServices* services = GetStartupServices();
    if (!services || !services->PrepareVersionCheck(checks)) {
        StartupLogAt(platform::LogLevel::Error, "the version check cannot be prepared");
        return FALSE;
    }
    // Set only after the preparation succeeded. This plain assignment can also lower the state,
    // which RaiseLoginState cannot: after an outcome of 5, a new check has to start from 1 again
    // before an outcome of 3 can register.
    BeginVersionCheck();
    return TRUE;
}

// Without a socket or services *error is left untouched, so callers should initialise it. A bad
// port gives 0, and a refused connection gives the network layer's code.
BOOL CStartupSession::ConnectLoginServer(int* error)
{
    IStartupServices* services = GetStartupServices();
    if (!m_pSocket || !services) return FALSE;
    CStringA host;
    // Starting from 0 makes the range check below fail if the services leave the port unset.
    int port = 0;
    services->GetLoginServer(host, port);
    if (port < 1 || port > 0xFFFF) {
        // The services said why; nothing is tried.
        if (error) *error = 0;
        StartupLogAt(platform::LogLevel::Error,
                     "no connection to the login server %s: port %d is not one from 1 to 65535", host.GetString(),
                     port);
        return FALSE;
    }
    // Connect returns 0 on success, and TRUE here means only that the attempt has begun.
    if (m_pSocket->Connect(host.GetString(), port, CVESKOnlineGameBaseSocket::MODE_LOGIN) == 0) {
        StartupLogAt(platform::LogLevel::Notice, "connecting to the login server %s:%d", host.GetString(), port);
        return TRUE;
    }
    if (error) *error = CTernSocket::GetLastError();
    StartupLogAt(platform::LogLevel::Warning, "the login server %s:%d refused the connection (%d)", host.GetString(),
                 port, error ? *error : 0);
    return FALSE;
}

BOOL CStartupSession::SendVersionCheck(const CCheckVerInfoArray& checks)
{
    IStartupServices* services = GetStartupServices();
    if (!m_pSocket || !services) return FALSE;
    if (!m_pSocket->SendVersionCheck(services->GetProductCode(), checks)) return FALSE;
    // The address is fetched again only for the log line; the message goes out on the connection
    // the socket already has.
    CStringA host;
    int port = 0;
    services->GetLoginServer(host, port);
    StartupLog("version check sent to %s:%d (client version %lu)", host.GetString(), port,
               static_cast<unsigned long>(m_dwClientVersion));
    return TRUE;
}

// ---- the sign-in ---------------------------------------------------------------------------

void CStartupSession::SetChosenAccount(const CAccountInfo& account)
{
    // Has to run before RequestWorldList and SendGameLogin: the first sends the key kept here, the
    // second the account number. Both are copied out of the record, so they stay as they are until
    // the next call.
    m_chosenAccount = account;
    m_dwAccountNumber = account.GetAccountNumber();
    m_dwWorldListKey = account.GetWorldListKey();
    char code[9] = {};
    // A non-zero return means the number could not be encoded; the code is then cut to nothing so
    // that no partial text reaches the log.
    if (EncodeIdCode(m_dwAccountNumber, code) != 0) code[0] = '\0';
    StartupLog("account %s chosen", code);
}

// ---- the world list ----------------------------------------------------------------------

BOOL CStartupSession::RequestWorldList()
{
    // Setting 8 before sending also takes a 9 from an earlier list back, so the old completion is
    // not mistaken for the answer to this request.
    AcceptLogin();
    if (IStartupHost* host = GetStartupHost()) host->KeepConnectionAlive(TRUE);
    IStartupServices* services = GetStartupServices();
    if (!m_pSocket || !services) return FALSE;
    if (!m_pSocket->SendWorldRequest(services->GetProductCode(), m_dwWorldListKey)) return FALSE;
    StartupLog("world list requested");
    return TRUE;
}

// Stores the address without connecting; ConnectGameServer and the log line of SendGameLogin read
// it later. A null host is kept as an empty string.
void CStartupSession::SetGameServer(const char* host, int port)
{
    m_strGameHost = host ? host : "";
    m_nGamePort = port;
    StartupLog("world at %s:%d chosen", m_strGameHost.GetString(), port);
}

// The name lives in the game core, not in the session, and is dropped when there is no core.
void CStartupSession::SetWorldName(const WCHAR* name)
{
    if (CGameCore* core = CDataContext::Current().GetGameCore()) core->m_strWorldName = name ? name : u"";
}

// ---- the game login ----------------------------------------------------------------------

BOOL CStartupSession::ConnectGameServer(int* error)
{
    // The game phase is not touched by connecting; it moves to 1 in SendGameLogin. Progress is
    // read through GetGameConnectionState.
    if (!m_pSocket) return FALSE;
    if (m_pSocket->Connect(m_strGameHost.GetString(), m_nGamePort, CVESKOnlineGameBaseSocket::MODE_GAME) == 0) {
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
int CStartupSession::GetGameConnectionState() const
{
    const int state = m_nConnectionState;
    // Example: state 3 in game mode stays 3 until the socket has notified the connection, then
    // reads as 5. In login mode 3 stays 3. The stored state itself is never changed here.
    if (state == CONNECTION_CONNECTED && m_pSocket && m_pSocket->GetMode() == CVESKOnlineGameBaseSocket::MODE_GAME &&
        m_pSocket->IsConnectedNotified())
        return CONNECTION_RESULT_OK;
    return state;
}

BOOL CStartupSession::SendGameLogin()
{
    // Phase 1 is entered before the send and clears the result code of an earlier refusal, which
    // is why the failure branch has to take the phase back.
    BeginGameConnect();
    if (!m_pSocket ||
        !m_pSocket->SendGameLogin(m_strAccount.GetString(), m_strPassword.GetString(), m_dwAccountNumber)) {
        // Nothing was sent, so no answer can move the phase on: it returns to 0 and the host is
        // told to stop keeping the connection alive.
        ResetGamePhase();
        if (IStartupHost* host = GetStartupHost()) host->KeepConnectionAlive(FALSE);
        StartupLogAt(platform::LogLevel::Warning, "the game login cannot be sent");
        return FALSE;
    }
    StartupLog("game login sent to %s:%d", m_strGameHost.GetString(), m_nGamePort);
    return TRUE;
}

// ---- the character selection -------------------------------------------------------------

BOOL CStartupSession::SendCharaListRequest()
{
    // The character requests count a result above 0 as sent, whereas Connect reports success with
    // 0. Keep the two conventions apart when adding a request.
    if (!m_pSocket || m_pSocket->SendCharaListRequest() <= 0) return FALSE;
    StartupLog("character list requested");
    return TRUE;
}

BOOL CStartupSession::SendCharaMakingRequest()
{
    if (!m_pSocket || m_pSocket->SendCharaMakingRequest() <= 0) return FALSE;
    StartupLog("making data requested");
    return TRUE;
}

BOOL CStartupSession::SendCharaCreate(const SCharaCreateRecord& record)
{
    if (!m_pSocket || m_pSocket->SendCharaCreate(record) <= 0) return FALSE;
    StartupLog("character creation sent");
    return TRUE;
}

BOOL CStartupSession::SendCharaDelete(DWORD id)
{
    if (!m_pSocket || m_pSocket->SendChara4(id) <= 0) return FALSE;
    StartupLog("deletion of character %lu sent", static_cast<unsigned long>(id));
    return TRUE;
}

BOOL CStartupSession::SendCharaSelect(DWORD id)
{
    // Sending the choice leaves the phase at logged in; MarkCharacterInGame moves it.
    if (!m_pSocket || m_pSocket->SendCharaLoad(id) <= 0) return FALSE;
    StartupLog("entering the game with character %lu", static_cast<unsigned long>(id));
    return TRUE;
}

void CStartupSession::SetCurrentCharacterName(const WCHAR* name)
{
    if (CGameCore* core = CDataContext::Current().GetGameCore()) core->m_strCharacterName = name ? name : u"";
}

void CStartupSession::MarkCharacterInGame()
{
    // The time is stored whatever the phase, while SetCharacterInGame acts only from phase 2. The
    // phase in the log line therefore shows whether the move took place.
    m_llGameEntryTime = static_cast<LONGLONG>(std::time(nullptr));
    SetCharacterInGame(1);
    const CGameCore* core = CDataContext::Current().GetGameCore();
    StartupLog("character %d in the game (phase %d)", core ? core->GetMyCharacterId() : 0, m_nGamePhase);
}

// ---- names and items ---------------------------------------------------------------------

int CStartupSession::GetItemAppearancePart(LONG itemId) const
{
    const CItemData* item = m_pItems ? m_pItems->Find(itemId) : nullptr;
    // 255 stands for a missing table as well as for an unknown item; HasItemRecord tells whether a
    // record exists.
    return item ? item->m_wValue1 : 255;
}

BOOL CStartupSession::HasItemRecord(LONG itemId) const
{
    return m_pItems && m_pItems->Find(itemId) != nullptr ? TRUE : FALSE;
}

CString CStartupSession::GetPlaceName(DWORD placeId) const
{
    // Place 0 means no place and is answered with an empty name without a lookup.
    const CRyField* field = placeId && m_pMap ? m_pMap->FindField(static_cast<int>(placeId)) : nullptr;
    return field ? field->name : CString();
}

CString CStartupSession::GetNationName(int nation)
{
    // Nation and job names come from the current game core rather than from the session's tables,
    // so these lookups are static and give an empty string while there is no core.
    const CGameCore* core = CDataContext::Current().GetGameCore();
    return core ? core->GetNationName(nation) : CString();
}

CString CStartupSession::GetJobName(int job)
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    return core ? core->GetJobName(job) : CString();
}
