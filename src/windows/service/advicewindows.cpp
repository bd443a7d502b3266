/*
 * Runs two choice windows, one over towns and one over nations, on a common base that turns list
 * and button messages into a question and then into one submitted key. OnCreate copies the records
 * into row structs, fills the list and selects row 0; a selection message then moves m_nSelected,
 * and for towns also redraws the header and the influence rows. Yes to the question submits the
 * current choice's key, while closing submits -1. Both constructors make sure the last record has
 * key 0, and CurrentChoice falls back on that record for an index out of range.
 */
#include "windows/service/advicewindows.h"

#include <algorithm>

#include "data/datarecords.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/sprite.h"
#include "draw2d/uitables.h"
#include "game/commands/commandsubmissions.h"
#include "settings/options.h"
#include "ui/itemparts.h"

// The second name has to be the direct base class, because the MFC run-time type check walks this
// chain from class to base.
IMPLEMENT_DYNAMIC(CListInfluenceChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CListAdviceChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CAdviceChoiceWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CSelectAdviceWindow, CAdviceChoiceWindow)
IMPLEMENT_DYNAMIC(CListAdviceUnionChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CSelectAdviceUnionWindow, CAdviceChoiceWindow)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kStyle = 0x10;
// Style of the two choice lists; the influence list is created with its own STYLE instead.
constexpr DWORD kSelectableList = 0x10060;
constexpr DWORD kFrameGraphic = 386;
constexpr DWORD kGoldMark = 340;
// Still picture for no town and no nation, and also for a town without a table record.
constexpr int kNoChoiceStill = 900;

int TextWidth(const WCHAR* text) { return MeasureTextWidth(text); }

// The icon index of a town in the town table; -1 for a town it lacks.
int TownIcon(const CGameCore* core, DWORD town)
{
    // A null core and an unknown town both end as -1, which BuildParts tests with icon >= 0.
    const CDataTown* record = core ? core->m_tables.m_towns.Find(town) : nullptr;
    return record ? int(record->m_values[0]) : -1;
}

// Without a core the name is empty, so callers can draw and measure the result without a check.
CString TownName(const CGameCore* core, DWORD town) { return core ? core->GetTownName(LONG(town)) : CString(); }
CString NationName(const CGameCore* core, DWORD nation) { return core ? core->GetNationName(LONG(nation)) : CString(); }

// A header frame (graphic 386) behind a line of the given rectangle.
void AddHeaderFrame(CRyDrawLink& list, int x, int y, int width, int height)
{
    // The frame goes in at 1 while header texts and flags use 2, so it stays behind them even when
    // it is added after them, as for the state 2 line in ShowTown.
    if (CSprite* frame = list.AddSprite(kFrameGraphic, x, y, 1, kWhite)) {
        frame->SetSize(width, height);
        // The ID_HEADER mark is what ShowTown removes by; a header part without it would stay on
        // screen when the next town is drawn.
        frame->SetId(CSelectAdviceWindow::ID_HEADER);
    }
}

CImageFont* HeaderText(CRyDrawLink& list, const WCHAR* text, int x, int y)
{
    CImageFont* font = list.AddText(text, x, y, 2, kWhite, -1);
    if (font) font->SetId(CSelectAdviceWindow::ID_HEADER);
    return font;
}

void HeaderFlag(CRyDrawLink& list, DWORD nation, int x, int y)
{
    if (CSprite* flag = list.AddSprite(DWORD(GetRankGraphicId(int(nation))), x, y, 2, kWhite))
        flag->SetId(CSelectAdviceWindow::ID_HEADER);
}

// Lets ShowTown place text after a flag, whose width depends on its graphic.
int FlagWidth(DWORD nation) { return int(GetGraphicSize(DWORD(GetRankGraphicId(int(nation)))).cx); }

// A text on a frame two pixels larger on every side.
void FramedText(CRyDrawLink& list, const WCHAR* text, int x, int y)
{
    // For a text 60 wide at (306, 38) the frame starts at (304, 36) and is 64 wide; the height of
    // 20 leaves two pixels above and below a 16 pixel line.
    AddHeaderFrame(list, x - 2, y - 2, TextWidth(text) + 4, 20);
    HeaderText(list, text, x, y);
}

}  // namespace

// ---- Influence list ------------------------------------------------------------------------------

CListInfluenceItem::CListInfluenceItem(const CInfluence* influence) : m_pInfluence(influence)
{
    // Flag, value, amount and gold mark. The value and the amount are anchored at their
    // bottom-right corner, so 112 and 226 are right edges and 16 is the bottom of the row.
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {112, 16, 0}, {226, 16, 0}, {228, 0, 0}};
    SetPrims(kParts, 4);
}

