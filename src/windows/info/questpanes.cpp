/*
 * Builds the panes of the quest window: a tabbed pane with header, outline and progress pages, and
 * a plain pane listing the other members' quests. CQuestTabPane::OnCreate drives the tabbed one:
 * it creates the outline, asks the derived class through MakeProgress for a steps, item or war
 * page, adds the tabs and the header, and then selects the first tab. The pages draw from the
 * quest record once, in OnCreate, so a changed record needs a rebuilt pane; a step's text is the
 * exception, since the timer watches the record while a request is waiting. The war page works
 * mainly from a contest copied out of the record by its constructor.
 */
#include "windows/info/questpanes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/buttonfaces.h"
#include "draw2d/gauges.h"
#include "draw2d/rows.h"
#include "draw2d/sprite.h"
#include "draw2d/uitables.h"
#include "game/commands/commandcontroller.h"
#include "draw2d/stillcache.h"
#include "game/model/party.h"
#include "hud/tips/detailinfo.h"
#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"
#include "ui/screenoverlays.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"
#include "windows/common/servernumbers.h"
#include "windows/info/gnbinfowindow.h"

IMPLEMENT_DYNAMIC(CMemberQuestInfoChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CQuestInfoOutlineChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CQuestInfoProgressInfoChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CQuestInfoProgressItemChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CQuestInfoProgressGnbChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CQuestTabPane, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CCommonQuestInfoChild, CQuestTabPane)
IMPLEMENT_DYNAMIC(CGnbQuestInfoChild, CQuestTabPane)

namespace {

using windraw::FormatNumber;
using windraw::Tag;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kGrey = 0xFF909090;
constexpr DWORD kFinishedGraphic = 131207;
constexpr DWORD kVersus = 131271;
constexpr DWORD kFilledStar = 233;
constexpr DWORD kEmptyStar = 234;
constexpr DWORD kArrow = 525;
constexpr DWORD kLamp = 593;
constexpr int kLevelStars = 10;
// The pages start here, just under the header line that DrawHeaderLine puts at y 60.
constexpr int kTabTop = 64;
constexpr DWORD kTextStyle = 104;
constexpr int kBoardWidth = 612;

using contestrows::AddRowFrame;
using contestrows::MessageWidth;
using contestrows::Percent;
int Width(const CString& text) { return contestrows::TextWidth(text); }
int GraphicWidth(DWORD id) { return int(GetGraphicSize(id).cx); }

// An id of 0 means the quest has no final entry. The pointer leads into the record and holds only
// as long as the record does.
const CQuestInfoStep* FinalEntry(const CQuestProgress& progress)
{
    return progress.m_current.m_dwId != 0 ? &progress.m_current : nullptr;
}

}  // namespace

// State 7 is a war and 5 an item collection; any other state, 0 included, counts as steps, so the
// result is a valid kind for every record.
int GetQuestProgressKind(const CQuestProgress& progress)
{
    // The record's modes of an item collection and of a war.
    return progress.m_dwState == 7   ? QUEST_PROGRESS_WAR
           : progress.m_dwState == 5 ? QUEST_PROGRESS_ITEMS
                                     : QUEST_PROGRESS_STEPS;
}

// The held count sits in the third value, so a shorter array reads as 0: {item, 10} gives 0 and
// {item, 10, 4} gives 4. Other kinds give 0 without a look at the values.
DWORD GetQuestItemsHeld(const CQuestProgress& progress)
{
    if (GetQuestProgressKind(progress) != QUEST_PROGRESS_ITEMS) return 0;
    // The item, the needed count, the held count.
    const CArray<DWORD, DWORD&>& values = progress.m_counters.m_values;
    return values.GetSize() > 2 ? values.GetAt(2) : 0;
}

// Repacks the war counters into the contest form that the board and its tips work with. The score
// groups lie in pairs by side: side 0 takes groups 0 and 1, side 1 takes groups 2 and 3.
CContestData MakeWarContest(const CQuestProgress& progress)
{
    const SQuestWar& war = progress.m_counters.m_war;
    CContestData data;
    data.m_dwContest = war.m_dwTheatre;
    for (std::size_t s = 0; s < 2; ++s) {
        SContestSide& side = data.m_sides[s];
        side.m_dwValue = war.m_dwNation[s];
        // The clamped count is the bound of the member loop below, so a larger number in the
        // record cannot carry the index past CONTEST_MEMBERS.
        side.m_dwMembers = std::min<DWORD>(war.m_dwAllies[s], CONTEST_MEMBERS);
        const SQuestCounterGroup& first = progress.m_counters.m_groups[2 * s];
        const SQuestCounterGroup& second = progress.m_counters.m_groups[2 * s + 1];
        for (DWORD a = 0; a < side.m_dwMembers; ++a) {
            side.m_dwMember[a] = war.m_dwAlly[s][a];
            // A score group may hold fewer values than the side has allies; an ally without a
            // value scores 0.
            side.m_dwScoresA[a] = INT_PTR(a) < first.m_values.GetSize() ? DWORD(first.m_values.GetAt(INT_PTR(a))) : 0;
            side.m_dwScoresB[a] = INT_PTR(a) < second.m_values.GetSize() ? DWORD(second.m_values.GetAt(INT_PTR(a))) : 0;
        }
        for (int p = 0; p < CONTEST_ROWS; ++p)
            for (int k = 0; k < 3; ++k) side.m_dwRows[p][k] = war.m_dwCounts[s][p][k];
        // Side 0 fills base slots 1 and 2, side 1 slots 3 and 4; slot 0 is left for the share set
        // after the loop.
        data.m_dwBase[1 + 2 * s] = DWORD(first.m_nBase);
        data.m_dwBase[2 + 2 * s] = DWORD(second.m_nBase);
    }
    data.m_dwBase[0] = war.m_dwShare;
    // IsPhaseShown and BuildBoard read the phase from slot 0 and the sub-state from slot 1, so
    // this order must be kept.
    data.m_dwLast[0] = war.m_dwPhase;
    data.m_dwLast[1] = war.m_dwSubState;
    data.m_dwLast[2] = war.m_dwFlags;
    return data;
}

