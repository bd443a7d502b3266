/*
 * Builds the party dialogs: choosing a leader, laying off a member, joining a party and posting a
 * recruit notice. The leader and layoff windows share a base that fills a member list from its own
 * copy of the members, and differ in how they answer a chosen row. The join window shows a notice
 * and compares it with the player's own character. The recruit window edits its copy of a notice
 * and calls Refresh after a change, so that the controls and the drawing follow that copy. Choices
 * leave through CommandSubmissions(), after which a window may already be gone.
 */
#include "windows/social/partywindows.h"

#include <algorithm>

#include "common/utf8.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/wordcheck.h"
#include "draw2d/rows.h"
#include "draw2d/sprite.h"
#include "draw2d/stillcache.h"
#include "draw2d/uitables.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsubmissions.h"
#include "settings/options.h"
#include "ui/screenoverlays.h"
#include "windows/common/primitivetags.h"
#include "windows/social/tavernhelp.h"

IMPLEMENT_DYNAMIC(CListMemberChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CPartyMemberWindowBase, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CSelectLeaderWindow, CPartyMemberWindowBase)
IMPLEMENT_DYNAMIC(CSelectLayoffWindow, CPartyMemberWindowBase)
IMPLEMENT_DYNAMIC(CPartyJoinWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CPartyRecruitWindow, CCommandBaseWindow)

using tavernhelp::kBlack;
using tavernhelp::kGrey;

namespace {

using windraw::PartAt;

constexpr DWORD kStyle = 0x10;
constexpr int kNationCount = CPartyRecruit::CONDITION_COUNT;
// The full-width tilde, drawn between the lower and upper end of a level range.
constexpr WCHAR kWave = 0xFF5E;

// Nations count from 1 here, as in the user values of the flag sprites; without a core the name is
// empty.
CString NationName(const CGameCore* core, DWORD nation) { return core ? core->GetNationName(LONG(nation)) : CString(); }

// Characters, UTF-8 bytes and image-font pixels of a typed text.
BOOL FitsText(const CString& text, int characters, int bytes, int pixels)
{
    // The byte limit applies to the UTF-8 form, so the text is encoded first, and text that cannot
    // be encoded does not fit. Twenty characters of three bytes each make exactly the 60 bytes a
    // title may have.
    CStringA utf8;
    if (!EncodeUtf8(text.GetString(), utf8, text.GetLength())) return FALSE;
    if (text.GetLength() > characters || utf8.GetLength() > bytes) return FALSE;
    // A pixel limit of 0 or less skips the width test, which is how the comment is checked.
    return pixels <= 0 || MeasureTextWidth(text.GetString()) <= pixels;
}

}  // namespace

// ---- Member list ---------------------------------------------------------------------------------

CListMemberItem::CListMemberItem(const CPartyMemberItem* member) : m_pMember(member)
{
    // The order is fixed by BuildParts: 0 is the portrait, 1 the name, then icon and number pairs
    // at 2 + 2k and 3 + 2k. The pairs advance by 80 pixels, so the third icon (k = 2) is part 6 at
    // x 212 and its number part 7 at x 252.
    static constexpr SPartDef kParts[] = {{0, 0, 0},    {52, 6, 0},   {52, 26, 0},  {92, 26, 0},
                                          {132, 26, 0}, {172, 26, 0}, {212, 26, 0}, {252, 26, 0}};
    SetPrims(kParts, 8);
    SetDisabled(!IsMemberSelectable(*member));
}

void CListMemberItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // A nonzero result from Place ends the work with the present parts kept; otherwise they are
    // cleared and built anew from the member.
    if (Place(rect, list)) return;
    ClearPrims();
    const CPartyMemberItem& member = *m_pMember;
    const D3DCOLOR colour = IsMemberSelectable(member) ? 0xFFFFFFFF : kGrey;
    GetPrim(0).primitive =
        list->AddStillAt(2, 99, DWORD(GetStillNumberOf(member.GetMemberByte())), PartAt(*this, 0), 10, colour);
    GetPrim(1).primitive = list->AddTextAt(member.GetName().GetString(), PartAt(*this, 1), 10, colour, -1);
    const LONG levels[3] = {member.GetValueA(), member.GetValueB(), member.GetValueC()};
    for (int k = 0; k < 3; ++k) {
        CDrawPrimitive* icon = list->AddSpriteAt(DWORD(111 + k), PartAt(*this, 2 + 2 * k), 10, colour);
        if (icon) {
            // The id and the user value 1 to 3 are what the list's OnTimer reads back to find the
            // help text of the icon under the cursor.
            icon->SetId(CListMemberChild::HELP_BIT);
            icon->SetUserValue(DWORD(k + 1));
        }
        GetPrim(2 + 2 * k).primitive = icon;
        const CString text = tavernhelp::Printf("%3d", int(levels[k]));
        GetPrim(3 + 2 * k).primitive = list->AddTextAt(text.GetString(), PartAt(*this, 3 + 2 * k), 10, colour, -1);
    }
}

