// The login to the world (scene 9): the game socket connects to the chosen
// world's game server in game mode (key exchange, then the stream cipher),
// the game login request goes out with the login strings and the account
// number, and once the server accepts it the road goes on to the character
// selection (scene 10) with the connection open. Every failure shows its
// message and returns to the start menu (scene 4) after the connection is
// closed.
#pragma once

#include "startup/preparescene.h"

class CLoginWorldScene : public CPrepareScene {
    DECLARE_DYNCREATE(CLoginWorldScene)
public:
    enum { STATE_CONNECT = 6, STATE_LOGIN = 7, STATE_ANSWER = 8, STATE_IDLE_WAIT = 9 };

    ~CLoginWorldScene() override;
    void Start(int parameter) override;
    int Update(float elapsed) override;

    // The message of a refused game login's result code.
    static DWORD RefusalMessage(int result);

protected:
    void OnConnectionClosed() override { m_nState = STATE_CONNECT; }

private:
    BOOL ConnectStep();
    BOOL LoginStep();
    BOOL AnswerStep();
    void Fail(const WCHAR* text);
    static void ExitToStart(void* user);
};
