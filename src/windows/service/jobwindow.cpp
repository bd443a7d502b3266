/*
 * Lets the player pick a job from a list, shows what the selected one costs and requires, and
 * submits it after a yes/no question. The job list is copied into the window and again into the
 * list child, whose rows point into that second copy. Each selection redraws the details and sets
 * the take button from CanTake. The same check guards the question and is repeated on the answer,
 * and submitting job 0 means leaving without one.
 */
#include "windows/service/jobwindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/fontmanager.h"
#include "draw2d/rows.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/skilltips.h"
#include "settings/options.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CListJobChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CSelectJobWindow, CCommandBaseWindow)

namespace {

using windraw::FormatNumber;
using windraw::Tag;

constexpr DWORD kStyle = 0x10;
constexpr DWORD kListStyle = 0x10060;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr D3DCOLOR kGrey = 0xFF909090;
constexpr UINT kRowLayer = 10;
constexpr DWORD kCoin = 142;
constexpr DWORD kGoldUnit = 340;
constexpr DWORD kRequirementIcon[3] = {111, 112, 113};
constexpr int kSkillSlots = 10;

// Offsets of the picture, name, amount and gold unit within a row. The amount is anchored by its
// bottom right corner, so longer numbers grow to the left.
constexpr SPartDef kRowParts[] = {{0, 0, 0}, {52, 6, 0}, {224, 42, CItemParts::PART_BOTTOM_RIGHT}, {228, 26, 0}};

// A requirement as shown: "%3d", or text 15 when below 1.
CString RequirementText(LONG required)
{
    // The format pads to three places, so 45 becomes " 45" and the values line up. A requirement
    // of 0 or less shows the text instead of a number.
    return required < 1 ? CString(FormatGameMessage(15)) : FormatNumber("%3d", required);
}

// The rows hold no core of their own and fetch the current one through here; the result can be
// null, which BuildParts checks.
const CGameCore* CurrentCore() { return CDataContext::Current().GetGameCore(); }

int MeasuredWidth(const WCHAR* text)
{
    RECT r{};
    GetFontManager().MeasureText(text, &r, 0, 0, 0);
    return int(r.right - r.left);
}

}  // namespace

// ---- Rows ------------------------------------------------------------------------------------------

CListJobItem::CListJobItem(const CJobItem* job) : m_pJob(job) { SetPrims(kRowParts, 4); }

// Draws the row from the job it points to, so that job must outlive the row. The two flags act
// separately: GetFlag2 picks white or grey and is also what CanTake tests, while a zero GetFlag1
// disables the row.
void CListJobItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    const D3DCOLOR colour = m_pJob->GetFlag2() ? 0xFFFFFFFF : kGrey;
    POINT at;
    const CGameCore* core = CurrentCore();
    // The picture number comes from the job table, as 401 plus the record's value. Without a core
    // or a record only the picture is missing; name and amount are still drawn.
    if (const CDataJob* record = core ? core->m_tables.m_jobs.Find(m_pJob->GetJobNumber()) : nullptr) {
        GetPrimPos(&at, 0);
        GetPrim(0).primitive = list->AddStillAt(2, 99, 401 + DWORD(record->m_wValue), at, kRowLayer, colour);
    }
    GetPrimPos(&at, 1);
    GetPrim(1).primitive = list->AddTextAt(m_pJob->GetName().GetString(), at, kRowLayer, colour, -1);
    GetPrimPos(&at, 2);
    GetPrim(2).primitive =
        list->AddGold8RightAt(int(ClampInt64To999999999(m_pJob->GetAmount())), at, kRowLayer, colour);
    GetPrimPos(&at, 3);
    GetPrim(3).primitive = list->AddSpriteAt(kGoldUnit, at, kRowLayer, colour);
    SetDisabled(m_pJob->GetFlag1() == 0);
}

// The order matters because rows keep pointers into m_jobs. The old rows go before the jobs they
// point to, and all new jobs are copied in before a row takes an address. The fill object lives
// until the function returns and so spans both clearing and refilling.
void CListJobChild::SetJobs(const CJobItemList& jobs)
{
    const CFill fill(*this);
    RemoveAllItems();
    m_jobs.RemoveAll();
    for (POSITION pos = jobs.GetHeadPosition(); pos;) m_jobs.AddTail(jobs.GetNext(pos));
    for (POSITION pos = m_jobs.GetHeadPosition(); pos;) {
        const CJobItem& job = m_jobs.GetNext(pos);
        AddItem(new CListJobItem(&job), std::max(52 + MeasuredWidth(job.GetName().GetString()), int(MIN_ROW_WIDTH)));
    }
}

