/*
 * Runs the windows that list ships to buy, sell or put to use, with the chosen ship's values
 * beside the list. Each timer tick first waits for the own character's detail, then requests
 * values for ships that lack them, batch by batch, and builds the content once none is missing.
 * Selecting a row redraws the value panel and updates the action button; a confirmed question
 * submits the selected ship's key. The base class holds this flow and the ship array, while the
 * derived classes supply the layout, questions, colours and submission. Content must not be built
 * before the details are in.
 */
#include "windows/harbour/shipselectwindows.h"

#include <algorithm>
#include <string_view>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "windows/common/detailfetch.h"
#include "windows/common/hoverhelp.h"
#include "windows/harbour/shipoutline.h"
#include "settings/options.h"
#include "ui/screenoverlays.h"
#include "ui/titlewindow.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"

using namespace shiprows;

IMPLEMENT_DYNAMIC(CSelectShipBaseWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CBuyShipWindow, CSelectShipBaseWindow)
IMPLEMENT_DYNAMIC(CSellShipWindow, CSelectShipBaseWindow)
IMPLEMENT_DYNAMIC(CSelectCurrentShipWindow, CSelectShipBaseWindow)

namespace {

using hoverhelp::CursorInFrame;

constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kListStyle = 0x10060;

// The list is 276 wide here, 32 more than a row with a price (244), and 228 in the other two
// layouts, 32 more than a row without one (196). The last number limits the keys in one details
// request.
const CSelectShipBaseWindow::SLayout kBuyLayout{
    "CBuyShipWindow", 30003, 668, 374, 39, 3705, 448, 276, RECT{16, 40, 292, 328}, 312, 328,
    POINT{328, 304},  504,   648, 308, 10};
const CSelectShipBaseWindow::SLayout kSellLayout{
    "CSellShipWindow", 30004, 620, 358, 40, 3717, 430, 228, RECT{16, 40, 244, 216}, 304, 280,
    POINT{280, 288},   505,   600, 292, 3};
// The three zeros are the price message and its corner; DrawShipValues draws no price rows when
// the message is 0.
const CSelectShipBaseWindow::SLayout kCurrentLayout{"CSelectCurrentShipWindow",
                                                    30005,
                                                    620,
                                                    342,
                                                    10,
                                                    2701,
                                                    430,
                                                    228,
                                                    RECT{16, 40, 244, 216},
                                                    280,
                                                    280,
                                                    POINT{280, 272},
                                                    0,
                                                    0,
                                                    0,
                                                    3};

CGameCore* Core() { return CDataContext::Current().GetGameCore(); }

// Null while there is no game core, so callers must check before using the character.
CCoreCharacter* Own()
{
    CGameCore* core = Core();
    return core ? core->GetMyCharacter() : nullptr;
}

}  // namespace

// ---- The shared window ----------------------------------------------------------------------

CSelectShipBaseWindow::CSelectShipBaseWindow(const SLayout& layout, const CRyShipDataArray& ships, BOOL detailsFollow)
    : m_layout(layout), m_bDetailsPending(detailsFollow ? TRUE : FALSE)
{
    // The window works on its own copies, because OnShipDetails later overwrites them with the
    // delivered values. With detailsFollow set, the pending flag starts TRUE and OnTimer neither
    // requests nor builds until those details arrive.
    for (INT_PTR i = 0; i < ships.GetSize(); ++i) {
        CRyShipData ship = ships.GetAt(i);
        m_ships.Add(ship);
    }
}

// The derived destructors make the same call in their own bodies, while virtual calls still reach
// their overrides and their members still exist; by the time this one runs, the object is only a
// base window.
CSelectShipBaseWindow::~CSelectShipBaseWindow() { EndFromDestructor(); }

BOOL CSelectShipBaseWindow::Create(CDxWindow* parent)
{
    const RECT rect = CenteredCommandWindowRect(m_layout.width, m_layout.height);
    return CDxWindow::Create(rect, MODE_TOP, 0x10, m_layout.windowId, parent);
}

void CSelectShipBaseWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_ACT}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    // Disabled until BuildContent has a ship to judge by.
    if (CDxWindow* act = GetDlgItem(ID_ACT)) act->EnableWindow(0);
}

