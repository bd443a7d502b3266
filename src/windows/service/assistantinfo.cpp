/*
 * Shows the player's hired assistants, one tab each, and runs the rename, point division,
 * equipment and dismissal steps started from there. The main window owns the data; its two child
 * panels draw from copies, so a change to a record shows up when Refresh hands it over again.
 * Popups do not act on their own results: they post a command with their window id to the main
 * window, code 0 for accepted and 1 for closed, and it reads the popup and then destroys it.
 * Requests go out with a serial and leave the window disabled, and the answers come back through
 * OnWindowAnswer, which updates the records or passes the data on to the equipment window.
 */
#include "windows/service/assistantinfo.h"

#include <algorithm>
#include <any>
#include <array>
#include <string>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/buttonfaces.h"
#include "draw2d/rows.h"
#include "draw2d/uitables.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "hud/tips/detailinfo.h"
#include "settings/options.h"
#include "ui/dxbutton.h"
#include "windows/common/confirmbox.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/namecheck.h"

IMPLEMENT_DYNAMIC(CAssistantNameWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CAssistantDividePointDialog, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CAssistantInfoSetChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CAssistantInfoStateChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CAssistantInfoWindow, CCommandBaseWindow)

using assistantcells::kBlack;
using assistantcells::kFirstPositionIcon;
using assistantcells::kWhite;
using assistantcells::Number;

namespace {

constexpr DWORD kPopupStyle = 0x10010;
constexpr DWORD kStyle = 0x10;
constexpr DWORD kChildStyle = 0x20;
// The number of skill pairs read from a points answer. It has to match the array of 15 that
// OnWindowAnswer unpacks, since OnPointsAnswer gets a bare pointer with no length.
constexpr int kSkillRows = 15;
constexpr DWORD kErrorSound = 1539;

// The player's own character, or null without a core.
const CCoreCharacter* Own(const CGameCore* core) { return core ? core->GetMyCharacter() : nullptr; }

// The caption row of a value in a rectangle (icon -1: none).
void AddValueCell(CRyDrawLink& list, DWORD icon, const CString& text, const RECT& rect, DWORD id, DWORD user)
{
    AddIconCaptionRowInRect(list, SIconCaptionRow{icon, text.GetString(), id, user, kWhite, 0}, rect, 3);
}

}  // namespace

// ---- Naming popup --------------------------------------------------------------------------------

CAssistantNameWindow::~CAssistantNameWindow() { EndFromDestructor(); }

BOOL CAssistantNameWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(204, 86), MODE_TOP, kPopupStyle, WINDOW_ID, parent);
}

// Builds the buttons before the edit box so that the closing UpdateOk finds the OK button. The box
// starts out empty, which leaves OK disabled until something is typed.
void CAssistantNameWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (!m_edit.HasParentOrChild() && m_edit.Create(RECT{12, 12, 188, 44}, 0x68, ID_EDIT, this)) {
        m_edit.ShowWindow(SHOW_NOACTIVATE);
        m_edit.SetFocus();
        m_edit.Clear();
    }
    UpdateOk();
}

// Gives an empty string when the edit box does not exist, which UpdateOk and Validate treat like a
// name not yet typed. The owner therefore has to read the name before it destroys this popup.
CString CAssistantNameWindow::GetName() const
{
    if (!m_edit.HasParentOrChild()) return CString();
    const std::u16string text = m_edit.GetText();
    return CString(text.c_str());
}

void CAssistantNameWindow::UpdateOk()
{
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(GetName().IsEmpty() ? 0 : 1);
}

// Opens one error box at a time: a second message while a box is up is dropped. The popup is
// disabled after the box exists, so a box that could not be created does not lock it.
void CAssistantNameWindow::Message(DWORD text)
{
    if (m_error.HasParentOrChild()) return;
    if (!m_error.Create(ID_ERROR, this, FormatGameMessage(text), 1)) return;
    m_error.ShowWindow(SHOW_ACTIVATE);
    PlaySoundEffect(REFUSED_SOUND, 0);
    EnableWindow(0);
}

// Checks the typed name and, if it passes, posts code 0 to the parent. The name itself is not in
// the command; the parent fetches it with GetName, so the popup stays alive until then.
void CAssistantNameWindow::Validate()
{
    const CString name = GetName();
    if (name.IsEmpty()) return;
    switch (CheckTypedName(name, MAX_NAME_BYTES, MAX_NAME_WIDTH, MAX_NAME_HEIGHT)) {
    case ETypedName::TooLong: Message(MESSAGE_TOO_LONG); return;
    case ETypedName::TooTall: Message(MESSAGE_REFUSED); return;
    case ETypedName::Listed:
        PlaySoundEffect(REFUSED_SOUND, 0);
        Message(MESSAGE_REFUSED);
        return;
    case ETypedName::Passes: break;
    }
    if (CDxWindow* parent = GetParent()) parent->PostCommand(WINDOW_ID, 0, 0);
}

// Does not destroy the popup but posts code 1, on which the parent destroys it and takes over
// again.
int CAssistantNameWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    if (CDxWindow* parent = GetParent()) parent->PostCommand(WINDOW_ID, 1, 0);
    return 1;
}

