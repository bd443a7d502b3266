/*
 * Runs character selection as one full-screen dialog whose child windows post commands up to it
 * and whose outcome is a result value that the owner polls. The list panel stores the selected
 * character's id in the startup services; the preview, the information panel and the deletion
 * steps look the character up again by that id, so it must be stored before they run. A deletion
 * passes through a question, the typed name and a countdown. These boxes hang from the desktop
 * window, so the dialog disables itself while one is open and destroys them in its own teardown.
 */
#include "startup/charaselectdialog.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "draw2d/fontmanager.h"
#include "draw2d/gauges.h"
#include "draw2d/uitables.h"
#include "settings/options.h"
#include "startup/charamake.h"
#include "startup/startupservices.h"
#include "startup/startupsession.h"
#include "startup/startupwindow.h"
#include "ui/itemparts.h"
#include "ui/rybutton.h"
#include "ui/titlewindow.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CCharaSelectListChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CCharaSelectChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CCharaSelectParamDialog, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CCharaDelCheckDialog, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CCharaDeleteDialog, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CCharaSelectDialog, CRyBaseWindow)

namespace {

constexpr DWORD kChildStyle = 0x20;
constexpr DWORD kListStyle = 0x10060;
constexpr DWORD kEditStyle = 0x60;
constexpr DWORD kBackFace = 13, kEnterFace = 1, kNewFace = 28, kDeleteFace = 31, kOkFace = 1, kCancelFace = 13;
constexpr UINT kIconLayer = 12, kTextLayer = 10;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;
constexpr int kRowWidth = 244;

// Slot 0 nation emblem, 1 name, 2 nation name (bottom right).
const SPartDef kRowParts[] = {
    {0, 0, 0},
    {52, 6, 0},
    {240, 42, CItemParts::PART_BOTTOM_RIGHT},
};

CDxWindow* Desktop() { return CDxWindowManager::GetInstance().GetRootWindow(); }

SIZE TextSize(const WCHAR* text)
{
    RECT extent{};
    GetFontManager().MeasureText(text ? text : u"", &extent, 0, -1, 0);
    return SIZE{extent.right - extent.left, extent.bottom - extent.top};
}

// A box centred on the screen.
RECT Centred(int width, int height)
{
    // Half of the spare space goes on each side: a 240 by 140 box on a desktop from 0,0 to
    // 1024,768 gets x = 392 and y = 314 and ends at 632 and 454.
    RECT desktop;
    CDxWindowManager::GetInstance().GetDesktopRect(&desktop);
    const LONG x = desktop.left + (desktop.right - desktop.left - width) / 2;
    const LONG y = desktop.top + (desktop.bottom - desktop.top - height) / 2;
    return RECT{x, y, x + width, y + height};
}

}  // namespace

// ---- the rows -----------------------------------------------------------------------

CCharaSelectListChildItem::CCharaSelectListChildItem(const CGameCharacterInfo& info) : m_info(info)
{
    SetPrims(kRowParts, 3);
    SetUserData(info.dwCharaID);
}

// When the first Place succeeds, nothing is built. Otherwise the old primitives are dropped, the
// three slots are filled anew and the second Place puts them at the row's rectangle.
void CCharaSelectListChildItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    const int nation = m_info.byAttr2;
    POINT at;
    GetPrimPos(&at, 0);
    GetPrim(0).primitive =
        list->AddStillAt(2, 99, static_cast<DWORD>(GetStillNumberOf(nation)), at, kIconLayer, kWhite);
    GetPrimPos(&at, 1);
    GetPrim(1).primitive = list->AddTextAt(m_info.strName.GetString(), at, kTextLayer, kWhite, -1);
    const CString nationName = CStartupSession::GetNationName(nation);
    GetPrimPos(&at, 2);
    GetPrim(2).primitive = list->AddTextBottomRight(nationName.GetString(), at.x, at.y, kTextLayer, kWhite, -1);
    Place(rect, list);
}

void CCharaSelectListChild::Fill(const CArray<CGameCharacterInfo>& characters)
{
    // Rows go before the records, because each row refers to a record in m_characters.
    RemoveAllItems();
    m_characters.clear();
    for (INT_PTR i = 0; i < characters.GetSize(); ++i) m_characters.push_back(characters[i]);
    // Rows are made after the last push_back. Growing the vector can move its records and would
    // leave the references held by earlier rows dangling, so m_characters must not change while
    // rows exist.
    for (const CGameCharacterInfo& info : m_characters) AddItem(new CCharaSelectListChildItem(info), kRowWidth);
}

