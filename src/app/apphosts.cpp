/*
 * Implements the host interfaces through which the game core, events, chat commands and command
 * controller reach the rest of the client. Most methods are thin: they find the current frame,
 * scene, socket or manager, pass the call on and fall back to a neutral answer when it is absent.
 * Frame and scene are looked up on each call rather than kept, because they can be missing or
 * replaced between calls. The hosts keep little of their own beyond references to services,
 * chiefly the command host's yes/no window and command menu, which it creates and destroys on
 * request.
 */
#include "app/apphosts.h"

#include <algorithm>

#include "app/mainframe.h"
#include "app/mmorpgbaseapp.h"
#include "app/services/gmcallstate.h"
#include "community/cardgamehost.h"
#include "game/commands/commandwindowfactory.h"
#include "game/lists/itemdatatable.h"
#include "game/model/battlestate.h"
#include "game/model/landbattlemembers.h"
#include "game/model/mailstore.h"
#include "scenes/objcache.h"
#include "world/field/rymap.h"
#include "startup/startuplog.h"
#include "app/shortcuts.h"
#include "community/chatservices.h"
#include "data/formatmsg.h"
#include "events/eventmanager.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandcontroller.h"
#include "draw2d/fontmanager.h"
#include "hud/hudmanagers.h"
#include "net/protocol/worldconv.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"
#include "scenes/scenecamera.h"
#include "scenes/warpwindow.h"
#include "settings/options.h"
#include "ui/blackout.h"
#include "ui/titlewindow.h"
#include "ui/windowmanager.h"
#include "windows/shop/drinkwords.h"
#include "world/characters/characontroller.h"
#include "world/characters/rycharacter.h"
#include "world/battle/battlelog.h"

// ---- game core host --------------------------------------------------------

int CAppGameCoreHost::EnterArea(int fieldId)
{
    CRyMap& map = m_s.map;
    // The field must be set first, as the kind returned is that of the area just entered.
    map.SetCurrentField(fieldId);
    return map.GetFieldKind();
}

BOOL CAppGameCoreHost::IsSeaBattleActive() { return m_s.sea.IsActive(); }

BOOL CAppGameCoreHost::IsSeaBattleParticipant(int charaId)
{
    const CSeaBattleState& sea = m_s.sea;
    // Participant ids count only while the battle is active, so ids left in the state afterwards
    // do not make anyone a participant.
    return sea.IsActive() && sea.IsParticipantId(charaId) ? TRUE : FALSE;
}

float CAppGameCoreHost::GetSeaBattleRange()
{
    const CSeaBattleState& sea = m_s.sea;
    return sea.IsActive() ? sea.GetBattleRadius() : 0.0f;
}

// Takes the battle state from the caller, whereas the event host's method of the same name reads
// it from the sea battle state itself.
void CAppGameCoreHost::PlayAreaBgm(BOOL seaBattleActive) { m_s.map.PlayAreaBgm(seaBattleActive, FALSE); }

void CAppEventHost::SendEventEnd(LONG value)
{
    StartupLog("event ended (report %ld)", static_cast<long>(value));
    // The end of an event goes out as event command 1 with the report as its value. Without a
    // socket it is just logged.
    if (CRySocket* socket = m_socket) socket->SendEventCommand(1, static_cast<DWORD>(value));
}

void CAppEventHost::PlayAreaBgm(BOOL second) { m_map.PlayAreaBgm(m_sea.IsActive(), second); }

int CAppEventHost::SendEventRequest(int subtype, DWORD value1, DWORD value2)
{
    CRySocket* socket = m_socket;
    // Answers -1 when there is no socket, so a caller can tell that nothing was sent.
    return socket ? socket->SendEventCommand(subtype, value1, value2) : -1;
}

namespace {

// Finds the camera of the current main scene, or null if the frame, scene or camera is missing.
// The event camera methods call it each time, so a pointer to a replaced scene's camera is not
// kept.
CSceneCamera* EventCamera()
{
    CMainFrame* frame = GetMainFrame();
    CMainScene* scene = frame ? frame->GetMainScene() : nullptr;
    return scene ? scene->GetCamera() : nullptr;
}

}  // namespace

BOOL CAppEventHost::IsEventCameraMoving()
{
    const CSceneCamera* camera = EventCamera();
    return camera && camera->IsEventCameraMoving();
}

