/*
 * Carries a player's call or report to the game masters through a chain of windows, each one a
 * command of its own. The call window offers six options; the report window sends its text
 * directly, after a question, or by way of the environment window, which adds collected system
 * information. A successful reply leads to the reception window, while a failure leaves the sender
 * open under an error box. Moving on ends the current command first and so deletes the window,
 * which is why whatever the next one needs is put in locals beforehand.
 */
#include "windows/social/gmwindows.h"

#include <algorithm>
#include <any>
#include <cstring>
#include <memory>

#include "data/formatmsg.h"
#include "draw2d/rydrawlink.h"
#include "game/commands/commandopeners.h"
#include "game/commands/commandrun.h"
#include "net/protocol/rysocket.h"
#include "settings/sound/soundsystem.h"
#include "ui/itemparts.h"
#include "ui/windowmanager.h"
#include "windows/common/confirmbox.h"
#include "windows/common/windowregistration.h"

IMPLEMENT_DYNAMIC(CGMCallWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CGMReportWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CGMEnvironmentWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CGMReceptionWindow, CCommandBaseWindow)

namespace {

constexpr DWORD kStyle = 0x10;
constexpr int kOptionCount = 6;
// The option texts are consecutive messages, so an option's number is its offset: option 0 is
// 30065 and option 5 is 30070. Reordering the options means reordering these messages and the
// cases of RunOption together.
constexpr DWORD kFirstOption = 30065;
constexpr D3DCOLOR kBlack = 0xFF000000;

// The report kinds of 60/1.
constexpr LONG kSendSystem = 3;
constexpr LONG kSendChat = 2;
constexpr LONG kSendBug = 4;
constexpr LONG kSendOther = 5;

CString Message(DWORD id) { return CString(FormatGameMessage(id)); }

CString WaitingText(LONG number)
{
    // Zero has a message of its own; any other number is set into message 3333.
    if (number == 0) return Message(3339);
    const CParamDigit digit(number);
    return CString(FormatGameMessage(3333, &digit));
}

// The openers of the next window; each begins a command of its own.
int OpenReport(ICommandOpeners* controller, int kind, const CString& text)
{
    // Kinds 0 to 2 have their own opener and every other value falls to the last one, so kind 3
    // needs no case.
    switch (kind) {
    case 0: return controller->OpenGMReportWindow(text);
    case 1: return controller->OpenGMReportWindow1(text);
    case 2: return controller->OpenGMReportWindow2(text);
    default: return controller->OpenGMReportWindow3(text);
    }
}

int OpenReception(ICommandOpeners* controller, int kind, const CString& text)
{
    // Only 0 opens the first form; any other kind opens the second.
    return kind == 0 ? controller->OpenGMReceptionWindow(text) : controller->OpenGMReceptionWindow1(text);
}

void AddLabel(CRyBaseWindow& window, LONG x, LONG y, DWORD message, int width)
{
    CRyDrawLink* list = window.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    if (!list) return;
    const SLabelBoxEntry entry{x, y, message, 0};
    AddLabelBoxes(*list, &entry, 1, width, 1, 16);
}

// The sending box or the collecting box over the window, which takes no
// input meanwhile.
void ShowBox(CMessageWindow& box, int id, CDxWindow* window, DWORD message)
{
    // A box that is already up is left as it is, with its old message, but the window is disabled
    // in either case. Each ShowBox needs a DropBox later, or the window stays without input.
    if (!box.HasParentOrChild()) box.Create(id, window, Message(message).GetString());
    window->EnableWindow(0);
}

// Works whether or not the box is up, and enables the window in both cases. A caller that puts up
// another box afterwards must disable the window again.
void DropBox(CMessageWindow& box, CDxWindow* window)
{
    if (box.HasParentOrChild()) box.Destroy();
    window->EnableWindow(1);
}

// The reply to a sent report: success opens the reception window with the
// reception's text (message 3328 when it is empty); failure shows 3323.
// FALSE when the window stays.
BOOL FinishSend(int success, CMessageWindow& sending, CConfirmWindow& error, int errorId, CDxWindow* window,
                IGmWindowHost* host)
{
    // This comes first on both paths: it enables the window, and the failure branch then disables
    // it again for the error box. In the other order the window would take input beneath that box.
    DropBox(sending, window);
    if (!success) {
        if (!error.HasParentOrChild()) {
            error.Create(errorId, window, Message(3323).GetString(), 1);
            window->EnableWindow(0);
        }
        return FALSE;
    }
    // The text is fetched into a local while the window still exists. Without a host it stays
    // empty and so becomes message 3328.
    CString text = host ? host->GetGmReceptionText() : CString();
    if (text.IsEmpty()) text = Message(3328);
    // Ending the command deletes the window: nothing of it after this.
    CommandRun().CancelCommand();
    OpenReception(&CommandOpeners(), 0, text);
    return TRUE;
}

// Sends 60/1; the kind joins the unanswered ones. FALSE when nothing went.
BOOL SendReport(const SGmWindowServices& services, LONG kind, const CString& text, const CString& second)
{
    if (!services.socket) return FALSE;
    // Both 0 and -1 count as not sent. In that case no kind is recorded with the host and the
    // caller has to finish the attempt itself, because it returns FALSE.
    const int sent = services.socket->SendGMReport(kind, text.GetString(), second.GetString());
    if (sent == 0 || sent == -1) return FALSE;
    if (services.host) services.host->AddGmCallKind(int(kind));
    return TRUE;
}

// The flag of a delivered reply to 60/1 (1 success, 0 failure); -1 for
// another answer.
int ReportSentFlag(const SCommandWindowAnswer& answer)
{
    // The operation's name is compared first, and an answer without values is treated as foreign
    // too, so values[0] is read only when it exists. Any nonzero first value counts as success.
    if (std::strcmp(answer.operation, "DeliverGMValue") != 0 || answer.values.empty()) return -1;
    return answer.values[0] ? 1 : 0;
}

}  // namespace

