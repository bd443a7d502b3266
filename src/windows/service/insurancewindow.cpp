/*
 * Lets the player choose an insurance plan, compare its two amounts and send the choice. The list
 * keeps its own copy of the plans and greys the current one; each selection redraws the details
 * and enables OK only for a plan other than the current. OK, a double click and Enter all lead to
 * Choose, which asks a question first when the plan's number is 0. A choice and Close both end in
 * SubmitInsurance, which ends the command and may delete the window, so no member is used after
 * it.
 */
#include "windows/service/insurancewindow.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/rows.h"
#include "game/commands/commandsubmissions.h"
#include "settings/options.h"
#include "ui/itemparts.h"
#include "ui/screenoverlays.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CListInsuranceChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CSelectInsuranceWindow, CCommandBaseWindow)

namespace {

using windraw::TextWidth;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kStyle = 0x10;
constexpr DWORD kListStyle = 0x10060;

}  // namespace

// ---- Plan list -----------------------------------------------------------------------------------

CListInsuranceItem::CListInsuranceItem(const CInsuranceData* plan, BOOL selectable)
    : m_pPlan(plan), m_bSelectable(selectable)
{
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {52, 6, 0}};
    SetPrims(kParts, 2);
}

void CListInsuranceItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    POINT at[2];
    for (int i = 0; i < 2; ++i) GetPrimPos(&at[i], i);
    // The flag changes only the colour. A grey row can still be selected, and it is UpdateDetails
    // and Choose that refuse the current plan.
    const D3DCOLOR colour = m_bSelectable ? kWhite : kGrey;
    SStillImageKey key;
    m_pPlan->GetIcon(key);
    GetPrim(0).primitive = list->AddStillAt(key.m_nCache, DWORD(key.m_nSet), DWORD(key.m_nImage), at[0], 12, colour);
    GetPrim(1).primitive = list->AddTextAt(m_pPlan->GetName().GetString(), at[1], 10, colour, -1);
}

CListInsuranceChild::~CListInsuranceChild() { EndFromDestructor(); }

void CListInsuranceChild::Fill(const CInsuranceDataArray& plans, int notChoosable)
{
    // Stays alive to the end of the method, so that the removal and the adding both fall within
    // its scope.
    const CFill fill(*this);
    // The items go before the plans they point to, so that none is left with a pointer into a
    // cleared array.
    RemoveAllItems();
    m_plans.RemoveAll();
    // All plans are copied before the first item is made. Adding to the array can move its
    // elements, which would leave items made in the same loop with stale pointers.
    for (INT_PTR i = 0; i < plans.GetSize(); ++i) {
        CInsuranceData plan = plans.GetAt(i);
        m_plans.Add(plan);
    }
    for (INT_PTR i = 0; i < m_plans.GetSize(); ++i) {
        const CInsuranceData& plan = m_plans.GetAt(i);
        // The name starts at 52 within the row: a name 100 pixels wide gives 152, one of 60 gives
        // 112 and is raised to the minimum of 132.
        const int width = std::max(MeasureTextWidth(plan.GetName().GetString()) + 52, 132);
        AddItem(new CListInsuranceItem(&plan, i != notChoosable), width);
    }
}

// ---- Window --------------------------------------------------------------------------------------

CSelectInsuranceWindow::CSelectInsuranceWindow(const CGameCore* core, const CSelectInsuranceData& data)
    : m_pCore(core), m_data(data)
{}

CSelectInsuranceWindow::~CSelectInsuranceWindow() { EndFromDestructor(); }

BOOL CSelectInsuranceWindow::Create(CDxWindow* parent)
{
    // The wider of the two amount captions sets the width. At 120 pixels the window is 496 wide
    // and the gold rows end at 476, 20 pixels inside the edge.
    m_nColumn = std::max(TextWidth(799), TextWidth(797));
    RECT rect{0, 0, m_nColumn + 376, 374};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CSelectInsuranceWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddVerticalLine(196, 16, 4, 312, 1, kWhite);
        list->AddLabelBoxXYWH(16, 16, 164, 20, 2, 794, 16, 0, kBlack);
        const SLabelBoxEntry caption{216, 16, 796, 0};
        AddLabelBoxes(*list, &caption, 1, 0, 2, 16);
        const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
        const SIconGoldRow purse{own ? DWORD(own->GetMoney()) : 0, 142, ID_PURSE_ROW, 1, kWhite};
        AddIconGoldRowRight(*list, purse, m_nColumn + 356, 328, 3);
    }
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (!m_list.HasParentOrChild() && m_list.Create(RECT{16, 40, 180, 328}, kListStyle, ID_LIST, this)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        // The current plan is greyed; a plan number no plan has matches none.
        const CInsuranceDataArray& plans = m_data.GetPlans();
        int current = int(plans.GetSize());
        for (INT_PTR i = 0; i < plans.GetSize(); ++i)
            if (DWORD(plans.GetAt(i).GetPlan()) == m_data.GetCurrentPlan()) {
                current = int(i);
                break;
            }
        // Fill adds one row for each plan in the same order, so this index serves for both the
        // array and the list.
        m_list.Fill(plans, current);
        m_list.SetFocus();
        // When no plan matched, current equals the number of rows and no row is selected here.
        if (current < m_list.GetCount()) {
            m_list.SetCurSel(current);
            m_list.EnsureVisible();
        }
    }
    // Needs the selection and the OK button, so it runs after both have been set up.
    UpdateDetails();
}

