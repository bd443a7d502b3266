/*
 * Keeps the chosen target, the pending server request, the button rows, the command windows and
 * the HUD in step with each other. A talk request starts a wait under its serial, which OnReply()
 * or the timer ends; the list setters store the offered commands and Refresh() turns them into
 * rows. BeginCommand() and BeginOwnCommand() put the frame and HUD into command mode, and
 * EndCommand() takes them out again. OnFrame() polls the timer, the state flags and the target's
 * validity, then rebuilds or clears as needed. The talk, list and command-opening methods need the
 * scene that Attach() stores and return at once without it.
 */
#include "game/commands/commandcontroller.h"

#include "data/gamecore.h"
#include "game/commands/nocommandhost.h"
#include "game/model/battlestate.h"
#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"

namespace {

// HUD part 1, command 5: the HUD into (0) or out of (1) command mode.
constexpr int kHudPart = 1;
constexpr int kHudCommandMode = 5;
// Command ids the main list adds on its own.
constexpr int kCommandVisit = 133;
constexpr int kCommandClose = 126;

}  // namespace

// Members are initialised in the order of their declaration, so m_pNoHost has to be declared ahead
// of the four pointers that are read from it.
CCommandController::CCommandController(CRySocket* socket, CGameCore* core)
    : m_pSocket(socket), m_pCore(core), m_pNoHost(std::make_unique<CNoCommandHost>()), m_pHost(m_pNoHost.get()),
      m_pHud(m_pNoHost.get()), m_pWorld(m_pNoHost.get()), m_pCommunity(m_pNoHost.get())
{
    if (!core) return;
    // Reset() does nothing without a scene, but the reply elements are cleared either way, so a
    // reset between scenes leaves none behind.
    m_resetHold.Add(core->GetResetSteps(), EGameCoreStep::CommandControllerReset, [this] {
        Reset();
        ClearReplyElements();
        return TRUE;
    });
}

CCommandController::~CCommandController() = default;

CCommandController* GetCommandController() { return &CCommandController::Instance(); }
// These accessors expose the one controller through narrower interfaces, so callers can depend on
// the part they use.
ICommandTargets& CommandTargets() { return CCommandController::Instance(); }
ICommandTargets* FindCommandTargets() { return CCommandController::Find(); }
ICommandTalks& CommandTalks() { return CCommandController::Instance(); }
ICommandRun& CommandRun() { return CCommandController::Instance(); }
ICommandRun* FindCommandRun() { return CCommandController::Find(); }
ICommandWindows& CommandWindows() { return CCommandController::Instance(); }
ICommandLists& CommandLists() { return CCommandController::Instance(); }
ICommandInvitations& CommandInvitations() { return CCommandController::Instance(); }
ICommandExecution& CommandExecution() { return CCommandController::Instance(); }
ICommandOpeners& CommandOpeners() { return CCommandController::Instance(); }
ICommandDeliveries& CommandDeliveries() { return CCommandController::Instance(); }
ICommandSubmissions& CommandSubmissions() { return CCommandController::Instance(); }
ICommandSends& CommandSends() { return CCommandController::Instance(); }

void CCommandController::SetHost(ICommandHost* host)
{
    // A null argument selects the fallback object, so m_pHost stays usable. The rows hold copies
    // of the host and HUD pointers and have to be told of each change.
    m_pHost = host ? host : m_pNoHost.get();
    m_menuButtons.SetHost(m_pHost, m_pHud);
    m_requestButtons.SetHost(m_pHost, m_pHud);
    m_replyButtons.SetHost(m_pHost, m_pHud);
}

void CCommandController::SetHud(ICommandHud* hud)
{
    m_pHud = hud ? hud : m_pNoHost.get();
    // An owned HUD is freed only when a different one takes its place; passing the owned pointer
    // again keeps it alive.
    if (m_pOwnedHud.get() != m_pHud) m_pOwnedHud.reset();
    // The host does not change here. The call is made to hand the new HUD pointer to the three
    // rows.
    SetHost(m_pHost);
}

