/*
 * Runs the dialogs for founding a company, changing its description and open flag, handling
 * applicants, editing the notice and managing the company from a care desk, and registers these
 * and related company windows with the command window factory. Input is checked locally first; a
 * request then goes through the socket, which returns a serial, and the window sits disabled until
 * OnWindowAnswer gets an answer with that serial. Founding and leaving go through
 * CommandSubmissions instead, which ends the command and destroys the window, so nothing may touch
 * members afterwards. The notice editor sends nothing itself: it posts codes to the care desk,
 * which owns the request. The shared services carry the socket, the map and the last founding
 * text.
 */
#include "windows/social/companyoffice.h"

#include <cstring>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "data/wordcheck.h"
#include "draw2d/rows.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsubmissions.h"
#include "game/commands/commandtargets.h"
#include "net/protocol/notify_company.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/uifields.h"
#include "settings/options.h"
#include "ui/screenoverlays.h"
#include "ui/windowmanager.h"
#include "windows/common/confirmbox.h"
#include "windows/social/tavernhelp.h"
#include "world/field/rymap.h"

IMPLEMENT_DYNAMIC(CCompanyCreateWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CCompanyChangeWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CCompanyApplyWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CCompanyNoticeWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CCompanyCareWindow, CCommandBaseWindow)

using tavernhelp::kBlack;

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr DWORD kStyle = 0x10;
constexpr int kSoundClose = 1537;
constexpr int kSoundRefused = 1539;
constexpr DWORD kMsgSendFailed = 1139;  // the request failed

// The description or notice check: 40 characters, 120 UTF-8 bytes, no
// listed word.
DWORD CheckLongText(const CString& text) { return CheckCompanyText(text, 40, 120, 0, 0); }

// A missing control is skipped, so the button updates can run even if a control failed to be
// created.
void Enable(CDxWindow& window, int id, BOOL on)
{
    if (CDxWindow* control = window.GetDlgItem(id)) control->EnableWindow(on ? 1 : 0);
}

// A missing control counts as disabled. The command handlers ask this before they act, so a greyed
// button does nothing even if its command arrives.
BOOL IsEnabled(CDxWindow& window, int id)
{
    CDxWindow* control = window.GetDlgItem(id);
    return control && control->IsWindowEnabled();
}

// An error box of the window (only one at a time) with sound 1539; the
// window waits disabled for its OK.
void RefuseIn(CDxWindow& window, CConfirmWindow& box, int id, DWORD text)
{
    PlaySoundEffect(kSoundRefused, 0);
    // If the box is already open, its first text stays and the new one is not shown; the sound
    // still plays and the window is still disabled.
    if (!box.HasParentOrChild() && box.Create(id, &window, FormatGameMessage(text), 1))
        box.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    window.EnableWindow(0);
}

// The caption row of a message with parameters (layer 2).
template <class... P>
CDrawPrimitive* AddMessageRow(CRyDrawLink& list, DWORD message, int x, int y, DWORD id, DWORD user, P... params)
{
    // The parameters are taken by value, so their addresses stay valid until this function
    // returns. The formatted text is kept in a local because the row below holds just a raw
    // pointer into it.
    const CString text(FormatGameMessage(message, &params...));
    return AddCaptionValueRow(list, SCaptionValueRow{text.GetString(), nullptr, id, user, kWhite, kWhite}, x, y, 2);
}

}  // namespace

// ---- Create -------------------------------------------------------------------------------------

CCompanyCreateWindow::CCompanyCreateWindow(const SCompanyWindowServices& services, LONGLONG cost)
    : m_services(services), m_llCost(cost)
{}

// Ends the window from the derived destructor, while the edit boxes and message boxes it owns as
// members still exist. The other windows here do the same.
CCompanyCreateWindow::~CCompanyCreateWindow() { EndFromDestructor(); }

BOOL CCompanyCreateWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(388, 310), MODE_TOP, kStyle, WINDOW_ID, parent);
}

// Returns 0 when both texts pass, otherwise the message id to show. The name is judged first, so a
// bad name hides a bad description: too long gives 4225, a disallowed word or name gives 862.
DWORD CCompanyCreateWindow::CheckFounding(const CString& name, const CString& description)
{
    if (!FitsCompanyText(name, 24, 72, 192, 16)) return 4225;
    if (!IsAllowedText(name.GetString()) || !IsAllowedName(name.GetString())) return 862;
    return CheckLongText(description);
}

void CCompanyCreateWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    // Starts from the texts of the last accepted OK, which live in the shared services and so
    // outlast this window. Without a store both fields start blank.
    const SCompanyFounding last = m_services.founding ? *m_services.founding : SCompanyFounding();
    if (!m_name.HasParentOrChild() && m_name.Create(RECT{20, 36, 228, 68}, 0x68, ID_NAME, this)) {
        m_name.SetText(last.name.GetString());
        m_name.ShowWindow(SHOW_NOACTIVATE);
    }
    if (!m_text.HasParentOrChild() && m_text.Create(RECT{20, 100, 372, 212}, 0x80068, ID_TEXT, this)) {
        m_text.SetText(last.description.GetString());
        m_text.ShowWindow(SHOW_NOACTIVATE);
    }
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        static const SLabelBoxEntry kCaptions[] = {{16, 16, 727, 0}, {16, 80, 741, 0}};
        AddLabelBoxes(*list, kCaptions, 2, 0, 2, 16);
        const DWORD gold = tavernhelp::PurseOf(m_services.core);
        // The same limit of 999999999 is used for the comparison and, further down, for the
        // question's parameter. The comparison is strict: with a cost of 5000, a purse of 4999
        // marks the cost row with kShort, while exactly 5000 leaves it white.
        const DWORD cost = ClampUInt64To999999999(ULONGLONG(m_llCost));
        const SGoldRow costRow{ClampInt64To999999999(m_llCost), FormatGameMessage(509), 0x40000000, 0, kWhite,
                               gold < cost ? kShort : kWhite};
        AddGoldRowRight(*list, costRow, 368, 244, 3);
        AddIconGoldRowRight(*list, SIconGoldRow{gold, 142, 0x80000000, 0, kWhite}, 368, 264, 3);
    }
    UpdateOK();
    if (m_name.HasParentOrChild()) m_name.SetFocus();
}

