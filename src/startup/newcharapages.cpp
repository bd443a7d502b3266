/*
 * Implements the pages of a character creation dialog: nation, job, appearance, equipment, name
 * and a closing summary. The pages share one CCharaMakeParam, handed over by pointer in Create, so
 * what one page writes the next one reads. Input from a list, selector, grid or button reaches a
 * page's OnCommand, which updates the param, redraws the details and reports to the parent through
 * Notify under the page's own id. The param pointer has to be in place before a page's OnCreate
 * runs, because OnCreate reads the choices already made. Going forward, back or quitting is left
 * to the parent; the pages just post the codes for it.
 */
#include "startup/newcharapages.h"

#include <algorithm>
#include <cstdio>

#include "common/utf8.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "data/wordcheck.h"
#include "draw2d/drawmanagers.h"
#include "draw2d/fontmanager.h"
#include "draw2d/stillcache.h"
#include "draw2d/uitables.h"
#include "engine3d/core/camera.h"
#include "engine3d/core/picking.h"
#include "engine3d/models/modeldata.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/equiptips.h"
#include "hud/tips/skilltips.h"
#include "hud/tips/texttips.h"
#include "settings/sound/soundsystem.h"
#include "startup/charapreview.h"
#include "startup/startupsession.h"
#include "startup/startupwindow.h"
#include "ui/itemparts.h"
#include "ui/screenoverlays.h"
#include "ui/windowmanager.h"
#include "world/characters/charactermodel.h"

IMPLEMENT_DYNAMIC(CNewCharaChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CListCharaMekeNation, CListBaseChild)
IMPLEMENT_DYNAMIC(CListCharaMekeJob, CListBaseChild)
IMPLEMENT_DYNAMIC(CNewCharaNationChild, CNewCharaChild)
IMPLEMENT_DYNAMIC(CNewCharaJobChild, CNewCharaChild)
IMPLEMENT_DYNAMIC(CCharaBody, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CAppearSelect, CNewCharaChild)
IMPLEMENT_DYNAMIC(CNewCharaAppearChild, CNewCharaChild)
IMPLEMENT_DYNAMIC(CNewCharaEquipGridChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CNewCharaEquipSetChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CNewCharaEquipChild, CNewCharaChild)
IMPLEMENT_DYNAMIC(CNewCharaNameChild, CNewCharaChild)
IMPLEMENT_DYNAMIC(CNewCharaEndChild, CNewCharaChild)

namespace {

// Style words for the plain child windows, the lists and the edit box. The list style holds every
// bit of the edit style, and that one holds the child bit.
constexpr DWORD kChildStyle = 0x20;
constexpr DWORD kListStyle = 0x10060;
constexpr DWORD kEditStyle = 0x60;
constexpr UINT kIconLayer = 12, kTextLayer = 10;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// Places a box of the given size in the middle of the desktop. The division drops the odd pixel:
// on a desktop 800 wide, a width of 201 gives x = 299. A box larger than the desktop gets a start
// before the desktop's own edge.
RECT Centred(int width, int height)
{
    RECT desktop;
    CDxWindowManager::GetInstance().GetDesktopRect(&desktop);
    const LONG x = desktop.left + (desktop.right - desktop.left - width) / 2;
    const LONG y = desktop.top + (desktop.bottom - desktop.top - height) / 2;
    return RECT{x, y, x + width, y + height};
}

// Jobs 2 and 3 have their own icon; every other value, an unknown job included, falls back to 401.
DWORD JobIcon(int job) { return job == 2 ? 402u : job == 3 ? 403u : 401u; }

// An id without a record gives an empty string, so the caller can pass the result on without a
// check.
CString NationText(int nation)
{
    const CDataNation* record = tips::Find(&CStaticDataTables::m_nations, nation);
    return record ? record->GetText() : CString();
}

// Gives an empty string while there is no game core to ask.
CString SkillName(LONG skill)
{
    const CGameCore* core = tips::Core();
    return core ? core->GetSkillName(skill) : CString();
}

CString NumberText(int value)
{
    // The longest int, -2147483648, takes 11 characters and the terminator, so 16 bytes are
    // enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    std::u16string out;
    // Digits and the minus sign are ASCII, so widening char by char yields valid UTF-16.
    for (const char* p = text; *p; ++p) out.push_back(static_cast<char16_t>(*p));
    return CString(out.c_str());
}

BOOL Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Converts the two corners one by one; the size stays as it was as long as the window mapping is a
// plain shift.
RECT ClientToScreenRect(const CDxWindow& window, RECT r)
{
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    window.ClientToScreen(&a);
    window.ClientToScreen(&b);
    return RECT{a.x, a.y, b.x, b.y};
}

// Opens a detail tip beside a client area of the window. The address in key marks the owner:
// passing the same address to CloseForOwner later closes the tip, which is why the callers use the
// address of their own m_dwTipKey.
void OpenTip(E_DETAIL_INFO kind, const CDxWindow& window, const RECT& client, const CDetailInfoBase::CDetailData& data,
             const DWORD* key)
{
    GetDetailInfoManager().OpenDetailInfo(kind, ClientToScreenRect(window, client), data, key);
}

}  // namespace

// ---- the page base ---------------------------------------------------------------------

CNewCharaChild::~CNewCharaChild() { EndFromDestructor(); }

// The page keeps the param pointer and writes through it, so the object must outlive the page.
// Everything is reset before the window is created, since creation is what leads to
// CreateNavButtons filling m_pNav.
BOOL CNewCharaChild::Create(const RECT& rect, int id, CDxWindow* parent, CCharaMakeParam* param)
{
    m_pParam = param;
    m_nLastError = 0;
    for (CTextureCacheButton*& b : m_pNav) b = nullptr;
    return CDxWindow::Create(rect, MODE_CHILD, kChildStyle | STYLE_CLOSE_BY_USER, id, parent);
}

// Takes the error box down before the page itself. The button pointers are cleared last, so that
// GetNavButton answers null after the page is gone instead of handing out a stale pointer.
void CNewCharaChild::OnDestroy()
{
    if (m_error.HasParentOrChild()) m_error.Destroy();
    CRyBaseWindow::OnDestroy();
    for (CTextureCacheButton*& b : m_pNav) b = nullptr;
}

// Smallest width that holds the three buttons. The 40 matches the layout in CreateNavButtons: 16
// to the right of the quit button, 8 between quit and next, and 16 left over before the back
// button.
int CNewCharaChild::GetNavButtonsWidth(DWORD nextFace)
{
    return CStartupWindow::Face(FACE_QUIT).GetSize().cx + CStartupWindow::Face(nextFace).GetSize().cx +
           CStartupWindow::Face(FACE_BACK).GetSize().cx + 40;
}

// Lays the buttons out from right to left: quit, next, back. Each position depends on the left
// edge of the button before it, so the creation order can't be changed. The last page passes
// another face for the middle button, which still has the id ID_NEXT.
void CNewCharaChild::CreateNavButtons(DWORD nextFace)
{
    const RECT& r = GetRect();
    const int width = r.right - r.left, top = (r.bottom - r.top) - 40;
    m_pNav[0] = CStartupWindow::AddButtonRightAligned(*this, FACE_QUIT, ID_QUIT, width - 16, top);
    // If the quit button could not be made, the page margin is used as its edge and the row simply
    // moves right.
    int right = (m_pNav[0] ? static_cast<int>(m_pNav[0]->GetRect().left) : width - 16) - 8;
    m_pNav[1] = CStartupWindow::AddButtonRightAligned(*this, nextFace, ID_NEXT, right, top);
    right = m_pNav[1] ? static_cast<int>(m_pNav[1]->GetRect().left) : right;
    m_pNav[2] = CStartupWindow::AddButtonRightAligned(*this, FACE_BACK, ID_BACK, right, top);
}

CTextureCacheButton* CNewCharaChild::GetNavButton(int id) const
{
    // Relies on ID_QUIT, ID_NEXT and ID_BACK being consecutive in this order, the order in which
    // m_pNav is filled.
    return id >= ID_QUIT && id <= ID_BACK ? m_pNav[id - ID_QUIT] : nullptr;
}

// Posts to the parent with this page's id as the command id; that is how the parent tells the
// pages apart. Without a parent the message is dropped.
void CNewCharaChild::Notify(int code, int value)
{
    if (CDxWindow* parent = GetParent()) parent->PostCommand(GetId(), code, value);
}

