/*
 * Shows a town's investment choices in one window and its investor ranking in another, both under
 * the same area header. Each constructor hands the message's nations to the map, and OnCreate
 * later draws the header from the map, so construction has to come first. In the investment window
 * a selection sets m_nSelected, from which the cost row, the OK button and the submitted amount
 * all follow. Both windows end through the command controller: an investment sends its whole cost,
 * cancelling sends 0, and the ranking only reports that it was closed.
 */
#include "windows/service/investmentwindows.h"

#include <algorithm>

#include "data/datarecords.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/rows.h"
#include "draw2d/sprite.h"
#include "draw2d/uitables.h"
#include "game/commands/commandsubmissions.h"
#include "settings/options.h"
#include "ui/itemparts.h"
#include "ui/screenoverlays.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"
#include "windows/common/hoverhelp.h"
#include "world/field/rymap.h"

IMPLEMENT_DYNAMIC(CListInvestmentChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CSelectInvestmentWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CListInvestorChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CSelectInvestmentRankWindow, CCommandBaseWindow)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kStyle = 0x10;
constexpr DWORD kFrameGraphic = 386;
constexpr DWORD kGoldMark = 340;

void Frame(CRyDrawLink& list, int x, int y, int width)
{
    // AddSprite may yield null, so the size is set only on a sprite that was really added.
    if (CSprite* frame = list.AddSprite(kFrameGraphic, x, y, 1, kWhite)) frame->SetSize(width, 20);
}

int FlagWidth(LONG nation) { return int(GetGraphicSize(DWORD(GetRankGraphicId(int(nation)))).cx); }

// A text at (x, y) on a frame from two pixels left of it, 20 high.
void FramedText(CRyDrawLink& list, const WCHAR* text, int x, int y)
{
    Frame(list, x - 2, y - 2, MeasureTextWidth(text) + 4);
    list.AddText(text, x, y, 2, kWhite, -1);
}

}  // namespace

// Reads everything from the map: without a map or a current area nothing is drawn, and without a
// core the names stay empty. State 2 gets a caption with the second nation; other states show the
// flag and name of the first nation, and states 0 and 1 add a framed line below.
void DrawAreaHeader(CRyDrawLink& list, const CRyMap* map, const CGameCore* core, int x0)
{
    if (!map || !map->GetCurrentArea()) return;
    const BYTE state = map->GetTownState();
    const LONG nation = map->GetTownNationId();
    const LONG second = map->GetTownSecondNationId();
    const CString name = core ? map->GetTownName(core->m_tables.m_towns) : CString();
    if (state == 2) {
        list.AddText(name.GetString(), x0, 16, 2, kWhite, -1);
        const WCHAR* caption = FormatGameMessage(743);
        list.AddText(caption, x0 + 10, 38, 2, kWhite, -1);
        // end runs along the line as each piece is added, because the texts and flags vary in
        // width. It starts 8 pixels after the caption: with x0 248 and a caption 60 wide, that is
        // 326.
        int end = x0 + 10 + MeasureTextWidth(caption) + 8;
        if (second != 0) {
            list.AddSprite(DWORD(GetRankGraphicId(int(second))), end, 38, 2, kWhite);
            end += FlagWidth(second) + 2;
            const CString secondName = core ? core->GetNationName(second) : CString();
            list.AddText(secondName.GetString(), end, 38, 2, kWhite, -1);
            end += MeasureTextWidth(secondName.GetString());
        } else {
            const WCHAR* none = FormatGameMessage(745);
            list.AddText(none, end, 38, 2, kWhite, -1);
            end += MeasureTextWidth(none);
        }
        // The frame is added last because its width is known only now; it uses layer 1 while the
        // texts use layer 2. With x0 248 and end 402 it starts at 256 and is 148 wide, so it
        // reaches two pixels past the text on both sides.
        Frame(list, x0 + 8, 36, end - (x0 + 10) + 4);
        return;
    }
    // Outside state 2, an area with nation 0 shows nothing, not even its name.
    if (nation == 0) return;
    list.AddSprite(DWORD(GetRankGraphicId(int(nation))), x0, 16, 2, kWhite);
    list.AddText(name.GetString(), x0 + 26, 16, 2, kWhite, -1);
    if (state != 0 && state != 1) return;
    const CString nationName = core ? core->GetNationName(nation) : CString();
    // nationName is a named local so that the string pointer given to param stays valid until the
    // message has been formatted.
    const CParamString param(nationName.GetString());
    FramedText(list, FormatGameMessage(state == 0 ? 747 : 748, &param), x0 + 10, 38);
}

