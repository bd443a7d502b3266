// The command controller's part of the community while the GM chat, the
// chat window's private messages and the card game host do not answer it
// yet: no GM chat is open, a private message starts nowhere and the card
// game is never in card mode. The application registers it on the
// controller; the community's own part replaces it there, in the one line
// that registers it.
#pragma once

#include "game/commands/commandhost.h"

class CNullCommandCommunity final : public ICommandCommunity {
public:
    BOOL HasGMChat() override { return FALSE; }
    void StartPrivateMessage(const CString&) override {}
    BOOL IsCardMode() override { return FALSE; }
};
