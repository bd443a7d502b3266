/*
 * Runs two drink windows: one where up to two drinks are picked from a menu, and one that confirms
 * an order fixed beforehand. In the first, a click on a list row puts a drink into one of two
 * slots, a click on a slot empties it, and each change goes through a redraw that works out
 * effect, price and the OK state again. The slots point into the window's own drink array, which
 * must stay unchanged once filled. The last choices are kept in a words object outside the window,
 * so the next window can restore them.
 */
#include "windows/shop/drinkwindows.h"

#include <algorithm>
#include <cstdio>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/gauges.h"
#include "draw2d/rows.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/skilltips.h"
#include "settings/options.h"
#include "ui/screenoverlays.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"
#include "windows/common/hoverhelp.h"

IMPLEMENT_DYNAMIC(CListDrinkChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CSelectDrinkWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CDrinkOrderWindow, CCommandBaseWindow)

namespace {

using hoverhelp::CursorInFrame;

constexpr DWORD kStyle = 0x10;
constexpr DWORD kListStyle = 0x60;
constexpr D3DCOLOR kGrey = 0xFF909090;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kGoldMark = 340;
constexpr DWORD kPurseIcon = 142;
constexpr DWORD kEmptySlotStill = 900;
constexpr DWORD kLampImage = 593;

// A narrow formatted text as the window's text.
CString Narrow(const char* text)
{
    // Widens byte by byte without decoding, which suits plain ASCII only, such as the digits,
    // spaces and slash passed in here.
    CString out;
    for (const char* c = text; *c; ++c) out += WCHAR(*c);
    return out;
}

// Gives 0 when there is no core or no character, so a drink with a price then counts as too dear.
DWORD PurseOf(const CGameCore* core)
{
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    return own ? DWORD(own->GetMoney()) : 0;
}

// Decides the slot a drink goes to: kinds 0, 2 and 3 take the first, any other kind, such as 1,
// the second.
BOOL IsFirstSlotKind(BYTE kind) { return kind == 0 || kind == 2 || kind == 3; }

}  // namespace

// ---- Drink list ----------------------------------------------------------------------------------

CListDrinkItem::CListDrinkItem(const CDrinkItem* drink) : m_pDrink(drink)
{
    // The entries are picture, name, effect, price and gold mark, in the order of the part numbers
    // used in BuildParts.
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {52, 6, 0}, {52, 26, 0}, {224, 42, 0}, {228, 26, 0}};
    SetPrims(kParts, 5);
    SetDisabled(!drink->IsEnabled());
}

// Leaves early when Place returns true; otherwise the parts are cleared and built anew, in grey
// for a drink that is not enabled.
void CListDrinkItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    POINT at[5];
    for (int i = 0; i < 5; ++i) GetPrimPos(&at[i], i);
    const CDrinkItem& drink = *m_pDrink;
    const D3DCOLOR colour = drink.IsEnabled() ? CSelectDrinkWindow::kWhite : kGrey;
    GetPrim(0).primitive = list->AddStillAt(2, 5, drink.GetId(), at[0], 10, colour);
    GetPrim(1).primitive = list->AddTextAt(drink.GetName().GetString(), at[1], 10, colour, -1);
    // The row shows the drink's plain effect. The doubling for two filled slots appears only
    // beside the slots.
    const CParamDigit effect(LONG(drink.GetValue1()));
    GetPrim(2).primitive = list->AddTextAt(FormatGameMessage(858, &effect), at[2], 10, colour, -1);
    GetPrim(3).primitive = list->AddGold8RightAt(int(ClampInt64To999999999(drink.GetPrice())), at[3], 10, colour);
    GetPrim(4).primitive = list->AddSpriteAt(kGoldMark, at[4], 10, colour);
}

CListDrinkChild::~CListDrinkChild() { EndFromDestructor(); }