// Looks at the name's length alone. An empty description does not block OK, and the real limits
// are checked when OK is pressed.
void CCompanyCreateWindow::UpdateOK() { Enable(*this, ID_OK, m_name.HasParentOrChild() && m_name.GetLength() > 0); }

void CCompanyCreateWindow::Refuse(DWORD text) { RefuseIn(*this, m_error, ID_ERROR, text); }

int CCompanyCreateWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    // Cancelling is a submission with two empty strings. OK turns back an empty name before
    // asking, so a blank name here stands for giving up. The submission ends the command and with
    // it this window, so it comes last, after the sound.
    CommandSubmissions().SubmitCompanyCreate(CString(), CString());
    return 1;
}

void CCompanyCreateWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_OK: {
        if (code != 0 || !IsEnabled(*this, ID_OK)) return;
        const CString name(m_name.GetText().c_str());
        const CString text(m_text.GetText().c_str());
        if (name.IsEmpty()) return;
        if (const DWORD refused = CheckFounding(name, text)) {
            Refuse(refused);
            return;
        }
        // Stored once the texts have passed and before the question is asked, because the answer
        // reads them from here and not from the edit boxes. They stay stored even if the player
        // declines, so the next opening shows them again. Refused texts are not stored.
        if (m_services.founding) *m_services.founding = SCompanyFounding{name, text};
        if (m_question.HasParentOrChild()) return;
        // The limit also makes the cast fit: 999999999 is below the 2147483647 a 32-bit LONG can
        // hold.
        const CParamDigit cost{LONG(ClampUInt64To999999999(ULONGLONG(m_llCost)))};
        m_question.AskOver(ID_QUESTION, this, FormatGameMessage(4215, &cost));
        return;
    }
    case ID_QUESTION:
        if (code == 0) {
            if (m_question.HasParentOrChild()) m_question.Destroy();
            // A local copy, so the strings passed on belong to neither the window nor the shared
            // store while the window is being destroyed.
            const SCompanyFounding stored = m_services.founding ? *m_services.founding : SCompanyFounding();
            // Ending the command destroys this window: nothing after.
            CommandSubmissions().SubmitCompanyCreate(stored.name, stored.description);
        } else {
            // Declining closes just the question; the founding window stays open with its texts
            // for another try.
            m_question.CloseOver(this);
        }
        return;
    case ID_ERROR:
        if (code == 0) CloseBox(*this, m_error);
        return;
    case ID_NAME:
        if (code == CRyEditBox::CODE_CHANGED) UpdateOK();
        return;
    case ID_TEXT: return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

void CCompanyCreateWindow::OnTimer(DWORD /*ms*/)
{
    if (!IsActive()) return;
    // The top bit picks out the purse row, which OnCreate adds with 0x80000000. The cost row
    // carries 0x40000000, which gives 0 under this mask and so gets an empty help text.
    tavernhelp::HoverHelp(
        *this, [](DWORD id, DWORD) { return (id & 0x80000000u) ? CString(FormatGameMessage(424)) : CString(); });
}

// ---- Change -------------------------------------------------------------------------------------

CCompanyChangeWindow::CCompanyChangeWindow(const SCompanyWindowServices& services, const CCompanyDetailData& data)
    : m_services(services), m_nOpenFlag(LONG(static_cast<signed char>(data.GetValue(0)))), m_nCountA(data.GetValue(2)),
      m_nCountB(data.GetValue(1)), m_strName(data.GetText(0)), m_strDescription(data.GetText(1))
{}

CCompanyChangeWindow::~CCompanyChangeWindow() { EndFromDestructor(); }

BOOL CCompanyChangeWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(388, 302), MODE_TOP, kStyle, WINDOW_ID, parent);
}

// A missing check box reads as unchecked, so UpdateOK and Send work without it.
BOOL CCompanyChangeWindow::IsChecked()
{
    auto* box = dynamic_cast<CDxButton*>(GetDlgItem(ID_OPEN));
    return box && box->GetCheck() != 0;
}

void CCompanyChangeWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (!m_text.HasParentOrChild() && m_text.Create(RECT{20, 148, 372, 260}, 0x80068, ID_TEXT, this)) {
        m_text.SetText(m_strDescription.GetString());
        m_text.ShowWindow(SHOW_NOACTIVATE);
    }
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        static const SLabelBoxEntry kCaptions[] = {{16, 16, 727, 0}, {16, 72, 733, 0}, {16, 128, 741, 0}};
        AddLabelBoxes(*list, kCaptions, 3, 0, 1, 16);
        list->AddText(m_strName.GetString(), 24, 40, 2, kWhite, -1);
        // Message 4232 takes the record's value 2 first and value 1 second. The text is drawn
        // separately, 20 pixels to the right of the check box it belongs to.
        const CParamDigit a(m_nCountA);
        const CParamDigit b(m_nCountB);
        list->AddText(FormatGameMessage(4232, &a, &b), 44, 96, 2, kWhite, -1);
    }
    // The flag is inverted: 0 in the record means ticked, anything else unticked. Send turns it
    // round again, so both places must change together.
    if (auto* box = dynamic_cast<CDxButton*>(AddCheckBox(POINT{24, 96}, 0x10000, ID_OPEN, this)))
        box->SetCheck(m_nOpenFlag == 0 ? 1 : 0);
    // Read back from the control instead of worked out from the flag, so that a check box that
    // could not be created compares equal to itself and does not count as a change. UpdateOK needs
    // this value, so it must be set first.
    m_bCheckedAtStart = IsChecked();
    UpdateOK();
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->SetFocus();
}

void CCompanyChangeWindow::UpdateOK()
{
    // Compares with the starting state instead of noting that something was touched. Ticking the
    // box and unticking it again therefore disables OK, as does typing the old description back
    // in.
    const BOOL changed = IsChecked() != m_bCheckedAtStart ||
                         (m_text.HasParentOrChild() && CString(m_text.GetText().c_str()) != m_strDescription);
    Enable(*this, ID_OK, changed);
}

void CCompanyChangeWindow::Send()
{
    const CString text(m_text.GetText().c_str());
    // The description is checked even when just the check box has changed, since both go out in
    // the same request.
    if (const DWORD refused = CheckLongText(text)) {
        RefuseIn(*this, m_error, ID_ERROR, refused);
        return;
    }
    if (!m_services.socket) return;
    const DWORD target = CommandTargets().GetTarget().id;
    // A ticked box is sent as 0 and an unticked one as 1, matching how OnCreate reads the flag.
    const int serial = m_services.socket->SendCompanyChange(target, IsChecked() ? 0 : 1, text.GetString());
    // -1 means nothing was sent, so no answer will come. Returning before the window is disabled
    // leaves it usable for another try.
    if (serial == -1) return;
    BeginRequest(serial);
    EnableWindow(0);
}

BOOL CCompanyChangeWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    if (std::strcmp(answer.operation, "DeliverCompanyChange") != 0) return CCommandBaseWindow::OnWindowAnswer(answer);
    // An answer of this kind with another serial is late or belongs to an earlier request. It is
    // swallowed, so it can neither close the window nor enable it while the real request is still
    // pending.
    if (!IsRequestPending() || answer.serial != GetRequestSerial()) return TRUE;
    // The request is ended and the window enabled before the result is looked at, so neither the
    // error box nor closing finds a request still pending.
    EndRequest(1);
    EnableWindow(1);
    if (answer.result != 1) {
        // A refused change is not a success: the error box's OK closes.
        ShowError(FormatGameMessage(1139));
        return TRUE;
    }
    Close(0);
    return TRUE;
}

int CCompanyChangeWindow::Close(int withSound) { return CloseStaffWindow(withSound); }

void CCompanyChangeWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_OK:
        if (code == 0 && IsEnabled(*this, ID_OK)) Send();
        return;
    case ID_ERROR:
        if (code == 0) CloseBox(*this, m_error);
        return;
    case ID_OPEN:
    // Both controls lead here whatever their code, because UpdateOK compares the full state and
    // costs nothing when nothing has changed.
    case ID_TEXT: UpdateOK(); return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

void CCompanyChangeWindow::OnTimer(DWORD ms)
{
    // While an error or a refusal box is up, neither the wait on the request nor the base timer
    // runs.
    if (IsErrorShown() || m_error.HasParentOrChild()) return;
    WaitOnCompanyRequest(*this);
    CCommandBaseWindow::OnTimer(ms);
}

// ---- Applicants ---------------------------------------------------------------------------------

CCompanyApplyWindow::CCompanyApplyWindow(const SCompanyWindowServices& services) : m_services(services) {}

CCompanyApplyWindow::~CCompanyApplyWindow() { EndFromDestructor(); }

BOOL CCompanyApplyWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(706, 362), MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CCompanyApplyWindow::OnCreate()
{
    // No applicant is chosen at the start. The id 0 and the row -1 stand for none.
    m_dwSelected = 0;
    m_nSelected = -1;
    if (CCompanyApplyData* applicants = Applicants()) {
        // The applicant data is reset so that the timer's polling loads it anew, and the signal is
        // attached to learn of later changes. OnDestroy detaches the same signal; without that the
        // data would keep notifying a member of a window that is gone.
        applicants->Reset();
        applicants->AddSignal(m_signal);
    }
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 1);
    static const SButtonDef kTell[] = {{2027, ID_TELL, 16, 292, FALSE}};
    AddButtonsFromSet(kTell, 1, 6, 0, 0x100000);
    static const SCommandButtonPair kPermit[] = {{202, ID_ACCEPT}, {205, ID_REFUSE}};
    AddButtonRow(kPermit, 2, POINT{56, 292}, 0x100000);
    UpdateButtons();
}

void CCompanyApplyWindow::OnDestroy()
{
    if (CCompanyApplyData* applicants = Applicants()) applicants->RemoveSignal(m_signal);
    CCommandBaseWindow::OnDestroy();
}