// Null when the index is outside the array, which covers an empty list. The pointer refers to the
// entry in m_ships, so it shows values that OnShipDetails writes later.
const CRyShipData* CSelectShipBaseWindow::GetSelectedShip() const
{
    return m_nSelected >= 0 && m_nSelected < m_ships.GetSize() ? &m_ships[m_nSelected] : nullptr;
}

// A maximum durability of 0 is the sign that a ship's values have not arrived; RequestShipDetails
// picks its keys by the same test, and the two must agree or the timer would wait on ships it
// never asks for.
BOOL CSelectShipBaseWindow::HasMissingDetails() const
{
    for (INT_PTR i = 0; i < m_ships.GetSize(); ++i)
        if (m_ships[i].GetMaxDurability() == 0) return TRUE;
    return FALSE;
}

// Sends one byte per ship, the low byte of its key: 0x0103 would go out as 0x03. Keys therefore
// have to fit in a byte here, while the buy window sends them whole.
int CSelectShipBaseWindow::SendDetailsRequest(const std::vector<DWORD>& keys)
{
    std::vector<BYTE> ids;
    for (DWORD key : keys) ids.push_back(BYTE(key & 0xFF));
    return CommandSends().SendCommandData(ids.data(), int(ids.size()));
}

int CBuyShipWindow::SendDetailsRequest(const std::vector<DWORD>& keys)
{
    return CommandSends().SendItemList(keys.data(), int(keys.size()));
}

// Asks for at most maxKeys ships at a time. With a limit of 3 and seven ships lacking values,
// successive calls ask for 3, 3 and 1, as each answer clears the pending flag and the next tick
// calls again. When the request cannot begin the flag stays FALSE, so the next tick tries again.
// Returns 1 when nothing is missing.
int CSelectShipBaseWindow::RequestShipDetails()
{
    std::vector<DWORD> keys;
    for (INT_PTR i = 0; i < m_ships.GetSize() && int(keys.size()) < m_layout.maxKeys; ++i)
        if (m_ships[i].GetMaxDurability() == 0) keys.push_back(KeyOf(m_ships[i]));
    if (keys.empty()) return 1;
    if (!BeginDetailsRequest(*this, SendDetailsRequest(keys))) return 0;
    m_bDetailsPending = TRUE;
    return 1;
}

void CSelectShipBaseWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (IsErrorShown()) return;
    if (!OwnDetailReady()) return;
    // The pending flag keeps a tick from sending the same request again while its answer is
    // outstanding; m_bBuilt makes the build happen once.
    if (!m_bBuilt && !m_bDetailsPending) {
        if (HasMissingDetails()) {
            ShowNetWait(16, 16);
            RequestShipDetails();
        } else {
            HideNetWait();
            BuildContent();
            m_bBuilt = TRUE;
        }
    }
    UpdateValueTip();
}

// Takes two kinds of answer: a parts update for the open popup, and ship details. The pointer form
// of any_cast gives null on a type mismatch instead of throwing, and matches only the exact stored
// type; the stored pointer may itself be null, hence the two tests. An answer without a ship array
// counts as handled only if its result is 1.
BOOL CSelectShipBaseWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    const std::string_view operation = answer.operation;
    if (operation == "DeliverShipListValues") {
        const auto* const* ship = answer.records.size() > 0 ? std::any_cast<CRyShipData*>(&answer.records[0]) : nullptr;
        const auto* const* look = answer.records.size() > 1 ? std::any_cast<CShipInfo*>(&answer.records[1]) : nullptr;
        if (ship && *ship && look && *look) OnPartsUpdate(**ship, **look);
        return TRUE;
    }
    const auto* const* ships = answer.records.empty() ? nullptr : std::any_cast<CRyShipDataArray*>(&answer.records[0]);
    if (!ships || !*ships) return answer.result == 1;
    return OnShipDetails(**ships, answer.serial, answer.result) != 0;
}