// A nonzero answer from Place ends the call with nothing rebuilt. Otherwise the old parts are
// cleared first and each new one is stored in its slot, in the order of kParts.
void CListInfluenceItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    // The item holds only a pointer into the list's m_influences, so that vector must not change
    // while the item can still be drawn.
    const CInfluence& entry = *m_pInfluence;
    POINT at[4];
    for (int i = 0; i < 4; ++i) GetPrimPos(&at[i], i);
    GetPrim(0).primitive = list->AddSpriteAt(DWORD(GetRankGraphicId(int(entry.m_dwValue1))), at[0], 12, kWhite);
    const CParamDigit value(LONG(entry.m_dwValue2));
    // The unknown mark is tested before the number is used: 0xFFFFFFFF would otherwise be printed
    // as -1, since value holds it as a LONG.
    const WCHAR* valueText =
        entry.m_dwValue2 == CListInfluenceChild::kUnknown ? FormatGameMessage(18) : FormatGameMessage(792, &value);
    GetPrim(1).primitive = list->AddTextBottomRightAt(valueText, at[1], 12, kWhite, -1);
    // An unknown amount puts text 15 at the same right edge as the gold figure; the gold mark
    // after it is drawn in both cases.
    if (entry.m_dwAmount == CListInfluenceChild::kUnknown)
        GetPrim(2).primitive = list->AddTextBottomRightAt(FormatGameMessage(15), at[2], 12, kWhite, -1);
    else
        GetPrim(2).primitive = list->AddGold8RightAt(int(entry.m_dwAmount), at[2], 12, kWhite);
    GetPrim(3).primitive = list->AddSpriteAt(kGoldMark, at[3], 12, kWhite);
}

// EndFromDestructor is called in the most derived destructor, where this class's members still
// exist and virtual calls still reach its overrides.
CListInfluenceChild::~CListInfluenceChild() { EndFromDestructor(); }

void CListInfluenceChild::Fill(const CInfluenceArray& influences)
{
    RefillItems(*this, ERefillSelection::Keep, [&] {
        m_influences.clear();
        // The vector is filled completely before the first item is made. Adding items in this same
        // loop would leave earlier ones with dangling pointers as soon as push_back moved the
        // storage.
        for (INT_PTR i = 0; i < influences.GetSize(); ++i) m_influences.push_back(influences.GetAt(i));
        for (const CInfluence& entry : m_influences) AddItem(new CListInfluenceItem(&entry), 248);
    });
}

CInfluenceArray TownInfluences(const CAdviceTown& town)
{
    CInfluenceArray out;
    // The casts keep the bit pattern, so a -1 in the table becomes 0xFFFFFFFF, which is the
    // kUnknown that the influence row tests for.
    for (const CAdviceTown::SEntry& e : town.m_table) {
        CInfluence influence;
        influence.m_dwValue1 = DWORD(e.nIndex);
        influence.m_dwValue2 = DWORD(e.nValue);
        influence.m_dwAmount = DWORD(e.nAmount);
        out.Add(influence);
    }
    return out;
}

// ---- Town advice ---------------------------------------------------------------------------------

CListAdviceItem::CListAdviceItem(const CGameCore* core, const CAdviceInfo& info) : m_pCore(core), m_info(info)
{
    // Picture, name and value. The value is anchored at its bottom-right corner, (212, 42), inside
    // the 48 pixel row.
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {52, 6, 0}, {212, 42, 0}};
    SetPrims(kParts, 3);
}

void CListAdviceItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    POINT at[3];
    for (int i = 0; i < 3; ++i) GetPrimPos(&at[i], i);
    // canAdvise is the flag of the whole record, copied into each row by OnCreate, so the rows are
    // either all white or all grey.
    const D3DCOLOR colour = m_info.canAdvise ? kWhite : CSelectAdviceWindow::kGrey;
    if (m_info.townId == 0) {
        GetPrim(0).primitive = list->AddStillAt(2, 99, kNoChoiceStill, at[0], 10, colour);
        GetPrim(1).primitive = list->AddTextAt(FormatGameMessage(905), at[1], 12, colour, -1);
    } else {
        // A town the table lacks shows the no-choice picture and no name.
        const int icon = TownIcon(m_pCore, m_info.townId);
        // Pictures of towns start at 1200: icon 5 gives still 1205, and icon -1 gives 900.
        GetPrim(0).primitive =
            list->AddStillAt(2, 99, icon >= 0 ? DWORD(1200 + icon) : DWORD(kNoChoiceStill), at[0], 10, colour);
        GetPrim(1).primitive = list->AddTextAt(TownName(m_pCore, m_info.townId).GetString(), at[1], 12, colour, -1);
    }
    const CParamDigit value(LONG(m_info.value));
    GetPrim(2).primitive = list->AddTextBottomRightAt(FormatGameMessage(3912, &value), at[2], 12, colour, -1);
}