// Looks the applicant up by id at every call, because row numbers shift when the list is rebuilt
// and an applicant may have been removed meanwhile. Callers must allow for null and should not
// keep the pointer across a removal.
const CCompanyApplyElement* CCompanyApplyWindow::Selected() const
{
    CCompanyApplyData* applicants = Applicants();
    return applicants && m_dwSelected ? applicants->FindElement(m_dwSelected) : nullptr;
}

void CCompanyApplyWindow::OnTimer(DWORD ms)
{
    CCompanyApplyData* applicants = Applicants();
    if (IsErrorShown() || !applicants) return;
    // Drives the window by the state of the data: 2 and 3 show the list, -1 and -2 show an error,
    // anything else counts as still loading. Once an error is shown, the check above stops further
    // polling.
    switch (applicants->Poll(ms)) {
    case 2:
    case 3:
        HideNetWait();
        // The list is created the first time data is ready, not in OnCreate, and again if a new
        // loading phase has destroyed it.
        if (!m_list.HasParentOrChild() && m_list.CreateEx(RECT{16, 40, 686, 284}, 0x10060, ID_LIST, this, 4, 2)) {
            m_list.ShowWindow(SHOW_NOACTIVATE);
            m_list.SetFocus();
        }
        // Redraws on a signalled change and not on every tick, since it rebuilds all the rows.
        if (m_signal.TakeChanged(1)) Redraw();
        break;
    case -2: ShowError(FormatGameMessage(1176)); break;
    case -1: ShowError(FormatGameMessage(1139)); break;
    default:
        ShowNetWait(16, 16);
        // While loading, the old rows and their captions are taken away so that nothing outdated
        // can be selected beside the wait sign.
        if (m_list.HasParentOrChild()) m_list.Destroy();
        if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->RemoveById(COMPANY_CAPTION, TRUE);
        break;
    }
    WaitOnCompanyRequest(*this);
    CCommandBaseWindow::OnTimer(ms);
}

void CCompanyApplyWindow::Redraw()
{
    CCompanyApplyData* applicants = Applicants();
    if (!applicants) return;
    m_list.Rebuild(applicants->GetElements());
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        // The rows added below share one id, so this single call clears the earlier set. Without
        // it the new numbers would be drawn over the old ones.
        list->RemoveById(COMPANY_CAPTION, TRUE);
        list->AddLabelBoxXYWH(16, 16, 670, 20, 2, 716, 16, COMPANY_CAPTION, kBlack);
        const CParamDigit count(LONG(applicants->GetMemberCount()));
        const CParamDigit capacity(LONG(applicants->GetMemberCapacity()));
        const CString members(FormatGameMessage(723, &count, &capacity));
        const SCaptionValueRow first{members.GetString(), nullptr, COMPANY_CAPTION, 0, kWhite, kWhite};
        AddCaptionValueRowRight(*list, first, 686, 304, 2);
        const CParamDigit waiting(LONG(applicants->GetElements().size()));
        const CString applications(FormatGameMessage(718, &waiting));
        const SCaptionValueRow second{applications.GetString(), nullptr, COMPANY_CAPTION, 0, kWhite, kWhite};
        // Placed to the left of the member row. If that row is 100 wide it spans 586 to 686, and
        // this one ends at 578, which leaves a gap of 8.
        AddCaptionValueRowRight(*list, second, 678 - GetCaptionValueRowWidth(first), 304, 2);
    }
    // The rows have just been rebuilt, so the selected id is taken from the list again before the
    // buttons are judged by it.
    m_dwSelected = m_list.SyncSelection(m_nSelected);
    UpdateButtons();
}

// Nothing can be done with an applicant whose details are not loaded yet. Telling also needs the
// online state 1, and accepting needs a free place: at 30 of 30 members Accept is off while Refuse
// stays available.
void CCompanyApplyWindow::UpdateButtons()
{
    const CCompanyApplyElement* s = Selected();
    CCompanyApplyData* applicants = Applicants();
    const BOOL named = s && s->IsInfoLoaded();
    Enable(*this, ID_TELL, named && s->onlineState == 1);
    Enable(*this, ID_ACCEPT, named && applicants && applicants->GetMemberCount() < applicants->GetMemberCapacity());
    Enable(*this, ID_REFUSE, named);
}

// The flag is 1 to accept and 0 to refuse. The request needs a character as the command's target,
// with an id other than 0, as well as a selected applicant; otherwise nothing is sent and the
// window stays enabled.
void CCompanyApplyWindow::SendPermit(BYTE flag)
{
    const CCompanyApplyElement* s = Selected();
    const SCommandTarget& target = CommandTargets().GetTarget();
    if (!s || !m_services.socket || target.kind != SCommandTarget::KIND_CHARACTER || !target.id) return;
    const int serial = m_services.socket->SendCompanyPermit(target.id, s->id, flag);
    if (serial == -1) return;
    BeginRequest(serial);
    EnableWindow(0);
}

BOOL CCompanyApplyWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    if (std::strcmp(answer.operation, "DeliverCompanyApply") != 0) return CCommandBaseWindow::OnWindowAnswer(answer);
    if (!IsRequestPending() || answer.serial != GetRequestSerial()) return TRUE;
    // The pointer form of any_cast gives null for another type, and so does the dynamic_cast
    // below. An empty or unexpected answer therefore leaves permit null, and the steps that need
    // it are skipped.
    const auto* reply = answer.records.empty() ? nullptr : std::any_cast<const CResultNotifyObj*>(&answer.records[0]);
    const auto* permit = reply ? dynamic_cast<const CCompanyPermitNotifyObj*>(*reply) : nullptr;
    CCompanyApplyData* applicants = Applicants();
    // The applicant named in the reply is removed before the result is checked, so it leaves the
    // shared data even when the answer is a failure and the window closes.
    if (permit && applicants) applicants->RemoveApplicant(DWORD(permit->GetValue()));
    if (answer.result != 1) {
        Close(0);
        return TRUE;
    }
    // The member count is raised locally, without loading the list again, and before Redraw so
    // that the caption and the buttons use it. Accepting someone at 29 of 30 gives 30 of 30, and
    // Accept goes off at once.
    if (permit && permit->GetFlag() == 1 && applicants) applicants->CountAcceptedMember();
    Redraw();
    EndRequest(1);
    EnableWindow(1);
    return TRUE;
}