// Shows a message box and blocks the page until it is answered. The message number is recorded
// first, so m_nLastError is set even if the box can't be created.
void CNewCharaChild::ShowPageError(int message)
{
    m_nLastError = message;
    if (m_error.HasParentOrChild()) m_error.Destroy();
    // Leaves before EnableWindow(0): a page disabled without a box would have nothing to enable it
    // again.
    if (!m_error.Create(ID_ERROR_BOX, this, FormatGameMessage(static_cast<DWORD>(message)), 0)) return;
    const RECT& r = m_error.GetRect();
    // The box's size is known only once it exists with its text, so it is created first and
    // centred afterwards.
    const RECT at = Centred(r.right - r.left, r.bottom - r.top);
    m_error.MoveWindow(at.left, at.top, at.right - at.left, at.bottom - at.top);
    EnableWindow(0);
    m_error.ShowWindow(SHOW_ACTIVATE);
}

// Common handling for the navigation buttons and the error box. Derived pages treat their own ids
// first and send the rest here. A button's code 0 is the one that counts; others are ignored.
void CNewCharaChild::OnCommand(int id, int code, int)
{
    switch (id) {
    case ID_QUIT:
        if (code == 0) Notify(CODE_QUIT);
        break;
    case ID_NEXT:
        if (code == 0) Notify(CODE_NEXT);
        break;
    case ID_BACK:
        if (code == 0) Notify(CODE_BACK);
        break;
    // Whatever the answer was, the box goes and the page gets back its input and activation,
    // undoing the EnableWindow(0) of ShowPageError.
    case ID_ERROR_BOX:
        if (m_error.HasParentOrChild()) m_error.Destroy();
        EnableWindow(1);
        SetActiveWindow();
        break;
    default: break;
    }
}

// ---- the nation page -------------------------------------------------------------------

namespace {
// Offsets within a row: the rank graphic at the left edge, the name 30 to its right.
const SPartDef kNationRow[] = {{0, 0, 0}, {30, 0, 0}};
// Job icon, name, three parameter icons and values.
const SPartDef kJobRow[] = {{0, 0, 0},    {52, 6, 0},   {52, 26, 0},  {92, 26, 0},
                            {108, 26, 0}, {148, 26, 0}, {164, 26, 0}, {204, 26, 0}};
}  // namespace

CListCharaMekeNationItem::CListCharaMekeNationItem(int nation)
{
    SetPrims(kNationRow, 2);
    // The nation id travels as the item's user data and is read back in BuildParts.
    SetUserData(static_cast<DWORD>(nation));
}

// Place is tried first with the primitives the row already has. If it reports failure they are
// cleared, made again from the nation id, and placed by the second call at the end.
void CListCharaMekeNationItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    const int nation = static_cast<int>(GetUserData());
    POINT at;
    GetPrimPos(&at, 0);
    GetPrim(0).primitive = list->AddSpriteAt(DWORD(GetRankGraphicId(nation)), at, kIconLayer, kWhite);
    const CString name = CStartupSession::GetNationName(nation);
    GetPrimPos(&at, 1);
    GetPrim(1).primitive = list->AddTextAt(name.GetString(), at, kTextLayer, kWhite, -1);
    Place(rect, list);
}

void CNewCharaNationChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    // The picture of an earlier opening went with its list.
    m_pPicture = nullptr;
    // The text and the list come into being before ShowNationDetails, which reads the list's
    // selection and writes the text.
    CreateNavButtons();
    const RECT& r = GetRect();
    const int width = r.right - r.left;
    if (m_text.Create(RECT{16, 172, width - 16, 256}, kChildStyle, ID_TEXT, this)) m_text.ShowWindow(SHOW_NOACTIVATE);
    if (m_list.Create(RECT{16, 40, 258, 164}, kListStyle, ID_LIST, this)) m_list.ShowWindow(SHOW_ACTIVATE);
    CCharaMakeManager& manager = GetCharaMakeManager();
    // m_ids runs parallel to the list: entry i is the nation shown in row i. ShowNationDetails
    // depends on that, so items have to be added in this same order.
    manager.GetNationList(m_list.m_ids);
    for (BYTE id : m_list.m_ids) m_list.AddItem(new CListCharaMekeNationItem(id), 210);
    int row = -1;
    for (std::size_t i = 0; i < m_list.m_ids.size(); ++i)
        if (m_list.m_ids[i] == Param().GetNation()) row = static_cast<int>(i);
    // The param may hold a nation that is not on offer. With ids {1, 2, 3}, nation 2 selects row
    // 1, while nation 0 is replaced by 1 and row 0 is selected. With an empty list the param stays
    // untouched and no row is selected.
    if (row < 0 && !m_list.m_ids.empty()) {
        Param().SetNation(m_list.m_ids.front());
        manager.ApplyNation(Param());
        row = 0;
    }
    if (row >= 0) {
        m_list.SetCurSel(row);
        m_list.EnsureVisible();
    }
    m_list.SetFocus();
    ShowNationDetails();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT))
        list->AddLabelBoxXYWH(16, 16, width - 32, 20, 1, 9007, 0, 0, kBlack);
}

// Brings the param, the picture and the text in line with the selected row, and then tells the
// parent. Called once from OnCreate and again on each selection in the list.
void CNewCharaNationChild::ShowNationDetails()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (m_pPicture && list) list->Remove(m_pPicture, TRUE);
    m_pPicture = nullptr;
    const int row = m_list.GetCurSel();
    // ApplyNation runs just when the nation really changes, so reopening the page on the same
    // nation does not apply it a second time.
    if (row >= 0 && static_cast<std::size_t>(row) < m_list.m_ids.size() && m_list.m_ids[row] != Param().GetNation()) {
        Param().SetNation(m_list.m_ids[row]);
        GetCharaMakeManager().ApplyNation(Param());
    }
    // Taken from the param, not from the row, so there is still a nation to show when nothing is
    // selected.
    const int nation = Param().GetNation();
    if (list) m_pPicture = list->AddStill(8, 0, DWORD(GetNationStillNumber(nation)), 266, 40, kIconLayer, kWhite);
    m_text.SetText(NationText(nation).GetString());
    Notify(CODE_NATION);
}

// A double click or Enter on a row counts as pressing the next button; a plain selection just
// refreshes the details. The list's other codes stop here and don't reach the base class.
void CNewCharaNationChild::OnCommand(int id, int code, int value)
{
    if (id == ID_LIST) {
        if (code == CListBaseChild::CODE_DOUBLE_CLICK || code == CListBaseChild::CODE_ENTER)
            Notify(CODE_NEXT);
        else if (code == CListBaseChild::CODE_SELECT)
            ShowNationDetails();
        return;
    }
    CNewCharaChild::OnCommand(id, code, value);
}

// ---- the job page ----------------------------------------------------------------------

CListCharaMekeJobItem::CListCharaMekeJobItem(int job)
{
    SetPrims(kJobRow, 8);
    SetUserData(static_cast<DWORD>(job));
}

// Works like the nation row: reuse the primitives if Place accepts them, otherwise build all eight
// and place them.
void CListCharaMekeJobItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    const int job = static_cast<int>(GetUserData());
    POINT at;
    GetPrimPos(&at, 0);
    GetPrim(0).primitive = list->AddStillAt(2, 99, JobIcon(job), at, kIconLayer, kWhite);
    const CString name = CStartupSession::GetJobName(job);
    GetPrimPos(&at, 1);
    GetPrim(1).primitive = list->AddTextAt(name.GetString(), at, kTextLayer, kWhite, -1);
    for (int i = 0; i < 3; ++i) {
        // Icon and value alternate after the first two parts: parameter 0 uses parts 2 and 3,
        // parameter 2 uses parts 6 and 7. These indices must agree with the order of kJobRow.
        GetPrimPos(&at, 2 + 2 * i);
        GetPrim(2 + 2 * i).primitive = list->AddSpriteAt(111u + DWORD(i), at, kIconLayer, kWhite);
        GetPrimPos(&at, 3 + 2 * i);
        const CString value = NumberText(GetCharaMakeManager().FindJobParam(job, i));
        GetPrim(3 + 2 * i).primitive = list->AddTextAt(value.GetString(), at, kTextLayer, kWhite, -1);
    }
    Place(rect, list);
}

