/*
 * Lets the player pick a destination and one of its routes, and sends the pair as an auto-sail
 * request after a question. The window waits in OnCreate and builds its contents on the first
 * timer tick, with m_bReady marking that this is done. Its two child panels are drawn once from
 * the data they are given, so a new destination or route destroys and recreates them. UpdateOk
 * must run after each such change, since it alone decides whether OK is enabled. Once a request is
 * out, the timer watches for its timeout.
 */
#include "windows/service/assistantautosail.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/drawmanagers.h"
#include "draw2d/rows.h"
#include "draw2d/uitables.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "game/model/itemname.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/texttips.h"
#include "settings/options.h"
#include "ui/dxbutton.h"
#include "windows/common/hoverhelp.h"
#include "windows/service/assistantcells.h"

IMPLEMENT_DYNAMIC(CAssistantAutoSailStateChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CAssistantAutoSailUnderChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CAssistantAutosailWindow, CCommandBaseWindow)

using assistantcells::kShort;
using assistantcells::kWhite;

namespace {

constexpr DWORD kStyle = 0x10;
constexpr DWORD kChildStyle = 0x20;
constexpr DWORD kRouteStyle = 0x120000;
constexpr DWORD kComboStyle = 144;
constexpr DWORD kPurseIcon = 142;
// The item whose base name is written beside the permit count in the voyage panel.
constexpr LONG kPermitItem = 1500233;
constexpr int kRoutes = CAssistantRoute::POINTS;

// Null without a core or without an own character; the window's timer cancels the command on null.
const CCoreCharacter* Own(const CGameCore* core) { return core ? core->GetMyCharacter() : nullptr; }

CString TownName(const CGameCore* core, LONG id) { return core ? core->GetTownName(id) : CString(); }

// A caption row without icon whose bottom-right corner is at the point;
// answers its width.
int AddCaptionRight(CRyDrawLink& list, const WCHAR* text, int right, int bottom, DWORD id, D3DCOLOR colour)
{
    // The width is returned so that a second caption can end where this one begins: a count 40
    // wide at right edge 346 puts the next right edge at 306.
    const SIconCaptionRow row{DWORD(-1), text, id, 0, colour, 0};
    AddIconCaptionRowRight(list, row, right, bottom, 3);
    return GetIconCaptionWidth(row);
}

}  // namespace

// ---- Voyage panel --------------------------------------------------------------------------------

CAssistantAutoSailStateChild::~CAssistantAutoSailStateChild() { EndFromDestructor(); }

// The members are set before Create, because OnCreate draws from them. Only the address of data is
// kept, so it has to outlive this panel.
BOOL CAssistantAutoSailStateChild::CreateWith(const CGameCore* core, const CAssistantAutosailData& data,
                                              LONG destination, int route, CDxWindow* parent)
{
    m_pCore = core;
    m_pData = &data;
    m_nDestination = destination;
    m_nRoute = route;
    return CDxWindow::Create(RECT{292, 0, 292 + 354, 348}, MODE_CHILD, kChildStyle, CAssistantAutosailWindow::ID_STATE,
                             parent);
}

void CAssistantAutoSailStateChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    Draw();
}