int CCompanyApplyWindow::Close(int withSound) { return CloseStaffWindow(withSound); }

void CCompanyApplyWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_LIST:
        if (code == CListBaseChild::CODE_SELECT) {
            // The row and the id are kept side by side: the row for restoring the selection after
            // a rebuild, the id for finding the applicant. A row without an element gives id 0,
            // which turns the buttons off.
            m_nSelected = m_list.GetCurSel();
            const CCompanyApplyElement* e = m_list.ElementAt(m_nSelected);
            m_dwSelected = e ? e->id : 0;
            UpdateButtons();
        }
        return;
    case ID_TELL:
        if (code == 0 && Applicants()) Applicants()->ChatTo(m_dwSelected);
        return;
    case ID_ACCEPT:
        if (code == 0 && IsEnabled(*this, ID_ACCEPT)) SendPermit(1);
        return;
    case ID_REFUSE:
        if (code == 0 && IsEnabled(*this, ID_REFUSE)) SendPermit(0);
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// ---- Notice -------------------------------------------------------------------------------------

CCompanyNoticeWindow::~CCompanyNoticeWindow() { EndFromDestructor(); }

BOOL CCompanyNoticeWindow::CreateAt(const CString& notice, CDxWindow* parent)
{
    // Set before the window is created, because OnCreate fills the edit box from it and UpdateOK
    // compares against it.
    m_initial = notice;
    return CDxWindow::Create(CenteredCommandWindowRect(492, 170), MODE_TOP, 0x10010, WINDOW_ID, parent);
}

void CCompanyNoticeWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        static const SLabelBoxEntry kCaption[] = {{16, 16, 735, 0}};
        AddLabelBoxes(*list, kCaption, 1, 456, 1, 16);
    }
    if (!m_edit.HasParentOrChild() && m_edit.Create(RECT{12, 36, 476, 128}, 0x80068, ID_EDIT, this)) {
        m_edit.SetText(m_initial.GetString());
        m_edit.ShowWindow(SHOW_NOACTIVATE);
        m_edit.SetFocus();
    }
    UpdateOK();
}

// An unchanged notice cannot be sent. Emptying a notice that had text counts as a change.
void CCompanyNoticeWindow::UpdateOK() { Enable(*this, ID_OK, m_edit.HasParentOrChild() && GetText() != m_initial); }

void CCompanyNoticeWindow::Validate()
{
    if (const DWORD refused = CheckLongText(GetText())) {
        RefuseIn(*this, m_error, ID_ERROR, refused);
        return;
    }
    // Code 0 tells the care desk to fetch the text with GetText and send it. This window must stay
    // alive for that and remains disabled until the desk closes it, replaces it or calls
    // RefuseSend.
    PostToOwner(*this, 0);
    EnableWindow(0);
}

// Called by the care desk when the send did not go out. The edit box keeps its text, so the player
// can press OK again after closing the error.
void CCompanyNoticeWindow::RefuseSend() { RefuseIn(*this, m_error, ID_ERROR, kMsgSendFailed); }

int CCompanyNoticeWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    // Code 1 asks the care desk to close the editor. Unlike the other windows here, this one does
    // not end the command, because the desk behind it goes on.
    PostToOwner(*this, 1);
    return 1;
}

void CCompanyNoticeWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_EDIT:
        if (code == CRyEditBox::CODE_CHANGED) UpdateOK();
        return;
    case ID_OK:
        if (code == 0 && IsEnabled(*this, ID_OK)) Validate();
        return;
    case ID_ERROR:
        if (code == 0) CloseBox(*this, m_error);
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// ---- Care desk ----------------------------------------------------------------------------------

SCompanyCare MakeCompanyCare(const CCompanyDetailData& data)
{
    // What a numbered slot means depends on the window the record is for. Here text 0 is the
    // company name and text 1 the description, while CCompanyWindow gets a comment from text 0 and
    // the name from text 1. Indexes cannot be carried over from one reader to another.
    SCompanyCare care;
    care.homeField = data.GetValue(1);
    care.ownRank = data.GetValue(2);
    care.memberLimit = data.GetValue(3);
    care.memberCount = data.GetValue(4);
    care.applicationCount = data.GetValue(5);
    care.displayValue = data.GetValue(6);
    care.tipValue1 = data.GetValue(7);
    care.tipValue2 = data.GetValue(8);
    care.companyName = data.GetText(0);
    care.description = data.GetText(1);
    care.notice = data.GetText(2);
    care.leader = data.GetText(3);
    // There is room for two names. A missing one leaves its entry empty, and DrawData passes over
    // it.
    for (int i = 0; i < 2; ++i)
        if (const CString* name = data.GetIndexedText(i)) care.subLeaders[i] = *name;
    return care;
}