// Left empty because the tips of these rows are opened by CListCharaMekeJob::OnMouseMove, which
// knows which part of the row is under the mouse.
void CListCharaMekeJobItem::OnHover() {}

// Tells which parameter cell a point relative to the row lies in, or -1. The cells are 56 wide and
// start at x = 52, each covering one icon and its value from kJobRow: x = 120 with y = 30 falls in
// 108..164 and gives 1.
int CListCharaMekeJob::ParamAt(POINT p)
{
    for (int i = 0; i < 3; ++i) {
        const RECT r{52 + 56 * i, 26, 52 + 56 * i + 56, 46};
        if (Contains(r, p)) return i;
    }
    return -1;
}

// Decides between three states: off the rows the tip is closed, over a parameter its short tooltip
// replaces the job tip, and elsewhere on a row the job tip is opened.
int CListCharaMekeJob::OnMouseMove(UINT flags, POINT point)
{
    CListBaseChild::OnMouseMove(flags, point);
    CSelectListItem* row = ItemFromPoint(point);
    if (!row) {
        GetDetailInfoManager().CloseForOwner(&m_dwTipKey);
        return 1;
    }
    RECT rowRect{};
    GetItemRectByData(&rowRect, row->GetUserData());
    // ParamAt works in row coordinates, so the row's origin, which moves when the list scrolls, is
    // taken off first.
    const POINT inRow{point.x - rowRect.left, point.y - rowRect.top};
    m_nTooltip = ParamAt(inRow);
    if (m_nTooltip >= 0) {
        const RECT anchor{rowRect.left + 52 + 56 * m_nTooltip, rowRect.top + 26, rowRect.left + 108 + 56 * m_nTooltip,
                          rowRect.top + 46};
        const RECT screen = ClientToScreenRect(*this, anchor);
        // Passes a rectangle of zero width at the cell's right edge, one cell height above it: a
        // cell at screen y 100..120 gives y 80..100.
        ShowTooltip(RECT{screen.right, screen.top - (screen.bottom - screen.top), screen.right, screen.top},
                    FormatGameMessage(static_cast<DWORD>(9009 + m_nTooltip)));
        GetDetailInfoManager().CloseForOwner(&m_dwTipKey);
        return 1;
    }
    SStringTipData data;
    // The job descriptions follow one another from job 0 at 30006, so job 2 uses 30008. The end
    // page uses the same base.
    data.messageId = 30006 + static_cast<LONG>(row->GetUserData());
    OpenTip(DETAIL_INFO_STRING, *this, rowRect, data, &m_dwTipKey);
    return 1;
}

int CListCharaMekeJob::OnMouseLeave()
{
    m_nTooltip = -1;
    GetDetailInfoManager().CloseForOwner(&m_dwTipKey);
    return CListBaseChild::OnMouseLeave();
}

// Finds the highest number of skills over all pairs of nation and job. The page is sized with it
// once, so changing the job never needs a taller window. Gives 0 if either list is empty.
int CNewCharaJobChild::LargestSkillCount()
{
    CCharaMakeManager& manager = GetCharaMakeManager();
    std::vector<BYTE> nations, jobs;
    manager.GetNationList(nations);
    manager.GetJobList(jobs);
    int largest = 0;
    for (BYTE n : nations)
        for (BYTE j : jobs) largest = std::max(largest, manager.CountSkillsOf(n, j));
    return largest;
}

RECT CNewCharaJobChild::PageRect()
{
    const int width = std::max(530, GetNavButtonsWidth() + 34);
    const int largest = LargestSkillCount();
    // Each skill needs 30 pixels. Up to five skills use the fixed 272, six come to the same value
    // (6 * 30 + 92), and seven make it 302.
    const int height = largest > 5 ? largest * 30 + 92 : 272;
    return RECT{LEFT, TOP, LEFT + width, TOP + height};
}

// Opening this page drops the equipment chosen so far, also when the user comes back to it and
// keeps the same job.
void CNewCharaJobChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CCharaMakeManager::ClearEquipment(Param());
    CreateNavButtons();
    if (m_list.Create(RECT{16, 40, 244, 216}, kListStyle, ID_LIST, this)) m_list.ShowWindow(SHOW_ACTIVATE);
    CCharaMakeManager& manager = GetCharaMakeManager();
    manager.GetJobList(m_list.m_ids);
    for (BYTE id : m_list.m_ids) m_list.AddItem(new CListCharaMekeJobItem(id), 212);
    int row = -1;
    for (std::size_t i = 0; i < m_list.m_ids.size(); ++i)
        if (m_list.m_ids[i] == Param().GetJob()) row = static_cast<int>(i);
    // As on the nation page, a job that is not on offer is replaced by the first one in the list
    // and applied.
    if (row < 0 && !m_list.m_ids.empty()) {
        Param().SetJob(m_list.m_ids.front());
        manager.ApplyJob(Param());
        row = 0;
    }
    if (row >= 0) {
        m_list.SetCurSel(row);
        m_list.EnsureVisible();
    }
    m_list.SetFocus();
    ShowJobDetails();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddLabelBoxXYWH(16, 16, 228, 20, 1, 9026, 0, 0, kBlack);
        list->AddLabelBoxXYWH(280, 16, 196, 20, 1, 9041, 0, 0, kBlack);
        // The dividing line grows along with the page: 222 for up to six skills, then 22 more than
        // the rows, so seven give 232.
        const int largest = LargestSkillCount() * 30;
        list->AddVerticalLine(260, 16, 4, largest < 199 ? 222 : largest + 22, 1, kWhite);
    }
}

// Applies the selected job if it differs from the param's, then rebuilds the list of skills on the
// right. The job has to be applied before the slots are read, as the slots shown are those of the
// param.
void CNewCharaJobChild::ShowJobDetails()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    // The skill icons and names carry the SKILL_GROUP id so that they can be removed together,
    // while the labels and the line drawn by OnCreate stay.
    if (list) list->RemoveByMask(SKILL_GROUP, TRUE);
    m_skills.clear();
    const int row = m_list.GetCurSel();
    if (row >= 0 && static_cast<std::size_t>(row) < m_list.m_ids.size() && m_list.m_ids[row] != Param().GetJob()) {
        Param().SetJob(m_list.m_ids[row]);
        GetCharaMakeManager().ApplyJob(Param());
    }
    // Job skills are listed before nation skills.
    const CCharaMakeSkill* slots[2] = {Param().GetJobSkills(), Param().GetNationSkills()};
    const int counts[2] = {CCharaMakeParam::JOB_SKILLS, CCharaMakeParam::NATION_SKILLS};
    int y = 40;
    for (int part = 0; part < 2; ++part)
        for (int i = 0; i < counts[part]; ++i) {
            const LONG skill = slots[part][i].nSkillId;
            // Empty slots leave no gap. Job slots {5, 0, 7} followed by nation slot {9} give rows
            // at y = 40, 70 and 100, and m_skills = {5, 7, 9}.
            if (skill == 0) continue;
            // Stored even when there is no draw list, and in the order of the rows: OnMouseMove
            // works out a row's position from the index in m_skills.
            m_skills.push_back(skill);
            if (list) {
                if (CDrawPrimitive* icon = list->AddStill(0, 0, static_cast<DWORD>(skill), 288, y, kIconLayer, kWhite))
                    icon->SetId(SKILL_GROUP);
                if (CDrawPrimitive* name =
                        list->AddText(SkillName(skill).GetString(), 316, y + 6, kTextLayer, kWhite, -1))
                    name->SetId(SKILL_GROUP);
            }
            y += 30;
        }
    Notify(CODE_PREVIEW);
}

int CNewCharaJobChild::OnMouseMove(UINT, POINT point)
{
    for (std::size_t i = 0; i < m_skills.size(); ++i) {
        // Must match the layout in ShowJobDetails, first row at 40 and 30 per row. A row reacts
        // over 28 pixels, so y = 68 and 69 lie between two rows and close the tip.
        const RECT r{288, 40 + 30 * static_cast<LONG>(i), 476, 40 + 30 * static_cast<LONG>(i) + 28};
        if (Contains(r, point)) {
            SSkillTipData data;
            data.skillId = m_skills[i];
            OpenTip(DETAIL_INFO_SKILL_EXP, *this, r, data, &m_dwTipKey);
            return 1;
        }
    }
    GetDetailInfoManager().CloseForOwner(&m_dwTipKey);
    return 1;
}