// Ends every line with a line break, the last one included: "A" and "B" become "A\r\nB\r\n". No
// lines give an empty text.
CString JoinSystemInfoLines(const std::vector<CString>& lines)
{
    CString text;
    for (const CString& line : lines) {
        text += line;
        text += u"\r\n";
    }
    return text;
}

// ---- Call window ----------------------------------------------------------------------------------

CGMCallListItem::CGMCallListItem(int option, BOOL enabled) : m_bEnabled(enabled ? 1 : 0)
{
    static constexpr SPartDef kParts[] = {{0, 0, 0}};
    SetPrims(kParts, 1);
    // The option number travels as the row's user value. BuildParts finds the text by it and
    // OnCommand passes it to RunOption.
    SetUserData(DWORD(option));
    SetDisabled(!enabled);
}

void CGMCallListItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // When Place returns nonzero nothing is rebuilt; otherwise the old parts are cleared before
    // the text is added anew.
    if (Place(rect, list)) return;
    ClearPrims();
    POINT at{};
    GetPrimPos(&at, 0);
    const D3DCOLOR colour = m_bEnabled ? CGMCallWindow::kWhite : CGMCallWindow::kGrey;
    GetPrim(0).primitive = list->AddTextAt(FormatGameMessage(kFirstOption + GetUserData()), at, 12, colour, -1);
}

CGMCallWindow::CGMCallWindow(const SGmWindowServices& services) : m_services(services)
{
    // The widest text decides the width. With a label of 180, a longest option of 210 and a
    // waiting text of 190 the candidates are 212, 226 and 206, so m_nWidth is 226 and Create makes
    // the window 262 wide. The waiting text is measured with the number known now; Refresh does
    // not measure again when the number changes.
    int width = MeasureTextWidth(Message(3332).GetString()) + 32;
    for (int i = 0; i < kOptionCount; ++i)
        width = std::max(width, MeasureTextWidth(Message(kFirstOption + DWORD(i)).GetString()) + 16);
    const LONG number = m_services.host ? m_services.host->GetGmCallNumber() : 0;
    width = std::max(width, MeasureTextWidth(WaitingText(number).GetString()) + 16);
    m_nWidth = width;
}

CGMCallWindow::~CGMCallWindow() { EndFromDestructor(); }

BOOL CGMCallWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(m_nWidth + 36, 282), MODE_TOP, kStyle, WINDOW_ID, parent);
}