// Runs once per panel and removes nothing beforehand; calling it again would draw a second set of
// rows over the first.
void CAssistantAutoSailStateChild::Draw()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    // m_nDestination is compared by value through FindRoute and is not an index. When no route
    // matches, the panel stays empty.
    const CAssistantRoute* destination = m_pData ? m_pData->FindRoute(m_nDestination) : nullptr;
    if (!list || !destination) return;
    const CRyShipData& ship = m_pData->m_ship;
    // The figure shown is base plus extra: 120 and 15 appear as 135.
    const CString speed = assistantcells::Number("%d", ship.GetPerformance1Base() + ship.GetPerformance1Extra());
    const CString turn = assistantcells::Number("%d", ship.GetPerformance2Base() + ship.GetPerformance2Extra());
    // The numbers 2, 3 and 9 in these rows come back through GetUserValue in OnTimer and choose
    // the help text, so both places must change together.
    AddIconCaptionRow(*list, SIconCaptionRow{181, speed.GetString(), ID_SHIP, 2, kWhite, 0}, 16, 40, 3);
    AddIconCaptionRow(*list, SIconCaptionRow{182, turn.GetString(), ID_SHIP, 3, kWhite, 0}, 76, 40, 3);
    // Both numbers are padded to three places, so 42 of 80 reads " 42/ 80" and the slash keeps its
    // place for counts below 1000.
    CString sailors = assistantcells::Number("%3d/", ship.GetSailors());
    sailors += assistantcells::Number("%3d", ship.GetMaxSailors());
    AddIconCaptionRow(*list, SIconCaptionRow{187, sailors.GetString(), ID_SHIP, 9, kWhite, 0}, 16, 64, 3);

    // Permits: the count row, and the permit's name left of it.
    const LONG permits = LONG(m_pData->m_dwValue2);
    const CParamDigit held(permits);
    // The count is drawn first because its width fixes where the name to its left has to end. With
    // no permit left, only the count changes colour.
    const int countWidth =
        AddCaptionRight(*list, FormatGameMessage(920, &held), 346, 260, ID_VOYAGE, permits < 1 ? kShort : kWhite);
    AddCaptionRight(*list, LookupBaseItemName(kPermitItem), 346 - countWidth, 260, ID_VOYAGE, kWhite);

    const DWORD gold = DWORD(assistantcells::OwnGold(m_pCore));
    // A route index the destination lacks leaves out the days and the cost; the purse below is
    // drawn regardless.
    if (const CAssistantRoutePoint* option = destination->GetPoint(m_nRoute)) {
        const CParamDigit days(option->m_nValueA);
        AddCaptionRight(*list, FormatGameMessage(28006, &days), 346, 284, ID_VOYAGE, kWhite);
        const DWORD cost = DWORD(option->m_nValueB);
        // Only the amount changes colour, and only when gold is below the cost: 500 against a cost
        // of 500 stays white.
        const SGoldRow costRow{cost, FormatGameMessage(503), ID_VOYAGE, 0, kWhite, gold < cost ? kShort : kWhite};
        AddGoldRowRight(*list, costRow, 346, 308, 3);
    }
    AddIconGoldRowRight(*list, SIconGoldRow{gold, kPurseIcon, ID_PURSE, 0, kWhite}, 346, 328, 3);
}

void CAssistantAutoSailStateChild::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    // No help is looked up while the panel is not active.
    if (!IsActive() || !m_pData) return;
    const CDrawPrimitive* hit = hoverhelp::PartUnderCursor(*this);
    if (!hit) return;
    CString text;
    // Ids are tested as bits, so ID_SHIP and ID_PURSE must not share one.
    if (hit->GetId() & ID_SHIP) {
        const CRyShipData& ship = m_pData->m_ship;
        const CCoreCharacter* own = Own(m_pCore);
        // Rounds up to whole tens: 40 sailors give 4, 41 give 5 and none give 0. The count comes
        // from the own character, not from the ship record that Draw uses.
        const int supply = own ? (int(own->m_values.wShipSailors) + 9) / 10 : 0;
        const CParamDigit required(ship.GetRequiredSailors());
        const CParamDigit supplyDays(supply);
        if (hit->GetUserValue() == 2) text = FormatGameMessage(9513);
        if (hit->GetUserValue() == 3) text = FormatGameMessage(9515);
        if (hit->GetUserValue() == 9) text = FormatGameMessage(9548, &required, &supplyDays);
    } else if ((hit->GetId() & ID_PURSE) && hit->GetUserValue() == 0) {
        text = FormatGameMessage(424);
    }
    // Parts without a help text leave the string empty, and no tooltip is asked for.
    if (!text.IsEmpty()) ShowTooltip(hit->GetScreenRect(), text.GetString());
}

// ---- Assistant panel ------------------------------------------------------------------------------

CAssistantAutoSailUnderChild::~CAssistantAutoSailUnderChild() { EndFromDestructor(); }

// The pointer is set before Create for the same reason as in the voyage panel: OnCreate reads it.
BOOL CAssistantAutoSailUnderChild::CreateWith(const CAssistantAutosailData& data, CDxWindow* parent)
{
    m_pData = &data;
    return CDxWindow::Create(RECT{0, 196, 280, 196 + 348}, MODE_CHILD, kChildStyle, CAssistantAutosailWindow::ID_UNDER,
                             parent);
}

void CAssistantAutoSailUnderChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list || !m_pData) return;
    if (CDrawPrimitive* flag =
            list->AddSprite(DWORD(GetRankGraphicId(int(m_pData->m_dwNameValue[0]))), 24, 24, 3, kWhite))
        flag->SetId(ID_NAME);
    if (CDrawPrimitive* name = list->AddText(m_pData->m_strName.GetString(), 52, 24, 3, kWhite, -1))
        name->SetId(ID_NAME);
    // The aptitude came as a signed byte (-1: none).
    const int aptitude = assistantcells::SignedByte(m_pData->m_dwNameValue[1]);
    // The 0 after ID_APTITUDE is the user value that the help lookup in OnTimer expects.
    assistantcells::AddAptitudeCells(*list, aptitude, assistantcells::kFirstPositionIcon, RECT{32, 44, 84, 64},
                                     RECT{84, 44, 102, 64}, ID_APTITUDE, 0, 3);
    if (m_pData->m_dwValue1 != 0)
        if (CDrawPrimitive* refused = list->AddText(FormatGameMessage(28004), 16, 96, 3, kWhite, 4))
            refused->SetId(ID_NAME);
}

void CAssistantAutoSailUnderChild::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    // The lambda maps a part's user value to its help; a value other than 0 gives an empty string.
    if (IsActive())
        hoverhelp::ShowHelp(*this, ID_APTITUDE,
                            [](DWORD user) { return user == 0 ? CString(FormatGameMessage(30095)) : CString(); });
}

// ---- Window --------------------------------------------------------------------------------------

CAssistantAutosailWindow::CAssistantAutosailWindow(const CGameCore* core, const CAssistantAutosailData& data)
    : m_pCore(core), m_data(data)
{}

CAssistantAutosailWindow::~CAssistantAutosailWindow()
{
    // Closes the route help this window may have opened, while its owner slot still exists.
    GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
    EndFromDestructor();
}

