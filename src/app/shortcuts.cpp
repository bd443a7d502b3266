/*
 * Turns key strokes of the main frame into shortcut actions and carries them out.
 * PreTranslateMessage filters the keyboard messages, asks the shortcut table for an action code
 * and hands codes 11 to 74 to RunShortcutAction, which works on the HUD, the chat window and the
 * game services. The services come from GetFrameGameServices, which falls back to a do-nothing
 * set, so callers need no null test. CAppShortcutKeyHost faces the other way: through it the table
 * learns the panel, battle and window state.
 */
#include "app/shortcuts.h"

#include "app/mainframe.h"
#include "app/ryonlineapp.h"
#include "hud/hudmanagers.h"
#include "hud/parts/skillpanel.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"
#include "game/commands/commandcontroller.h"
#include "settings/keystate.h"
#include "ui/windowmanager.h"

namespace {

// Its answers also steer RunShortcutAction: the sea slot keys return 0, the company and
// whisper-target keys do nothing, and the HUD keys count as not blocked.
class CNoGameServices final : public IFrameGameServices {
public:
    void PlaySoundEffect(int, int) override {}
    void ExecuteCommandShortcut(int, BOOL) override {}
    int EndCommand() override { return 0; }
    BOOL IsSeaBattleActive() override { return FALSE; }
    void UseSeaBattleSlot(int) override {}
    BOOL BlocksHudShortcuts() override { return FALSE; }
    BOOL PlayerHasCompany() override { return FALSE; }
    CString GetPlayerName() override { return CString(); }
    BOOL GetCommandTargetName(CString&) override { return FALSE; }
    void SendCharaMode(int) override {}
    BOOL NotifyGmCallWindow(int, int) override { return FALSE; }
    BOOL SendQuit(int) override { return FALSE; }
    void QueueChatLine(int, int, const CString&, const CString&) override {}
};

// The skill panel's commands: a quick slot used by its index.
constexpr unsigned SKILL_PANEL_USE_SLOT = 4;

// The skill panel when it is open.
CSkillPanel* GetSkillPanel()
{
    // Null when there is no manager, when the part is missing or when it is of another type, so
    // callers must test the result.
    COperationManager* hud = COperationManager::Find();
    return hud ? dynamic_cast<CSkillPanel*>(hud->GetPart(PARTS_SKILL)) : nullptr;
}

bool IsKeyMessage(UINT message)
{
    // Windows sends the SYSKEY pair for F10 and for keys pressed with Alt, so shortcuts on those
    // need them here.
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

}  // namespace

IFrameGameServices& GetFrameGameServices()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid. The registered services are looked up anew at each call.
    static CNoGameServices none;
    CRyOnlineApp* app = GetApp();
    IFrameGameServices* services = app ? app->GetFrameGameServices() : nullptr;
    return services ? *services : none;
}

BOOL CMainFrame::IsModalShown() { return CDxWindowManager::GetInstance().GetModalWindow() != nullptr; }

// A nonzero result consumes the message, so it is neither translated into a character nor
// dispatched to a window.
BOOL CMainFrame::PreTranslateMessage(MSG* pMsg)
{
    // Only single key strokes: auto-repeats collected into one message
    // (repeat count above 1) fire nothing.
    if (pMsg && IsKeyMessage(pMsg->message) && (pMsg->lParam & 0xFF) == 1 && GetBaseScene()) {
        CRyOnlineApp* app = GetApp();
        // While a movie plays the shortcut table is not asked, and the key goes to the base class
        // alone.
        if (!app || !app->IsMoviePlaying()) {
            const BOOL up = pMsg->message == WM_KEYUP || pMsg->message == WM_SYSKEYUP;
            const UINT key = static_cast<UINT>(pMsg->wParam);
            const int action = up ? GetShortcutKeys().OnKeyUp(key) : GetShortcutKeys().OnKeyDown(key);
            // The result is passed on as it is: 1 swallows the key, 0 lets it reach the window. In
            // both cases the base class does not see it.
            if (action >= SHORTCUT_SHOT_NAMEPLATES && action <= SHORTCUT_LAST) return RunShortcutAction(action);
        }
    }
    return CMMORPGBaseMainFrame::PreTranslateMessage(pMsg);
}