// False without a host. Code that has seen this return true may therefore use the host without
// testing it, as Refresh does.
BOOL CGMCallWindow::IsWaiting() const { return m_services.host && m_services.host->IsGmCallWaiting(); }

void CGMCallWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    AddLabel(*this, 16, 16, 3332, m_nWidth);
    if (!m_list.HasParentOrChild() && m_list.Create(RECT{16, 40, m_nWidth + 16, 192}, 0x10060, ID_LIST, this)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        m_list.SetFocus();
    }
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    // Refresh fills the list, so it has to run before the first row can be selected. It also calls
    // UpdateOk, but before that selection is made, hence the second call below.
    Refresh();
    m_list.SetCurSel(0);
    UpdateOk();
}

void CGMCallWindow::Refresh()
{
    const BOOL waiting = IsWaiting();
    // The selection is kept by index because the rows are thrown away and made again. If the last
    // option was selected and the call has ended, its row comes back selected but disabled, and
    // UpdateOk then disables the OK button.
    const int selection = m_list.GetCurSel();
    m_list.RemoveAllItems();
    for (int i = 0; i < kOptionCount; ++i) m_list.AddItem(new CGMCallListItem(i, i != 5 || waiting), m_nWidth - 16);
    if (selection >= 0) m_list.SetCurSel(selection);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        // The old status text is removed by its id first; otherwise each refresh would draw
        // another one over it. The new text gets the same id so that the next refresh can find it.
        list->RemoveById(ID_STATUS, TRUE);
        if (waiting) {
            const LONG number = m_services.host->GetGmCallNumber();
            if (CDrawPrimitive* status = list->AddText(WaitingText(number).GetString(), 24, 200, 3, kWhite, -1))
                status->SetId(ID_STATUS);
        }
    }
    UpdateOk();
}

void CGMCallWindow::UpdateOk()
{
    if (CDxWindow* ok = GetDlgItem(ID_OK)) {
        const CSelectListItem* row = m_list.GetSelectedItem();
        ok->EnableWindow(row && !row->IsDisabled() ? 1 : 0);
    }
}

BOOL CGMCallWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    // The call's state or waiting number changed.
    if (std::strcmp(answer.operation, "DeliverGMCall") == 0 || std::strcmp(answer.operation, "NotifyGmCallWindow") == 0)
        Refresh();
    // Returns TRUE for every answer, whether or not it caused a refresh.
    return TRUE;
}

// Shows one question at a time; a second request is ignored while one is up. The id given here is
// the one under which the reply arrives in OnCommand, so it decides what a yes will do.
void CGMCallWindow::Ask(int id, DWORD message)
{
    if (m_question.HasParentOrChild()) return;
    m_question.AskOver(id, this, Message(message).GetString());
    EnableWindow(0);
}

// Options and report kinds do not share their numbers: options 0 and 1 are kinds 0 and 1, but
// options 3 and 4 are kinds 2 and 3, since option 2 opens a reception window instead. While a call
// is waiting, options 3 and 4 ask first and go on from OnCommand. Option 5 does nothing unless a
// call is waiting.
void CGMCallWindow::RunOption(int option)
{
    const BOOL waiting = IsWaiting();
    ICommandOpeners* controller = &CommandOpeners();
    switch (option) {
    case 0:
    case 1:
        CommandRun().CancelCommand();
        OpenReport(controller, option, CString());
        return;
    case 2: {
        const CString text = Message(3329);
        CommandRun().CancelCommand();
        OpenReception(controller, 1, text);
        return;
    }
    case 3:
    case 4:
        if (waiting) {
            Ask(option == 3 ? ID_ASK_CHAT : ID_ASK_BUG, 3315);
            return;
        }
        CommandRun().CancelCommand();
        OpenReport(controller, option == 3 ? 2 : 3, CString());
        return;
    case 5:
        if (waiting) Ask(ID_ASK_CANCEL, 3316);
        return;
    default: return;
    }
}

void CGMCallWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_LIST:
        if (code == CListBaseChild::CODE_DOUBLE_CLICK) {
            if (CSelectListItem* row = m_list.GetSelectedItem()) {
                // RunOption may delete this window, so no member may be used between here and the
                // return.
                if (!row->IsDisabled()) RunOption(int(row->GetUserData()));
            }
        } else if (code == CListBaseChild::CODE_SELECT) {
            UpdateOk();
        }
        return;
    case ID_OK:
        if (code == 0)
            if (CSelectListItem* row = m_list.GetSelectedItem(); row && !row->IsDisabled())
                RunOption(int(row->GetUserData()));
        return;
    case ID_ASK_CHAT:
    case ID_ASK_BUG:
    case ID_ASK_CANCEL:
        if (code == 0) {
            // Withdraw the waiting call, then go on with the chosen report.
            if (m_services.socket) m_services.socket->SendGMCallCommand();
            ICommandOpeners* controller = &CommandOpeners();
            // The question is not closed first, because it goes with the window. The id is a
            // parameter and can still be read afterwards; ID_ASK_CANCEL matches neither test
            // below, so that reply only withdraws the call.
            CommandRun().CancelCommand();
            if (id == ID_ASK_CHAT) OpenReport(controller, 2, CString());
            if (id == ID_ASK_BUG) OpenReport(controller, 3, CString());
        } else if (code == 1) {
            // On a no the window stays, so what Ask did is undone: the question is closed and the
            // window enabled and activated again.
            m_question.CloseOver(this);
            EnableWindow(1);
            SetActiveWindow();
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

int CGMCallWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

// ---- Report window --------------------------------------------------------------------------------

CGMReportWindow::CGMReportWindow(const SGmWindowServices& services, int kind, const CString& text)
    : m_services(services), m_nKind(std::clamp(kind, 0, 3)), m_strText(text)
{}

CGMReportWindow::~CGMReportWindow() { EndFromDestructor(); }

BOOL CGMReportWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(444, 290), MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CGMReportWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    // The constructor clamps the kind to 0 to 3, so the label is one of messages 3334 to 3337.
    AddLabel(*this, 16, 16, DWORD(3334 + m_nKind), 408);
    if (!m_edit.HasParentOrChild() && m_edit.Create(RECT{12, 36, 428, 248}, 0x80068, ID_EDIT, this)) {
        m_edit.ShowWindow(SHOW_NOACTIVATE);
        m_edit.SetText(m_strText.GetString());
        m_edit.SetFocus();
    }
    static const SCommandButtonPair kSystem[] = {{1, ID_SEND}, {4, ID_CLOSE}};
    static const SCommandButtonPair kOthers[] = {{196, ID_SEND}, {4, ID_CLOSE}};
    CreateCommandButtons(m_nKind == 0 ? kSystem : kOthers, 2);
    // The edit may start with text handed back by the environment window, so the button's state is
    // taken from its content instead of starting disabled.
    UpdateSend();
}

void CGMReportWindow::UpdateSend()
{
    if (CDxWindow* send = GetDlgItem(ID_SEND)) send->EnableWindow(m_edit.GetText().empty() ? 0 : 1);
}

void CGMReportWindow::Ask(int id, DWORD message)
{
    if (m_question.HasParentOrChild()) return;
    m_question.AskOver(id, this, Message(message).GetString());
    EnableWindow(0);
}

// The box goes up before the attempt so that a failure can run through OnSendDone, which takes it
// down and shows the error. After a successful send it stays until OnWindowAnswer brings the
// reply.
void CGMReportWindow::Send(LONG kind, const CString& second)
{
    ShowBox(m_sending, ID_SENDING, this, 3327);
    // A report that did not go out is answered like a refused one.
    if (!SendReport(m_services, kind, m_strText, second)) OnSendDone(0);
}

void CGMReportWindow::Submit()
{
    // The text is stored now because it is used later: by Send after a question is answered, or by
    // OnSystemInfoDone once the collecting ends.
    m_strText = CString(m_edit.GetText().c_str());
    switch (m_nKind) {
    case 0:
        if (m_collecting.HasParentOrChild()) return;
        ShowBox(m_collecting, ID_COLLECTING, this, 3326);
        // If the request cannot be started, the collecting is ended here as failed. Otherwise the
        // box stays up until OnSystemInfoDone is called.
        if (!m_services.host || !m_services.host->RequestSystemInfo()) OnSystemInfoDone(0);
        return;
    case 1:
        if (m_sending.HasParentOrChild()) return;
        Send(kSendOther, CString());
        return;
    case 2: Ask(ID_ASK_CHAT, 3312); return;
    default: Ask(ID_ASK_BUG, 3317); return;
    }
}