CListMemberChild::~CListMemberChild() { EndFromDestructor(); }

// Replaces all rows. The rows keep pointers into m_members, so the old rows go before the vector
// is cleared, and the vector is filled completely before the first new row is made. Adding members
// while rows exist could move the elements and leave those pointers dangling.
void CListMemberChild::Fill(const CPartyMemberItemArray& members)
{
    const CFill fill(*this);
    RemoveAllItems();
    m_members.clear();
    for (INT_PTR i = 0; i < members.GetSize(); ++i) m_members.push_back(members.GetAt(i));
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        auto* row = new CListMemberItem(&m_members[i]);
        row->SetUserData(DWORD(i));
        // A row is at least 276 pixels wide; a longer name widens it by its own width plus the 52
        // pixels to its left. A name of 240 pixels gives 292.
        AddItem(row, std::max(276, MeasureTextWidth(m_members[i].GetName().GetString()) + 52));
    }
}

void CListMemberChild::OnTimer(DWORD ms)
{
    CListBaseChild::OnTimer(ms);
    tavernhelp::HoverHelp(*this, [](DWORD id, DWORD user) {
        if (!(id & HELP_BIT) || user < 1 || user > 3) return CString();
        // User values 1, 2 and 3 select messages 9009, 9010 and 9011; the test above keeps other
        // values from reaching unrelated messages.
        return CString(FormatGameMessage(9008 + user));
    });
}

// ---- Leader and layoff ---------------------------------------------------------------------------

CPartyMemberWindowBase::CPartyMemberWindowBase(const CPartyMemberItemArray& members) { m_members.Copy(members); }

// The derived windows make this call in their own destructors too. C++ runs those first, while
// their members and overrides still exist; by the time this one runs, the derived part is gone.
CPartyMemberWindowBase::~CPartyMemberWindowBase() { EndFromDestructor(); }

BOOL CPartyMemberWindowBase::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(344, 262), MODE_TOP, kStyle, WINDOW_ID, parent);
}

// Creates the controls once the base window is set up. The HasParentOrChild test keeps a list that
// is already attached from being created a second time.
void CPartyMemberWindowBase::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->AddLabelBoxXYWH(16, 16, 308, 20, 2, 9076, 16, 0, kBlack);
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (!m_list.HasParentOrChild() && m_list.Create(RECT{16, 40, 324, 216}, 0x50060, ID_LIST, this)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        m_list.Fill(m_members);
        m_list.SetFocus();
    }
    // The first member starts out selected, so OK has a row to act on at once; an empty list gets
    // no selection.
    if (m_members.GetSize() > 0) m_list.SetCurSel(0);
}

void CPartyMemberWindowBase::EnableOk(BOOL on)
{
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(on ? 1 : 0);
}

BOOL CPartyMemberWindowBase::IsOkEnabled()
{
    // A missing button counts as disabled.
    CDxWindow* ok = GetDlgItem(ID_OK);
    return ok && ok->IsWindowEnabled();
}

CSelectLeaderWindow::~CSelectLeaderWindow() { EndFromDestructor(); }

void CSelectLeaderWindow::OnCreate()
{
    CPartyMemberWindowBase::OnCreate();
    // Row 0 is the starting selection, so OK takes its state from that member; with no members it
    // is disabled.
    EnableOk(m_members.GetSize() > 0 && IsMemberSelectable(m_members.GetAt(0)));
}

// Cancelling still answers the command, with 0 in place of a character id. The window is not
// destroyed here.
int CSelectLeaderWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandSubmissions().SubmitPartyLeader(0);
    return 1;
}

