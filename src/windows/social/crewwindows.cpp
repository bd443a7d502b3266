/*
 * Lets the player hire sailors, dismiss sailors or pay for a card reading. Each window works on
 * the data handed to its constructor, and its OnCreate builds labels, child controls and buttons
 * before the first refresh. The child controls report through OnCommand, which updates the pending
 * choice, the figures and the OK button. An accepted choice leaves through CommandSubmissions(),
 * and Close takes the same route with a value that means cancelled. A submission can delete the
 * window, so no member may be touched after it. The sailor lists and grids draw from their own
 * copies of the sailors.
 */
#include "windows/social/crewwindows.h"

#include <algorithm>
#include <cstdio>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/rows.h"
#include "draw2d/stillcache.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/worldtips.h"
#include "settings/options.h"
#include "windows/common/primitivetags.h"
#include "windows/social/tavernhelp.h"

IMPLEMENT_DYNAMIC(CListSailorChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CGridSailorChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CSelectEmploySailorWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CSelectFireSailorWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CGridFortuneChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CSelectFortuneWindow, CCommandBaseWindow)

using tavernhelp::kBlack;
using tavernhelp::kGrey;

namespace {

using windraw::PartAt;

constexpr DWORD kStyle = 0x10;
constexpr DWORD kGoldMark = 340;
constexpr DWORD kPurseIcon = 142;
constexpr DWORD kCellFrame = 593;
constexpr DWORD kFortuneCard = 1501000;

// A zero here makes a sailor's item grey and disabled, and TakeOption refuses it. The hire window
// sets this value itself on the batches it offers.
BOOL IsAvailable(const CSailor& sailor) { return sailor.GetValue4() != 0; }

D3DCOLOR SailorColour(const CSailor& sailor) { return IsAvailable(sailor) ? 0xFFFFFFFF : kGrey; }

// The sailor tip over an item of a child, closed for none.
template <class Item>
void SailorTip(CRyBaseWindow& child, Item* item, const CSailor* sailor)
{
    RECT screen{};
    // The null tests come first because GetScreenRect is called through item. An item that yields
    // no screen rectangle counts as no item, so its tip is closed instead of being opened at an
    // empty rectangle.
    if (!item || !sailor || !item->GetScreenRect(&screen)) {
        GetDetailInfoManager().CloseForOwner(child.GetTipOwnerSlot());
        return;
    }
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_SAILOR, screen, SSailorTipData(*sailor), child.GetTipOwnerSlot());
}

}  // namespace

// ---- Sailor lists --------------------------------------------------------------------------------

CListSailorItem::CListSailorItem(const CSailor* sailor) : m_pSailor(sailor)
{
    // Entry n places primitive n of BuildParts, so the table, the count given to SetPrims and the
    // GetPrim and PartAt indexes must change together.
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {44, 44, 0}, {52, 6, 0}, {176, 42, 0}, {180, 26, 0}};
    SetPrims(kParts, 5);
    SetDisabled(!IsAvailable(*sailor));
}

void CListSailorItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // A nonzero result from Place ends the build with the present primitives untouched. Otherwise
    // the slots are emptied and each gets a newly added primitive.
    if (Place(rect, list)) return;
    ClearPrims();
    const CSailor& sailor = *m_pSailor;
    const D3DCOLOR colour = SailorColour(sailor);
    // The kind selects the still by offset, so kind 2 shows still 1103. CGridSailorItem uses the
    // same formula, which keeps a sailor's picture the same in lists and grids.
    GetPrim(0).primitive = list->AddStillAt(2, 99, 1101 + DWORD(sailor.GetKind()), PartAt(*this, 0), 12, colour);
    // Going through WORD reads the count as unsigned 16 bit, so a count with the top bit set is
    // not drawn as a huge number through sign extension.
    GetPrim(1).primitive = list->AddNumber8RightAt(DWORD(WORD(sailor.GetCount())), PartAt(*this, 1), 12, colour);
    GetPrim(2).primitive = list->AddTextAt(sailor.GetName().GetString(), PartAt(*this, 2), 10, colour, -1);
    GetPrim(3).primitive =
        list->AddGold8RightAt(int(ClampInt64To999999999(sailor.GetAmount())), PartAt(*this, 3), 10, colour);
    GetPrim(4).primitive = list->AddSpriteAt(kGoldMark, PartAt(*this, 4), 10, colour);
}