void CAssistantNameWindow::OnCommand(int id, int code, int value)
{
    if (id == ID_EDIT) {
        if (code == CRyEditBox::CODE_CHANGED) UpdateOk();
        // Enter in the edit box takes the same path as the OK button, including the check for an
        // empty name.
        if (code == CRyEditBox::CODE_ENTER) Validate();
        return;
    }
    if (id == ID_OK && code == 0) {
        Validate();
        return;
    }
    if (id == ID_ERROR && code == 0) {
        CloseBox(*this, m_error);
        return;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

// ---- Point division ------------------------------------------------------------------------------

CAssistantDividePointDialog::~CAssistantDividePointDialog() { EndFromDestructor(); }

// Has to run before Create, because OnCreate takes the spinner limits from these values. The
// points are six signed bytes, where -1 marks a value that cannot be raised.
void CAssistantDividePointDialog::Prepare(int freePoints, const signed char* points)
{
    m_nFree = freePoints;
    m_nSpent = 0;
    if (!points) return;
    std::copy(points, points + 6, m_current);
    std::fill(m_added, m_added + 6, 0);
}

BOOL CAssistantDividePointDialog::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(348, 234), MODE_TOP, kPopupStyle, WINDOW_ID, parent);
}

// The most that may be added to one value: the room up to 100 or the free points, whichever is
// less. With 95 now and 12 points free, min(5, 12) gives 5. A value of -1 takes nothing.
int CAssistantDividePointDialog::Maximum(int k) const
{
    return m_current[k] == -1 ? 0 : std::min(100 - m_current[k], m_nFree);
}

void CAssistantDividePointDialog::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    Draw();
    for (int k = 0; k < 6; ++k) {
        // Values 0 to 2 stand in the left column and 3 to 5 in the right, 40 pixels apart. Value
        // 4, for example, gets x 312 and y 80. Draw uses the same split, so the two layouts must
        // be changed together.
        const int x = k < 3 ? 144 : 312;
        const int y = 40 + 40 * (k % 3);
        // A value above 100 would give a negative limit, so it is raised to 0.
        const CRySpin::SInfo info{std::max(0, Maximum(k)), 0};
        if (!m_spins[k].Create(RECT{x, y, x + 16, y + 32}, ID_SPIN + k, &info, this)) continue;
        m_spins[k].ShowWindow(SHOW_NOACTIVATE);
        // A spinner without room is disabled, which also makes OnVScroll leave its limit alone.
        if (info.maximum == 0) m_spins[k].EnableWindow(0);
    }
    UpdateOk();
}

// After a spinner moves, works out the total again and then resets the limits of all enabled
// spinners, since they draw on the same free points.
void CAssistantDividePointDialog::OnVScroll(int id)
{
    if (id < ID_SPIN || id >= ID_SPIN + 6) return;
    const int changed = id - ID_SPIN;
    m_added[changed] = static_cast<signed char>(m_spins[changed].GetValue());
    // The total is summed afresh from the spinners rather than adjusted by the change, so repeated
    // notifications for one value cannot make it drift.
    m_nSpent = 0;
    for (CRySpin& spin : m_spins)
        if (spin.HasParentOrChild()) m_nSpent += spin.GetValue();
    for (int k = 0; k < 6; ++k) {
        CRySpin& spin = m_spins[k];
        // The disabled ones must be skipped: a value of -1 would otherwise count as 100 - (-1) =
        // 101 points of room and become adjustable.
        if (!spin.HasParentOrChild() || !spin.IsWindowEnabled()) continue;
        const int value = spin.GetValue();
        // The limit is the present value plus what can still be added. With 10 points free, 7
        // spent and a spinner at 4 on a value of 50, that is 4 + min(3, 46) = 7, so no single
        // spinner can take the total past the free points.
        spin.SetMax(value + std::min(m_nFree - m_nSpent, 100 - m_current[k] - value));
    }
    Draw();
    UpdateOk();
}

// At least one point must be spent before OK can be pressed.
void CAssistantDividePointDialog::UpdateOk()
{
    m_bOk = m_nSpent > 0;
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(m_bOk);
}

// Clears the whole list and draws it again from m_current, m_added and m_nSpent, so OnVScroll must
// update these before it calls here.
void CAssistantDividePointDialog::Draw()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveAll(TRUE);
    static const SLabelBoxEntry kCaption[] = {{16, 16, 5102, 0}};
    AddLabelBoxes(*list, kCaption, 1, 0, 1, 16);
    for (int k = 0; k < 6; ++k) {
        const int j = k % 3;
        const int left = k < 3 ? 24 : 192;
        // The value is shown as it would be after the division, except that -1 is passed through
        // unchanged so the mark is not mistaken for a number.
        const int value = m_current[k] == -1 ? -1 : m_current[k] + m_added[k];
        // The index goes in as the user value, from which OnTimer picks the help text: index 2
        // gives text 30097.
        assistantcells::AddAptitudeCells(*list, value, kFirstPositionIcon + DWORD(k),
                                         RECT{left, 46 + 40 * j, left + 52, 66 + 40 * j},
                                         RECT{left + 52, 46 + 40 * j, left + 68, 66 + 40 * j}, ID_CELLS, DWORD(k), 2);
        const int box = k < 3 ? 102 : 270;
        list->AddWindowBrushInRect(1, RECT{box, 44 + 40 * j, box + 40, 68 + 40 * j}, 1, kWhite);
        if (CDrawPrimitive* added =
                list->AddTextBottomRight(Number("%3d", m_added[k]).GetString(), box + 36, 64 + 40 * j, 2, kWhite, -1))
            added->SetId(ID_FIGURES);
    }
    // The second figure is the full number of points the dialog was opened with, not what remains
    // after spending.
    const CParamDigit spent(m_nSpent);
    const CParamDigit free(m_nFree);
    AddIconCaptionRowRight(*list,
                           SIconCaptionRow{DWORD(-1), FormatGameMessage(5103, &spent, &free), ID_FIGURES, 0, kWhite, 0},
                           328, 188, 2);
}