// Takes its own copy of the drinks. The user data of each row is its index in that copy, which
// OnHoverItem uses to find the drink again.
void CListDrinkChild::Fill(const CDrinkItemList& drinks)
{
    // Lives to the end of the method, so it spans both the removal and the adding of rows.
    const CFill fill(*this);
    // The old rows point into m_drinks, so they go before the array is cleared.
    RemoveAllItems();
    m_drinks.clear();
    for (POSITION pos = drinks.GetHeadPosition(); pos;) m_drinks.push_back(drinks.GetNext(pos));
    // A second loop is needed: growing the array can move its elements, so addresses are taken
    // only after the last push_back.
    for (std::size_t i = 0; i < m_drinks.size(); ++i) {
        auto* row = new CListDrinkItem(&m_drinks[i]);
        row->SetUserData(DWORD(i));
        // Room for the name, which starts at x 52, with a minimum of 244: a 150 pixel name gives
        // 202 and so 244, a 220 pixel name gives 272.
        AddItem(row, std::max(244, MeasureTextWidth(m_drinks[i].GetName().GetString()) + 52));
    }
}

// Opens the drink's explanation beside the row. A null row, an unknown index or a row without a
// screen rectangle closes it instead.
void CListDrinkChild::OnHoverItem(CSelectListItem* row)
{
    const CDrinkItem* drink = row ? DrinkAt(row->GetUserData()) : nullptr;
    RECT screen{};
    if (!drink || !row->GetScreenRect(&screen)) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    SDrinkTipData data;
    data.drinkId = LONG(drink->GetId());
    data.drinkKind = drink->GetValue2();
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_DRINK_EXP, screen, data, GetTipOwnerSlot());
}

// ---- Select window -------------------------------------------------------------------------------

CSelectDrinkWindow::CSelectDrinkWindow(const CGameCore* core, SDrinkWindowWords* words, const CDrinkMenuData& menu)
    : m_pCore(core), m_pWords(words), m_byFlag(BYTE(menu.m_dwFlag))
{
    // Copies the menu's drinks, so the slots can point at elements that live as long as the
    // window.
    for (POSITION pos = menu.m_drinks.GetHeadPosition(); pos;) m_drinks.push_back(menu.m_drinks.GetNext(pos));
}

CSelectDrinkWindow::~CSelectDrinkWindow() { EndFromDestructor(); }

BOOL CSelectDrinkWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(600, 374), MODE_TOP, kStyle, WINDOW_ID, parent);
}

DWORD CSelectDrinkWindow::GetPurse() const { return PurseOf(m_pCore); }

// Filling both slots doubles each effect: drinks of 30 and 20 give 30 or 20 alone, but 60 and 40
// together, 100 in all. An empty slot gives 0.
int CSelectDrinkWindow::SlotEffect(int slot) const
{
    const CDrinkItem* drink = GetSlot(slot);
    if (!drink) return 0;
    const int both = m_pSlot[0] && m_pSlot[1] ? 2 : 1;
    return int(drink->GetValue1()) * both;
}

// Adds plain prices in 64 bits; the doubling of the effects does not touch the cost.
LONGLONG CSelectDrinkWindow::SummedPrice() const
{
    LONGLONG sum = 0;
    for (const CDrinkItem* drink : m_pSlot)
        if (drink) sum += drink->GetPrice();
    return sum;
}

// Builds the list and the fixed parts, restores the last choices, and leaves the slots, gauge and
// cost to the final Redraw.
void CSelectDrinkWindow::OnCreate()
{
    if (!m_list.HasParentOrChild() && m_list.Create(RECT{16, 40, 292, 328}, kListStyle, ID_LIST, this))
        m_list.ShowWindow(SHOW_NOACTIVATE);
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddLabelBoxXYWH(16, 16, 276, 20, 2, 825, 16, 0, kBlack);
        static const SLabelBoxEntry kCaptions[] = {{328, 16, 462, 0}, {328, 104, 463, 0}};
        AddLabelBoxes(*list, kCaptions, 2, 0, 3, 16);
        list->AddVerticalLine(308, 16, 4, 312, 1, kWhite);
        const SIconGoldRow purse{GetPurse(), kPurseIcon, ID_PURSE_ROW, 1, kWhite};
        AddIconGoldRowRight(*list, purse, 580, 328, 3);
    }
    // The list is filled in the order of m_drinks, so a row's index also finds the drink here;
    // Choose relies on that.
    CDrinkItemList copy;
    for (CDrinkItem& drink : m_drinks) copy.AddTail(drink);
    m_list.Fill(copy);
    if (m_list.GetCount() > 0) {
        m_list.SetFocus();
        m_list.SetCurSel(0);
    }
    // The last choices come back where the menu's flag still allows them.
    const DWORD last[2] = {m_pWords ? m_pWords->dwWord[0] : 0, m_pWords ? m_pWords->dwWord[1] : 0};
    // A stored 0 means an empty slot and skips the search. Otherwise the first drink with a
    // matching id ends it, even when the flag then refuses that drink.
    for (std::size_t i = 0; i < m_drinks.size() && last[0]; ++i) {
        const CDrinkItem& drink = m_drinks[i];
        // Only the low byte is compared, because that is all Submit stores: an id of 0x0105 was
        // kept as 5.
        if ((drink.GetId() & 0xFF) != last[0]) continue;
        // With flag bit 0 set, only a drink of kind 2 may return to the first slot.
        if (!(m_byFlag & 1) || drink.GetValue2() == 2) m_pSlot[0] = &drink;
        break;
    }
    for (std::size_t i = 0; i < m_drinks.size() && last[1]; ++i) {
        const CDrinkItem& drink = m_drinks[i];
        if ((drink.GetId() & 0xFF) != last[1]) continue;
        // With flag bit 1 set, the second slot starts empty whatever was stored.
        if (!(m_byFlag & 2)) m_pSlot[1] = &drink;
        break;
    }
    Redraw();
}

