/*
 * Fetches the skills' details in batches, sorts them into arrays for the tabs and then shows one
 * selected skill beside the list or tree. OnTimer drives the fetch: RequestDetails sends a batch,
 * OnWindowAnswer passes the reply to MergeSkillDetails, and SortIn files each skill. When the
 * fetch is complete, Build creates the child views once and enables the tabs. From then on m_nTab
 * decides which view and which array are in use, and each tab or cursor change ends in
 * DrawDetails. The user numbers DrawDetails gives its rows are the ones HelpText turns into hover
 * help.
 */
#include "windows/info/skillinfowindow.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/fontmanager.h"
#include "draw2d/rows.h"
#include "draw2d/stillsprite.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "net/tern/tern_log.h"
#include "settings/options.h"
#include "ui/dxbutton.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CSkillInfoWindow, CCommandBaseWindow)

namespace {

using windraw::FormatNumber;
using windraw::Tag;

constexpr DWORD kStyle = 0x10;
constexpr DWORD kChildStyle = 0x50060;
constexpr DWORD kTextBoxStyle = 0x68;
constexpr DWORD kTabStyle = 0x120000;
constexpr D3DCOLOR kBandGrey = 0xFFA6A6A6;
constexpr DWORD kTabFaces[5] = {316, 308, 310, 312, 314};
// Read in step with kMarkText: index 0 when m_dwG is set, index 1 when only m_dwH is.
constexpr DWORD kMark[2] = {209, 210};
constexpr DWORD kMarkText[2] = {9044, 9046};
constexpr DWORD kRequirementIcon[3] = {111, 112, 113};
constexpr int kTabBand = 24;
constexpr int kLastCategory = 17;

int MeasuredWidth(const WCHAR* text)
{
    RECT r{};
    GetFontManager().MeasureText(text, &r, 0, 0, 0);
    return int(r.right - r.left);
}

// The category array of a category: 0, 1, 2, or 3 for categories 3 to
// 17; -1 for none.
int CategoryArray(int category) { return category < 3 ? category : category <= kLastCategory ? 3 : -1; }

}  // namespace

// Every entry needs a slot in the fetch before it can be marked, so Reset comes first. An id such
// as 300 would go out as 44 (300 & 0xFF); that entry is marked received here and sorted in at
// once, because no answer will ever do it. Without a table record it falls into category 0.
CSkillInfoWindow::CSkillInfoWindow(const CGameCore* core, const CSkillInfoItemArray& data) : m_pCore(core), m_data(data)
{
    m_fetch.Reset(int(m_data.GetSize()));
    for (INT_PTR i = 0; i < m_data.GetSize(); ++i) {
        CSkillInfoItem& skill = m_data.ElementAt(i);
        if (skill.m_dwSkillId > kLargestAskedId) {
            // The request's byte would name another skill: shown from the
            // skill table alone, in the table's category.
            tern_log("Note: skill %lu has no details (its id does not fit the request)\n",
                     static_cast<unsigned long>(skill.m_dwSkillId));
            m_fetch.MarkReceived(int(i));
            const CDataSkill* record = m_pCore ? m_pCore->m_tables.m_skills.Find(skill.m_dwSkillId) : nullptr;
            SortIn(skill, record ? int(record->m_a) : 0);
        } else if (skill.m_dwMark) {
            m_fetch.MarkAnnounced(int(i));
        }
    }
}

CSkillInfoWindow::~CSkillInfoWindow() { EndFromDestructor(); }

BOOL CSkillInfoWindow::Create(CDxWindow* parent)
{
    RECT rect{0, 0, 776, 386};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

// Leaves the tab band free at the top, 4 pixels at the right and 30 at the bottom: a client area
// of 776 by 386 gives (0, 24, 772, 356). It depends on the client size, so OnSize calls it again.
void CSkillInfoWindow::PlaceBackground()
{
    if (CDrawPrimitive* back = GetListPrimitive(LIST_WINDOW)) {
        const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
        back->SetRect(RECT{0, kTabBand, cw - 4, ch - 30});
    }
}

void CSkillInfoWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kClose[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kClose, 1);
    SCommandButtonPair tabs[TABS];
    for (int t = 0; t < TABS; ++t) tabs[t] = SCommandButtonPair{kTabFaces[t], ID_TAB_FIRST + t};
    AddButtonRow(tabs, TABS, POINT{0, 0}, kTabStyle);
    // The grey line is a placeholder. It carries ID_DETAILS so that Build can remove it by that id
    // and draw the white one in the same place.
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT))
        Tag(list->AddBlueLineInRect(RECT{0, 20, 772, 24}, 1, kBandGrey), ID_DETAILS);
    PlaceBackground();
    // The tabs stay disabled until Build, since the views do not exist yet and the category arrays
    // are still being filled.
    for (int t = 0; t < TABS; ++t)
        if (CDxWindow* tab = GetDlgItem(ID_TAB_FIRST + t)) tab->EnableWindow(0);
}