// Like the naming popup, leaves its own destruction to the parent, which acts on code 1.
int CAssistantDividePointDialog::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    if (CDxWindow* parent = GetParent()) parent->PostCommand(WINDOW_ID, 1, 0);
    return 1;
}

// OK does not send anything yet but asks first. Agreeing posts code 0 to the parent, which then
// reads the spent and added points from this dialog; declining closes the question and leaves the
// chosen points as they were.
void CAssistantDividePointDialog::OnCommand(int id, int code, int value)
{
    if (id == ID_OK && code == 0) {
        m_question.AskOver(ID_QUESTION, this, FormatGameMessage(2914));
    } else if (id == ID_QUESTION && code == 0) {
        if (CDxWindow* parent = GetParent()) parent->PostCommand(WINDOW_ID, 0, 0);
    } else if (id == ID_QUESTION && code == 1) {
        m_question.CloseOver(this);
    } else {
        CCommandBaseWindow::OnCommand(id, code, value);
    }
}

void CAssistantDividePointDialog::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (IsActive())
        hoverhelp::ShowHelp(*this, ID_CELLS,
                            [](DWORD user) { return user < 6 ? CString(FormatGameMessage(30095 + user)) : CString(); });
}

// ---- Set child -----------------------------------------------------------------------------------

CAssistantInfoSetChild::~CAssistantInfoSetChild()
{
    // The tips opened for this panel are closed while the panel still exists, so that none is left
    // behind without its owner.
    GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
    EndFromDestructor();
}

// The core and a copy of the record are stored before the window is created, because OnCreate
// draws from them at once.
BOOL CAssistantInfoSetChild::CreateWith(const CGameCore* core, const CAssistantDetail& record, CDxWindow* parent)
{
    m_pCore = core;
    m_record = record;
    return CDxWindow::Create(RECT{340, 24, 340 + 340, 24 + 300}, MODE_CHILD, kChildStyle, CAssistantInfoWindow::ID_SET,
                             parent);
}

void CAssistantInfoSetChild::SetRecord(const CAssistantDetail& record)
{
    m_record = record;
    Draw();
}

void CAssistantInfoSetChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    Draw();
}