// The destructor body runs before the members are destroyed, so m_sailors, which the rows point
// into, still exists during this call.
CListSailorChild::~CListSailorChild() { EndFromDestructor(); }

void CListSailorChild::Fill(const CSailorList& sailors)
{
    const CFill fill(*this);
    // The rows hold raw pointers into m_sailors, so they must go before the vector is cleared.
    RemoveAllItems();
    m_sailors.clear();
    for (POSITION pos = sailors.GetHeadPosition(); pos;) m_sailors.push_back(sailors.GetNext(pos));
    // Rows are made only once the vector is complete. Creating them in the copying loop would
    // leave earlier rows with dangling pointers as soon as push_back reallocates.
    for (std::size_t i = 0; i < m_sailors.size(); ++i) {
        auto* row = new CListSailorItem(&m_sailors[i]);
        row->SetUserData(DWORD(i));
        // The name starts at x 52 in the row, so that offset is added to its text width. A name
        // 160 wide gives a row of 212, while a short one keeps the minimum of 196.
        AddItem(row, std::max(196, MeasureTextWidth(m_sailors[i].GetName().GetString()) + 52));
    }
}

void CListSailorChild::OnHoverItem(CSelectListItem* row)
{
    // The user data is the index that Fill stored in the row, which leads back to the sailor in
    // this child's own copy.
    SailorTip(*this, row, row ? SailorAt(row->GetUserData()) : nullptr);
}

CGridSailorItem::CGridSailorItem(const CSailor* sailor) : m_pSailor(sailor)
{
    // The still and the frame over it are what the mouse hits (the still
    // shifted while shown pressed): a cell takes clicks also while its
    // still has no size.
    static constexpr SPartDef kParts[] = {{0, 0, 6}, {2, 2, 4}, {44, 44, 0}};
    SetPrims(kParts, 3);
    SetDisabled(!IsAvailable(*sailor));
}

void CGridSailorItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    const CSailor& sailor = *m_pSailor;
    const D3DCOLOR colour = SailorColour(sailor);
    GetPrim(0).primitive = list->AddStillAt(2, 99, 1101 + DWORD(sailor.GetKind()), PartAt(*this, 0), 12, colour);
    GetPrim(1).primitive = list->AddSpriteAt(kCellFrame, PartAt(*this, 1), 7, colour);
    GetPrim(2).primitive = list->AddNumber8RightAt(DWORD(WORD(sailor.GetCount())), PartAt(*this, 2), 12, colour);
}

CGridSailorChild::~CGridSailorChild() { EndFromDestructor(); }

void CGridSailorChild::OnHoverItem(CSelectGridItem* item)
{
    // With tips switched off nothing happens at all, not even the closing of a tip. The hire
    // window turns them off for its grid of batches.
    if (m_bTips) SailorTip(*this, item, item ? SailorAt(item->GetUserData()) : nullptr);
}

void CGridSailorChild::Fill(const CSailorList& sailors)
{
    const CFill fill(*this);
    // The same order as in CListSailorChild::Fill applies: drop the cells, replace the copies, and
    // take addresses only after the vector has stopped growing.
    RemoveAllItems();
    m_sailors.clear();
    for (POSITION pos = sailors.GetHeadPosition(); pos;) m_sailors.push_back(sailors.GetNext(pos));
    for (std::size_t i = 0; i < m_sailors.size(); ++i) {
        auto* cell = new CGridSailorItem(&m_sailors[i]);
        cell->SetUserData(DWORD(i));
        AddItem(cell);
    }
}

// ---- Employ --------------------------------------------------------------------------------------

