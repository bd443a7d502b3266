// The login road's session: where the connection stands on the login and
// the game server, the login strings, the accounts and notices of the
// sign-in, the chosen account, the world list, the chosen world's game
// server, the values the game login answer left, and the requests of the
// road on the game socket. The application owns one and hands it the socket
// and the tables it looks names up in; the start-up scenes reach it through
// GetStartupSession, and the network tick and the handlers of the login
// answers write what the servers tell into it.
#pragma once

#include "common/currentcontext.h"
#include "data/accountinfo.h"
#include "mfc/collections.h"
#include "mfc/string.h"
#include "net/protocol/rysocket_records.h"
#include "net/tern/loginphase.h"
#include "win32/windef.h"

class CItemDataTable;
class CRyMap;
class CRySocket;

// The values the game login answers leave for the connection.
struct SLoginValues {
    // Account flag words: the mode text "FF" and every other.
    enum : DWORD { ACCOUNT_FF = 0x20000000, ACCOUNT_OTHER = 0x40000000 };

    WORD wLoginValue = 0;
    DWORD dwAccountFlags = 0;
    LONG nAccount[2] = {0, 0};
    CStringA strText[2];
};

class CStartupSession : public CCurrentContext<CStartupSession> {
public:
    // The state of the connection to the login server.
    enum : int {
        CONNECTION_NONE = 0,
        CONNECTION_CONNECTING = 1,  // the login world scene started connecting
        CONNECTION_FAILED = 2,      // the connection attempt failed
        CONNECTION_CONNECTED = 3,
        CONNECTION_RESULT_ERROR = 4,  // the result message came with a non-zero result
        CONNECTION_RESULT_OK = 5,     // the result message came with result 0
    };
    // The login state of the login phase.
    enum : int {
        LOGIN_STATE_NONE = 0,
        LOGIN_STATE_VERSION_CHECK = 1,  // the version check started
        // 2 to 7: the version check's outcome (it only ever rises).
        LOGIN_STATE_VERSION_FIRST = 2,
        LOGIN_STATE_VERSION_LAST = 7,
        LOGIN_STATE_ACCEPTED = 8,    // the login server accepted the client
        LOGIN_STATE_WORLD_LIST = 9,  // the world list is complete
    };
    // The game phase state of the game server connection.
    enum : int {
        GAME_PHASE_NONE = 0,
        GAME_PHASE_CONNECTING = 1,
        GAME_PHASE_LOGGED_IN = 2,  // logged in, choosing a character
        GAME_PHASE_IN_GAME = 3,    // in the game with a character
        GAME_PHASE_REFUSED = 4,    // the game login was refused
    };
    // Without a socket every request is refused; without the tables no
    // item, place, nation or job is known.
    CStartupSession() = default;
    CStartupSession(CRySocket* socket, const CItemDataTable* items, const CRyMap* map)
        : m_pSocket(socket), m_pItems(items), m_pMap(map)
    {}

