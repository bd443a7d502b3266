/*
 * Lets the player hire one of several candidates at a cost that is the same for each. The window
 * copies the record's entries into its rows and hands them to the list, which keeps a second copy
 * for its items to point into; a child panel shows the cost against the purse. Selecting a row
 * only moves m_nSelected, while the hire button, a double click or Enter opens a question. Its
 * answer 0 submits the row's id together with the record's target. Submitting or cancelling ends
 * the command and with it the window, so no member is used afterwards.
 */
#include "windows/service/assistantrecruit.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/rows.h"
#include "draw2d/uitables.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsubmissions.h"
#include "settings/options.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"
#include "windows/service/assistantcells.h"

IMPLEMENT_DYNAMIC(CListAssistantRecruitChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CAssistantRecruitGoldChird, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CAssistantRecruitWindow, CCommandBaseWindow)

using assistantcells::kBlack;
using assistantcells::kWhite;

namespace {

using windraw::PartAt;

constexpr DWORD kStyle = 0x10;
constexpr DWORD kListStyle = 0x10060;
constexpr DWORD kPurseIcon = 142;

}  // namespace

// ---- Candidate list ------------------------------------------------------------------------------

CListAssistantRecruitItem::CListAssistantRecruitItem(const CGameCore* core, const CAssistantRecruitInfo* row)
    : m_pCore(core), m_pRow(row)
{
    // Offsets within the row. Part 3 supplies only the height of the job icon, because the icon's
    // x is worked out from the width of the job name.
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {52, 6, 0}, {80, 6, 0}, {0, 26, 0}, {240, 42, 0}};
    SetPrims(kParts, 5);
}

void CListAssistantRecruitItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // A true result from Place ends the build here; the parts are cleared and made anew only when
    // it returns false.
    if (Place(rect, list)) return;
    ClearPrims();
    const CAssistantRecruitInfo& row = *m_pRow;
    GetPrim(0).primitive = list->AddStillAt(2, 8, row.id, PartAt(*this, 0), 12, kWhite);
    GetPrim(1).primitive = list->AddSpriteAt(DWORD(GetRankGraphicId(int(row.nation))), PartAt(*this, 1), 10, kWhite);
    GetPrim(2).primitive = list->AddTextAt(row.name.GetString(), PartAt(*this, 2), 10, kWhite, -1);
    // A job the table lacks shows no job row.
    const CDataJob* job = m_pCore ? m_pCore->m_tables.m_jobs.Find(row.job) : nullptr;
    if (!job) return;
    const CString name = CGameCore::NameIn(m_pCore->m_tables.m_jobs, LONG(row.job));
    const POINT nameAt = PartAt(*this, 4);
    // The job name ends at part 4, so its width decides where the icon goes: at offset 240, a name
    // 60 pixels wide puts the icon at 240 - 24 - 60 = 156.
    GetPrim(4).primitive = list->AddTextBottomRightAt(name.GetString(), nameAt, 10, kWhite, -1);
    // The icon sits 24 pixels left of the job name.
    const POINT iconAt{nameAt.x - 24 - MeasureTextWidth(name.GetString()), PartAt(*this, 3).y};
    GetPrim(3).primitive = list->AddSpriteAt(DWORD(GetTypeGraphicId(int(job->m_wValue))), iconAt, 10, kWhite);
}

CListAssistantRecruitChild::~CListAssistantRecruitChild() { EndFromDestructor(); }

void CListAssistantRecruitChild::Fill(const CGameCore* core, const std::vector<CAssistantRecruitInfo>& rows)
{
    // Each item keeps a pointer into m_rows, so the whole copy is made before the first item, and
    // m_rows must not change outside a refill. A name 200 pixels wide gives a row of 280, a name
    // of 100 the minimum of 240.
    RefillItems(*this, ERefillSelection::Keep, [&] {
        m_rows = rows;
        for (const CAssistantRecruitInfo& row : m_rows)
            AddItem(new CListAssistantRecruitItem(core, &row),
                    std::max(240, MeasureTextWidth(row.name.GetString()) + 80));
    });
}

// ---- Cost and purse ------------------------------------------------------------------------------

CAssistantRecruitGoldChird::~CAssistantRecruitGoldChird() { EndFromDestructor(); }

BOOL CAssistantRecruitGoldChird::CreateWith(const CGameCore* core, const CAssistantList& data, CDxWindow* parent)
{
    // Both members are set before Create because OnCreate draws from them.
    m_pCore = core;
    m_data = data;
    return CDxWindow::Create(RECT{316, 298, 316 + 304, 298 + 48}, MODE_CHILD, 0x20, CAssistantRecruitWindow::ID_GOLD,
                             parent);
}

void CAssistantRecruitGoldChird::SetData(const CAssistantList& data)
{
    m_data = data;
    Draw();
}

void CAssistantRecruitGoldChird::OnCreate()
{
    CRyBaseWindow::OnCreate();
    Draw();
}

void CAssistantRecruitGoldChird::Draw()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // The old rows go first, so that a repeated Draw replaces them instead of stacking new ones on
    // top.
    list->RemoveById(ID_PURSE, TRUE);
    list->RemoveById(ID_COST, TRUE);
    const LONG gold = assistantcells::OwnGold(m_pCore);
    const LONG cost = LONG(m_data.m_dwTrailing[1]);
    // The cost turns to the kShort colour only when the purse is below it: 500 gold against 800 is
    // marked, 800 against 800 is not. CanHire draws the same border.
    const SGoldRow costRow{
        int(cost), FormatGameMessage(508), ID_COST, 0, kWhite, gold < cost ? assistantcells::kShort : kWhite};
    AddGoldRowRight(*list, costRow, 296, 20, 3);
    const SIconGoldRow purse{int(gold), kPurseIcon, ID_PURSE, 0, kWhite};
    AddIconGoldRowRight(*list, purse, 296, 40, 3);
}