// ---- Investment ----------------------------------------------------------------------------------

CListInvestmentItem::CListInvestmentItem(const CInvestmentInfo& info, LONGLONG cost) : m_info(info), m_llCost(cost)
{
    // Offsets of the picture, the units text, the amount and the gold mark within the row. The
    // amount is right-aligned at x 160, so it grows to the left and the mark at 164 keeps its
    // place.
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {52, 6, 0}, {160, 42, 0}, {164, 26, 0}};
    SetPrims(kParts, 4);
}

void CListInvestmentItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // A true result from Place ends the call with the existing parts kept; otherwise the old parts
    // are cleared before new ones are added, so that none is doubled.
    if (Place(rect, list)) return;
    ClearPrims();
    POINT at[4];
    for (int i = 0; i < 4; ++i) GetPrimPos(&at[i], i);
    // The colour comes from the affordable flag copied into the row when it was made. A later
    // change of the purse doesn't recolour the row.
    const D3DCOLOR colour = m_info.affordable ? kWhite : kGrey;
    GetPrim(0).primitive = list->AddStillAt(2, 99, 201, at[0], 12, colour);
    const CParamDigit units(LONG(m_info.units));
    GetPrim(1).primitive = list->AddTextAt(FormatGameMessage(805, &units), at[1], 12, colour, -1);
    // The whole cost, clamped for the digits (never a wrapped product).
    GetPrim(2).primitive = list->AddGold8RightAt(int(ClampInt64To999999999(m_llCost)), at[2], 12, colour);
    GetPrim(3).primitive = list->AddSpriteAt(kGoldMark, at[3], 12, colour);
}

// EndFromDestructor is called from the most derived destructor, while this class's members still
// exist and virtual calls still reach its overrides. The other window classes here do the same.
CListInvestmentChild::~CListInvestmentChild() { EndFromDestructor(); }

CSelectInvestmentWindow::CSelectInvestmentWindow(const CGameCore* core, CRyMap* map, const CSelectInvestmentData& data)
    : m_pCore(core), m_pMap(map), m_data(data)
{
    // The header is drawn from the map's nations, not from m_data, so they must be set before
    // OnCreate runs.
    if (m_pMap) m_pMap->SetAreaNations(m_data.m_area.nation, m_data.m_area.secondNation);
}

CSelectInvestmentWindow::~CSelectInvestmentWindow() { EndFromDestructor(); }

BOOL CSelectInvestmentWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(556, 390), MODE_TOP, kStyle, WINDOW_ID, parent);
}

DWORD CSelectInvestmentWindow::GetPurse() const
{
    // Looked up afresh at each call, so the checks follow the character's current money. Without a
    // core or an own character the purse is 0.
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    return own ? DWORD(own->GetMoney()) : 0;
}

LONGLONG CSelectInvestmentWindow::CostOf(int index) const
{
    if (index < 0 || index >= int(m_sizes.size())) return 0;
    // The units are widened before the multiplication, so the product is formed in 64 bits: 20
    // units at 300,000,000 give 6,000,000,000, which 32 bits couldn't hold.
    return LONGLONG(m_sizes[std::size_t(index)].units) * m_data.m_llAmount;
}

BOOL CSelectInvestmentWindow::IsAffordable(int index) const
{
    // A zero m_dwFlag makes every size unaffordable, whatever the purse holds. This one test
    // thereby greys the rows, disables OK and stops Submit.
    if (!m_data.m_dwFlag) return FALSE;
    const LONGLONG cost = CostOf(index);
    // A negative cost is refused, since it would otherwise pass as below the purse. With a unit
    // price of 1,000,000 and a purse of 3,500,000, sizes 1 and 2 pass, while 5 units cost
    // 5,000,000 and fail.
    return cost >= 0 && cost <= LONGLONG(GetPurse());
}

void CSelectInvestmentWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    const LONG width = GetClientRect().right - GetClientRect().left;
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddLabelBoxXYWH(16, 16, 196, 20, 2, 804, 16, 0, kBlack);
        list->AddVerticalLine(228, 16, 4, 328, 2, kWhite);
        // The purse row carries the user value 1, which HelpTextAt looks for; the cost row carries
        // 0 and so gives no help text.
        const SIconGoldRow purse{GetPurse(), 142, 0, 1, kWhite};
        AddIconGoldRowRight(*list, purse, width - 20, 344, 2);
        DrawAreaHeader(*list, m_pMap, m_pCore, 248);
        const CParamDigit number(LONG(m_data.m_dwValue));
        FramedText(*list, FormatGameMessage(807, &number), 258, 60);
        list->AddLabelBoxXYWH(296, 96, 80, 20, 2, 791, 16, 0, kBlack);
        list->AddLabelBoxXYWH(384, 96, 128, 20, 2, 803, 16, 0, kBlack);
    }
    m_nSelected = 0;
    m_sizes.clear();
    // The clamp affects only the price stored in the size entries. CostOf multiplies the unclamped
    // m_llAmount.
    const DWORD unitPrice = DWORD(ClampInt64To999999999(m_data.m_llAmount));
    for (int i = 0; i < 5; ++i) m_sizes.push_back({unitPrice, kUnits[i], 0});
    // Needs a second loop: IsAffordable goes through CostOf, which reads m_sizes and gives 0 for
    // an index not yet in it. The flags must also be set before the rows below copy the entries.
    for (int i = 0; i < 5; ++i) m_sizes[std::size_t(i)].affordable = IsAffordable(i);
    const DWORD listStyle = m_data.m_dwFlag ? 0x10060 : 0x20060;
    // The parent check keeps a list that already exists from being created and filled again. Row 0
    // is selected to match m_nSelected, set to 0 above.
    if (!m_list.HasParentOrChild() && m_list.Create(RECT{16, 40, 212, 328}, listStyle, ID_LIST, this)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        for (int i = 0; i < 5; ++i) m_list.AddItem(new CListInvestmentItem(m_sizes[std::size_t(i)], CostOf(i)), 180);
        m_list.SetCurSel(0);
    }
    if (!m_influences.HasParentOrChild() &&
        m_influences.Create(RECT{256, 120, 536, 272}, CListInfluenceChild::STYLE, CListInfluenceChild::ID, this)) {
        m_influences.ShowWindow(SHOW_NOACTIVATE);
        m_influences.Fill(m_data.m_influences);
    }
    UpdateCost();
    UpdateOK();
    // When investing isn't allowed the rows stay visible, but the list is disabled and a message
    // appears below the influence list. OK is already disabled by UpdateOK.
    if (!m_data.m_dwFlag) {
        if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->AddMessageText(3909, 256, 280, 2, kWhite, -1);
        m_list.EnableWindow(0);
    }
}

void CSelectInvestmentWindow::UpdateCost()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // The former cost row goes first, or each new selection would draw another over it.
    list->RemoveById(ID_COST, TRUE);
    const LONG width = GetClientRect().right - GetClientRect().left;
    // The digits are clamped, but the colour is decided on the whole cost. 20 units at 100,000,000
    // show as 999,999,999, yet are white only if the purse holds 2,000,000,000.
    const SGoldRow cost{ClampInt64To999999999(CostOf(m_nSelected)), FormatGameMessage(801), ID_COST, 0, kWhite,
                        IsAffordable(m_nSelected) ? kWhite : kShort};
    AddGoldRowRight(*list, cost, width - 20, 324, 2);
}

void CSelectInvestmentWindow::UpdateOK()
{
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(IsAffordable(m_nSelected));
}

void CSelectInvestmentWindow::Submit()
{
    // Only a cost the purse covers is sent: it fits the request's unsigned
    // 32 bits, whole even above the signed range.
    if (!IsAffordable(m_nSelected)) return;
    // Sends the amount of money, not the number of units: 5 units at 40,000 go out as 200,000.
    CommandSubmissions().SubmitInvestment(DWORD(CostOf(m_nSelected)));
}

int CSelectInvestmentWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // An amount of 0 stands for leaving without investing.
    CommandSubmissions().SubmitInvestment(0);
    return 1;
}

void CSelectInvestmentWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_OK:
        if (code == 0) Submit();
        return;
    case ID_LIST:
        // Double click and Enter act like OK. Submit works from m_nSelected, which follows the
        // list only through CODE_SELECT, so that code must keep updating it.
        if (code == CListBaseChild::CODE_DOUBLE_CLICK || code == CListBaseChild::CODE_ENTER) {
            Submit();
        } else if (code == CListBaseChild::CODE_SELECT) {
            m_nSelected = m_list.GetCurSel();
            UpdateCost();
            UpdateOK();
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

DWORD CSelectInvestmentWindow::HelpTextAt(POINT client) const
{
    const CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    const CDrawPrimitive* hit = list ? list->HitTest(client) : nullptr;
    return hit && hit->GetUserValue() == 1 ? 424 : 0;
}

void CSelectInvestmentWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    // Help is looked up only while the window is active, from whatever part lies under the cursor.
    if (IsActive()) hoverhelp::ShowMessageHelp(*this, [this](POINT client) { return HelpTextAt(client); });
}