// Merges delivered values into m_ships by key. An answer to an older request is ignored and
// reported as handled, leaving the current request pending. A failed result or an unknown key
// returns 0 with the pending flag untouched; ships merged before the unknown key keep their new
// values.
int CSelectShipBaseWindow::OnShipDetails(const CRyShipDataArray& ships, int serial, int result)
{
    if (IsRequestPending() && serial != GetRequestSerial()) return 1;
    if (result != 1) return 0;
    for (INT_PTR a = 0; a < ships.GetSize(); ++a) {
        const DWORD key = KeyOf(ships[a]);
        INT_PTR found = -1;
        for (INT_PTR i = 0; i < m_ships.GetSize() && found < 0; ++i)
            if (KeyOf(m_ships[i]) == key) found = i;
        if (found < 0) return 0;
        // Every value but the fitted parts.
        CRyShipData& own = m_ships[found];
        // Copied out before the assignment replaces the whole record, then copied back; taking the
        // parts afterwards would be too late.
        const CShipPartsArray parts = [&] {
            CShipPartsArray copy;
            copy.Copy(own.GetPartsArray());
            return copy;
        }();
        own = ships[a];
        own.GetPartsArray().Copy(parts);
    }
    // The list keeps its own copy of the ships, so it has to be given the new values as well.
    if (m_list.HasParentOrChild()) m_list.SetShips(m_ships);
    EndRequest(TRUE);
    m_bDetailsPending = FALSE;
    return 1;
}

// Only the parts popup shows this data; without an open popup the update is dropped and 0
// returned.
int CSelectShipBaseWindow::OnPartsUpdate(const CRyShipData& ship, const CShipInfo& look)
{
    if (!m_popup.HasParentOrChild()) return 0;
    m_popup.SetPartsInfo(ship, look);
    return 1;
}

// Called by OnTimer once all details are in. The ship infos come first, so that the parts button
// finds them as soon as it exists.
void CSelectShipBaseWindow::BuildContent()
{
    BuildShipInfos();
    if (!m_list.HasParentOrChild()) {
        if (m_list.Create(m_layout.listRect, kListStyle, ID_LIST, this)) m_list.ShowWindow(SHOW_NOACTIVATE);
    }
    // Only the buy layout's price message turns prices on in the rows; the sell window shows its
    // price in the panel alone.
    m_list.SetShowPrice(m_layout.priceMessage == kBuyLayout.priceMessage);
    m_list.SetShips(m_ships);
    m_list.SetFocus();
    m_list.SetCurSel(0);
    m_list.EnableWindow(1);
    const SButtonDef parts{103, ID_PARTS, short(m_layout.partsButton.x), short(m_layout.partsButton.y), FALSE};
    AddButtons(&parts, 1, 0x100000);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddLabelBoxXYWH(16, 16, m_layout.captionWidth, 20, 1, m_layout.captionMessage, 16, CAPTION_ID, kBlack);
        // Placed from the caption width: 276 + 32 puts the line at 308 in the buy window, 20 left
        // of the panel at 328.
        list->AddVerticalLine(m_layout.captionWidth + 32, 16, 4, m_layout.lineHeight, 2, kWhite);
        const int x0 = m_layout.panelX;
        const SLabelBoxEntry labels[] = {
            {x0, 48, 9503, 0}, {x0 + 196, 48, 9522, 0}, {x0, 130, 9543, 0}, {x0, 196, 9504, 0}};
        AddLabelBoxes(*list, labels, 4, 0, 3, 16);
        DrawExtraLabels(*list);
    }
    DrawShipValues();
    // On opening the first ship's flag alone decides.
    if (CDxWindow* act = GetDlgItem(ID_ACT)) act->EnableWindow(m_ships.GetSize() > 0 && m_ships[0].GetAvailable());
}

void CSelectShipBaseWindow::DrawShipValues()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // All value rows share one id, so the previous ship's rows go in one call while labels and
    // captions stay. This comes before the selection test, so with no ship selected the panel is
    // left empty.
    list->RemoveById(VALUES_ID, TRUE);
    const CRyShipData* ship = GetSelectedShip();
    if (!ship) return;
    const int x0 = m_layout.panelX;
    const DWORD id = VALUES_ID;
    AddShipTypeCaption(*list, ship->GetShipType(), ship->GetTypeCategory(), x0, 16, 3, id);
    AddShipPerformance1Row(*list, int(ship->GetPerformance1()), x0 + 8, 72, 3, id, kWhite);
    AddShipPerformance2Row(*list, int(ship->GetPerformance2()), x0 + 68, 72, 3, id, kWhite);
    AddShipPerformance3Row(*list, ship->GetPerformance3(), x0 + 128, 72, 3, id, kWhite);
    AddShipPerformance4Row(*list, ship->GetPerformance4(), x0 + 8, 94, 3, id, kWhite);
    AddShipPerformance5Row(*list, ship->GetPerformance5(), x0 + 68, 94, 3, id, kWhite);
    AddShipPerformance6Row(*list, ship->GetPerformance6(), x0 + 128, 94, 3, id, kWhite);
    AddShipDurabilityRow(*list, ship->GetDurability(), ship->GetMaxDurability(), x0 + 204, 72, 3, id);
    AddShipSailorsRow(*list, ship->GetSailors(), ship->GetMaxSailors(), ship->GetRequiredSailors(), x0 + 8, 154, 3, id,
                      SailorsColour(*ship));
    AddShipLoadRow(*list, ship->GetLoad(), ship->GetLoadCapacity(), x0 + 100, 154, 3, id);
    AddShipHoldRow(*list, ship->GetHoldLoad1(), ship->GetHoldLoad2(), ship->GetHoldCapacity(), x0 + 192, 154, 3, id);
    const int requirements[3] = {ship->GetRequiredLevel(0), ship->GetRequiredLevel(1), ship->GetRequiredLevel(2)};
    AddShipRequirementRow(*list, requirements, x0 + 8, 220, 3, id);
    if (m_layout.priceMessage)
        AddShipPriceRows(*list, ship->GetPrice(), m_layout.priceMessage, m_layout.priceRight, m_layout.priceBottom, 3,
                         id, PriceColour(*ship));
}

