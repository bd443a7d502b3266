// The network tick and the routing of server events: the application polls
// the game socket from the main loop in fixed 200 ms steps, flushes its send
// batch, keeps the connection alive, watches the latency, and routes every
// socket event that comes back through OnSocketNotify.
#include "data/rulehelpers.h"
#include "app/ryonlineapp.h"
#include "net/protocol/gamenotify.h"
#include "scenes/warningqueue.h"
#include "startup/startuplog.h"

// ---- the tick ---------------------------------------------------------------

int CMMORPGBaseApp::StepNetwork()
{
    if (m_dwNetworkInterval == 0) return 1;
    const DWORD now = GetClockTime();
    CRySocket* socket = GetSocket();

    if (IsConnectionPhase() && m_dwKeepAliveInterval != 0 &&
        GetTickSpan(m_dwLastKeepAlive, now) >= m_dwKeepAliveInterval) {
        m_dwLastKeepAlive = now;
        if (socket) socket->SendKeepAlive();
    }

    const DWORD elapsed = GetTickSpan(m_dwNetworkBase, now);
    if (elapsed >= m_dwNetworkInterval) {
        const DWORD steps = elapsed / m_dwNetworkInterval;
        const DWORD advance = steps * m_dwNetworkInterval;
        // Across the clock's wrap the span is one short; the extra
        // millisecond keeps the base from falling behind.
        const DWORD extra = advance >= 0xFFFFFFFFu - m_dwNetworkBase ? 1u : 0u;
        m_dwNetworkBase += advance + extra;
        if (socket) {
            socket->Flush();
            socket->Poll(static_cast<int>(steps));
        }
    } else if (socket && socket->IsSendPending()) {
        m_dwNetworkBase = now;
        socket->Flush();
        socket->Poll(1);
    }

    OnNetworkTick();
    ReapWebRequests();
    return 1;
}

void CMMORPGBaseApp::StartKeepAlive()
{
    m_dwKeepAliveInterval = GetKeepAliveInterval();
    m_dwLastKeepAlive = GetClockTime();
}

void CMMORPGBaseApp::StopKeepAlive() { m_dwKeepAliveInterval = 0; }

int CMMORPGBaseApp::IsConnectionPhase() { return GetSession().IsConnectionPhase() ? 1 : 0; }

// The latency watchdog: in the game, an average round trip reaching the
// limit closes the game connection as on request (event 3, reason 3). Only
// a connection not closed yet is closed, so a watchdog that keeps seeing the
// old average does not raise the event again on every tick.
void CRyOnlineApp::OnNetworkTick()
{
    const int phase = m_startupSession.GetGamePhaseState();
    if (phase != CStartupSession::GAME_PHASE_LOGGED_IN && phase != CStartupSession::GAME_PHASE_IN_GAME) return;
    const double average = static_cast<double>(m_latency.GetAverageLatency()) * 0.001;
    if (average < static_cast<double>(static_cast<DWORD>(m_dwLatencyLimit))) return;
    if (!m_socket.IsConnectedNotified()) return;
    m_socket.Close();
}

// ---- socket events ----------------------------------------------------------

void CMMORPGBaseApp::OnSocketNotify(const SGameNotice& notice)
{
    const int nValue = notice.value;
    switch (notice.event) {
    case CVESKOnlineGameBaseSocket::EVENT_CONNECTED:
        GetSession().SetConnectionState(CStartupSession::CONNECTION_CONNECTED);
        break;
    case CVESKOnlineGameBaseSocket::EVENT_CONNECT_FAILED:
        GetSession().SetConnectionState(CStartupSession::CONNECTION_FAILED);
        break;
    case CVESKOnlineGameBaseSocket::EVENT_DISCONNECTED:
        if (!OnConnectionError(nValue)) OnConnectionLost(nValue);
        break;
    case CVESKOnlineGameBaseSocket::EVENT_CLOSED: ReportFatalCode(3, nValue); break;
    case CVESKOnlineGameBaseSocket::EVENT_GAME_OK: DispatchServerEvent(notice); break;
    case CVESKOnlineGameBaseSocket::EVENT_GAME_FAILED:
        OnServerFailure(notice.event, nValue);
        DispatchServerEvent(notice);
        break;
    case CVESKOnlineGameBaseSocket::EVENT_LOGIN_MESSAGE: OnLoginNotify(notice); break;
    case CVESKOnlineGameBaseSocket::EVENT_RESULT:
        GetSession().SetConnectionState(!notice.object.IsEmpty() ? CStartupSession::CONNECTION_RESULT_ERROR
                                                                 : CStartupSession::CONNECTION_RESULT_OK);
        break;
    default: break;
    }
}