void CSkillInfoWindow::OnSize(int moved, int resized)
{
    CCommandBaseWindow::OnSize(moved, resized);
    PlaceBackground();
}

// Turns the batch's indices into m_data into one id byte each. The mask cuts nothing off, because
// the constructor has already marked larger ids as received. The send's result goes back to the
// fetch's Tick.
int CSkillInfoWindow::RequestDetails(const std::vector<int>& batch)
{
    std::vector<BYTE> ids;
    for (int i : batch) ids.push_back(BYTE(m_data.GetAt(i).m_dwSkillId & 0xFF));
    return CommandSends().SendCommandData(ids.data(), int(ids.size()));
}

void CSkillInfoWindow::OnTimer(DWORD /*ms*/)
{
    // The fetch has no time-out: the base timer is not run.
    if (IsErrorShown()) return;
    // Before the contents exist, a tick only moves the fetch on: it waits while an answer is
    // outstanding, otherwise lets Tick ask for the next batch or report the end. m_bBuilt makes
    // sure Build runs only once, as it creates child windows.
    if (!m_bBuilt) {
        if (m_fetch.IsAwaiting()) return;
        if (!m_fetch.IsComplete()) ShowNetWait(16, 40);
        switch (m_fetch.Tick([this](const std::vector<int>& batch) { return RequestDetails(batch); })) {
        case CDetailFetch::EStep::Refused:
            HideNetWait();
            ShowError(FormatGameMessage(1139));
            break;
        case CDetailFetch::EStep::Complete:
            Build();
            m_bBuilt = TRUE;
            break;
        default: break;
        }
        return;
    }
    if (!IsActive()) return;
    hoverhelp::ShowHelp(*this, ID_HELP, [this](DWORD user) { return HelpText(user); });
}

// The pointer form of any_cast gives null unless the stored type matches exactly, so the const and
// the non-const pointer are both tried. An answer without a record array is judged by its result
// alone.
BOOL CSkillInfoWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    const CSkillInfoItemArray* records = nullptr;
    if (!answer.records.empty()) {
        if (auto* const* p = std::any_cast<CSkillInfoItemArray*>(&answer.records[0])) records = *p;
        if (auto* const* p = std::any_cast<const CSkillInfoItemArray*>(&answer.records[0])) records = *p;
    }
    if (!records) return answer.result == 1 ? TRUE : FALSE;
    return MergeSkillDetails(*records, answer.serial, answer.result) ? TRUE : FALSE;
}

// A skill with a nonzero m_byA goes into two places, the learned array and its category array.
// Category 5 lands in array 3; category 18 gives -1 and is in no tree, yet still counts as
// learned. Call it once per skill, since nothing here looks for duplicates.
void CSkillInfoWindow::SortIn(const CSkillInfoItem& skill, int category)
{
    CSkillInfoItem copy = skill;
    if (skill.m_byA != 0) {
        ++m_nLearned;
        m_learned.Add(copy);
        m_learned.Sort();
    }
    const int array = CategoryArray(category);
    if (array >= 0) m_categories[array].Add(copy);
}