// ---- Outline ------------------------------------------------------------------------------------

CQuestInfoOutlineChild::~CQuestInfoOutlineChild() { EndFromDestructor(); }

void CQuestInfoOutlineChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    // Without a record the page stays blank; the later steps use the outline unchecked.
    if (!list || !m_src.quest) return;
    static const SLabelBoxEntry kLeft[] = {{20, 8, 742, 0}, {20, 64, 839, 0}};
    static const SLabelBoxEntry kRight[] = {{344, 8, 524, 0}, {344, 88, 766, 0}, {344, 144, 610, 0}};
    AddLabelBoxes(*list, kLeft, 2, 94, 2, 16);
    AddLabelBoxes(*list, kRight, 3, 94, 2, 16);
    list->AddVerticalLine(324, 8, 4, 256, 1, kWhite);

    const CQuestOutline& outline = m_src.quest->GetOutline();
    const CString town = m_src.core ? m_src.core->GetTownName(LONG(outline.m_wValue1)) : CString();
    list->AddText(town.GetString(), 28, 32, 3, kWhite, -1);
    // The type follows the town at a gap of 36 pixels: a town name 60 pixels wide puts it at x
    // 124. An empty name still leaves the gap.
    list->AddText(GetQuestTypeText(outline.m_byValue2).GetString(), 28 + Width(town) + 36, 32, 3, kWhite, -1);
    // Ten stars are drawn whatever the level: level 3 gives three filled and seven empty, and a
    // level above 10 fills all ten.
    for (int i = 0; i < kLevelStars; ++i)
        list->AddSprite(i < int(outline.m_byValue3) ? kFilledStar : kEmptyStar, 352 + 20 * i, 112, 3, kWhite);
    // The reward: the value with its icon, the amount clamped with its text.
    Tag(list->AddSprite(142, 352, 32, 3, kWhite), ID_PLACE);
    list->AddTextBottomRight(FormatNumber("%d", int(outline.m_dwValueA)).GetString(), 508, 52, 3, kWhite, -1);
    // The cap keeps the amount to nine digits and within LONG, where an unsigned value above
    // 2147483647 would turn negative.
    CParamDigit amount(LONG(std::min<DWORD>(outline.m_dwValueB, 999999999)));
    list->AddTextBottomRight(CString(FormatGameMessage(523, &amount)).GetString(), 508, 72, 3, kWhite, -1);
    // Each required skill: its id, the required level, the own level.
    const DWORD skills[3] = {outline.m_key.m_dwKey[0], outline.m_key.m_dwKey[1], outline.m_key.m_dwKey[2]};
    // A skill is packed into one number: the id in the low 16 bits, the required level in the next
    // 8, the own level in the top 8. 0x03050012 is skill 18 with level 5 required and 3 owned, so
    // its number is drawn in kShort.
    for (int k = 0; k < 3; ++k) {
        const DWORD id = skills[k] & 0xFFFFu;
        // An empty slot leaves its column blank; the later skills do not move up, because x
        // follows k.
        if (id == 0) continue;
        const int required = int(skills[k] >> 16 & 0xFFu), own = int(skills[k] >> 24 & 0xFFu);
        const int x = 352 + 60 * k;
        Tag(list->AddStill(0, 0, id, x, 168, 3, kWhite), ID_SKILL, id);
        Tag(list->AddTextBottomRight(FormatNumber("%2d", required).GetString(), x + 48, 212, 3,
                                     own < required ? kShort : kWhite, -1),
            ID_SKILL, id);
    }
    if (m_text.Create(RECT{28, 88, 308, 252}, kTextStyle, ID_TEXT, this)) {
        m_text.SetText(outline.m_strName.GetString());
        m_text.ShowWindow(SHOW_NOACTIVATE);
    }
}

void CQuestInfoOutlineChild::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    if (!IsWindowVisible()) return;
    hoverhelp::ShowHelp(*this, ID_PLACE | ID_SKILL, [this](DWORD user) {
        // User 0 can stand for the reward icon because OnCreate skips skills with id 0, so no
        // skill mark carries that number.
        if (user == 0) return CString(FormatGameMessage(524));
        return m_src.core ? m_src.core->GetSkillName(LONG(user)) : CString();
    });
}

// ---- Steps --------------------------------------------------------------------------------------

CQuestInfoProgressInfoChild::~CQuestInfoProgressInfoChild() { EndFromDestructor(); }

// A result of 0 means there is no state section: OnCreate then leaves out the second heading, the
// divider and the target line.
DWORD CQuestInfoProgressInfoChild::GetStateTextId(DWORD state)
{
    switch (state) {
    case 1:
    case 2: return 764;
    case 3: return 834;
    case 6: return 833;
    default: return 0;
    }
}

// Turns a place on the page into its record entry, null when out of range. With ten places and a
// final entry, places 0 to 8 walk the step list and place 9 is the final entry, even when the list
// holds more than nine steps.
const CQuestInfoStep* CQuestInfoProgressInfoChild::StepAt(int index) const
{
    if (!m_src.quest || index < 0 || index >= m_nPlaces) return nullptr;
    const CQuestProgress& progress = m_src.quest->GetProgress();
    const CQuestInfoStep* final = FinalEntry(progress);
    // The final entry takes the last place.
    if (final && index == m_nPlaces - 1) return final;
    int i = 0;
    for (POSITION pos = progress.m_steps.GetHeadPosition(); pos; ++i) {
        const CQuestInfoStep& step = progress.m_steps.GetNext(pos);
        if (i == index) return &step;
    }
    return nullptr;
}

void CQuestInfoProgressInfoChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list || !m_src.quest) return;
    const CQuestProgress& progress = m_src.quest->GetProgress();
    const CQuestInfoStep* final = FinalEntry(progress);
    const int count = int(progress.m_steps.GetCount());
    // Nine steps and the final entry, or ten steps without one.
    const int room = final ? kStepPlaces - 1 : kStepPlaces;
    const int shown = std::min(count, room);
    if (count > room) tern_log("Note: the quest has %d steps; the step pane shows the first %d\n", count, room);
    // This must be set before the first StepAt, which refuses indexes from m_nPlaces on. Twelve
    // steps and a final entry give room 9, shown 9 and 10 places.
    m_nPlaces = shown + (final ? 1 : 0);
    for (int i = 0; i < m_nPlaces; ++i) {
        const CQuestInfoStep* step = StepAt(i);
        // Three buttons to a row, 56 pixels apart: place 4 is column 1 of row 1, at x 116 and y
        // 124.
        POINT at{28 + 36 + 56 * (i % 3) - 4, 32 + 40 + 56 * (i / 3) - 4};
        // The final entry stands apart on the right; without steps before it, it takes the
        // position of place 0, at x 60 and y 68.
        if (step == final) at = shown > 0 ? POINT{28 + 252 - 4, 32 + 96 - 4} : POINT{28 + 36 - 4, 32 + 40 - 4};
        const SStillKey key{2, 99, DWORD(GetStepDisplayIndex(*step))};
        // The id carries the place, which OnCommand gets back by subtracting ID_STEP. A button
        // that fails to open is skipped later by the HasParentOrChild checks.
        if (m_buttons[i].Create(at, 0x320000, ID_STEP + i, this, key, kLamp)) m_buttons[i].ShowWindow(SHOW_NOACTIVATE);
    }
    if (count > 0) list->AddSprite(kArrow, 28 + 206, 32 + 110, 1, kWhite);
    if (m_text.Create(RECT{316, 32, 596, 196}, kTextStyle, ID_TEXT, this)) m_text.ShowWindow(SHOW_NOACTIVATE);

    const DWORD stateText = GetStateTextId(progress.m_dwValue3);
    SLabelBoxEntry headings[2] = {{20, 8, 793, 0}, {20, 224, stateText, 0}};
    AddLabelBoxes(*list, headings, stateText ? 2 : 1, 0, 3, 16);
    if (stateText) {
        list->AddHorizontalLine(12, 212, 584, 4, 1, kWhite);
        const BOOL finished = m_src.entry && m_src.entry->m_dwFlag;
        CString target;
        // State 3 names its target only once the quest is finished and leaves it blank before. The
        // other states join the text with the town through message 20, or show the bare text when
        // the record names no town or there is no core.
        if (progress.m_dwValue3 == 3) {
            if (finished) target = progress.m_strText;
        } else if (progress.m_dwValue5 != 0 && m_src.core) {
            CParamString what(progress.m_strText.GetString());
            const CString townName = m_src.core->GetTownName(LONG(progress.m_dwValue5));
            CParamString town(townName.GetString());
            target = FormatGameMessage(20, &what, &town);
        } else {
            target = progress.m_strText;
        }
        // The target starts where message 860 ends, so the measured width decides its x and not a
        // fixed column.
        const int x = 28 + MessageWidth(860);
        list->AddMessageText(860, 28, 248, 3, kWhite, -1);
        list->AddText(target.GetString(), x, 248, 3, kWhite, -1);
    }
    // This comes last because ShowStep checks the buttons and fills the text field, which must
    // exist by then.
    SelectFirstStep();
}

// Picks the place shown on opening. A finished quest opens at its last place, another one at the
// furthest step done: done marks 1, 1, 0, 0 give place 1, and no done step gives place 0.
void CQuestInfoProgressInfoChild::SelectFirstStep()
{
    const CQuestProgress& progress = m_src.quest->GetProgress();
    const BOOL finished = m_src.entry && m_src.entry->m_dwFlag;
    int chosen = 0;
    if (finished && FinalEntry(progress)) {
        chosen = m_nPlaces - 1;
    } else {
        // The final entry is kept out of the search, so i stays within the listed steps and StepAt
        // gives an entry for each.
        const int steps = FinalEntry(progress) ? m_nPlaces - 1 : m_nPlaces;
        for (int i = steps - 1; i >= 0; --i)
            if (StepAt(i)->m_byDone) {
                chosen = i;
                break;
            }
        // A finished quest without a final entry overrides the search and takes its last step; the
        // lower bound of 0 covers a quest with no places.
        if (finished) chosen = std::max(m_nPlaces - 1, 0);
    }
    if (m_nPlaces > 0) ShowStep(chosen);
}

// Marks the place and shows its text, asking the server when a done step has none yet. An index
// without an entry leaves the present choice as it is.
void CQuestInfoProgressInfoChild::ShowStep(int index)
{
    const CQuestInfoStep* step = StepAt(index);
    if (!step) return;
    for (int i = 0; i < m_nPlaces; ++i)
        if (m_buttons[i].HasParentOrChild()) m_buttons[i].SetCheck(i == index ? 1 : 0);
    m_nStep = index;
    // A new choice ends an earlier wait; a text that arrives for the old step stays in the record
    // until that step is chosen again.
    m_bWaiting = FALSE;
    // A step not yet done is shown as it stands, even with an empty text, and sends no request.
    if (!step->m_strText2.IsEmpty() || !step->m_byDone) {
        if (m_text.HasParentOrChild()) m_text.SetText(step->m_strText2.GetString());
        return;
    }
    // A reached step whose text has not come yet: ask for it.
    if (m_text.HasParentOrChild()) m_text.ClearText();
    // Only a positive result counts as sent. Otherwise there is no wait, the field stays empty,
    // and choosing the step again repeats the request.
    if (GetCommandController()->SendQuestStepText(m_src.quest->GetProgress().m_dwValue1, step->m_dwId) > 0) {
        m_bWaiting = TRUE;
        m_dwWaitingFor = step->m_dwId;
    }
}

void CQuestInfoProgressInfoChild::OnCommand(int id, int code, int value)
{
    (void)value;
    // The bound is the number of places in use, not kStepPlaces, so ids past the last button are
    // ignored.
    if (id < ID_STEP || id >= ID_STEP + m_nPlaces) return;
    if (code == 0) ShowStep(id - ID_STEP);
}