SCrewRatings ComputeCrewRatings(const CSelectEmploySailorData& data, const CSailorList& hired)
{
    using W = CSelectEmploySailorWindow;
    // SHORT keeps the low 16 bits of the stored value as a signed number. The sums are 64 bit so
    // that skill times head count can't overflow.
    const LONGLONG sailors = SHORT(data.GetValue(W::SAILORS));
    LONGLONG count = 0;
    LONGLONG sum1 = 0;
    LONGLONG sum2 = 0;
    for (POSITION pos = hired.GetHeadPosition(); pos;) {
        const CSailor& s = hired.GetNext(pos);
        count += WORD(s.GetCount());
        sum1 += LONGLONG(s.GetValue2()) * WORD(s.GetCount());
        sum2 += LONGLONG(s.GetValue3()) * WORD(s.GetCount());
    }
    SCrewRatings out;
    const LONGLONG crew = sailors + count;
    // With no crew the averages would divide by zero, so the ratings are returned as constructed.
    if (crew <= 0) return out;
    // Hired sailors add heads but no level, so they thin the average out. The result is a tenth,
    // rounded up: 20 sailors at level 305 plus 10 hired give 6100 / 30 = 203, then 212 / 10 = 21.
    out.level = int((sailors * SHORT(data.GetValue(W::LEVEL)) / crew + 9) / 10);
    // Skills are averages weighted by head count. With 20 sailors at 200 and 10 hired at 50, (4000
    // + 500) / 30 gives 150.
    const LONGLONG skill1 = (SHORT(data.GetValue(W::SKILL1)) * sailors + sum1) / crew;
    const LONGLONG skill2 = (SHORT(data.GetValue(W::SKILL2)) * sailors + sum2) / crew;
    // The cap is compared after the division by ten, so it is in the units shown on screen. An
    // average of 155 becomes 16, and a cap of 15 then lowers it to 15.
    out.skill1 = int(std::min<LONGLONG>((skill1 + 9) / 10, SHORT(data.GetValue(W::SKILL1_CAP))));
    out.skill2 = int(std::min<LONGLONG>((skill2 + 9) / 10, SHORT(data.GetValue(W::SKILL2_CAP))));
    return out;
}

CSelectEmploySailorWindow::CSelectEmploySailorWindow(const CGameCore* core, const CSelectEmploySailorData& data)
    : m_pCore(core), m_data(data)
{}

CSelectEmploySailorWindow::~CSelectEmploySailorWindow() { EndFromDestructor(); }

BOOL CSelectEmploySailorWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(600, 312), MODE_TOP, kStyle, WINDOW_ID, parent);
}

DWORD CSelectEmploySailorWindow::GetPurse() const { return tavernhelp::PurseOf(m_pCore); }

int CSelectEmploySailorWindow::HiredCount() const
{
    int count = 0;
    for (POSITION pos = m_hired.GetHeadPosition(); pos;) count += WORD(m_hired.GetNext(pos).GetCount());
    return count;
}

LONGLONG CSelectEmploySailorWindow::TotalPrice() const
{
    LONGLONG total = 0;
    for (POSITION pos = m_hired.GetHeadPosition(); pos;) {
        const CSailor& s = m_hired.GetNext(pos);
        // The amount is a price per head. Widening before the multiplication matters: 1000 sailors
        // at 5000000 cost 5000000000, which does not fit in 32 bits.
        total += LONGLONG(WORD(s.GetCount())) * s.GetAmount();
    }
    return total;
}

void CSelectEmploySailorWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddVerticalLine(340, 16, 4, 250, 1, kWhite);
        list->AddSprite(525, 324, 52, 2, kWhite);
        list->AddSprite(524, 324, 72, 2, kWhite);
        list->AddLabelBoxXYWH(16, 16, 212, 20, 2, 9539, 16, 0, kBlack);
        list->AddLabelBoxXYWH(236, 16, 80, 20, 2, 781, 16, 0, kBlack);
        list->AddLabelBoxXYWH(368, 16, 176, 20, 2, 782, 16, 0, kBlack);
        static const SLabelBoxEntry kCaption[] = {{368, 120, 9527, 0}};
        AddLabelBoxes(*list, kCaption, 1, 0, 2, 16);
        // The 5 is the user value that HelpText looks up for the purse row. The purse is drawn
        // once here, since Redraw removes only the cost and the figures.
        const SIconGoldRow purse{GetPurse(), kPurseIcon, ID_PURSE_ROW, 5, kWhite};
        AddIconGoldRowRight(*list, purse, 580, 266, 3);
    }
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    // The test for an existing parent or child keeps a control from being created again when it is
    // already attached.
    if (!m_kinds.HasParentOrChild() && m_kinds.Create(RECT{16, 40, 228, 216}, 0x10060, ID_KINDS, this))
        m_kinds.ShowWindow(SHOW_NOACTIVATE);
    m_optionGrid.SetTips(FALSE);
    if (!m_optionGrid.HasParentOrChild() && m_optionGrid.Create(RECT{244, 40, 308, 216}, 0x20, ID_OPTIONS, this))
        m_optionGrid.ShowWindow(SHOW_NOACTIVATE);
    if (!m_hiredGrid.HasParentOrChild() && m_hiredGrid.Create(RECT{368, 40, 544, 104}, 0x20, ID_HIRED, this))
        m_hiredGrid.ShowWindow(SHOW_NOACTIVATE);
    if (!m_data.GetSailors().IsEmpty()) {
        m_kinds.Fill(m_data.GetSailors());
        // Selecting the first kind gives the Redraw below a kind to build batches from. Without a
        // selection the option grid would stay empty.
        m_kinds.SetCurSel(0);
    }
    // This comes last because Redraw fills the grids and sets the state of the OK button, which
    // must exist by then.
    Redraw();
}

void CSelectEmploySailorWindow::Redraw()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // The rows of the previous pass are removed by id first, or each change would draw new figures
    // over the old ones.
    list->RemoveById(ID_COST, TRUE);
    list->RemoveById(ID_FIGURES, TRUE);
    const int hired = HiredCount();
    const int crew = Value(SAILORS) + hired;
    // Being outside the limits only changes the gauge's colour here. A crew below REQUIRED can
    // still be confirmed, whereas one above MAXIMUM also disables OK further down.
    const BOOL crewOff = crew < Value(REQUIRED) || crew > Value(MAXIMUM);
    const SSailorGaugeRow gauge{Value(MAXIMUM), crew, D3DCOLOR(Value(REQUIRED)),
                                ID_FIGURES,     1,    crewOff ? kShort : kWhite};
    AddSailorGaugeRow(*list, gauge, 376, 144, 3);
    const SCrewRatings ratings = ComputeCrewRatings(m_data, m_hired);
    const int shown[3] = {ratings.level, ratings.skill1, ratings.skill2};
    for (int i = 0; i < 3; ++i) {
        const CString text = tavernhelp::Printf("%3d", shown[i]);
        // The user values 2, 3 and 4 tie the three ratings to their texts in HelpText, and the
        // gauge above uses 1.
        const SIconCaptionRow row{DWORD(253 + i), text.GetString(), ID_FIGURES, DWORD(2 + i), kWhite, 0};
        AddIconCaptionRow(*list, row, 376 + 60 * i, 174, 3);
    }
    const LONGLONG total = TotalPrice();
    const BOOL tooDear = LONGLONG(GetPurse()) < total;
    const SGoldRow cost{ClampInt64To999999999(total), FormatGameMessage(508), ID_COST, 0, kWhite,
                        tooDear ? kShort : kWhite};
    AddGoldRowRight(*list, cost, 580, 246, 3);
    // The batches are rebuilt only for a valid selection; otherwise the option grid keeps its
    // present cells.
    if (const CSailor* kind = m_kinds.SailorAt(DWORD(m_kinds.GetCurSel())); kind && m_kinds.GetCurSel() >= 0) {
        m_options.RemoveAll();
        // A batch must fit both the free berths and what is left of the kind. With MAXIMUM 50, 40
        // sailors and 3 hired, room is 7. If the kind has 12 and those 3 are of it, left is 9, so
        // the batches of 1 and 5 are offered and 10 is grey.
        const int room = Value(MAXIMUM) - Value(SAILORS) - hired;
        const int left = WORD(kind->GetCount()) - m_hired.SumCountByKind(kind->GetKind());
        for (const int batch : {1, 5, 10}) {
            // The batch is a copy of the kind with only count and availability replaced, so it
            // keeps the kind's skills and price per head.
            CSailor option = *kind;
            option.m_nCount = SHORT(batch);
            option.m_dwValue4 = room >= batch && left >= batch ? 1 : 0;
            m_options.AddTail(option);
        }
        m_optionGrid.Fill(m_options);
    }
    m_hired.Sort();
    m_hiredGrid.Fill(m_hired);
    // A negative total is raised to zero before the unsigned conversion, which would otherwise
    // turn it into an enormous price.
    const BOOL affordable = GetPurse() >= ClampUInt64To999999999(ULONGLONG(std::max<LONGLONG>(total, 0)));
    if (CDxWindow* ok = GetDlgItem(ID_OK))
        ok->EnableWindow(!m_hired.IsEmpty() && Value(MAXIMUM) >= crew && affordable ? 1 : 0);
}