// Rebuilds all that depends on the slots. Drawn parts are found again by ID_CHANGING, so each new
// primitive must get that id or it stays on screen after the next change.
void CSelectDrinkWindow::Redraw()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(ID_CHANGING, TRUE);
    int summed = 0;
    for (int i = 0; i < 2; ++i) {
        const int a = 46 + 88 * i;
        const CDrinkItem* drink = m_pSlot[i];
        CStillShadowLampButton& button = m_slotButton[i];
        // The picture and lamp are given at Create, so a changed slot needs its button made anew.
        if (button.HasParentOrChild()) button.Destroy();
        const SStillKey key = drink ? SStillKey{2, 5, drink->GetId()} : SStillKey{2, 99, kEmptySlotStill};
        if (button.Create(POINT{332, a - 10}, 0x300000, ID_SLOT + i, this, key, drink ? kLampImage : 0xFFFFFFFF)) {
            button.ShowWindow(SHOW_NOACTIVATE);
            // An empty slot has nothing to take out, so its button is disabled.
            button.EnableWindow(drink ? 1 : 0);
        }
        if (!drink) continue;
        const int d = SlotEffect(i);
        summed += d;
        if (CImageFont* name = list->AddText(drink->GetName().GetString(), 388, a, 3, kWhite, -1))
            name->SetId(ID_CHANGING);
        const CParamDigit effect(d);
        const D3DCOLOR colour = m_pSlot[0] && m_pSlot[1] ? kDoubled : kWhite;
        if (CImageFont* text = list->AddText(FormatGameMessage(858, &effect), 388, a + 20, 3, colour, -1))
            text->SetId(ID_CHANGING);
    }
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    const int maximum = own ? own->m_values.nFacilityStatus[1] : 0;
    // Index 1 holds the maximum and index 0 the current value, which is held to the maximum.
    // Without a character both are 0.
    const int current = std::min(own ? int(own->m_values.nFacilityStatus[0]) : 0, maximum);
    char narrow[32];
    // The text shows the value after drinking, capped: 80 of 100 with a gain of 50 reads 100/100.
    // The bar below gets the current 80 and the uncapped gain of 50.
    std::snprintf(narrow, sizeof narrow, "%4d/%4d", std::min(current + summed, maximum), maximum);
    const CString value = Narrow(narrow);
    const SCaptionValueRow gauge{FormatGameMessage(9020), value.GetString(), ID_CHANGING, 0, kWhite, kWhite};
    AddCaptionValueRowRight(*list, gauge, 580, 278, 3);
    SRyActBarParam bar;
    // The bar takes the text's width and ends at the same right edge, 580: a text 120 pixels wide
    // puts it at x 460.
    bar.width = GetCaptionValueRowWidth(gauge);
    bar.x = 580 - bar.width;
    bar.y = 278;
    // Held to at least 1, so the bar never gets a maximum of zero when there is no character.
    bar.maximum = DWORD(std::max(maximum, 1));
    bar.current = DWORD(std::max(current, 0));
    bar.gain = DWORD(summed);
    if (CDrawPrimitive* act = list->AddActBar(bar, 3)) act->SetId(ID_CHANGING);
    const LONGLONG price = SummedPrice();
    // The sum is raised to 0 before the unsigned cast, which would turn a negative one into a huge
    // price.
    const BOOL tooDear = GetPurse() < ClampUInt64To999999999(ULONGLONG(std::max<LONGLONG>(price, 0)));
    const SGoldRow cost{ClampInt64To999999999(price), FormatGameMessage(511), ID_CHANGING, 0, kWhite,
                        tooDear ? kShort : kWhite};
    AddGoldRowRight(*list, cost, 580, 308, 3);
    // OK needs at least one filled slot and a purse that covers the price.
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow((m_pSlot[0] || m_pSlot[1]) && !tooDear ? 1 : 0);
}