// Ends the collecting begun by Submit. On failure the window stays and asks whether to send the
// report without the information; on success both texts move on to the environment window and
// nothing has been sent yet.
void CGMReportWindow::OnSystemInfoDone(int success)
{
    DropBox(m_collecting, this);
    if (!success) {
        Ask(ID_ASK_PLAIN, 3318);
        return;
    }
    SGmEnvironmentTexts texts;
    if (m_services.host) texts.systemInfo = JoinSystemInfoLines(m_services.host->GetSystemInfoLines());
    texts.report = m_strText;
    ICommandOpeners* controller = &CommandOpeners();
    CommandRun().CancelCommand();
    controller->OpenGMEnvironmentWindow(texts);
}

void CGMReportWindow::OnSendDone(int success)
{
    // The result is dropped because nothing may follow: after a success this window no longer
    // exists.
    FinishSend(success, m_sending, m_error, ID_ERROR, this, m_services.host);
}

BOOL CGMReportWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    if (const int sent = ReportSentFlag(answer); sent >= 0) OnSendDone(sent);
    return TRUE;
}

void CGMReportWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_SEND:
        if (code == 0 && !m_edit.GetText().empty()) Submit();
        return;
    case ID_EDIT:
        if (code == CRyEditBox::CODE_CHANGED) UpdateSend();
        return;
    case ID_ASK_PLAIN:
    case ID_ASK_CHAT:
    case ID_ASK_BUG:
        // The question is closed and the window enabled before Send, which disables it again under
        // the sending box. Enabling it afterwards would open the window to input during the send.
        // Any code but 0 just returns the player to the text.
        m_question.CloseOver(this);
        EnableWindow(1);
        SetActiveWindow();
        if (code == 0) {
            // The kinds sent differ from the window's own: window kind 0 goes out as 3, kind 1 as
            // 5, kind 2 as 2 and kind 3 as 4.
            const LONG kind = id == ID_ASK_PLAIN ? kSendSystem : id == ID_ASK_CHAT ? kSendChat : kSendBug;
            // Only the chat report carries a second text, the host's recent chat; the others, or a
            // missing host, send it empty.
            const CString second =
                id == ID_ASK_CHAT && m_services.host ? m_services.host->GetRecentChatText() : CString();
            Send(kind, second);
        }
        return;
    case ID_ERROR: CloseBox(*this, m_error); return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

int CGMReportWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    ICommandOpeners* controller = &CommandOpeners();
    CommandRun().CancelCommand();
    // Goes back to the call window without passing the text on, so what was typed is dropped.
    controller->OpenGMCallWindow();
    return 1;
}

// ---- Environment window ---------------------------------------------------------------------------

CGMEnvironmentWindow::CGMEnvironmentWindow(const SGmWindowServices& services, const SGmEnvironmentTexts& texts)
    : m_services(services), m_strSystemInfo(texts.systemInfo), m_strReport(texts.report)
{}

CGMEnvironmentWindow::~CGMEnvironmentWindow() { EndFromDestructor(); }

BOOL CGMEnvironmentWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(444, 314), MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CGMEnvironmentWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->AddMessageText(3313, 16, 16, 3, kBlack, -1);
    AddLabel(*this, 16, 40, 3340, 408);
    if (!m_text.HasParentOrChild() && m_text.Create(RECT{16, 64, 424, 268}, 0x68, ID_TEXT, this)) {
        m_text.ShowWindow(SHOW_NOACTIVATE);
        m_text.SetText(m_strSystemInfo.GetString());
    }
    static const SCommandButtonPair kButtons[] = {{109, ID_SEND_ALL}, {112, ID_SEND_TEXT}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 3);
}

void CGMEnvironmentWindow::OnSendDone(int success)
{
    FinishSend(success, m_sending, m_error, ID_ERROR, this, m_services.host);
}