void CCommandController::SetHud(std::unique_ptr<ICommandHud> hud)
{
    // The raw overload frees the previously owned HUD and updates the rows while the argument
    // still owns the new one. Taking ownership first would leave that overload comparing against
    // the wrong object.
    SetHud(hud.get());
    m_pOwnedHud = std::move(hud);
}

void CCommandController::SetWorld(ICommandWorld* world)
{
    m_pWorld = world ? world : m_pNoHost.get();
    if (m_pOwnedWorld.get() != m_pWorld) m_pOwnedWorld.reset();
}

void CCommandController::SetWorld(std::unique_ptr<ICommandWorld> world)
{
    // Same order as for the HUD: switch the pointer and free the old object, then take ownership
    // of the new one.
    SetWorld(world.get());
    m_pOwnedWorld = std::move(world);
}

void CCommandController::SetCommunity(ICommandCommunity* community)
{
    m_pCommunity = community ? community : m_pNoHost.get();
    if (m_pOwnedCommunity.get() != m_pCommunity) m_pOwnedCommunity.reset();
}

void CCommandController::SetCommunity(std::unique_ptr<ICommandCommunity> community)
{
    SetCommunity(community.get());
    m_pOwnedCommunity = std::move(community);
}

BOOL CCommandController::SeaBattleRunning() { return GetSeaBattleState().IsActive(); }

BOOL CCommandController::LandBattleRunning() { return GetLandBattleMembers().IsActive(); }

const CDataCommandTable* CCommandController::CommandTable() const { return m_pCore ? &m_pCore->m_commands : nullptr; }

DWORD CCommandController::OwnId() const
{
    // An id of 0 stands for no character, whether the core or the character is absent.
    return m_pCore && m_pCore->GetMyCharacter() ? DWORD(m_pCore->GetMyCharacterId()) : 0;
}

// ---- Lifetime and scene ---------------------------------------------------------

void CCommandController::Attach(CMainScene* scene)
{
    // The scene is stored first because ClearPending() and Refresh() return at once without one.
    m_pScene = scene;
    m_replyPos = {0, 0};
    m_fReminder = 0.0f;
    ClearPending();
    // The own-menu row shows from the start, not from the first change of
    // state.
    Refresh();
}

void CCommandController::Detach(CMainScene* scene)
{
    // A detach from a scene that is no longer the current one is ignored, so it cannot tear down
    // the state of its successor.
    if (!m_pScene || scene != m_pScene) return;
    ClearButtonRows();
    for (auto& layer : m_panel) layer.clear();
    // The teardown calls its steps one by one instead of ClearRequest() or EndCommand(), as both
    // would rebuild the rows that were just removed.
    Hud().ReleaseCommandDraw();
    Host().SetFrameCommandMode(FALSE);
    CloseCommandWindows();
    CloseCommandMenu();
    ClearPending();
    m_bCommandActive = FALSE;
    m_nCommandCode = 0;
    m_extraRequest.Clear();
    m_request.Clear();
    m_bReplyAnswer = FALSE;
    m_yesNoCallback = nullptr;
    m_nShownMenuId = -1;
    // The scene is dropped last, since ClearPending() above still needs it.
    m_pScene = nullptr;
}

// ---- Targets ------------------------------------------------------------------------

void CCommandController::SelectCharacter(DWORD id) { SelectTarget(SCommandTarget::KIND_CHARACTER, id); }

void CCommandController::SelectObject(DWORD id) { SelectTarget(SCommandTarget::KIND_OBJECT, id); }

void CCommandController::SelectTarget(DWORD kind, DWORD id)
{
    if (!m_pScene || m_bWaiting) return;
    // A target of the other kind counts as id 0. With character 7 chosen, SelectObject(7) is a new
    // choice, SelectObject(0) does nothing, and SelectCharacter(0) clears the choice.
    const DWORD current = m_target.kind == kind ? m_target.id : 0;
    if (current == id) return;
    Host().PlaySoundEffect(SOUND_SELECT);
    // This wipes both targets, so the new one can only be stored afterwards.
    ClearRequest(TRUE);
    m_target = {kind, id};
    // What a script (or an operator) follows the choice by.
    if (id == 0) return;
    const CCoreCharacter* character =
        kind == SCommandTarget::KIND_CHARACTER && m_pCore ? m_pCore->FindCharacter(int(id)) : nullptr;
    const CStringA name = character ? CStringA(character->GetName()) : CStringA();
    tern_log("Note: %starget %lu chosen%s%s%s\n", kind == SCommandTarget::KIND_OBJECT ? "object " : "",
             static_cast<unsigned long>(id), character ? " (" : "", name.GetString(), character ? ")" : "");
}

