// What the start-up scenes ask of the application above them: the login
// road's connection, the current movie window, the application's activity
// and window mode, the main window and the device. The application object
// implements it and registers itself for its life (CHostRegistration);
// without one the scenes run alone and GetStartupHost answers null.
#pragma once

#include "data/accountinfo.h"
#include "mfc/collections.h"
#include "mfc/string.h"
#include "net/protocol/rysocket_records.h"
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
    // Whether the item table holds a record of the item.
    virtual BOOL HasItemRecord(LONG itemId) = 0;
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

    // ---- The sign-in at the web service (account selection) -------------
    // The process-wide first-visit flag of the account selection, taken
    // (cleared) by the scene that reads it.
    virtual BOOL TakeFirstAccountVisit() = 0;
    // Starts the sign-in with the login strings: 1 when it runs, else why
    // not (a negative code).
    virtual int StartWebSignIn() = 0;
    // Starts the acknowledgement of the notices shown: 1 when it runs.
    virtual int StartNoticeAck() = 0;
    // Whether a web command exists (none: it was abandoned or dropped), and
    // whether it has finished; its error code (0 success) and detail.
    virtual BOOL HasWebCommand() = 0;
    virtual BOOL IsWebCommandFinished() = 0;
    virtual int GetWebError() = 0;
    virtual int GetWebDetail() = 0;
    // Ends the current web command (a running one is left to end alone).
    virtual void DropWebCommand() = 0;
    // The game accounts and the notices of the last sign-in.
    virtual const CArray<CAccountInfo, const CAccountInfo&>& GetSignInAccounts() = 0;
    virtual const CArray<CAccountInfo, const CAccountInfo&>& GetSignInNotices() = 0;
    virtual void ClearNoticeList() = 0;
    // The chosen account: a whole copy, its number and its world-list key.
    virtual void SetChosenAccount(const CAccountInfo& account) = 0;
    virtual const CAccountInfo& GetChosenAccount() = 0;
    virtual DWORD GetAccountNumber() = 0;
    virtual DWORD GetWorldListKey() = 0;
    // The region switch that lets an account of code page 936 enter without
    // a balance.
    virtual BOOL IsBalanceCheckOff() = 0;
    // Opens the operator's web page 1 (account information), 2 (account
    // procedures) or 3 (play procedures) in the browser; FALSE when no
    // program opens it.
    virtual BOOL OpenWebPage(int page) = 0;
    // The login profile's last account number and last world id.
    virtual DWORD GetLastAccountNumber() = 0;
    virtual void SetLastAccountNumber(DWORD number) = 0;
    virtual DWORD GetLastWorldId() = 0;
    virtual void SetLastWorldId(DWORD id) = 0;

    // ---- The world list (world selection) --------------------------------
    // Before a new login: the game core's per-login lists, the affair queue
    // and its per-login flags start over.
    virtual void ResetSessionData() = 0;
    // Marks the world list requested (login-phase state 8) and sends message
    // 20 with the region's product code and the account's world-list key;
    // FALSE when refused.
    virtual BOOL RequestWorldList() = 0;
    // The world list the login server sent (its end sets the login-phase
    // state, GetVersionState, to 9).
    virtual const CWorldInfoArray& GetLoginWorldList() = 0;
    // The profile's "Special" values "WorldRealUsers" and
    // "EnableLockedWorld".
    virtual BOOL IsShowRealUsers() = 0;
    virtual BOOL IsLockedWorldEnabled() = 0;
    // The chosen world: its game server, and its name in the game core.
    virtual void SetGameServer(const char* host, int port) = 0;
    virtual void SetWorldName(const WCHAR* name) = 0;

    // ---- The game login (login to the world) -----------------------------
    // Connects the socket in game mode (key exchange and cipher) to the
    // chosen world's game server; FALSE with the network layer's error.
    virtual BOOL ConnectGameServer(int* error) = 0;
    // The game connection's state: 1 connecting, 2 failed, 3 connected with
    // the key exchange running, 4 key exchange failed, 5 secure channel
    // ready.
    virtual int GetGameConnectionState() = 0;
    // Game-login state 1 (request sent) with result code 0, then the game
    // login request (category 1) with the login strings and the account
    // number; FALSE (state 0 again) when the socket refuses it.
    virtual BOOL SendGameLogin() = 0;
    // The game-login state (0 none, 1 sent, 2 accepted, 4 refused) and the
    // refusal's result code.
    virtual int GetGameLoginState() = 0;
    virtual int GetGameLoginResult() = 0;

    // ---- The character selection -----------------------------------------
    // The five character requests on the game connection (10/3, 10/5, 10/1,
    // 10/4, 10/2); FALSE when the socket refuses them.
    virtual BOOL SendCharaListRequest() = 0;
    virtual BOOL SendCharaMakingRequest() = 0;
    virtual BOOL SendCharaCreate(const SCharaCreateRecord& record) = 0;
    virtual BOOL SendCharaDelete(DWORD id) = 0;
    virtual BOOL SendCharaSelect(DWORD id) = 0;
    // The account's character limit from the game login answer.
    virtual int GetCharacterLimit() = 0;
    // The login profile's last character id, and the profile saved to its
    // "login" section.
    virtual DWORD GetLastCharacterId() = 0;
    virtual void SetLastCharacterId(DWORD id) = 0;
    virtual void SaveLoginProfile() = 0;
    // The game core's current character name.
    virtual void SetCurrentCharacterName(const WCHAR* name) = 0;
    // The enter answer succeeded: the time of entering is kept and the
    // connection moves from logged in to in the game.
    virtual void MarkCharacterInGame() = 0;
    // The game core enters the character's field (its music starts); the
    // field scene of its kind.
    virtual int EnterCharacterField() = 0;
    // The name of a place of the world map (empty: none), of a nation and
    // of a job.
    virtual CString GetPlaceName(DWORD placeId) = 0;
    virtual CString GetNationName(int nation) = 0;
    virtual CString GetJobName(int job) = 0;

protected:
    ~IStartupHost() = default;
};

IStartupHost* GetStartupHost();
