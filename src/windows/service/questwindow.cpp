/*
 * Lets the player choose a quest, once the details of the offered ones have arrived. The
 * constructor copies the list and sizes the fetch by it; OnTimer then drives the fetch, while
 * OnWindowAnswer hands answers to MergeDetails, which fills the copies by place. When the fetch
 * completes, BuildContent creates the grid and the description, and from then on a grid selection
 * leads to DrawDetails and the timer serves tooltips and blinking marks. Grid cells point into
 * m_quests, so that array must not grow or shrink afterwards. Accept and Close end in SubmitQuest,
 * after which the window may be gone.
 */
#include "windows/service/questwindow.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/rows.h"
#include "draw2d/sprite.h"
#include "draw2d/uitables.h"
#include "game/commands/commandcontroller.h"
#include "settings/options.h"
#include "ui/itemparts.h"
#include "ui/screenoverlays.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CGridQuestChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CSelectQuestWindow, CCommandBaseWindow)

namespace {

using hoverhelp::CursorInFrame;
using windraw::PartAt;
using windraw::Tag;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kStyle = 0x10;
constexpr DWORD kGridStyle = 0x40060;
constexpr DWORD kTextBoxStyle = 0x68;
// Covers the four flag bits of the window's ids, so one RemoveByMask call clears details, skills
// and mark texts together. The labels and lines of BuildContent get no tag and stay.
constexpr DWORD kDrawnFlags = 0xF0000000u;
constexpr DWORD kCellFrame = 593;
constexpr DWORD kFilledStar = 233;
constexpr DWORD kEmptyStar = 234;
constexpr DWORD kCoin = 142;
constexpr DWORD kSkillFrame = 386;
// The three mark tables share one index: 0 belongs to the quest's third value, 1 to its fourth.
constexpr DWORD kMarkGraphic[2] = {143, 271};
constexpr DWORD kMarkText[2] = {776, 777};
constexpr int kMarkX[2] = {684, 664};
constexpr int kDifficultySteps = 10;
constexpr int kSkillEntries = 3;

// A primitive of the details: its flag bits and user value.

}  // namespace

// ---- Grid ----------------------------------------------------------------------------------------

CGridQuestItem::CGridQuestItem(const CQuestItem* quest) : m_pQuest(quest)
{
    static constexpr SPartDef kParts[] = {{0, 0, CItemParts::PART_HITTEST | CItemParts::PART_MOVES}, {2, 2, 0}};
    SetPrims(kParts, 2);
}

void CGridQuestItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    // The picture follows the list value, which MergeDetails sets to the quest's place: the first
    // quest shows still 101, the third 103.
    GetPrim(0).primitive = list->AddStillAt(2, 99, 101 + m_pQuest->GetListValue(), PartAt(*this, 0), 7, kWhite);
    GetPrim(1).primitive = list->AddSpriteAt(kCellFrame, PartAt(*this, 1), 6, kWhite);
}

// Called here, while the members of this class still exist; during a base destructor virtual calls
// would no longer reach this class.
CGridQuestChild::~CGridQuestChild() { EndFromDestructor(); }

void CGridQuestChild::Fill(const CQuestItemArray& quests)
{
    // Without this a second call would append to the old cells. Each new cell keeps the address of
    // an array element, not a copy of the quest.
    RemoveAllItems();
    for (INT_PTR i = 0; i < quests.GetSize(); ++i) AddItem(new CGridQuestItem(&quests.GetAt(i)));
}

// ---- Window --------------------------------------------------------------------------------------

CSelectQuestWindow::CSelectQuestWindow(const CGameCore* core, const CSelectQuestData& data)
    : m_pCore(core), m_dwTown(data.m_dwTownId), m_bCanAccept(data.m_bCanAccept)
{
    for (INT_PTR i = 0; i < data.m_quests.GetSize(); ++i) {
        CQuestItem quest = data.m_quests.GetAt(i);
        m_quests.Add(quest);
    }
    // The fetch counts quests by their place in m_quests, so it is reset only after the copy is
    // full.
    m_fetch.Reset(int(m_quests.GetSize()), data.m_bDetailsFollow);
}

CSelectQuestWindow::~CSelectQuestWindow() { EndFromDestructor(); }

BOOL CSelectQuestWindow::CreateAt(CDxWindow* parent)
{
    RECT rect{0, 0, 720, 374};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CSelectQuestWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_ACCEPT}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    // Nothing can be accepted before the details are there; BuildContent sets the final state.
    if (CDxWindow* accept = GetDlgItem(ID_ACCEPT)) accept->EnableWindow(0);
}