int CCommandController::ClearTarget(BOOL withSound)
{
    // A choice cannot be dropped while an answer is awaited; the return value 0 tells the caller
    // that nothing was cleared.
    if (!m_pScene || m_bWaiting || m_target.kind == SCommandTarget::KIND_NONE) return 0;
    if (m_target.id == 0) return 0;
    if (withSound) Host().PlaySoundEffect(SOUND_SELECT);
    return ClearRequest(TRUE);
}

void CCommandController::SetSecondaryTarget(DWORD id)
{
    if (Host().IsEventRunning()) return;
    m_secondary = {SCommandTarget::KIND_CHARACTER, id};
}

BOOL CCommandController::IsObjectTarget(DWORD id) const
{
    // With no object chosen the current object id counts as 0, so only id 0 matches, even while a
    // character is the target.
    return m_target.kind == SCommandTarget::KIND_OBJECT ? id == m_target.id : id == 0;
}

BOOL CCommandController::HasCharacterRequestList(DWORD id) const
{
    const DWORD current = m_target.kind == SCommandTarget::KIND_CHARACTER ? m_target.id : 0;
    // The list must exist and the id must match the chosen character; a list opened for an object
    // matches only id 0.
    return !m_request.IsEmpty() && id == current;
}

// The strict test wants the target in reach, as starting a command and keeping a list open do. The
// loose test only rejects a target that is none or gone, so one out of reach can stay chosen.
BOOL CCommandController::IsTargetValid(const SCommandTarget& target, BOOL strict)
{
    if (!m_pCore || target.id == 0) return FALSE;
    const auto classified = [&] {
        const int c = Host().ClassifyTarget(target.kind, target.id);
        return strict ? c == ICommandHost::TARGET_IN_REACH
                      : c != ICommandHost::TARGET_NONE && c != ICommandHost::TARGET_GONE;
    };
    if (target.kind == SCommandTarget::KIND_OBJECT) {
        // Field objects are not valid targets during a battle or card game, whatever the host says
        // about them.
        if (SeaBattleRunning() || LandBattleRunning() || Host().IsCardGameRunning()) return FALSE;
        return m_pCore->FindFieldObject(int(target.id)) && classified();
    }
    if (target.kind == SCommandTarget::KIND_CHARACTER) {
        // The player's own character passes before the battle and reach tests, so own commands
        // work at any time.
        if (m_pCore->GetMyCharacter() && DWORD(m_pCore->GetMyCharacterId()) == target.id) return TRUE;
        // In a sea battle membership of the second side decides alone; neither the core's
        // character lookup nor the reach is consulted.
        if (SeaBattleRunning()) return GetSeaBattleState().IsInSecondSide(LONG(target.id));
        return m_pCore->FindCharacter(int(target.id)) && classified();
    }
    return FALSE;
}

// ---- Requests that start waiting ------------------------------------------------------

BOOL CCommandController::BeginWaiting(int serial, DWORD timeout)
{
    // A serial of 0 or less means that the send failed. No wait is started then, as no answer
    // could end it.
    if (serial <= 0) return FALSE;
    m_bWaiting = TRUE;
    m_nRequestSerial = serial;
    m_timer.Start(timeout);
    return TRUE;
}

int CCommandController::SendTalk(DWORD kind, DWORD id)
{
    if (!m_pSocket) return -1;
    return kind == SCommandTarget::KIND_CHARACTER ? m_pSocket->SendTalkTo(id) : m_pSocket->SendGameObjectCommand(id);
}