void CSelectLeaderWindow::OnCommand(int id, int code, int value)
{
    // The OK button, a double click and Enter all accept the selected row.
    if ((id == ID_OK && code == 0) ||
        (id == ID_LIST && (code == CListBaseChild::CODE_DOUBLE_CLICK || code == CListBaseChild::CODE_ENTER))) {
        const CPartyMemberItem* member = m_list.SelectedMember();
        // A double click or Enter does not pass through the OK button, so both the member and the
        // button's state are tested before the id is submitted.
        if (member && IsMemberSelectable(*member) && IsOkEnabled())
            CommandSubmissions().SubmitPartyLeader(DWORD(member->GetCharacterId()));
        return;
    }
    if (id == ID_LIST && code == CListBaseChild::CODE_SELECT) {
        const CPartyMemberItem* member = m_list.MemberAt(DWORD(value));
        // OK follows each new selection: a member who may not be selected, or no member, turns it
        // off.
        EnableOk(member && IsMemberSelectable(*member));
        return;
    }
    CPartyMemberWindowBase::OnCommand(id, code, value);
}

CSelectLayoffWindow::~CSelectLayoffWindow() { EndFromDestructor(); }

// As in the leader window, an id of 0 stands for no choice.
int CSelectLayoffWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandSubmissions().SubmitPartyLayoff(0);
    return 1;
}

// Laying off takes two steps: accepting a row only opens a question with the member's name, and
// the answer comes back here under ID_QUESTION. Code 0 submits the member and code 1 closes the
// question with the list still open.
void CSelectLayoffWindow::OnCommand(int id, int code, int value)
{
    if ((id == ID_OK && code == 0) ||
        (id == ID_LIST && (code == CListBaseChild::CODE_DOUBLE_CLICK || code == CListBaseChild::CODE_ENTER))) {
        if (const CPartyMemberItem* member = m_list.SelectedMember()) {
            const CParamString name(member->GetName().GetString());
            m_question.AskOver(ID_QUESTION, this, FormatGameMessage(2806, &name));
        }
        return;
    }
    if (id == ID_QUESTION) {
        // The member is looked up again because nothing is stored when the question opens; the row
        // selected at the time of the answer is the one laid off.
        const CPartyMemberItem* member = m_list.SelectedMember();
        if (code == 0 && member)
            CommandSubmissions().SubmitPartyLayoff(DWORD(member->GetCharacterId()));
        else if (code == 1)
            m_question.CloseOver(this);
        return;
    }
    if (id == ID_LIST && code == CListBaseChild::CODE_SELECT) {
        // Unlike the leader window, any existing row enables OK, without a test of
        // IsMemberSelectable.
        if (m_list.MemberAt(DWORD(value))) EnableOk(TRUE);
        return;
    }
    CPartyMemberWindowBase::OnCommand(id, code, value);
}

// ---- Join ----------------------------------------------------------------------------------------

BOOL MeetsConditions(const CPartyRecruit& notice, BYTE nation, const LONG (&levels)[3])
{
    // Nations count from 1 and conditions from 0, so nation 3 looks at condition 2. Nation 0 gives
    // index -1 and is refused, as is any nation past the last condition. With mode 0 every nation
    // passes.
    if (notice.GetConditionMode() != 0) {
        const int index = int(nation) - 1;
        if (index < 0 || index >= kNationCount || notice.GetCondition(index) == 0) return FALSE;
    }
    const int category = notice.GetCategory();
    // A category outside 0 to 3 sets no level requirement, so the nation test alone decides.
    if (category < 0 || category > 3) return TRUE;
    LONG value = 0;
    if (category == CPartyRecruit::WIDE_CATEGORY) {
        // Only the low 16 bits of each level enter the sum: levels 10, 20 and 30 give 60, and a
        // level stored as 0x0001000A counts as 10.
        for (const LONG level : levels) value += LONG(DWORD(level) & 0xFFFF);
    } else {
        // There are three levels, so this index relies on category 3 being the summed one handled
        // above.
        value = levels[category];
    }
    // Both ends belong to the range: 20 to 40 admits 20 and 40. If the minimum is above the
    // maximum, nobody passes.
    return notice.GetRangeMin() <= value && value <= notice.GetRangeMax();
}

CPartyJoinWindow::CPartyJoinWindow(const CGameCore* core, const CPartyRecruitData& data) : m_pCore(core)
{
    m_data.recruit = data.recruit;
    // The members are copied into the window's own array, so the list can be filled later without
    // the caller's data.
    m_data.members.Copy(data.members);
}

CPartyJoinWindow::~CPartyJoinWindow() { EndFromDestructor(); }