int CNewCharaJobChild::OnMouseLeave()
{
    GetDetailInfoManager().CloseForOwner(&m_dwTipKey);
    return 1;
}

void CNewCharaJobChild::OnCommand(int id, int code, int value)
{
    if (id == ID_LIST) {
        if (code == CListBaseChild::CODE_DOUBLE_CLICK || code == CListBaseChild::CODE_ENTER)
            Notify(CODE_NEXT);
        else if (code == CListBaseChild::CODE_SELECT)
            ShowJobDetails();
        return;
    }
    CNewCharaChild::OnCommand(id, code, value);
}

// ---- the appearance page: the bodies ------------------------------------------------

CCharaBody::CCharaBody() = default;

// OnDestroy frees the models too, but it may not have run for a window that was never created.
// DeleteModels leaves null behind, so running it twice does no harm.
CCharaBody::~CCharaBody()
{
    EndFromDestructor();
    DeleteModels();
}

// The bodies own their models through plain pointers, while the params belong to the caller and
// are left alone. The entries stay in place with a null model, which is why users of m_bodies test
// for null.
void CCharaBody::DeleteModels()
{
    for (CInfo& info : m_bodies) {
        delete info.model;
        info.model = nullptr;
    }
}

// Makes one model for each param set and keeps a pointer into the caller's vector. The vector must
// not be resized or destroyed while the window exists, or those pointers would dangle.
BOOL CCharaBody::Create(const RECT& rect, CDxWindow* parent, std::vector<CCharaMakeParam>& params, int selection)
{
    DeleteModels();
    m_bodies.clear();
    m_pCamera = std::make_unique<CCamera>();
    for (CCharaMakeParam& p : params) m_bodies.push_back(CInfo{new CRyCharacterModel(FALSE), &p});
    // With four bodies, selection 7 becomes 3. The inner max keeps the upper bound at 0 when there
    // are no bodies, since clamp requires the upper bound not to be below the lower.
    m_nSelection = std::clamp(selection, 0, std::max(0, static_cast<int>(m_bodies.size()) - 1));
    m_nHovered = -1;
    // Makes the first OnUpdate dress the new models before they are picked or animated.
    m_bDirty = TRUE;
    return CDxWindow::Create(rect, MODE_CHILD, kChildStyle, ID_BODY, parent);
}

void CCharaBody::OnCreate()
{
    CRyBaseWindow::OnCreate();
    m_pCamera->SetProjection(0.175f, 1.0f, 1000.0f, 10000.0f);
    // The camera stands 300 units along the z axis and looks at the origin, with y pointing up.
    m_pCamera->SetEyeTargetUp(D3DXVECTOR4(0.0f, 0.0f, 300.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f),
                              D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
    GetCharaMakeManager().GetBodyPlacements(m_places);
}

void CCharaBody::OnDestroy()
{
    CRyBaseWindow::OnDestroy();
    DeleteModels();
    m_bodies.clear();
}

// Null for an index out of range and for a body whose model has been deleted.
CRyCharacterModel* CCharaBody::GetModel(int i) const
{
    return i >= 0 && i < GetBodyCount() ? m_bodies[static_cast<std::size_t>(i)].model : nullptr;
}

// Looks up where a body stands and faces. Entries are matched by nIndex, not by their place in the
// vector, and the last match wins. A body without an entry stands at the origin and faces along z.
void CCharaBody::GetPlacement(int i, float pos[4], float dir[4]) const
{
    const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f}, ahead[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    const float* p = origin;
    const float* d = ahead;
    for (const CCharaMakePos& place : m_places)
        if (place.nIndex == i) {
            p = place.fPos;
            d = place.fDir;
        }
    std::copy(p, p + 4, pos);
    std::copy(d, d + 4, dir);
}

// Samples every fourth pixel and averages the hits; a body hit nowhere gives {-1, -1}. Every
// sample is a full pick, so for a window of 512 by 283 this makes 128 * 71 = 9088 picks, too many
// for each frame.
POINT CCharaBody::GetBodyPoint(int i) const
{
    // The middle of the points whose ray meets the body's cylinder first.
    const RECT& r = GetRect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < h; y += 4)
        for (int x = 0; x < w; x += 4)
            if (PickAt(POINT{x, y}) == i) {
                sx += x;
                sy += y;
                ++n;
            }
    return n > 0 ? POINT{static_cast<LONG>(sx / n), static_cast<LONG>(sy / n)} : POINT{-1, -1};
}

float CCharaBody::BodyHeight(int i) const
{
    CRyCharacterModel* model = GetModel(i);
    // Until the model data is there, a default height lets the body be picked anyway.
    if (!model || !model->GetModelData()) return kDefaultHeight;
    D3DXVECTOR4 lo, hi;
    model->GetModelData()->GetBoundingBox(&lo, &hi);
    return hi.y - lo.y;
}

// Picking for the mouse: an inactive window reports no body. GetBodyPoint calls PickAt directly
// and so also works while the window is inactive.
int CCharaBody::PickBody(POINT client) const
{
    if (!IsActive()) return -1;
    return PickAt(client);
}

// Turns a client point into a ray and tests it against an upright cylinder for each body. Returns
// the lowest index that is hit, whatever the distance, or -1 if the point is outside the window or
// meets nothing. Where cylinders overlap on screen, the order of the bodies decides.
int CCharaBody::PickAt(POINT client) const
{
    if (!m_pCamera) return -1;
    const RECT& r = GetRect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (client.x < 0 || client.y < 0 || client.x >= w || client.y >= h) return -1;
    D3DXVECTOR4 direction;
    m_pCamera->GetPickRay(&direction, static_cast<float>(client.x), static_cast<float>(client.y), static_cast<float>(w),
                          static_cast<float>(h));
    const D3DXVECTOR4 eye = m_pCamera->GetEye();
    // From the near point to the far point.
    const float nearDistance = m_pCamera->GetNear(), farDistance = m_pCamera->GetFar();
    SPickRay ray;
    ray.origin = D3DXVECTOR4(eye.x + direction.x * nearDistance, eye.y + direction.y * nearDistance,
                             eye.z + direction.z * nearDistance, 1.0f);
    const float length = farDistance - nearDistance;
    // The direction is scaled to the whole stretch, so origin plus direction is the far point.
    // With near 10 and far 110 the length is 100, and the ray runs from 10 to 110 along the view
    // direction.
    ray.direction = D3DXVECTOR4(direction.x * length, direction.y * length, direction.z * length, 0.0f);
    for (int i = 0; i < GetBodyCount(); ++i) {
        float pos[4], dir[4];
        GetPlacement(i, pos, dir);
        const float height = BodyHeight(i);
        SBoundingCylinder cylinder;
        cylinder.base = D3DXVECTOR4(pos[0], pos[1], pos[2], 1.0f);
        cylinder.axis = D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f);
        cylinder.height = height;
        cylinder.radius = kRadius;
        if (cylinder.HitRay(ray)) return i;
    }
    return -1;
}

// Carries the selections and equipment of each param over to its model. Clearing the flag here
// means that a change made later needs SetDirty again to become visible.
void CCharaBody::Dress()
{
    m_bDirty = FALSE;
    CCharaMakeManager& manager = GetCharaMakeManager();
    for (CInfo& info : m_bodies) {
        if (!info.model || !info.param) continue;
        SCharaAppearance look;
        SLookEntry equip[6];
        manager.MakeAppearance(look, *info.param);
        CCharaMakeManager::MakeEquipAppearance(equip, *info.param);
        // Packs the bytes with the first one lowest: 0x10, 0x20, 0x30 become 0x302010, and the top
        // byte stays 0.
        const auto colour = [](const BYTE* c) { return DWORD(c[0]) | DWORD(c[1]) << 8 | DWORD(c[2]) << 16; };
        info.model->SetBody(look.m_entry[0].wNumber, colour(look.m_entry[0].byColour));
        // The model's part numbers differ from the look's: entries 1 and 2 go to parts 0 and 1,
        // and equipment 0 to 3 goes to parts 2 to 5. Part 0 takes the colour of entry 0, so it
        // matches the body.
        info.model->SetPart(0, look.m_entry[1].wNumber, colour(look.m_entry[0].byColour));
        info.model->SetPart(3, equip[1].wNumber);
        info.model->SetPart(1, look.m_entry[2].wNumber, colour(look.m_entry[2].byColour));
        info.model->SetPart(2, equip[0].wNumber);
        info.model->SetPart(4, equip[2].wNumber);
        info.model->SetPart(5, equip[3].wNumber);
    }
}