// Puts the drink into the slot for its kind, replacing what was there. Taking the index unsigned
// means a negative row value becomes huge and fails the range test.
void CSelectDrinkWindow::Choose(DWORD index)
{
    if (index >= m_drinks.size()) return;
    const CDrinkItem& drink = m_drinks[index];
    if (!drink.IsEnabled()) return;
    m_pSlot[IsFirstSlotKind(drink.GetValue2()) ? 0 : 1] = &drink;
    Redraw();
}

// An empty slot is sent as 0, a filled one as the low byte of its id.
void CSelectDrinkWindow::Submit()
{
    const int first = m_pSlot[0] ? int(m_pSlot[0]->GetId() & 0xFF) : 0;
    const int second = m_pSlot[1] ? int(m_pSlot[1]->GetId() & 0xFF) : 0;
    // The choices are stored before the command is sent, as the window may be gone afterwards.
    // Without a words object they are simply not remembered.
    if (m_pWords) {
        m_pWords->dwWord[0] = DWORD(first);
        m_pWords->dwWord[1] = DWORD(second);
    }
    // Ending the command closes (and may delete) this window: nothing after.
    CommandSubmissions().SubmitDrink(first, second);
}

// Leaving without a choice still answers the command, with two empty slots. The stored words are
// not touched, so the earlier choices come back next time.
int CSelectDrinkWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandSubmissions().SubmitDrink(0, 0);
    return 1;
}

void CSelectDrinkWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_OK:
        if (code == 0 && (m_pSlot[0] || m_pSlot[1])) Submit();
        return;
    case ID_SLOT:
    case ID_SLOT + 1:
        // Emptying one slot also ends the doubling, so Redraw has to work out both slots again.
        if (code == 0) {
            m_pSlot[id - ID_SLOT] = nullptr;
            Redraw();
        }
        return;
    case ID_LIST:
        if (code == CListBaseChild::CODE_CLICK) Choose(DWORD(value));
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

void CSelectDrinkWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (!IsActive()) return;
    const CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const CDrawPrimitive* hit = list->HitTest(list->ScreenToClientPoint(CursorInFrame()));
    // User value 1 belongs to the purse row; the gauge and cost rows are given 0.
    if (hit && hit->GetUserValue() == 1) ShowTooltip(hit->GetScreenRect(), FormatGameMessage(424));
}

// ---- Order window --------------------------------------------------------------------------------

CDrinkOrderWindow::CDrinkOrderWindow(const CGameCore* core, const CDrinkOrderData& data) : m_pCore(core), m_data(data)
{}

CDrinkOrderWindow::~CDrinkOrderWindow() { EndFromDestructor(); }

// The crew row needs 30 more pixels. This test must match the one in OnCreate, which shifts the
// lower rows by the same 30.
BOOL CDrinkOrderWindow::Create(CDxWindow* parent)
{
    const LONG height = MaxSailors() != 0 ? 220 : 190;
    return CDxWindow::Create(CenteredCommandWindowRect(288, height), MODE_TOP, kStyle, WINDOW_ID, parent);
}

DWORD CDrinkOrderWindow::GetPurse() const { return PurseOf(m_pCore); }

