// The command windows of the running client: the window families register
// their classes on the application's factory, the command controller's host
// creates through it, and the GM windows hear of the GM call through the
// controller's open windows.
#include "app/framegameservices.h"
#include "app/mainframe.h"
#include "app/ryonlineapp.h"
#include "startup/startuplog.h"
#include "data/formatmsg.h"
#include "events/eventmanager.h"
#include "game/affairs/affairstack.h"
#include "windows/harbour/harbourwindows.h"
#include "windows/harbour/shipname.h"
#include "windows/info/infowindows.h"
#include "windows/service/servicewindows.h"
#include "windows/shop/drinkwords.h"
#include "windows/shop/shopwindows.h"
#include "windows/social/circlewindows.h"
#include "windows/social/gmwindows.h"
#include "windows/social/playersearch.h"
#include "windows/social/socialwindows.h"

namespace {

// The chat window switches to private chat with the name as its target.
void StartPrivateChat(const CString& name)
{
    if (CMainFrame* frame = GetMainFrame()) frame->StartWhisper(name);
}

}  // namespace

void CRyOnlineApp::RegisterCommandWindows()
{
    // The ship information window renames through the naming popup.
    if (!m_shipNamePrompt) m_shipNamePrompt = std::make_unique<CShipNamePrompt>();
    RegisterHarbourWindows(m_windowFactory, m_shipNamePrompt.get());
    // The equipment previews dress in the item table's look ids.
    const auto itemLooks = [this](LONG itemId) {
        const CItemData* item = m_itemData.Find(itemId);
        return item ? int(item->m_wValue1) : -1;
    };
    RegisterShopWindows(m_windowFactory, &m_gameCore, &SDrinkWindowWords::Current(), &m_recipeManager, &m_socket,
                        &m_map, itemLooks);
    RegisterServiceWindows(m_windowFactory, &m_gameCore, &m_map, itemLooks);
    RegisterInfoWindows(m_windowFactory, &m_gameCore, &m_environmentHost, &m_socket, &m_map, {&m_questRecord, &m_party},
                        itemLooks);
    // The trade messages name the partner.
    RegisterSocialWindows(
        m_windowFactory, [this](int messageId, DWORD partnerId) { PostCharacterMessage(messageId, partnerId); },
        &m_gameCore,
        SCompanyWindowServices{&m_mirroredLists, &m_socket, &m_gameCore, &m_map, nullptr, nullptr, &m_mailManager});
    // The chat room, friend list and status windows.
    RegisterCircleWindows(m_windowFactory,
                          SCircleWindowServices{&m_mirroredLists, &m_ignoreList, &m_socket, &m_gameCore,
                                                &m_chatServices.GetRoomManager(), &m_windowFactory});
    // The game-master windows reach the call record and the system report.
    RegisterGmWindows(m_windowFactory, SGmWindowServices{&m_socket, &m_gmWindowHost});
    // The player search starts a private chat in the chat window.
    RegisterPlayerSearchWindows(m_windowFactory, SPlayerSearchServices{&m_socket, &m_gameCore, &StartPrivateChat});
}

void CRyOnlineApp::PostCharacterMessage(int messageId, DWORD characterId)
{
    const CCoreCharacter* character = m_gameCore.FindCharacter(int(characterId));
    CParamString name;
    if (character) name = CParamString(character->GetName().GetString());
    ::PostSystemMessage(CString(FormatGameMessage(DWORD(messageId), &name)), -1);
}

std::unique_ptr<ICommandWindow> CAppCommandHost::CreateCommandWindow(const SCommandWindowInit& init)
{
    std::unique_ptr<ICommandWindow> window = m_s.windows.Create(init);
    // The id the window was made with: the opener's is only the one answers
    // are delivered to, 0 for a window that takes none.
    if (window) StartupLog("window %s (%d) opened", init.windowClass, window->GetWindowId());
    return window;
}

void CAppCommandHost::PushOwnAffair(int code)
{
    const CCoreCharacter* own = m_s.core.GetMyCharacter();
    GetAffairStack().PushAffairData(own ? DWORD(own->GetId()) : 0, WORD(code), nullptr, 0);
}

void CAppCommandHost::AddFlowSentence(int messageId)
{
    SAffairNotice notice;
    notice.kind = EFlowNotice::Sentence;
    notice.text = FormatGameMessage(DWORD(messageId));
    GetFlowManager().AddResultNotice(notice);
}

void CAppCommandHost::AddFlowText(const CString& text)
{
    SAffairNotice notice;
    notice.kind = EFlowNotice::Sentence;
    notice.text = text;
    GetFlowManager().AddResultNotice(notice);
}

BOOL CAppFrameGameServices::NotifyGmCallWindow(int kind, int started)
{
    ICommandWindow* window = GetCommandController()->FindWindow(kind);
    if (!window) return FALSE;
    SCommandWindowAnswer answer;
    answer.operation = "NotifyGmCallWindow";
    answer.values = {started};
    window->OnWindowAnswer(answer);
    return TRUE;
}

// ---- The settings dialog's host -----------------------------------------------------------------

const std::vector<CApp3DDeviceInfo>& CAppEnvironmentHost::GetDisplayModes() { return m_modes.GetDisplayModes(); }

int CAppEnvironmentHost::GetCurrentDisplayModeIndex() { return m_modes.GetCurrentDisplayModeIndex(); }

BOOL CAppEnvironmentHost::SwitchDisplayMode(int index)
{
    const std::vector<CApp3DDeviceInfo>& modes = m_modes.GetDisplayModes();
    if (index < 0 || static_cast<std::size_t>(index) >= modes.size()) return FALSE;
    const CApp3DDeviceInfo entry = modes[static_cast<std::size_t>(index)];
    SDeviceSelection& selection = CRyOnlineApp::GetDeviceSelection();
    selection.width = static_cast<int>(entry.mode.width);
    selection.height = static_cast<int>(entry.mode.height);
    selection.format = static_cast<int>(entry.mode.format);
    selection.windowed = entry.windowed;
    const int switched = m_modes.ApplyDisplayMode(FALSE);
    // The list marks the mode now in use.
    m_modes.EnumerateDisplayModes();
    return switched ? TRUE : FALSE;
}

C3DDevice* CAppEnvironmentHost::GetEnvironmentDevice()
{
    C3DDevice& device = m_base.GetDevice();
    return device.GetDevice() ? &device : nullptr;
}

CMainScene* CAppEnvironmentHost::GetEnvironmentScene()
{
    auto* frame = dynamic_cast<CMainFrame*>(m_base.m_pMainWnd);
    return frame ? frame->GetMainScene() : nullptr;
}

void CAppEnvironmentHost::RedrawChatLines()
{
    auto* frame = dynamic_cast<CMainFrame*>(m_base.m_pMainWnd);
    if (CChatWindow* chat = frame ? frame->GetChatWindow() : nullptr) chat->RebuildLog();
}

BOOL CAppEnvironmentHost::WriteDeviceSelection()
{
    SDeviceSelection& selection = CRyOnlineApp::GetDeviceSelection();
    // The window's position as it stands (kept in full screen).
    if (CWnd* frame = m_base.m_pMainWnd; frame && frame->m_hWnd && selection.windowed) {
        RECT window{};
        frame->GetWindowRect(&window);
        selection.left = window.left;
        selection.top = window.top;
    }
    return ::WriteDeviceSelection("window", selection);
}