// A serial the fetch does not accept returns 1, so a foreign answer does not end the command. Each
// record must match an entry that was asked for; the first that does not returns 0, and records
// handled before it stay merged. EndAnswer is reached only when all of them matched.
int CSkillInfoWindow::MergeSkillDetails(const CSkillInfoItemArray& records, int serial, int result)
{
    if (!m_fetch.Accepts(serial)) return 1;
    if (result != 1) return 0;
    for (INT_PTR r = 0; r < records.GetSize(); ++r) {
        const CSkillInfoItem& received = records.GetAt(r);
        const INT_PTR found = m_fetch.ReceiveAsked(
            0, int(m_data.GetSize()), [&](int i) { return m_data.GetAt(i).m_dwSkillId == received.m_dwSkillId; });
        if (found < 0) return 0;
        CSkillInfoItem copy = received;
        // The received record replaces the entry at its own index, so the indices held by the
        // fetch stay valid.
        m_data.SetAt(found, copy);
        SortIn(received, received.m_byGroup);
    }
    m_fetch.EndAnswer();
    return 1;
}

// Called by OnTimer when every detail has arrived, so m_nLearned and the arrays are final here.
// The tree and the list are both created over the same area, and SelectView shows one of them.
void CSkillInfoWindow::Build()
{
    HideNetWait();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(ID_DETAILS, TRUE);
        list->AddBlueLineInRect(RECT{0, 20, 772, 24}, 1, kWhite);
        list->AddVerticalLine(472, 40, 4, 296, 1, kWhite);
        const SLabelBoxEntry captions[] = {{492, 180, 851, 0}, {492, 240, 9051, 0}};
        AddLabelBoxes(*list, captions, 2, 0, 3, 16);
        // The second legend entry follows the measured width of the first text, which starts at
        // 36. With a width of 50 the sprite stands at 102, 16 pixels after the text, and its
        // caption at 122.
        const int w = MeasuredWidth(FormatGameMessage(9045));
        list->AddSprite(210, 16, 322, 3, kWhite);
        list->AddMessageText(9045, 36, 322, 3, kWhite, -1);
        list->AddSprite(209, w + 52, 322, 3, kWhite);
        list->AddMessageText(9042, w + 72, 322, 3, kWhite, -1);
        CParamDigit learned(m_nLearned);
        CParamDigit maximum(m_data.GetByte());
        const CString count = FormatGameMessage(9058, &learned, &maximum);
        const SIconCaptionRow countRow{DWORD(-1), count.GetString(), 0, 0, kWhite, 0};
        AddIconCaptionRowRight(*list, countRow, 456, 340, 3);
    }
    if (m_description.Create(RECT{492, 76, 756, 140}, kTextBoxStyle, ID_DESCRIPTION, this))
        m_description.ShowWindow(SHOW_NOACTIVATE);
    m_tree.CreateChild(RECT{16, 40, 456, 320}, kChildStyle, ID_TREE, this);
    m_list.CreateEx(RECT{16, 50, 456, 310}, kChildStyle, ID_LIST, this, 4, 2);
    // The first tab is set up by hand, because SelectTab returns at once when the wanted tab is
    // already the current one.
    m_nTab = 0;
    for (int t = 0; t < TABS; ++t)
        if (CDxWindow* tab = GetDlgItem(ID_TAB_FIRST + t)) tab->EnableWindow(1);
    SetTabChecks();
    FillView();
    SelectView();
    DrawDetails();
}

void CSkillInfoWindow::SetTabChecks()
{
    for (int t = 0; t < TABS; ++t)
        if (auto* tab = dynamic_cast<CDxButton*>(GetDlgItem(ID_TAB_FIRST + t))) tab->SetCheck(t == m_nTab ? 1 : 0);
}

// One tree serves tabs 1 to 4, so it is refilled on each change, with the scroll position
// remembered for that tab. Tab t shows category array t - 1; tab 4 thus shows array 3.
void CSkillInfoWindow::FillView()
{
    if (m_nTab == 0)
        m_list.SetSkills(m_learned);
    else
        m_tree.SetSkills(m_categories[m_nTab - 1], m_scroll[m_nTab]);
}