// Login-phase notices. The world entries (30), the world count (31) and the
// version update notices (34) carry the login-phase message objects, which
// the login-phase services apply.
void CMMORPGBaseApp::OnLoginNotify(const SGameNotice& notice)
{
    switch (notice.category) {
    case 30:
        if (const auto* world = notice.object.Get<CWorldNotifyObj>()) StoreWorldEntry(world->m_info);
        break;
    case 31:
        if (const auto* world = notice.object.Get<CWorldNotifyObj>()) ResetWorldList(world->m_nValue);
        break;
    case 34: OnVersionUpdateNotice(notice.value, notice.object.Get<CVersionNotifyObj>()); break;
    case 32:
        MergeSwpList();
        GetSession().SetLoginState(CStartupSession::LOGIN_STATE_WORLD_LIST);
        break;
    case 33:
    default: break;
    }
}

int CMMORPGBaseApp::OnConnectionError(int value)
{
    CStartupSession& session = GetSession();
    // Reasons 0x10004 and 0x30004: the middleware could not decode a record,
    // or the message switch refused one.
    if ((value & 0xFFFF) == 4 && ((value >> 16) == 1 || (value >> 16) == 3)) {
        session.SetAnswerNotUnderstood();
        StartupLogAt(platform::LogLevel::Warning,
                     "the server's answer was not understood: the connection was closed (reason 0x%X)",
                     static_cast<unsigned>(value));
    }
    if (session.GetConnectionState() == CStartupSession::CONNECTION_CONNECTING ||
        session.GetLoginState() == CStartupSession::LOGIN_STATE_VERSION_CHECK ||
        session.GetLoginState() == CStartupSession::LOGIN_STATE_ACCEPTED) {
        session.SetConnectionFailed();
        return 1;
    }
    if ((value & 0xFFFF) != 0) {
        session.SetConnectionFailed();
        return 0;
    }
    return IsErrorHandled(value) ? 0 : 1;
}

void CMMORPGBaseApp::OnConnectionLost(int) {}

void CMMORPGBaseApp::ReportFatalCode(int, int) {}

void CMMORPGBaseApp::OnServerFailure(int, int) {}

void CMMORPGBaseApp::DispatchServerEvent(const SGameNotice&) {}

void CRyOnlineApp::OnConnectionLost(int value)
{
    if (m_startupSession.GetGamePhaseState() <= CStartupSession::GAME_PHASE_IN_GAME) ReportFatalCode(2, value);
}

void CRyOnlineApp::ReportFatalCode(int a, int b) { GetWarningQueue().PostFatalCode(a, b); }

// A game message of a category the socket raises for handlers reaches the
// handler registered for it; category 80 (the check byte) has nothing to do
// and any other category is ignored.
void CRyOnlineApp::DispatchServerEvent(const SGameNotice& notice)
{
    if (CRySocket::IsHandlerCategory(notice.category)) m_notifyHandlers.Dispatch(notice);
}

// ---- phase setters ----------------------------------------------------------

void CMMORPGBaseApp::SetGamePhase(int refused, int value)
{
    GetSession().SetGamePhase(refused, value);
    if (!refused) StartKeepAlive();
}

void CMMORPGBaseApp::SetCharacterInGame(int inGame) { GetSession().SetCharacterInGame(inGame); }

void CMMORPGBaseApp::BeginGameConnect() { GetSession().BeginGameConnect(); }

void CMMORPGBaseApp::ResetGamePhase()
{
    GetSession().ResetGamePhase();
    StopKeepAlive();
}

void CMMORPGBaseApp::BeginConnect() { GetSession().BeginConnect(); }

void CMMORPGBaseApp::BeginVersionCheck() { GetSession().BeginVersionCheck(); }

void CMMORPGBaseApp::AcceptLogin()
{
    GetSession().AcceptLogin();
    StartKeepAlive();
}

void CMMORPGBaseApp::ResetConnection()
{
    ResetGamePhase();
    if (CRySocket* socket = GetSocket()) socket->Disconnect();
}

int CMMORPGBaseApp::LeavePhase()
{
    CRySocket* socket = GetSocket();
    if (socket) {
        const int state = socket->GetState();
        if (state == CTernSocket::STATE_CONNECTING || state == CTernSocket::STATE_CONNECTED) return 0;
        socket->ReleaseContext();
    }
    GetSession().SetConnectionState(CStartupSession::CONNECTION_NONE);
    return 1;
}