// The batch holds places in m_quests, which are turned into quest ids for the server. The result
// of the send goes back to TickDetailFetch.
int CSelectQuestWindow::RequestDetails(const std::vector<int>& batch)
{
    std::vector<DWORD> ids;
    for (int i : batch) ids.push_back(DWORD(m_quests.GetAt(i).GetId()));
    return GetCommandController()->SendItemList(ids.data(), int(ids.size()));
}

void CSelectQuestWindow::OnTimer(DWORD /*ms*/)
{
    // The fetch replaces the request time-out of the base.
    if (IsErrorShown()) return;
    // After the build the timer only serves the hover; the fetch is not ticked again.
    if (m_bBuilt) {
        UpdateHover();
        return;
    }
    if (TickDetailFetch(
            *this, m_fetch, [this](const std::vector<int>& batch) { return RequestDetails(batch); }, TRUE) ==
        CDetailFetch::EStep::Complete) {
        HideNetWait();
        BuildContent();
        m_bBuilt = TRUE;
    }
}

BOOL CSelectQuestWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    const CQuestItemArray* quests = nullptr;
    if (!answer.records.empty()) {
        // any_cast matches the exact type, so a pointer to a const array and one to a non-const
        // array need separate tries. An answer with neither is reported as taken, which keeps the
        // command alive.
        if (auto* const* p = std::any_cast<CQuestItemArray*>(&answer.records[0])) quests = *p;
        if (auto* const* p = std::any_cast<const CQuestItemArray*>(&answer.records[0])) quests = *p;
    }
    if (!quests) return TRUE;
    return MergeDetails(*quests, answer.serial, answer.result) ? TRUE : FALSE;
}

// Stores each received quest over the entry with the same id. Records may come in a different
// order than asked, and an answer may hold fewer than were asked: the rest simply stay unmarked.
// Records stored before a refusal remain stored.
int CSelectQuestWindow::MergeDetails(const CQuestItemArray& quests, int serial, int result)
{
    if (!m_fetch.Accepts(serial)) return 1;
    if (result != 1) return 0;
    for (INT_PTR r = 0; r < quests.GetSize(); ++r) {
        const CQuestItem& received = quests.GetAt(r);
        INT_PTR found = -1;
        for (INT_PTR i = 0; i < m_quests.GetSize() && found < 0; ++i)
            if (m_quests.GetAt(i).GetId() == received.GetId()) found = i;
        // A quest that was never offered refuses the whole answer.
        if (found < 0) return 0;
        CQuestItem copy = received;
        // The received list value is replaced by the place in m_quests, because the grid picture
        // is derived from it.
        copy.SetListValue(DWORD(found));
        m_quests.SetAt(found, copy);
        // Received whatever its difficulty: a quest of difficulty 0 is not
        // asked for again.
        m_fetch.MarkReceived(int(found));
    }
    m_fetch.EndAnswer();
    // The selected quest may be among those just replaced, so its shown details are drawn again.
    if (m_bBuilt) DrawDetails();
    return 1;
}

void CSelectQuestWindow::BuildContent()
{
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddVerticalLine(152, 16, 4, 312, 1, kWhite);
        list->AddVerticalLine(476, 84, 4, 244, 1, kWhite);
        list->AddHorizontalLine(164, 72, 536, 4, 1, kWhite);
        list->AddLabelBoxXYWH(16, 16, 120, 20, 2, 826, 16, 0, kBlack);
        static const SLabelBoxEntry kLeft[] = {{172, 84, 742, 0}, {172, 140, 839, 0}};
        static const SLabelBoxEntry kRight[] = {{496, 84, 524, 0}, {496, 164, 766, 0}, {496, 220, 610, 0}};
        AddLabelBoxes(*list, kLeft, 2, 0, 2, 16);
        AddLabelBoxes(*list, kRight, 3, 0, 2, 16);
    }
    // The parent check keeps a second call from creating the grid twice. The grid is filled before
    // the first cell is selected; with no quests nothing is selected and DrawDetails leaves the
    // details empty.
    if (!m_grid.HasParentOrChild() && m_grid.Create(RECT{16, 40, 136, 328}, kGridStyle, ID_GRID, this)) {
        m_grid.ShowWindow(SHOW_NOACTIVATE);
        m_grid.Fill(m_quests);
        if (m_grid.GetCount() > 0) {
            m_grid.SetFocus();
            m_grid.SetCurSel(0);
        }
    }
    if (!m_description.HasParentOrChild() &&
        m_description.Create(RECT{180, 164, 460, 328}, kTextBoxStyle, ID_DESCRIPTION, this))
        m_description.ShowWindow(SHOW_NOACTIVATE);
    DrawDetails();
    if (CDxWindow* accept = GetDlgItem(ID_ACCEPT)) accept->EnableWindow(m_bCanAccept);
}