// ---- Ranking -------------------------------------------------------------------------------------

CListInvestorItem::CListInvestorItem(const CInvestorInfo& investor) : m_investor(investor)
{
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {52, 6, 0}, {192, 42, 0}, {196, 26, 0}};
    SetPrims(kParts, 4);
}

void CListInvestorItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    POINT at[4];
    for (int i = 0; i < 4; ++i) GetPrimPos(&at[i], i);
    // The picture number is 800 plus the investor's rank value, so rank 3 uses 803.
    GetPrim(0).primitive = list->AddStillAt(2, 99, 800 + m_investor.m_dwRank, at[0], 12, kWhite);
    GetPrim(1).primitive = list->AddTextAt(m_investor.m_strName.GetString(), at[1], 12, kWhite, -1);
    GetPrim(2).primitive = list->AddGold8RightAt(int(ClampInt64To1000000000(m_investor.m_llAmount)), at[2], 12, kWhite);
    GetPrim(3).primitive = list->AddSpriteAt(kGoldMark, at[3], 12, kWhite);
}

CListInvestorChild::~CListInvestorChild() { EndFromDestructor(); }

CSelectInvestmentRankWindow::CSelectInvestmentRankWindow(const CGameCore* core, CRyMap* map,
                                                         const CSelectInvestmentRankData& data)
    : m_pCore(core), m_pMap(map), m_data(data)
{
    // As in the investment window, this must precede OnCreate, whose header reads the nations from
    // the map.
    if (m_pMap) m_pMap->SetAreaNations(m_data.m_area.nation, m_data.m_area.secondNation);
}

CSelectInvestmentRankWindow::~CSelectInvestmentRankWindow() { EndFromDestructor(); }

BOOL CSelectInvestmentRankWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(604, 374), MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CSelectInvestmentRankWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    // The only button carries ID_CLOSE, which is also what GetCloseCommandId returns.
    static const SCommandButtonPair kButtons[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 1);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddLabelBoxXYWH(16, 16, 244, 20, 2, 806, 16, 0, kBlack);
        list->AddVerticalLine(276, 16, 4, 312, 2, kWhite);
        DrawAreaHeader(*list, m_pMap, m_pCore, 296);
        const CParamDigit number(LONG(m_data.m_dwValue1));
        FramedText(*list, FormatGameMessage(807, &number), 306, 62);
        list->AddLabelBoxXYWH(344, 96, 80, 20, 2, 791, 16, 0, kBlack);
        list->AddLabelBoxXYWH(432, 96, 128, 20, 2, 803, 16, 0, kBlack);
        const SGoldRow total{
            ClampInt64To999999999(LONG(m_data.m_dwValue2)), FormatGameMessage(802), 0, 0, kWhite, kWhite};
        AddGoldRowRight(*list, total, 584, 328, 2);
    }
    if (!m_list.HasParentOrChild() && m_list.Create(RECT{16, 40, 260, 328}, 0x20020, ID_LIST, this)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        for (INT_PTR i = 0; i < m_data.m_investors.GetSize(); ++i) {
            const CInvestorInfo& investor = m_data.m_investors.GetAt(i);
            // The name starts 52 pixels into the row, so the width is 52 plus the name, but at
            // least 172: a name 150 wide gives 202, one 100 wide gives 172. The row keeps its own
            // copy of the investor.
            const int width = std::max(MeasureTextWidth(investor.m_strName.GetString()) + 52, 172);
            m_list.AddItem(new CListInvestorItem(investor), width);
        }
    }
    if (!m_influences.HasParentOrChild() &&
        m_influences.Create(RECT{304, 120, 584, 272}, CListInfluenceChild::STYLE, CListInfluenceChild::ID, this)) {
        m_influences.ShowWindow(SHOW_NOACTIVATE);
        m_influences.Fill(m_data.m_influences);
    }
}

int CSelectInvestmentRankWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // There is no choice to send, so the command is closed without an amount.
    CommandSubmissions().CloseInvestmentRank();
    return 1;
}
