// The client's services by accessor, with forward declarations only: a
// window, scene or HUD part that needs the socket or the game core includes
// this header, not the application's, and includes the header of the one
// service it uses. Every accessor answers null while no application runs.
#pragma once

class CDataContext;
class CGameCore;
class CGameNotifyHandlers;
class CMainFrame;
class CRyOnlineApp;
class CRySocket;

// The application object.
CRyOnlineApp* GetApp();
// The application's main frame (null before it is created).
CMainFrame* GetMainFrame();
// The application's game core, game socket and notification handlers.
CGameCore* GetGameCore();
CRySocket* GetGameSocket();
CGameNotifyHandlers* GetNotifyHandlers();
// The data context the application owns.
CDataContext* GetAppDataContext();