// Returns 1 when the key is used up, also where a condition keeps the action from running, and 0
// only for slot keys that have no slots to serve now. The range tests must stay ahead of the
// switch, which is left with 56 to 71.
int CMainFrame::RunShortcutAction(int action)
{
    IFrameGameServices& game = GetFrameGameServices();
    const BOOL modal = IsModalShown();
    CChatWindow* chat = m_pChatWindow.get();

    if (action >= SHORTCUT_SHOT_NAMEPLATES && action <= SHORTCUT_SHOT_PLAIN) {
        game.PlaySoundEffect(SOUND_SCREENSHOT, 0);
        // Works under a modal window too. Action 11 passes TRUE and FALSE, 12 passes FALSE and
        // TRUE, 13 passes FALSE twice.
        RequestScreenshot(action == SHORTCUT_SHOT_NAMEPLATES, action == SHORTCUT_SHOT_NO_WINDOWS);
        return 1;
    }
    if (action >= SHORTCUT_HUD_FIRST && action <= SHORTCUT_HUD_FIRST + 2) {
        // The skill list, the strip's third action and the quick-slot list.
        static constexpr unsigned operations[3] = {1, 2, 0};
        // Action 15 gives index 1 and so operation 2. When blocked, the key is still consumed.
        if (!modal && !game.BlocksHudShortcuts())
            GetOperationManager().SendPartCommand(PARTS_SKILL, operations[action - SHORTCUT_HUD_FIRST], 0);
        return 1;
    }
    if (action == SHORTCUT_CHAT_INPUT) {
        // The emotion key opens the emotion menu with the last choice marked.
        if (!modal && chat && chat->IsInputAvailable()) chat->OnCommand(CChatWindow::ID_EMOTION_BUTTON, 0, 1);
        return 1;
    }
    if (action >= SHORTCUT_COMMAND_FIRST && action <= SHORTCUT_COMMAND_LAST) {
        // 18 becomes code 15 and 40 becomes 37. The modal state is not tested here.
        game.ExecuteCommandShortcut(action - 3, TRUE);
        return 1;
    }
    if (action >= SHORTCUT_SEA_SLOT_FIRST && action <= SHORTCUT_SEA_SLOT_LAST) {
        // Outside a sea battle the key is left to its ordinary use. Inside one, action 43 uses
        // slot 2.
        if (!game.IsSeaBattleActive()) return 0;
        game.UseSeaBattleSlot(action - SHORTCUT_SEA_SLOT_FIRST);
        return 1;
    }
    if (action >= SHORTCUT_HUD_SLOT_FIRST && action <= SHORTCUT_HUD_SLOT_LAST) {
        const CSkillPanel* panel = GetSkillPanel();
        // The list may be shown or still asked for. Actions 48 to 55 then use slots 0 to 7.
        if (!panel || !(panel->IsSlotListShown() || panel->IsSlotListWaiting())) return 0;
        GetOperationManager().SendPartCommand(PARTS_SKILL, SKILL_PANEL_USE_SLOT, action - SHORTCUT_HUD_SLOT_FIRST);
        return 1;
    }
    if (action >= SHORTCUT_COMMAND_EXTRA_FIRST) {
        static constexpr int codes[3] = {134, 135, 139};
        // This branch has no upper limit of its own and relies on the caller's test against
        // SHORTCUT_LAST: 74 gives index 2, the last entry. Raising that limit needs a longer
        // table.
        game.ExecuteCommandShortcut(codes[action - SHORTCUT_COMMAND_EXTRA_FIRST], TRUE);
        return 1;
    }

    // The chat keys below do nothing while a modal window is shown.
    if (modal) return 1;
    switch (action) {
    case SHORTCUT_CHAT_NEXT: StepChatMode(+1); break;
    case SHORTCUT_CHAT_PREVIOUS: StepChatMode(-1); break;
    case SHORTCUT_CHAT_SAY:
        if (chat) chat->SetChatMode(0, CString());
        break;
    case SHORTCUT_CHAT_SHOUT:
    case SHORTCUT_CHAT_NSHOUT:
        if (chat) {
            // Shouting uses mode 0 with a command prefix put into the input; the trailing space
            // lets the player type on directly.
            chat->SetChatMode(0, CString());
            chat->InsertMessageText(action == SHORTCUT_CHAT_SHOUT ? CString(u"/shout ") : CString(u"/nshout "));
        }
        break;
    case SHORTCUT_CHAT_PARTY:
        if (chat) chat->SetChatMode(1, CString());
        break;
    case SHORTCUT_CHAT_ROOM_FIRST:
    case SHORTCUT_CHAT_ROOM_FIRST + 1:
    case SHORTCUT_CHAT_ROOM_FIRST + 2: SetChatRoomMode(action - SHORTCUT_CHAT_ROOM_FIRST); break;
    case SHORTCUT_CHAT_COMPANY:
        // Without a company the chat mode stays as it was.
        if (chat && game.PlayerHasCompany()) chat->SetChatMode(5, CString());
        break;
    case SHORTCUT_WHISPER_TARGET: {
        CString name;
        if (game.GetCommandTargetName(name)) StartWhisper(name);
        break;
    }
    case SHORTCUT_WHISPER_RECENT_FIRST:
    case SHORTCUT_WHISPER_RECENT_FIRST + 1:
    case SHORTCUT_WHISPER_RECENT_FIRST + 2:
        if (CRecentNameList* list = GetChatRoomManager().GetRecentNameList(action - SHORTCUT_WHISPER_RECENT_FIRST)) {
            // An empty name means there is nobody to whisper to, so the current chat mode is kept.
            const CString name = list->CycleName(0);
            if (!name.IsEmpty()) StartWhisper(name);
        }
        break;
    case SHORTCUT_CHAT_FOCUS: FocusChatInput(); break;
    case SHORTCUT_CHARA_MODE:
        // Needs a main scene and a visible chat window, and is refused at sea.
        if (GetMainScene() && chat && chat->IsWindowVisible() && !(GetApp() && GetApp()->GetGameCore().IsAtSea()))
            game.SendCharaMode(3);
        break;
    default: break;
    }
    return 1;
}