void CSkillInfoWindow::SelectView()
{
    const BOOL tree = m_nTab != 0;
    if (m_tree.HasParentOrChild()) m_tree.ShowWindow(tree ? SHOW_NOACTIVATE : SHOW_HIDE);
    if (m_list.HasParentOrChild()) m_list.ShowWindow(tree ? SHOW_HIDE : SHOW_NOACTIVATE);
    if (tree) {
        // The items stand where the layout puts them before the start
        // item is picked.
        m_tree.OnUpdate(0);
        // -1 means the tab has not been opened yet: only then is a start item picked, later visits
        // return to the remembered one.
        if (m_cursor[m_nTab] == -1) m_cursor[m_nTab] = m_tree.PickStartItem();
        m_tree.SetCursor(m_cursor[m_nTab]);
        m_tree.SetFocus();
    } else {
        if (m_cursor[0] == -1) m_cursor[0] = 0;
        m_list.SetCurSel(m_cursor[0]);
        m_list.SetFocus();
    }
}

void CSkillInfoWindow::SelectTab(int tab)
{
    if (tab == m_nTab || tab < 0 || tab >= TABS) return;
    // The old tab's scroll position has to be saved before m_nTab changes and FillView puts other
    // skills into the tree. The list on tab 0 has no scroll memory.
    if (m_nTab >= 1) m_scroll[m_nTab] = m_tree.GetScrollPos();
    m_nTab = tab;
    SetTabChecks();
    FillView();
    SelectView();
    DrawDetails();
}

// Null until m_bBuilt is set, and also when the current view has no selection, so callers must
// check it.
const CSkillInfoItem* CSkillInfoWindow::SelectedSkill() const
{
    if (!m_bBuilt) return nullptr;
    return m_nTab == 0 ? m_list.SelectedSkill() : m_tree.GetCursorSkill();
}

void CSkillInfoWindow::DrawDetails()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // Everything drawn below carries one of these two ids, so removing both clears the previous
    // skill. The captions from Build have neither and stay. With no selection the panel is left
    // empty.
    list->RemoveById(ID_DETAILS, TRUE);
    list->RemoveById(ID_STATUS, TRUE);
    m_description.SetText(u"");
    const CSkillInfoItem* s = SelectedSkill();
    if (!s) return;

    const CDataSkill* record = m_pCore ? m_pCore->m_tables.m_skills.Find(s->m_dwSkillId) : nullptr;
    if (CStillSprite* icon = Tag(list->AddStill(0, 0, s->m_dwSkillId, 492, 40, 3, kWhite), ID_DETAILS))
        icon->SetRect(RECT{492, 40, 516, 68});
    Tag(list->AddText(record ? record->GetName().GetString() : u"", 520, 46, 3, kWhite, -1), ID_DETAILS);
    if (record) m_description.SetText(record->GetText().GetString());

    const int points = s->m_byRank;
    // Zero points show a caption of their own and no number.
    const CString pointCaption = FormatGameMessage(points != 0 ? 606 : 9057);
    const CString pointValue = FormatNumber("%3d", points);
    const SCaptionValueRow pointRow{
        pointCaption.GetString(), points != 0 ? pointValue.GetString() : nullptr, ID_DETAILS, 0, kWhite, kWhite};
    AddCaptionValueRowRight(*list, pointRow, 756, 164, 2);

    if (s->m_byA != 0) {
        CParamDigit rank(s->m_byA);
        CParamDigit bonus(s->m_byB);
        const BOOL hasBonus = s->m_byB != 0;
        const CString rankText =
            hasBonus ? CString(FormatGameMessage(9038, &rank, &bonus)) : FormatNumber("%2d", s->m_byA);
        // The user number tells HelpText which text fits: 2 when the rank has a bonus, 1 when it
        // has none.
        const SIconCaptionRow rankRow{118, rankText.GetString(), ID_STATUS, DWORD(hasBonus ? 2 : 1), kWhite, 0};
        AddIconCaptionRow(*list, rankRow, 500, 204, 3);
        CParamDigit experience(s->m_wC);
        CParamDigit needed(s->m_wD);
        // The experience numbers show only below the limit m_byE: rank 3 of 10 prints m_wC and
        // m_wD, rank 10 of 10 prints message 9056 instead.
        const CString expText = s->m_byA < s->m_byE ? CString(FormatGameMessage(9055, &experience, &needed))
                                                    : CString(FormatGameMessage(9056));
        const SIconCaptionRow expRow{DWORD(-1), expText.GetString(), ID_DETAILS, 0, kWhite, 0};
        // The rank text varies in width, so the experience starts 8 pixels after the end of that
        // row.
        AddIconCaptionRow(*list, expRow, 508 + GetIconCaptionWidth(rankRow), 204, 3);
    } else {
        Tag(list->AddMessageText(9053, 500, 204, 3, kWhite, -1), ID_DETAILS);
    }

    // A marker takes the place of requirements and prerequisites, and m_dwG wins when both are
    // set.
    if (s->m_dwG || s->m_dwH) {
        const int m = s->m_dwG ? 0 : 1;
        Tag(list->AddSprite(kMark[m], 500, 264, 3, kWhite), ID_DETAILS);
        Tag(list->AddMessageText(kMarkText[m], 520, 264, 3, kWhite, -1), ID_DETAILS);
        return;
    }
    // A requirement of 40 against a value of 35 is drawn in kShort. A requirement of 0 shows
    // message 15 and is never short, as no unsigned value is below 0. The columns are 76 apart, so
    // the third starts at 652.
    for (int k = 0; k < 3; ++k) {
        const int required = s->m_byF[k];
        const CString value = required == 0 ? CString(FormatGameMessage(15)) : FormatNumber("%3d", required);
        const SIconCaptionRow row{kRequirementIcon[k],
                                  value.GetString(),
                                  ID_STATUS,
                                  DWORD(3 + k),
                                  m_data.GetValue(k) < DWORD(required) ? kShort : kWhite,
                                  0};
        AddIconCaptionRowInRect(*list, row, RECT{500 + 76 * k, 264, 568 + 76 * k, 284}, 3);
    }
    for (int k = 0; k < 2 && k < s->m_packs.GetSize(); ++k) {
        const SSkillPack& pre = s->m_packs.GetAt(k);
        // An empty entry is skipped without moving the next one up, since position and user number
        // both come from k.
        if (pre.m_dwSkillId == 0) continue;
        // A missing number counts as 0, so the prerequisite shows as short whenever its level is
        // above 0.
        const int own = k < s->m_numbers.GetSize() ? s->m_numbers.GetAt(k) : 0;
        const CString rank = FormatNumber("%2d", int(pre.m_dwLevel));
        const SStillCaptionRow row{0,
                                   0,
                                   pre.m_dwSkillId,
                                   rank.GetString(),
                                   ID_STATUS,
                                   DWORD(6 + k),
                                   own < int(pre.m_dwLevel) ? kShort : kWhite,
                                   0};
        AddStillCaptionRow(*list, row, 500 + 60 * k, 288, 3);
    }
}