// Redraws the panel from the copied record. The position, level and skill blocks appear if the
// record has the part concerned; name and rank are drawn regardless. The user values given to the
// rows are the numbers RowHelp understands.
void CAssistantInfoSetChild::Draw()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(ID_ROWS, TRUE);
    list->RemoveById(ID_NAME, TRUE);
    list->RemoveById(ID_SKILLS, TRUE);
    list->RemoveById(0, TRUE);
    // The redraw replaces the icons and the skill list, so the remembered hover would point at
    // something gone. OnTimer finds it again.
    m_pHovered = nullptr;
    const SAssistantView view{&m_record};
    const CAssistantEntry& entry = m_record.m_entry;
    if (CDrawPrimitive* flag = list->AddSprite(DWORD(GetRankGraphicId(int(entry.m_dwValue))), 0, 16, 3, kWhite))
        flag->SetId(ID_NAME);
    if (CDrawPrimitive* name = list->AddText(entry.m_strName.GetString(), 28, 16, 3, kWhite, -1)) name->SetId(ID_NAME);
    if (view.Has(CAssistantInfoWindow::PART_POSITION)) {
        const int position = m_record.m_byValue[0];
        if (CDrawPrimitive* icon = list->AddSprite(kFirstPositionIcon + DWORD(position), 8, 40, 3, kWhite)) {
            icon->SetId(ID_ROWS);
            icon->SetUserValue(0);
        }
        // Without a core there is no table to look in, and the position name stays empty while the
        // icon is still drawn.
        const CString positionName =
            m_pCore ? CGameCore::NameIn(m_pCore->m_tables.m_assistantPositions, position) : CString();
        if (CDrawPrimitive* text = list->AddText(positionName.GetString(), 28, 40, 3, kWhite, -1)) text->SetId(ID_NAME);
    }
    static const SLabelBoxEntry kCaptions[] = {{0, 72, 851, 0}, {0, 176, 9047, 0}, {0, 236, 9048, 0}};
    AddLabelBoxes(*list, kCaptions, 3, 0, 2, 16);
    if (view.Has(CAssistantInfoWindow::PART_LEVELS)) {
        static const DWORD kLevelIcons[3] = {111, 112, 113};
        // The values lie in groups of three per track: the level, the experience and the figure
        // for the next level. Track 1 thus uses indexes 3, 4 and 5. The experience is not drawn
        // here but appears in the help from RowHelp.
        for (int track = 0; track < 3; ++track) {
            const LONG level = LONG(m_record.m_dwValues[std::size_t(3 * track)]);
            const LONG next = LONG(m_record.m_dwValues[std::size_t(3 * track + 2)]);
            const int top = 96 + 22 * track;
            // Levels take user values 1 to 3 and the next-level figures 4 to 6; 0 belongs to the
            // position icon.
            AddValueCell(*list, kLevelIcons[track], Number("%3d", level), RECT{8, top, 76, top + 20}, ID_ROWS,
                         DWORD(1 + track));
            // A next-level figure of 0 is not shown as a number but replaced by a text.
            const CString nextText = next == 0 ? CString(FormatGameMessage(9014)) : Number("%3d", next);
            AddValueCell(*list, 117, nextText, RECT{84, top, 192, top + 20}, ID_ROWS, DWORD(4 + track));
            if (CSprite* mark = list->AddSprite(386, 76, top, 3, kWhite)) {
                mark->SetGraphicInRect(386, 76, top, 8, 20, kWhite);
                mark->SetId(ID_NAME);
            }
        }
    }
    // Emptied before the part is checked, so that a record without skills does not leave the
    // previous record's list to the hover code.
    m_skills.clear();
    if (!view.Has(CAssistantInfoWindow::PART_SKILLS)) return;
    // A table row holds the skill id, the list flag, six values and, at index 8, the state. Rows
    // with state 0 are left out; the others are inserted in sorted order.
    for (const auto& row : m_record.m_dwTable) {
        assistantcells::SSkill skill;
        skill.skillId = row[0];
        skill.listFlag = row[1];
        std::copy(row + 2, row + 8, skill.values);
        skill.state = row[8];
        skill.sortState = row[8];
        if (skill.state != 0) assistantcells::InsertSorted(m_skills, skill, m_pCore);
    }
    // The left edges of the next free cell in the two icon rows. Cells run from 8 to 288 in steps
    // of 28, which makes 11 to a row.
    int rowOne = 8;
    int rowTwo = 8;
    for (std::size_t i = 0; i < m_skills.size(); ++i) {
        const assistantcells::SSkill& skill = m_skills[i];
        RECT cell{};
        // Flag 0 goes to the upper row and other flags to the lower. Once the upper row is full,
        // further skills with flag 0 move on to the lower one.
        if (skill.listFlag == 0 && rowOne <= 288) {
            cell = RECT{rowOne, 200, rowOne + 24, 228};
            rowOne += 28;
        } else if (rowTwo <= 288) {
            cell = RECT{rowTwo, 260, rowTwo + 24, 288};
            rowTwo += 28;
        } else {
            // Goes on instead of stopping: with the lower row full, a later skill with flag 0 may
            // still fit in the upper row.
            continue;
        }
        // The user value is the index in m_skills, so the list must not be reordered without
        // drawing the icons again.
        assistantcells::AddSkillIcon(*list, m_pCore, skill.skillId, skill.state, cell, ID_SKILLS, DWORD(i), 3);
    }
}

// Turns a row's user value into its help text; an unknown value gives an empty string, which shows
// no tip. Values 4 to 6 name the tracks 0 to 2: for 5, the experience comes from index 4 and the
// next-level figure from index 5.
CString CAssistantInfoSetChild::RowHelp(DWORD user) const
{
    switch (user) {
    case 0: return FormatGameMessage(9100);
    case 1: return FormatGameMessage(9009);
    case 2: return FormatGameMessage(9010);
    case 3: return FormatGameMessage(9011);
    case 4:
    case 5:
    case 6: {
        const int track = int(user - 4);
        const CParamDigit experience(LONG(m_record.m_dwValues[std::size_t(3 * track + 1)]));
        const CParamDigit next(LONG(m_record.m_dwValues[std::size_t(3 * track + 2)]));
        return FormatGameMessage(9013, &experience, &next);
    }
    default: return CString();
    }
}

// Skills are looked at first, and the plain row help follows only if no skill is under the cursor,
// so the two kinds of tip do not compete.
void CAssistantInfoSetChild::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    if (!IsActive()) return;
    const CDrawPrimitive* hit = assistantcells::HoverSkills(*this, ID_SKILLS, m_skills, m_pHovered);
    if (m_pHovered) return;
    if (hit && (hit->GetId() & ID_ROWS)) {
        const CString text = RowHelp(hit->GetUserValue());
        if (!text.IsEmpty()) ShowTooltip(hit->GetScreenRect(), text.GetString());
    }
}

// ---- State child ---------------------------------------------------------------------------------

CAssistantInfoStateChild::~CAssistantInfoStateChild() { EndFromDestructor(); }

// Stores the core and the record before creating the window, as OnCreate draws from them.
BOOL CAssistantInfoStateChild::CreateWith(const CGameCore* core, const CAssistantDetail& record, CDxWindow* parent)
{
    m_pCore = core;
    m_record = record;
    return CDxWindow::Create(RECT{8, 220, 8 + 304, 220 + 144}, MODE_CHILD, kChildStyle, CAssistantInfoWindow::ID_STATE,
                             parent);
}

void CAssistantInfoStateChild::SetRecord(const CAssistantDetail& record)
{
    m_record = record;
    Draw();
}

void CAssistantInfoStateChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    Draw();
}