const CJobItem* CListJobChild::SelectedJob() const
{
    // Without a selection the cast gives null, and so does this method. The pointer leads into
    // m_jobs and lasts only until the next SetJobs.
    const auto* row = dynamic_cast<const CListJobItem*>(GetSelectedItem());
    return row ? &row->GetJob() : nullptr;
}

void CListJobChild::OnHoverItem(CSelectListItem* row)
{
    RECT screen{};
    auto* job = dynamic_cast<CListJobItem*>(row);
    // Leaving the rows (null) or a row without a screen rectangle closes the tip; otherwise the
    // tip opens beside the row with the job's number.
    if (!job || !job->GetScreenRect(&screen)) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    SJobTipData data;
    data.jobId = LONG(job->GetJob().GetJobNumber());
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_JOB_EXP, screen, data, GetTipOwnerSlot());
}

// ---- Window ----------------------------------------------------------------------------------------

CSelectJobWindow::CSelectJobWindow(const CGameCore* core, const CJobItemList& jobs, const LONG (&values)[3])
    : m_pCore(core), m_values{values[0], values[1], values[2]}
{
    // Copies the jobs, so the window doesn't depend on how long the caller's list lives.
    for (POSITION pos = jobs.GetHeadPosition(); pos;) m_jobs.AddTail(jobs.GetNext(pos));
}

CSelectJobWindow::~CSelectJobWindow() { EndFromDestructor(); }

BOOL CSelectJobWindow::Create(CDxWindow* parent)
{
    RECT rect{0, 0, 632, 374};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

LONGLONG CSelectJobWindow::Purse() const
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    // The money is read as a signed 32-bit number and then widened, for 64-bit comparison with job
    // amounts. Without an own character it is 0.
    return own ? LONGLONG(LONG(own->GetMoney())) : 0;
}

void CSelectJobWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_TAKE}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (m_list.Create(RECT{16, 40, 292, 328}, kListStyle, ID_LIST, this)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        m_list.SetJobs(m_jobs);
    }
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddVerticalLine(308, 16, 4, 312, 1, kWhite);
        list->AddLabelBoxXYWH(16, 16, 276, 20, 2, 9026, 16, 0, kBlack);
        // The purse row has ID_HELP and user value 3, which OnTimer uses as the index of its help
        // text.
        const SIconGoldRow purse{int(Purse()), kCoin, ID_HELP, 3, kWhite};
        AddIconGoldRowRight(*list, purse, 612, 328, 3);
    }
    if (m_list.GetCount() > 0) {
        m_list.SetFocus();
        m_list.SetCurSel(0);
    }
    // Called even for an empty list, where it only disables the take button.
    DrawDetails();
}

BOOL CSelectJobWindow::CanTake() const
{
    const CJobItem* job = m_list.SelectedJob();
    // Decides on the selection, GetFlag2 and the purse. The three values compared in DrawDetails
    // only colour the numbers and have no say here.
    return !m_jobs.IsEmpty() && job && job->GetFlag2() && Purse() >= job->GetAmount();
}

