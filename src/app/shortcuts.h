// The keyboard shortcuts of the main frame: the action codes of the
// shortcut table and the game services they reach.
#pragma once

#include "mfc/string.h"
#include "settings/options.h"
#include "win32/windef.h"

// Action codes of the shortcut table.
enum EShortcutAction {
    SHORTCUT_SHOT_NAMEPLATES = 11,
    SHORTCUT_SHOT_NO_WINDOWS = 12,
    SHORTCUT_SHOT_PLAIN = 13,
    SHORTCUT_HUD_FIRST = 14,  // 14..16: HUD part 1 operations 1, 2, 0
    SHORTCUT_CHAT_INPUT = 17,
    SHORTCUT_COMMAND_FIRST = 18,  // 18..40: command shortcuts (action - 3)
    SHORTCUT_COMMAND_LAST = 40,
    SHORTCUT_SEA_SLOT_FIRST = 41,  // 41..47
    SHORTCUT_SEA_SLOT_LAST = 47,
    SHORTCUT_HUD_SLOT_FIRST = 48,  // 48..55
    SHORTCUT_HUD_SLOT_LAST = 55,
    SHORTCUT_CHAT_NEXT = 56,
    SHORTCUT_CHAT_PREVIOUS = 57,
    SHORTCUT_CHAT_SAY = 58,
    SHORTCUT_CHAT_SHOUT = 59,
    SHORTCUT_CHAT_NSHOUT = 60,
    SHORTCUT_CHAT_PARTY = 61,
    SHORTCUT_CHAT_ROOM_FIRST = 62,  // 62..64
    SHORTCUT_CHAT_COMPANY = 65,
    SHORTCUT_WHISPER_TARGET = 66,
    SHORTCUT_WHISPER_RECENT_FIRST = 67,  // 67..69
    SHORTCUT_CHAT_FOCUS = 70,
    SHORTCUT_CHARA_MODE = 71,
    SHORTCUT_COMMAND_EXTRA_FIRST = 72,  // 72..74: command shortcuts 134, 135, 139
    SHORTCUT_LAST = 74,
};

// The sound of the screenshot keys.
inline constexpr int SOUND_SCREENSHOT = 1549;
// The chat line kind and colour of a GM conversation line.
inline constexpr int CHAT_LINE_GM = 8;
inline constexpr int CHAT_LINE_GM_COLOUR = 127;

// What the shortcuts and the chat operations ask of the game model, the
// battle code, the sound system and the network. The subsystems that own
// these register an implementation on the application
// (CRyOnlineApp::SetFrameGameServices); without one, every query answers
// "not available" and every request does nothing.
class IFrameGameServices {
public:
    virtual ~IFrameGameServices() = default;
    virtual void PlaySoundEffect(int sound, int parameter) = 0;
    // CCommandController::ExecuteShortcut(code, withSound).
    virtual void ExecuteCommandShortcut(int code, BOOL withSound) = 0;
    // CCommandController::EndCommand.
    virtual int EndCommand() = 0;
    virtual BOOL IsSeaBattleActive() = 0;
    virtual void UseSeaBattleSlot(int slot) = 0;
    virtual BOOL BlocksHudShortcuts() = 0;
    virtual BOOL PlayerHasCompany() = 0;
    virtual CString GetPlayerName() = 0;
    // The current command target's name; FALSE without a target.
    virtual BOOL GetCommandTargetName(CString& name) = 0;
    // The character mode request (category 10).
    virtual void SendCharaMode(int mode) = 0;
    // The open GM call window of a command-window kind takes the flag; FALSE
    // when none of that kind is open.
    virtual BOOL NotifyGmCallWindow(int kind, int started) = 0;
    // The exit command's requests: in the login phase (2) the login-phase
    // quit, in the game phase (3) the play report and the quit request; the
    // server then closes the connection. FALSE when nothing was sent (the
    // frame then closes at once).
    virtual BOOL SendQuit(int phase) = 0;
    // Queues a chat line through the affair queue.
    virtual void QueueChatLine(int kind, int colour, const CString& speaker, const CString& text) = 0;
};

// The application's registered services (a do-nothing set when there is no
// application or it has none).
IFrameGameServices& GetFrameGameServices();

class CLandBattleMembers;
class CSeaBattleState;

// What the shortcut lookup asks of the client: the skill panel, the battle
// states and whether one-key shortcuts may run now. Registered on the
// application's CShortcutKeys while it lives.
class CAppShortcutKeyHost : public IShortcutKeyHost {
public:
    CAppShortcutKeyHost(const CSeaBattleState& sea, const CLandBattleMembers& land, CShortcutKeys& keys)
        : m_sea(sea), m_land(land), m_keys(keys)
    {
        m_keys.RegisterHost(this);
    }
    ~CAppShortcutKeyHost() { m_keys.UnregisterHost(this); }
    CAppShortcutKeyHost(const CAppShortcutKeyHost&) = delete;
    CAppShortcutKeyHost& operator=(const CAppShortcutKeyHost&) = delete;

    int GetSkillPanelState() override;
    BOOL IsSeaBattleState() override;
    BOOL IsLandBattleState() override;
    BOOL AllowsOneKeyShortcuts() override;

private:
    const CSeaBattleState& m_sea;
    const CLandBattleMembers& m_land;
    CShortcutKeys& m_keys;
};