// eye and target must each hold three floats, in x, y, z order. FALSE means that no camera was
// there to take the move, not that the move has ended; IsEventCameraMoving tells that.
BOOL CAppEventHost::MoveEventCamera(const float eye[3], const float target[3], DWORD ms)
{
    CSceneCamera* camera = EventCamera();
    if (!camera) return FALSE;
    camera->MoveEventCamera(eye[0], eye[1], eye[2], target[0], target[1], target[2], ms);
    return TRUE;
}

BOOL CAppEventHost::OrbitEventCamera(float pitch, float distance, DWORD ms)
{
    CSceneCamera* camera = EventCamera();
    if (!camera) return FALSE;
    camera->OrbitEventCamera(pitch, distance, ms);
    return TRUE;
}

BOOL CAppEventHost::RestoreEventCamera(DWORD ms)
{
    CSceneCamera* camera = EventCamera();
    if (!camera) return FALSE;
    camera->RestoreEventCamera(ms);
    return TRUE;
}

LONG CAppEventHost::GetCurrentAreaId() { return m_map.GetAreaId(); }

// A cached detail reaches the field handlers as the detail answer (14/2)
// would.
BOOL CAppGameCoreHost::DispatchCachedFieldObject(int objectId)
{
    // The notice is a local that the dispatched event points to, so it is valid only until this
    // method returns. A handler that needs the detail later has to copy it.
    CFieldObjectNotifyObj notice;
    if (!m_s.objects.Get(objectId, notice)) return FALSE;
    m_s.base.DispatchServerEvent(SGameNotice{CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 14, 2, 0, &notice});
    return TRUE;
}

BOOL CAppGameCoreHost::LoadMapData() { return m_s.map.Load() ? TRUE : FALSE; }
BOOL CAppGameCoreHost::LoadItemData() { return m_s.items.LoadIdData(); }

BOOL CAppGameCoreHost::IsCommandSceneCurrent()
{
    // Without a main frame nothing stands in the player's way; with one a
    // main scene must be current and the command controller attached to it.
    CMainFrame* frame = GetMainFrame();
    if (!frame) return TRUE;
    CMainScene* scene = frame->GetMainScene();
    // Comparing the pointers also catches a change of scene: while the controller is still
    // attached to the former scene, the answer is FALSE.
    return scene && CommandRun().GetScene() == scene ? TRUE : FALSE;
}

// The player is held by a running event, a blackout or a warp. CAppCommandHost::IsEventRunning
// tests the first two but not the warp.
BOOL CAppGameCoreHost::IsPlayerHeld()
{
    const CEventManager* events = m_s.events;
    if (events && events->IsEventRunning()) return TRUE;
    return GetBlackoutControl().IsActive() || IsWarpActive();
}

namespace {

// Null when there is no frame or no scene. The scene methods below then do nothing, so the core
// may add and remove characters before a scene exists.
CMainScene* CurrentMainScene()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetMainScene() : nullptr;
}

}  // namespace

BOOL CAppGameCoreHost::HasMainScene() { return CurrentMainScene() ? TRUE : FALSE; }

void CAppGameCoreHost::SceneRemoveObject(int id)
{
    if (CMainScene* scene = CurrentMainScene()) scene->ReleaseCharacterModel(id);
}

void CAppGameCoreHost::SceneAddObject(CCoreCharacter* character)
{
    if (CMainScene* scene = CurrentMainScene()) scene->CreateCharacterModel(character);
}

// A character's fixed model comes and goes with the current main scene's
// table.
void CAppGameCoreHost::SceneTableRemove(int id)
{
    if (CMainScene* scene = CurrentMainScene()) scene->ReleaseFixModel(id);
}

void CAppGameCoreHost::SceneTableInsert(CCoreCharacter* character)
{
    if (CMainScene* scene = CurrentMainScene()) scene->CreateFixModel(character);
}

LONG CAppGameCoreHost::DirectionToAngle(const float direction[4])
{
    const D3DXVECTOR4 v(direction[0], direction[1], direction[2], direction[3]);
    // The leading :: is needed: without it the name would find this method, not the free function
    // that takes the vector.
    return ::DirectionToAngle(&v);
}

// ---- chat command host -----------------------------------------------------

BOOL CAppChatCommandHost::FindEmotion(DWORD id, WORD& first, WORD& second)
{
    const CDataEmotion* emotion = m_core.m_tables.m_emotions.Find(id);
    // For an unknown id, first and second are left as they were, so the caller must check the
    // result before using them.
    if (!emotion) return FALSE;
    first = emotion->m_a;
    second = emotion->m_b;
    return TRUE;
}