BOOL CSelectShipBaseWindow::CanAct() const
{
    const CRyShipData* ship = GetSelectedShip();
    return ship && ship->GetAvailable();
}

void CSelectShipBaseWindow::UpdateActButton()
{
    if (CDxWindow* act = GetDlgItem(ID_ACT)) act->EnableWindow(CanAct());
}

// Looks the key up in m_ships because the list row refers to the list's own copy. An unknown key
// leaves the selection as it was.
void CSelectShipBaseWindow::OnSelectShip(DWORD key)
{
    for (INT_PTR i = 0; i < m_ships.GetSize(); ++i)
        if (KeyOf(m_ships[i]) == key) {
            m_nSelected = int(i);
            break;
        }
    DrawShipValues();
    UpdateActButton();
}

// Maps a row's user value to its help message; 2 to 7 are the six performance values and 13 to 15
// the three requirements. 0 means the row has no tip.
DWORD CSelectShipBaseWindow::ValueTipMessage(DWORD user)
{
    switch (user) {
    case USER_TYPE: return 9502;
    case 2: return 9513;
    case 3: return 9515;
    case 4: return 9517;
    case 5: return 9518;
    case 6: return 9520;
    case 7: return 9521;
    case USER_DURABILITY: return 9522;
    case USER_SAILORS: return 9547;
    case USER_LOAD: return 9549;
    case USER_HOLD: return 9552;
    case 13: return 9009;
    case 14: return 9010;
    case 15: return 9011;
    case USER_GOLD: return 424;
    default: return 0;
    }
}

// Runs from the timer, so the tip follows the cursor without mouse events. The id is tested as a
// bit mask: a primitive sharing no bit with VALUES_ID never gives a tip here.
void CSelectShipBaseWindow::UpdateValueTip()
{
    if (!m_bBuilt || !IsActive()) return;
    const CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const CDrawPrimitive* hit = list->HitTest(list->ScreenToClientPoint(CursorInFrame()));
    if (!hit || !(hit->GetId() & VALUES_ID)) return;
    const DWORD message = ValueTipMessage(hit->GetUserValue());
    if (!message) return;
    const CRyShipData* ship = GetSelectedShip();
    // This message takes the ship's required number of sailors as its parameter; the others are
    // formatted without one.
    if (message == 9547 && ship) {
        const CParamDigit required(ship->GetRequiredSailors());
        ShowTooltip(hit->GetScreenRect(), FormatGameMessage(message, &required));
        return;
    }
    ShowTooltip(hit->GetScreenRect(), FormatGameMessage(message));
}

void CSelectShipBaseWindow::Ask(const WCHAR* text)
{
    CloseQuestion();
    m_question.AskOver(ID_QUESTION, this, text);
}

void CSelectShipBaseWindow::CloseQuestion() { m_question.CloseOver(this); }

// Closing is submitted too, as key 0, so 0 must not be used as the key of a ship.
int CSelectShipBaseWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    SubmitKey(0);
    return 1;
}