void CSelectEmploySailorWindow::TakeOption(DWORD index)
{
    // This points into the grid's own copies, which Redraw replaces. It must not be used after the
    // Redraw call at the end.
    const CSailor* option = m_optionGrid.SailorAt(index);
    if (!option || !IsAvailable(*option)) return;
    BOOL added = FALSE;
    // The hired list holds one entry per kind, so a repeated pick adds to it: 5 and then 10 become
    // a single entry of 15.
    for (POSITION pos = m_hired.GetHeadPosition(); pos && !added;) {
        CSailor& entry = m_hired.GetNext(pos);
        if (entry.GetKind() != option->GetKind()) continue;
        entry.m_nCount = SHORT(WORD(entry.GetCount()) + WORD(option->GetCount()));
        added = TRUE;
    }
    if (!added) {
        // The copied batch carries the available mark it was offered with, so its cell in the
        // hired grid is drawn in full colour.
        CSailor batch = *option;
        m_hired.AddTail(batch);
    }
    Redraw();
}

void CSelectEmploySailorWindow::Submit()
{
    WORD counts[3] = {0, 0, 0};
    // The index in counts is the sailor kind, and a kind nobody was hired from is sent as 0.
    for (BYTE kind = 0; kind < 3; ++kind) counts[kind] = WORD(m_hired.SumCountByKind(kind));
    // Ending the command closes (and may delete) this window: nothing after.
    CommandSubmissions().SubmitEmploySailor(counts);
}

int CSelectEmploySailorWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // A null pointer in place of the counts reports that the player hired nobody.
    CommandSubmissions().SubmitEmploySailor(nullptr);
    return 1;
}

void CSelectEmploySailorWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_KINDS:
        // A new kind needs a full Redraw because the batches depend on the selected kind.
        if (code == CListBaseChild::CODE_SELECT) Redraw();
        return;
    case ID_OPTIONS:
        if (code == CSelectGridChild::CODE_CLICK) TakeOption(DWORD(value));
        return;
    case ID_HIRED:
        if (code == CSelectGridChild::CODE_CLICK)
            if (const CSailor* entry = m_hiredGrid.SailorAt(DWORD(value))) {
                // A click on a hired cell takes back the whole kind, not one batch. The entry is
                // the grid's copy, so it is still valid while the kind is removed from m_hired.
                m_hired.RemoveKind(entry->GetKind());
                Redraw();
            }
        return;
    case ID_OK:
        // The button's enabled state is the condition Redraw worked out last, so the rules for
        // confirming are kept in one place.
        if (code == 0 && GetDlgItem(ID_OK) && GetDlgItem(ID_OK)->IsWindowEnabled()) Submit();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