// Users 3 to 5 give messages 9009 to 9011. Users 6 and 7 name the prerequisite at index 0 or 1,
// and the index is checked against the skill selected now. Anything else gives an empty text.
CString CSkillInfoWindow::HelpText(DWORD user) const
{
    const CSkillInfoItem* s = SelectedSkill();
    switch (user) {
    case 1: return CString(FormatGameMessage(9036));
    case 2: {
        CParamDigit bonus(s ? s->m_byB : 0);
        return CString(FormatGameMessage(9037, &bonus));
    }
    case 3:
    case 4:
    case 5: return CString(FormatGameMessage(9006 + user));
    case 6:
    case 7:
        if (!s || !m_pCore || s->m_packs.GetSize() <= INT_PTR(user - 6)) return CString();
        return m_pCore->GetSkillName(LONG(s->m_packs.GetAt(user - 6).m_dwSkillId));
    default: return CString();
    }
}

int CSkillInfoWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CSkillInfoWindow::OnCommand(int id, int code, int value)
{
    if (id >= ID_TAB_FIRST && id < ID_TAB_FIRST + TABS) {
        if (code == 0) SelectTab(id - ID_TAB_FIRST);
        return;
    }
    switch (id) {
    case ID_TREE:
        // The tab check drops notices from the tree while the list is shown; otherwise a tree
        // index would overwrite the list's remembered cursor in m_cursor[0]. The list's case below
        // guards the tree tabs in the same way.
        if (code == CSelectDisplayChild::CODE_CURSOR && m_nTab != 0) {
            m_cursor[m_nTab] = m_tree.GetCursorIndex();
            DrawDetails();
        }
        return;
    case ID_LIST:
        if (code == CListBaseChild::CODE_SELECT && m_nTab == 0) {
            m_cursor[0] = m_list.GetCurSel();
            DrawDetails();
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