    // ---- the connection's phases (the network tick sets them) ----------
    int GetConnectionState() const { return m_nConnectionState; }
    void SetConnectionState(int state) { m_nConnectionState = state; }
    // The connection was lost while connecting or waiting for an answer.
    BOOL IsConnectionFailed() const { return m_bConnectionError ? TRUE : FALSE; }
    void SetConnectionFailed() { m_bConnectionError = 1; }
    // The connection ended because what the server sent could not be read
    // (a record the middleware or the message switch refused): the server
    // answered, but not in a form the client understands.
    BOOL IsAnswerNotUnderstood() const { return m_bAnswerNotUnderstood ? TRUE : FALSE; }
    void SetAnswerNotUnderstood() { m_bAnswerNotUnderstood = 1; }
    // Connection state 1, failure flags cleared.
    void BeginConnect()
    {
        m_nConnectionState = CONNECTION_CONNECTING;
        m_bConnectionError = 0;
        m_bAnswerNotUnderstood = 0;
    }
    // The login state: 1 waiting for the version check's verdict, 2 to 7
    // its outcome, 8 accepted, 9 the world list complete.
    int GetLoginState() const { return m_nLoginState; }
    void SetLoginState(int state) { m_nLoginState = state; }
    void BeginVersionCheck() { m_nLoginState = LOGIN_STATE_VERSION_CHECK; }
    void AcceptLogin() { m_nLoginState = LOGIN_STATE_ACCEPTED; }
    // Sets the login state when state is 2 to 7 and above the current one.
    void RaiseLoginState(int state);
    // The game phase (0 none, 1 sent, 2 logged in, 3 in the game, 4
    // refused) and the refusal's result code.
    int GetGamePhaseState() const { return m_nGamePhase; }
    int GetGamePhaseValue() const { return m_nGamePhaseValue; }
    void SetGamePhaseState(int phase) { m_nGamePhase = phase; }
    void SetGamePhase(int refused, int value)
    {
        m_nGamePhase = refused ? GAME_PHASE_REFUSED : GAME_PHASE_LOGGED_IN;
        m_nGamePhaseValue = value;
    }
    void SetCharacterInGame(int inGame);
    void BeginGameConnect()
    {
        m_nGamePhase = GAME_PHASE_CONNECTING;
        m_nGamePhaseValue = 0;
    }
    void ResetGamePhase() { m_nGamePhase = GAME_PHASE_NONE; }
    // Logged in or in the game, or waiting for the login server.
    BOOL IsConnectionPhase() const;

    // ---- the version check with the login server -------------------------
    // The client's version from its version records, kept for the version
    // check; FALSE when they cannot be read.
    BOOL ReadClientVersion(DWORD* version);
    DWORD GetClientVersion() const { return m_dwClientVersion; }
    // The information text buffer, the version-update list of the checks
    // and login state 1; FALSE when either cannot be made.
    BOOL PrepareVersionCheck(const CCheckVerInfoArray& checks);
    // Connects the socket in login mode to the login server of the
    // settings; FALSE with the network layer's error when refused.
    BOOL ConnectLoginServer(int* error);
    // Message 21 with the region's product code; FALSE when refused.
    BOOL SendVersionCheck(const CCheckVerInfoArray& checks);
    // The first visit of the start information in this process; the flag is
    // cleared when the scene ends.
    BOOL IsFirstInformationVisit() const { return m_bFirstInformationVisit; }
    void EndFirstInformationVisit() { m_bFirstInformationVisit = FALSE; }

    // ---- the login strings and the sign-in --------------------------------
    // The strings the sign-in steps send (8-bit, system code page).
    void SetLoginStrings(const char* account, const char* password)
    {
        m_strAccount = account ? account : "";
        m_strPassword = password ? password : "";
    }
    const CStringA& GetLoginAccount() const { return m_strAccount; }
    const CStringA& GetLoginPassword() const { return m_strPassword; }
    // The process-wide first-visit flag of the account selection: cleared
    // by the authentication, taken (cleared) by the scene that reads it.
    BOOL IsFirstAccountVisit() const { return m_bFirstAccountVisit; }
    void ClearFirstAccountVisit() { m_bFirstAccountVisit = FALSE; }
    BOOL TakeFirstAccountVisit()
    {
        const BOOL first = m_bFirstAccountVisit;
        m_bFirstAccountVisit = FALSE;
        return first;
    }
    // The game accounts and the notices of the last sign-in.
    CAccountInfoArray& GetSignInAccounts() { return m_arrAccounts; }
    CAccountInfoArray& GetSignInNotices() { return m_arrNotices; }
    void ClearNoticeList() { m_arrNotices.RemoveAll(); }
    // The chosen account: a whole copy, its number and its world-list key.
    void SetChosenAccount(const CAccountInfo& account);
    const CAccountInfo& GetChosenAccount() const { return m_chosenAccount; }
    DWORD GetAccountNumber() const { return m_dwAccountNumber; }
    DWORD GetWorldListKey() const { return m_dwWorldListKey; }
    // The region switch that lets an account of code page 936 enter without
    // a balance.
    BOOL IsBalanceCheckOff() const { return FALSE; }

