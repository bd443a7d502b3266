/*
 * Moves money between the purse and a bank account. The base class lays out the window, embeds the
 * calculator and redraws the amount and net rows on each change, asking the derived class through
 * virtual methods for captions, range, net position and whether the amount may be sent. The
 * calculator counts thousands of gold and the purse single gold, so a factor of 1000 stands
 * wherever the two meet. Submitting or closing ends the command and may delete the window, so both
 * come last on their path.
 */
#include "windows/service/goldwindows.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/rows.h"
#include "game/commands/commandsubmissions.h"
#include "settings/options.h"
#include "ui/itemparts.h"
#include "ui/screenoverlays.h"
#include "ui/windowmanager.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CGoldWindowBase, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CSelectDepositGoldWindow, CGoldWindowBase)
IMPLEMENT_DYNAMIC(CSelectWithdrawGoldWindow, CGoldWindowBase)

namespace {

using windraw::TextWidth;

constexpr DWORD kStyle = 0x10;
constexpr DWORD kCalcStyle = CRyCalcWin::STYLE_COMPACT;

}  // namespace

// ---- Shared part ---------------------------------------------------------------------------------

CGoldWindowBase::CGoldWindowBase(const CGameCore* core, int windowId, int commandCode)
    : m_pCore(core), m_nWindowId(windowId), m_nCommandCode(commandCode)
{}

// Ends nothing itself: the derived destructors call EndFromDestructor while their overrides can
// still be reached.
CGoldWindowBase::~CGoldWindowBase() = default;

BOOL CGoldWindowBase::Create(CDxWindow* parent)
{
    // The captions come from virtual methods, so this cannot move into the constructor. Widths of
    // 100 for the right caption and 80 for the calculator's give max(132, 220) = 220 and a window
    // 424 wide. The column is kept because the rows end at m_nColumn + 184, here 404, which is 20
    // pixels inside the edge.
    m_nColumn = std::max(TextWidth(RightCaption()) + 32, TextWidth(CalcCaption()) + 140);
    RECT rect{0, 0, m_nColumn + 204, 226};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, m_nWindowId, parent);
}

DWORD CGoldWindowBase::GetPurse() const
{
    // Without a core or an own character the purse counts as 0, which lets no deposit through.
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    return own ? DWORD(own->GetMoney()) : 0;
}

void CGoldWindowBase::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddVerticalLine(164, 16, 4, 164, 1, kWhite);
        list->AddLabelBoxXYWH(16, 16, 132, 20, 2, CalcCaption(), 16, 0, 0xFF000000);
        const SLabelBoxEntry caption{184, 16, RightCaption(), 0};
        AddLabelBoxes(*list, &caption, 1, 0, RightCaptionLayer(), 16);
        if (const DWORD notice = FullNotice()) list->AddMessageText(notice, 200, 68, 3, kWhite, 4);
        // The tag 2 here and the tag 1 on the net row are what HelpTextAt tells the two rows apart
        // by.
        const SIconGoldRow purse{GetPurse(), 142, ID_PURSE_ROW, 2, kWhite};
        AddIconGoldRowRight(*list, purse, m_nColumn + 184, 180, 3);
    }
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    DWORD maximum = 0;
    DWORD minimum = 0;
    // The range is fixed when the calculator is created. CanSubmit reads the purse anew, so a
    // purse that shrinks later still blocks a deposit.
    GetCalcRange(&maximum, &minimum);
    if (!m_calc.HasParentOrChild() &&
        m_calc.Create(POINT{16, 40}, kCalcStyle, ID_CALC, SCalcParam(maximum, minimum, 0), this)) {
        m_calc.ShowWindow(SHOW_NOACTIVATE);
        m_calc.SetFocus();
    }
    // Comes last because it reads the calculator's value and switches the OK button, which must
    // both exist by now.
    UpdateAmounts();
}