CListAdviceChild::~CListAdviceChild() { EndFromDestructor(); }

// ---- The choice window ---------------------------------------------------------------------------

void CAdviceChoiceWindow::AskChoice()
{
    // The name is kept in a local so that its buffer outlives param, which is built on the bare
    // pointer.
    const CString name = ChoiceName();
    const CParamString param(name.GetString());
    m_question.AskOver(ID_QUESTION, this, FormatGameMessage(3908, &param));
}

void CAdviceChoiceWindow::CloseQuestion() { m_question.CloseOver(this); }

// Closing counts as an answer: -1 goes to the derived window's SubmitChoice, and the window is not
// destroyed here itself.
int CAdviceChoiceWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    SubmitChoice(-1);
    return 1;
}

// Turns the children's messages into the steps select, ask and submit. Handled ids return without
// reaching the base class; the others, ID_CANCEL among them, are passed on.
void CAdviceChoiceWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_OK:
        // CanChoose is not asked here, because both OnCreate methods disable the OK button when
        // the record's flag is 0.
        if (code == 0) AskChoice();
        return;
    case ID_LIST:
        if (code == CListBaseChild::CODE_DOUBLE_CLICK || code == CListBaseChild::CODE_ENTER) {
            // The list stays usable when OK is disabled, so a double click or Enter needs its own
            // check; it is refused with a sound and leaves m_nSelected as it was.
            if (!CanChoose()) {
                PlaySoundEffect(1539, 0);
                return;
            }
            // The selection is read again before asking, so that the question names the row that
            // was just activated.
            m_nSelected = ListSelection();
            OnChoiceChanged();
            AskChoice();
        } else if (code == CListBaseChild::CODE_SELECT) {
            m_nSelected = ListSelection();
            OnChoiceChanged();
        }
        return;
    case ID_QUESTION:
        // 0 is yes and 1 is no. ChoiceKey is evaluated before the submission starts, and the case
        // returns straight after it without reading a member.
        if (code == 0) {
            // Ending the command closes (and may delete) this window.
            SubmitChoice(ChoiceKey());
        } else if (code == 1) {
            CloseQuestion();
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

CSelectAdviceWindow::CSelectAdviceWindow(const CGameCore* core, const CAdviceTownArray& towns)
    : m_pCore(core), m_towns(towns)
{
    // The no-town choice is always last; a record without it gets one.
    if (m_towns.GetSize() == 0 || m_towns.GetAt(m_towns.GetSize() - 1).m_dwTown != 0) m_towns.Add(CAdviceTown());
}

CSelectAdviceWindow::~CSelectAdviceWindow() { EndFromDestructor(); }

BOOL CSelectAdviceWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(604, 374), MODE_TOP, kStyle, WINDOW_ID, parent);
}

const CAdviceTown& CSelectAdviceWindow::CurrentChoice() const
{
    // The constructor guarantees at least one record, so count - 1 is valid. With 4 records, an
    // index of -1 or 4 gives record 3, the no-town choice. The reference points into m_towns and
    // holds only while that array is unchanged.
    const INT_PTR count = m_towns.GetSize();
    return m_nSelected >= 0 && m_nSelected < count ? m_towns.GetAt(m_nSelected) : m_towns.GetAt(count - 1);
}

CString CSelectAdviceWindow::ChoiceName() const
{
    const CAdviceTown& choice = CurrentChoice();
    return choice.m_dwTown == 0 ? CString(FormatGameMessage(905)) : TownName(m_pCore, choice.m_dwTown);
}