int CAppShortcutKeyHost::GetSkillPanelState()
{
    // 2 while the quick-slot list is shown (its slot keys come first), 1
    // while it is asked for, else 0.
    const CSkillPanel* panel = GetSkillPanel();
    if (!panel) return 0;
    // Shown is tested before waiting, so a list that is both answers 2. Both nonzero states are
    // those in which RunShortcutAction accepts the HUD slot keys.
    return panel->IsSlotListShown() ? 2 : panel->IsSlotListWaiting() ? 1 : 0;
}

// Reads the state object given to the constructor, which must outlive this host. RunShortcutAction
// asks the game services instead, so the two sources have to agree for the sea slot keys to work.
BOOL CAppShortcutKeyHost::IsSeaBattleState() { return m_sea.IsActive(); }

BOOL CAppShortcutKeyHost::IsLandBattleState() { return m_land.IsActive(); }

// One-key shortcuts are plain keys that could also be typed text, so a modal window, a missing
// main scene, a focused chat input or an open command window refuses them.
BOOL CAppShortcutKeyHost::AllowsOneKeyShortcuts()
{
    const CDxWindowManager& windows = CDxWindowManager::GetInstance();
    if (windows.GetModalWindow()) return FALSE;
    const CMainFrame* frame = GetMainFrame();
    if (!frame || !frame->GetMainScene() || frame->IsChatInputFocused()) return FALSE;
    const CCommandController* commands = GetCommandController();
    // A missing command controller does not block; only one with open windows does.
    if (commands && commands->HasOpenWindows()) return FALSE;
    // Any active top window blocks, the chat window too while it takes input.
    return windows.GetActiveTopWindow() == nullptr;
}