// Rebuilds the counter, job and aptitude rows from the copied record. Their user values are 0, 1
// and 2 to 7, the numbering RowHelp is written for.
void CAssistantInfoStateChild::Draw()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(ID_ROWS, TRUE);
    list->RemoveById(ID_OTHER, TRUE);
    const SAssistantView view{&m_record};
    if (view.Has(CAssistantInfoWindow::PART_COUNTER))
        AddValueCell(*list, 167, Number("%d", int(m_record.m_dwTail[0])), RECT{8, 86, 60, 106}, ID_ROWS, 0);
    // The job (from the entry); a job the table lacks leaves its row out.
    const DWORD jobId = view.Has(CAssistantInfoWindow::PART_ENTRY) ? m_record.m_entry.m_dwValue2 : 0;
    if (const CDataJob* job = m_pCore ? m_pCore->m_tables.m_jobs.Find(jobId) : nullptr) {
        const CString name = CGameCore::NameIn(m_pCore->m_tables.m_jobs, LONG(jobId));
        AddIconCaptionRow(
            *list,
            SIconCaptionRow{DWORD(GetTypeGraphicId(int(job->m_wValue))), name.GetString(), ID_ROWS, 1, kWhite, 0}, 8,
            110, 3);
    }
    // The six aptitudes come last, so a record without them can end the drawing here.
    if (!view.Has(CAssistantInfoWindow::PART_POINTS)) return;
    for (int k = 0; k < 6; ++k) {
        const int top = 22 * k;
        const int aptitude = assistantcells::SignedByte(m_record.m_byTail[k]);
        // The aptitudes start at user value 2 because 0 and 1 are the counter and the job. The
        // icons run from the same first icon as in the point dialog.
        assistantcells::AddAptitudeCells(*list, aptitude, kFirstPositionIcon + DWORD(k), RECT{226, top, 278, top + 20},
                                         RECT{278, top, 296, top + 20}, ID_ROWS, DWORD(k + 2), 3);
    }
}

// Takes the offset of 2 off again for the aptitudes: user value 4 is the third one and gives text
// 30097.
CString CAssistantInfoStateChild::RowHelp(DWORD user)
{
    if (user == 0) return FormatGameMessage(9024);
    if (user == 1) return FormatGameMessage(9026);
    if (user >= 2 && user <= 7) return FormatGameMessage(30095 + user - 2);
    return CString();
}

void CAssistantInfoStateChild::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    if (IsActive()) hoverhelp::ShowHelp(*this, ID_ROWS, RowHelp);
}

// ---- Window --------------------------------------------------------------------------------------

CAssistantInfoWindow::CAssistantInfoWindow(const CGameCore* core, const CAssistantInfoData& data,
                                           CRy3DAssistantWindow::LookIdOf looks)
    : m_pCore(core), m_data(data)
{
    // The preview gets a copy and the equipment window, coming last, the original. The order
    // matters, as looks must not be used after the move.
    m_preview.SetItemLooks(looks);
    m_equip.SetItemLooks(std::move(looks));
}

CAssistantInfoWindow::~CAssistantInfoWindow() { EndFromDestructor(); }

// Checks that an assistant id fits the signed byte used in requests: 100 comes back unchanged and
// passes, while 200 would come back as -56 and is refused. On refusal the output is not written,
// so callers must look at the result.
BOOL CAssistantInfoWindow::WireId(LONG id, DWORD* out)
{
    const LONG wire = assistantcells::SignedByte(DWORD(id));
    if (wire != id) return FALSE;
    *out = DWORD(wire);
    return TRUE;
}

// True if the data belong to the player's own character; false when there is no core or character.
// OnCreate adds the action buttons on this condition.
BOOL CAssistantInfoWindow::IsOwn() const
{
    const CCoreCharacter* own = Own(m_pCore);
    return own && DWORD(own->GetId()) == m_data.m_dwValue;
}

// The window grows with its four action buttons, within 696 and 800 pixels. Button widths of 300
// in all give 656, which is raised to 692 and becomes 696; 400 in all give 760. The width is kept
// because the blue line is drawn from it later.
BOOL CAssistantInfoWindow::Create(CDxWindow* parent)
{
    m_bRefreshed = FALSE;
    int width = 356;
    for (DWORD face : {274u, 277u, 292u, 280u}) width += int(GetButtonImageSize(face).cx);
    m_nWidth = std::min(std::max(width, 692) + 4, 800);
    return CDxWindow::Create(CenteredCommandWindowRect(m_nWidth, 396), MODE_TOP, kStyle, WINDOW_ID, parent);
}

// The record of the chosen tab, or null if the index is out of range, the slot is negative or the
// id is -1. The result points into m_data and is not a copy.
const CAssistantDetail* CAssistantInfoWindow::Selected() const
{
    if (m_nSelected < 0 || m_nSelected >= CAssistantInfoData::ROOM) return nullptr;
    const CAssistantDetail& detail = m_data.m_assistants[m_nSelected];
    return detail.m_nSlot >= 0 && detail.m_entry.m_nId != -1 ? &detail : nullptr;
}

// Shares the checks of the const version. Casting the const away is allowed because this window
// itself is not const here.
CAssistantDetail* CAssistantInfoWindow::Selected()
{
    return const_cast<CAssistantDetail*>(static_cast<const CAssistantInfoWindow*>(this)->Selected());
}