CString CSelectEmploySailorWindow::HelpText(DWORD user) const
{
    // The table is indexed by the user value of the hovered row. Slots 0 and 1 are fillers, since
    // 0 has no help and 1 needs a text with the required crew in it.
    static constexpr DWORD kTexts[] = {0, 0, 9535, 9537, 9538, 424};
    if (user == 1) {
        const CParamDigit required(Value(REQUIRED));
        return FormatGameMessage(9533, &required);
    }
    if (user >= 2 && user <= 5) return FormatGameMessage(kTexts[user]);
    return CString();
}

void CSelectEmploySailorWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (!IsActive()) return;
    tavernhelp::HoverHelp(*this, [this](DWORD id, DWORD user) {
        // Both ids share HelpText because their user values don't overlap. Anything else yields an
        // empty string.
        return id == ID_PURSE_ROW || id == ID_FIGURES ? HelpText(user) : CString();
    });
}

// ---- Fire ----------------------------------------------------------------------------------------

CSelectFireSailorWindow::CSelectFireSailorWindow(const CSelectFireSailorData& data) : m_data(data) {}

CSelectFireSailorWindow::~CSelectFireSailorWindow() { EndFromDestructor(); }

BOOL CSelectFireSailorWindow::Create(CDxWindow* parent)
{
    // The notice is chosen and measured exactly as OnCreate later draws it, so the two must stay
    // in step. The spare number is used only when it is positive.
    const int spare = Sailors() - RequiredSailors();
    const CParamDigit digit(spare);
    const int notice =
        MeasureTextWidth(Sailors() <= RequiredSailors() ? FormatGameMessage(4113) : FormatGameMessage(4112, &digit)) +
        12;
    const SLabelBoxEntry caption{184, 16, 9528, 0};
    const int label = MeasureTextColumn(&caption, 1, 0, 16) + 28;
    // The widest of the minimum, the notice and the caption sets the right column. A notice text
    // 150 wide gives 162, and if the caption needs less the window is 370 wide.
    const int column = std::max({88, notice, label});
    return CDxWindow::Create(CenteredCommandWindowRect(208 + column, 226), MODE_TOP, kStyle, WINDOW_ID, parent);
}

BOOL CSelectFireSailorWindow::CanFire() const
{
    const int n = int(m_calc.GetValue());
    // At least one sailor has to stay: with 20 aboard, 1 to 19 can be dismissed. With one sailor
    // or none, no number passes.
    return n > 0 && n < Sailors();
}

void CSelectFireSailorWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddVerticalLine(164, 16, 4, 164, 1, kWhite);
        list->AddLabelBoxXYWH(16, 16, 132, 20, 2, 783, 16, 0, kBlack);
        static const SLabelBoxEntry kCaption[] = {{184, 16, 9528, 0}};
        AddLabelBoxes(*list, kCaption, 1, 0, 2, 16);
        const CParamDigit spare(Sailors() - RequiredSailors());
        const WCHAR* notice =
            Sailors() <= RequiredSailors() ? FormatGameMessage(4113) : FormatGameMessage(4112, &spare);
        list->AddText(notice, 200, 74, 2, kWhite, 4);
    }
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    // Raising the number to at least 1 keeps s - 1 from wrapping to a huge DWORD. With 20 sailors
    // the calculator gets 19 and 1, and with one or none it gets 0 and 0.
    const int s = Sailors() > 0 ? Sailors() : 1;
    const SCalcParam param(DWORD(s - 1), s == 1 ? 0 : 1, 0);
    if (!m_calc.HasParentOrChild() && m_calc.Create(POINT{16, 40}, CRyCalcWin::STYLE_PLAIN, ID_CALC, param, this)) {
        m_calc.ShowWindow(SHOW_NOACTIVATE);
        m_calc.SetFocus();
    }
    // The first Update reads the calculator's value and sets the OK button, so both are created
    // before it.
    Update();
}