// Builds the window in dependent steps: the fixed labels, the rows, the two child lists, and then
// the header, which needs both the selection and the influence list.
void CSelectAdviceWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    // These labels are not marked with ID_HEADER, so they survive the redraw in ShowTown.
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddVerticalLine(276, 16, 4, 328, 2, kWhite);
        list->AddLabelBoxXYWH(16, 16, 244, 20, 1, 756, 16, 0, kBlack);
        list->AddLabelBoxXYWH(344, 96, 80, 20, 2, 791, 16, 0, kBlack);
        list->AddLabelBoxXYWH(432, 96, 128, 20, 2, 803, 16, 0, kBlack);
    }
    m_nSelected = 0;
    m_rows.clear();
    // Rows are added in the order of m_towns, which makes a list index directly usable as an index
    // into m_towns in CurrentChoice.
    for (INT_PTR i = 0; i < m_towns.GetSize(); ++i)
        m_rows.push_back({m_towns.GetAt(i).m_dwTown, m_towns.GetAt(i).m_dwValue[0], m_towns.m_dwFlag});
    // The HasParentOrChild test keeps the child from being created and filled a second time.
    if (!m_list.HasParentOrChild() && m_list.Create(RECT{16, 40, 260, 328}, kSelectableList, ID_LIST, this)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        for (const CAdviceInfo& row : m_rows) m_list.AddItem(new CListAdviceItem(m_pCore, row), 212);
        m_list.SetCurSel(0);
    }
    if (!m_influences.HasParentOrChild() &&
        m_influences.Create(RECT{304, 120, 584, 272}, CListInfluenceChild::STYLE, CListInfluenceChild::ID, this))
        m_influences.ShowWindow(SHOW_NOACTIVATE);
    // Has to follow the creation of m_influences, because ShowTown ends by filling that list.
    ShowTown();
    // With the flag at 0 the player can still browse the towns and see their details; only OK is
    // off, and message 3910 is shown.
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(m_towns.m_dwFlag ? 1 : 0);
    if (!m_towns.m_dwFlag)
        if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->AddMessageText(3910, 304, 280, 2, kWhite, -1);
    m_list.SetFocus();
}

// Redraws everything that depends on the chosen town. The old header parts are removed first, or
// each selection would be drawn over the last one.
void CSelectAdviceWindow::ShowTown()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(ID_HEADER, TRUE);
    const CAdviceTown& choice = CurrentChoice();
    const DWORD nation = choice.m_dwValue[2];
    const DWORD state = choice.m_dwValue[3];
    // The no-town record has no nation or number to show, so it gets three fixed texts; its
    // influence rows are still filled below.
    if (choice.m_dwTown == 0) {
        HeaderText(*list, FormatGameMessage(905), 296, 16);
        FramedText(*list, FormatGameMessage(903), 306, 38);
        FramedText(*list, FormatGameMessage(808), 306, 62);
    } else {
        const CString name = TownName(m_pCore, choice.m_dwTown);
        // In state 2 the nation is not put beside the town's name. It follows text 743 on the
        // second line, and nation 0 is replaced by text 745.
        if (state == 2) {
            HeaderText(*list, name.GetString(), 296, 16);
            const WCHAR* line = FormatGameMessage(743);
            HeaderText(*list, line, 306, 38);
            // end runs along the line as its parts are placed. With a text 80, a flag 24 and a
            // name 50 wide it goes 394, 420, 470, and the frame becomes 470 + 2 - 304 = 168 wide.
            int end = 306 + TextWidth(line) + 8;
            if (nation != 0) {
                HeaderFlag(*list, nation, end, 38);
                end += FlagWidth(nation) + 2;
                const CString nationName = NationName(m_pCore, nation);
                HeaderText(*list, nationName.GetString(), end, 38);
                end += TextWidth(nationName.GetString());
            } else {
                const WCHAR* none = FormatGameMessage(745);
                HeaderText(*list, none, end, 38);
                end += TextWidth(none);
            }
            AddHeaderFrame(*list, 304, 36, end + 2 - 304, 20);
        } else {
            HeaderFlag(*list, nation, 296, 16);
            HeaderText(*list, name.GetString(), 296 + FlagWidth(nation) + 2, 16);
            const CString nationName = NationName(m_pCore, nation);
            const CParamString param(nationName.GetString());
            // State 0 takes text 747 and every state other than 0 and 2 takes 748, both with the
            // nation's name filled in.
            FramedText(*list, FormatGameMessage(state == 0 ? 747 : 748, &param), 306, 38);
        }
        const CParamDigit number(LONG(choice.m_dwValue[1]));
        FramedText(*list, FormatGameMessage(807, &number), 306, 62);
    }
    // Passing a temporary is fine here, because Fill copies the entries before it makes rows that
    // point to them.
    m_influences.Fill(TownInfluences(choice));
}

// Key 0 is a real answer, advice for no town, and so differs from the -1 that Close sends.
void CSelectAdviceWindow::SubmitChoice(int key) { CommandSubmissions().SubmitAdvice(key); }

