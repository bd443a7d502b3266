// The network tick and the routing of server events, until their own source
// (networktick.cpp, written with the game socket) replaces this file: the
// least the application loop and start-up need. Delete this file when
// networktick.cpp lands.
#include "app/ryonlineapp.h"

int CMMORPGBaseApp::StepNetwork() { return 1; }

void CMMORPGBaseApp::StartKeepAlive()
{
    m_dwKeepAliveInterval = GetKeepAliveInterval();
    m_dwLastKeepAlive = GetClockTime();
}

int CMMORPGBaseApp::IsConnectionPhase()
{
    return m_nGamePhase == 2 || m_nGamePhase == 3 || m_nLoginState == 1 || m_nLoginState == 8;
}

void CMMORPGBaseApp::OnSocketNotify(int, int, int, int, void*) {}
void CMMORPGBaseApp::OnLoginNotify(int, int, int, int, void*) {}
void CMMORPGBaseApp::DispatchServerEvent(int, int, int, int, void*) {}
int CMMORPGBaseApp::OnConnectionError(int) { return 1; }
void CMMORPGBaseApp::OnConnectionLost(int) {}
void CMMORPGBaseApp::OnDisconnectNotice(int, int) {}
void CMMORPGBaseApp::OnServerFailure(int, int) {}
void CMMORPGBaseApp::SetGamePhase(int refused, int value)
{
    m_nGamePhase = refused ? 4 : 2;
    m_nGamePhaseValue = value;
    if (!refused) StartKeepAlive();
}
void CMMORPGBaseApp::SetCharacterInGame(int inGame)
{
    if (inGame && m_nGamePhase == 2) m_nGamePhase = 3;
    if (!inGame && m_nGamePhase == 3) m_nGamePhase = 2;
}
void CMMORPGBaseApp::BeginGameConnect()
{
    m_nGamePhase = 1;
    m_nGamePhaseValue = 0;
}
void CMMORPGBaseApp::ResetGamePhase()
{
    m_nGamePhase = 0;
    m_dwKeepAliveInterval = 0;
}
void CMMORPGBaseApp::ResetConnection() { ResetGamePhase(); }
int CMMORPGBaseApp::LeavePhase() { return 1; }

void CRyOnlineApp::OnNetworkTick() {}
void CRyOnlineApp::OnConnectionLost(int) {}
void CRyOnlineApp::OnDisconnectNotice(int, int) {}
void CRyOnlineApp::DispatchServerEvent(int, int, int, int, void*) {}
