/*
 * Lets the player pick one skill from a list to learn or to forget, and ends the command by
 * sending the skill's id, or 0 when the window is closed. The base class keeps a copy of the
 * skills, builds the controls and sends the answer; the two derived classes supply layout, fixed
 * rows, details and help through virtual methods. Each selection redraws the details and switches
 * OK on or off, and the same condition is tested again before a choice is acted on. Forgetting
 * also asks a question first. Submitting destroys the window, so no member may be used after it.
 */
#include "windows/service/skillwindows.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/rows.h"
#include "game/commands/commandsubmissions.h"
#include "settings/options.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CSelectSkillWindowBase, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CSelectSkillLearnWindow, CSelectSkillWindowBase)
IMPLEMENT_DYNAMIC(CSelectSkillForgetWindow, CSelectSkillWindowBase)

namespace {

using windraw::Tag;

constexpr DWORD kStyle = 0x10;
constexpr DWORD kListStyle = 0x10060;
constexpr DWORD kTextBoxStyle = 0x68;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kCoin = 142;
constexpr DWORD kRankIcon = 118;
// Shares its index with kMarkText: entry 0 belongs to m_dwMark1 and entry 1 to m_dwMark2, so both
// tables must keep the same order.
constexpr DWORD kMark[2] = {209, 210};
constexpr DWORD kMarkText[2] = {9044, 9046};
// Indexed like the skill's m_dwValues and like PlayerValue; reordering it would put an icon beside
// the wrong requirement.
constexpr DWORD kRequirementIcon[3] = {111, 112, 113};

// A format with a single number simply ignores b. Text beyond 31 characters is cut, and each char
// is widened on its own, so formats must stay plain ASCII. "%2d/%2d" with 5 and 30 gives " 5/30".
CString Printf(const char* format, int a, int b = 0)
{
    char text[32];
    std::snprintf(text, sizeof text, format, a, b);
    return CString(std::u16string(text, text + std::strlen(text)).c_str());
}

// A requirement as shown: "%3d", or text 15 when there is none.
CString RequirementText(LONG required)
{
    return required < 1 ? CString(FormatGameMessage(15)) : Printf("%3d", required);
}

}  // namespace

// ---- Shared ----------------------------------------------------------------------------------------

CSelectSkillWindowBase::CSelectSkillWindowBase(const CGameCore* core, const CSkillDataArray& skills, int held,
                                               int maximum)
    : m_pCore(core), m_nHeld(held), m_nMaximum(maximum)
{
    // The window works on its own copy, so the opener's array need not outlive this call. Layout
    // must not be used here: it is virtual, and the derived class that answers it does not exist
    // yet.
    for (INT_PTR i = 0; i < skills.GetSize(); ++i) {
        CSkillData skill = skills.GetAt(i);
        m_skills.Add(skill);
    }
}

// The derived destructors make the same call first, while their overrides can still be reached;
// once this destructor runs, virtual calls no longer get to them. A new derived class should
// follow the same pattern.
CSelectSkillWindowBase::~CSelectSkillWindowBase() { EndFromDestructor(); }

// The size comes from the derived class's layout; the rectangle starts at 0,0 and is then moved
// into place by the centring.
BOOL CSelectSkillWindowBase::Create(CDxWindow* parent)
{
    RECT rect{0, 0, Layout().width, Layout().height};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

// The order matters: the list, the buttons and the description box must exist before the first
// skill is selected and DrawDetails runs, since that reads the selection, writes the description
// and looks up the OK button.
void CSelectSkillWindowBase::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    const SLayout& layout = Layout();
    if (m_list.Create(layout.list, kListStyle, layout.listMode, ID_LIST, this)) m_list.ShowWindow(SHOW_NOACTIVATE);
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (m_description.Create(layout.description, kTextBoxStyle, ID_DESCRIPTION, this))
        m_description.ShowWindow(SHOW_NOACTIVATE);
    // Drawn once and never refreshed. BeginDetails removes what is tagged ID_DETAILS or ID_STATUS,
    // so fixed parts must not carry those tags or the next selection would wipe them.
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddVerticalLine(layout.dividerX, 16, 4, layout.dividerHeight, 1, kWhite);
        list->AddLabelBoxXYWH(16, 16, layout.titleWidth, 20, 2, 9034, 16, 0, kBlack);
        const SLabelBoxEntry captions[] = {{layout.captionX, 16, 9050, 0},
                                           {layout.captionX, 144, layout.lowerCaption, 0}};
        AddLabelBoxes(*list, captions, 2, 0, 3, 16);
        DrawFixedRows(*list);
    }
    if (m_skills.GetSize() > 0) {
        m_list.SetSkills(m_skills);
        m_list.SetFocus();
        m_list.SetCurSel(0);
    }
    // Also needed for an empty list: no details are drawn then, but OK gets disabled.
    DrawDetails();
}