// Creates the buttons, the dividing lines and the tabs before the first Refresh. For another
// character's assistants the four action buttons are left out.
void CAssistantInfoWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kClose[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kClose, 1);
    if (IsOwn()) {
        static const SCommandButtonPair kActions[] = {
            {274, ID_RENAME}, {277, ID_POINTS}, {292, ID_EQUIP}, {280, ID_DISMISS}};
        AddButtonRow(kActions, 4, POINT{340, 326}, 0x100000);
        for (const auto& action : kActions)
            if (CDxWindow* button = GetDlgItem(action.commandId)) button->ShowWindow(SHOW_NOACTIVATE);
        const CCoreCharacter* own = Own(m_pCore);
        // Dismissing is blocked while the first cached value of the player's character is 0.
        if (CDxWindow* dismiss = GetDlgItem(ID_DISMISS); dismiss && own && own->m_nCachedValue[0] == 0)
            dismiss->EnableWindow(0);
    }
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        if (CDrawPrimitive* line = list->AddBlueLine(0, 20, m_nWidth - 4, 4, 1, kLine)) line->SetId(ID_BLUE_LINE);
        if (CDrawPrimitive* line = list->AddVerticalLine(320, 40, 4, 310, 1, kLine)) line->SetId(ID_LINE);
    }
    static const SCommandButtonPair kTabs[] = {{318, ID_TAB}, {320, ID_TAB + 1}};
    AddButtonRow(kTabs, 2, POINT{0, 0}, 0x120000);
    for (int slot = 0; slot < 2; ++slot) {
        m_pTabs[slot] = GetDlgItem(ID_TAB + slot);
        if (m_pTabs[slot]) m_pTabs[slot]->ShowWindow(SHOW_NOACTIVATE);
    }
    // Without a second assistant its tab stays visible but disabled, and SelectTab then ignores
    // it.
    if (m_pTabs[1] && m_data.m_assistants[1].m_entry.m_nId == -1) m_pTabs[1]->EnableWindow(0);
    m_nSelected = 0;
    SetTabs();
    Refresh();
}

// Sets the check marks from m_nSelected. The cast also covers a missing tab, as a null pointer
// simply stays null.
void CAssistantInfoWindow::SetTabs()
{
    for (int slot = 0; slot < 2; ++slot)
        if (auto* tab = dynamic_cast<CDxButton*>(m_pTabs[slot])) tab->SetCheck(slot == m_nSelected ? 1 : 0);
}

void CAssistantInfoWindow::SelectTab(int slot)
{
    if (!m_pTabs[slot] || !m_pTabs[slot]->IsWindowEnabled()) return;
    m_nSelected = slot;
    Refresh();
    SetTabs();
}

// Brings the preview and both panels in line with the chosen record. The panels are created on the
// first call and given the new record on later ones. They keep copies, so this has to follow any
// change in m_data that should be seen. With no valid record, what is on screen stays.
void CAssistantInfoWindow::Refresh()
{
    const CAssistantDetail* record = Selected();
    if (!record) return;
    const std::array<BYTE, 36> look = assistantcells::LookBytes(record->m_entry.m_dwLook);
    m_preview.SetAssistantLook(look.data());
    m_preview.CreateInRect(RECT{8, 32, 312, 358}, this);
    if (m_set.HasParentOrChild()) {
        m_set.SetRecord(*record);
    } else if (m_set.CreateWith(m_pCore, *record, this)) {
        m_set.ShowWindow(SHOW_NOACTIVATE);
    }
    if (m_stateChild.HasParentOrChild()) {
        m_stateChild.SetRecord(*record);
    } else if (m_stateChild.CreateWith(m_pCore, *record, this)) {
        m_stateChild.ShowWindow(SHOW_NOACTIVATE);
    }
    m_bRefreshed = TRUE;
}

// The line's colour tells whether the window is enabled, so the line is removed by its id and
// drawn again in the matching colour.
void CAssistantInfoWindow::OnEnable(int enabled)
{
    CCommandBaseWindow::OnEnable(enabled);
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(ID_BLUE_LINE, TRUE);
    if (CDrawPrimitive* line = list->AddBlueLine(0, 20, m_nWidth - 4, 4, 1, enabled ? kLine : kLineDisabled))
        line->SetId(ID_BLUE_LINE);
}

// The shift comes after the base class has handled the new size, and is applied to the rectangle
// the background has at that point.
void CAssistantInfoWindow::OnSize(int moved, int resized)
{
    CCommandBaseWindow::OnSize(moved, resized);
    // The tab row stays uncovered: the background starts 24 pixels lower.
    if (CDrawPrimitive* back = GetListPrimitive(LIST_WINDOW)) {
        RECT r = back->GetRect();
        r.top += 24;
        back->SetRect(r);
    }
}

// Shows an error over this window and disables it. The window comes back through the ID_ERROR
// command, which destroys the box and calls Reopen.
void CAssistantInfoWindow::ShowInfoError(DWORD text)
{
    if (!m_error.HasParentOrChild() && m_error.Create(ID_ERROR, this, FormatGameMessage(text), 1)) {
        m_error.ShowWindow(SHOW_ACTIVATE);
        PlaySoundEffect(kErrorSound, 0);
    }
    EnableWindow(0);
}

void CAssistantInfoWindow::Reopen()
{
    EnableWindow(1);
    SetActiveWindow();
}

