// The application's handlers of the server's small categories: the log-in
// answers (1 and 4), the leave answer (2), the answers of the category-13
// requests and category 18 (accepted, nothing changes); and the end of the
// game connection, which the character notices' sub-code 99 asks for. The
// application registers them in its notification handlers when it starts
// and withdraws them when it ends.
//
// The log-in values the answers leave are kept in the login road's session
// (SLoginValues, startup/startupsession.h).
#pragma once

#include "mfc/string.h"
#include "net/protocol/gamenotify.h"
#include "startup/startupsession.h"
#include "win32/windef.h"

class CGameCore;
class CLoadFlags;
class CMMORPGBaseApp;
class CRySocket;
class CSeaBattleHandler;
struct SAreaRecord;

// The records the application keeps per connection: the log-in values (in
// the login road's session), the load flags and the area record.
struct SConnectionRecords {
    CStartupSession& session;
    CLoadFlags& loadFlags;
    SAreaRecord& area;
    // They start over.
    void Reset() const;
};

// What the handlers reach: the base application's game phase and
// connection, the connection's records, the game core and socket and the
// sea battle's handler that a failed fire request clears.
struct SServerHandlerParts {
    CMMORPGBaseApp& base;
    SConnectionRecords records;
    CGameCore& core;
    CRySocket& socket;
    CSeaBattleHandler& seaHandler;
};

class CAppServerHandlers : public IGameNotifyHandler {
public:
    // The categories these handlers take.
    static constexpr int kCategories[] = {1, 2, 4, 13, 18};

    explicit CAppServerHandlers(const SServerHandlerParts& parts) : m_s(parts) {}

    void OnGameNotice(const SGameNotice& notice) override
    {
        OnGameNotify(notice.event, notice.category, notice.subtype, notice.value, notice.object.GetAddress());
    }
    // The notice by its numbers, its object by address.
    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject);

    // The message a failed category-13 answer shows (0: none).
    static DWORD GenericReplyMessage(int result);

    // The server's logout notice: 0 ends the connection, another id is a
    // character's logout.
    void OnLogout(DWORD charaId);

private:
    void OnLoginAnswer(int nEvent, int nValue, void* pObject);
    void OnLoginNMAnswer(int nEvent, int nValue, void* pObject);
    void OnLeaveAnswer();
    void OnGenericReply(int nEvent, int nSubtype, void* pObject);
    // The scene step of the end of the connection: on the main scene its
    // request flag 8 and the fade, otherwise the frame switches to scene 17.
    void EndConnectionScene();

    SServerHandlerParts m_s;
};
