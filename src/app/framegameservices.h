// The application's answer to what the main frame's shortcuts and chat
// operations ask of the game (IFrameGameServices): the exit command's quit
// requests, the character mode request and the HUD-blocking rule go through
// the game socket, the option record and the event manager; the end of a
// command and its target through the command controller; the sound effects
// through the sound system.
#pragma once

#include "app/shortcuts.h"

class CAppChatCommandHost;
class CClientFlags;
class CEventManager;
class CGameCore;
class CRySocket;
struct SAppBattles;

// What the frame's game services reach: the game core and socket, the
// client flags, the application's event manager (made at start-up), the
// battles and the chat command host that names the own character.
struct SFrameGameServiceParts {
    CGameCore& core;
    CRySocket& socket;
    CClientFlags& clientFlags;
    CEventManager* const& events;
    SAppBattles& battles;
    CAppChatCommandHost& chat;
};

class CAppFrameGameServices : public IFrameGameServices {
public:
    explicit CAppFrameGameServices(const SFrameGameServiceParts& parts) : m_s(parts) {}

    // The sound system's interface effect.
    void PlaySoundEffect(int sound, int parameter) override;
    // The command controller runs the own-menu command.
    void ExecuteCommandShortcut(int commandId, BOOL withSound) override;
    // The command controller ends its command.
    int EndCommand() override;
    // The name of the command controller's target character.
    BOOL GetCommandTargetName(CString& name) override;
    // The application's sea battle state; a slot used goes to the battle's
    // outlets until the sea battle's shooting is built.
    BOOL IsSeaBattleActive() override;
    void UseSeaBattleSlot(int slot) override;
    // While an event script or a land battle runs, the HUD shortcuts do
    // nothing.
    BOOL BlocksHudShortcuts() override;
    // The game core's own character belongs to a company; the name of the
    // character chosen for the game.
    BOOL PlayerHasCompany() override;
    CString GetPlayerName() override;
    // Request 10/11 with the mode, applied to the own character first.
    void SendCharaMode(int mode) override;
    // The open GM window of that window id (the command controller's)
    // takes the flag.
    BOOL NotifyGmCallWindow(int kind, int started) override;
    // Game phase: the whole option record (10/81), then the exit request
    // (10/98). Login phase: the logout request (2). TRUE when the last
    // request was accepted by the socket.
    BOOL SendQuit(int phase) override;
    // The line (chat kind, list mask, speaker name, text) through the
    // affair queue, without sound or speaker balloon.
    void QueueChatLine(int kind, int colour, const CString& speaker, const CString& text) override;

private:
    SFrameGameServiceParts m_s;
};
