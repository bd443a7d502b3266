// What the start-up scenes ask of the application above them: closing the
// connection, the current movie window, the application's activity and
// window mode, the main window and the device, the reset before a login, the
// connection's keep-alive and the entry into the game's field scene. The
// login road's state is the session's (startup/startupsession.h), and
// what it needs of the application's services is IStartupServices. The
// application object implements it and registers itself for its life
// (CHostRegistration); without one the scenes run alone and GetStartupHost
// answers null.
#pragma once

#include "win32/windef.h"

class C3DDevice;
class CWnd;

class IStartupHost {
public:
    // Asks the game socket to close its connection (returns at once), and
    // polls it: TRUE once it is closed and released.
    virtual void BeginDisconnect() = 0;
    virtual BOOL FinishDisconnect() = 0;
    // The current movie window (null: none): while it is set the frame
    // gives it the keyboard focus and translates no keys for the game.
    virtual void SetCurrentMovieWindow(CWnd* window) = 0;
    virtual CWnd* GetCurrentMovieWindow() = 0;
    // Whether the application is the active one, and whether it runs in a
    // window rather than full screen.
    virtual BOOL IsAppActive() = 0;
    virtual BOOL IsAppWindowed() = 0;
    // The main frame window (the movie window's parent) and the device.
    virtual CWnd* GetMainFrameWindow() = 0;
    virtual C3DDevice* GetStartupDevice() = 0;

    // Before a new login: the game core's per-login lists, the affair queue
    // and its per-login flags start over.
    virtual void ResetSessionData() = 0;
    // Starts (TRUE) or stops the network tick's keep-alive messages on the
    // connection.
    virtual void KeepConnectionAlive(BOOL on) = 0;
    // The game core enters the character's field (its music starts); the
    // field scene of its kind.
    virtual int EnterCharacterField() = 0;

protected:
    ~IStartupHost() = default;
};

IStartupHost* GetStartupHost();