int CCommandController::TalkTo(DWORD characterId, BOOL withSound)
{
    if (!m_pScene || m_bWaiting || HasCharacterRequestList(characterId)) return 0;
    const int serial = SendTalk(SCommandTarget::KIND_CHARACTER, characterId);
    // Nothing has been changed up to here, so a failed send leaves the present target and list as
    // they were.
    if (serial <= 0) return 0;
    if (withSound) Host().PlaySoundEffect(SOUND_TALK);
    // The old request has to go before the new wait starts, because ClearRequest() stops the timer
    // and resets the serial. It may also wipe the target by ending a command, so the target is set
    // last.
    ClearRequest(FALSE);
    BeginWaiting(serial, TIMEOUT_DEFAULT);
    m_target = {SCommandTarget::KIND_CHARACTER, characterId};
    m_secondary = SCommandTarget();
    return 1;
}

int CCommandController::TalkToObject(DWORD objectId)
{
    // An open list for the same object blocks a repeated request; a list for another target is
    // replaced.
    if (!m_pScene || m_bWaiting || (!m_request.IsEmpty() && IsObjectTarget(objectId))) return 0;
    const int serial = SendTalk(SCommandTarget::KIND_OBJECT, objectId);
    if (serial <= 0) return 0;
    PlayApproachSound(objectId);
    ClearRequest(FALSE);
    BeginWaiting(serial, TIMEOUT_OBJECT_TALK);
    m_target = {SCommandTarget::KIND_OBJECT, objectId};
    m_secondary = SCommandTarget();
    return 1;
}

// Skips the checks for a running wait and an open list. The new serial replaces the awaited one,
// so a late answer to the earlier request no longer ends the wait.
int CCommandController::ForceTalkToObject(DWORD objectId)
{
    if (!m_pScene) return 0;
    const int serial = SendTalk(SCommandTarget::KIND_OBJECT, objectId);
    if (serial <= 0) return 0;
    ClearRequest(TRUE);
    BeginWaiting(serial, TIMEOUT_OBJECT_TALK);
    m_target = {SCommandTarget::KIND_OBJECT, objectId};
    m_secondary = SCommandTarget();
    return 1;
}

void CCommandController::PlayApproachSound(DWORD objectId)
{
    // The approach sound needs one of these field kinds, a known object and a record whose
    // m_lValue is 1. If one of them fails, the ordinary talk sound plays.
    if (m_pCore && (m_pCore->IsFieldKind1() || m_pCore->IsFieldKind2Or9Or10())) {
        if (const CCoreFieldObject* object = m_pCore->FindFieldObject(int(objectId))) {
            const CDataFieldObject* record = m_pCore->m_tables.m_fieldObjects.Find(object->GetTypeId());
            if (record && record->m_lValue == 1) {
                Host().PlaySoundEffectEx(SOUND_APPROACH, 0, 0);
                return;
            }
        }
    }
    Host().PlaySoundEffect(SOUND_TALK);
}

// ---- Waiting and answers ------------------------------------------------------------

void CCommandController::OnReply(int serial, BOOL refresh)
{
    if (!m_pScene || !m_bWaiting) return;
    // Only the awaited serial ends the wait. An answer with another serial can still lead to a
    // refresh below.
    if (serial == m_nRequestSerial) {
        m_bWaiting = FALSE;
        m_nRequestSerial = -1;
        m_timer.Stop();
    }
    if (!refresh) return;
    // The rows are rebuilt only when one of the lists belongs to the current target, since
    // otherwise the answer changes nothing in them.
    if ((!m_request.IsEmpty() && m_request.target == m_target) ||
        (!m_extraRequest.IsEmpty() && m_extraRequest.target == m_target))
        Refresh();
}

void CCommandController::ClearPending()
{
    if (!m_pScene) return;
    // Drops the wait and both targets but leaves lists, rows and command windows alone;
    // ClearRequest() is the one that removes those as well.
    m_bWaiting = FALSE;
    m_nRequestSerial = -1;
    m_timer.Stop();
    m_target = SCommandTarget();
    m_secondary = SCommandTarget();
}

int CCommandController::SendCommandCancel() { return m_pSocket ? m_pSocket->SendCommandCancel() : 0; }