void CGoldWindowBase::UpdateAmounts()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(ID_AMOUNT_ROW, TRUE);
    list->RemoveById(ID_NET_ROW, TRUE);
    const DWORD value = GetValue();
    // The net position is in thousands and may be negative: a net of -20 is shown as -20000 in the
    // kShort colour.
    const LONGLONG net = ClampInt64To1000000000(NetAfter(value) * 1000);
    const SIconGoldRow netRow{net, 157, ID_NET_ROW, 1, net < 0 ? kShort : kWhite};
    AddLargeIconGoldRowRight(*list, netRow, 332, 60, 3);
    const SGoldRow amountRow{LONGLONG(value) * 1000,
                             FormatGameMessage(CalcCaption()),
                             ID_AMOUNT_ROW,
                             0,
                             kWhite,
                             IsAmountShort(value) ? kShort : kWhite};
    AddGoldRowRight(*list, amountRow, m_nColumn + 184, 160, 3);
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(CanSubmit(value));
}

DWORD CGoldWindowBase::HelpTextAt(POINT client) const
{
    const CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    const CDrawPrimitive* hit = list ? list->HitTest(client) : nullptr;
    // HELP_BIT is contained in ID_NET_ROW (0x90000000) and ID_PURSE_ROW (0x10000000) but not in
    // ID_AMOUNT_ROW (0x80000000), so the amount row gives no help.
    if (!hit || !(hit->GetId() & HELP_BIT)) return 0;
    if (hit->GetUserValue() == 1) return 526;
    if (hit->GetUserValue() == 2) return 424;
    return 0;
}

void CGoldWindowBase::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (IsActive()) hoverhelp::ShowMessageHelp(*this, [this](POINT client) { return HelpTextAt(client); });
}

// ---- Deposit -------------------------------------------------------------------------------------

CSelectDepositGoldWindow::CSelectDepositGoldWindow(const CGameCore* core, const CSelectDepositGoldData& data)
    : CGoldWindowBase(core, WINDOW_ID, COMMAND_CODE), m_data(data)
{}

CSelectDepositGoldWindow::~CSelectDepositGoldWindow() { EndFromDestructor(); }

LONGLONG CSelectDepositGoldWindow::NetAfterDeposit(DWORD value) const
{
    return ClampInt64To999999999(Balance() - Debt() + LONGLONG(value));
}

DWORD CSelectDepositGoldWindow::FullNotice() const { return Balance() == kAccountCap ? 4007 : 0; }

void CSelectDepositGoldWindow::GetCalcRange(DWORD* maximum, DWORD* minimum) const
{
    // Debt widens the room, since the cap applies to balance less debt. With a balance of 999990,
    // no debt and 25000 gold in the purse, the room is 10 and the purse holds 25 thousands, so the
    // maximum is 10. No room gives 0 for both ends.
    const LONGLONG room = kAccountCap - NetAfterDeposit(0);
    *maximum = room > 0 ? DWORD(std::min<LONGLONG>(room, GetPurse() / 1000)) : 0;
    *minimum = room >= 1 ? 1 : 0;
}

BOOL CSelectDepositGoldWindow::IsAmountShort(DWORD value) const
{
    // Multiplied in 64 bits, because a value such as 5000000 times 1000 would wrap in 32 bits and
    // look affordable.
    return ULONGLONG(GetPurse()) < ULONGLONG(value) * 1000;
}

BOOL CSelectDepositGoldWindow::CanSubmit(DWORD value) const
{
    return value >= 1 && !IsAmountShort(value) && NetAfterDeposit(value) <= kAccountCap;
}

void CSelectDepositGoldWindow::Submit()
{
    // Ending the command closes (and may delete) this window: nothing after.
    CommandSubmissions().DepositGold(LONG(LONGLONG(GetValue()) * 1000));
}

int CSelectDepositGoldWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // A deposit of 0 means leaving without one. OK can't send it by accident, as CanSubmit asks
    // for at least 1.
    CommandSubmissions().DepositGold(0);
    return 1;
}