CString CAppChatCommandHost::GetRecentWhisperName()
{
    // Reads the first entry of recent name list 0; a missing list gives an empty name.
    const CRecentNameList* names = GetChatRoomManager().GetRecentNameList(0);
    return names ? names->GetAt(0) : CString();
}

BOOL CAppChatCommandHost::HasOwnCharacter() { return m_core.GetMyCharacterId() != 0 ? TRUE : FALSE; }

// The own character's name once its base information named it, else the
// name of the character chosen for the game.
CString CAppChatCommandHost::GetOwnName()
{
    const CCoreCharacter* own = m_core.GetMyCharacter();
    if (own && !own->GetName().IsEmpty()) return own->GetName();
    return m_core.m_strCharacterName;
}

LONG CAppChatCommandHost::GetOwnCompanyValue()
{
    const CCoreCharacter* own = m_core.GetMyCharacter();
    return own ? own->GetCompanyValue() : 0;
}

void CAppChatCommandHost::SetOwnActionCode(int code)
{
    if (CCoreCharacter* own = m_core.GetMyCharacter()) own->SetActionCode(code);
}

LONG CAppChatCommandHost::GetRoomIdAt(int index) { return static_cast<LONG>(GetChatRoomManager().GetRoomIdAt(index)); }

LONG CAppChatCommandHost::FindRoomByName(const CString& name)
{
    CChatRoom* room = nullptr;
    // The lookup must both succeed and deliver a room. A result of 0 stands for no such room.
    return GetChatRoomManager().FindRoomByName(name, &room) && room ? static_cast<LONG>(room->GetId()) : 0;
}

CString CAppChatCommandHost::GetRoomName(LONG roomId)
{
    CChatRoom* room = nullptr;
    return GetChatRoomManager().FindRoomById(static_cast<DWORD>(roomId), &room) && room ? room->GetName() : CString();
}

int CAppChatCommandHost::GetRoomMemberState(LONG roomId, const CString& name)
{
    CChatRoom* room = nullptr;
    // An unknown room and an unknown member both answer -1, so the caller cannot tell the two
    // apart.
    if (!GetChatRoomManager().FindRoomById(static_cast<DWORD>(roomId), &room) || !room) return -1;
    CChatRoomMember* member = nullptr;
    if (!room->FindMemberByName(name, &member) || !member) return -1;
    return static_cast<int>(member->GetState());
}

BOOL CAppChatCommandHost::IsRoomOwner(LONG roomId, const CString& name)
{
    CChatRoom* room = nullptr;
    if (!GetChatRoomManager().FindRoomById(static_cast<DWORD>(roomId), &room) || !room) return FALSE;
    CChatRoomMember* member = nullptr;
    if (!room->FindMemberByName(name, &member) || !member) return FALSE;
    // The member the room notices made owner, or the room's owner.
    if (member->IsOwner()) return TRUE;
    // The owner is tested for null first; otherwise a member without a character would match a
    // room without an owner, null against null.
    return room->GetOwner() && member->GetCharacter() == room->GetOwner() ? TRUE : FALSE;
}

void CAppChatCommandHost::SetChatFilterName(const CString& name) { GetChatLineStore().SetSpeakerFilter(name); }

void CAppChatCommandHost::ShowSystemLine(const CString& text, int colour)
{
    GetSystemMessageDisplay().AddLine(text, colour);
}

CRySocket* CAppChatCommandHost::GetChatSocket() { return m_socket; }

BOOL CAppChatCommandHost::PlayerHasCompany() { return GetFrameGameServices().PlayerHasCompany(); }

BOOL CAppChatCommandHost::IsGmConversationOpen() { return m_gm.IsChat() != 0; }

LONG CAppChatCommandHost::GetGmChatId() { return m_gm.GetPartnerId(); }

std::vector<IChatWindowHost::SEmotion> CAppChatCommandHost::GetEmotions()
{
    std::vector<SEmotion> out;
    for (const auto& [id, record] : m_core.m_tables.m_emotions) {
        const auto* emotion = static_cast<const CDataEmotion*>(record);
        out.push_back(SEmotion{id, emotion->GetName(), emotion->m_a, emotion->m_b});
    }
    // Sorting by id gives the chat window a fixed order that does not depend on how the table is
    // walked.
    std::sort(out.begin(), out.end(), [](const SEmotion& a, const SEmotion& b) { return a.id < b.id; });
    return out;
}

CString CAppChatCommandHost::GetTargetName()
{
    CString name;
    // The result can be ignored because the helper empties the name before it looks, so no target
    // reads as an empty name.
    GetCommandTargetName(m_core, name);
    return name;
}