void CSelectJobWindow::DrawDetails()
{
    const CJobItem* job = m_list.SelectedJob();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!job || !list) {
        if (CDxWindow* take = GetDlgItem(ID_TAKE)) take->EnableWindow(0);
        return;
    }
    // The parts of the previous job are removed by id before the new ones are drawn; the purse row
    // and the divider from OnCreate aren't redrawn here.
    list->RemoveById(ID_DETAILS, TRUE);
    list->RemoveById(ID_REQUIREMENT, TRUE);
    list->RemoveById(ID_SKILL, TRUE);

    const LONGLONG cost = ClampInt64To999999999(job->GetAmount());
    // The captions are held in named strings because the row structures take bare pointers, which
    // must stay valid until the row has been added.
    const CString costCaption = FormatGameMessage(503);
    const SGoldRow costRow{int(cost), costCaption.GetString(), ID_DETAILS, 0, kWhite, Purse() < cost ? kShort : kWhite};
    AddGoldRowRight(*list, costRow, 612, 308, 3);

    // The caption boxes, as wide as the widest of the three texts.
    int width = 0;
    for (DWORD text : {9045u, 9042u, 9029u}) width = std::max(width, MeasuredWidth(FormatGameMessage(text)));
    width += 32;
    const DWORD mainSkill = job->GetPairValue(0);
    auto box = [&](DWORD text, int x, int y) {
        list->AddLabelBox(RECT{x, y, x + width, y + 20}, 3, text, 16, ID_DETAILS, kBlack);
    };
    // A main skill takes the top place and pushes the skill box from y 16 down to 84. The icons
    // sit 24 below their box, hence skillY 108 or 40. The third box stays at 152 in both cases.
    if (mainSkill) {
        box(9045, 328, 16);
        box(9042, 328, 84);
    } else {
        box(9042, 328, 16);
    }
    box(9029, 328, 152);

    int drawn = 0;
    const int skillY = mainSkill ? 108 : 40;
    for (int k = 0; k < kSkillSlots; ++k) {
        const DWORD skill = job->GetBlockValue(k);
        // Empty slots are skipped and drawn counts only the filled ones, so the icons close up:
        // slots 0, 3 and 4 land at x 336, 364 and 392.
        if (skill == 0) continue;
        Tag(list->AddStill(0, 0, skill, 336 + 28 * drawn, skillY, 3, kWhite), ID_SKILL, skill);
        ++drawn;
    }
    if (mainSkill) Tag(list->AddStill(0, 0, mainSkill, 336, 40, 3, kWhite), ID_SKILL, mainSkill);

    const LONG total = LONG(job->GetPairValue(1));
    const CString totalCaption = FormatGameMessage(9012);
    const CString totalValue = RequirementText(total);
    // Widening the first value makes the whole sum 64-bit, so it can't overflow. Values 20, 15 and
    // 10 give 45, which shows a total of 50 in the kShort colour.
    const LONGLONG own = LONGLONG(m_values[0]) + m_values[1] + m_values[2];
    const SCaptionValueRow totalRow{totalCaption.GetString(),     totalValue.GetString(), ID_DETAILS, 0, kWhite,
                                    own < total ? kShort : kWhite};
    AddCaptionValueRow(*list, totalRow, 336, 198, 3);

    for (int k = 0; k < 3; ++k) {
        const LONG required = LONG(job->GetValue(k));
        const CString value = RequirementText(required);
        // The index k goes along as the user value, telling the three requirements apart. Each box
        // is 68 wide with a step of 76, so the second spans 412 to 480.
        const SIconCaptionRow row{kRequirementIcon[k],
                                  value.GetString(),
                                  ID_REQUIREMENT,
                                  DWORD(k),
                                  m_values[k] < required ? kShort : kWhite,
                                  0};
        AddIconCaptionRowInRect(*list, row, RECT{336 + 76 * k, 176, 404 + 76 * k, 196}, 3);
    }

    if (CDxWindow* take = GetDlgItem(ID_TAKE)) take->EnableWindow(CanTake() ? 1 : 0);
    SetFocus();
}

void CSelectJobWindow::AskConfirm()
{
    // A question still open is closed first, so asking twice doesn't stack two.
    CloseConfirm();
    m_question.AskOver(ID_QUESTION, this, FormatGameMessage(3508));
}

void CSelectJobWindow::CloseConfirm() { m_question.CloseOver(this); }

int CSelectJobWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // Job 0 ends the command without taking a job.
    CommandSubmissions().SubmitJob(0);
    return 1;
}

void CSelectJobWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_LIST:
        if (code == CListBaseChild::CODE_DOUBLE_CLICK) {
            if (CanTake()) AskConfirm();
        } else if (code == CListBaseChild::CODE_SELECT) {
            DrawDetails();
        }
        return;
    case ID_TAKE:
        if (code == 0 && CanTake()) AskConfirm();
        return;
    case ID_QUESTION:
        // The question is closed before submitting, while the window still exists. CanTake is
        // asked again because the purse is read live and may have changed since the question
        // opened; if it now fails, 0 is sent.
        if (code == 0) {
            CloseConfirm();
            const CJobItem* job = m_list.SelectedJob();
            // Ending the command destroys this window.
            CommandSubmissions().SubmitJob(job && CanTake() ? int(job->GetJobNumber()) : 0);
        } else if (code == 1) {
            // Answering no closes only the question; the job window stays open with its selection.
            CloseConfirm();
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

void CSelectJobWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (!IsActive()) return;
    const CDrawPrimitive* hit = hoverhelp::PartUnderCursor(*this);
    // The ids are tested as bits, and the user value then says which text or skill is meant. The
    // bound of 4 keeps the value inside the help table.
    if (hit && (hit->GetId() & ID_HELP)) {
        static constexpr DWORD kHelp[] = {9009, 9010, 9011, 424};
        if (hit->GetUserValue() < 4) ShowTooltip(hit->GetScreenRect(), FormatGameMessage(kHelp[hit->GetUserValue()]));
    } else if (hit && (hit->GetId() & ID_SKILL_TIP)) {
        SSkillTipData data;
        data.skillId = LONG(hit->GetUserValue());
        GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_SKILL_EXP, hit->GetScreenRect(), data, GetTipOwnerSlot());
        // Returns early so that the skill tip just opened isn't closed by the line below, which
        // runs for help texts and for an empty spot.
        return;
    }
    GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
}