BOOL CPartyJoinWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(716, 324), MODE_TOP, kStyle, WINDOW_ID, parent);
}

BOOL CPartyJoinWindow::PlayerMeetsConditions() const
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    // Without an own character there is nothing to compare, and joining is refused.
    if (!own) return FALSE;
    return MeetsConditions(m_data.recruit, own->GetNation(), own->m_values.nLevel);
}

void CPartyJoinWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if (!m_comment.HasParentOrChild() && m_comment.Create(RECT{24, 96, 368, 200}, 0x68, ID_COMMENT, this)) {
        m_comment.ShowWindow(SHOW_NOACTIVATE);
        m_comment.SetText(m_data.recruit.GetComment().GetString());
        m_comment.SetFocus();
    }
    static const SCommandButtonPair kButtons[] = {{46, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    // The button's state is set once, when the window opens; OnCommand therefore tests the
    // conditions again before it submits.
    if (CDxWindow* join = GetDlgItem(ID_OK)) join->EnableWindow(PlayerMeetsConditions() ? 1 : 0);
    if (!m_list.HasParentOrChild() && m_list.Create(RECT{404, 40, 696, 272}, 0x20060, ID_LIST, this)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        m_list.Fill(m_data.members);
        m_list.SetFocus();
    }
    // From here on the notice is only drawn. It does not change while the window is open, so this
    // is done once and needs no refresh.
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const CPartyRecruit& notice = m_data.recruit;
    list->AddVerticalLine(384, 16, 4, 262, 1, kWhite);
    static const SLabelBoxEntry kCaptions[] = {{16, 16, 763, 0}, {16, 72, 739, 0}, {16, 216, 623, 0}};
    AddLabelBoxes(*list, kCaptions, 3, 0, 1, 16);
    list->AddLabelBoxXYWH(404, 16, 292, 20, 1, 9076, 16, 0, kBlack);
    list->AddText(notice.GetName().GetString(), 24, 40, 2, kWhite, -1);
    if (notice.GetConditionMode() != 0) {
        int x = 24;
        for (int i = 0; i < kNationCount; ++i) {
            // Nations that are not admitted take no space: x advances only for admitted ones. With
            // nations 2 and 5 admitted, their flags stand at 24 and 56.
            if (notice.GetCondition(i) == 0) continue;
            if (CSprite* flag = list->AddSprite(DWORD(GetRankGraphicId(i + 1)), x, 240, 2, kWhite)) {
                flag->SetId(ID_NATION);
                // The nation number, counted from 1, is what OnTimer turns into the name shown
                // over the flag.
                flag->SetUserValue(DWORD(i + 1));
            }
            x += 32;
        }
    } else {
        // With the nation condition off, one message takes the place of the flags.
        list->AddMessageText(624, 24, 240, 2, kWhite, -1);
    }
    const int category = notice.GetCategory();
    if (category < 0 || category > 3) {
        list->AddMessageText(626, 24, 258, 2, kWhite, -1);
        // Without a category there is no range to show, so the rows below are skipped.
        return;
    }
    // Both numbers are padded to three places, so a range of 5 to 40 has two spaces before the 5
    // and one before the 40.
    CString range = tavernhelp::Printf("%3d", int(notice.GetRangeMin()));
    range += kWave;
    range += tavernhelp::Printf("%3d", int(notice.GetRangeMax()));
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    // The value is formed as in MeetsConditions, so the range's colour agrees with the level part
    // of the join test. Without an own character it stays 0, and a range starting above 0 is drawn
    // in kShort.
    LONG value = 0;
    if (own && category == CPartyRecruit::WIDE_CATEGORY)
        for (const LONG level : own->m_values.nLevel) value += LONG(DWORD(level) & 0xFFFF);
    else if (own)
        value = own->m_values.nLevel[category];
    const D3DCOLOR colour = value < notice.GetRangeMin() || value > notice.GetRangeMax() ? kShort : kWhite;
    // The summed category has no icon of its own and gets the caption 9012; the single ones use
    // icon 111 plus the category, with the category as user value for the hover help.
    if (category == CPartyRecruit::WIDE_CATEGORY) {
        const SCaptionValueRow row{FormatGameMessage(9012), range.GetString(), 0, 0, kWhite, colour};
        AddCaptionValueRow(*list, row, 24, 258, 2);
    } else {
        const SIconCaptionRow row{DWORD(111 + category), range.GetString(), ID_LEVEL, DWORD(category), colour, 0};
        AddIconCaptionRow(*list, row, 24, 258, 2);
    }
}

// Leaving without joining cancels the running command instead of submitting an empty choice.
int CPartyJoinWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CPartyJoinWindow::OnCommand(int id, int code, int value)
{
    if (id == ID_OK && code == 0) {
        if (PlayerMeetsConditions()) CommandSubmissions().SubmitPartyJoin();
        return;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

void CPartyJoinWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (!IsActive()) return;
    tavernhelp::HoverHelp(*this, [this](DWORD id, DWORD user) {
        // The ids are tested as bits here. A flag's user value counts from 1, but a level icon's
        // counts from 0, so category 0 gives message 9009.
        if (id & ID_NATION) return NationName(m_pCore, user);
        if ((id & ID_LEVEL) && user <= 2) return CString(FormatGameMessage(9009 + user));
        return CString();
    });
}

// ---- Recruit -------------------------------------------------------------------------------------

SPartyRecruitRecord MakeRecruitRecord(const CPartyRecruit& notice)
{
    SPartyRecruitRecord record;
    record.strName = notice.GetName();
    record.strComment = notice.GetComment();
    // The open flag is set when the notice does restrict nations, that is, when its condition mode
    // is not 0.
    SetRecruitOpen(record.byOptionFlags, notice.GetConditionMode() != 0);
    const int category = notice.GetCategory();
    // Categories 0 to 2 set their own choice flag and the summed category sets the any flag; a
    // notice without a category sets neither here.
    if (category >= 0 && category <= 2) SetRecruitChoice(record.byOptionFlags, category, TRUE);
    if (category == CPartyRecruit::WIDE_CATEGORY) SetRecruitAny(record.byOptionFlags, TRUE);
    // The condition bits are copied even while the condition mode is 0, so the record carries the
    // choices along with the switch.
    for (int i = 0; i < kNationCount; ++i)
        if (notice.GetCondition(i)) SetRecruitConditionBit(record.byConditionBits, i, TRUE);
    // Done after the loop, so the second byte is zero whatever it held before.
    record.byConditionBits[1] = 0;
    record.wValue1 = notice.GetRangeMin();
    record.wValue2 = notice.GetRangeMax();
    return record;
}

// m_notice is the copy being edited; m_opened stays as it was on opening, so CanPost can tell
// whether anything changed.
CPartyRecruitWindow::CPartyRecruitWindow(const CGameCore* core, const CPartyRecruit& notice)
    : m_pCore(core), m_notice(notice), m_opened(notice)
{
    // The category to restore when the category box is switched on again; 0 if the notice came
    // without one.
    m_nRemembered = notice.HasCategory() ? notice.GetCategory() : 0;
    // The window's width and the layout of the range row depend on this width, so it must be known
    // before Create. Without the still cache the member keeps its initial value.
    if (const CStillCache* faces = GetStillCache(5)) m_nButtonWidth = int(faces->GetImageSize(0, 175).cx);
}

CPartyRecruitWindow::~CPartyRecruitWindow() { EndFromDestructor(); }

BOOL CPartyRecruitWindow::Create(CDxWindow* parent)
{
    // The range row holds two buttons, so the window grows by twice their width: buttons of 20
    // pixels make it 572 wide.
    return CDxWindow::Create(CenteredCommandWindowRect(532 + 2 * m_nButtonWidth, 286), MODE_TOP, kStyle, WINDOW_ID,
                             parent);
}

BOOL CPartyRecruitWindow::IsRecruiting() const
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    // The state is read from the character's flag at each call; without an own character the
    // player counts as not recruiting.
    return own && (own->m_byMenuFlag & FLAG_RECRUITING) != 0;
}

// Decides whether the post button is enabled and is asked again when it is pressed. A notice with
// a category needs minimum <= maximum <= limit, which bounds the minimum too: with a limit of 99,
// a range of 10 to 120 cannot be posted. While a notice is already out, posting means changing it,
// so an unchanged one is refused.
BOOL CPartyRecruitWindow::CanPost() const
{
    if (!m_notice.IsValid()) return FALSE;
    if (m_notice.HasCategory() &&
        !(m_notice.GetRangeMin() <= m_notice.GetRangeMax() && m_notice.GetRangeMax() <= m_notice.GetRangeLimit()))
        return FALSE;
    return !IsRecruiting() || m_notice.IsDifferent(m_opened);
}

void CPartyRecruitWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    // A player who is already recruiting gets a third button to withdraw the notice. The set is
    // chosen once, on creation.
    if (IsRecruiting()) {
        static const SCommandButtonPair kButtons[] = {{166, ID_POST}, {52, ID_WITHDRAW}, {4, ID_CANCEL}};
        CreateCommandButtons(kButtons, 3);
    } else {
        static const SCommandButtonPair kButtons[] = {{1, ID_POST}, {4, ID_CANCEL}};
        CreateCommandButtons(kButtons, 2);
    }
    // The second button is shifted by the width of the first. The table is not static because that
    // width belongs to the window.
    const SButtonDef range[] = {{175, ID_MINIMUM, 462, 216, FALSE},
                                {175, ID_MAXIMUM, short(510 + m_nButtonWidth), 216, FALSE}};
    AddButtons(range, 2, 0x100000);
    AddCheckBox(POINT{412, 40}, 0x10000, ID_MODE, this);
    // Three nations to a row: index 4 falls in column 1 of row 1, at (482, 80). Refresh draws the
    // flags in the same grid, 18 pixels further right.
    for (int i = 0; i < kNationCount; ++i)
        AddCheckBox(POINT{432 + 50 * (i % 3), 60 + 20 * (i / 3)}, 0x10000, ID_NATION + i, this);
    AddCheckBox(POINT{412, 112}, 0x10000, ID_CATEGORY_ON, this);
    for (int i = 0; i < 4; ++i) AddRadioButton(POINT{432, 132 + 20 * i}, 0x120000, ID_CATEGORY + i, this);
    if (!m_title.HasParentOrChild() && m_title.Create(RECT{20, 36, 356, 68}, 0x68, ID_TITLE, this)) {
        m_title.ShowWindow(SHOW_NOACTIVATE);
        m_title.SetText(m_notice.GetName().GetString());
        m_title.SetFocus();
    }
    if (!m_comment.HasParentOrChild() && m_comment.Create(RECT{20, 100, 372, 212}, 0x80068, ID_COMMENT, this)) {
        m_comment.ShowWindow(SHOW_NOACTIVATE);
        m_comment.SetText(m_notice.GetComment().GetString());
    }
    // Comes last because it sets the checks and enabled states of the controls created above.
    Refresh();
}