// Cancels the running command as a whole rather than just hiding this window.
int CAssistantInfoWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CAssistantInfoWindow::RenameAnswered()
{
    // The name must be read before the popup is destroyed, because GetName gives an empty string
    // once the edit box is gone.
    const CString name = m_name.GetName();
    m_name.Destroy();
    Reopen();
    CAssistantDetail* record = Selected();
    // An empty or unchanged name ends here without a request, with the window already usable
    // again.
    if (!record || name.IsEmpty() || name == record->m_entry.m_strName) return;
    DWORD wire = 0;
    if (!WireId(record->m_entry.m_nId, &wire)) {
        ShowInfoError(1139);
        return;
    }
    const int serial = CommandSends().SendAssistantName(wire, name);
    if (serial == -1) return;
    BeginRequest(serial);
    // The window was opened again above and is now blocked until the answer arrives;
    // OnRenameAnswer opens it when the new name is in place. If nothing was sent, it stays usable.
    EnableWindow(0);
}

// Works like RenameAnswered: the figures are copied out before the dialog is destroyed, the window
// is opened again, and it is disabled once a request is under way.
void CAssistantInfoWindow::PointsAnswered()
{
    const int spent = m_points.GetSpent();
    BYTE added[6];
    for (int k = 0; k < 6; ++k) added[k] = BYTE(m_points.GetAddedPoints()[k]);
    m_points.Destroy();
    Reopen();
    CAssistantDetail* record = Selected();
    if (spent < 1 || !record) return;
    DWORD wire = 0;
    if (!WireId(record->m_entry.m_nId, &wire)) {
        ShowInfoError(1139);
        return;
    }
    const int serial = CommandSends().SendAssistantPoints(wire, added);
    if (serial == -1) return;
    BeginRequest(serial);
    EnableWindow(0);
}

// Hides this window while the equipment window is open. That happens after the creation has
// succeeded, so a failure leaves this window on screen. The equipment window's closing command
// reverses it.
void CAssistantInfoWindow::OpenEquipment()
{
    const CAssistantDetail* record = Selected();
    if (!record || m_equip.HasParentOrChild()) return;
    if (!m_equip.Create(this, record->m_entry.m_nId)) return;
    m_equip.ShowWindow(SHOW_ACTIVATE);
    EnableWindow(0);
    ShowWindow(SHOW_HIDE);
}

void CAssistantInfoWindow::Ask(CYesNoWindow& box, int id, const WCHAR* text) { box.AskOver(id, this, text); }