BOOL CGMEnvironmentWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    if (const int sent = ReportSentFlag(answer); sent >= 0) OnSendDone(sent);
    return TRUE;
}

void CGMEnvironmentWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_SEND_ALL:
    case ID_SEND_TEXT:
        // A press while the sending box is up is ignored, which keeps one report from going out
        // twice.
        if (code != 0 || m_sending.HasParentOrChild()) return;
        ShowBox(m_sending, ID_SENDING, this, 3327);
        // Both buttons send the same kind and report; they differ only in the second text, which
        // is the system information or empty.
        if (!SendReport(m_services, kSendSystem, m_strReport, id == ID_SEND_ALL ? m_strSystemInfo : CString()))
            OnSendDone(0);
        return;
    case ID_ERROR: CloseBox(*this, m_error); return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

int CGMEnvironmentWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // The copy outlives the window, so the report window reopens as kind 0 with the player's text
    // still in it.
    const CString report = m_strReport;
    ICommandOpeners* controller = &CommandOpeners();
    CommandRun().CancelCommand();
    OpenReport(controller, 0, report);
    return 1;
}

// ---- Reception window -----------------------------------------------------------------------------

CGMReceptionWindow::CGMReceptionWindow(int kind, const CString& text) : m_nKind(kind == 1 ? 1 : 0), m_strText(text) {}

CGMReceptionWindow::~CGMReceptionWindow() { EndFromDestructor(); }

BOOL CGMReceptionWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(444, 290), MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CGMReceptionWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    AddLabel(*this, 16, 16, m_nKind == 0 ? 3341 : 859, 408);
    if (!m_textBox.HasParentOrChild() && m_textBox.Create(RECT{16, 40, 424, 244}, 0x68, ID_TEXT, this)) {
        m_textBox.ShowWindow(SHOW_NOACTIVATE);
        m_textBox.SetText(m_strText.GetString());
    }
    const SCommandButtonPair button{m_nKind == 0 ? 145u : 4u, ID_CLOSE};
    CreateCommandButtons(&button, 1);
}

int CGMReceptionWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    const int kind = m_nKind;
    ICommandOpeners* controller = &CommandOpeners();
    CommandRun().CancelCommand();
    // Kind 1, opened from the call window, returns there. Kind 0, shown after a delivered report,
    // ends the chain.
    if (kind == 1) controller->OpenGMCallWindow();
    return 1;
}

// ---- Registration ---------------------------------------------------------------------------------

using windowreg::MadeTopLevel;

namespace {

CString TextOf(const SCommandWindowInit& init)
{
    // The pointer form of any_cast gives null instead of throwing when the record is empty or of
    // another type, so such a record yields an empty text.
    if (const auto* text = std::any_cast<CString>(&init.record)) return *text;
    return CString();
}

// A missing value means kind 0. The range is left to the constructors: a 7 becomes kind 3 in the
// report window and kind 0 in the reception window.
int KindOf(const SCommandWindowInit& init) { return init.values.empty() ? 0 : int(init.values[0]); }

}  // namespace

// Each maker captures its own copy of the services, so the parameter may go once this returns. The
// host inside is a plain pointer, though, and must live as long as windows can be made or are
// open.
void RegisterGmWindows(CCommandWindowFactory& factory, SGmWindowServices services)
{
    factory.Register("CGMCallWindow", [services](const SCommandWindowInit&) -> std::unique_ptr<ICommandWindow> {
        return MadeTopLevel(std::make_unique<CGMCallWindow>(services));
    });
    factory.Register("CGMReportWindow", [services](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        return MadeTopLevel(std::make_unique<CGMReportWindow>(services, KindOf(init), TextOf(init)));
    });
    factory.Register("CGMEnvironmentWindow",
                     [services](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
                         SGmEnvironmentTexts texts;
                         // A record of another type leaves both texts empty, and the window still
                         // opens.
                         if (const auto* given = std::any_cast<SGmEnvironmentTexts>(&init.record)) texts = *given;
                         return MadeTopLevel(std::make_unique<CGMEnvironmentWindow>(services, texts));
                     });
    factory.Register("CGMReceptionWindow", [](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        return MadeTopLevel(std::make_unique<CGMReceptionWindow>(KindOf(init), TextOf(init)));
    });
}