    // ---- the world list (world selection) --------------------------------
    // Marks the world list requested (login state 8) and sends message 20
    // with the region's product code and the account's world-list key;
    // FALSE when refused.
    BOOL RequestWorldList();
    // The world list the login server sent (its end sets the login state to
    // 9).
    CWorldInfoArray& GetWorldList() { return m_arrWorlds; }
    // The chosen world: its game server, and its name in the game core.
    void SetGameServer(const char* host, int port);
    const CStringA& GetGameServerHost() const { return m_strGameHost; }
    int GetGameServerPort() const { return m_nGamePort; }
    void SetWorldName(const WCHAR* name);

    // ---- the game login (login to the world) -----------------------------
    // Connects the socket in game mode (key exchange and cipher) to the
    // chosen world's game server; FALSE with the network layer's error.
    BOOL ConnectGameServer(int* error);
    // The game connection's state: 1 connecting, 2 failed, 3 connected with
    // the key exchange running, 4 key exchange failed, 5 secure channel
    // ready.
    int GetGameConnectionState() const;
    // Game phase 1 (request sent) with result code 0, then the game login
    // request (category 1) with the login strings and the account number;
    // FALSE (phase 0 again) when the socket refuses it.
    BOOL SendGameLogin();
    // The values the game login answers left; they start over with each
    // connection.
    SLoginValues& GetLoginValues() { return m_loginValues; }

    // ---- the character selection -----------------------------------------
    // The five character requests on the game connection (10/3, 10/5, 10/1,
    // 10/4, 10/2); FALSE when the socket refuses them.
    BOOL SendCharaListRequest();
    BOOL SendCharaMakingRequest();
    BOOL SendCharaCreate(const SCharaCreateRecord& record);
    BOOL SendCharaDelete(DWORD id);
    BOOL SendCharaSelect(DWORD id);
    // The account's character limit from the game login answer.
    int GetCharacterLimit() const { return m_loginValues.wLoginValue; }
    // The game core's current character name.
    void SetCurrentCharacterName(const WCHAR* name);
    // The enter answer succeeded: the time of entering is kept and the
    // connection moves from logged in to in the game.
    void MarkCharacterInGame();
    // When the character entered the game (seconds since the epoch).
    LONGLONG GetGameEntryTime() const { return m_llGameEntryTime; }

    // ---- names and items the scenes show ---------------------------------
    // The appearance part id the item table gives an item (255: none).
    int GetItemAppearancePart(LONG itemId) const;
    // Whether the item table holds a record of the item.
    BOOL HasItemRecord(LONG itemId) const;
    // The name of a place of the world map (empty: none), of a nation and
    // of a job.
    CString GetPlaceName(DWORD placeId) const;
    static CString GetNationName(int nation);
    static CString GetJobName(int job);

private:
    CRySocket* const m_pSocket = nullptr;
    const CItemDataTable* const m_pItems = nullptr;
    const CRyMap* const m_pMap = nullptr;

    int m_nConnectionState = CONNECTION_NONE;
    int m_bConnectionError = 0;
    int m_bAnswerNotUnderstood = 0;
    int m_nLoginState = LOGIN_STATE_NONE;
    int m_nGamePhase = GAME_PHASE_NONE;
    int m_nGamePhaseValue = 0;
    DWORD m_dwClientVersion = 0;
    BOOL m_bFirstInformationVisit = TRUE;
    BOOL m_bFirstAccountVisit = TRUE;
    CStringA m_strAccount;
    CStringA m_strPassword;
    CAccountInfoArray m_arrAccounts;
    CAccountInfoArray m_arrNotices;
    // The chosen account: its number, its world-list key and the whole
    // record; then the game server of the chosen world.
    DWORD m_dwAccountNumber = 0;
    DWORD m_dwWorldListKey = 0;
    CAccountInfo m_chosenAccount;
    CWorldInfoArray m_arrWorlds;
    CStringA m_strGameHost;
    int m_nGamePort = 0;
    SLoginValues m_loginValues;
    LONGLONG m_llGameEntryTime = 0;
};

inline CStartupSession& GetStartupSession() { return CStartupSession::Current(); }