void CQuestInfoProgressInfoChild::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    if (m_bWaiting && m_text.HasParentOrChild()) {
        const CQuestInfoStep* step = StepAt(m_nStep);
        // The answer is noticed by looking at the record on each tick. The id is compared too, so
        // the text is taken only if the place still holds the step that was asked for.
        if (step && step->m_dwId == m_dwWaitingFor && !step->m_strText2.IsEmpty()) {
            m_text.SetText(step->m_strText2.GetString());
            m_bWaiting = FALSE;
        }
    }
    if (!IsActive()) return;
    // The pointer over a step shows its text.
    for (int i = 0; i < m_nPlaces; ++i) {
        if (!m_buttons[i].HasParentOrChild()) continue;
        RECT rect{};
        m_buttons[i].GetWindowRect(&rect);
        const POINT p = hoverhelp::CursorInFrame();
        // The left and top edges belong to the button, the right and bottom ones do not, so two
        // buttons that touch cannot both match.
        if (p.x < rect.left || p.x >= rect.right || p.y < rect.top || p.y >= rect.bottom) continue;
        const CQuestInfoStep* step = StepAt(i);
        if (step && !step->m_strText1.IsEmpty()) ShowTooltip(rect, step->m_strText1.GetString());
        // The search ends at the button under the pointer, whether or not its step has a text to
        // show.
        break;
    }
}

// ---- Items --------------------------------------------------------------------------------------

CQuestInfoProgressItemChild::~CQuestInfoProgressItemChild() { EndFromDestructor(); }

void CQuestInfoProgressItemChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list || !m_src.quest) return;
    const CQuestProgress& progress = m_src.quest->GetProgress();
    static const SLabelBoxEntry kHeadings[] = {{20, 8, 765, 0}, {20, 96, 764, 0}};
    AddLabelBoxes(*list, kHeadings, 2, 0, 2, 16);
    const CArray<DWORD, DWORD&>& values = progress.m_counters.m_values;
    // A value the record lacks counts as 0, so a short array still draws a page, with a needed
    // count of 0.
    const DWORD item = values.GetSize() > 0 ? values.GetAt(0) : 0;
    const DWORD needed = values.GetSize() > 1 ? values.GetAt(1) : 0;
    SStillKey key;
    // The picture is left out when no still key can be made for the item; the name and the counts
    // keep their places.
    if (MakeItemStillKey(item, &key)) list->AddStillByKey(key, 28, 32, 3, kWhite);
    const CString name = m_src.core ? m_src.core->GetBaseItemName(LONG(item)) : CString();
    list->AddText(name.GetString(), 80, 38, 3, kWhite, -1);
    char counts[32];
    // Both counts are padded to four places, so 3 of 10 reads "   3/  10". Two numbers of up to 11
    // characters, the slash and the end mark fit the 32 bytes.
    std::snprintf(counts, sizeof counts, "%4d/%4d", int(GetQuestItemsHeld(progress)), int(needed));
    // Widening char by char is enough here, as the text holds nothing but ASCII digits, signs,
    // spaces and the slash.
    list->AddText(CString(std::u16string(counts, counts + std::strlen(counts)).c_str()).GetString(), 76, 60, 3, kWhite,
                  -1);
    CParamString what(progress.m_strText.GetString());
    const CString townName = m_src.core ? m_src.core->GetTownName(LONG(progress.m_dwValue5)) : CString();
    CParamString town(townName.GetString());
    list->AddText(CString(FormatGameMessage(20, &what, &town)).GetString(), 28, 120, 3, kWhite, -1);
}

// ---- War board ----------------------------------------------------------------------------------

CQuestInfoProgressGnbChild::CQuestInfoProgressGnbChild(const SQuestPaneSources& sources)
    : m_src(sources), m_contest(sources.quest ? MakeWarContest(sources.quest->GetProgress()) : CContestData())
{}

CQuestInfoProgressGnbChild::~CQuestInfoProgressGnbChild()
{
    // The tip is tied to the address of m_dwTipOwner, so it must be closed while this object still
    // exists.
    GetDetailInfoManager().CloseForOwner(&m_dwTipOwner);
    EndFromDestructor();
}

// Past phases are shown, the current one only from sub-state 2 on. In phase 1 with sub-state 1
// just phase 0 is shown; with sub-state 2 phases 0 and 1 are.
BOOL CQuestInfoProgressGnbChild::IsPhaseShown(int phase) const
{
    const int current = int(m_contest.m_dwLast[0]);
    return phase < current || (phase == current && m_contest.m_dwLast[1] > 1);
}

void CQuestInfoProgressGnbChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    AssignTipOwnerKey(&m_dwTipOwner);
    CStillCache* cache = GetStillCache(6);
    const SButtonFaceEx face(0, 2033);
    SIZE size = face.GetSize(cache);
    // Without a usable image size the button is 48 by 48 and can still be pressed. The right edge
    // stays at 596, so the fallback spans 548 to 596.
    if (size.cx <= 0 || size.cy <= 0) size = SIZE{48, 48};
    const RECT rect{kBoardWidth - 16 - size.cx, 16, kBoardWidth - 16, 16 + size.cy};
    if (m_check.CreateEx(rect, 0x100000, ID_CHECK, this, cache, face)) {
        m_check.SetToolTipText(CString(FormatGameMessage(900)).GetString());
        m_check.ShowWindow(SHOW_NOACTIVATE);
    }
    BuildBoard();
}

// Draws one side's row from left to right and returns the x just past its frame, from which
// BuildBoard places the versus mark and the second side.
int CQuestInfoProgressGnbChild::DrawSide(CRyDrawLink& list, int side, int x)
{
    const SContestSide& s = m_contest.m_sides[side];
    const DWORD caption = side == 0 ? 749 : 750;
    const CString name = m_src.core ? m_src.core->GetNationName(LONG(s.m_dwValue)) : CString();
    // The frame is added with width 0 because the row's width is known only after its last part;
    // SetSize at the end gives the real one.
    CSprite* frame = AddRowFrame(list, x, 8, 0);
    int at = x + 2;
    list.AddMessageText(caption, at, 10, 3, kWhite, -1);
    at += MessageWidth(caption) + 4;
    list.AddSprite(DWORD(GetRankGraphicId(int(s.m_dwValue))), at, 10, 3, kWhite);
    at += 26;
    list.AddText(name.GetString(), at, 10, 3, kWhite, -1);
    at += Width(name);
    const int allies = int(std::min<DWORD>(s.m_dwMembers, CONTEST_MEMBERS));
    // Messages 12 and 13 enclose the allies, so a side without allies gets neither.
    if (allies > 0) {
        list.AddMessageText(12, at, 10, 3, kWhite, -1);
        at += MessageWidth(12);
        for (int a = 0; a < allies; ++a, at += 26)
            list.AddSprite(DWORD(GetRankGraphicId(int(s.m_dwMember[a]))), at, 10, 3, kWhite);
        list.AddMessageText(13, at, 10, 3, kWhite, -1);
        at += MessageWidth(13);
    }
    if (frame) frame->SetSize(at + 2 - x, 20);
    return at + 2;
}