void CSelectFireSailorWindow::Update()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (list) {
        list->RemoveById(0x80000000u, TRUE);
        list->RemoveById(ID_GAUGE, TRUE);
        const int remaining = Sailors() - int(m_calc.GetValue());
        // The colour is judged on the real remainder, while the gauge below is given no less than
        // zero.
        const BOOL off = remaining < RequiredSailors() || remaining > MaxSailors();
        const SSailorGaugeRow gauge{
            MaxSailors(), std::max(0, remaining), D3DCOLOR(RequiredSailors()), ID_GAUGE, 1, off ? kShort : kWhite};
        AddSailorGaugeRow(*list, gauge, 192, 40, 3);
    }
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(CanFire() ? 1 : 0);
}

void CSelectFireSailorWindow::Fire()
{
    if (!CanFire()) return;
    // Going below the required crew needs a confirmation, whose answer arrives in OnCommand as
    // ID_QUESTION. With 20 sailors and 15 required, dismissing 5 is sent at once and dismissing 6
    // asks first.
    if (Sailors() - int(m_calc.GetValue()) < RequiredSailors()) {
        m_question.AskOver(ID_QUESTION, this, FormatGameMessage(4110));
        return;
    }
    // Ending the command closes (and may delete) this window: nothing after.
    CommandSubmissions().SubmitFireSailor(int(m_calc.GetValue()));
}

int CSelectFireSailorWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // Fire sends only numbers above zero, so -1 can't be mistaken for a real dismissal.
    CommandSubmissions().SubmitFireSailor(-1);
    return 1;
}

void CSelectFireSailorWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_OK:
        if (code == 0) Fire();
        return;
    case ID_CALC:
        if (code == CRyCalcWin::CODE_CHANGED) Update();
        // Both codes may go to Fire because it tests the number itself and does nothing if CanFire
        // refuses it.
        if (code == CRyCalcWin::CODE_OUT_OF_RANGE || code == CRyCalcWin::CODE_OK) Fire();
        return;
    case ID_QUESTION:
        // The answer submits directly, since going through Fire would ask the same question again.
        // CanFire is repeated because the number is read afresh from the calculator.
        if (code == 0 && CanFire())
            CommandSubmissions().SubmitFireSailor(int(m_calc.GetValue()));
        else if (code == 1)
            m_question.CloseOver(this);
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

void CSelectFireSailorWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (!IsActive()) return;
    tavernhelp::HoverHelp(*this, [this](DWORD id, DWORD user) {
        // Help is given only for the gauge row, which Update adds with user value 1.
        if (id != ID_GAUGE || user != 1) return CString();
        const CParamDigit required(RequiredSailors());
        return CString(FormatGameMessage(9533, &required));
    });
}

// ---- Fortune -------------------------------------------------------------------------------------

void CGridFortuneItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    // The card's still and its frame are what the mouse picks.
    static constexpr SPartDef kParts[] = {{0, 0, 6}, {2, 2, 4}};
    SetPrims(kParts, 2);
    ClearPrims();
    // A zero state greys the card and, at the end of the build, disables it. The still is the same
    // for every card, so colour is the only visible difference.
    const D3DCOLOR colour = m_card.m_dwState ? 0xFFFFFFFF : kGrey;
    SStillKey key;
    MakeItemStillKey(kFortuneCard, &key);
    GetPrim(0).primitive = list->AddStillByKeyAt(key, PartAt(*this, 0), 12, colour);
    GetPrim(1).primitive = list->AddSpriteAt(kCellFrame, PartAt(*this, 1), 7, colour);
    SetDisabled(!m_card.m_dwState);
}

CGridFortuneChild::~CGridFortuneChild() { EndFromDestructor(); }

void CGridFortuneChild::Fill(const CTarotList& cards)
{
    // Cards are added in list order, so a cell's position equals its position in the list. CanAsk
    // relies on this when it passes the selected index to FindIndex.
    RefillItems(*this, ERefillSelection::Keep, [&] {
        DWORD index = 0;
        for (POSITION pos = cards.GetHeadPosition(); pos; ++index) {
            auto* card = new CGridFortuneItem(cards.GetNext(pos));
            card->SetUserData(index);
            AddItem(card);
        }
    });
}