// Gives null both when nothing is selected and when the row is of another type, so callers must
// test it. The record belongs to the list row; don't keep the pointer once the list changes.
const CSkillData* CSelectSkillWindowBase::SelectedSkill() const
{
    const auto* row = dynamic_cast<const CRySkillRowBase*>(m_list.GetSelectedItem());
    return row ? &row->GetRecord() : nullptr;
}

// First step of each DrawDetails: clears the previous skill's rows and puts the selected skill's
// text in the description box. The list is returned even when nothing is selected, so callers test
// the skill as well before drawing.
CRyDrawLink* CSelectSkillWindowBase::BeginDetails()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return nullptr;
    list->RemoveById(ID_DETAILS, TRUE);
    list->RemoveById(ID_STATUS, TRUE);
    const CSkillData* skill = SelectedSkill();
    if (skill && m_pCore)
        if (const CDataSkill* record = m_pCore->m_tables.m_skills.Find(skill->m_dwSkillId))
            m_description.SetText(record->GetText().GetString());
    return list;
}

void CSelectSkillWindowBase::EnableOk(BOOL enable)
{
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(enable ? 1 : 0);
}

// Without a character, or with an index outside 0 to 2, the value is 0, and a requirement above 0
// then shows as not met.
DWORD CSelectSkillWindowBase::PlayerValue(int index) const
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    return own && index >= 0 && index < 3 ? DWORD(own->m_values.nLevel[index]) : 0;
}

// Widened to 64 bits so that it can be compared with a skill's 64-bit price without cutting the
// price. Without a character the purse is 0.
LONGLONG CSelectSkillWindowBase::Purse() const
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    return own ? LONGLONG(LONG(own->GetMoney())) : 0;
}

// An id above kLargestSentId only brings up an error, and the window stays open for another
// choice. Otherwise the id is passed by value, because the skill itself sits in a list row that
// goes away with the window.
void CSelectSkillWindowBase::Submit(const CSkillData& skill)
{
    if (skill.m_dwSkillId > kLargestSentId) {
        // The request's byte would name another skill.
        ShowError(FormatGameMessage(1139));
        return;
    }
    // Ending the command destroys this window.
    CommandSubmissions().SubmitSkill(CommandCode(), int(skill.m_dwSkillId));
}

// Closing has to answer the command too, with 0 in place of a skill id. That call comes last, and
// only a constant is returned after it.
int CSelectSkillWindowBase::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandSubmissions().SubmitSkill(CommandCode(), 0);
    return 1;
}

void CSelectSkillWindowBase::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (!IsActive()) return;
    hoverhelp::ShowHelp(*this, ID_HELP, [this](DWORD user) { return HelpText(user); });
}

// ---- Learn -----------------------------------------------------------------------------------------

CSelectSkillLearnWindow::~CSelectSkillLearnWindow() { EndFromDestructor(); }

// The rows drawn by this class repeat two edges from here as plain numbers: 220, the list's right
// edge, for the count, and 528, the description's right edge, for purse, cost and points. Change
// them together. The object is static, so the returned reference stays valid.
const CSelectSkillWindowBase::SLayout& CSelectSkillLearnWindow::Layout() const
{
    static constexpr SLayout kLayout{
        548, 338, {16, 40, 220, 268}, CRySkillListBox::MODE_PRICE, {264, 40, 528, 104}, 236, 276, 204, 256, 9051};
    return kLayout;
}