// Dresses the bodies if needed, finds the one under the mouse and advances the animation. Hovering
// is worked out here from the last mouse position, not in OnMouseMove.
void CCharaBody::OnUpdate(DWORD ms)
{
    if (m_bDirty) Dress();
    m_nHovered = m_bMouseIn ? PickBody(m_ptMouse) : -1;
    if (m_nHovered >= 0) GetCursorManager().SetCursorKind(CURSOR_PICK);
    const float seconds = static_cast<float>(ms) * 0.001f;
    for (int i = 0; i < GetBodyCount(); ++i) {
        CRyCharacterModel* model = GetModel(i);
        if (!model) continue;
        const int motion = i == m_nHovered ? HOVER_MOTION : 0;
        // Started just on a change of motion; calling PlayMotion on every update would keep
        // restarting it at the beginning.
        if (model->GetPlayingMotion() != motion) model->PlayMotion(motion, FALSE, TRUE);
        float pos[4], dir[4];
        GetPlacement(i, pos, dir);
        model->SetPositionRotation(D3DXVECTOR4(pos[0], pos[1], pos[2], pos[3]),
                                   D3DXVECTOR4(dir[0], dir[1], dir[2], dir[3]));
        model->Update(seconds);
    }
}

// Gathers the models that exist and draws them together with this window's camera, before the base
// class does its own drawing.
void CCharaBody::OnDraw()
{
    std::vector<CRyCharacterModel*> models;
    for (const CInfo& info : m_bodies)
        if (info.model) models.push_back(info.model);
    if (!models.empty())
        CCharaMakeModelChild::DrawModelsInWindow(*this, m_pCamera.get(), models.data(), static_cast<int>(models.size()),
                                                 0);
    CRyBaseWindow::OnDraw();
}

int CCharaBody::OnMouseMove(UINT, POINT point)
{
    // Merely notes the position; OnUpdate does the picking with it.
    m_ptMouse = point;
    m_bMouseIn = TRUE;
    return 1;
}

int CCharaBody::OnMouseLeave()
{
    m_bMouseIn = FALSE;
    return 1;
}

int CCharaBody::OnLButtonDown(UINT, POINT point)
{
    // Clicks are ignored until the models have been dressed with the current choices.
    if (m_bDirty || m_bodies.empty()) return 1;
    const int picked = PickBody(point);
    if (picked < 0) return 1;
    // Set before the command is posted, because the page reads GetSelection when it handles it.
    // CODE_NEXT from this window means that a body was picked; the page does not pass it on as a
    // step forward.
    m_nSelection = picked % GetBodyCount();
    PlaySoundEffect(1536, 0);
    if (CDxWindow* parent = GetParent()) parent->PostCommand(ID_BODY, CNewCharaChild::CODE_NEXT, 0);
    return 1;
}

// ---- the appearance page: the selectors ---------------------------------------------

namespace {
// Row r: label, the param's selection slot.
const int kSelectLabels[CAppearSelect::ROWS] = {9079, 9082, 9080, 9081, 9083};
// Entry r belongs to row r, as in kSelectLabels. Rows 2 and 3 are the colour rows, and the tests
// for r == 2 || r == 3 depend on that order.
const int kSelectSlots[CAppearSelect::ROWS] = {CCharaMakeParam::SEL_PART1_GROUP, CCharaMakeParam::SEL_PART2_TYPE,
                                               CCharaMakeParam::SEL_PART0_COLOR, CCharaMakeParam::SEL_PART2_COLOR,
                                               CCharaMakeParam::SEL_PART1_VARIANT};
}  // namespace

CAppearSelect::CAppearSelect()
{
    // The colour rows get the colour variant of the selector; all are held and used through the
    // common CStyleSelectChild base.
    for (int r = 0; r < ROWS; ++r)
        m_pSelectors[r] =
            r == 2 || r == 3 ? std::make_unique<CColorSelectChild>() : std::make_unique<CStyleSelectChild>();
}

CAppearSelect::~CAppearSelect() { EndFromDestructor(); }

// Gives -1 for a row that does not exist.
int CAppearSelect::SlotOf(int row) { return row >= 0 && row < ROWS ? kSelectSlots[row] : -1; }

// Builds the labels, one selector per row and finally the buttons. The page's width is known only
// at the end, as it depends on the widest label and the widest selector.
void CAppearSelect::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CCharaMakeManager& manager = GetCharaMakeManager();
    int widest = 0;
    for (int label : kSelectLabels)
        widest = std::max(widest, MeasureTextWidth(FormatGameMessage(static_cast<DWORD>(label))));
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    for (int r = 0; r < ROWS; ++r)
        if (list) list->AddLabelBoxXYWH(16, 16 + 30 * r, widest, 20, 1, DWORD(kSelectLabels[r]), 0, 0, kBlack);
    const RECT& box = GetRect();
    int width = widest + 334;
    manager.GetPart0ColorList(m_colors[0]);
    manager.GetPart2ColorList(m_colors[1]);
    // The zeros for rows 2 and 3 are not read: those rows take their elements from m_colors.
    const int counts[ROWS] = {manager.GetPart1GroupCount(), manager.GetPart2TypeCount(), 0, 0,
                              manager.GetPart1VariantCount()};
    int right = 0;
    for (int r = 0; r < ROWS; ++r) {
        CStyleParamLink rows;
        CStyleParamArray row;
        const int slot = kSelectSlots[r];
        const int index = Param().GetSelection(slot);
        if (r == 2 || r == 3) {
            for (const CCharaMakeColor& c : m_colors[r - 2]) {
                CStyleParam value(static_cast<DWORD>(c.nColor1));
                row.Add(value);
            }
        } else {
            FillSequence(row, counts[r]);
        }
        rows.Add(row);
        CStyleSelectChild& selector = *m_pSelectors[r];
        // The selectors start 19 to the right of the widest label, so they line up in one column.
        // If one can't be created, the other rows are still set up.
        if (!selector.CreateFromParams(POINT{widest + 19, 10 + 30 * r}, rows, ID_FIRST + r, this)) continue;
        if (r == 2 || r == 3) {
            const auto& colours = m_colors[r - 2];
            // The param stores an index, but a colour row is selected by its colour value, so the
            // index is translated through the list. An index past the end leaves the selector's
            // own initial selection.
            if (index < static_cast<int>(colours.size()))
                selector.SelectParam(static_cast<DWORD>(colours[static_cast<std::size_t>(index)].nColor1));
        } else if (index < counts[r]) {
            selector.SetSelection(index, 0);
        }
        selector.ShowWindow(SHOW_NOACTIVATE);
        right = std::max(right, static_cast<int>(selector.GetRect().right));
    }
    // At least the width worked out from the labels, and more if a selector reaches further. The
    // buttons follow after MoveWindow because they are aligned to the right edge.
    width = std::max(width, right + 13);
    MoveWindow(box.left, box.top, width, box.bottom - box.top);
    CreateNavButtons();
}

void CAppearSelect::OnCommand(int id, int code, int value)
{
    if (id >= ID_FIRST && id < ID_FIRST + ROWS) {
        const int r = id - ID_FIRST;
        // The position of the chosen element in the one row.
        const int position = value & 0xFFFF;
        // An index is stored for the colour rows as well, which is how OnCreate reads it back. The
        // slot is a byte, so positions above 255 would not survive.
        Param().SetSelection(kSelectSlots[r], static_cast<BYTE>(position));
        Notify(CODE_PREVIEW);
        return;
    }
    CNewCharaChild::OnCommand(id, code, value);
}

// Centres an area of 800 by 600 and takes its left 500 pixels. For a screen of 1024 by 768 this
// gives left 112 and top 84, so {112, 84, 612, 684}.
RECT CNewCharaAppearChild::PageRect(int width, int height)
{
    const int left = (width - 800) / 2, top = (height - 600) / 2;
    return RECT{left, top, left + 500, top + 600};
}