int CCommandController::ClearRequest(BOOL clearTargets)
{
    if (!m_pScene) return 0;
    m_bWaiting = FALSE;
    m_nRequestSerial = -1;
    m_timer.Stop();
    if (clearTargets) {
        m_target = SCommandTarget();
        m_secondary = SCommandTarget();
    }
    ClearButtonRows();
    // An open sub list is cancelled with the server, while a main list is dropped silently. The
    // test has to come before Clear(), which empties the list it looks at.
    if (!m_request.IsEmpty() && m_request.nMode == CCommandRequest::MODE_SUB) SendCommandCancel();
    m_request.Clear();
    if (!m_bCommandActive) return Refresh();
    // Ending the command refreshes the rows itself, so no second rebuild is needed. It also wipes
    // m_target through CloseCommandWindows(), even when clearTargets is FALSE.
    EndCommand();
    return 1;
}

// ---- Commands ------------------------------------------------------------------------

void CCommandController::ShowCommandTitle(int titleImage, int titleText)
{
    // Either value at -1 means no title, and a title left from before is then hidden.
    if (titleImage == -1 || titleText == -1)
        Host().HideTitleWindow();
    else
        Host().ShowTitleWindow(titleImage, titleText, 0);
}

int CCommandController::BeginCommand(const SCommandTarget& target, int commandCode, int titleImage, int titleText)
{
    // The target must be in reach at this moment; a refusal leaves the running command and its
    // windows untouched.
    if (!m_pScene || target.kind == SCommandTarget::KIND_NONE || target.id == 0 || !IsTargetValid(target, TRUE))
        return 0;
    m_bCommandActive = TRUE;
    m_nCommandCode = commandCode;
    // Closing the windows resets m_target, so the command's target is stored after it.
    CloseCommandWindows();
    m_target = target;
    Host().SetFrameCommandMode(TRUE);
    Host().SendHudPartCommand(kHudPart, kHudCommandMode, 0);
    ClearButtonRows();
    Hud().SetFleetPanelValue(0);
    ShowCommandTitle(titleImage, titleText);
    return 1;
}

int CCommandController::BeginOwnCommand(int titleImage, int titleText)
{
    if (!m_pScene) return 0;
    // Unlike BeginCommand(), this does not test the target: the command opens even when there is
    // no own character, and the id is then 0.
    const SCommandTarget own = {SCommandTarget::KIND_CHARACTER,
                                m_pCore && m_pCore->GetMyCharacter() ? DWORD(m_pCore->GetMyCharacterId()) : 0};
    m_bCommandActive = TRUE;
    m_nCommandCode = 0;
    CloseCommandWindows();
    m_target = own;
    Host().SetFrameCommandMode(TRUE);
    Host().SendHudPartCommand(kHudPart, kHudCommandMode, 0);
    ClearButtonRows();
    Hud().SetFleetPanelValue(0);
    ShowCommandTitle(titleImage, titleText);
    return 1;
}

// Closes the windows and leaves command mode, but keeps m_bCommandActive and the command code;
// EndCommand() resets those afterwards.
int CCommandController::CloseCommand()
{
    CloseCommandWindows();
    Host().SetFrameCommandMode(FALSE);
    Host().SendHudPartCommand(kHudPart, kHudCommandMode, 1);
    Refresh();
    Hud().SetFleetPanelValue(1);
    Host().DeactivateTopWindow();
    return 1;
}

int CCommandController::EndCommand()
{
    CloseCommand();
    m_bCommandActive = FALSE;
    m_nCommandCode = 0;
    return 1;
}

int CCommandController::Reset()
{
    if (!m_pScene) return 0;
    ClearButtonRows();
    CloseCommandWindows();
    CloseCommandMenu();
    Host().SetFrameCommandMode(FALSE);
    Host().SendHudPartCommand(kHudPart, kHudCommandMode, 1);
    Hud().SetFleetPanelValue(1);
    // The extra list goes first, so that the rebuild does not take its
    // target again.
    m_extraRequest.Clear();
    ClearRequest(TRUE);
    m_bReplyAnswer = FALSE;
    m_yesNoCallback = nullptr;
    // ClearRequest() already rebuilt the rows, but with the old reply answer still set. This
    // rebuild runs with it cleared.
    Refresh();
    return 1;
}