const CGameCharacterInfo* CCharaSelectListChild::GetSelectedCharacter() const
{
    // Row n stands for m_characters[n]. No selection or a row past the end gives null. The pointer
    // is good until the next Fill.
    const int row = GetCurSel();
    return row >= 0 && static_cast<std::size_t>(row) < m_characters.size()
               ? &m_characters[static_cast<std::size_t>(row)]
               : nullptr;
}

int CCharaSelectListChild::FindRow(DWORD id) const
{
    for (std::size_t i = 0; i < m_characters.size(); ++i)
        if (m_characters[i].dwCharaID == id) return static_cast<int>(i);
    return -1;
}

// ---- the list panel -----------------------------------------------------------------

void CCharaSelectChild::BuildFrame() { SetFrameBrush(8, 0xFFFFFFFF); }

// Of each button pair the second is placed against the edge of the first; if the first could not
// be made, the second takes the 16-pixel margin itself. In a panel 272 high the buttons start at
// 232, below the list's bottom at 216.
void CCharaSelectChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    const RECT& r = GetRect();
    const int width = r.right - r.left, height = r.bottom - r.top;
    const int top = height - 40;
    // Back and enter leftwards from the right edge, new and delete
    // rightwards from the left.
    m_pButtons[0] = CStartupWindow::AddButtonRightAligned(*this, kBackFace, ID_BACK, width - 16, top);
    const int enterRight = m_pButtons[0] ? static_cast<int>(m_pButtons[0]->GetRect().left) : width - 16;
    m_pButtons[1] = CStartupWindow::AddButtonRightAligned(*this, kEnterFace, ID_ENTER, enterRight, top);
    m_pButtons[2] = CStartupWindow::AddButtonAt(*this, kNewFace, ID_NEW, 16, top);
    const int deleteLeft = m_pButtons[2] ? static_cast<int>(m_pButtons[2]->GetRect().right) : 16;
    m_pButtons[3] = CStartupWindow::AddButtonAt(*this, kDeleteFace, ID_DELETE, deleteLeft, top);
    if (m_list.Create(RECT{16, 40, 292, 216}, kListStyle, ID_LIST, this)) m_list.ShowWindow(SHOW_ACTIVATE);
    m_list.Fill(GetCharaMakeManager().GetCharacterList());
    IStartupServices* services = GetStartupServices();
    // The character used last is selected again. An id that is not listed falls back to the first
    // row, and an empty list stays without a selection. With ids 7, 9 and 12, a last id of 9 gives
    // row 1 and a last id of 5 gives row 0.
    int row = m_list.FindRow(services ? services->GetLastCharacterId() : 0);
    if (row < 0 && m_list.GetCount() > 0) row = 0;
    if (row >= 0) {
        m_list.SetCurSel(row);
        m_list.EnsureVisible();
    }
    UpdateButtons();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->AddLabelBoxXYWH(16, 16, 276, 20, 1, 9001, 0, 0, kBlack);
    m_list.SetFocus();
}

void CCharaSelectChild::OnDestroy()
{
    CRyBaseWindow::OnDestroy();
    for (CTextureCacheButton*& b : m_pButtons) b = nullptr;
}

CTextureCacheButton* CCharaSelectChild::GetButton(int id) const
{
    // The ids run without a gap from 12000 to 12003 in the order of m_pButtons, so 12002 gives
    // index 2, the new button.
    return id >= ID_BACK && id <= ID_DELETE ? m_pButtons[id - ID_BACK] : nullptr;
}

void CCharaSelectChild::UpdateButtons()
{
    const CGameCharacterInfo* info = m_list.GetSelectedCharacter();
    if (IStartupServices* services = GetStartupServices()) {
        // With nothing selected the last id stays as it was, while the current name is emptied.
        if (info) services->SetLastCharacterId(info->dwCharaID);
        GetStartupSession().SetCurrentCharacterName(info ? info->strName.GetString() : u"");
    }
    const int limit = GetStartupSession().GetCharacterLimit();
    if (m_pButtons[2]) m_pButtons[2]->EnableWindow(m_list.GetCount() < limit ? 1 : 0);
    if (m_pButtons[1]) m_pButtons[1]->EnableWindow(info ? 1 : 0);
    if (m_pButtons[3]) m_pButtons[3]->EnableWindow(info ? 1 : 0);
    if (m_pButtons[0]) m_pButtons[0]->EnableWindow(1);
}