void CAssistantRecruitGoldChird::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    if (!IsActive()) return;
    // The user value 0 is the one the purse row was added with in Draw; other values get an empty
    // text.
    hoverhelp::ShowHelp(*this, ID_PURSE,
                        [](DWORD user) { return user == 0 ? CString(FormatGameMessage(424)) : CString(); });
}

// ---- Window --------------------------------------------------------------------------------------

CAssistantRecruitWindow::CAssistantRecruitWindow(const CGameCore* core, const CAssistantList& data)
    : m_pCore(core), m_data(data)
{}

CAssistantRecruitWindow::~CAssistantRecruitWindow() { EndFromDestructor(); }

BOOL CAssistantRecruitWindow::Create(CDxWindow* parent)
{
    // No row is chosen until OnCreate runs, and Ask ignores -1.
    m_nSelected = -1;
    m_bRefreshed = FALSE;
    return CDxWindow::Create(CenteredCommandWindowRect(632, 384), MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CAssistantRecruitWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    // Row 0 is chosen from the start. With no candidates it names no row, and the range tests in
    // Ask and OnCommand keep the hire from being sent.
    m_nSelected = 0;
    m_rows.clear();
    // The cap is applied while the count is still unsigned, so a huge count becomes ASSISTANT_ROOM
    // instead of a negative int, and the loop does not index m_entry beyond that.
    const int count = int(std::min<DWORD>(m_data.m_dwCount, ASSISTANT_ROOM));
    for (int i = 0; i < count; ++i) {
        const CAssistantEntry& entry = m_data.m_entry[i];
        m_rows.push_back({DWORD(entry.m_nId), entry.m_dwValue, entry.m_dwValue2, entry.m_strName});
    }
    if (!m_list.HasParentOrChild() && m_list.Create(RECT{16, 40, 288, 328}, kListStyle, ID_LIST, this)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        m_list.Fill(m_pCore, m_rows);
        m_list.SetFocus();
        m_list.SetCurSel(0);
    }
    static const SCommandButtonPair kButtons[] = {{1, ID_HIRE}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    // Has to follow CreateCommandButtons: UpdateOk finds the button by its id and does nothing
    // when there is none.
    UpdateOk();
    Refresh();
}

void CAssistantRecruitWindow::Refresh()
{
    // The first call creates the panel; later ones, made on each selection, only pass it the data
    // again.
    if (m_gold.HasParentOrChild()) {
        m_gold.SetData(m_data);
    } else if (m_gold.CreateWith(m_pCore, m_data, this)) {
        m_gold.ShowWindow(SHOW_NOACTIVATE);
    }
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(ID_LABELS, TRUE);
        list->AddLabelBoxXYWH(16, 16, 272, 20, 2, 5101, 16, ID_LABELS, kBlack);
        // The line takes the label's id so that the single RemoveById above clears both on the
        // next refresh.
        if (CDrawPrimitive* line = list->AddVerticalLine(304, 16, 4, 322, 1, kWhite)) line->SetId(ID_LABELS);
    }
    m_bRefreshed = TRUE;
}

BOOL CAssistantRecruitWindow::CanHire() const
{
    return m_data.m_dwValue != 0 && assistantcells::OwnGold(m_pCore) >= Cost();
}

void CAssistantRecruitWindow::UpdateOk()
{
    // Neither condition in CanHire looks at the selected row, so a change of selection needs no
    // new call.
    if (CDxWindow* hire = GetDlgItem(ID_HIRE)) hire->EnableWindow(CanHire());
}

void CAssistantRecruitWindow::Ask()
{
    // Guards the index for -1 and for an empty list. Nothing is sent here; the hire waits for the
    // question's answer in OnCommand.
    if (m_nSelected < 0 || m_nSelected >= int(m_rows.size())) return;
    const CParamString name(m_rows[std::size_t(m_nSelected)].name.GetString());
    m_question.AskOver(ID_QUESTION, this, FormatGameMessage(4111, &name));
}

int CAssistantRecruitWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CAssistantRecruitWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_HIRE:
        if (code == 0) Ask();
        return;
    case ID_LIST:
        if (code == CListBaseChild::CODE_SELECT && m_list.IsWindowEnabled()) {
            m_nSelected = m_list.GetCurSel();
            Refresh();
        } else if ((code == CListBaseChild::CODE_DOUBLE_CLICK || code == CListBaseChild::CODE_ENTER) &&
                   m_nSelected >= 0) {
            const CDxWindow* hire = GetDlgItem(ID_HIRE);
            // A double click or Enter does not pass through the button, so its enabled state is
            // checked here; otherwise the question would open without enough gold.
            if (hire && hire->IsWindowEnabled()) Ask();
        }
        return;
    case ID_QUESTION:
        if (code == 0) {
            if (m_nSelected >= 0 && m_nSelected < int(m_rows.size()))
                // Ending the command destroys this window.
                CommandSubmissions().SubmitAssistantRecruit(HireTarget(), m_rows[std::size_t(m_nSelected)].id);
        } else if (code == 1) {
            m_question.CloseOver(this);
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value); return;
    }
}