const CInsuranceData* CSelectInsuranceWindow::SelectedPlan() const
{
    // A cast of null gives null, so having no selection is covered too. The plan belongs to the
    // list's copy, and the pointer holds only until the next Fill.
    const auto* row = dynamic_cast<const CListInsuranceItem*>(m_list.GetSelectedItem());
    return row ? &row->GetPlan() : nullptr;
}

void CSelectInsuranceWindow::UpdateDetails()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(ID_DETAILS, TRUE);
    list->RemoveById(0x90000000u, TRUE);
    const CInsuranceData* plan = SelectedPlan();
    CDxWindow* ok = GetDlgItem(ID_OK);
    // The old details are already removed at this point, so without a selection the pane stays
    // empty and OK is disabled.
    if (!plan) {
        if (ok) ok->EnableWindow(0);
        return;
    }
    SStillImageKey key;
    plan->GetIcon(key);
    // AddStill and AddText are given no id, so it is set afterwards; without it the next
    // RemoveById would leave the old icon and name on screen.
    if (CDrawPrimitive* still =
            list->AddStill(key.m_nCache, DWORD(key.m_nSet), DWORD(key.m_nImage), 224, 40, 2, kWhite))
        still->SetId(ID_DETAILS);
    if (CDrawPrimitive* name = list->AddText(plan->GetName().GetString(), 276, 46, 3, kWhite, -1))
        name->SetId(ID_DETAILS);
    const SGoldRow first{
        ClampInt64To999999999(plan->GetAmount1()), FormatGameMessage(799), ID_DETAILS, 0, kWhite, kWhite};
    AddGoldRowRight(*list, first, m_nColumn + 356, 112, 3);
    const SGoldRow second{
        ClampInt64To999999999(plan->GetAmount2()), FormatGameMessage(797), ID_DETAILS, 0, kWhite, kWhite};
    AddGoldRowRight(*list, second, m_nColumn + 356, 134, 3);
    if (ok) ok->EnableWindow(DWORD(plan->GetPlan()) != m_data.GetCurrentPlan());
}

void CSelectInsuranceWindow::Choose()
{
    const CInsuranceData* plan = SelectedPlan();
    // Repeats the test behind the OK button, because a double click or Enter in the list gets here
    // without it.
    if (!plan || DWORD(plan->GetPlan()) == m_data.GetCurrentPlan()) return;
    // Moving from plan 3 to plan 2 is sent at once, while moving from 3 to 0 opens the question
    // and is sent only on answer 0.
    if (plan->GetPlan() == 0) {
        AskCancel();
        return;
    }
    // Ending the command closes (and may delete) this window.
    CommandSubmissions().SubmitInsurance(plan->GetPlan());
}

void CSelectInsuranceWindow::AskCancel() { m_question.AskOver(ID_QUESTION, this, FormatGameMessage(4005)); }

void CSelectInsuranceWindow::CloseQuestion() { m_question.CloseOver(this); }

int CSelectInsuranceWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // Close sends -1 and not 0, since 0 is itself a plan number that a confirmed question can
    // send.
    CommandSubmissions().SubmitInsurance(-1);
    return 1;
}

void CSelectInsuranceWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_OK:
        if (code == 0) Choose();
        return;
    case ID_LIST:
        if (code == CListBaseChild::CODE_DOUBLE_CLICK || code == CListBaseChild::CODE_ENTER)
            Choose();
        else if (code == CListBaseChild::CODE_SELECT)
            UpdateDetails();
        return;
    case ID_QUESTION:
        if (code == 0) {
            // The answer does not carry the plan, so the selection is read again; with none,
            // nothing is sent and the window stays.
            if (const CInsuranceData* plan = SelectedPlan()) CommandSubmissions().SubmitInsurance(plan->GetPlan());
        } else if (code == 1) {
            CloseQuestion();
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

DWORD CSelectInsuranceWindow::HelpTextAt(POINT client) const
{
    const CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    const CDrawPrimitive* hit = list ? list->HitTest(client) : nullptr;
    // The bit test alone would match any id containing that bit, so the tag 1 given to the purse
    // row in OnCreate is required as well.
    return hit && (hit->GetId() & ID_PURSE_ROW) && hit->GetUserValue() == 1 ? 424 : 0;
}

void CSelectInsuranceWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (IsActive()) hoverhelp::ShowMessageHelp(*this, [this](POINT client) { return HelpTextAt(client); });
}
