// What the start-up scenes ask of the application above them: the login
// road's connection, the current movie window, the application's activity
// and window mode, the main window and the device. The application object
// implements it and registers itself for its life (CHostRegistration);
// without one the scenes run alone and GetStartupHost answers null.
#pragma once

#include "mfc/collections.h"
#include "mfc/string.h"
#include "net/tern/loginphase.h"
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

    // ---- The version check with the login server -----------------------
    // The login connection's state (0 none, 1 connecting, 2 refused or
    // failed, 3 connected, 4 and 5 the result message) and its failure flag
    // (the connection was lost while connecting or waiting for an answer).
    virtual int GetLoginConnectionState() = 0;
    virtual BOOL IsLoginConnectionFailed() = 0;
    // Connection state 1, failure flag cleared.
    virtual void BeginLoginConnect() = 0;
    // The client's version from its version records; FALSE when they
    // cannot be read.
    virtual BOOL ReadLoginClientVersion(DWORD* version) = 0;
    // The information text buffer, the version-update list of the checks
    // and version state 1; FALSE when either cannot be made.
    virtual BOOL PrepareVersionCheck(const CCheckVerInfoArray& checks) = 0;
    // Connects the socket in login mode to the login server of the
    // settings; FALSE with the network layer's error when refused.
    virtual BOOL ConnectLoginServer(int* error) = 0;
    // Message 21 with the region's product code; FALSE when refused.
    virtual BOOL SendVersionCheck(const CCheckVerInfoArray& checks) = 0;
    // The version state: 1 waiting, 2 accepted, 3 to 7 refusals.
    virtual int GetVersionState() = 0;
    // Whether some version-update entry received update data (this client
    // must be updated).
    virtual BOOL IsClientUpdateReceived() = 0;
    // The information text the verdict came with (system code page).
    virtual CStringA GetInformationText() = 0;
    // The information text cut into pages at its markers.
    virtual void SplitInformationPages(CArray<CStringA, const CStringA&>& pages) = 0;
    // Drops the version-update list and frees the information text.
    virtual void DropVersionCheck() = 0;
    // The application's code page (the system code page of the texts).
    virtual UINT GetTextCodePage() = 0;
    // The appearance part id the item table gives an item (255: none).
    virtual int GetItemAppearancePart(LONG itemId) = 0;
    // The first visit of the start information in this process; the flag is
    // cleared when the scene ends.
    virtual BOOL IsFirstInformationVisit() = 0;
    virtual void EndFirstInformationVisit() = 0;

    // ---- The login strings ------------------------------------------------
    // The login profile's account id and password (8-bit, system code
    // page), held protected in memory only.
    virtual CStringA GetProfileAccountId() = 0;
    virtual CStringA GetProfilePassword() = 0;
    virtual void SetProfileAccountId(const char* account) = 0;
    virtual void SetProfilePassword(const char* password) = 0;
    // The strings the sign-in steps of the following scenes send.
    virtual void SetLoginStrings(const char* account, const char* password) = 0;
    // Clears the process-wide first-visit flag of the account selection.
    virtual void ClearFirstAccountVisit() = 0;

protected:
    ~IStartupHost() = default;
};

IStartupHost* GetStartupHost();