BOOL CAssistantAutosailWindow::Create(CDxWindow* parent)
{
    // Cleared before the window exists, so that the next timer tick builds the contents.
    m_bReady = FALSE;
    return CDxWindow::Create(CenteredCommandWindowRect(658, 374), MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CAssistantAutosailWindow::OnCreate()
{
    // Only the wait display and the buttons are made here; the first OnTimer hides the wait
    // display and builds the rest. UpdateOk sets the state of OK until then, and the focus starts
    // on Cancel.
    CCommandBaseWindow::OnCreate();
    ShowNetWait(16, 16);
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    UpdateOk();
    if (CDxWindow* cancel = GetDlgItem(ID_CANCEL)) cancel->SetFocus();
}

// Draws the fixed parts and creates the controls. It is meant to run once, under the m_bReady test
// in OnTimer, since only the ID_LINES parts and the destination name are removed before they are
// drawn again.
void CAssistantAutosailWindow::Build()
{
    if (!Own(m_pCore)) return;
    BuildChildren();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(ID_LINES, TRUE);
    if (CDrawPrimitive* line = list->AddHorizontalLine(16, 176, 248, 4, 1, kWhite)) line->SetId(ID_LINES);
    if (CDrawPrimitive* line = list->AddVerticalLine(280, 16, 4, 312, 1, kWhite)) line->SetId(ID_LINES);
    if (CDrawPrimitive* box = list->AddWindowBrush(1, 24, 40, 176, 24, 3, kWhite)) box->SetId(ID_LINES);
    DrawDestinationName();
    static const SButtonDef kDrop[] = {{178, ID_DROP, 208, 40, FALSE}};
    AddButtons(kDrop, 1, 0);
    static const SLabelBoxEntry kCaptions[] = {
        {16, 16, 759, 0}, {16, 80, 28003, 0}, {16, 196, 5104, 0}, {300, 16, 736, 0}};
    AddLabelBoxes(*list, kCaptions, 4, 0, 2, 16);
    // One radio button and one caption per route, 20 pixels apart, so route 2 sits at y 144. The
    // id offset is the route index that OnCommand gets back.
    for (int i = 0; i < kRoutes; ++i) {
        if (CTextureButton* route = AddRadioButton(POINT{24, 104 + 20 * i}, kRouteStyle, ID_ROUTE + i, this))
            route->ShowWindow(SHOW_NOACTIVATE);
        if (CDrawPrimitive* caption =
                list->AddText(FormatGameMessage(DWORD(30118 + i)), 44, 104 + 20 * i, 2, kWhite, -1)) {
            caption->SetId(ID_CAPTIONS);
            // The user value is itself the number of the help text: route 1 has caption 30119 and
            // help 30122. OnTimer passes it to RouteHelp.
            caption->SetUserValue(DWORD(30121 + i));
        }
    }
}

void CAssistantAutosailWindow::DrawDestinationName()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // Removing the old name first allows a call after each choice from the list; without a
    // destination an empty text is drawn.
    list->RemoveById(ID_DESTINATION, TRUE);
    const CAssistantRoute* destination = SelectedDestination();
    const CString name = destination ? TownName(m_pCore, destination->m_nValue) : CString();
    if (CDrawPrimitive* text = list->AddText(name.GetString(), 32, 44, 4, kWhite, -1)) text->SetId(ID_DESTINATION);
}

// Creates only the panels that do not exist, so changed data shows up only if DestroyChildren ran
// before. The voyage panel also needs a destination; the assistant panel does not.
void CAssistantAutosailWindow::BuildChildren()
{
    const CAssistantRoute* destination = SelectedDestination();
    if (!m_state.HasParentOrChild() && destination &&
        m_state.CreateWith(m_pCore, m_data, destination->m_nValue, m_nRoute, this))
        m_state.ShowWindow(SHOW_NOACTIVATE);
    if (!m_under.HasParentOrChild() && m_under.CreateWith(m_data, this)) m_under.ShowWindow(SHOW_NOACTIVATE);
}

void CAssistantAutosailWindow::DestroyChildren()
{
    if (m_state.HasParentOrChild()) m_state.Destroy();
    if (m_under.HasParentOrChild()) m_under.Destroy();
}

void CAssistantAutosailWindow::SelectOption(int index)
{
    const CAssistantRoute* destination = SelectedDestination();
    // An index beyond the destination's routes is ignored: with 2 routes, index 2 changes neither
    // m_nRoute nor the buttons.
    if (!destination || destination->m_nCount <= index) return;
    m_nRoute = index;
    // Sets the checks of all route buttons, so just the chosen one is on; the cast skips an id
    // with no button behind it.
    for (int i = 0; i < kRoutes; ++i)
        if (auto* button = dynamic_cast<CDxButton*>(GetDlgItem(ID_ROUTE + i))) button->SetCheck(i == index ? 1 : 0);
}

void CAssistantAutosailWindow::UpdateOk()
{
    const CAssistantRoute* destination = SelectedDestination();
    const CAssistantRoutePoint* option = destination ? destination->GetPoint(m_nRoute) : nullptr;
    // OK needs a route whose flag is 0, no block value, at least one permit and a ship with
    // sailors. If the destination has no point for m_nRoute, option is null and OK stays off.
    m_bOk = option && option->m_nFlag == 0 && BlockValue() == 0 && Permits() > 0 && m_data.m_ship.GetSailors() != 0;
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(m_bOk);
}

void CAssistantAutosailWindow::OpenDestinationList()
{
    // A second press on the drop button must not create the list again while it is open.
    if (m_combo.HasParentOrChild()) return;
    RECT client{};
    GetClientScreenRect(&client);
    // The list is placed in screen coordinates, just below the name box. With the client area at
    // (100, 50) it starts at (124, 114) and ends at x 316.
    const int x = int(client.left) + 24;
    const int y = int(client.top) + 40;
    const int count = m_data.GetRouteCount();
    // The window is disabled while the list is open, so every way out has to enable it again: the
    // failure branch here, and both the choose and close codes in OnCommand.
    EnableWindow(0);
    // At most five rows are shown at once; 8 destinations still give the height of five.
    const RECT rect{x, y + 24, x + 192, y + 24 + CalcComboListHeight(std::min(count, 5))};
    if (!m_combo.Create(rect, kComboStyle, ID_LIST, this)) {
        EnableWindow(1);
        return;
    }
    m_combo.ShowWindow(SHOW_ACTIVATE);
    // Each entry carries its index in the route table as its data, in the same order as GetRoute.
    for (int i = 0; i < count; ++i)
        m_combo.AddString(TownName(m_pCore, m_data.GetRoute(i)->m_nValue).GetString(), DWORD(i));
}

// Only cancels the command and answers 1; the window does not destroy itself here.
int CAssistantAutosailWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

CString CAssistantAutosailWindow::RouteHelp(DWORD user)
{
    // Any number outside the three help texts gives an empty string, which makes OnTimer close the
    // tip.
    return user >= 30121 && user <= 30123 ? CString(FormatGameMessage(user)) : CString();
}

// Each tick does one of three things: build the contents, watch a pending request, or show route
// help. The base timer runs after any of them, but not after a cancel.
void CAssistantAutosailWindow::OnTimer(DWORD ms)
{
    if (!Own(m_pCore)) {
        CommandRun().CancelCommand();
        return;
    }
    if (!m_bReady) {
        HideNetWait();
        // Build comes first because SelectOption checks the buttons it creates, and UpdateOk comes
        // last because it reads the route just selected.
        Build();
        SelectOption(0);
        UpdateOk();
        m_bReady = TRUE;
    } else if (IsRequestPending()) {
        // While an answer is awaited, each tick checks for the timeout and sets the cursor again,
        // and route help is not updated.
        CheckRequestTimeout();
        GetCursorManager().SetCursorKind(5);
    } else if (IsActive()) {
        const CDrawPrimitive* hit = hoverhelp::PartUnderCursor(*this);
        const CString text = hit && (hit->GetId() & ID_CAPTIONS) ? RouteHelp(hit->GetUserValue()) : CString();
        // A text that is not empty implies a hit, so the other branch can use hit without a test.
        if (text.IsEmpty())
            GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        else
            GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_STRING_EX, hit->GetScreenRect(), STextTipData(text),
                                                  GetTipOwnerSlot());
    }
    CCommandBaseWindow::OnTimer(ms);
}