// Prepares one param set per style, so that the body window can show all styles side by side with
// the same colours and parts, and then opens the body window and the selectors.
void CNewCharaAppearChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CCharaMakeManager& manager = GetCharaMakeManager();
    std::vector<CCharaMakeStyle> styles;
    manager.GetStyleList(styles);
    // Given its full size before m_body.Create, which keeps pointers to the elements.
    m_bodyParams.assign(styles.size(), CCharaMakeParam());
    for (std::size_t i = 0; i < styles.size(); ++i) {
        manager.InitParam(m_bodyParams[i]);
        // Body i shows style i, so the index returned by the body window can be stored directly as
        // SEL_STYLE.
        m_bodyParams[i].SetSelection(CCharaMakeParam::SEL_STYLE, static_cast<BYTE>(i));
    }
    CopySelectionsToBodies();
    for (CCharaMakeParam& p : m_bodyParams) CCharaMakeManager::ClearEquipment(p);
    // The reference: the dialog's style and equipment as the page opened.
    m_reference = CCharaMakeParam();
    m_reference.SetSelection(CCharaMakeParam::SEL_STYLE, Param().GetSelection(CCharaMakeParam::SEL_STYLE));
    m_reference.CopyEquipment(Param());
    const int selection = Param().GetSelection(CCharaMakeParam::SEL_STYLE);
    if (m_body.Create(RECT{4, 40, 516, 323}, this, m_bodyParams, selection)) m_body.ShowWindow(SHOW_NOACTIVATE);
    if (m_select.Create(RECT{40, 320, 374, 532}, CAppearSelect::ID_SELECT, this, m_pParam))
        m_select.ShowWindow(SHOW_ACTIVATE);
}

void CNewCharaAppearChild::OnDestroy()
{
    // The body window holds pointers into m_bodyParams, so it is closed here; the next opening
    // fills that vector anew.
    if (m_body.HasParentOrChild()) m_body.Destroy();
    if (m_select.HasParentOrChild()) m_select.Destroy();
    CNewCharaChild::OnDestroy();
}

// Copies five of the selections to every body. SEL_STYLE is left out on purpose: it is what makes
// one body differ from the next.
void CNewCharaAppearChild::CopySelectionsToBodies()
{
    const int slots[] = {CCharaMakeParam::SEL_PART2_TYPE, CCharaMakeParam::SEL_PART1_GROUP,
                         CCharaMakeParam::SEL_PART1_VARIANT, CCharaMakeParam::SEL_PART0_COLOR,
                         CCharaMakeParam::SEL_PART2_COLOR};
    for (CCharaMakeParam& p : m_bodyParams)
        for (int slot : slots) p.SetSelection(slot, Param().GetSelection(slot));
}

// Takes over the picked style. Equipment is tied to the body type: the set present at opening
// comes back for a style of the same type and is cleared for another. Picking a different type and
// then returning therefore restores the set, which Param alone could no longer supply.
void CNewCharaAppearChild::OnBodyPicked()
{
    CCharaMakeManager& manager = GetCharaMakeManager();
    Param().SetSelection(CCharaMakeParam::SEL_STYLE, static_cast<BYTE>(m_body.GetSelection()));
    if (manager.GetBodyType(Param()) == manager.GetBodyType(m_reference))
        Param().CopyEquipment(m_reference);
    else
        CCharaMakeManager::ClearEquipment(Param());
    Notify(CODE_PREVIEW);
}

// Routes the messages of the two child windows. The body window's commands end here, while those
// of the selector window go on to the parent under this page's id.
void CNewCharaAppearChild::OnCommand(int id, int code, int value)
{
    if (id == CCharaBody::ID_BODY) {
        if (code == CODE_NEXT) OnBodyPicked();
        return;
    }
    if (id == CAppearSelect::ID_SELECT) {
        if (code == CODE_PREVIEW) {
            // The bodies have their own param copies, so they must be updated and marked for
            // dressing before the change shows.
            CopySelectionsToBodies();
            m_body.SetDirty();
        }
        // The navigation buttons sit on the selector window, so this is also the way its quit,
        // next and back codes reach the parent.
        Notify(code, value);
        return;
    }
    CNewCharaChild::OnCommand(id, code, value);
}

// ---- the equipment page ----------------------------------------------------------------

namespace {

// A grid cell for one equipment candidate. It keeps its own copy of the entry, so a changed
// equipped mark needs a new cell, which Fill provides. The user data is the entry's index in the
// candidate list.
class CNewCharaEquipItem : public CSelectGridItem {
public:
    CNewCharaEquipItem(int index, const SNewEquip& equip) : m_equip(equip)
    {
        static const SPartDef parts[] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        SetPrims(parts, 3);
        SetUserData(static_cast<DWORD>(index));
    }
    void BuildParts(const RECT& cell, CRyDrawLink* list) override
    {
        if (Place(cell, list)) return;
        ClearPrims();
        POINT at;
        GetPrimPos(&at, 0);
        GetPrim(0).primitive = list->AddSpriteAt(593, at, kIconLayer, kWhite);
        SStillKey key;
        // Without a key for the item, part 1 stays empty and just the background sprite is shown.
        if (MakeItemStillKey(static_cast<DWORD>(m_equip.itemId), &key))
            GetPrim(1).primitive = list->AddStillByKeyAt(key, at, kIconLayer, kWhite);
        // The mark for an equipped item lies at the same point as the icon.
        if (m_equip.equipped) GetPrim(2).primitive = list->AddSpriteAt(207, at, kIconLayer, kWhite);
        Place(cell, list);
    }
    SNewEquip m_equip;
};

// The three tables run parallel: slot i shows items of kind kSlotKinds[i], stores them in
// kSlotFields[i] and is explained by kSlotTips[i]. Slot 0, for example, holds kind 1. A change of
// order has to be made in all three.
const int kSlotKinds[CNewCharaEquipSetChild::SLOTS] = {1, 0, 3, 2};
const int kSlotFields[CNewCharaEquipSetChild::SLOTS] = {CCharaMakeParam::EQUIP_KIND1, CCharaMakeParam::EQUIP_KIND0,
                                                        CCharaMakeParam::EQUIP_KIND3, CCharaMakeParam::EQUIP_KIND2};
const int kSlotTips[CNewCharaEquipSetChild::SLOTS] = {9063, 9062, 9065, 9064};

// Gives -1 for a kind that has no slot, which callers take as not equippable here.
int FieldOfKind(int kind)
{
    for (int i = 0; i < CNewCharaEquipSetChild::SLOTS; ++i)
        if (kSlotKinds[i] == kind) return kSlotFields[i];
    return -1;
}

}  // namespace

void CNewCharaEquipGridChild::Fill(const std::vector<SNewEquip>& list)
{
    // The grid is refilled after every click on an item, so the view state is saved and put back
    // to keep the user's place in the list.
    SChildViewState state;
    GetViewState(&state);
    RemoveAllItems();
    for (std::size_t i = 0; i < list.size(); ++i) AddItem(new CNewCharaEquipItem(static_cast<int>(i), list[i]));
    SetViewState(state);
}

void CNewCharaEquipGridChild::OnHoverItem(CSelectGridItem* item)
{
    auto* equip = dynamic_cast<CNewCharaEquipItem*>(item);
    // No item under the mouse, or a cell of another class: the tip is closed.
    if (!equip) {
        GetDetailInfoManager().CloseForOwner(&m_dwTipKey);
        return;
    }
    SEquipNameTipData data;
    data.itemId = equip->m_equip.itemId;
    RECT screen{};
    equip->GetScreenRect(&screen);
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_EQUIP_NAME, screen, data, &m_dwTipKey);
}

CNewCharaEquipSetChild::CNewCharaEquipSetChild()
{
    // The button objects live as long as this window; SetItems destroys and creates just their
    // windows.
    for (auto& b : m_pSlots) b = std::make_unique<CStillShadowLampButton>();
    m_pGiven = std::make_unique<CStillShadowLampButton>();
}

CNewCharaEquipSetChild::~CNewCharaEquipSetChild() { EndFromDestructor(); }