// Turns button presses (code 0) and list events into commands posted to the parent under this
// panel's id. Enter and delete check the selection again, so neither is posted without a
// character.
void CCharaSelectChild::OnCommand(int id, int code, int)
{
    CDxWindow* parent = GetParent();
    if (!parent) return;
    const BOOL selected = m_list.GetSelectedCharacter() != nullptr;
    switch (id) {
    case ID_BACK:
        if (code == 0) parent->PostCommand(ID_PANEL, CODE_BACK, 0);
        break;
    case ID_NEW:
        if (code == 0) parent->PostCommand(ID_PANEL, CODE_NEW, 0);
        break;
    case ID_ENTER:
        if (code == 0 && selected) parent->PostCommand(ID_PANEL, CODE_ENTER, 0);
        break;
    case ID_DELETE:
        if (code == 0 && selected) parent->PostCommand(ID_PANEL, CODE_DELETE, 0);
        break;
    case ID_LIST:
        if (code == CListBaseChild::CODE_DOUBLE_CLICK || code == CListBaseChild::CODE_ENTER) {
            if (selected && m_pButtons[1] && m_pButtons[1]->IsWindowEnabled())
                parent->PostCommand(ID_PANEL, CODE_ENTER, 0);
        } else if (code == CListBaseChild::CODE_SELECT) {
            // UpdateButtons must store the new id first, because the parent's reaction to
            // CODE_SELECTION finds the character by it.
            UpdateButtons();
            parent->PostCommand(ID_PANEL, CODE_SELECTION, 0);
        }
        break;
    default: break;
    }
}

// ---- the information panel ----------------------------------------------------------

void CCharaSelectParamDialog::ShowCharaInfo(const CGameCharacterInfo* info, POINT anchor)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (list) list->RemoveAll(TRUE);
    m_nLines = 0;
    if (!info) return;
    const CStartupSession& session = GetStartupSession();
    std::vector<std::u16string> lines;
    int w = 0;
    // This place adds two lines at the top, a heading and the name, with the heading measured 8
    // pixels wider. An empty name adds neither.
    const CString second = session.GetPlaceName(info->dwValue2);
    if (!second.IsEmpty()) {
        const std::u16string head = FormatGameMessage(2036);
        const CParamString place(second.GetString());
        const std::u16string line = FormatGameMessage(2037, &place);
        w = std::max({w, MeasureTextWidth(line.c_str()), MeasureTextWidth(head.c_str()) + 8});
        lines.push_back(head);
        lines.push_back(line);
    }
    const CString job = CStartupSession::GetJobName(info->byAttr3);
    const CParamString jobParam(job.GetString());
    const std::u16string jobLine = FormatGameMessage(9027, &jobParam);
    int widest = MeasureTextWidth(jobLine.c_str());
    lines.push_back(jobLine);
    const CString place = session.GetPlaceName(info->dwValue1);
    if (!place.IsEmpty()) {
        const CParamString placeParam(place.GetString());
        const std::u16string line = FormatGameMessage(830, &placeParam);
        widest = std::max(widest, MeasureTextWidth(line.c_str()));
        lines.push_back(line);
    }
    // The job and the other place count with 16 extra pixels. A heading of 60, a second place of
    // 50 and a job of 70 give max(50, 68) = 68, then max(68, 86) = 86: the panel is 94 wide and
    // its text ends at x = 90.
    w = std::max(w, widest + 16);
    int y = 20;
    for (const std::u16string& line : lines) {
        if (list) list->AddTextBottomRight(line.c_str(), w + 4, y, kTextLayer, kBlack, -1);
        y += 20;
    }
    m_nLines = static_cast<int>(lines.size());
    // y has gone one step past the last line. With four lines it is 100, the last line ends at 80
    // and the height is 84.
    const int width = w + 8, height = (y - 20) + 4;
    MoveWindow(anchor.x - 8 - width, anchor.y - 4 - height, width, height);
}