// ---- Windows ----------------------------------------------------------------------------

void CCommandController::RegisterWindow(std::unique_ptr<ICommandWindow> window)
{
    if (!window) return;
    // The id is read before the window is moved into the map, because the pointer is null after
    // that.
    const int id = window->GetWindowId();
    auto found = m_windows.find(id);
    if (found != m_windows.end()) {
        // The window it replaces goes off screen instead of staying orphaned.
        if (found->second->IsOnScreen()) found->second->DestroyWindow();
        found->second = std::move(window);
        return;
    }
    m_windows.emplace(id, std::move(window));
}

// The map keeps ownership. The pointer is good until the window is replaced or
// CloseCommandWindows() runs.
ICommandWindow* CCommandController::FindWindow(int windowId) const
{
    const auto found = m_windows.find(windowId);
    return found == m_windows.end() ? nullptr : found->second.get();
}

int CCommandController::NotifyGmReport(int result)
{
    constexpr int kGmReportWindow = 30119;
    ICommandWindow* window = FindWindow(kGmReportWindow);
    if (!window) return 0;
    window->OnSystemReportResult(result);
    return 1;
}

void CCommandController::CloseCommandWindows()
{
    // The windows are moved to a local map first, so a window that calls back into the controller
    // while being destroyed finds an empty map and cannot disturb this loop.
    auto windows = std::move(m_windows);
    m_windows.clear();
    for (auto& [id, window] : windows)
        if (window->IsOnScreen()) window->DestroyWindow();
    windows.clear();
    Host().HideTitleWindow();
    if (m_bYesNoOpen) {
        // The flag falls before the call, so a nested close would not destroy the window a second
        // time.
        m_bYesNoOpen = FALSE;
        Host().DestroyYesNoWindow();
    }
    // The target goes with the windows. Callers that want to keep one have to set it after this
    // call.
    m_target = SCommandTarget();
}

// ---- Command lists ------------------------------------------------------------------------

void CCommandController::FillRequestList(CCommandRequest& list, const SCommandListNotice& notice, int mode)
{
    // Entries are appended, so the caller has to clear the list first. Hidden entries are skipped,
    // which can leave a non-empty notice without buttons.
    list.target = notice.target;
    list.nMode = mode;
    for (const auto& entry : notice.entries)
        if (entry.nHidden == 0)
            list.buttons.push_back(
                CCommandButtonInfo(CommandTable(), entry.nCommandId, CCommandButtonInfo::MODE_RELEASE));
}

void CCommandController::SetRequestList(const SCommandListNotice* notice)
{
    if (!m_pScene) return;
    // A list for a target that is no longer the chosen one came too late and is dropped, leaving
    // the present list in place.
    if (notice && !(notice->target == m_target)) return;
    m_request.Clear();
    if (notice) {
        FillRequestList(m_request, *notice, CCommandRequest::MODE_MAIN);
        if (notice->entries.empty() && notice->target.kind == SCommandTarget::KIND_CHARACTER && notice->target.id) {
            const CCoreCharacter* character = m_pCore ? m_pCore->FindCharacter(int(notice->target.id)) : nullptr;
            // The visit command stands in when the server offered nothing, and only for ids from
            // 0x1000000 up with kind byte 1 or 7. A notice with only hidden entries does not count
            // as empty.
            if (character && DWORD(character->GetId()) > 0xFFFFFF &&
                (character->GetKindByte() == 1 || character->GetKindByte() == 7))
                m_request.buttons.push_back(
                    CCommandButtonInfo(CommandTable(), kCommandVisit, CCommandButtonInfo::MODE_RELEASE));
        }
        // The close command is added to each main list, so even an empty offer shows a button to
        // leave by.
        m_request.buttons.push_back(
            CCommandButtonInfo(CommandTable(), kCommandClose, CCommandButtonInfo::MODE_RELEASE));
    } else {
        // A null notice means that there is no list, so the wait and the targets are given up too.
        ClearPending();
    }
    Refresh();
}