const CQuestItem* CSelectQuestWindow::SelectedQuest() const
{
    // A missing selection gives a null pointer, which dynamic_cast passes on as null.
    const auto* item = dynamic_cast<const CGridQuestItem*>(m_grid.GetSelectedItem());
    return item ? &item->GetQuest() : nullptr;
}

// Redraws the selected quest from nothing: the tagged primitives are removed, then drawn again. It
// can therefore be called repeatedly, from BuildContent, MergeDetails and OnCommand, without
// piling up copies.
void CSelectQuestWindow::DrawDetails()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveByMask(kDrawnFlags, TRUE);
    // The pointers refer to sprites just removed; UpdateHover would otherwise colour them on the
    // next timer tick.
    m_pGlow[0] = m_pGlow[1] = nullptr;
    const CQuestItem* quest = SelectedQuest();
    if (!quest) {
        m_description.SetText(u"");
        return;
    }
    Tag(list->AddText(quest->GetText().GetString(), 172, 28, 3, kWhite, -1), ID_DETAILS);

    // Grade and term, right-aligned from the client area's right edge.
    const RECT& client = GetClientRect();
    // The number shown runs against the stored byte: 1 gives 3, 4 gives 0, and larger bytes give
    // negative numbers.
    CParamDigit grade(4 - LONG(quest->GetThirdByte()));
    const CString gradeText = FormatGameMessage(841, &grade);
    // The right edge for the grade. The term then ends 16 pixels left of the grade text: with a
    // client width of 720 and a grade 60 pixels wide, the grade ends at 700 and the term at 624.
    int right = int(client.right - client.left) - 20;
    Tag(list->AddTextBottomRight(gradeText.GetString(), right, 44, 3, kWhite, -1), ID_DETAILS);
    right -= MeasureTextWidth(gradeText.GetString()) + 16;
    const LONG term = LONG(quest->GetFirstValue());
    CParamDigit termValue(term);
    // A negative term selects a text without a number; zero still counts as a number.
    const CString termText = term < 0 ? CString(FormatGameMessage(625)) : CString(FormatGameMessage(620, &termValue));
    Tag(list->AddTextBottomRight(termText.GetString(), right, 44, 3, kWhite, -1), ID_DETAILS);

    // The marks: a plain copy that names its text, a blinking copy over it.
    const BOOL marks[2] = {quest->GetThirdValue() != 0, quest->GetFourthValue() != 0};
    for (int m = 0; m < 2; ++m) {
        if (!marks[m]) continue;
        Tag(list->AddSprite(kMarkGraphic[m], kMarkX[m], 52, 3, kWhite), ID_TEXT, kMarkText[m]);
        CSprite* glow = Tag(list->AddSprite(kMarkGraphic[m], kMarkX[m], 52, 3, kWhite), ID_DETAILS);
        if (glow) {
            // Additive blending, so the alpha set by UpdateHover decides how much the copy
            // brightens the mark below. Hit testing is off to let the cursor find that lower copy,
            // which carries the text number.
            glow->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
            glow->SetHitTestable(FALSE);
        }
        m_pGlow[m] = glow;
    }

    // Place and kind.
    const CString town = m_pCore ? m_pCore->GetTownName(LONG(m_dwTown)) : CString();
    Tag(list->AddText(town.GetString(), 180, 108, 3, kWhite, -1), ID_DETAILS);
    const CString kind = GetQuestTypeText(quest->GetFirstByte());
    // The kind starts 8 pixels after the measured end of the town name, or at x 188 when the name
    // is empty.
    Tag(list->AddText(kind.GetString(), 180 + MeasureTextWidth(town.GetString()) + 8, 108, 3, kWhite, -1), ID_DETAILS);

    // Difficulty.
    for (int i = 0; i < kDifficultySteps; ++i)
        Tag(list->AddSprite(i < int(quest->GetSecondByte()) ? kFilledStar : kEmptyStar, 504 + 20 * i, 188, 3, kWhite),
            ID_DETAILS);

    // Rewards.
    const SIconGoldRow second{ClampInt64To999999999(quest->GetSecondAmount()), kCoin, ID_DETAILS, 0, kWhite};
    AddIconGoldRowRight(*list, second, 660, 128, 3);
    const SGoldRow first{
        ClampInt64To999999999(quest->GetFirstAmount()), FormatGameMessage(523), ID_DETAILS, 0, kWhite, kWhite};
    AddGoldRowRight(*list, first, 660, 148, 3);

    // Required skills.
    for (int j = 0; j < kSkillEntries; ++j) {
        const SQuestRequiredItem& skill = quest->GetRequiredItem(j);
        // A zero skill marks an unused entry. Its column stays blank, since x comes from the index
        // and later skills do not move up.
        if (skill.m_dwItem == 0) continue;
        const int x = 504 + 60 * j;
        // Frame, picture and level carry the skill number as user value, from which TooltipAt
        // looks up the name.
        if (CSprite* frame = Tag(list->AddSprite(kSkillFrame, x, 244, 3, kWhite), ID_SKILL, skill.m_dwItem))
            frame->SetHitTestable(TRUE);
        Tag(list->AddStill(0, 0, skill.m_dwItem, x + 2, 246, 3, kWhite), ID_SKILL, skill.m_dwItem);
        char level[8];
        std::snprintf(level, sizeof level, "%2d", int(skill.m_dwCount));
        const CString levelText(std::u16string(level, level + std::strlen(level)).c_str());
        // A skill the player lacks shows its level in the warning colour; Accept tests the same
        // field.
        Tag(list->AddTextBottomRight(levelText.GetString(), x + 50, 290, 3, skill.m_dwHeld ? kWhite : kMissing, -1),
            ID_SKILL, skill.m_dwItem);
    }

    if (!m_bCanAccept) Tag(list->AddMessageText(3510, 496, 290, 3, kWhite, -1), ID_DETAILS);
    m_description.SetText(quest->GetSecondText().GetString());
}