// ---- deletion, step 2: the name -----------------------------------------------------

BOOL CCharaDelCheckDialog::Create(CDxWindow* owner, const CString& name)
{
    // The same object is opened again for later deletions, so m_pOk is cleared before the new
    // window exists; it would otherwise still point to a button of the previous one.
    m_pOwner = owner;
    m_strName = name;
    m_pOk = nullptr;
    const SIZE text = TextSize(FormatGameMessage(2025));
    // The 120 is made of 40 above the text, 4 and 32 for the edit box, and 44 for the buttons. A
    // 20-pixel text gives a height of 140, with the edit box from 64 to 96 and a 24-pixel button
    // from 100 to 124.
    return CDxWindow::Create(Centred(std::max<int>(text.cx + 32, 208), text.cy + 120), MODE_TOP, STYLE_MODAL, ID_BOX,
                             Desktop());
}

void CCharaDelCheckDialog::BuildFrame() { SetFrameBrush(7, 0xFFFFFFFF); }

void CCharaDelCheckDialog::OnCreate()
{
    CRyBaseWindow::OnCreate();
    const RECT& r = GetRect();
    const int width = r.right - r.left, height = r.bottom - r.top;
    const SIZE text = TextSize(FormatGameMessage(2025));
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddLabelBoxXYWH(16, 16, width - 32, 20, 1, 2038, 0, 0, kBlack);
        list->AddText(FormatGameMessage(2025), 16, 40, kTextLayer, kBlack, -1);
    }
    const int editTop = 40 + text.cy + 4;
    if (m_edit.Create(RECT{16, editTop, width - 16, editTop + 32}, kEditStyle, ID_EDIT, this))
        m_edit.ShowWindow(SHOW_ACTIVATE);
    // Cancel is made at y = 0 because its height is read from the finished button; it is then
    // moved down to leave 16 pixels below. OK uses the same height and ends at cancel's left edge.
    CTextureCacheButton* cancel = CStartupWindow::AddButtonRightAligned(*this, kCancelFace, ID_CANCEL, width - 16, 0);
    const int buttonHeight = cancel ? static_cast<int>(cancel->GetRect().bottom - cancel->GetRect().top) : 24;
    if (cancel)
        cancel->MoveWindow(cancel->GetRect().left, height - 16 - buttonHeight,
                           cancel->GetRect().right - cancel->GetRect().left, buttonHeight);
    const int okRight = cancel ? static_cast<int>(cancel->GetRect().left) : width - 16;
    m_pOk = CStartupWindow::AddButtonRightAligned(*this, kOkFace, ID_OK, okRight, height - 16 - buttonHeight);
    if (m_pOk) m_pOk->EnableWindow(0);
    m_edit.SetFocus();
}

// Hides the box and posts the answer to the owner. The window itself lives on until the owner
// destroys it.
void CCharaDelCheckDialog::Answer(int code)
{
    ShowWindow(SHOW_HIDE);
    if (m_pOwner) m_pOwner->PostCommand(ID_BOX, code, 0);
}

void CCharaDelCheckDialog::OnCommand(int id, int code, int)
{
    switch (id) {
    case ID_EDIT:
        if (code == CRyEditBox::CODE_CHANGED && m_pOk) m_pOk->EnableWindow(m_edit.GetText().empty() ? 0 : 1);
        // Enter in the edit box falls through into the OK case. The comparison with 0 there
        // applies to the button alone, so the edit box's own code does not stop it.
        if (code != CRyEditBox::CODE_ENTER) break;
        [[fallthrough]];
    case ID_OK:
        if (id == ID_OK && code != 0) break;
        // An empty text gets no answer, so enter in an empty box is not a wrong name. For the name
        // Abc, typing abc is a mismatch.
        if (m_edit.GetText().empty()) break;
        // Letter case counts.
        Answer(m_edit.GetText() == std::u16string(m_strName.GetString()) ? CODE_MATCH : CODE_MISMATCH);
        break;
    case ID_CANCEL:
        if (code != 0) break;
        PlaySoundEffect(1537, 0);
        Answer(CODE_CANCEL);
        break;
    default: break;
    }
}

// ---- deletion, step 3: the countdown ------------------------------------------------