CCompanyCareWindow::CCompanyCareWindow(const SCompanyWindowServices& services, const SCompanyCare& care)
    : m_services(services), m_care(care)
{}

CCompanyCareWindow::~CCompanyCareWindow() { EndFromDestructor(); }

BOOL CCompanyCareWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(664, 394), MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CCompanyCareWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 1);
    static const SButtonDef kDesk[] = {
        {211, ID_STAFF, 524, 140, FALSE},           {214, ID_APPLICANTS, 524, 168, FALSE},
        {217, ID_LAYOFF, 524, 196, FALSE},          {220, ID_LEADER, 524, 224, FALSE},
        {3004, ID_NOTICE_COMMAND, 524, 252, FALSE}, {235, ID_LEAVE, 524, 280, FALSE},
    };
    AddButtons(kDesk, 6, 0x100000);
    if (!m_description.HasParentOrChild() &&
        m_description.Create(RECT{296, 140, 480, 224}, 0x20, ID_DESCRIPTION, this)) {
        m_description.SetText(m_care.description.GetString());
        m_description.ShowWindow(SHOW_NOACTIVATE);
    }
    if (!m_notice.HasParentOrChild() && m_notice.Create(RECT{24, 264, 480, 348}, 0x20, ID_NOTICE, this)) {
        m_notice.SetText(m_care.notice.GetString());
        m_notice.ShowWindow(SHOW_NOACTIVATE);
    }
    DrawData();
    UpdateButtons();
}

// Adds to the draw list and removes nothing, so it is called once, from OnCreate. A second call
// would draw everything twice; a changed notice goes straight into its own text box instead.
void CCompanyCareWindow::DrawData()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    static const SLabelBoxEntry kCaptions[] = {
        {16, 116, 711, 0}, {288, 116, 741, 0}, {516, 116, 715, 0}, {16, 240, 735, 0}};
    AddLabelBoxes(*list, kCaptions, 4, 0, 2, 16);
    list->AddVerticalLine(284, 16, 4, 64, 2, kWhite);
    list->AddVerticalLine(496, 116, 4, 232, 2, kWhite);
    list->AddHorizontalLine(16, 96, 628, 4, 2, kWhite);
    list->AddText(m_care.companyName.GetString(), 16, 16, 2, kWhite, -1);
    // Stays null without a home field, without a map or when the map does not know the field. The
    // mark and the field name are then left out, and the rows below get no hover help.
    const CRyField* home =
        m_care.homeField && m_services.map ? m_services.map->FindField(int(m_care.homeField)) : nullptr;
    const BOOL classTwo = home && home->GetKindClass() == 2;
    if (home) {
        if (CSprite* mark = list->AddSprite(classTwo ? 148 : 235, 24, 38, 2, kWhite)) {
            mark->SetId(ID_HELP);
            // The user value selects the hover text in OnTimer: 1 gives message 712 and 2 gives
            // 713.
            mark->SetUserValue(classTwo ? 2 : 1);
        }
        list->AddText(home->name.GetString(), 44, 38, 2, kWhite, -1);
    }
    AddMessageRow(*list, 731, 304, 16, 0, 0, CParamString(m_care.leader.GetString()));
    int y = 38;
    for (const CString& sub : m_care.subLeaders) {
        if (sub.IsEmpty()) continue;
        AddMessageRow(*list, 732, 304, y, 0, 0, CParamString(sub.GetString()));
        // Moves on only after a name has been drawn, so there is no gap: two names stand at 38 and
        // 60, and if the first is empty the second takes 38.
        y += 22;
    }
    // Just a home of class 2 gives these two rows the help id. With id 0 the test in OnTimer fails
    // and no tip appears. Their user values 3 and 4 choose between tipValue1 and tipValue2.
    const DWORD tipId = classTwo ? DWORD(ID_HELP) : 0;
    AddMessageRow(*list, 723, 24, 140, tipId, 3, CParamDigit(m_care.memberCount), CParamDigit(m_care.memberLimit));
    AddMessageRow(*list, 726, 24, 164, tipId, 4, CParamDigit(m_care.displayValue));
    AddMessageRow(*list, 718, 24, 188, 0, 0, CParamDigit(m_care.applicationCount));
}

// Rank 1 is the leader, and rank 2 shares the staff, applicants and notice commands. A leader with
// other members may lay off or hand over but not leave; alone, with a member count of 1, it is the
// other way round. Any other rank can just leave.
void CCompanyCareWindow::UpdateButtons()
{
    const BOOL officer = m_care.ownRank == 1 || m_care.ownRank == 2;
    const BOOL leaderWithMembers = m_care.ownRank == 1 && m_care.memberCount > 1;
    Enable(*this, ID_STAFF, officer);
    Enable(*this, ID_APPLICANTS, officer && m_care.applicationCount > 0);
    Enable(*this, ID_LAYOFF, leaderWithMembers);
    Enable(*this, ID_LEADER, leaderWithMembers);
    Enable(*this, ID_NOTICE_COMMAND, officer);
    Enable(*this, ID_LEAVE, !leaderWithMembers);
}

void CCompanyCareWindow::OnTimer(DWORD ms)
{
    if (IsActive())
        tavernhelp::HoverHelp(*this, [this](DWORD id, DWORD user) {
            if (!(id & ID_HELP)) return CString();
            if (user == 1) return CString(FormatGameMessage(712));
            if (user == 2) return CString(FormatGameMessage(713));
            // Used for the user values 3 and 4; for anything else the line below returns an empty
            // text.
            const CParamDigit value(user == 3 ? m_care.tipValue1 : m_care.tipValue2);
            return user == 3 || user == 4 ? CString(FormatGameMessage(629, &value)) : CString();
        });
    if (IsErrorShown()) return;
    WaitOnCompanyRequest(*this);
    CCommandBaseWindow::OnTimer(ms);
}