CSelectFortuneWindow::CSelectFortuneWindow(const CGameCore* core, const CFortuneData& data)
    : m_pCore(core), m_data(data)
{}

CSelectFortuneWindow::~CSelectFortuneWindow() { EndFromDestructor(); }

BOOL CSelectFortuneWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(324, 198), MODE_TOP, kStyle, WINDOW_ID, parent);
}

DWORD CSelectFortuneWindow::GetPurse() const { return tavernhelp::PurseOf(m_pCore); }

BOOL CSelectFortuneWindow::CanAsk() const
{
    const int index = m_cards.GetCurSel();
    // An empty grid or a missing selection ends here, before the index is used on the list.
    if (index < 0 || index >= int(m_data.m_cards.GetCount())) return FALSE;
    const POSITION pos = m_data.m_cards.FindIndex(index);
    if (!pos || !m_data.m_cards.GetAt(pos).m_dwState) return FALSE;
    // The fee is raised to zero before the unsigned conversion, so a negative one counts as free
    // instead of huge. With a fee of 500, a purse of 499 is refused and 500 is enough.
    return GetPurse() >= ClampUInt64To999999999(ULONGLONG(std::max<LONGLONG>(Fee(), 0)));
}

void CSelectFortuneWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if (!m_cards.HasParentOrChild() && m_cards.Create(RECT{16, 40, 304, 104}, 0x40060, ID_CARDS, this))
        m_cards.ShowWindow(SHOW_NOACTIVATE);
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddLabelBoxXYWH(16, 16, 288, 20, 1, 921, 16, 0, kBlack);
        const BOOL tooDear = GetPurse() < ClampUInt64To999999999(ULONGLONG(std::max<LONGLONG>(Fee(), 0)));
        const SGoldRow fee{ClampInt64To999999999(Fee()), FormatGameMessage(503), ID_FEE, 0, kWhite,
                           tooDear ? kShort : kWhite};
        AddGoldRowRight(*list, fee, 304, 132, 2);
        const SIconGoldRow purse{GetPurse(), kPurseIcon, ID_PURSE_ROW, 1, kWhite};
        AddIconGoldRowRight(*list, purse, 304, 152, 2);
    }
    if (!m_data.m_cards.IsEmpty()) {
        m_cards.Fill(m_data.m_cards);
        m_cards.SetFocus();
        // The first card is selected at the start so that OK can be available without a click,
        // provided the card's state and the purse allow it.
        m_cards.SetCurSel(0);
    }
    // OK is set even when there are no cards, in which case CanAsk leaves it disabled.
    UpdateOk();
}

void CSelectFortuneWindow::UpdateOk()
{
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(CanAsk() ? 1 : 0);
}

int CSelectFortuneWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // FALSE reports that no reading was asked for, while OK and a double click send TRUE.
    CommandSubmissions().SubmitFortune(FALSE);
    return 1;
}

void CSelectFortuneWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_OK:
        if (code == 0 && CanAsk()) CommandSubmissions().SubmitFortune(TRUE);
        return;
    case ID_CARDS:
        if (code == CSelectGridChild::CODE_SELECT) UpdateOk();
        // A double click doesn't pass through the OK button, so it has to repeat the CanAsk test
        // itself.
        if (code == CSelectGridChild::CODE_DOUBLE_CLICK && CanAsk()) CommandSubmissions().SubmitFortune(TRUE);
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

void CSelectFortuneWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (!IsActive()) return;
    tavernhelp::HoverHelp(*this, [](DWORD id, DWORD user) {
        // The purse row carries user value 1 and the fee row 0, so the fee gets an empty string
        // here.
        return (id & 0x10000000u) && user == 1 ? CString(FormatGameMessage(424)) : CString();
    });
}