void CAssistantAutosailWindow::OnCommand(int id, int code, int value)
{
    // Route buttons are handled before the switch because their ids form a range; they do not
    // reach the base class.
    if (id >= ID_ROUTE && id < ID_ROUTE + 4) {
        if (code != 0) return;
        // The route is set before the panels are made again, because the voyage panel takes
        // m_nRoute when it is created.
        SelectOption(id - ID_ROUTE);
        DestroyChildren();
        BuildChildren();
        UpdateOk();
        return;
    }
    switch (id) {
    case ID_OK:
        if (code == 0) m_question.AskOver(ID_QUESTION, this, FormatGameMessage(2007));
        return;
    case ID_QUESTION:
        if (code == 0) {
            // The question is destroyed but the window is left disabled, so there is no input
            // while a request is under way.
            m_question.Destroy();
            if (const CAssistantRoute* destination = SelectedDestination()) {
                // The town id is cut to 16 bits and the route to 8 for the message. An answer of
                // -1 means that nothing was sent.
                const int serial = CommandSends().SendAutoSail(WORD(destination->m_nValue), BYTE(m_nRoute));
                if (serial != -1) {
                    BeginRequest(serial);
                    // Leaves the switch and so skips the enabling below; the window stays blocked
                    // while the request is pending.
                    break;
                }
            }
            // Nothing went out: the window takes input again.
            EnableWindow(1);
            SetActiveWindow();
        } else if (code == 1) {
            m_question.CloseOver(this);
        }
        break;
    case ID_LIST:
        if (code == CRyComboBox::CODE_CHOOSE) {
            // m_nRoute is kept when the destination changes. If the new one lacks that route,
            // UpdateOk turns OK off until another is picked.
            m_nDestination = value;
            DrawDestinationName();
            m_combo.Destroy();
            EnableWindow(1);
            SetActiveWindow();
            // Both panels are made again after the new destination is set, and UpdateOk follows so
            // that OK matches it.
            DestroyChildren();
            BuildChildren();
            UpdateOk();
        } else if (code == CRyComboBox::CODE_CLOSE) {
            m_combo.Destroy();
            EnableWindow(1);
            SetActiveWindow();
        }
        break;
    case ID_DROP:
        if (code == 0) OpenDestinationList();
        break;
    default: break;
    }
    // Reached by every id except the route buttons and ID_OK, which return earlier.
    CCommandBaseWindow::OnCommand(id, code, value);
}