// Brings the drawing and the controls in line with m_notice. Primitives with the line, flag and
// range ids are removed before they are added again, so anything drawn under those ids must be
// rebuilt here in full.
void CPartyRecruitWindow::Refresh()
{
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(ID_LINE, TRUE);
        list->RemoveById(ID_FLAGS, TRUE);
        list->RemoveById(ID_RANGE, TRUE);
        static const SLabelBoxEntry kCaptions[] = {{16, 16, 763, 0}, {16, 80, 739, 0}, {404, 16, 623, 0}};
        AddLabelBoxes(*list, kCaptions, 3, 0, 1, 16);
        RECT frame{};
        GetWindowRect(&frame);
        if (CDrawPrimitive* line = list->AddVerticalLine(384, 16, 4, int(frame.bottom - frame.top) - 64, 2, kWhite))
            line->SetId(ID_LINE);
        if (CDrawPrimitive* text = list->AddMessageText(618, 432, 40, 3, kWhite, -1)) text->SetId(ID_FLAGS);
        for (int i = 0; i < kNationCount; ++i)
            if (CSprite* flag =
                    list->AddSprite(DWORD(GetRankGraphicId(i + 1)), 450 + 50 * (i % 3), 60 + 20 * (i / 3), 3, kWhite)) {
                flag->SetId(ID_FLAGS);
                flag->SetUserValue(DWORD(i + 1));
            }
        if (CDrawPrimitive* text = list->AddMessageText(622, 432, 112, 3, kWhite, -1)) text->SetId(ID_RANGE);
        for (int k = 0; k < 3; ++k) {
            const int y = 132 + 20 * k;
            if (CDrawPrimitive* icon = list->AddSprite(DWORD(111 + k), 452, y, 1, kWhite)) icon->SetId(ID_RANGE);
            // The caption starts 4 pixels after its icon: an icon 20 pixels wide puts it at 476.
            const int right = 452 + int(GetGraphicSize(DWORD(111 + k)).cx) + 4;
            if (CDrawPrimitive* text = list->AddMessageText(DWORD(9009 + k), right, y, 3, kWhite, -1))
                text->SetId(ID_RANGE);
        }
        if (CDrawPrimitive* text = list->AddMessageText(9012, 452, 192, 3, kWhite, -1)) text->SetId(ID_RANGE);
        if (CSprite* box = list->AddSprite(386, 432, 216, 3, kWhite)) {
            box->SetSize(2 * m_nButtonWidth + 80, 20);
            box->SetId(ID_RANGE);
        }
        const WORD cap = m_notice.GetRangeLimit();
        const BOOL inverted = m_notice.GetRangeMax() < m_notice.GetRangeMin();
        // Without a category both numbers are drawn as off. A number above the limit is marked by
        // itself, while a reversed range marks both: with limit 99, 10 to 120 marks only the
        // maximum, and 50 to 40 marks both.
        const auto colourOf = [&](WORD value) {
            if (!m_notice.HasCategory()) return kOff;
            return value > cap || inverted ? kShort : kWhite;
        };
        const CString minimum = tavernhelp::Printf("%3d", int(m_notice.GetRangeMin()));
        CString maximum;
        maximum += kWave;
        maximum += tavernhelp::Printf("%3d", int(m_notice.GetRangeMax()));
        if (CDrawPrimitive* text =
                list->AddText(minimum.GetString(), 434, 218, 3, colourOf(m_notice.GetRangeMin()), -1))
            text->SetId(ID_RANGE);
        if (CDrawPrimitive* text =
                list->AddText(maximum.GetString(), 466 + m_nButtonWidth, 218, 3, colourOf(m_notice.GetRangeMax()), -1))
            text->SetId(ID_RANGE);
    }
    const BOOL mode = m_notice.GetConditionMode() != 0;
    const BOOL category = m_notice.HasCategory();
    // A value of -1 leaves that side of the control alone. Only a CDxButton can be checked, hence
    // the cast, while any control can be enabled; controls that do not exist are skipped.
    const auto set = [this](int id, int checked, int enabled) {
        CDxWindow* control = GetDlgItem(id);
        if (!control) return;
        if (checked >= 0)
            if (auto* button = dynamic_cast<CDxButton*>(control)) button->SetCheck(checked);
        if (enabled >= 0) control->EnableWindow(enabled);
    };
    set(ID_MODE, mode ? 1 : 0, -1);
    // With the mode off the nation boxes appear unchecked and disabled, but the conditions in
    // m_notice are not touched here.
    for (int i = 0; i < kNationCount; ++i) set(ID_NATION + i, mode && m_notice.GetCondition(i) ? 1 : 0, mode ? 1 : 0);
    set(ID_MINIMUM, -1, category ? 1 : 0);
    set(ID_MAXIMUM, -1, category ? 1 : 0);
    set(ID_CATEGORY_ON, category ? 1 : 0, -1);
    for (int i = 0; i < 4; ++i) set(ID_CATEGORY + i, category && m_notice.IsCategory(i) ? 1 : 0, category ? 1 : 0);
    set(ID_POST, -1, CanPost() ? 1 : 0);
}