void CSelectQuestWindow::Accept()
{
    // Checked here too, because Enter and a double click in the grid come straight to this method
    // without the button.
    if (!m_bCanAccept) return;
    const CQuestItem* quest = SelectedQuest();
    if (!quest) return;
    // Remembered before the question opens: the answer arrives later through OnCommand, which
    // submits this id and does not look at the selection again.
    m_nChosen = int(quest->GetId());
    BOOL held = TRUE;
    for (int j = 0; j < kSkillEntries; ++j) {
        const SQuestRequiredItem& skill = quest->GetRequiredItem(j);
        // One used entry that is not held is enough to bring up the question.
        if (skill.m_dwItem != 0 && !skill.m_dwHeld) held = FALSE;
    }
    if (held) {
        // Ending the command closes (and may delete) this window.
        GetCommandController()->SubmitQuest(m_nChosen);
        return;
    }
    m_question.AskOver(ID_QUESTION, this, FormatGameMessage(3507));
}

int CSelectQuestWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // Minus one stands in for a quest id when the window is closed without a choice. The sound
    // comes first because the submission may delete the window.
    GetCommandController()->SubmitQuest(-1);
    return 1;
}

void CSelectQuestWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_ACCEPT:
        if (code == 0) Accept();
        return;
    case ID_GRID:
        if (code == CSelectGridChild::CODE_SELECT)
            DrawDetails();
        else if (code == CSelectGridChild::CODE_ENTER || code == CSelectGridChild::CODE_DOUBLE_CLICK)
            Accept();
        return;
    case ID_QUESTION:
        // Code 0 of the question submits the remembered quest; code 1 only closes the question and
        // leaves the window open for another choice.
        if (code == 0)
            GetCommandController()->SubmitQuest(m_nChosen);
        else if (code == 1)
            m_question.CloseOver(this);
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

CString CSelectQuestWindow::TooltipAt(POINT client) const
{
    const CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    const CDrawPrimitive* hit = list ? list->HitTest(client) : nullptr;
    if (!hit) return CString();
    // The skill bit is tested before the text bit. Primitives tagged only as details, such as the
    // stars, match neither and give an empty text.
    if (hit->GetId() & ID_SKILL) return m_pCore ? m_pCore->GetSkillName(LONG(hit->GetUserValue())) : CString();
    if (hit->GetId() & ID_TEXT) return CString(FormatGameMessage(hit->GetUserValue()));
    return CString();
}

void CSelectQuestWindow::UpdateHover()
{
    // Two thirds of the blink value becomes the alpha byte over white: 150 gives 100, so the
    // colour is 0x64FFFFFF. This precedes the activity check, so the marks go on blinking while
    // another window is active.
    const D3DCOLOR glow = (D3DCOLOR(2 * GetBlinkAlpha() / 3) << 24) | 0x00FFFFFFu;
    for (CSprite* mark : m_pGlow)
        if (mark) mark->SetColour(glow);
    if (!IsActive()) return;
    const CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const POINT client = list->ScreenToClientPoint(CursorInFrame());
    const CString text = TooltipAt(client);
    if (text.IsEmpty()) return;
    if (const CDrawPrimitive* hit = list->HitTest(client)) ShowTooltip(hit->GetScreenRect(), text.GetString());
}