void CCommandController::SetSubRequestList(const SCommandListNotice* notice)
{
    if (!m_pScene) return;
    if (notice && !(notice->target == m_target)) return;
    m_request.Clear();
    // An empty sub list is treated like a null notice and drops the target, and no close command
    // is added, unlike in the main list.
    if (notice && !notice->entries.empty())
        FillRequestList(m_request, *notice, CCommandRequest::MODE_SUB);
    else
        ClearPending();
    Refresh();
}

void CCommandController::SetExtraRequestList(const SCommandListNotice* notice)
{
    if (!m_pScene || !notice) return;
    m_extraRequest.Clear();
    // The notice's target is not compared with the chosen one here. An empty notice just removes
    // the old extra list, without a rebuild.
    if (notice->entries.empty()) return;
    FillRequestList(m_extraRequest, *notice, CCommandRequest::MODE_MAIN);
    Refresh();
}

DWORD CCommandController::GetStateFlags()
{
    DWORD flags = Host().GetOuterStateFlags();
    // Both kinds of battle set the same bit, so going straight from one to the other does not by
    // itself change the flags.
    if (SeaBattleRunning() || LandBattleRunning()) flags |= STATE_BATTLE;
    if (!m_request.IsEmpty() && m_request.nMode == CCommandRequest::MODE_SUB) flags |= STATE_SUB_LIST_OR_EVENT;
    return flags;
}

int CCommandController::Refresh()
{
    if (!m_pScene) return 0;
    ClearButtonRows();
    // The flags are stored before the rows are built, so OnFrame() rebuilds only when they differ
    // from those the rows were made with.
    m_dwStateFlags = GetStateFlags();
    BuildMenuButtons();
    BuildRequestButtons();
    BuildReplyButton();
    ++m_nRefreshCount;
    return 1;
}

// ---- Frame ---------------------------------------------------------------------------------

void CCommandController::OnFrame(float elapsedSeconds)
{
    if (!m_pScene) return;
    const float ms = elapsedSeconds * 1000.0f;
    // Converting a float outside the DWORD range is undefined, so the value is limited at both
    // ends. A frame of 0.0165 seconds counts as 16 ms, and a negative one as 0.
    const DWORD whole = ms > 0.0f ? (ms < 4294967295.0f ? DWORD(ms) : 0xFFFFFFFFu) : 0;
    if (m_timer.Advance(whole)) {
        if (m_bWaiting) {
            // A timeout ends only the wait; target and lists stay. An answer that arrives later
            // finds no wait, and OnReply() ignores it.
            m_bWaiting = FALSE;
            m_nRequestSerial = -1;
        }
        m_timer.Stop();
    }
    if (GetStateFlags() != m_dwStateFlags) {
        ClearButtonRows();
        Refresh();
    }
    TickButtons();
    // The waiting reply elements advance only while no reply answer is set, and the button is
    // rebuilt only when the tick reports a positive result.
    if (!m_bReplyAnswer && m_replyElements.Tick(elapsedSeconds, m_pSocket) > 0) RebuildReplyButton();
    if (!m_replyButtons.IsEmpty()) {
        // The countdown starts at 0 on attach, so the first reminder sounds on the first frame
        // with a reply button and then about every five seconds. It stands still while the row is
        // empty.
        if (m_fReminder > 0.0f) {
            m_fReminder -= elapsedSeconds;
        } else {
            m_fReminder = 5.0f;
            Host().PlaySoundEffect(SOUND_REMINDER);
        }
    }
    if (!m_request.IsEmpty()) {
        if (m_target.IsSet()) {
            // An open list needs its target in reach. Walking out of reach closes the list but
            // asks to keep the target, which the looser test below then judges.
            if (!IsTargetValid(m_target, TRUE)) ClearRequest(FALSE);
        } else {
            ClearRequest(TRUE);
        }
    }
    // This runs with or without a list, and clears a chosen target that no longer exists.
    if (m_target.IsSet() && !IsTargetValid(m_target, FALSE)) ClearRequest(TRUE);
    // The panel is updated last, so it shows the target as the checks above left it.
    UpdateTargetPanel();
}