BOOL CCharaDeleteDialog::Create(CDxWindow* owner, const CString& name)
{
    // Time and done flag start over at each opening; a flag left at TRUE would stop both the timer
    // and the cancel button.
    m_pOwner = owner;
    m_strName = name;
    m_nElapsed = 0;
    m_bDone = FALSE;
    m_pBar = nullptr;
    const CParamString param(name.GetString());
    const SIZE text = TextSize(FormatGameMessage(2023, &param));
    // The wider of the text and the 240-pixel bar sets the width, plus 16 on each side: a
    // 200-pixel text gives 272, a 300-pixel one 332.
    return CDxWindow::Create(Centred(std::max<int>(text.cx, 240) + 32, text.cy + 64), MODE_TOP, STYLE_MODAL, ID_BOX,
                             Desktop());
}

void CCharaDeleteDialog::BuildFrame() { SetFrameBrush(7, 0xFFFFFFFF); }

void CCharaDeleteDialog::OnCreate()
{
    CRyBaseWindow::OnCreate();
    const RECT& r = GetRect();
    const int width = r.right - r.left, height = r.bottom - r.top;
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (list) {
        const CParamString param(m_strName.GetString());
        list->AddText(FormatGameMessage(2023, &param), 16, 16, kTextLayer, kBlack, -1);
        SRyBarParam bar;
        bar.x = 16;
        bar.y = height - 42;
        bar.width = 240;
        bar.height = 4;
        bar.maximum = COUNTDOWN_MS;
        bar.value = COUNTDOWN_MS;
        bar.barColour = 0xFF80FFFF;
        bar.frameColour = kWhite;
        m_pBar = list->AddBar(bar, kTextLayer);
    }
    CTextureCacheButton* cancel = CStartupWindow::AddButtonRightAligned(*this, kCancelFace, ID_CANCEL, width - 16, 0);
    if (cancel) {
        const RECT b = cancel->GetRect();
        cancel->MoveWindow(b.left, height - 8 - (b.bottom - b.top), b.right - b.left, b.bottom - b.top);
    }
}

// Time stands still while the box is hidden. The end needs more than 15000: at exactly 15000 the
// bar is empty but the answer waits for the next tick, while 14990 + 20 = 15010 ends the countdown
// at once.
void CCharaDeleteDialog::OnTimer(DWORD ms)
{
    if (m_bDone || !IsWindowVisible()) return;
    m_nElapsed += static_cast<int>(ms);
    if (m_nElapsed <= COUNTDOWN_MS) {
        if (m_pBar) {
            SRyBarParam bar = m_pBar->GetParam();
            bar.value = static_cast<DWORD>(std::max(0, COUNTDOWN_MS - m_nElapsed));
            m_pBar->SetBarParam(bar);
        }
        return;
    }
    // Set before the answer is posted, so that neither a further tick nor a press of cancel sends
    // a second one.
    m_bDone = TRUE;
    ShowWindow(SHOW_HIDE);
    if (m_pOwner) m_pOwner->PostCommand(ID_BOX, CODE_TIME_UP, 0);
}

void CCharaDeleteDialog::OnCommand(int id, int code, int)
{
    if (id != ID_CANCEL || code != 0 || m_bDone) return;
    m_bDone = TRUE;
    PlaySoundEffect(1537, 0);
    ShowWindow(SHOW_HIDE);
    if (m_pOwner) m_pOwner->PostCommand(ID_BOX, CODE_CANCEL, 0);
}

// ---- the dialog ---------------------------------------------------------------------

CCharaSelectDialog::~CCharaSelectDialog() { EndFromDestructor(); }

BOOL CCharaSelectDialog::Create()
{
    m_nResult = RESULT_NONE;
    m_nQuestion = QUESTION_NONE;
    RECT desktop;
    CDxWindowManager::GetInstance().GetDesktopRect(&desktop);
    return CDxWindow::Create(desktop, MODE_TOP, STYLE_CLOSE_BY_USER, ID_DIALOG, Desktop());
}