void CQuestInfoProgressGnbChild::BuildBoard()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    const DWORD phase = m_contest.m_dwLast[0], subState = m_contest.m_dwLast[1];
    // In phase 0 with sub-state 0 the board stays empty and the page shows only the check button.
    if (!list || (phase == 0 && subState == 0)) return;
    const SQuestWar& war = m_src.quest->GetProgress().m_counters.m_war;

    // 1: the two sides.
    int right = DrawSide(*list, 0, 12);
    list->AddSprite(kVersus, right + 4, 8, 3, kWhite);
    right = DrawSide(*list, 1, right + 8 + GraphicWidth(kVersus));

    // 2: the theatre.
    const CString townName = m_src.core ? m_src.core->GetTownName(LONG(m_contest.m_dwContest)) : CString();
    CParamString town(townName.GetString());
    const CString theatre(FormatGameMessage(755, &town));
    AddRowFrame(*list, 28, 36, Width(theatre) + 4);
    list->AddText(theatre.GetString(), 30, 38, 3, kWhite, -1);
    // From here on right holds the furthest x among the rows compared with it; the counters'
    // column starts 24 pixels past it, so long names push that column to the right.
    right = std::max(right, 32 + Width(theatre));

    // 3: the targets.
    int targetsRight = 72;
    for (DWORD k = 0; k < war.m_dwTargets; ++k) {
        const int y = 58 + 20 * int(k);
        list->AddSprite(145, 48, y, 3, kWhite);
        const CString sea = m_src.core ? m_src.core->GetSeaName(LONG(war.m_dwTarget[k])) : CString();
        list->AddText(sea.GetString(), 72, y, 3, kWhite, -1);
        targetsRight = std::max(targetsRight, 72 + Width(sea));
    }
    if (war.m_dwTargets > 0) {
        // One frame surrounds the whole list of targets, 20 pixels for each: three targets make it
        // 60 high. The tag's 904 is the message the timer shows as help.
        if (CSprite* frame = Tag(AddRowFrame(*list, 46, 56, targetsRight + 2 - 46), ID_TIP, 904))
            frame->SetSize(targetsRight + 2 - 46, 20 * int(war.m_dwTargets));
    }

    // 4: the verdict.
    const CString a = m_src.core ? m_src.core->GetNationName(LONG(m_contest.m_sides[0].m_dwValue)) : CString();
    const CString b = m_src.core ? m_src.core->GetNationName(LONG(m_contest.m_sides[1].m_dwValue)) : CString();
    const CString verdict(
        GetComparisonText(int(subState), int(m_contest.m_dwBase[0]), a.GetString(), b.GetString()).GetString());
    list->AddText(verdict.GetString(), 28, 172, 3, kWhite, -1);
    right = std::max(right, 28 + Width(verdict));

    // 5: the shares with their bar.
    list->AddMessageText(881, 28, 194, 3, kWhite, -1);
    list->AddMessageText(791, 28, 224, 3, kWhite, -1);
    // The wider of the two captions sets this column, which the shares, the bar and the strengths
    // then have in common.
    const int shareLeft = 28 + std::max(MessageWidth(881), MessageWidth(791)) + 8;
    // While neither side has a count in any row, message 18 stands in for both percentages; the
    // bar is drawn from the share all the same.
    BOOL anyCount = FALSE;
    for (int p = 0; p < CONTEST_ROWS; ++p)
        if (m_contest.RowTotal(0, p) || m_contest.RowTotal(1, p)) anyCount = TRUE;
    // The cap keeps 100 - share from going below 0, which would become a huge number in the bar's
    // unsigned valueB: a base of 130 gives 100 and 0.
    const LONG share = LONG(std::min<DWORD>(m_contest.m_dwBase[0], 100));
    const CString shares[2] = {anyCount ? Percent(share) : CString(FormatGameMessage(18)),
                               anyCount ? Percent(100 - share) : CString(FormatGameMessage(18))};
    int at = shareLeft;
    for (int s = 0; s < 2; ++s) {
        list->AddSprite(DWORD(GetRankGraphicId(int(m_contest.m_sides[s].m_dwValue))), at, 194, 3, kWhite);
        at += 26;
        list->AddText(shares[s].GetString(), at, 194, 3, kWhite, -1);
        at += Width(shares[s]) + 4;
        if (s == 0) {
            list->AddSprite(kVersus, at, 192, 3, kWhite);
            at += GraphicWidth(kVersus) + 4;
        }
    }
    SRyRateBarParam bar;
    bar.x = shareLeft;
    bar.y = 212;
    bar.width = kShareBarWidth;
    bar.height = 4;
    // The two values add up to the maximum, so together they fill the bar: a share of 62 gives 62
    // and 38.
    bar.maximum = 100;
    bar.valueA = DWORD(share);
    bar.valueB = DWORD(100 - share);
    bar.colourA = kShareA;
    bar.colourB = kShareB;
    list->AddRateBar(bar, 3);
    right = std::max({right, at, shareLeft + kShareBarWidth});

    // 6: the strengths (the totals in hundreds).
    for (int s = 0; s < 2; ++s) {
        const int y = 224 + 22 * s;
        CSprite* frame = Tag(AddRowFrame(*list, shareLeft - 2, y - 2, 0), ID_DETAIL, DWORD(s));
        int x = shareLeft;
        list->AddMessageText(s == 0 ? 752 : 753, x, y, 3, kWhite, -1);
        x += MessageWidth(s == 0 ? 752 : 753) + 4;
        // The fraction is cut off and not rounded: a total of 4567 is shown as 45.
        const CString first = Percent(LONG(m_contest.TotalA(s) / 100));
        list->AddText(first.GetString(), x, y, 3, kWhite, -1);
        x += Width(first) + 4;
        list->AddSprite(kArrow, x, y - 2, 3, kWhite);
        x += GraphicWidth(kArrow) + 4;
        const CString second = Percent(LONG(m_contest.TotalB(s) / 100));
        list->AddText(second.GetString(), x, y, 3, kWhite, -1);
        x += Width(second);
        // The text starts 2 pixels inside the frame and the frame ends 2 pixels past the last
        // number; the user number s tells the tips which side the row belongs to.
        if (frame) frame->SetSize(x + 2 - (shareLeft - 2), 20);
        right = std::max(right, x + 2);
    }

    // 7: the own counters.
    m_nX0 = right + 24;
    const LONG c1 = LONG(war.m_dwOwn[0]), c2 = LONG(war.m_dwOwn[1]), c3 = LONG(war.m_dwOwn[2]);
    // The weighted value counts the third counter three times and the second twice: counters 4, 3
    // and 2 give a sum of 9 and a weighted 16.
    CParamDigit sum(c1 + c2 + c3), weighted(3 * c3 + 2 * c2 + c1), fourth(LONG(war.m_dwOwn[3]));
    const CString sumText(FormatGameMessage(874, &sum));
    list->AddText(sumText.GetString(), m_nX0, 60, 3, kWhite, -1);
    list->AddText(CString(FormatGameMessage(877, &weighted)).GetString(), m_nX0 + Width(sumText) + 8, 60, 3, kWhite,
                  -1);
    list->AddText(CString(FormatGameMessage(878, &fourth)).GetString(), m_nX0, 84, 3, kWhite, -1);

    // 8: the scores per phase and their total.
    const int x1 = m_nX0 + 2;
    // The widest caption of the four rows sets where the scores begin, so that they stand under
    // one another.
    const int captions = std::max({MessageWidth(16), MessageWidth(882), MessageWidth(883), MessageWidth(884)});
    // Server-sent points: added in 64 bits, a total past the largest number
    // shown as the largest.
    long long sums[2] = {0, 0};
    for (int p = 0; p < CONTEST_ROWS; ++p)
        if (IsPhaseShown(p))
            for (int s = 0; s < 2; ++s) sums[s] += LONG(m_contest.RowPoints(s, p));
    for (int row = 0; row < 4; ++row) {
        const int p = row - 1;
        // Row 0 is the total at y 174; rows 1 to 3 are phases 0 to 2 at y 202, 224 and 246. For
        // row 0 p is -1, so the code below tests the row before it uses p.
        const int y = row == 0 ? 174 : 202 + 22 * p;
        // The total appears together with phase 0: this condition is what IsPhaseShown(0) tests,
        // written out.
        const BOOL shown = row == 0 ? !(phase == 0 && subState <= 1) : IsPhaseShown(p);
        CSprite* frame =
            Tag(AddRowFrame(*list, x1 - 2, y - 2, 0), ID_DETAIL, DWORD(row == 0 ? TIP_TOTAL : TIP_PHASE_FIRST + p));
        list->AddMessageText(row == 0 ? 16 : DWORD(882 + p), x1, y, 3, kWhite, -1);
        int x = x1 + captions + 8;
        for (int s = 0; s < 2; ++s) {
            list->AddSprite(DWORD(GetRankGraphicId(int(m_contest.m_sides[s].m_dwValue))), x, y, 3, kWhite);
            x += 26;
            // The sum over the phases is narrowed only here, after the adding, and held within
            // LONG.
            const LONG score = row == 0 ? ClampToLong(sums[s]) : LONG(m_contest.RowPoints(s, p));
            const CString text = shown ? FormatNumber("%5d", int(score)) : CString(FormatGameMessage(15));
            list->AddText(text.GetString(), x, y, 3, kWhite, -1);
            // The width is at least that of a five-place number, so a short message 15 does not
            // pull the second side to the left.
            x += std::max(Width(text), Width(FormatNumber("%5d", 0))) + 4;
            if (s == 0) {
                list->AddSprite(kVersus, x, y - 2, 3, kWhite);
                x += GraphicWidth(kVersus) + 4;
            }
        }
        if (frame) frame->SetSize(x + 2 - (x1 - 2), 20);
    }

    // 9: the headings and the divider.
    SLabelBoxEntry headings[] = {{m_nX0 - 8, 36, 879, 0}, {20, 148, 880, 0}, {m_nX0 - 8, 148, 876, 0}};
    // The headings wait until here because two of them depend on m_nX0, which is known only once
    // the rows on the left are measured.
    AddLabelBoxes(*list, headings, 3, 0, 2, 16);
    list->AddHorizontalLine(12, 128, 584, 4, 1, kWhite);
}