// Rebuilds the whole column from the four slot items and the given item; 0 means empty. The
// buttons take their picture at creation, so they are destroyed and created again instead of being
// updated.
void CNewCharaEquipSetChild::SetItems(const LONG slots[SLOTS], LONG given)
{
    std::copy(slots, slots + SLOTS, m_nSlots);
    m_nGiven = given;
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (list) list->RemoveAll(TRUE);
    const int s = GetSpacing();
    for (int i = 0; i < SLOTS; ++i) {
        CStillShadowLampButton& button = *m_pSlots[i];
        if (button.HasParentOrChild()) button.Destroy();
        SStillKey key{2, 99, 900};
        if (m_nSlots[i] != 0) MakeItemStillKey(static_cast<DWORD>(m_nSlots[i]), &key);
        if (button.Create(POINT{12, -4 + i * s}, kChildStyle, ID_FIRST_SLOT + i, this, key, 0)) {
            button.ShowWindow(SHOW_NOACTIVATE);
            // An empty slot shows the default picture and can't be pressed, so there is no request
            // to take off nothing.
            button.EnableWindow(m_nSlots[i] != 0 ? 1 : 0);
        }
        if (list) {
            const int kind = kSlotKinds[i];
            // Kinds 1 to 11 have sprites 511 to 521; all others, kind 0 among them, use 510.
            list->AddSprite(kind >= 1 && kind <= 11 ? 510u + DWORD(kind) : 510u, 0, i * s, kIconLayer, kWhite);
            if (m_nSlots[i] != 0) list->AddSprite(593, 12, -4 + i * s, kIconLayer, kWhite);
        }
    }
    if (m_pGiven->HasParentOrChild()) m_pGiven->Destroy();
    if (m_nGiven != 0) {
        SStillKey key{2, 99, 900};
        MakeItemStillKey(static_cast<DWORD>(m_nGiven), &key);
        if (m_pGiven->Create(POINT{12, 220}, kChildStyle, ID_GIVEN, this, key, 0)) {
            m_pGiven->ShowWindow(SHOW_NOACTIVATE);
            // The given item is shown for information and can't be taken off, so its button stays
            // disabled.
            m_pGiven->EnableWindow(0);
        }
        const int kind = GetItemKind(m_nGiven);
        if (list) list->AddSprite(kind >= 1 && kind <= 11 ? 510u + DWORD(kind) : 510u, 0, 224, kIconLayer, kWhite);
    }
}

int CNewCharaEquipSetChild::OnMouseMove(UINT, POINT point)
{
    // The kind icons beside the slots, and the given item's.
    const int s = GetSpacing();
    for (int i = 0; i < SLOTS; ++i) {
        // These areas cover the 12 pixels to the left of the buttons, where SetItems draws the
        // kind icons, and must follow its spacing.
        const RECT r{0, i * s, 12, i * s + 24};
        if (Contains(r, point)) {
            ShowTooltip(ClientToScreenRect(*this, r), FormatGameMessage(static_cast<DWORD>(kSlotTips[i])));
            return 1;
        }
    }
    const RECT given{0, 224, 12, 248};
    if (m_nGiven != 0 && Contains(given, point))
        ShowTooltip(ClientToScreenRect(*this, given), FormatGameMessage(GetItemKind(m_nGiven) == 5 ? 9067u : 9066u));
    return 1;
}

// Reports a pressed slot to the page. The command id is ID_SET and the slot number travels in the
// code, not in the value; CNewCharaEquipChild::OnCommand reads it from there.
void CNewCharaEquipSetChild::OnCommand(int id, int code, int)
{
    if (id >= ID_FIRST_SLOT && id < ID_FIRST_SLOT + SLOTS && code == 0)
        if (CDxWindow* parent = GetParent()) parent->PostCommand(ID_SET, id - ID_FIRST_SLOT, 0);
}

void CNewCharaEquipChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CCharaMakeManager& manager = GetCharaMakeManager();
    // Stored before RefreshEquipment runs, which reads it back from the param as EQUIP_GIVEN.
    Param().SetGivenItem(manager.GetGivenItem());
    CreateNavButtons();
    BuildCandidates();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddLabelBoxXYWH(16, 16, 304, 20, 1, 9061, 0, 0, kBlack);
        list->AddVerticalLine(344, 16, 4, 312, 1, kWhite);
        list->AddSprite(525, 328, 145, kIconLayer, kWhite);
        list->AddSprite(524, 328, 165, kIconLayer, kWhite);
    }
    if (m_grid.Create(RECT{16, 40, 320, 328}, CSelectGridChild::STYLE_SCROLL | kChildStyle,
                      CNewCharaEquipGridChild::ID_GRID, this))
        m_grid.ShowWindow(SHOW_NOACTIVATE);
    if (m_set.Create(RECT{372, 48, 438, 328}, MODE_CHILD, kChildStyle, CNewCharaEquipSetChild::ID_SET, this))
        m_set.ShowWindow(SHOW_NOACTIVATE);
    // Comes last because it fills the grid and the slots, and skips either of them if its window
    // doesn't exist yet.
    RefreshEquipment();
}

// Collects the items on offer for the current param. All start unmarked; RefreshEquipment sets the
// equipped marks afterwards.
void CNewCharaEquipChild::BuildCandidates()
{
    m_candidates.clear();
    CCharaMakeManager& manager = GetCharaMakeManager();
    const CStartupSession& session = GetStartupSession();
    // Sections 17, 16, 18 and 19.
    for (int group : {1, 0, 2, 3}) {
        std::vector<LONG> ids;
        manager.GetEquipCandidates(ids, Param(), group);
        for (LONG id : ids) {
            // An item the item table does not know has no icon: left out.
            if (id == 0 || !session.HasItemRecord(id)) continue;
            m_candidates.push_back(SNewEquip{0, id});
        }
    }
}

// Brings the slots, the marks and the grid in line with the param and asks for a new preview.
// Every change to the equipment on this page ends with this call.
void CNewCharaEquipChild::RefreshEquipment()
{
    LONG slots[CNewCharaEquipSetChild::SLOTS];
    const CStartupSession& session = GetStartupSession();
    for (int i = 0; i < CNewCharaEquipSetChild::SLOTS; ++i) {
        const LONG id = Param().GetEquipment(kSlotFields[i]);
        // An item missing from the item table is shown as an empty slot; the param itself is not
        // changed.
        slots[i] = id != 0 && session.HasItemRecord(id) ? id : 0;
    }
    const LONG given = Param().GetEquipment(CCharaMakeParam::EQUIP_GIVEN);
    if (m_set.HasParentOrChild()) m_set.SetItems(slots, given);
    for (SNewEquip& e : m_candidates) {
        e.equipped = 0;
        for (int f = 0; f < 4; ++f)
            if (e.itemId == Param().GetEquipment(f)) e.equipped = 1;
    }
    if (m_grid.HasParentOrChild()) m_grid.Fill(m_candidates);
    Notify(CODE_PREVIEW);
}

// Clicking works as a switch: an equipped item is taken off, any other one replaces what its
// kind's field held. An index out of range or a kind without a slot changes nothing.
void CNewCharaEquipChild::EquipCandidate(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_candidates.size()) return;
    const SNewEquip& e = m_candidates[static_cast<std::size_t>(index)];
    const int field = FieldOfKind(GetItemKind(e.itemId));
    if (field < 0) return;
    Param().m_nEquipment[field] = e.equipped ? 0 : e.itemId;
    RefreshEquipment();
}

// Finds the field through the kind of the item shown in the slot: an item of kind 1 in slot 0
// clears EQUIP_KIND1.
void CNewCharaEquipChild::UnequipSlot(int slot)
{
    if (slot < 0 || slot >= CNewCharaEquipSetChild::SLOTS) return;
    const int field = FieldOfKind(GetItemKind(m_set.GetSlotItem(slot)));
    if (field >= 0) Param().m_nEquipment[field] = 0;
    RefreshEquipment();
}

void CNewCharaEquipChild::OnCommand(int id, int code, int value)
{
    if (id == CNewCharaEquipGridChild::ID_GRID) {
        if (code == CSelectGridChild::CODE_CLICK) EquipCandidate(value);
        return;
    }
    if (id == CNewCharaEquipSetChild::ID_SET) {
        // The code is the slot number here, as posted by CNewCharaEquipSetChild.
        UnequipSlot(code);
        return;
    }
    CNewCharaChild::OnCommand(id, code, value);
}

// ---- the name page ----------------------------------------------------------------------