// ---- Union advice --------------------------------------------------------------------------------

CListAdviceUnionItem::CListAdviceUnionItem(const CGameCore* core, const CAdviceUnionInfo& info)
    : m_pCore(core), m_info(info)
{
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {52, 6, 0}, {212, 42, 0}};
    SetPrims(kParts, 3);
}

void CListAdviceUnionItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    POINT at[3];
    for (int i = 0; i < 3; ++i) GetPrimPos(&at[i], i);
    const D3DCOLOR colour = m_info.canAdvise ? kWhite : CSelectAdviceWindow::kGrey;
    // Nation 0 is the no-nation choice and has its own picture and text 906 instead of a name
    // lookup.
    if (m_info.nation == 0) {
        GetPrim(0).primitive = list->AddStillAt(2, 99, kNoChoiceStill, at[0], 10, colour);
        GetPrim(1).primitive = list->AddTextAt(FormatGameMessage(906), at[1], 12, colour, -1);
    } else {
        // Pictures of nations start at 1300, so nation 3 gives still 1303; unlike for towns, no
        // table is asked.
        GetPrim(0).primitive = list->AddStillAt(2, 99, 1300 + m_info.nation, at[0], 10, colour);
        GetPrim(1).primitive = list->AddTextAt(NationName(m_pCore, m_info.nation).GetString(), at[1], 12, colour, -1);
    }
    const CParamDigit value(LONG(m_info.value));
    GetPrim(2).primitive = list->AddTextBottomRightAt(FormatGameMessage(3912, &value), at[2], 12, colour, -1);
}

CListAdviceUnionChild::~CListAdviceUnionChild() { EndFromDestructor(); }

CSelectAdviceUnionWindow::CSelectAdviceUnionWindow(const CGameCore* core, const CAdviceUnionNationArray& nations)
    : m_pCore(core), m_nations(nations)
{
    // The size is tested first, so GetAt is not called with -1 on an empty array. Nations 2 and 5
    // become 2, 5, 0, and an empty record becomes just 0.
    if (m_nations.GetSize() == 0 || m_nations.GetAt(m_nations.GetSize() - 1).m_dwNation != 0)
        m_nations.Add(CAdviceUnionNation{});
}

CSelectAdviceUnionWindow::~CSelectAdviceUnionWindow() { EndFromDestructor(); }

BOOL CSelectAdviceUnionWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(280, 342), MODE_TOP, kStyle, WINDOW_ID, parent);
}

const CAdviceUnionNation& CSelectAdviceUnionWindow::CurrentChoice() const
{
    // Same fallback as for towns: an index out of range gives the last record, nation 0.
    const INT_PTR count = m_nations.GetSize();
    return m_nSelected >= 0 && m_nSelected < count ? m_nations.GetAt(m_nSelected) : m_nations.GetAt(count - 1);
}

CString CSelectAdviceUnionWindow::ChoiceName() const
{
    const CAdviceUnionNation& choice = CurrentChoice();
    return choice.m_dwNation == 0 ? CString(FormatGameMessage(906)) : NationName(m_pCore, choice.m_dwNation);
}

// There is no header or influence list here, so OnChoiceChanged stays the empty base version and a
// selection only moves m_nSelected.
void CSelectAdviceUnionWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddLabelBoxXYWH(16, 16, 244, 20, 1, 751, 16, 0, kBlack);
        if (!m_nations.m_dwFlag) list->AddMessageText(3910, 16, 280, 2, kWhite, -1);
    }
    m_nSelected = 0;
    m_rows.clear();
    // Keeps the order of m_nations, so the list index also selects the record, and gives each row
    // the shared flag that decides its colour.
    for (INT_PTR i = 0; i < m_nations.GetSize(); ++i)
        m_rows.push_back({m_nations.GetAt(i).m_dwNation, m_nations.GetAt(i).m_dwValue, m_nations.m_dwFlag});
    if (!m_list.HasParentOrChild() && m_list.Create(RECT{16, 40, 260, 272}, kSelectableList, ID_LIST, this)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        for (const CAdviceUnionInfo& row : m_rows) m_list.AddItem(new CListAdviceUnionItem(m_pCore, row), 212);
        m_list.SetCurSel(0);
    }
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(m_nations.m_dwFlag ? 1 : 0);
    m_list.SetFocus();
}

void CSelectAdviceUnionWindow::SubmitChoice(int key) { CommandSubmissions().SubmitAdviceUnion(key); }