// Resolves the command controller's current target to a name through the core. FALSE covers a
// target that is not a character, an id of 0 and a character the core does not know. TRUE can
// still come with an empty name.
BOOL GetCommandTargetName(CGameCore& core, CString& name)
{
    name.Empty();
    const SCommandTarget& target = CommandTargets().GetTarget();
    if (target.kind != SCommandTarget::KIND_CHARACTER || !target.id) return FALSE;
    // The name the base information gave the character (empty before it came).
    const CCoreCharacter* character = core.FindCharacter(int(target.id));
    if (!character) return FALSE;
    name = character->GetName();
    return TRUE;
}

void CAppCommandHost::SetFrameCommandMode(BOOL command)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame) return;
    // Command mode and compact card chat use the same two frame calls, so whichever ends last
    // decides the form of the chat window.
    if (command)
        frame->CollapseChatWindow();
    else
        frame->RestoreChatWindow();
}

void CAppCommandHost::SendHudPartCommand(int part, int command, int value)
{
    GetOperationManager().SendPartCommand(part, unsigned(command), value);
}

void CAppCommandHost::DeactivateTopWindow()
{
    CDxWindowManager& windows = CDxWindowManager::GetInstance();
    // Hands the active top window back to the manager with 0 as the second argument; with no
    // active window there is nothing to do.
    if (CDxWindow* active = windows.GetActiveTopWindow()) windows.ActivateTopWindow(active, 0);
}

void CAppCommandHost::PlaySoundEffect(int sound) { GetSoundSystem().PlayEffect(sound, 0); }

void CAppCommandHost::PlaySoundEffectEx(int sound, int a, int b) { GetSoundSystem().PlayEffectEx(sound, a, b); }

// Tells how far a target is from the own character, as judged by that character's controller.
// Without a controller, an existing target counts as in reach. A target of another kind, or one
// the core cannot find, is TARGET_NONE.
int CAppCommandHost::ClassifyTarget(DWORD kind, DWORD id)
{
    CGameCore& core = m_s.core;
    auto* own = dynamic_cast<CRyCharacter*>(core.GetMyCharacter());
    CCharaController* controller = own ? own->GetController() : nullptr;
    if (kind == SCommandTarget::KIND_CHARACTER) {
        // The cast also yields null for a character that is not a CRyCharacter, which then counts
        // as no target.
        auto* target = dynamic_cast<CRyCharacter*>(core.FindCharacter(int(id)));
        if (!target) return TARGET_NONE;
        return controller ? controller->GetCharacterRange(*target) : TARGET_IN_REACH;
    }
    if (kind == SCommandTarget::KIND_OBJECT && core.FindFieldObject(int(id)))
        return controller ? controller->GetObjectRange(int(id)) : TARGET_IN_REACH;
    return TARGET_NONE;
}

DWORD CAppCommandHost::GetOuterStateFlags()
{
    // The flags are independent bits: an event and new mail together give both.
    DWORD flags = IsEventRunning() ? DWORD(CCommandController::STATE_SUB_LIST_OR_EVENT) : 0;
    if (m_s.mail.HasNewMail()) flags |= CCommandController::STATE_NEW_MAIL;
    return flags;
}

BOOL CAppCommandHost::IsEventRunning()
{
    const CEventManager* events = m_s.events;
    if (events && events->IsEventRunning()) return TRUE;
    return GetBlackoutControl().IsActive();
}

BOOL CAppCommandHost::IsCardGameRunning() { return m_s.cards.IsCardGameRunning(); }

int CAppCommandHost::MeasureNameText(const CString& text)
{
    CFontManager& fonts = GetFontManager();
    // Before the fonts exist the width is estimated at 8 per character, so a name of 5 characters
    // gives 40 and menus can still be laid out.
    if (!fonts.IsCreated()) return 8 * text.GetLength();
    RECT rect = {0, 0, 0, 0};
    fonts.MeasureText(text.GetString(), &rect, 0, 0, 0);
    return int(rect.right - rect.left);
}

// The target helper is a temporary, so whatever must last from one step to the next has to be in
// the land battle state it is given.
void CAppCommandHost::CycleLandTarget(BOOL forward) { CLandBattleTargets(m_s.land).CycleTarget(forward); }

RECT CAppCommandHost::GetScreenRect()
{
    RECT rect = {0, 0, 0, 0};
    CMainFrame* frame = GetMainFrame();
    // A client area without width, as a minimised window has, is treated like a missing frame, so
    // layout code gets 1024 by 768 instead of an empty rectangle.
    if (!frame || !::GetClientRect(frame->GetSafeHwnd(), &rect) || rect.right <= rect.left) return {0, 0, 1024, 768};
    return rect;
}