// Receives the button clicks as well as the results the popups and question boxes post with their
// own ids. The record may be null, so the branches that need it test it first.
void CAssistantInfoWindow::OnCommand(int id, int code, int value)
{
    const CAssistantDetail* record = Selected();
    switch (id) {
    case ID_CLOSE:
        if (code == 0) CommandRun().CloseCommand();
        return;
    case ID_TAB:
    case ID_TAB + 1:
        if (code == 0) SelectTab(id - ID_TAB);
        return;
    case ID_RENAME:
        if (code != 0 || m_name.HasParentOrChild()) return;
        if (m_name.Create(this)) {
            m_name.ShowWindow(SHOW_ACTIVATE);
            EnableWindow(0);
        }
        return;
    case ID_POINTS:
        if (code != 0 || !record || m_points.HasParentOrChild()) return;
        {
            signed char points[6];
            // The stored bytes are read as signed here, so that 255 becomes the -1 that the dialog
            // takes as not raisable.
            for (int k = 0; k < 6; ++k) points[k] = static_cast<signed char>(record->m_byTail[k]);
            // Must come before Create, which uses these limits. The free points are the value that
            // OnPointsAnswer later overwrites.
            m_points.Prepare(record->m_byValue[1], points);
        }
        if (m_points.Create(this)) {
            m_points.ShowWindow(SHOW_ACTIVATE);
            EnableWindow(0);
        }
        return;
    case ID_EQUIP:
        if (code == 0 && record) OpenEquipment();
        return;
    case CChangeAssistantEquipWindow::WINDOW_ID:
        // The equipment window closed: this window takes over again.
        if (code != 0) return;
        if (m_equip.HasParentOrChild()) m_equip.Destroy();
        Reopen();
        ShowWindow(SHOW_ACTIVATE);
        return;
    case ID_DISMISS:
        if (code != 0 || !record) return;
        {
            const CParamString name(record->m_entry.m_strName.GetString());
            Ask(m_first, ID_DISMISS_FIRST, FormatGameMessage(2912, &name));
        }
        return;
    case ID_DISMISS_FIRST:
        if (code == 0) {
            // Dismissing takes two questions. The first box is destroyed before the second is
            // asked, and nothing is sent until the second is also agreed to.
            m_first.Destroy();
            Ask(m_second, ID_DISMISS_SECOND, FormatGameMessage(2913));
        } else if (code == 1) {
            m_first.CloseOver(this);
        }
        return;
    case ID_DISMISS_SECOND:
        if (code == 1) {
            m_second.CloseOver(this);
            return;
        }
        if (code != 0) return;
        m_second.Destroy();
        SetActiveWindow();
        if (record) {
            DWORD wire = 0;
            // A refused or failed send gives the window back with its error.
            const int serial = WireId(record->m_entry.m_nId, &wire) ? CommandSends().SendDismissAssistant(wire) : -1;
            // Once the request is out, the branch ends before the lines that enable the window and
            // show the error. A missing record reaches those lines too.
            if (serial != -1) {
                BeginRequest(serial);
                return;
            }
        }
        EnableWindow(1);
        ShowInfoError(1139);
        return;
    case CAssistantNameWindow::WINDOW_ID:
        if (code == 0) RenameAnswered();
        if (code == 1) {
            m_name.Destroy();
            Reopen();
        }
        return;
    case CAssistantDividePointDialog::WINDOW_ID:
        if (code == 0) PointsAnswered();
        if (code == 1) {
            m_points.Destroy();
            Reopen();
        }
        return;
    case ID_ERROR:
        if (code == 0) {
            if (m_error.HasParentOrChild()) m_error.Destroy();
            Reopen();
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// Handles the answer to a rename. A negative status shows an error. Otherwise the name is stored
// only in a record with this id and while the serial is that of the pending request; FALSE means
// nothing matched.
BOOL CAssistantInfoWindow::OnRenameAnswer(int serial, LONG status, LONG assistantId, const CString& name)
{
    if (status < 0) {
        ShowInfoError(2107);
        return TRUE;
    }
    for (int slot = 0; slot < CAssistantInfoData::ROOM; ++slot) {
        CAssistantDetail& detail = m_data.m_assistants[slot];
        if (detail.m_nSlot < 0 || detail.m_entry.m_nId != assistantId || GetRequestSerial() != serial) continue;
        m_bRefreshed = TRUE;
        detail.m_entry.m_strName = name;
        // The stored name is shown first, and then the request is ended and the window opened
        // again.
        Refresh();
        SetTabs();
        EndRequest(TRUE);
        Reopen();
        return TRUE;
    }
    return FALSE;
}

// Takes over the new aptitudes, the remaining free points and the changed skill states for the
// assistant with this id. The caller must supply 6 point bytes and 15 pairs. FALSE means that no
// record matched.
BOOL CAssistantInfoWindow::OnPointsAnswer(LONG assistantId, LONG freePoints, const BYTE* points,
                                          const SAssistantSkillPair* pairs)
{
    for (int slot = 0; slot < CAssistantInfoData::ROOM; ++slot) {
        CAssistantDetail& detail = m_data.m_assistants[slot];
        if (detail.m_nSlot < 0 || detail.m_entry.m_nId != assistantId) continue;
        m_bRefreshed = TRUE;
        std::copy(points, points + 6, detail.m_byTail);
        detail.m_byValue[1] = BYTE(freePoints);
        // Each pair sets the state of the table rows with its skill id; pairs without such a row
        // have no effect. A skill going from state 0 to another becomes visible with the Refresh
        // below, since state 0 is not drawn.
        for (int p = 0; p < kSkillRows; ++p)
            for (auto& row : detail.m_dwTable)
                if (row[0] == pairs[p].wSkill) row[8] = pairs[p].byValue;
        Refresh();
        EndRequest(TRUE);
        Reopen();
        return TRUE;
    }
    return FALSE;
}

// Sorts the server's answers by operation name, unpacks their records and calls the matching
// handler. What it does not know goes to the base class.
BOOL CAssistantInfoWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    const std::string operation = answer.operation;
    if (operation == "DeliverAssistantInfo" && answer.values.size() >= 2 && !answer.records.empty()) {
        // The record holds a pointer to a string, and the cast returns a pointer to that pointer,
        // or null if the type is not exactly this one. Both levels are therefore tested, and a
        // missing name becomes an empty string.
        const auto* name = std::any_cast<CString*>(&answer.records[0]);
        return OnRenameAnswer(answer.serial, answer.values[0], answer.values[1], name && *name ? **name : CString());
    }
    if (operation == "DeliverAssistantValues" && answer.values.size() >= 2 && answer.records.size() >= 2) {
        const auto* bytes = std::any_cast<std::array<BYTE, 6>*>(&answer.records[0]);
        const auto* pairs = std::any_cast<std::array<SAssistantSkillPair, 15>*>(&answer.records[1]);
        // Both arrays must be there, since OnPointsAnswer reads them without any check of its own.
        if (!bytes || !*bytes || !pairs || !*pairs) return FALSE;
        return OnPointsAnswer(answer.values[0], answer.values[1], (*bytes)->data(), (*pairs)->data());
    }
    // The equipment window's data and details reach it through this window.
    if (operation == "DeliverAssistantEquipData" && !answer.records.empty()) {
        const auto* data = std::any_cast<CChangeAssistantEquipData*>(&answer.records[0]);
        if (data && *data) m_equip.SetData(**data);
        return TRUE;
    }
    if (operation == "DeliverAssistantCheck") {
        const auto* items = answer.records.empty() ? nullptr : std::any_cast<CEquipDataArray*>(&answer.records[0]);
        // Stands in when the answer brings no items, so that the serial and the result still reach
        // the equipment window.
        const CEquipDataArray none;
        // A 0 from the equipment window, its sign that the command must end, is handed on as
        // FALSE.
        return m_equip.OnEquipItemsAnswer(items && *items ? **items : none, answer.serial, answer.result) ? TRUE
                                                                                                          : FALSE;
    }
    return CCommandBaseWindow::OnWindowAnswer(answer);
}