// Shows the selected ship's parts in place of this window, which is hidden, not destroyed, so that
// ClosePartsPopup can bring it back with its selection and its own title.
void CSelectShipBaseWindow::OpenPartsPopup()
{
    const CRyShipData* ship = GetSelectedShip();
    CShipInfo* info = SelectedShipInfo();
    if (!ship || !info) return;
    if (m_popup.HasParentOrChild()) m_popup.Destroy();
    if (m_popup.CreateFor(&m_ships[m_nSelected], info, this)) m_popup.ShowWindow(SHOW_ACTIVATE);
    ShowTitleWindow(29, 2704, FALSE);
    ShowWindow(SHOW_HIDE);
}

void CSelectShipBaseWindow::ClosePartsPopup()
{
    if (m_popup.HasParentOrChild()) m_popup.Destroy();
    ShowTitleWindow(m_layout.titleImage, m_layout.titleText, FALSE);
    ShowWindow(SHOW_ACTIVATE);
}

void CSelectShipBaseWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_ACT:
        if (code == 0) Act();
        return;
    case ID_PARTS:
        if (code == 0) OpenPartsPopup();
        return;
    case ID_LIST:
        if (code == CListBaseChild::CODE_SELECT) {
            // The cast gives null when no row is selected or the row is of another kind, and the
            // selection then stays unchanged.
            if (const auto* row = dynamic_cast<const CListCommandShipItem*>(m_list.GetSelectedItem()))
                OnSelectShip(KeyOf(row->GetShip()));
        } else if (code == CListBaseChild::CODE_DOUBLE_CLICK || code == CListBaseChild::CODE_ENTER) {
            // Double click and Enter bypass the action button, so its enabled state does not guard
            // them and the condition is checked here.
            if (CanAct()) Act();
        }
        return;
    case ID_QUESTION:
        if (code == 0) {
            // Submits the ship selected when the answer comes; the question itself carries no key.
            if (const CRyShipData* ship = GetSelectedShip()) SubmitKey(KeyOf(*ship));
        } else if (code == 1) {
            CloseQuestion();
        }
        return;
    case CShipPartsPopupWindow::WINDOW_ID: ClosePartsPopup(); return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// ---- Buy ------------------------------------------------------------------------------------

CBuyShipWindow::CBuyShipWindow(const CRyShipDataArray& ships, LONG count, BOOL detailsFollow)
    : CSelectShipBaseWindow(kBuyLayout, ships, detailsFollow), m_nCount(count)
{}

CBuyShipWindow::~CBuyShipWindow() { EndFromDestructor(); }

// Refills the single m_info on each call, so a pointer from an earlier call then shows the newly
// selected ship.
CShipInfo* CBuyShipWindow::SelectedShipInfo()
{
    const CRyShipData* ship = GetSelectedShip();
    if (!ship) return nullptr;
    ship->ToShipInfo(m_info);
    return &m_info;
}

// Compares the price as shown, limited to 999,999,999, so the colour agrees with the figure on
// screen. A price equal to the own gold stays white.
D3DCOLOR CBuyShipWindow::PriceColour(const CRyShipData& ship) const
{
    return ShownPrice(ship.GetPrice()) > LONGLONG(OwnGold()) ? kRed : kWhite;
}

void CBuyShipWindow::DrawExtraLabels(CRyDrawLink& list)
{
    if (m_nCount > 2) list.AddText(FormatGameMessage(3722), 328, 256, 3, kWhite, -1);
}

// Unmet level requirements change only the wording, 3719 instead of 852; confirming either
// question submits the purchase.
void CBuyShipWindow::AskBuy()
{
    const CRyShipData* ship = GetSelectedShip();
    if (!ship) return;
    DWORD levels[3];
    OwnLevels(levels);
    Ask(FormatGameMessage(ship->MeetsRequirements(levels) ? 852 : 3719));
}

void CBuyShipWindow::SubmitKey(DWORD key) { CommandSubmissions().SubmitBuyShip(int(key)); }

// ---- The fleet windows ----------------------------------------------------------------------

BOOL CFleetShipWindow::OwnDetailReady() { return m_ownOutline.Ready(); }

// Keeps m_infos in step with m_ships, one entry per ship at the same index, which SelectedShipInfo
// relies on.
void CFleetShipWindow::BuildShipInfos()
{
    m_infos.RemoveAll();
    for (INT_PTR i = 0; i < m_ships.GetSize(); ++i) {
        CShipInfo info;
        m_ships[i].ToShipInfo(info);
        if (i == 0) {
            // The ship in use: its look as the character's outline has it.
            if (const CCoreCharacter* own = Own()) {
                const CShipInfo outline = ShipLookOf(*own, nullptr);
                std::copy(std::begin(outline.m_byBytes), std::end(outline.m_byBytes), info.m_byBytes);
            }
        }
        m_infos.Add(info);
    }
}