// Shows one message at a time and disables the window under it; a second call while it is open
// does nothing. The ID_MESSAGE case of OnCommand enables the window again.
void CPartyRecruitWindow::Refuse(DWORD text)
{
    if (m_message.HasParentOrChild()) return;
    m_message.Create(ID_MESSAGE, this, FormatGameMessage(text), 1);
    PlaySoundEffect(1539, 0);
    EnableWindow(0);
}

void CPartyRecruitWindow::Post()
{
    const CString title(m_title.GetText().c_str());
    const CString comment(m_comment.GetText().c_str());
    // The title may have 20 characters, 60 bytes and 320 pixels, the comment 40 characters and 120
    // bytes at any width. This test comes before the word check, so a text failing both gets
    // message 861.
    if (!FitsText(title, 20, 60, 320) || !FitsText(comment, 40, 120, 0)) {
        Refuse(861);
        return;
    }
    if (!IsAllowedText(title.GetString()) || !IsAllowedText(comment.GetString())) {
        Refuse(862);
        return;
    }
    m_notice.SetName(title);
    m_notice.SetComment(comment);
    // The record is a local, not a member, so the pointer handed over stays valid even if the
    // window is deleted during the call.
    const SPartyRecruitRecord record = MakeRecruitRecord(m_notice);
    // Ending the command closes (and may delete) this window: nothing after.
    CommandSubmissions().SubmitPartyRecruit(&record);
}