void CCharaSelectDialog::OnCreate()
{
    CRyBaseWindow::OnCreate();
    if (m_preview.Create(POINT{482, 72}, ID_PREVIEW, this)) m_preview.ShowWindow(SHOW_NOACTIVATE);
    if (m_info.Create(RECT{0, 0, 8, 8}, MODE_CHILD, kChildStyle | STYLE_NO_INPUT, CCharaSelectParamDialog::ID_PANEL,
                      this))
        m_info.ShowWindow(SHOW_NOACTIVATE);
    // Widened when the four buttons need more.
    RECT panel{128, 196, 436, 468};
    const DWORD faces[4] = {kBackFace, kEnterFace, kNewFace, kDeleteFace};
    // The 32 covers a 16-pixel margin on both sides. Four faces of 80 pixels need 352 instead of
    // the default 308, so the right edge moves from 436 to 480.
    LONG buttons = 32;
    for (DWORD face : faces) buttons += CStartupWindow::Face(face).GetSize().cx;
    if (panel.right - panel.left < buttons) panel.right = panel.left + buttons;
    if (m_panel.Create(panel, MODE_CHILD, kChildStyle, CCharaSelectChild::ID_PANEL, this))
        m_panel.ShowWindow(SHOW_ACTIVATE);
    // Comes after the panel, whose OnCreate picks the first selection and stores the id that the
    // preview is found by.
    UpdatePreview();
    ShowTitleWindow(0, GetCharaMakeManager().GetCharacterList().GetSize() > 0 ? 2002 : 2003, TRUE);
}

// The four boxes have the desktop window as parent, so they do not go down with this dialog. Left
// open, they would answer to a dialog that has no window any more.
void CCharaSelectDialog::OnDestroy()
{
    CRyBaseWindow::OnDestroy();
    for (CDxWindow* box : {static_cast<CDxWindow*>(&m_question), static_cast<CDxWindow*>(&m_notice),
                           static_cast<CDxWindow*>(&m_nameCheck), static_cast<CDxWindow*>(&m_countdown)})
        if (box->HasParentOrChild()) box->Destroy();
    HideTitleWindow();
}

const CGameCharacterInfo* CCharaSelectDialog::SelectedCharacter() const
{
    // The character comes from the manager's list by the stored id, not from the list panel's
    // copy. Without services or a match the result is null, which callers must handle.
    IStartupServices* services = GetStartupServices();
    return services ? GetCharaMakeManager().FindCharacter(services->GetLastCharacterId()) : nullptr;
}

void CCharaSelectDialog::UpdatePreview()
{
    // The anchor and ShowCharaInfo's own offsets add up: the information panel's corner ends 40
    // left of and 28 above the preview's bottom-right corner.
    const CGameCharacterInfo* info = SelectedCharacter();
    m_preview.SetPreviewAppearance(info ? &info->appearance : nullptr, info ? info->parts : nullptr);
    const RECT& r = m_preview.GetRect();
    m_info.ShowCharaInfo(info, POINT{r.right - 32, r.bottom - 24});
}

BOOL CCharaSelectDialog::Ask(int question, const WCHAR* text)
{
    // Opens the yes/no box over the disabled dialog and notes in m_nQuestion what was asked, which
    // OnAnswer needs to read the answer. FALSE means that no box is open and no answer will come,
    // so the caller must settle the matter itself.
    if (m_question.HasParentOrChild()) m_question.Destroy();
    if (!m_question.Create(Desktop(), text, &CCharaSelectDialog::Answered, this)) return FALSE;
    m_nQuestion = question;
    EnableWindow(0);
    m_question.ShowWindow(SHOW_ACTIVATE);
    return TRUE;
}

void CCharaSelectDialog::Notify(int message, const WCHAR* text)
{
    // The number is kept even if the box cannot be made. With the box open, the dialog stays
    // disabled until NoticeClosed runs.
    m_nLastNotice = message;
    if (m_notice.HasParentOrChild()) m_notice.Destroy();
    if (!m_notice.Create(Desktop(), text, &CCharaSelectDialog::NoticeClosed, this)) return;
    EnableWindow(0);
    m_notice.ShowWindow(SHOW_ACTIVATE);
}

void CCharaSelectDialog::CloseSubBox(CDxWindow& box)
{
    if (box.HasParentOrChild()) box.ShowWindow(SHOW_HIDE);
    EnableWindow(1);
    SetActiveWindow();
}

void CCharaSelectDialog::Answered(int answer, void* user) { static_cast<CCharaSelectDialog*>(user)->OnAnswer(answer); }