CShipInfo* CFleetShipWindow::SelectedShipInfo()
{
    return m_nSelected >= 0 && m_nSelected < m_infos.GetSize() ? &m_infos[m_nSelected] : nullptr;
}

// ---- Sell -----------------------------------------------------------------------------------

CSellShipWindow::CSellShipWindow(const CRyShipDataArray& ships, BOOL detailsFollow)
    : CFleetShipWindow(kSellLayout, ships, detailsFollow)
{}

CSellShipWindow::~CSellShipWindow() { EndFromDestructor(); }

// Gold plus the shown price must stay strictly below the limit; a sum that just reaches it is
// refused.
BOOL CSellShipWindow::CanSell() const
{
    const CRyShipData* ship = GetSelectedShip();
    if (!ship || !ship->GetAvailable()) return FALSE;
    const DWORD sum = OwnGold() + DWORD(ShownPrice(ship->GetPrice()));
    return LONGLONG(sum) < kSaleGoldLimit;
}

void CSellShipWindow::AskSell()
{
    const CRyShipData* ship = GetSelectedShip();
    if (!ship) return;
    const CParamString name(ship->GetName());
    Ask(FormatGameMessage(3723, &name));
}

void CSellShipWindow::SubmitKey(DWORD key) { CommandSubmissions().SubmitSellShip(key); }

// ---- Current ship ---------------------------------------------------------------------------

CSelectCurrentShipWindow::CSelectCurrentShipWindow(const CRyShipDataArray& ships, BOOL detailsFollow)
    : CFleetShipWindow(kCurrentLayout, ships, detailsFollow)
{}

CSelectCurrentShipWindow::~CSelectCurrentShipWindow() { EndFromDestructor(); }

// Red from one sailor too many: 31 aboard with a maximum of 30 is red, 30 is white.
D3DCOLOR CSelectCurrentShipWindow::SailorsColour(const CRyShipData& ship) const
{
    return ship.GetSailors() > ship.GetMaxSailors() ? kRed : kWhite;
}

void CSelectCurrentShipWindow::AskDismissSailors(int excess)
{
    const CParamDigit number(excess);
    Ask(FormatGameMessage(2705, &number));
}

// Checks the cargo first, since that cannot be settled here: a hold load of 120 against a capacity
// of 100 shows message 2706 and submits nothing. Surplus sailors only raise a question: 40 aboard
// with room for 30 asks about dismissing 10, and confirming it submits through the base class's
// ID_QUESTION case. Loads and crews that fit exactly pass.
void CSelectCurrentShipWindow::CheckAndSubmit()
{
    const CRyShipData* chosen = GetSelectedShip();
    if (!chosen || m_ships.GetSize() == 0) return;
    // The first entry is the ship in use, as in BuildShipInfos.
    const CRyShipData& current = m_ships[0];
    if (current.GetHoldLoad() > chosen->GetHoldCapacity()) {
        if (!m_confirm.HasParentOrChild() && m_confirm.Create(ID_CONFIRM, this, FormatGameMessage(2706), 1)) {
            m_confirm.ShowWindow(SHOW_ACTIVATE);
            // Disabled while the message is up, so the choice cannot change beneath it; OnCommand
            // enables the window again when the message is answered.
            EnableWindow(0);
        }
        return;
    }
    const CCoreCharacter* own = Own();
    const int sailors = own ? own->m_values.wShipSailors : 0;
    if (sailors > chosen->GetMaxSailors()) {
        AskDismissSailors(sailors - chosen->GetMaxSailors());
        return;
    }
    SubmitKey(chosen->GetShipId());
}

void CSelectCurrentShipWindow::OnCommand(int id, int code, int value)
{
    // Handled before the base class sees it; codes other than 0 are swallowed and leave the
    // message open.
    if (id == ID_CONFIRM) {
        if (code == 0) {
            m_confirm.Destroy();
            EnableWindow(1);
            SetFocus();
        }
        return;
    }
    CFleetShipWindow::OnCommand(id, code, value);
}

void CSelectCurrentShipWindow::SubmitKey(DWORD key) { CommandSubmissions().SubmitCurrentShip(key); }