POINT CAppCommandHost::GetCursorPosition()
{
    POINT point = {-1, -1};
    CMainFrame* frame = GetMainFrame();
    // Both calls must succeed, as the position is first in screen and then in client coordinates.
    // A failure between them would leave screen values in point, hence the fresh {-1, -1}.
    if (!frame || !::GetCursorPos(&point) || !::ScreenToClient(frame->GetSafeHwnd(), &point)) return {-1, -1};
    return point;
}

BOOL CAppCommandHost::CanShowButtonTips()
{
    CMainFrame* frame = GetMainFrame();
    // Tips need the frame to be the active system window and no top window of the client's own to
    // be active.
    return frame && ::GetActiveWindow() == frame->GetSafeHwnd() &&
           CDxWindowManager::GetInstance().GetActiveTopWindow() == nullptr;
}

void CAppCommandHost::PostFrameMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message is queued and handled after this call returns, so anything lParam points to must
    // still exist then.
    if (CMainFrame* frame = GetMainFrame()) ::PostMessageA(frame->GetSafeHwnd(), message, wParam, lParam);
}

BOOL CAppCommandHost::IsModalWindowOpen() { return CDxWindowManager::GetInstance().GetModalWindow() != nullptr; }

void CAppCommandHost::PostSystemMessage(int messageId, int displayKind)
{
    ::PostSystemMessage(CString(FormatGameMessage(DWORD(messageId))), displayKind);
}

void CAppCommandHost::ShowSystemLine(const CString& text) { ::PostSystemMessage(text, -1); }

BOOL CAppCommandHost::CreateYesNoWindow(const SYesNoQuestion& question)
{
    // One window object serves each question, so an open one is destroyed first. If Create then
    // fails, the earlier question is gone as well.
    if (m_yesNo.HasParentOrChild()) m_yesNo.Destroy();
    const CStringW text(question.strText);
    // The answer codes are cut to 16 bits: 0x12345 would arrive as 0x2345, so codes must stay
    // within 0 to 65535.
    if (!m_yesNo.Create(nullptr, text, question.dwTargetId, WORD(question.nYesCode), WORD(question.nNoCode),
                        question.dwValue))
        return FALSE;
    m_yesNo.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    return TRUE;
}

void CAppCommandHost::DestroyYesNoWindow()
{
    if (m_yesNo.HasParentOrChild()) m_yesNo.Destroy();
}

void CAppCommandHost::ShowTitleWindow(int image, int text, int centred) { ::ShowTitleWindow(image, text, centred); }

void CAppCommandHost::HideTitleWindow() { ::HideTitleWindow(); }

namespace {

// The command menu window: its choices and its closing go to the
// controller's menu record.
class CAppCommandMenu : public CPopupMenu {
public:
    void Notify(int, int code, int value) override
    {
        // The controller is fetched when the item reports, not when the menu is made, and the
        // report is dropped if there is none.
        if (CCommandController* controller = GetCommandController())
            controller->GetCommandMenu().OnItemNotify(code, value);
    }
};

}  // namespace

SIZE CAppCommandHost::CalcMenuSize(const CMenuItemExList& items)
{
    RECT r;
    // The list's size comes back as a rectangle, and the differences of its edges give width and
    // height wherever it lies.
    CPopupMenu::CalcMenuSizeFromList(&r, items);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

BOOL CAppCommandHost::CreateCommandMenu(const RECT& rect, const CMenuItemExList& items)
{
    // One menu object, made again each time (never freed while it reports).
    DestroyCommandMenu();
    if (!m_pMenu) m_pMenu = std::make_unique<CAppCommandMenu>();
    // The window must exist before it takes items, and it is filled before it is shown. If Create
    // fails, the object stays in m_pMenu for the next attempt.
    if (!m_pMenu->Create(rect, CCommandMenu::WINDOW_ID, nullptr)) return FALSE;
    m_pMenu->AddItemsFromList(items);
    m_pMenu->ShowWindow(CDxWindow::SHOW_ACTIVATE);
    return TRUE;
}

void CAppCommandHost::DestroyCommandMenu()
{
    // HasParentOrChild serves as the test for a created window, so a second call does nothing.
    // Destroy closes the window but leaves the object itself in m_pMenu.
    if (m_pMenu && m_pMenu->HasParentOrChild()) m_pMenu->Destroy();
}