void CCharaSelectDialog::NoticeClosed(void* user)
{
    auto* dialog = static_cast<CCharaSelectDialog*>(user);
    dialog->EnableWindow(1);
    dialog->SetActiveWindow();
}

void CCharaSelectDialog::OnAnswer(int answer)
{
    // The question is cleared and the dialog enabled before the answer is acted on, because the
    // delete branch disables the dialog again for the name box. A no ends here and leaves the
    // result as it was.
    const int question = m_nQuestion;
    m_nQuestion = QUESTION_NONE;
    EnableWindow(1);
    SetActiveWindow();
    if (!answer) return;
    switch (question) {
    case QUESTION_QUIT: m_nResult = RESULT_BACK; break;
    case QUESTION_SECOND_PLACE: m_nResult = RESULT_ENTER; break;
    case QUESTION_DELETE: {
        const CGameCharacterInfo* info = SelectedCharacter();
        if (m_nameCheck.HasParentOrChild()) m_nameCheck.Destroy();
        if (info && m_nameCheck.Create(this, info->strName)) {
            EnableWindow(0);
            m_nameCheck.ShowWindow(SHOW_ACTIVATE);
            m_nameCheck.GetEdit().SetFocus();
        }
        break;
    }
    default: break;
    }
}

// Leaving needs a yes: the dialog stays open until OnAnswer sets RESULT_BACK and the owner reacts.
// If the question cannot be opened, the window is destroyed with the result untouched.
int CCharaSelectDialog::Close(int byUser)
{
    if (byUser) PlaySoundEffect(1537, 0);
    if (!Ask(QUESTION_QUIT, FormatGameMessage(2011))) Destroy();
    return 1;
}

void CCharaSelectDialog::OnCommand(int id, int code, int)
{
    switch (id) {
    case CCharaSelectChild::ID_PANEL:
        switch (code) {
        case CCharaSelectChild::CODE_BACK: Close(0); break;
        case CCharaSelectChild::CODE_ENTER: {
            // The result is set first and taken back when a question opens; a yes then sets it
            // again in OnAnswer. A dwValue2 of 0 asks nothing and enters at once.
            m_nResult = RESULT_ENTER;
            const CGameCharacterInfo* info = SelectedCharacter();
            if (info && info->dwValue2 != 0 && Ask(QUESTION_SECOND_PLACE, FormatGameMessage(28001)))
                m_nResult = RESULT_NONE;
            break;
        }
        case CCharaSelectChild::CODE_NEW: m_nResult = RESULT_NEW; break;
        case CCharaSelectChild::CODE_DELETE:
            if (!Ask(QUESTION_DELETE, FormatGameMessage(2006))) m_nResult = RESULT_DELETE;
            break;
        case CCharaSelectChild::CODE_SELECTION: UpdatePreview(); break;
        default: break;
        }
        break;
    case CCharaDelCheckDialog::ID_BOX:
        // Must come first, since it enables the dialog; after the countdown has opened it would
        // undo the EnableWindow(0) below.
        CloseSubBox(m_nameCheck);
        if (code == CCharaDelCheckDialog::CODE_MATCH) {
            const CGameCharacterInfo* info = SelectedCharacter();
            if (m_countdown.HasParentOrChild()) m_countdown.Destroy();
            if (info && m_countdown.Create(this, info->strName)) {
                EnableWindow(0);
                m_countdown.ShowWindow(SHOW_ACTIVATE);
            }
        } else if (code == CCharaDelCheckDialog::CODE_MISMATCH) {
            Notify(2026, FormatGameMessage(2026));
        }
        break;
    case CCharaDeleteDialog::ID_BOX:
        CloseSubBox(m_countdown);
        if (code == CCharaDeleteDialog::CODE_CANCEL) {
            const CGameCharacterInfo* info = SelectedCharacter();
            const CParamString name(info ? info->strName.GetString() : u"");
            Notify(2024, FormatGameMessage(2024, &name));
        } else if (code == CCharaDeleteDialog::CODE_TIME_UP) {
            // The dialog deletes nothing itself; the owner sees this result on its next poll and
            // sends the request.
            m_nResult = RESULT_DELETE;
        }
        break;
    default: break;
    }
}