// The count takes the kShort colour once no further skill fits, as at 30/30. Count and purse show
// the state at opening, since this runs only from OnCreate.
void CSelectSkillLearnWindow::DrawFixedRows(CRyDrawLink& list)
{
    const CString count = Printf("%2d/%2d", m_nHeld, m_nMaximum);
    const CString caption = FormatGameMessage(9059);
    const SCaptionValueRow countRow{
        caption.GetString(), count.GetString(), 0, 0, kWhite, m_nHeld >= m_nMaximum ? kShort : kWhite};
    AddCaptionValueRowRight(list, countRow, 220, 292, 3);
    // The 6 is the number HelpText answers with the purse's help; 1 to 5 are used by the
    // requirement rows.
    const SIconGoldRow purse{DWORD(Purse()), kCoin, ID_HELP, 6, kWhite};
    AddIconGoldRowRight(list, purse, 528, 292, 3);
}

// The single rule for learning, behind both the OK button and the double click. A purse equal to
// the price is enough, while the held count must be below the maximum: 29 of 30 passes, 30 of 30
// does not.
BOOL CSelectSkillLearnWindow::CanLearn() const
{
    const CSkillData* skill = SelectedSkill();
    return skill && skill->m_dwLearnable && Purse() >= skill->m_llPrice && m_nHeld < m_nMaximum;
}

void CSelectSkillLearnWindow::DrawDetails()
{
    CRyDrawLink* list = BeginDetails();
    const CSkillData* skill = SelectedSkill();
    if (list && skill) {
        // The gold row takes an int, so the 64-bit price is clamped before the cast. This value
        // serves the row and its colour; CanLearn compares the full price.
        const LONGLONG cost = ClampInt64To999999999(skill->m_llPrice);
        const CString costCaption = FormatGameMessage(503);
        const SGoldRow costRow{int(cost),  costCaption.GetString(),
                               ID_DETAILS, 0,
                               kWhite,     LONGLONG(DWORD(Purse())) < cost ? kShort : kWhite};
        AddGoldRowRight(*list, costRow, 528, 272, 3);

        const LONG points = LONG(skill->m_dwValueE);
        // Three cases: 12 gives caption 606 with " 12", 0 gives text 9057 without a number, and a
        // negative value leaves the row empty.
        const CString pointCaption = points > 0    ? CString(FormatGameMessage(606))
                                     : points == 0 ? CString(FormatGameMessage(9057))
                                                   : CString();
        const CString pointValue = points > 0 ? Printf("%3d", points) : CString();
        const SCaptionValueRow pointRow{
            pointCaption.GetString(), points > 0 ? pointValue.GetString() : nullptr, ID_DETAILS, 0, kWhite, kWhite};
        AddCaptionValueRowRight(*list, pointRow, 528, 128, 2);

        // The space below the points holds one of three things. A skill with m_dwValueA above 0,
        // the field the forget window prints as the rank, gets a message; a marked skill gets its
        // mark and text; only the others list their requirements.
        if (skill->m_dwValueA > 0) {
            Tag(list->AddMessageText(9052, 264, 168, 3, kWhite, -1), ID_DETAILS);
        } else if (skill->m_dwMark1 || skill->m_dwMark2) {
            // When both marks are set, the first one wins.
            const int m = skill->m_dwMark1 ? 0 : 1;
            Tag(list->AddSprite(kMark[m], 264, 168, 3, kWhite), ID_DETAILS);
            Tag(list->AddMessageText(kMarkText[m], 284, 168, 3, kWhite, -1), ID_DETAILS);
        } else {
            // Columns are 68 wide and 76 apart: 264 to 332, 340 to 408, 416 to 484. Each carries k
            // + 1 as its help number. A requirement of 0 never takes the short colour, because no
            // unsigned value is below it.
            for (int k = 0; k < 3; ++k) {
                const CString value = RequirementText(LONG(skill->m_dwValues[k]));
                const SIconCaptionRow row{kRequirementIcon[k],
                                          value.GetString(),
                                          ID_STATUS,
                                          DWORD(k + 1),
                                          PlayerValue(k) < skill->m_dwValues[k] ? kShort : kWhite,
                                          0};
                const RECT rect{264 + 76 * k, 168, 332 + 76 * k, 188};
                AddIconCaptionRowInRect(*list, row, rect, 3);
            }
            // An id of 0 is an empty slot. Its column stays free, so the second skill is drawn at
            // 324 even when the first is missing. Whether it is met comes ready in dwMet and is
            // not worked out here; help numbers are 4 and 5.
            for (int k = 0; k < 2; ++k) {
                const CSkillData::SRequirement& pre = skill->m_requirement[k];
                if (pre.wId == 0) continue;
                const CString rank = Printf("%2d", pre.byRequired);
                const SStillCaptionRow row{
                    0, 0, pre.wId, rank.GetString(), ID_STATUS, DWORD(4 + k), pre.dwMet ? kWhite : kShort, 0};
                AddStillCaptionRow(*list, row, 264 + 60 * k, 192, 3);
            }
        }
    }
    EnableOk(CanLearn());
}