// The check button sends its request as a chat line; without a socket a press does nothing.
void CQuestInfoProgressGnbChild::OnCommand(int id, int code, int value)
{
    (void)value;
    // The server answers in the chat window.
    if (id == ID_CHECK && code == 0 && m_src.socket) m_src.socket->SendSay(u"/check_war");
}

void CQuestInfoProgressGnbChild::OnTimer(DWORD ms)
{
    if (IsWindowVisible()) {
        hoverhelp::ShowHelp(*this, ID_TIP, [](DWORD user) { return CString(FormatGameMessage(user)); });
        // The mark returned here is passed in again on the next tick, which lets the call tell a
        // new hover from a continued one.
        m_pHovered = FollowContestTips(GetDrawLink(LIST_CLIENT), IsActive(), m_pHovered, m_contest, &m_dwTipOwner);
    }
    CRyBaseWindow::OnTimer(ms);
}

// ---- Tab panes ----------------------------------------------------------------------------------

CQuestTabPane::~CQuestTabPane() { EndFromDestructor(); }

BOOL CQuestTabPane::CreatePane(POINT at, CDxWindow* parent)
{
    return Create(RECT{at.x, at.y, at.x + kWidth, at.y + kHeight}, MODE_CHILD, 0, ID_PANE, parent);
}