void CSelectDepositGoldWindow::OnCommand(int id, int code, int value)
{
    if (id == ID_OK && code == 0) {
        if (CanDeposit(GetValue())) Submit();
        return;
    }
    if (id == ID_CALC) {
        if (code == CRyCalcWin::CODE_CHANGED) UpdateAmounts();
        // These codes come from the calculator and bypass the OK button's enabled state, so the
        // value is tested again before it is sent.
        if ((code == CRyCalcWin::CODE_OUT_OF_RANGE || code == CRyCalcWin::CODE_OK) && CanDeposit(GetValue())) Submit();
        return;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

// ---- Withdrawal ----------------------------------------------------------------------------------

CSelectWithdrawGoldWindow::CSelectWithdrawGoldWindow(const CGameCore* core, const CSelectWithdrawGoldData& data)
    : CGoldWindowBase(core, WINDOW_ID, COMMAND_CODE), m_data(data)
{}

CSelectWithdrawGoldWindow::~CSelectWithdrawGoldWindow() { EndFromDestructor(); }

LONGLONG CSelectWithdrawGoldWindow::NetAfterWithdrawal(DWORD value) const
{
    // The subtraction may go below zero: a balance of 50, no debt and a value of 80 give -30,
    // which UpdateAmounts marks as short.
    return ClampInt64To999999999(Balance()) - ClampInt64To999999999(Debt()) - LONGLONG(value);
}

// The notice appears once the purse cannot take even one entered unit: 99999500 gold leaves 500
// and shows it, 99999000 leaves exactly 1000 and does not.
DWORD CSelectWithdrawGoldWindow::FullNotice() const
{
    // Unsigned 32-bit room: a purse above the cap shows nothing.
    return DWORD(kPurseCap) - GetPurse() < 1000 ? 4008 : 0;
}

void CSelectWithdrawGoldWindow::GetCalcRange(DWORD* maximum, DWORD* minimum) const
{
    // A positive balance is the only source while it lasts; credit is not added on top of it.
    const LONGLONG source = Balance() > 0 ? Balance() : CreditLimit();
    LONGLONG most = ClampUInt64To999999999(ULONGLONG(source));
    // The room in the purse, in 64 bits so that no product wraps.
    const LONGLONG purse = GetPurse();
    // With 99000000 gold in the purse and a balance of 5000, the full sum would pass the cap, so
    // the maximum drops to 1000000 / 1000 = 1000.
    if (purse + most * 1000 > kPurseCap) most = purse >= kPurseCap ? 0 : (kPurseCap - purse) / 1000;
    *maximum = DWORD(most);
    *minimum = most >= 1 ? 1 : 0;
}

BOOL CSelectWithdrawGoldWindow::IsAmountShort(DWORD value) const
{
    // Decides only the colour of the amount row. At a balance of 0 each amount from 1 up is
    // marked, even one the credit limit covers and CanSubmit allows.
    return ClampUInt64To999999999(ULONGLONG(Balance())) < value;
}

BOOL CSelectWithdrawGoldWindow::CanSubmit(DWORD value) const
{
    if (LONGLONG(GetPurse()) + LONGLONG(value) * 1000 > kPurseCap) return FALSE;
    // A negative balance is refused outright, so credit can be drawn only at exactly 0. With a
    // limit of 300, a value of 300 then passes and 301 does not.
    if (value < 1 || Balance() < 0) return FALSE;
    const LONGLONG source = Balance() > 0 ? Balance() : CreditLimit();
    return ClampUInt64To999999999(ULONGLONG(source)) >= value;
}

void CSelectWithdrawGoldWindow::Submit()
{
    // Ending the command closes (and may delete) this window: nothing after.
    CommandSubmissions().WithdrawGold(LONG(LONGLONG(GetValue()) * 1000));
}

void CSelectWithdrawGoldWindow::AskCredit() { m_question.AskOver(ID_QUESTION, this, FormatGameMessage(4006)); }

void CSelectWithdrawGoldWindow::CloseCredit() { m_question.CloseOver(this); }

int CSelectWithdrawGoldWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandSubmissions().WithdrawGold(0);
    return 1;
}

void CSelectWithdrawGoldWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_OK:
        if (code != 0 || !CanWithdraw(GetValue())) return;
        // A balance of 0 means the money would be lent, so the player is asked first and Submit
        // waits for answer 0 under ID_QUESTION.
        if (Balance() == 0)
            AskCredit();
        else
            Submit();
        return;
    case ID_CALC:
        if (code == CRyCalcWin::CODE_CHANGED) {
            UpdateAmounts();
        } else if ((code == CRyCalcWin::CODE_OUT_OF_RANGE || code == CRyCalcWin::CODE_OK) && CanWithdraw(GetValue())) {
            if (Balance() == 0)
                AskCredit();
            else
                Submit();
        }
        return;
    case ID_QUESTION:
        if (code == 0)
            Submit();
        else if (code == 1)
            CloseCredit();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
