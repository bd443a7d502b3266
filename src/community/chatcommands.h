// The command controller's part of the community: the GM chat the chat
// window's host answers, the private message that starts a whisper in the
// chat window, and the card game host's card mode. The application
// registers it on the controller.
#pragma once

#include "community/cardgamehost.h"
#include "community/chatwindow.h"
#include "game/commands/commandhost.h"

class CChatCommands final : public ICommandCommunity {
public:
    CChatCommands(IChatWindowHost& chat, const CCardGameHost& cardGame) : m_chat(chat), m_cardGame(cardGame) {}
    BOOL HasGMChat() override { return m_chat.IsGmConversationOpen(); }
    // The chat window alive (CChatWindow::Find) starts the whisper; nothing
    // while there is none or it is hidden.
    void StartPrivateMessage(const CString& name) override
    {
        if (CChatWindow* window = CChatWindow::Find()) window->StartWhisper(name);
    }
    BOOL IsCardMode() override { return m_cardGame.IsInCardMode(); }

private:
    IChatWindowHost& m_chat;
    const CCardGameHost& m_cardGame;
};
