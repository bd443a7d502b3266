// The command controller's part of the community while the GM chat and the
// chat window's private messages do not answer it yet: no GM chat is open
// and a private message starts nowhere. Card mode is the card game host's.
// The application registers it on the controller; the community's own part
// replaces it there, in the one line that registers it.
#pragma once

#include "community/cardgamehost.h"
#include "game/commands/commandhost.h"

class CNullCommandCommunity final : public ICommandCommunity {
public:
    explicit CNullCommandCommunity(const CCardGameHost* cardGame = nullptr) : m_pCardGame(cardGame) {}
    BOOL HasGMChat() override { return FALSE; }
    void StartPrivateMessage(const CString&) override {}
    BOOL IsCardMode() override { return m_pCardGame && m_pCardGame->IsInCardMode(); }

private:
    const CCardGameHost* m_pCardGame;
};