// The pages are made here and not in a constructor, since a base constructor would not reach the
// derived class's MakeProgress.
void CQuestTabPane::OnCreate()
{
    CRyBaseWindow::OnCreate();
    const RECT tabRect{0, kTabTop, kWidth, kHeight};
    // A pane without a named quest gets no pages; its two tabs are still drawn, but disabled.
    if (IsNamed()) {
        if (m_outline.Create(tabRect, MODE_CHILD, 0, ID_OUTLINE, this)) m_outline.ShowWindow(SHOW_HIDE);
        m_pProgress = MakeProgress();
        // A progress page that fails to open is dropped, so the later tests of m_pProgress are
        // enough. Both pages start hidden and SelectTab brings up one.
        if (m_pProgress && !m_pProgress->Create(tabRect, MODE_CHILD, 0, ID_PROGRESS, this)) m_pProgress.reset();
        if (m_pProgress) m_pProgress->ShowWindow(SHOW_HIDE);
    }
    static constexpr DWORD kFaces[2] = {304, 306};
    int x = 4;
    for (int t = 0; t < 2; ++t) {
        SIZE size = GetButtonImageSize(kFaces[t]);
        // Without a usable image size a tab is 96 by 20, which also keeps the second tab from
        // landing on the first.
        if (size.cx <= 0 || size.cy <= 0) size = SIZE{96, 20};
        if (m_tabs[t].Create(RECT{x, 40, x + size.cx, 40 + size.cy}, 0x120000, ID_TAB + t, this,
                             SButtonFace(kFaces[t]))) {
            m_tabs[t].ShowWindow(SHOW_NOACTIVATE);
            m_tabs[t].EnableWindow(IsNamed() ? 1 : 0);
        }
        x += size.cx;
    }
    DrawHeaderLine();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) BuildHeader(*list);
    // Selecting comes last, when the tabs and both pages it switches exist.
    SelectTab(FirstTab());
}

void CQuestTabPane::DrawHeaderLine()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // The colour is given when the line is made, so a change of state replaces the line; without
    // the removal each enable or disable would add another one on top.
    if (m_pLine) list->Remove(m_pLine, TRUE);
    m_pLine = list->AddHorizontalLine(0, 60, kWidth, 4, 1, IsNamed() && IsWindowEnabled() ? kWhite : kGrey);
}

void CQuestTabPane::OnEnable(int enable)
{
    CRyBaseWindow::OnEnable(enable);
    DrawHeaderLine();
}

// Checks the chosen tab and shows its page, 0 the outline and 1 the progress, hiding the other.
// Without a named quest only the check marks change.
void CQuestTabPane::SelectTab(int tab)
{
    m_nTab = tab;
    for (int t = 0; t < 2; ++t)
        if (m_tabs[t].HasParentOrChild()) m_tabs[t].SetCheck(t == tab ? 1 : 0);
    if (!IsNamed()) return;
    if (m_outline.HasParentOrChild()) m_outline.ShowWindow(tab == 0 ? SHOW_NOACTIVATE : SHOW_HIDE);
    if (m_pProgress) m_pProgress->ShowWindow(tab == 1 ? SHOW_NOACTIVATE : SHOW_HIDE);
}

void CQuestTabPane::OnCommand(int id, int code, int value)
{
    (void)value;
    if ((id == ID_TAB || id == ID_TAB + 1) && code == 0) SelectTab(id - ID_TAB);
}

// The mark is drawn twice in one place: a tinted one, and a white one above it that adds its light
// according to its alpha. The upper one ignores the mouse, so hits go to what lies below it.
void CQuestTabPane::AddFinishedMark(CRyDrawLink& list, int x, int y)
{
    list.AddSprite(kFinishedGraphic, x, y, 3, kFinishedMark);
    m_pGlow = list.AddSprite(kFinishedGraphic, x, y, 4, kWhite);
    if (m_pGlow) {
        m_pGlow->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
        m_pGlow->SetHitTestable(FALSE);
    }
}

void CQuestTabPane::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    // Half the blink alpha goes into the top byte: 200 gives 0x64FFFFFF. At alpha 0 the glow adds
    // nothing and the plain mark is left.
    if (m_pGlow) m_pGlow->SetColour((D3DCOLOR(GetBlinkAlpha() / 2) << 24) | 0x00FFFFFFu);
}

// ---- Ordinary quests ----------------------------------------------------------------------------

std::unique_ptr<CRyBaseWindow> CCommonQuestInfoChild::MakeProgress()
{
    const int kind = m_src.quest ? GetQuestProgressKind(m_src.quest->GetProgress()) : QUEST_PROGRESS_STEPS;
    if (kind == QUEST_PROGRESS_STEPS) return std::make_unique<CQuestInfoProgressInfoChild>(m_src);
    if (kind == QUEST_PROGRESS_ITEMS) return std::make_unique<CQuestInfoProgressItemChild>(m_src);
    // The war kind has no page here; CQuestInfoWindow::BuildPane makes a CGnbQuestInfoChild for
    // it.
    return nullptr;
}

int CCommonQuestInfoChild::FirstTab() const
{
    if (!m_src.quest) return 0;
    const CQuestProgress& progress = m_src.quest->GetProgress();
    const int kind = GetQuestProgressKind(progress);
    // An item quest opens on its progress once at least one item is held, and on the outline
    // before that.
    if (kind == QUEST_PROGRESS_ITEMS) return GetQuestItemsHeld(progress) > 0 ? 1 : 0;
    if (kind != QUEST_PROGRESS_STEPS) return 0;
    // The outline only while nothing has begun: not both started and
    // finished, a final entry, and no step reached yet. The quest answer
    // carries no started or finished byte, so the block keeps them 0 and
    // only the final entry and the reached steps decide.
    const BOOL startedAndFinished = progress.m_byBlock[0] && progress.m_byBlock[1];
    BOOL reached = FALSE;
    for (POSITION pos = progress.m_steps.GetHeadPosition(); pos;)
        if (progress.m_steps.GetNext(pos).m_byDone) reached = TRUE;
    // A final entry with no step done gives the outline. One done step, or a quest without a final
    // entry, gives the progress page.
    return !startedAndFinished && FinalEntry(progress) && !reached ? 0 : 1;
}