RECT CNewCharaNameChild::PageRect() { return RECT{188, 222, std::max(388, GetNavButtonsWidth() + 188), 338}; }

void CNewCharaNameChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CreateNavButtons();
    if (m_edit.Create(RECT{12, 32, 188, 64}, kEditStyle, ID_EDIT, this)) m_edit.ShowWindow(SHOW_ACTIVATE);
    // Puts back a name entered earlier. This comes before the state of the next button is set,
    // since that depends on the text.
    m_edit.SetText(Param().GetName().GetString());
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT))
        list->AddText(FormatGameMessage(9002), 16, 16, kTextLayer, kBlack, -1);
    if (CTextureCacheButton* next = GetNavButton(ID_NEXT)) next->EnableWindow(m_edit.GetText().empty() ? 0 : 1);
    m_edit.SetFocus();
}

// Checks the entered name and stores it in the param if it passes every test. Each refusal of a
// non-empty text shows an error; empty text is refused silently. After a refusal the param still
// holds the previous name.
BOOL CNewCharaNameChild::CheckCharaName(const WCHAR* text)
{
    if (!text || !*text) return FALSE;
    CStringA utf8;
    // The limit counts UTF-8 bytes, not characters: five times é already takes ten bytes. Text
    // that can't be encoded is refused with the same message.
    if (!EncodeUtf8(text, utf8) || utf8.GetLength() > MAX_BYTES) {
        ShowPageError(2108);
        return FALSE;
    }
    RECT extent{};
    // The drawn size is limited as well, because names with equally many letters can differ in
    // width.
    GetFontManager().MeasureText(text, &extent, 0, -1, 0);
    if (extent.right - extent.left > MAX_WIDTH) {
        PlaySoundEffect(1539, 0);
        ShowPageError(2108);
        return FALSE;
    }
    if (extent.bottom - extent.top > MAX_HEIGHT) {
        PlaySoundEffect(1539, 0);
        ShowPageError(2107);
        return FALSE;
    }
    // The name has to pass both word lists.
    if (!GetBadWordChecker().IsAllowed(text) || !GetBadNameChecker().IsAllowed(text)) {
        PlaySoundEffect(1539, 0);
        ShowPageError(2107);
        return FALSE;
    }
    Param().SetName(text);
    return TRUE;
}

void CNewCharaNameChild::OnCommand(int id, int code, int value)
{
    if (id == ID_EDIT) {
        // The next button follows the text with each change, so it can't be pressed while the box
        // is empty.
        if (code == CRyEditBox::CODE_CHANGED)
            if (CTextureCacheButton* next = GetNavButton(ID_NEXT)) next->EnableWindow(m_edit.GetText().empty() ? 0 : 1);
        if (code == CRyEditBox::CODE_ENTER && CheckCharaName(m_edit.GetText().c_str())) Notify(CODE_NEXT);
        return;
    }
    // Handled here and not in the base class, which would move on without checking the name. Enter
    // in the edit box goes through the same check.
    if (id == ID_NEXT) {
        if (code == 0 && CheckCharaName(m_edit.GetText().c_str())) Notify(CODE_NEXT);
        return;
    }
    CNewCharaChild::OnCommand(id, code, value);
}

// ---- the end page ------------------------------------------------------------------------

void CNewCharaEndChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    // -1 means that no farewell is running; from 0 upwards it is the time passed in milliseconds.
    m_nFarewell = -1;
    CreateNavButtons(FACE_FINISH);
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const RECT& r = GetRect();
    const int width = r.right - r.left;
    list->AddLabelBoxXYWH(16, 16, width - 32, 20, 1, 9002, 0, 0, kBlack);
    list->AddLabelBoxXYWH(16, 72, width - 32, 20, 1, 9007, 0, 0, kBlack);
    list->AddLabelBoxXYWH(16, 128, width - 32, 20, 1, 9028, 0, 0, kBlack);
    list->AddText(Param().GetName().GetString(), 24, 40, kTextLayer, kBlack, -1);
    const int nation = Param().GetNation(), job = Param().GetJob();
    list->AddSprite(DWORD(GetRankGraphicId(nation)), 24, 96, kIconLayer, kWhite);
    list->AddText(CStartupSession::GetNationName(nation).GetString(), 50, 96, kTextLayer, kBlack, -1);
    list->AddStill(2, 99, JobIcon(job), 24, 152, kIconLayer, kWhite);
    list->AddText(CStartupSession::GetJobName(job).GetString(), 76, 158, kTextLayer, kBlack, -1);
    for (int i = 0; i < 3; ++i) {
        list->AddSprite(111u + DWORD(i), 76 + 76 * i, 180, kIconLayer, kWhite);
        list->AddText(NumberText(Param().GetJobParam(i)).GetString(), 100 + 76 * i, 182, kTextLayer, kBlack, -1);
    }
    // The rectangles kept here are what OnMouseMove tests, so those of an earlier opening must go.
    m_skillIcons.clear();
    int n = 0;
    for (const CCharaMakeSkill& skill : Param().GetAllSkills()) {
        // Empty slots take no place: n counts the icons drawn, so the third skill found is at x =
        // 24 + 28 * 2 = 80.
        if (skill.nSkillId == 0) continue;
        const int x = 24 + 28 * n;
        list->AddStill(0, 0, static_cast<DWORD>(skill.nSkillId), x, 208, kIconLayer, kWhite);
        m_skillIcons.emplace_back(RECT{x, 208, x + 28, 236}, skill.nSkillId);
        ++n;
    }
}

// Tests the parameters first, then the skill icons, then the job icon, and closes the tip if none
// is hit. The areas repeat the positions drawn in OnCreate and have to be changed together with
// them.
int CNewCharaEndChild::OnMouseMove(UINT, POINT point)
{
    for (int i = 0; i < 3; ++i) {
        const RECT r{76 + 76 * i, 180, 144 + 76 * i, 200};
        if (Contains(r, point)) {
            GetDetailInfoManager().CloseForOwner(&m_dwTipKey);
            ShowTooltip(ClientToScreenRect(*this, r), FormatGameMessage(static_cast<DWORD>(9009 + i)));
            return 1;
        }
    }
    for (const auto& [rect, skill] : m_skillIcons)
        if (Contains(rect, point)) {
            SSkillTipData data;
            data.skillId = skill;
            OpenTip(DETAIL_INFO_SKILL_EXP, *this, rect, data, &m_dwTipKey);
            return 1;
        }
    const RECT jobIcon{24, 152, 72, 200};
    if (Contains(jobIcon, point)) {
        SStringTipData data;
        data.messageId = 30006 + static_cast<LONG>(Param().GetJob());
        OpenTip(DETAIL_INFO_STRING, *this, jobIcon, data, &m_dwTipKey);
        return 1;
    }
    GetDetailInfoManager().CloseForOwner(&m_dwTipKey);
    return 1;
}

int CNewCharaEndChild::OnMouseLeave()
{
    GetDetailInfoManager().CloseForOwner(&m_dwTipKey);
    return 1;
}

// Finishing is delayed: the first press stores the name in the session, asks the parent for the
// farewell motion and hides the page. OnTimer sends CODE_NEXT later, so the motion has time to
// play.
void CNewCharaEndChild::OnCommand(int id, int code, int value)
{
    if (id == ID_NEXT) {
        // A further press while the farewell is running is ignored, as it would start the time
        // again.
        if (code != 0 || m_nFarewell != -1) return;
        GetStartupSession().SetCurrentCharacterName(Param().GetName().GetString());
        Notify(CODE_MOTION, FAREWELL_MOTION);
        ShowWindow(SHOW_HIDE);
        m_nFarewell = 0;
        return;
    }
    CNewCharaChild::OnCommand(id, code, value);
}

// Adds up the elapsed time and reports CODE_NEXT once it exceeds FAREWELL_MS. If that were 1000,
// ticks of 300 would give 300, 600, 900 and 1200, and the fourth would send it. The page is hidden
// by then, so this relies on hidden windows still getting their timer calls.
void CNewCharaEndChild::OnTimer(DWORD ms)
{
    if (m_nFarewell == -1) return;
    m_nFarewell += static_cast<int>(ms);
    if (m_nFarewell > FAREWELL_MS) {
        // Reset before reporting, so that later ticks don't send CODE_NEXT again.
        m_nFarewell = -1;
        Notify(CODE_NEXT);
    }
}