// The numbers are those DrawDetails and DrawFixedRows attach to their rows: 1 to 3 become texts
// 9009 to 9011, and 4 and 5 lead back to requirement slots 0 and 1. An unknown number gives an
// empty string.
CString CSelectSkillLearnWindow::HelpText(DWORD user) const
{
    switch (user) {
    case 1:
    case 2:
    case 3: return CString(FormatGameMessage(9008 + user));
    case 4:
    case 5: {
        const CSkillData* skill = SelectedSkill();
        if (!skill || !m_pCore) return CString();
        return m_pCore->GetSkillName(LONG(skill->m_requirement[user - 4].wId));
    }
    case 6: return CString(FormatGameMessage(424));
    default: return CString();
    }
}

// A double click does not pass through the OK button, so the disabled button cannot stop it and
// CanLearn is asked here as well. It also guarantees a selection, which is why SelectedSkill can
// be dereferenced without a test.
void CSelectSkillLearnWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_LIST:
        if (code == CListBaseChild::CODE_DOUBLE_CLICK) {
            if (CanLearn()) Submit(*SelectedSkill());
        } else if (code == CListBaseChild::CODE_SELECT) {
            DrawDetails();
        }
        return;
    case ID_OK:
        if (code == 0 && CanLearn()) Submit(*SelectedSkill());
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// ---- Forget ----------------------------------------------------------------------------------------

CSelectSkillForgetWindow::~CSelectSkillForgetWindow() { EndFromDestructor(); }

// As in the learn window, the right edges 212 and 520 are repeated as plain numbers where the rows
// are drawn.
const CSelectSkillWindowBase::SLayout& CSelectSkillForgetWindow::Layout() const
{
    static constexpr SLayout kLayout{
        540, 272, {16, 40, 212, 204}, CRySkillListBox::MODE_SKILL, {256, 40, 520, 104}, 228, 210, 192, 248, 851};
    return kLayout;
}

void CSelectSkillForgetWindow::DrawFixedRows(CRyDrawLink& list)
{
    CParamDigit held(m_nHeld);
    CParamDigit maximum(m_nMaximum);
    const CString count = FormatGameMessage(9058, &held, &maximum);
    const SIconCaptionRow row{DWORD(-1), count.GetString(), 0, 0, kWhite, 0};
    AddIconCaptionRowRight(list, row, 212, 226, 3);
}

// Here m_dwLearnable tells whether the skill may be forgotten. Price, purse and the number of held
// skills play no part.
BOOL CSelectSkillForgetWindow::CanForget() const
{
    const CSkillData* skill = SelectedSkill();
    return skill && skill->m_dwLearnable;
}