void CPartyRecruitWindow::OpenCalc(int button)
{
    CDxWindow* control = GetDlgItem(button);
    if (!control) return;
    RECT rect{};
    control->GetWindowRect(&rect);
    // The calculator opens under its button. For the minimum it starts at the button's left edge,
    // for the maximum 160 pixels left of the right edge: a right edge at 700 puts it at 540.
    const POINT at{button == ID_MINIMUM ? rect.left : rect.right - 160, rect.bottom};
    if (m_calc.HasParentOrChild()) m_calc.Destroy();
    // The button's id travels with the calculator and comes back as the value of its ID_CALC
    // command, which tells the handler which end of the range to set.
    m_calc.CreatePopup(at, ID_CALC, SCalcParam(m_notice.GetRangeLimit(), 0, DWORD(button)), this);
}

int CPartyRecruitWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CPartyRecruitWindow::OnCommand(int id, int code, int value)
{
    if (id >= ID_NATION && id < ID_NATION + kNationCount) {
        if (code == 0) {
            const int i = id - ID_NATION;
            // The notice holds the state, not the check box: the condition is flipped in m_notice
            // and Refresh then sets the box from it.
            m_notice.SetCondition(i, m_notice.GetCondition(i) ? 0 : 1);
            Refresh();
        }
        return;
    }
    if (id >= ID_CATEGORY && id < ID_CATEGORY + 4) {
        if (code == 0) {
            m_notice.SetCategory(id - ID_CATEGORY);
            Refresh();
        }
        return;
    }
    switch (id) {
    case ID_POST:
        if (code == 0 && CanPost()) Post();
        return;
    case ID_MESSAGE:
        if (m_message.HasParentOrChild()) m_message.Destroy();
        EnableWindow(1);
        SetActiveWindow();
        return;
    case ID_WITHDRAW:
        // A null record withdraws the notice. As with posting, the window may be gone after this
        // call.
        if (code == 0) CommandSubmissions().SubmitPartyRecruit(nullptr);
        return;
    case ID_MINIMUM:
    case ID_MAXIMUM:
        if (code == 0) OpenCalc(id);
        return;
    case ID_CALC:
        if (code == CRyCalcWin::CODE_OK) {
            // The entry is read before the calculator is destroyed. A minimum above the maximum is
            // accepted here; Refresh then colours the range and keeps the post button disabled
            // until it is put right.
            if (DWORD(value) == DWORD(ID_MINIMUM)) m_notice.SetRangeMin(WORD(m_calc.GetValue()));
            if (DWORD(value) == DWORD(ID_MAXIMUM)) m_notice.SetRangeMax(WORD(m_calc.GetValue()));
            Refresh();
            m_calc.Destroy();
        } else if (code == CRyCalcWin::CODE_CANCEL) {
            m_calc.Destroy();
        }
        return;
    case ID_MODE:
        if (code == 0) {
            m_notice.SetConditionMode(m_notice.GetConditionMode() ? 0 : 1);
            Refresh();
        }
        return;
    case ID_CATEGORY_ON:
        if (code == 0) {
            if (m_notice.HasCategory()) {
                // The category must be saved before NO_CATEGORY overwrites it. Switching off with
                // category 2 and on again brings back 2.
                m_nRemembered = m_notice.GetCategory();
                m_notice.SetCategory(CPartyRecruit::NO_CATEGORY);
            } else {
                m_notice.SetCategory(m_nRemembered);
            }
            Refresh();
        }
        return;
    case ID_TITLE:
        // The notice follows each change of the text, so the post button reacts while the player
        // types; the length and word checks wait until Post.
        if (code == CRyEditBox::CODE_CHANGED) {
            m_notice.SetName(CString(m_title.GetText().c_str()));
            Refresh();
        }
        return;
    case ID_COMMENT:
        if (code == CRyEditBox::CODE_CHANGED) {
            m_notice.SetComment(CString(m_comment.GetText().c_str()));
            Refresh();
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

void CPartyRecruitWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (!IsActive()) return;
    tavernhelp::HoverHelp(*this, [this](DWORD id, DWORD user) {
        // The caption beside the mode box shares ID_FLAGS but is given no user value, so the test
        // for at least 1 limits the help to the flags.
        if (id == ID_FLAGS && user >= 1) return NationName(m_pCore, user);
        return CString();
    });
}