void CCommonQuestInfoChild::BuildHeader(CRyDrawLink& list)
{
    if (!IsNamed()) {
        list.AddMessageText(3112, 20, 16, 3, kWhite, -1);
        return;
    }
    // The entry is used without a test of its own, so IsNamed may be true only when there is one.
    list.AddText(m_src.entry->m_strName.GetString(), 16, 16, 3, kWhite, -1);
    const int right = kWidth - 16;
    if (IsFinished()) {
        AddFinishedMark(list, right - GraphicWidth(kFinishedGraphic), 16);
    } else {
        const CQuestOutline* outline = m_src.quest ? &m_src.quest->GetOutline() : nullptr;
        // The grade runs against the stored value: 1 becomes 3 and 3 becomes 1; without an outline
        // it is 4.
        CParamDigit grade(4 - LONG(outline ? outline->m_wValue4 : 0));
        const CString gradeText(FormatGameMessage(841, &grade));
        // The grade is white for a player alone or leading the party and grey for another member.
        const BOOL first = !m_src.party || m_src.party->IsEmpty() || m_src.party->GetLeaderId() == m_src.ownId;
        list.AddTextBottomRight(gradeText.GetString(), right, 32, 3, first ? kWhite : 0xFFA6A6A6, -1);
        // The value is read as a signed number: 7 goes into message 620 as a count, while a
        // negative one has no count and gives message 625.
        const LONG value = LONG(m_src.entry->m_dwValue);
        CParamDigit days(value);
        const CString term = value >= 0 ? CString(FormatGameMessage(620, &days)) : CString(FormatGameMessage(625));
        // The term ends 16 pixels left of the grade, whose measured width keeps the two apart.
        list.AddTextBottomRight(term.GetString(), right - Width(gradeText) - 16, 32, 3, kWhite, -1);
    }
    const CQuestOutline* outline = m_src.quest ? &m_src.quest->GetOutline() : nullptr;
    // The tag holds the number of the help message itself, which OnTimer formats without a table.
    if (outline && outline->m_dwValue5) Tag(list.AddSprite(143, 580, 40, 3, kWhite), ID_MARK, 776);
    if (outline && outline->m_dwValue6) Tag(list.AddSprite(271, 560, 40, 3, kWhite), ID_MARK, 777);
}

void CCommonQuestInfoChild::OnTimer(DWORD ms)
{
    CQuestTabPane::OnTimer(ms);
    if (IsWindowVisible())
        hoverhelp::ShowHelp(*this, ID_MARK, [](DWORD user) { return CString(FormatGameMessage(user)); });
}

// ---- War quests ---------------------------------------------------------------------------------

std::unique_ptr<CRyBaseWindow> CGnbQuestInfoChild::MakeProgress()
{
    return std::make_unique<CQuestInfoProgressGnbChild>(m_src);
}

// The war header shows no grade and no count of days: an unfinished war gets message 625, a
// finished one the glowing mark.
void CGnbQuestInfoChild::BuildHeader(CRyDrawLink& list)
{
    if (!IsNamed()) {
        list.AddMessageText(3112, 20, 16, 3, kWhite, -1);
        return;
    }
    list.AddText(m_src.entry->m_strName.GetString(), 20, 16, 3, kWhite, -1);
    if (IsFinished())
        AddFinishedMark(list, 356, 16);
    else
        list.AddMessageText(625, 452, 16, 3, kWhite, -1);
}

// ---- The party view ------------------------------------------------------------------------------

CMemberQuestInfoChild::CMemberQuestInfoChild(const CQuestPartyInfoList& list, const CRyParty* party, DWORD ownId)
    : m_list(list), m_pParty(party), m_dwOwn(ownId)
{}

CMemberQuestInfoChild::~CMemberQuestInfoChild() { EndFromDestructor(); }

BOOL CMemberQuestInfoChild::CreatePane(POINT at, CDxWindow* parent)
{
    return Create(RECT{at.x, at.y, at.x + kWidth, at.y + kHeight}, MODE_CHILD, 0, ID_PANE, parent);
}

void CMemberQuestInfoChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->AddLabelBoxXYWH(20, 16, 0, 20, 2, 9076, 16, 0, 0xFF000000);
    m_nRows = 0;
    int y = 54;
    for (int i = 0; i < m_list.GetCount(); ++i) {
        const CQuestPartyInfo* info = m_list.GetAt(i);
        // The own entry is left out because the own view shows that quest.
        if (!info || info->m_dwId == m_dwOwn) continue;
        const CRyPartyMember* member = m_pParty ? m_pParty->FindMember(info->m_dwId) : nullptr;
        // An entry whose id is not in the party has no name or nation to draw, so it is passed
        // over. It leaves no gap, because y moves on only after a drawn row.
        if (!member) continue;
        const DWORD who = info->m_dwId;
        // The parts of a row carry the same tag and member id, so a hit on any of them leads to
        // that member.
        if (CWindowBrush* frame = Tag(list->AddWindowBrush(0, 28, y - 14, 388, 64, 2, kWhite), ID_ROW, who))
            frame->SetFollowSize(FALSE);
        Tag(list->AddStill(2, 99, DWORD(GetStillNumberOf(member->GetNation())), 36, y - 6, 7, kWhite), ID_ROW, who);
        Tag(list->AddText(member->GetName().GetString(), 88, y, 3, kWhite, -1), ID_ROW, who);
        // A member without a quest name gets message 3112, the same one the tab panes use for an
        // unnamed quest.
        if (info->m_strName.IsEmpty())
            Tag(list->AddMessageText(3112, 88, y + 20, 3, kWhite, -1), ID_ROW, who);
        else
            Tag(list->AddText(info->m_strName.GetString(), 88, y + 20, 3, kWhite, -1), ID_ROW, who);
        if (info->m_dwFlag) Tag(list->AddSprite(kFinishedGraphic, 256, y - 4, 3, kWhite), ID_ROW, who);
        // Only drawn rows count: with three entries, the second being the own one, the rows stand
        // at y 54 and 54 + kRowStep, and m_nRows ends at 2.
        y += kRowStep;
        ++m_nRows;
    }
}