void CSelectSkillForgetWindow::DrawDetails()
{
    CRyDrawLink* list = BeginDetails();
    const CSkillData* skill = SelectedSkill();
    if (list && skill) {
        const LONG points = LONG(skill->m_dwValueE);
        CParamDigit pointParam(points);
        // Unlike in the learn window, a negative value is treated like 0 and shows text 9057.
        const CString pointText =
            points < 1 ? CString(FormatGameMessage(9057)) : CString(FormatGameMessage(607, &pointParam));
        const SIconCaptionRow pointRow{DWORD(-1), pointText.GetString(), ID_DETAILS, 0, kWhite, 0};
        AddIconCaptionRowRight(*list, pointRow, 520, 128, 2);

        if (skill->m_dwLearnable) {
            CParamDigit rank(LONG(skill->m_dwValueA));
            CParamDigit bonus(LONG(skill->m_byB));
            // The bonus decides both the text and the help number: rank 5 with bonus 2 uses
            // message 9038 and help 1, rank 5 without a bonus shows " 5" and help 0.
            const BOOL hasBonus = skill->m_byB > 0;
            const CString rankText =
                hasBonus ? CString(FormatGameMessage(9038, &rank, &bonus)) : Printf("%2d", int(skill->m_dwValueA));
            const SIconCaptionRow rankRow{kRankIcon, rankText.GetString(), ID_STATUS, DWORD(hasBonus ? 1 : 0), kWhite,
                                          0};
            AddIconCaptionRow(*list, rankRow, 256, 168, 3);
            CParamDigit experience(LONG(skill->m_dwValueC));
            CParamDigit needed(LONG(skill->m_dwValueD));
            // Experience is shown only while the rank is below m_dwValueF: with a limit of 10,
            // rank 9 shows its two experience numbers and rank 10 gets text 9056 instead.
            const CString expText = skill->m_dwValueA < skill->m_dwValueF
                                        ? CString(FormatGameMessage(9055, &experience, &needed))
                                        : CString(FormatGameMessage(9056));
            const SIconCaptionRow expRow{DWORD(-1), expText.GetString(), ID_DETAILS, 0, kWhite, 0};
            // Starts 8 past the rank row's end, whose width depends on its text, so rankRow must
            // be filled in first. A width of 40 puts it at x 304.
            AddIconCaptionRow(*list, expRow, 264 + GetIconCaptionWidth(rankRow), 168, 3);
        } else {
            Tag(list->AddMessageText(9053, 256, 168, 3, kWhite, -1), ID_DETAILS);
        }
    }
    EnableOk(CanForget());
}

CString CSelectSkillForgetWindow::HelpText(DWORD user) const
{
    if (user == 0) return CString(FormatGameMessage(9036));
    if (user == 1) {
        const CSkillData* skill = SelectedSkill();
        CParamDigit bonus(skill ? LONG(skill->m_byB) : 0);
        return CString(FormatGameMessage(9037, &bonus));
    }
    return CString();
}

// An earlier question is closed first, so repeated double clicks never leave two open. Nothing is
// sent from here; the answer returns through OnCommand as ID_QUESTION.
void CSelectSkillForgetWindow::AskConfirm()
{
    CloseConfirm();
    const CSkillData* skill = SelectedSkill();
    if (!skill) return;
    CParamString name(skill->m_strName.GetString());
    m_question.AskOver(ID_QUESTION, this, FormatGameMessage(3506, &name));
}

void CSelectSkillForgetWindow::CloseConfirm() { m_question.CloseOver(this); }

void CSelectSkillForgetWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_LIST:
        if (code == CListBaseChild::CODE_DOUBLE_CLICK) {
            if (CanForget()) AskConfirm();
        } else if (code == CListBaseChild::CODE_SELECT) {
            DrawDetails();
        }
        return;
    case ID_OK:
        if (code == 0 && CanForget()) AskConfirm();
        return;
    // Code 0 confirms and 1 declines. The question is closed before Submit because it is a member
    // of the window that Submit destroys. The skill is read from the list again at this point, and
    // with no selection nothing is sent and the window stays open.
    case ID_QUESTION:
        if (code == 0) {
            CloseConfirm();
            if (const CSkillData* skill = SelectedSkill()) Submit(*skill);
        } else if (code == 1) {
            CloseConfirm();
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