// Asks the server for one of the desk's commands on the current target. The desk is disabled until
// the answer comes, which either opens the notice editor or closes the desk in OnRequestAnswer.
void CCompanyCareWindow::SendCommand(int code)
{
    if (!m_services.socket) return;
    const SCommandTarget& target = CommandTargets().GetTarget();
    const int serial = m_services.socket->SendUIQuery(code, target.kind, target.id, CUIFields());
    if (serial == -1) return;
    BeginRequest(serial);
    EnableWindow(0);
}

void CCompanyCareWindow::AskLeave()
{
    const CParamString name(m_care.companyName.GetString());
    // The wording depends on whether the company has a home field. Rank 1 overrides both choices,
    // and since UpdateButtons blocks leaving while others remain, that is a leader who is the last
    // member.
    DWORD text = m_care.homeField == 0 ? 4213 : 4214;
    if (m_care.ownRank == 1) text = 4220;
    m_question.AskOver(ID_QUESTION, this, FormatGameMessage(text, &name));
}

void CCompanyCareWindow::SendNotice(const CString& text)
{
    // A missing socket is treated like a failed send, so both end in the editor's error box.
    const int serial = m_services.socket
                           ? m_services.socket->SendCompanyNotice(CommandTargets().GetTarget().id, text.GetString())
                           : -1;
    if (serial != -1) {
        // The request belongs to the desk, not to the editor. The desk needs no disabling here, as
        // OpenNoticeEditor has already done that.
        BeginRequest(serial);
        return;
    }
    // Nothing went out: the editor, disabled for the send, comes back with
    // its text and the failure; the desk stays behind it until it closes.
    m_noticeWindow.RefuseSend();
}

void CCompanyCareWindow::OnNoticeAnswer(int result, int serial, const CString& text, BOOL openEditor)
{
    // Takes the answer to both notice steps: the text that opens the editor and the outcome of
    // sending a new one. An answer with a foreign serial changes nothing.
    if (!IsRequestPending() || serial != GetRequestSerial()) return;
    EndRequest(1);
    EnableWindow(1);
    SetActiveWindow();
    if (result == 1) {
        // The copy is kept as well as shown, because OpenNoticeEditor hands it to the editor as
        // its starting text. On any other result the last known notice stays in both places.
        m_care.notice = text;
        if (m_notice.HasParentOrChild()) m_notice.SetText(text.GetString());
    }
    // Runs after the desk has been enabled above, because opening the editor disables it again. In
    // the other order the desk would be usable behind the open editor.
    if (openEditor)
        OpenNoticeEditor();
    else
        CloseNoticeEditor();
}

void CCompanyCareWindow::OpenNoticeEditor()
{
    // An editor left from an earlier answer is destroyed first, so the new one starts from the
    // current notice.
    if (m_noticeWindow.HasParentOrChild()) m_noticeWindow.Destroy();
    // If the editor cannot be created, the desk is left enabled; disabling it would lock the
    // player out with no window to return from.
    if (!m_noticeWindow.CreateAt(m_care.notice, this)) return;
    m_noticeWindow.ShowWindow(SHOW_ACTIVATE);
    EnableWindow(0);
}

void CCompanyCareWindow::CloseNoticeEditor()
{
    // Does nothing without an open editor, so it can follow both a cancel and an answer to a send.
    if (!m_noticeWindow.HasParentOrChild()) return;
    m_noticeWindow.Destroy();
    EnableWindow(1);
    SetActiveWindow();
}

// Returns 1 when the answer was the desk's own and 0 otherwise, which OnWindowAnswer passes on as
// TRUE or FALSE.
int CCompanyCareWindow::OnRequestAnswer(int /*result*/, int serial)
{
    if (!IsRequestPending() || serial != GetRequestSerial()) return 0;
    EndRequest(1);
    EnableWindow(1);
    // The window the answer opens keeps the desk's target.
    ICommandTargets* controller = &CommandTargets();
    // Copied by value before Close, which ends the command, and set again afterwards. Close may
    // destroy this window, so from there on just the locals are used.
    const SCommandTarget target = controller->GetTarget();
    Close(0);
    controller->SetTarget(target);
    return 1;
}

BOOL CCompanyCareWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    if (std::strcmp(answer.operation, "DeliverCompanyCareText") == 0) {
        // Answers with no record, or one of another type, are read as an empty text.
        const auto* text = answer.records.empty() ? nullptr : std::any_cast<CString>(&answer.records[0]);
        OnNoticeAnswer(answer.result, answer.serial, text ? *text : CString(), TRUE);
        return TRUE;
    }
    if (std::strcmp(answer.operation, "DeliverCompanyCareNotify") == 0) {
        const auto* reply =
            answer.records.empty() ? nullptr : std::any_cast<const CResultNotifyObj*>(&answer.records[0]);
        const auto* notice = reply ? dynamic_cast<const CCompanyDetailNotifyObj*>(*reply) : nullptr;
        OnNoticeAnswer(answer.result, answer.serial, notice ? notice->GetText() : CString(), FALSE);
        return TRUE;
    }
    // Any other operation is taken as the answer to SendCommand and judged by its serial alone. It
    // is not handed to the base class, unlike in the change and applicant windows.
    return OnRequestAnswer(answer.result, answer.serial) ? TRUE : FALSE;
}

int CCompanyCareWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    // Ending the command destroys this window, so this must remain the last step that touches it.
    CommandRun().EndCommand();
    return 1;
}

void CCompanyCareWindow::OnCommand(int id, int code, int value)
{
    // Pairs the desk's buttons with the command codes sent to the server. Code 51, leaving, is not
    // in the table because it asks first and goes through CommandSubmissions.
    static constexpr struct {
        int control;
        int code;
    } kCommands[] = {{ID_STAFF, 47}, {ID_APPLICANTS, 48}, {ID_LAYOFF, 49}, {ID_LEADER, 50}, {ID_NOTICE_COMMAND, 52}};
    for (const auto& c : kCommands)
        if (id == c.control) {
            if (code == 0 && IsEnabled(*this, id)) SendCommand(c.code);
            return;
        }
    switch (id) {
    case ID_LEAVE:
        if (code == 0 && IsEnabled(*this, ID_LEAVE)) AskLeave();
        return;
    case ID_QUESTION:
        // Closed for either answer, and before the submission, since the question is a member of
        // the window that the submission destroys.
        m_question.CloseOver(this);
        // Leaving ends the command, which destroys this window: nothing after.
        if (code == 0) CommandSubmissions().SubmitCompanyCare(51);
        return;
    case CCompanyNoticeWindow::WINDOW_ID:
        // The codes come from the editor: 0 when its text has passed the check, 1 when it wants to
        // close. The editor might already be gone, so it is checked before its text is read.
        if (code == 0 && m_noticeWindow.HasParentOrChild()) SendNotice(m_noticeWindow.GetText());
        if (code == 1) CloseNoticeEditor();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// ---- Registration -------------------------------------------------------------------------------

namespace {

// Takes over the window. If it could not be created, the object is destroyed here on return and
// the factory gets null.
std::unique_ptr<ICommandWindow> TopLevel(std::unique_ptr<CCommandBaseWindow> window, BOOL created)
{
    if (!created) return nullptr;
    return window;
}

template <class Window, class... Args>
std::unique_ptr<ICommandWindow> MakeTopLevel(Args&&... args)
{
    auto window = std::make_unique<Window>(std::forward<Args>(args)...);
    // Kept in a local instead of being written into the call below. The order in which arguments
    // are evaluated is not fixed, so the pointer could already have been moved away before Create
    // was called on it.
    const BOOL created = window->Create(CDxWindowManager::GetInstance().GetRootWindow());
    return TopLevel(std::move(window), created);
}

// The opener's first value: 1 from the own menu.
BOOL FromMenu(const SCommandWindowInit& init) { return !init.values.empty() && init.values[0] == 1; }

}  // namespace

void RegisterCompanyWindows(CCommandWindowFactory& factory, SCompanyWindowServices services)
{
    // Both changes to the services must come before the first Register, because the creators below
    // capture their own copies.
    services.factory = &factory;
    // The copies share this one object, so a text stored by one founding window is found by the
    // next.
    if (!services.founding) services.founding = std::make_shared<SCompanyFounding>();
    factory.Register("CCompanyWindow", [services](const SCommandWindowInit& init) {
        SCompanyWindowState state;
        // A record of another type leaves the state at its defaults, and the window opens all the
        // same.
        if (const auto* data = std::any_cast<CCompanyDetailData>(&init.record)) {
            state.comment = data->GetText(0);
            state.companyId = data->GetValue(1);
            state.state = data->GetValue(2);
            state.companyName = data->GetText(1);
        }
        return MakeTopLevel<CCompanyWindow>(services, state);
    });
    factory.Register("CCompanyMemberWindow", [services](const SCommandWindowInit& init) {
        return MakeTopLevel<CCompanyMemberWindow>(services, FromMenu(init));
    });
    factory.Register("CCompanyLayoffWindow",
                     [services](const SCommandWindowInit&) { return MakeTopLevel<CCompanyLayoffWindow>(services); });
    factory.Register("CCompanyLeaderWindow",
                     [services](const SCommandWindowInit&) { return MakeTopLevel<CCompanyLeaderWindow>(services); });
    factory.Register("CCompanyCreateWindow", [services](const SCommandWindowInit& init) {
        // The type must match exactly: a cost stored as a plain int would not be found and would
        // count as 0.
        const auto* cost = std::any_cast<LONGLONG>(&init.record);
        return MakeTopLevel<CCompanyCreateWindow>(services, cost ? *cost : 0);
    });
    factory.Register("CCompanyChangeWindow", [services](const SCommandWindowInit& init) {
        const auto* data = std::any_cast<CCompanyDetailData>(&init.record);
        return MakeTopLevel<CCompanyChangeWindow>(services, data ? *data : CCompanyDetailData());
    });
    factory.Register("CCompanyApplyWindow",
                     [services](const SCommandWindowInit&) { return MakeTopLevel<CCompanyApplyWindow>(services); });
    factory.Register("CCompanyCareWindow",
                     [services](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
                         const auto* data = std::any_cast<CCompanyDetailData>(&init.record);
                         // The desk does not open without its record, whereas the change window
                         // falls back to an empty one. The null beside the window pointer is also
                         // why this creator spells out its return type.
                         if (!data) return nullptr;
                         return MakeTopLevel<CCompanyCareWindow>(services, MakeCompanyCare(*data));
                     });
}
