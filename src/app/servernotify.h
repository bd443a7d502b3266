// The application's handlers of the server's small categories: the log-in
// answers (1 and 4), the leave answer (2), the answers of the category-13
// requests, category 18 (accepted, nothing changes) and the end of the game
// connection (101, subtype 99). The application registers them in its
// notification handlers when it starts and withdraws them when it ends.
//
// The log-in values the answers leave are kept in the login road's session
// (SLoginValues, startup/startupsession.h).
#pragma once

#include "mfc/string.h"
#include "net/protocol/gamenotify.h"
#include "startup/startupsession.h"
#include "win32/windef.h"

class CRyOnlineApp;

class CAppServerHandlers : public IGameNotifyHandler {
public:
    // The categories these handlers take.
    static constexpr int kCategories[] = {1, 2, 4, 13, 18, 101};

    explicit CAppServerHandlers(CRyOnlineApp& app) : m_app(app) {}

    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject) override;

    // The message a failed category-13 answer shows (0: none).
    static DWORD GenericReplyMessage(int result);

private:
    void OnLoginAnswer(int nEvent, int nValue, void* pObject);
    void OnLoginNMAnswer(int nEvent, int nValue, void* pObject);
    void OnLeaveAnswer();
    void OnGenericReply(int nEvent, int nSubtype, void* pObject);
    void OnCharacterNotify(int nSubtype, void* pObject);
    void OnLogout(DWORD charaId);
    // The scene step of the end of the connection: on the main scene its
    // request flag 8 and the fade, otherwise the frame switches to scene 17.
    void EndConnectionScene();

    CRyOnlineApp& m_app;
};