// Gives the text for a hover row by its user value: 0 is the crew row, 1 the purse, and anything
// else gives an empty string.
CString CDrinkOrderWindow::HelpText(DWORD user) const
{
    if (user == 0) {
        const CParamDigit sailors(Sailors());
        const CParamDigit maximum(MaxSailors());
        // Divides by ten and rounds up: a crew value of 40 gives 4, and 41 gives 5.
        const CParamDigit crew((CrewValue() + 9) / 10);
        return FormatGameMessage(9531, &sailors, &maximum, &crew);
    }
    if (user == 1) return FormatGameMessage(424);
    return CString();
}

void CDrinkOrderWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    // Read once, so the OK button, the cost's colour and the purse row all work from the same
    // amount.
    const DWORD purse = GetPurse();
    if (CDxWindow* ok = GetDlgItem(ID_OK))
        ok->EnableWindow(purse < ClampUInt64To999999999(ULONGLONG(std::max<LONGLONG>(Cost(), 0))) ? 0 : 1);
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    static const SLabelBoxEntry kCaption[] = {{16, 16, 464, 0}};
    AddLabelBoxes(*list, kCaption, 1, 32, 1, 16);
    // The id lets OnTimer recognise the picture and open the drink's explanation over it.
    if (CDrawPrimitive* still = list->AddStill(2, 5, m_data.m_dwValue1, 24, 40, 1, kWhite)) still->SetId(ID_STILL);
    const CString name = m_pCore ? m_pCore->GetDrinkName(LONG(m_data.m_dwValue1)) : CString();
    list->AddText(name.GetString(), 76, 46, 2, kWhite, -1);
    list->AddGold8Right(int(ClampInt64To999999999(Price())), 248, 82, 2, kWhite);
    list->AddSprite(kGoldMark, 252, 66, 2, kWhite);
    int shift = 0;
    if (MaxSailors() != 0) {
        const SSailorGaugeRow crew{MaxSailors(), Sailors(), D3DCOLOR(RequiredSailors()), ID_HOVER_ROW, 0, kWhite};
        AddSailorGaugeRow(*list, crew, 184, 104, 2);
        shift = 30;
    }
    const SGoldRow cost{ClampInt64To999999999(Cost()),
                        FormatGameMessage(511),
                        ID_COST_ROW,
                        0,
                        kWhite,
                        LONGLONG(purse) < Cost() ? kShort : kWhite};
    AddGoldRowRight(*list, cost, 268, 124 + shift, 2);
    const SIconGoldRow gold{purse, kPurseIcon, ID_HOVER_ROW, 1, kWhite};
    AddIconGoldRowRight(*list, gold, 268, 144 + shift, 2);
}

// Cancels the command outright, unlike the select window, which submits two empty slots.
int CDrinkOrderWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CDrinkOrderWindow::OnCommand(int id, int code, int value)
{
    if (id == ID_OK && code == 0) {
        // Ending the command closes (and may delete) this window.
        CommandSubmissions().SubmitDrinkOrder();
        return;
    }
    if (id == ID_CANCEL && code == 0) {
        CommandRun().CancelCommand();
        return;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

// Handles two kinds of hover help: the detail panel over the drink's picture and plain tooltips
// over the crew and purse rows.
void CDrinkOrderWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (!IsActive()) return;
    const CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const CDrawPrimitive* hit = list->HitTest(list->ScreenToClientPoint(CursorInFrame()));
    // The drink's explanation over its still, closed when the cursor leaves.
    if (hit && hit->GetId() == ID_STILL) {
        SDrinkTipData data;
        data.drinkId = LONG(m_data.m_dwValue1);
        data.drinkKind = m_data.m_byValue;
        GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_DRINK_EXP, hit->GetScreenRect(), data, GetTipOwnerSlot());
        return;
    }
    // Reached whenever the cursor is not on the picture, so the panel closes before any tooltip is
    // shown.
    GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
    if (!hit || hit->GetId() != ID_HOVER_ROW) return;
    const CString help = HelpText(hit->GetUserValue());
    if (!help.IsEmpty()) ShowTooltip(hit->GetScreenRect(), help.GetString());
}

SDrinkWindowWords::SDrinkWindowWords(CGameCoreSteps& steps)
{
    // Registers a core step that clears the remembered choices. The lambda keeps this object's
    // address, so the object must stay in place while the registration can still run.
    m_resetHold.Add(steps, EGameCoreStep::DrinkWindowWordsClear, [this] {
        Clear();
        return TRUE;
    });
}
