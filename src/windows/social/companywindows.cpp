/*
 * Runs the company directory with its detail and comment windows, and the member list with its
 * layoff and leader variants. Opening a list window hooks its signal to the shared list data; the
 * timer then polls that data and rebuilds the rows when the signal reports a change. The selection
 * is kept as row and id, and the buttons are worked out again from it. Detail and comment windows
 * post 1 for accept or 0 for cancel to their owner, which destroys them. A request disables its
 * window until an answer with the same serial arrives.
 */
#include "windows/social/companywindows.h"

#include <algorithm>
#include <any>
#include <cstring>

#include "common/utf8.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/wordcheck.h"
#include "draw2d/drawmanagers.h"
#include "draw2d/fontmanager.h"
#include "draw2d/rows.h"
#include "draw2d/uitables.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "game/commands/commandtargets.h"
#include "game/model/charainfo.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/texttips.h"
#include "hud/tips/worldtips.h"
#include "net/protocol/notify_company.h"
#include "net/protocol/rysocket.h"
#include "settings/options.h"
#include "ui/itemparts.h"
#include "ui/screenoverlays.h"
#include "ui/titlewindow.h"
#include "ui/windowmanager.h"
#include "windows/common/confirmbox.h"
#include "windows/common/primitivetags.h"
#include "windows/social/tavernhelp.h"
#include "world/field/rymap.h"

IMPLEMENT_DYNAMIC(CListCompany, CListBaseChild)
IMPLEMENT_DYNAMIC(CListCompanyMember, CListBaseChild)
IMPLEMENT_DYNAMIC(CListCompanyApply, CListBaseChild)
IMPLEMENT_DYNAMIC(CApplyCommentWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CCompanyDetailWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CCompanyWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CCompanyMemberWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CCompanyLayoffWindow, CCompanyMemberWindow)
IMPLEMENT_DYNAMIC(CCompanyLeaderWindow, CCompanyMemberWindow)

using tavernhelp::kBlack;

namespace {

using windraw::PartAt;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr DWORD kStyle = 0x10;
constexpr DWORD kChildStyle = 0x10010;
constexpr int kSoundClose = 1537;
constexpr int kCursorWait = 5;
constexpr int kSoundRefused = 1539;

// The still set 6 buttons of the member windows.
void AddSetSixButtons(CCommandBaseWindow& window, const SButtonDef* rows, int count)
{
    window.AddButtonsFromSet(rows, count, 6, 0, 0x100000);
}

// The answer's record as the notice type, null for another.
template <class Notice>
const Notice* RecordOf(const SCommandWindowAnswer& answer)
{
    // Only the first record is looked at. The pointer form of any_cast gives null when the record
    // holds another type, and dynamic_cast gives null when the notice is of another class, so
    // neither case throws. The result points to the answer's own object and must not be kept
    // longer than that lives.
    if (answer.records.empty()) return nullptr;
    const auto* reply = std::any_cast<const CResultNotifyObj*>(&answer.records.front());
    return reply ? dynamic_cast<const Notice*>(*reply) : nullptr;
}

BOOL Is(const SCommandWindowAnswer& answer, const char* operation)
{
    // Compares the characters and not the pointers, since equal literals may have different
    // addresses. The operation must not be null.
    return std::strcmp(answer.operation, operation) == 0;
}

// The controller's target id while it is a character, else 0.
DWORD CharacterTargetId()
{
    const SCommandTarget& target = CommandTargets().GetTarget();
    return target.kind == SCommandTarget::KIND_CHARACTER ? target.id : 0;
}

}  // namespace

// ---- Checked texts ------------------------------------------------------------------------------

BOOL FitsCompanyText(const CString& text, int characters, int bytes, int width, int height)
{
    CStringA utf8;
    // Both lengths are needed because one character can take several bytes. With the limits 20 and
    // 60, twenty characters of three bytes each come to 60 and just fit, while sixteen of four
    // bytes come to 64 and fail. Text that can't be encoded fails whatever its length.
    if (!EncodeUtf8(text.GetString(), utf8, text.GetLength())) return FALSE;
    if (text.GetLength() > characters || utf8.GetLength() > bytes) return FALSE;
    // A width of 0 or less switches the pixel check off, and the height is then ignored too. Empty
    // text has nothing to measure and fits.
    if (width <= 0 || text.IsEmpty()) return TRUE;
    RECT r{0, 0, 0, 0};
    GetFontManager().MeasureText(text.GetString(), &r, 0, -1, -1);
    // The limits are inclusive: text measured at exactly 160 by 16 passes a limit of 160 by 16.
    return r.right - r.left <= width && r.bottom - r.top <= height;
}

DWORD CheckCompanyText(const CString& text, int characters, int bytes, int width, int height)
{
    // The size is checked before the words, so a text that is both too long and listed is reported
    // as 861. The valid result is 0, which lets callers test the return value as a condition.
    if (!FitsCompanyText(text, characters, bytes, width, height)) return 861;
    if (!IsAllowedText(text.GetString())) return 862;
    return 0;
}

void PostToOwner(CDxWindow& window, int code)
{
    // The window's own id goes along, so the owner can tell its children apart in OnCommand.
    // Without a parent nothing is posted.
    if (CDxWindow* owner = window.GetParent()) owner->PostCommand(window.GetId(), code, 0);
}

// ---- List children ------------------------------------------------------------------------------

DWORD GetCompanyRecruitStill(DWORD recruiting)
{
    // Only the values 1 and 0 have a picture. Any other value gives 0, which the directory row
    // takes as a sign to draw none.
    if (recruiting == 1) return 1000;
    if (recruiting == 0) return 1001;
    return 0;
}

DWORD GetStatusGraphic(BOOL online, BYTE flagsB)
{
    // The order decides the picture: somebody offline gets 131270 whatever the flags say, and bit
    // 0x80 wins over bit 0x01. Flags of 0x81 on a person online therefore give 131268.
    if (!online) return 131270;
    if (flagsB & 0x80) return 131268;
    if (flagsB & 0x01) return 131267;
    return 131269;
}

DWORD GetPersonStatusGraphic(const SCompanyPersonElement& person)
{
    // Only an onlineState of exactly 1 counts as online. Any other value, not just 0, is treated
    // as offline.
    return GetStatusGraphic(person.onlineState == 1, person.attributes[1]);
}

D3DCOLOR GetNameColour(DWORD rank, BOOL nameKnown, BOOL statusKnown, BOOL online)
{
    // The rows stand for rank 1, rank 2 and every other rank; the columns for online, offline and
    // not yet known. A rank 2 member known to be offline takes row 1, column 1, which is
    // 0xFF808040.
    static constexpr D3DCOLOR kColours[3][3] = {
        {0xFF80FFFF, 0xFF408080, 0xFF60BFBF},
        {0xFFF2F279, 0xFF808040, 0xFFBFBF60},
        {0xFFFFFFFF, 0xFFA6A6A6, 0xFFD4D4D4},
    };
    const int row = rank == 1 ? 0 : rank == 2 ? 1 : 2;
    int column = 2;
    // The online value counts only when both the name and the status have arrived. Until then the
    // third shade is used, so a row does not look offline merely because its data is late.
    if (statusKnown && nameKnown) column = online ? 0 : 1;
    return kColours[row][column];
}

D3DCOLOR GetPersonNameColour(DWORD rank, const SCompanyPersonElement& person)
{
    return GetNameColour(rank, person.IsInfoLoaded(), person.IsDetailLoaded(), person.onlineState == 1);
}

void SetPersonRowParts(CPartedItem& item)
{
    // The slot numbers are shared with BuildPersonRowParts and the tooltip table: 0 is the name, 1
    // the status, 2 the rank graphic, 3 to 7 the flags, and 8 to 13 three pairs of icon and level.
    // Moving a slot means changing all three places.
    static constexpr SPartDef kParts[] = {{94, 0, 0},  {0, 0, 0},   {68, 0, 0},  {270, 0, 0}, {298, 0, 0},
                                          {326, 0, 0}, {354, 0, 0}, {382, 0, 0}, {422, 0, 0}, {462, 0, 0},
                                          {502, 0, 0}, {542, 0, 0}, {582, 0, 0}, {622, 0, 0}};
    item.SetPrims(kParts, 14);
}

void BuildPersonRowParts(CPartedItem& item, CRyDrawLink* list, const SPersonRow& row)
{
    // The row fills in stages. The name slot is drawn in any case, the status once it is known,
    // and the rest only for a person online. Clearing first keeps slots from an earlier stage from
    // holding old primitives.
    item.ClearPrims();
    // Marks a primitive as having a tooltip and notes its slot number. A null primitive is stored
    // as well, which leaves the slot empty for the tooltip search to skip.
    const auto help = [&](CDrawPrimitive* primitive, int part) {
        if (primitive) {
            primitive->SetId(COMPANY_FLAG_HELP);
            primitive->SetUserValue(DWORD(part));
        }
        item.GetPrim(part).primitive = primitive;
    };
    // Message 831 stands in for the name until it is loaded, so the row is never without text in
    // its name slot.
    CDrawPrimitive* name = row.nameKnown && row.name
                               ? list->AddTextAt(row.name->GetString(), PartAt(item, 0), 12, row.nameColour, -1)
                               : list->AddMessageTextAt(831, PartAt(item, 0), 12, row.nameColour, -1);
    help(name, 0);
    if (!row.statusKnown) return;
    item.GetPrim(1).primitive =
        list->AddSpriteAt(GetStatusGraphic(row.IsOnline(), row.flagsB), PartAt(item, 1), 12, kWhite);
    if (!row.IsOnline()) return;
    help(list->AddSpriteAt(DWORD(GetRankGraphicId(row.nation)), PartAt(item, 2), 12, kWhite), 2);
    // Graphic numbers and slots do not run in step: 274 goes to slot 5 and 277 to slot 4. The
    // tooltip texts are indexed by slot, so a flag that moves needs its text moved too. The shown
    // field holds the masked bit, such as 2 or 8, and may only be tested for nonzero.
    const struct {
        BOOL shown;
        DWORD graphic;
        int part;
    } flags[] = {{row.flagsA & 0x02, 273, 3},
                 {row.flagsA & 0x01, 274, 5},
                 {row.flagsB & 0x02, 277, 4},
                 {row.flagsB & 0x04, 278, 6},
                 {row.flagsB & 0x08, 279, 7}};
    for (const auto& f : flags)
        if (f.shown) help(list->AddSpriteAt(f.graphic, PartAt(item, f.part), 12, kWhite), f.part);
    for (int k = 0; k < 3; ++k) {
        // Each level takes two neighbouring slots, the icon in the even one and the number in the
        // odd one. For k = 1 that is graphic 112 in slot 10 and the number in slot 11.
        help(list->AddSpriteAt(DWORD(111 + k), PartAt(item, 8 + 2 * k), 12, kWhite), 8 + 2 * k);
        const CParamDigit level(row.levels[k]);
        help(list->AddTextAt(FormatGameMessage(608, &level), PartAt(item, 9 + 2 * k), 12, kWhite, -1), 9 + 2 * k);
    }
}

void ShowPersonRowTooltip(CPartedItem& item)
{
    // Indexed by slot. The first three entries are never read because the loop starts at 3, and
    // the icon and number of one level share a text, as slots 8 and 9 share 9009.
    static constexpr DWORD kTexts[14] = {0, 0, 0, 9084, 9090, 9086, 9092, 9091, 9009, 9009, 9010, 9010, 9011, 9011};
    for (int i = 3; i < 14; ++i) {
        const CDrawPrimitive* part = item.GetPrim(i).primitive;
        if (!part || !(part->GetId() & COMPANY_FLAG_HELP)) continue;
        const POINT cursor = tavernhelp::CursorInFrame();
        const RECT r = part->GetScreenRect();
        // The right and bottom edges do not belong to the part, so two parts that touch cannot
        // both claim the cursor. The first hit ends the search.
        if (cursor.x >= r.left && cursor.x < r.right && cursor.y >= r.top && cursor.y < r.bottom) {
            ShowTooltip(r, FormatGameMessage(kTexts[i]));
            return;
        }
    }
}

// The row keeps only the pointer and reads the element again whenever it builds its parts. The
// element must not be null and has to outlive the row.
CListCompanyItem::CListCompanyItem(const CCompanyElement* company) : m_pCompany(company)
{
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {72, 0, 0}, {92, 0, 0}, {360, 16, 1}};
    SetPrims(kParts, 4);
}

void CListCompanyItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    const CCompanyElement& c = *m_pCompany;
    // A company whose info has not arrived stays an empty row. It keeps its place in the list, so
    // row numbers still match the elements.
    if (!c.IsInfoLoaded()) return;
    if (const DWORD still = GetCompanyRecruitStill(c.state))
        GetPrim(0).primitive = list->AddStillAt(5, 0, still, PartAt(*this, 0), 12, kWhite);
    if (c.sortKey != 0 || c.detailValue != 0)
        GetPrim(1).primitive = list->AddSpriteAt(148, PartAt(*this, 1), 12, kWhite);
    GetPrim(2).primitive = list->AddTextAt(c.name.GetString(), PartAt(*this, 2), 12, kWhite, -1);
    // The fixed widths keep the counts in line: 7 of 50 becomes two blanks, 7, a slash, a blank
    // and 50, seven characters in all. Only numbers above 999 make it longer.
    const CString count = tavernhelp::Printf("%3d/%3d", int(c.memberCount), int(c.memberCapacity));
    GetPrim(3).primitive = list->AddTextBottomRightAt(count.GetString(), PartAt(*this, 3), 12, kWhite, -1);
}

CListCompanyPersonItem::CListCompanyPersonItem(const SCompanyPersonElement* person, DWORD rank)
    : m_pPerson(person), m_dwRank(rank)
{
    SetPersonRowParts(*this);
}

void CListCompanyPersonItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    const SCompanyPersonElement& p = *m_pPerson;
    // Copies the record into the neutral row that BuildPersonRowParts draws, so that function need
    // not know the attribute layout: bytes 0 and 1 are the flags, 3 the nation and 5 to 7 the
    // three levels. The name is passed as a pointer and not copied, which is enough because the
    // row is used up within this call.
    SPersonRow row;
    row.name = &p.name;
    row.nameKnown = p.IsInfoLoaded();
    row.statusKnown = p.IsDetailLoaded();
    row.presence = BYTE(p.onlineState == 1 ? 1 : 0);
    row.nation = p.attributes[3];
    row.flagsA = p.attributes[0];
    row.flagsB = p.attributes[1];
    for (int k = 0; k < 3; ++k) row.levels[k] = p.attributes[5 + k];
    row.nameColour = GetPersonNameColour(m_dwRank, p);
    BuildPersonRowParts(*this, list, row);
}

void CListCompanyPersonItem::OnHover() { ShowPersonRowTooltip(*this); }

CSelectListItem* MakeListRow(const CCompanyElement* e) { return new CListCompanyItem(e); }
CSelectListItem* MakeListRow(const CCompanyMemberElement* e) { return new CListCompanyPersonItem(e, e->rank); }
// Applicants are given rank 3, which selects the third row of name colours, the one for people
// without a leading rank.
CSelectListItem* MakeListRow(const CCompanyApplyElement* e) { return new CListCompanyPersonItem(e, 3); }
int ListRowWidth(const CCompanyElement*) { return 372; }
// Members and applicants both reach this overload through their common base, so their rows have
// the same width.
int ListRowWidth(const SCompanyPersonElement*) { return 646; }

template class CListCompanyRows<CCompanyElement>;
template class CListCompanyRows<CCompanyMemberElement>;
template class CListCompanyRows<CCompanyApplyElement>;

CListCompany::~CListCompany() { EndFromDestructor(); }
CListCompanyMember::~CListCompanyMember()
{
    // The tip was opened with the address of m_dwTipOwner as its owner, so it has to be closed
    // while that member still exists.
    if (m_dwTipOwner) GetDetailInfoManager().CloseForOwner(&m_dwTipOwner);
    EndFromDestructor();
}
CListCompanyApply::~CListCompanyApply()
{
    if (m_dwTipOwner) GetDetailInfoManager().CloseForOwner(&m_dwTipOwner);
    EndFromDestructor();
}

// Chooses between three outcomes. A person online with loaded detail gets the full player tip; an
// applicant who is not online but left a text gets that text alone; everything else closes the
// open tip. An online applicant whose detail is still on its way falls into the last case. The
// owner variable holds the person's id, and its address identifies the tip to the manager.
void ShowPersonRowTip(const SCompanyPersonElement* person, BOOL applicant, CSelectListItem* row, DWORD& owner)
{
    RECT screen{};
    const BOOL placed = row && row->GetScreenRect(&screen);
    if (placed && person && person->onlineState == 1 && person->IsDetailLoaded()) {
        SPlayersTipData data;
        data.name = person->name;
        data.nation = person->attributes[3];
        data.jobId = person->attributes[4];
        data.level = BYTE(person->valueA);
        data.placeKey = LONG(person->valueB);
        if (!person->detailText.IsEmpty()) data.comment = person->detailText;
        owner = person->id;
        GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_PLAYERS, screen, data, &owner);
        return;
    }
    if (placed && applicant && person && person->onlineState != 1 && !person->detailText.IsEmpty()) {
        owner = person->id;
        GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_STRING_EX, screen, STextTipData(person->detailText), &owner);
        return;
    }
    // An owner of 0 means that no tip is open. Setting it back to 0 keeps later calls over empty
    // space from closing again.
    if (owner) GetDetailInfoManager().CloseForOwner(&owner);
    owner = 0;
}

void CListCompanyMember::OnHoverItem(CSelectListItem* row)
{
    // The row's user data is its index in the element list. With no row under the cursor a null
    // person is passed, which closes the tip.
    ShowPersonRowTip(row ? ElementAt(int(row->GetUserData())) : nullptr, FALSE, row, m_dwTipOwner);
}

void CListCompanyApply::OnHoverItem(CSelectListItem* row)
{
    ShowPersonRowTip(row ? ElementAt(int(row->GetUserData())) : nullptr, TRUE, row, m_dwTipOwner);
}

void WaitOnCompanyRequest(CCommandBaseWindow& window)
{
    // The list windows call this on their timer ticks, so the timeout is checked and the wait
    // cursor set again on each tick for as long as the request is open. Without a request it does
    // nothing.
    if (!window.IsRequestPending()) return;
    window.CheckRequestTimeout();
    GetCursorManager().SetCursorKind(kCursorWait);
}

int CloseStaffWindow(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    CommandSubmissions().CloseAndRequestCompany();
    return 1;
}

int SyncCompanySelection(int index, int count)
{
    // Brings a row number back into a list that may have shrunk. With 5 rows, 7 becomes 4, -1
    // becomes 0 and 3 stays; with no rows the result is -1, the value for no selection.
    if (count <= 0) return -1;
    if (index < 0) return 0;
    return index < count ? index : count - 1;
}

// ---- Comment ----------------------------------------------------------------------------------

CApplyCommentWindow::~CApplyCommentWindow() { EndFromDestructor(); }

BOOL CApplyCommentWindow::CreateAt(const CString& comment, CDxWindow* parent)
{
    // Stored before the window is created, because OnCreate fills the edit from it.
    m_initial = comment;
    return CDxWindow::Create(CenteredCommandWindowRect(204, 110), MODE_TOP, kChildStyle, WINDOW_ID, parent);
}

void CApplyCommentWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->AddLabelBoxXYWH(16, 16, 168, 20, 1, 740, 16, 0, kBlack);
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (!m_edit.HasParentOrChild() && m_edit.Create(RECT{12, 36, 188, 68}, 0x68, ID_EDIT, this)) {
        m_edit.SetText(m_initial.GetString());
        m_edit.ShowWindow(SHOW_NOACTIVATE);
        m_edit.SetFocus();
    }
}

void CApplyCommentWindow::Validate()
{
    if (!m_edit.HasParentOrChild()) return;
    // The comment may have 20 characters, 60 bytes and one line of 160 by 16 pixels. Twenty wide
    // letters can pass the first two limits and still fail the third, which gives the same message
    // 861.
    const DWORD refused = CheckCompanyText(GetComment(), 20, 60, 160, 16);
    if (!refused) {
        // The window is hidden and not destroyed, because the owner still reads the comment from
        // the edit when it handles code 1. The owner destroys it afterwards.
        PostToOwner(*this, 1);
        ShowWindow(SHOW_HIDE);
        return;
    }
    PlaySoundEffect(kSoundRefused, 0);
    // An error box that is already up is left alone, so repeated presses do not create a second
    // one over it.
    if (m_error.HasParentOrChild()) return;
    if (m_error.Create(ID_ERROR, this, FormatGameMessage(refused), 1)) m_error.ShowWindow(SHOW_ACTIVATE);
    EnableWindow(0);
}

int CApplyCommentWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    PostToOwner(*this, 0);
    ShowWindow(SHOW_HIDE);
    return 1;
}

void CApplyCommentWindow::OnCommand(int id, int code, int value)
{
    // Enter in the edit counts as the OK button, so both ways go through the same check.
    if ((id == ID_OK && code == 0) || (id == ID_EDIT && code == CRyEditBox::CODE_ENTER)) {
        Validate();
        return;
    }
    if (id == ID_ERROR && code == 0) {
        CloseBox(*this, m_error);
        return;
    }
    // Other codes from the edit end here and do not reach the base class.
    if (id == ID_EDIT) return;
    CCommandBaseWindow::OnCommand(id, code, value);
}

// ---- Detail -----------------------------------------------------------------------------------

CCompanyDetailWindow::CCompanyDetailWindow(const SCompanyWindowServices& services, SCompanyWindowState* state)
    : m_services(services), m_pState(state)
{}

CCompanyDetailWindow::~CCompanyDetailWindow() { EndFromDestructor(); }

BOOL CCompanyDetailWindow::CreateAt(DWORD companyId, CDxWindow* parent)
{
    // The window object is used again for one company after another. Clearing the flag makes
    // OnTimer draw the new company instead of taking it for done.
    m_bDrawn = FALSE;
    m_dwCompany = companyId;
    return CDxWindow::Create(CenteredCommandWindowRect(388, 290), MODE_TOP, kChildStyle, WINDOW_ID, parent);
}

const CCompanyElement* CCompanyDetailWindow::Element() const
{
    // Looks the company up by id at each call and keeps no pointer, so a reloaded list cannot
    // leave a stale one behind. The result is null without lists or when the id is not found.
    return m_services.lists ? m_services.lists->companies.FindElement(m_dwCompany) : nullptr;
}

void CCompanyDetailWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{124, ID_APPLY}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    UpdateApplyButton();
}

void CCompanyDetailWindow::OnTimer(DWORD ms)
{
    // Draws once and then leaves the page alone. Until the detail is there, each tick shows the
    // wait sign and asks for the detail unless the request flag is already set. The apply button
    // is worked out again after drawing because CanApply demands loaded detail.
    if (const CCompanyElement* e = Element(); e && !m_bDrawn) {
        ShowNetWait(16, 16);
        if (e->IsDetailLoaded()) {
            DrawDetail();
            m_bDrawn = TRUE;
            UpdateApplyButton();
        } else if (!(e->flags & LIST_DETAIL_REQUESTED)) {
            m_services.lists->companies.RequestDetail(m_dwCompany);
        }
    }
    CCommandBaseWindow::OnTimer(ms);
}

void CCompanyDetailWindow::DrawDetail()
{
    HideNetWait();
    const CCompanyElement* e = Element();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    // An existing description box means the page has been drawn, and going on would add every text
    // a second time.
    if (!e || !list || m_description.HasParentOrChild()) return;
    if (m_description.Create(RECT{24, 140, 368, 244}, 0x68, ID_DESCRIPTION, this)) {
        m_description.SetText(e->detailTextA.GetString());
        m_description.ShowWindow(SHOW_NOACTIVATE);
    }
    static const SLabelBoxEntry kCaption[] = {{16, 116, 741, 0}};
    AddLabelBoxes(*list, kCaption, 1, 0, 2, 16);
    list->AddText(e->name.GetString(), 16, 16, 2, kWhite, -1);
    // The home row takes up 20 pixels when there is one. Leader and member count stand at 38 and
    // 62 without it, at 58 and 82 with it.
    int y = 38;
    const CRyField* home = e->detailValue && m_services.map ? m_services.map->FindField(int(e->detailValue)) : nullptr;
    if (home) {
        list->AddSprite(home->GetKindClass() == 2 ? 148 : 235, 24, 38, 2, kWhite);
        list->AddText(home->name.GetString(), 44, 38, 2, kWhite, -1);
        y = 58;
    }
    const CParamString leader(e->detailTextB.GetString());
    const CString leaderRow(FormatGameMessage(731, &leader));
    AddCaptionValueRow(*list, SCaptionValueRow{leaderRow.GetString(), nullptr, 0, 0, kWhite, kWhite}, 24, y, 2);
    const CParamDigit members(e->memberCount);
    const CParamDigit capacity(e->memberCapacity);
    const CString countRow(FormatGameMessage(723, &members, &capacity));
    AddCaptionValueRow(*list, SCaptionValueRow{countRow.GetString(), nullptr, 0, 0, kWhite, kWhite}, 24, y + 24, 2);
}

BOOL CCompanyDetailWindow::CanApply()
{
    // State 1 rules out any application, while state 2 rules out only the company named in the
    // state. After that the company itself must have a nonzero state and loaded detail.
    if (!m_dwCompany || !m_pState || m_pState->state == 1) return FALSE;
    if (m_pState->state == 2 && DWORD(m_pState->companyId) == m_dwCompany) return FALSE;
    const CCompanyElement* e = Element();
    return e && e->state != 0 && e->IsDetailLoaded();
}

void CCompanyDetailWindow::UpdateApplyButton()
{
    if (CDxWindow* apply = GetDlgItem(ID_APPLY)) apply->EnableWindow(CanApply() ? 1 : 0);
}

void CCompanyDetailWindow::OpenComment()
{
    // There is only one comment window, so an open one is destroyed before it is created again.
    // The detail window stays disabled until CloseComment enables it.
    CloseComment();
    if (!m_comment.CreateAt(m_pState ? m_pState->comment : CString(), this)) return;
    m_comment.ShowWindow(SHOW_ACTIVATE);
    EnableWindow(0);
}

void CCompanyDetailWindow::CloseComment()
{
    if (!m_comment.HasParentOrChild()) return;
    m_comment.Destroy();
    EnableWindow(1);
    SetActiveWindow();
}

// Returns TRUE only when the question is on screen, and the application then waits for its answer.
// FALSE tells the caller to go on at once, as when the state is 0 or the chosen company is the one
// already in the state.
BOOL CCompanyDetailWindow::AskLeave()
{
    const CCompanyElement* e = Element();
    if (!m_pState || m_pState->state == 0 || !e || e->id == DWORD(m_pState->companyId)) return FALSE;
    const CParamString name(e->name.GetString());
    if (!m_question.AskOver(ID_QUESTION, this, FormatGameMessage(4216, &name))) return FALSE;
    return TRUE;
}

void CCompanyDetailWindow::NotifyApply()
{
    PostToOwner(*this, 1);
    ShowWindow(SHOW_HIDE);
}

int CCompanyDetailWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    PostToOwner(*this, 0);
    ShowWindow(SHOW_HIDE);
    return 1;
}

void CCompanyDetailWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_APPLY:
        if (code == 0 && CanApply()) OpenComment();
        return;
    case ID_QUESTION:
        // The box is closed for either answer, and only code 0, the yes, goes on to the
        // application.
        m_question.CloseOver(this);
        if (code == 0) NotifyApply();
        return;
    case CApplyCommentWindow::WINDOW_ID:
        // The comment has to be saved before CloseComment destroys the edit it is read from. It
        // goes into the directory's own state, where SendApply reads it and where the next opening
        // finds it as the starting text.
        if (code == 1 && m_pState) m_pState->comment = m_comment.GetComment();
        CloseComment();
        if (code == 1 && !AskLeave()) NotifyApply();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// ---- Directory --------------------------------------------------------------------------------

CCompanyWindow::CCompanyWindow(const SCompanyWindowServices& services, const SCompanyWindowState& state)
    : m_services(services), m_state(state), m_detail(services, &m_state)
{}

CCompanyWindow::~CCompanyWindow() { EndFromDestructor(); }

BOOL CCompanyWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(432, 310), MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CCompanyWindow::OnCreate()
{
    m_dwSelected = 0;
    m_nSelected = -1;
    // Companies found to have no shop are remembered only while the directory is open; each
    // opening asks afresh.
    m_noShop.clear();
    if (m_services.lists) {
        m_services.lists->companies.Reset();
        m_services.lists->companies.AddSignal(m_signal);
    }
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{268, ID_DETAIL}, {271, ID_SHOP}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 3);
    UpdateButtons();
}

void CCompanyWindow::OnDestroy()
{
    // The signal is a member of this window, while the list belongs to the services and can
    // outlive it. The list must let go of the signal before the window is gone.
    if (m_services.lists) m_services.lists->companies.RemoveSignal(m_signal);
    if (m_shop) m_shop->DestroyWindow();
    m_shop.reset();
    CCommandBaseWindow::OnDestroy();
}

int CCompanyWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    CommandRun().EndCommand();
    return 1;
}

void CCompanyWindow::OnTimer(DWORD ms)
{
    // While the error box is up, neither the polling nor the base class's timer work goes on, so
    // the failure is not reported again on each tick.
    if (IsErrorShown() || !m_services.lists) return;
    // The result 2 means the list can be shown, and the two negative values are failures with
    // their own messages. Every other result counts as still loading.
    switch (m_services.lists->companies.Poll(ms)) {
    case 2: RebuildList(); break;
    case -2: ShowError(FormatGameMessage(1176)); break;
    case -1: ShowError(FormatGameMessage(1139)); break;
    default: ShowLoading(); break;
    }
    WaitOnCompanyRequest(*this);
    CCommandBaseWindow::OnTimer(ms);
}

void CCompanyWindow::ShowLoading()
{
    ShowNetWait(16, 16);
    if (m_list.HasParentOrChild()) m_list.Destroy();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->RemoveById(COMPANY_CAPTION, TRUE);
}

void CCompanyWindow::RebuildList()
{
    HideNetWait();
    if (!m_list.HasParentOrChild() && m_list.CreateEx(RECT{16, 40, 412, 244}, 0x10060, ID_LIST, this, 4, 2)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        m_list.SetFocus();
    }
    // This method runs on every tick while the data is ready. Without this test the rows and
    // captions would be built anew each time; the list itself is created above regardless.
    if (!m_signal.TakeChanged(1)) return;
    const auto& companies = m_services.lists->companies.GetElements();
    m_list.Rebuild(companies);
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (list) {
        // All captions carry one id so that they can be removed together. Without that, each
        // rebuild would draw new texts over the old ones.
        list->RemoveById(COMPANY_CAPTION, TRUE);
        list->AddLabelBoxXYWH(92, 16, 212, 20, 2, 727, 16, COMPANY_CAPTION, kBlack);
        list->AddLabelBoxXYWH(312, 16, 80, 20, 2, 722, 16, COMPANY_CAPTION, kBlack);
        const CParamDigit count(LONG(companies.size()));
        const CString countRow(FormatGameMessage(729, &count));
        AddCaptionValueRowRight(
            *list, SCaptionValueRow{countRow.GetString(), nullptr, COMPANY_CAPTION, 0, kWhite, kWhite}, 412, 264, 2);
        // The line with the own company appears for states 1 and 2 only, with message 720 for the
        // first and 719 for the second.
        if (m_state.state == 1 || m_state.state == 2) {
            const CParamString name(m_state.companyName.GetString());
            if (CDrawPrimitive* own =
                    list->AddText(FormatGameMessage(m_state.state == 2 ? 719 : 720, &name), 24, 246, 2, kWhite, -1))
                own->SetId(COMPANY_CAPTION);
        }
    }
    SyncSelection();
}

void CCompanyWindow::SyncSelection()
{
    m_dwSelected = m_list.SyncSelection(m_nSelected);
    UpdateButtons();
}

const CCompanyElement* CCompanyWindow::Selected() const
{
    if (!m_dwSelected || !m_services.lists) return nullptr;
    return m_services.lists->companies.FindElement(m_dwSelected);
}

BOOL CCompanyWindow::CanOpenDetail() const
{
    if (!m_services.lists || IsRequestPending()) return FALSE;
    CCompanyData& companies = m_services.lists->companies;
    const auto& all = companies.GetElements();
    // Every company needs its info before any detail may be opened, not just the selected one. An
    // empty list passes this test but is stopped below, since nothing is selected in it.
    if (!companies.IsLoaded() ||
        !std::all_of(all.begin(), all.end(), [](const CCompanyElement& e) { return e.IsInfoLoaded(); }))
        return FALSE;
    const CCompanyElement* e = Selected();
    if (!e || !e->IsInfoLoaded()) return FALSE;
    return !(m_state.state == 2 && e->id == DWORD(m_state.companyId));
}

BOOL CCompanyWindow::CanOpenShop() const
{
    if (!m_services.lists || IsRequestPending() || !m_services.lists->companies.IsLoaded()) return FALSE;
    const auto& all = m_services.lists->companies.GetElements();
    if (!std::all_of(all.begin(), all.end(), [](const CCompanyElement& e) { return e.IsInfoLoaded(); })) return FALSE;
    const CCompanyElement* e = Selected();
    // Two things rule a shop out: a valueE of 0 in the listing, and an earlier answer of
    // kResultNoShop, which put the id into m_noShop.
    if (!e || !e->IsInfoLoaded() || e->valueE == 0) return FALSE;
    return std::find(m_noShop.begin(), m_noShop.end(), e->id) == m_noShop.end();
}

void CCompanyWindow::UpdateButtons()
{
    if (CDxWindow* detail = GetDlgItem(ID_DETAIL)) detail->EnableWindow(CanOpenDetail() ? 1 : 0);
    if (CDxWindow* shop = GetDlgItem(ID_SHOP)) shop->EnableWindow(CanOpenShop() ? 1 : 0);
}

void CCompanyWindow::OpenDetail()
{
    CloseDetail();
    if (!m_detail.CreateAt(m_dwSelected, this)) return;
    m_detail.ShowWindow(SHOW_ACTIVATE);
    EnableWindow(0);
}

void CCompanyWindow::CloseDetail()
{
    if (!m_detail.HasParentOrChild()) return;
    m_detail.Destroy();
    EnableWindow(1);
    SetActiveWindow();
}

void CCompanyWindow::SendApply()
{
    // The detail window goes first because CloseDetail enables the directory again. Done after
    // sending, it would undo the lock that holds the directory until the answer comes.
    CloseDetail();
    const CCompanyElement* e = Selected();
    if (!e || !m_services.socket) return;
    const int serial = m_services.socket->SendCompanyApply(CharacterTargetId(), e->id, m_state.comment.GetString());
    // A serial of -1 means that nothing was sent. No request is begun then and the window stays
    // usable.
    if (serial == -1) return;
    BeginRequest(serial);
    EnableWindow(0);
}

void CCompanyWindow::OnApplyAnswer(const SCommandWindowAnswer& answer)
{
    // An answer to an earlier request, or one that comes after the request has ended, is dropped
    // here.
    if (!IsRequestPending() || answer.serial != GetRequestSerial()) return;
    EndRequest(1);
    if (answer.result != 1) {
        // A refused application is not a success: the window stays with the
        // error box, whose OK ends the command.
        EnableWindow(1);
        ShowError(FormatGameMessage(1139));
        return;
    }
    Close(0);
}

void CCompanyWindow::RequestShop()
{
    const CCompanyElement* e = Selected();
    if (!e) return;
    const int serial = CommandSends().SendCompanyValue(int(e->id));
    if (serial == -1) return;
    BeginRequest(serial);
    EnableWindow(0);
}

void CCompanyWindow::OnShopAnswer(LONG companyId, int result, int serial)
{
    if (result != 1) {
        CloseShopInside();
        // Only this result is remembered and keeps the shop button off for the company. After any
        // other failure the shop can be asked for again.
        if (result == kResultNoShop) m_noShop.push_back(DWORD(companyId));
    }
    // The request has to end before UpdateButtons runs, because CanOpenDetail and CanOpenShop both
    // refuse while one is pending.
    if (IsRequestPending() && serial == GetRequestSerial()) EndRequest(1);
    EnableWindow(1);
    UpdateButtons();
}

void CCompanyWindow::OpenShopInside(const SCommandWindowAnswer& answer)
{
    // Only one shop is hosted at a time, so a former one is taken down before the new one is
    // built.
    if (m_shop) m_shop->DestroyWindow();
    m_shop.reset();
    if (!m_services.factory) return;
    SCommandWindowInit init;
    init.windowClass = "CHongShopBuyWindow";
    init.windowId = ID_SHOP_WINDOW;
    init.titleImage = 87;
    init.titleText = 4210;
    init.commandCode = answer.values.empty() ? 0 : int(answer.values[0]);
    init.target = CommandTargets().GetTarget();
    if (!answer.records.empty()) init.record = answer.records.front();
    // With the directory as owner, the shop's closing command comes to OnCommand under
    // ID_SHOP_WINDOW, where code 1 brings the directory back.
    init.owner = this;
    m_shop = m_services.factory->Create(init);
    if (!m_shop) return;
    m_shop->ShowWindow();
    // The directory is only hidden, so its list and selection are still there when CloseShopInside
    // shows it again and restores its title.
    ShowWindow(SHOW_HIDE);
    ShowTitleWindow(87, 4210, TRUE);
}

void CCompanyWindow::CloseShopInside()
{
    if (m_shop) m_shop->DestroyWindow();
    m_shop.reset();
    SetActiveWindow();
    ShowWindow(SHOW_ACTIVATE);
    ShowTitleWindow(49, 4202, TRUE);
}

BOOL CCompanyWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    if (Is(answer, "DeliverCompany")) {
        OnApplyAnswer(answer);
        return TRUE;
    }
    if (Is(answer, "DeliverCompanyMember")) {
        const auto* shop = RecordOf<CCompanyNotifyObj>(answer);
        OnShopAnswer(shop ? shop->GetValue() : 0, answer.result, answer.serial);
        return TRUE;
    }
    if (Is(answer, "OpenHongShopBuyWindow")) {
        OpenShopInside(answer);
        return TRUE;
    }
    // The shop's own answers go to the hosted shop; without it they are the
    // controller's.
    if (m_shop) return m_shop->OnWindowAnswer(answer);
    return FALSE;
}

void CCompanyWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_LIST:
        if (code == CListBaseChild::CODE_SELECT) {
            m_nSelected = m_list.GetCurSel();
            // A row without an element gives the id 0, and UpdateButtons then turns both buttons
            // off.
            const CCompanyElement* e = m_list.ElementAt(m_nSelected);
            m_dwSelected = e ? e->id : 0;
            UpdateButtons();
        } else if (code == CListBaseChild::CODE_DOUBLE_CLICK || code == CListBaseChild::CODE_ENTER) {
            // Double click and Enter bypass the button, so the condition is tested here as well.
            if (CanOpenDetail()) OpenDetail();
        }
        return;
    case ID_DETAIL:
        if (code == 0 && CanOpenDetail()) OpenDetail();
        return;
    case ID_SHOP:
        if (code == 0 && CanOpenShop()) RequestShop();
        return;
    case CCompanyDetailWindow::WINDOW_ID:
        if (code == 0) CloseDetail();
        // SendApply closes the detail window itself, which is why only the cancel code does so
        // here.
        if (code == 1) SendApply();
        return;
    case ID_SHOP_WINDOW:
        if (code == 1) CloseShopInside();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// ---- Members ------------------------------------------------------------------------------------

CCompanyMemberWindow::CCompanyMemberWindow(const SCompanyWindowServices& services, BOOL fromMenu, int windowId)
    : m_services(services), m_bFromMenu(fromMenu), m_nWindowId(windowId)
{}

CCompanyMemberWindow::~CCompanyMemberWindow() { EndFromDestructor(); }

BOOL CCompanyMemberWindow::Create(CDxWindow* parent)
{
    // The layoff and leader windows open through this same method. They differ only by the id they
    // hand to the constructor.
    return CDxWindow::Create(CenteredCommandWindowRect(706, 362), MODE_TOP, kStyle, m_nWindowId, parent);
}

void CCompanyMemberWindow::OnCreate()
{
    m_dwSelected = 0;
    m_nSelected = -1;
    if (CCompanyMemberData* members = Members()) {
        // Hooked up before Refresh, so that a change raised by the refresh itself is not missed.
        members->AddSignal(m_signal);
        // Loaded names stay; details are fetched again at every opening.
        members->Refresh();
    }
    CCommandBaseWindow::OnCreate();
    // A virtual call: the layoff and leader windows put their own buttons here, and the
    // UpdateButtons call after it relies on those being in place.
    CreateButtons();
    UpdateButtons();
}

void CCompanyMemberWindow::OnDestroy()
{
    if (CCompanyMemberData* members = Members()) members->RemoveSignal(m_signal);
    // The mail windows have this window as their owner, so they are taken down before it goes.
    for (auto& mail : m_mail) {
        if (mail) mail->DestroyWindow();
        mail.reset();
    }
    CCommandBaseWindow::OnDestroy();
}

void CCompanyMemberWindow::CreateButtons()
{
    static const SCommandButtonPair kButtons[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 1);
    static const SButtonDef kRow[] = {
        {2027, ID_TELL, 16, 292, FALSE}, {2006, ID_MAIL, 64, 292, FALSE}, {2030, ID_COMPANY_MAIL, 112, 292, FALSE}};
    AddSetSixButtons(*this, kRow, 3);
}

const CCompanyMemberElement* CCompanyMemberWindow::Selected() const
{
    CCompanyMemberData* members = Members();
    return members && m_dwSelected ? members->FindElement(m_dwSelected) : nullptr;
}

const CCompanyMemberElement* CCompanyMemberWindow::Own() const
{
    // Finds the player's own entry by character id. It comes from the same element list as
    // Selected, so comparing the two pointers tells whether the player has selected himself. It is
    // null while the player is not on the list.
    CCompanyMemberData* members = Members();
    const CCoreCharacter* own = m_services.core ? m_services.core->GetMyCharacter() : nullptr;
    return members && own ? members->FindElement(DWORD(own->GetId())) : nullptr;
}

void CCompanyMemberWindow::EnableControl(int id, BOOL on)
{
    if (CDxWindow* control = GetDlgItem(id)) control->EnableWindow(on ? 1 : 0);
}

void CCompanyMemberWindow::UpdateButtons()
{
    const CCompanyMemberElement* s = Selected();
    const CCompanyMemberElement* own = Own();
    const std::size_t n = Members() ? Members()->GetElements().size() : 0;
    EnableControl(ID_TELL, s && s->IsInfoLoaded() && s->onlineState == 1);
    // The company mail needs rank 1 or 2 and at least one other member, and its button is hidden
    // for everybody else. A rank 3 member in a company of five sees only the ordinary mail button
    // enabled.
    const BOOL officer = n >= 2 && own && (own->rank == 1 || own->rank == 2);
    EnableControl(ID_COMPANY_MAIL, officer);
    if (CDxWindow* mail = GetDlgItem(ID_COMPANY_MAIL)) mail->ShowWindow(officer ? SHOW_NOACTIVATE : SHOW_HIDE);
    EnableControl(ID_MAIL, own && n > 1);
}

void CCompanyMemberWindow::OnTimer(DWORD ms)
{
    CCompanyMemberData* members = Members();
    if (IsErrorShown() || !members) return;
    switch (members->Poll(ms)) {
    // Both 2 and 3 show the list here, while the directory accepts only 2 and treats 3 as loading.
    case 2:
    case 3: RebuildList(); break;
    case -2: ShowError(FormatGameMessage(1176)); break;
    case -1: ShowError(FormatGameMessage(1139)); break;
    default: ShowLoading(); break;
    }
    WaitOnCompanyRequest(*this);
    CCommandBaseWindow::OnTimer(ms);
}

void CCompanyMemberWindow::ShowLoading()
{
    ShowNetWait(16, 16);
    if (m_list.HasParentOrChild()) m_list.Destroy();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->RemoveById(COMPANY_CAPTION, TRUE);
}

void CCompanyMemberWindow::RebuildList()
{
    HideNetWait();
    if (!m_list.HasParentOrChild() && m_list.CreateEx(RECT{16, 40, 686, 284}, 0x10060, ID_LIST, this, 4, 2)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        // The list can be created anew while a mail window or a request has this window disabled.
        // It must not take the focus then.
        if (IsWindowEnabled()) m_list.SetFocus();
    }
    if (m_signal.TakeChanged(1)) Redraw();
}

void CCompanyMemberWindow::Redraw()
{
    CCompanyMemberData* members = Members();
    if (!members) return;
    m_list.Rebuild(members->GetElements());
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(COMPANY_CAPTION, TRUE);
        list->AddLabelBoxXYWH(16, 16, 670, 20, 2, 721, 16, COMPANY_CAPTION, kBlack);
        const CParamDigit count(LONG(members->GetElements().size()));
        const CParamDigit capacity(LONG(members->GetCapacity()));
        const CString row(FormatGameMessage(723, &count, &capacity));
        AddCaptionValueRowRight(*list, SCaptionValueRow{row.GetString(), nullptr, COMPANY_CAPTION, 0, kWhite, kWhite},
                                686, 304, 2);
    }
    // The rebuild may have moved or removed rows, so the selected id is taken from the list again
    // before UpdateButtons looks it up.
    m_dwSelected = m_list.SyncSelection(m_nSelected);
    UpdateButtons();
}

BOOL CCompanyMemberWindow::SelectRow(int value)
{
    (void)value;
    // The row is asked from the list itself, and the passed value is not used.
    m_nSelected = m_list.GetCurSel();
    const CCompanyMemberElement* e = m_list.ElementAt(m_nSelected);
    m_dwSelected = e ? e->id : 0;
    UpdateButtons();
    return TRUE;
}

int CCompanyMemberWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    if (m_bFromMenu)
        CommandRun().CancelCommand();
    else
        CommandRun().EndCommand();
    return 1;
}

void CCompanyMemberWindow::OpenMailWindow(int windowId, const char* windowClass, LONG width)
{
    // One place for each kind of mail: 1 for the company mail, 0 for the ordinary one. A place
    // already taken means the window is open, and nothing more is done.
    auto& mail = m_mail[windowId == ID_COMPANY_MAIL_WINDOW ? 1 : 0];
    if (mail || !m_services.factory) return;
    SCommandWindowInit init;
    init.windowClass = windowClass;
    init.windowId = windowId;
    init.commandCode = CommandRun().GetCommandCode();
    init.owner = this;
    init.values = {width, 374};
    mail = m_services.factory->Create(init);
    if (!mail) return;
    // Disabled only after the mail window exists. If the factory gave nothing, no closing command
    // would come to enable this window again.
    EnableWindow(0);
    mail->ShowWindow();
}

void CCompanyMemberWindow::CloseMailWindow(int windowId)
{
    auto& mail = m_mail[windowId == ID_COMPANY_MAIL_WINDOW ? 1 : 0];
    if (mail) mail->DestroyWindow();
    mail.reset();
    EnableWindow(1);
    SetActiveWindow();
}

BOOL CCompanyMemberWindow::SendMemberRequest(int (CRySocket::*send)(DWORD, DWORD), BOOL needCharacterTarget)
{
    // The member orders share one signature, so a single routine takes the method to call and does
    // the checks and the locking. With needCharacterTarget set, a target that is not a character
    // stops the order; otherwise it goes out with the target id 0. Every FALSE leaves the window
    // unlocked and without a request.
    const CCompanyMemberElement* s = Selected();
    if (!s || !m_services.socket) return FALSE;
    const SCommandTarget& target = CommandTargets().GetTarget();
    if (needCharacterTarget && (target.kind != SCommandTarget::KIND_CHARACTER || !target.id)) return FALSE;
    const int serial = (m_services.socket->*send)(CharacterTargetId(), s->id);
    if (serial == -1) return FALSE;
    BeginRequest(serial);
    EnableWindow(0);
    return TRUE;
}

BOOL CCompanyMemberWindow::TakeAnswer(const SCommandWindowAnswer& answer)
{
    // FALSE means the answer belongs to no open request of this window, and the caller must change
    // nothing. TRUE has already ended the request and unlocked the window.
    if (!IsRequestPending() || answer.serial != GetRequestSerial()) return FALSE;
    EndRequest(1);
    EnableWindow(1);
    return TRUE;
}

void CCompanyMemberWindow::ShowRefused() { ShowError(FormatGameMessage(1139)); }

void CCompanyMemberWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_LIST:
        if (code == CListBaseChild::CODE_SELECT) SelectRow(value);
        return;
    case ID_TELL:
        if (code == 0 && Members()) Members()->ChatTo(m_dwSelected);
        return;
    case ID_COMPANY_MAIL:
        if (code == 0) OpenMailWindow(ID_COMPANY_MAIL_WINDOW, "CMailCompanyWindow", 252);
        return;
    case ID_MAIL:
        if (code == 0) OpenMailWindow(ID_MAIL_EDIT_WINDOW, "CMailEditWindow", 452);
        return;
    case ID_MAIL_EDIT_WINDOW:
    // Goes on to the base class after closing the mail window, unlike the cases above, which
    // return.
    case ID_COMPANY_MAIL_WINDOW: CloseMailWindow(id); break;
    default: break;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

// ---- Layoff -----------------------------------------------------------------------------------

CCompanyLayoffWindow::CCompanyLayoffWindow(const SCompanyWindowServices& services)
    : CCompanyMemberWindow(services, TRUE, WINDOW_ID)
{}

// EndFromDestructor runs here while this class's overrides are still in force, and once more in
// the base destructor, where they no longer are.
CCompanyLayoffWindow::~CCompanyLayoffWindow() { EndFromDestructor(); }

BOOL CCompanyLayoffWindow::IsKindOf(const char* windowClass) const
{
    // Also answers to the name of the member window, so code that asks for that class by name
    // finds this one too.
    return CCompanyMemberWindow::IsKindOf(windowClass) || std::strcmp(windowClass, "CCompanyMemberWindow") == 0;
}

void CCompanyLayoffWindow::CreateButtons()
{
    static const SCommandButtonPair kButtons[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 1);
    static const SButtonDef kTell[] = {{2027, ID_TELL, 16, 292, FALSE}};
    AddSetSixButtons(*this, kTell, 1);
    static const SCommandButtonPair kOfficer[] = {
        {295, ID_ADD_SUB_LEADER}, {3001, ID_REMOVE_SUB_LEADER}, {208, ID_DISMISS}};
    AddButtonRow(kOfficer, 3, POINT{56, 292}, 0x100000);
}

void CCompanyLayoffWindow::UpdateButtons()
{
    const CCompanyMemberElement* s = Selected();
    const CCompanyMemberElement* own = Own();
    EnableControl(ID_TELL, s && s->IsInfoLoaded() && s->onlineState == 1);
    EnableControl(ID_DISMISS, s && s->IsDetailLoaded() && s != own);
    // Raising is offered for rank 3 only and while fewer than two members hold rank 2. With two of
    // them the button stays off until one is lowered or dismissed.
    EnableControl(ID_ADD_SUB_LEADER, s && s->rank == 3 && Members() && Members()->CountSecondRank() < 2);
    EnableControl(ID_REMOVE_SUB_LEADER, s && s->rank == 2);
}

void CCompanyLayoffWindow::Ask(int questionId)
{
    const CCompanyMemberElement* s = Selected();
    // The question names the member, so the name must be loaded, and only one question may be open
    // at a time. A selected member also proves that Members is not null, which the dismissal text
    // below relies on.
    if (!s || !s->IsInfoLoaded() || m_question.HasParentOrChild()) return;
    const CParamString name(s->name.GetString());
    DWORD text = 4221;
    if (questionId == ID_ASK_DISMISS) text = Members()->GetSecondValue() == 0 ? 4218 : 4219;
    if (questionId == ID_ASK_REMOVE) text = 4222;
    m_question.AskOver(questionId, this, FormatGameMessage(text, &name));
}

int CCompanyLayoffWindow::Close(int withSound) { return CloseStaffWindow(withSound); }

void CCompanyLayoffWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_DISMISS:
        if (code == 0) Ask(ID_ASK_DISMISS);
        return;
    case ID_ADD_SUB_LEADER:
        if (code == 0) Ask(ID_ASK_ADD);
        return;
    case ID_REMOVE_SUB_LEADER:
        if (code == 0) Ask(ID_ASK_REMOVE);
        return;
    case ID_ASK_DISMISS:
    case ID_ASK_ADD:
    case ID_ASK_REMOVE:
        // The three questions share one box and are told apart by the id they were opened with.
        // Any code but 0 is a no.
        m_question.CloseOver(this);
        if (code != 0) return;
        // Checked again because the timer can rebuild the list while the question is open, and the
        // member may have left it by now.
        if (const CCompanyMemberElement* s = Selected(); !s || !s->IsInfoLoaded()) return;
        if (id == ID_ASK_DISMISS) SendMemberRequest(&CRySocket::SendCompanyLayoff, TRUE);
        if (id == ID_ASK_ADD) SendMemberRequest(&CRySocket::SendCompanyMemberOrder18, TRUE);
        if (id == ID_ASK_REMOVE) SendMemberRequest(&CRySocket::SendCompanyMemberOrder19, TRUE);
        return;
    default: CCompanyMemberWindow::OnCommand(id, code, value);
    }
}

BOOL CCompanyLayoffWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    if (Is(answer, "DeliverCompanyLayoff")) {
        const auto* layoff = RecordOf<CCompanyLayoffNotifyObj>(answer);
        if (!TakeAnswer(answer)) return TRUE;
        if (answer.result != 1) {
            // A refused dismissal keeps the member.
            ShowRefused();
            return TRUE;
        }
        // The record names the dismissed member. The local list is corrected at once and redrawn
        // without being fetched again.
        if (layoff && Members()) Members()->RemoveMember(DWORD(layoff->m_nValue));
        Redraw();
        return TRUE;
    }
    if (Is(answer, "DeliverCompanyLayoffValue")) {
        const auto* rank = RecordOf<CCompanyLeaderNotifyObj>(answer);
        if (!TakeAnswer(answer)) return TRUE;
        // A refused rank change closes the window without an error box, while a refused dismissal
        // above shows one.
        if (answer.result != 1) {
            Close(0);
            return TRUE;
        }
        // A first value of 1 means raised, to rank 2. Any other value, or none at all, sets rank
        // 3. The rank is changed only on an entry that is found and loaded.
        const BOOL raised = !answer.values.empty() && answer.values[0] == 1;
        CCompanyMemberData* members = Members();
        CCompanyMemberElement* e = rank && members ? members->FindElement(DWORD(rank->m_nValue)) : nullptr;
        if (e && e->IsInfoLoaded()) e->rank = raised ? 2 : 3;
        Redraw();
        return TRUE;
    }
    return CCompanyMemberWindow::OnWindowAnswer(answer);
}

// ---- Leader -----------------------------------------------------------------------------------

CCompanyLeaderWindow::CCompanyLeaderWindow(const SCompanyWindowServices& services)
    : CCompanyMemberWindow(services, TRUE, WINDOW_ID)
{}

CCompanyLeaderWindow::~CCompanyLeaderWindow() { EndFromDestructor(); }

BOOL CCompanyLeaderWindow::IsKindOf(const char* windowClass) const
{
    return CCompanyMemberWindow::IsKindOf(windowClass) || std::strcmp(windowClass, "CCompanyMemberWindow") == 0;
}

void CCompanyLeaderWindow::CreateButtons()
{
    static const SCommandButtonPair kButtons[] = {{1, ID_MAKE_LEADER}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    static const SButtonDef kTell[] = {{2027, ID_TELL_MEMBER, 16, 292, FALSE}};
    AddSetSixButtons(*this, kTell, 1);
}

void CCompanyLeaderWindow::UpdateButtons()
{
    const CCompanyMemberElement* s = Selected();
    EnableControl(ID_TELL_MEMBER, s && s->IsInfoLoaded() && s->onlineState == 1);
    EnableControl(ID_MAKE_LEADER, s && s->IsDetailLoaded() && s != Own());
}

void CCompanyLeaderWindow::SendLeader() { SendMemberRequest(&CRySocket::SendCompanyLeader, FALSE); }

int CCompanyLeaderWindow::Close(int withSound) { return CloseStaffWindow(withSound); }

void CCompanyLeaderWindow::OnCommand(int id, int code, int value)
{
    // Asks the button itself, so the rule for who can be made leader stands only in UpdateButtons,
    // and a double click obeys it like a press.
    const auto enabled = [this] {
        CDxWindow* button = GetDlgItem(ID_MAKE_LEADER);
        return button && button->IsWindowEnabled();
    };
    switch (id) {
    case ID_LIST:
        if (code == CListBaseChild::CODE_DOUBLE_CLICK || code == CListBaseChild::CODE_ENTER) {
            if (enabled()) SendLeader();
            return;
        }
        // A plain selection is left to the base class, which records the row and updates the
        // buttons.
        break;
    case ID_MAKE_LEADER:
        if (code == 0 && enabled()) SendLeader();
        return;
    case ID_TELL_MEMBER:
        if (code == 0 && Members()) Members()->ChatTo(m_dwSelected);
        return;
    default: break;
    }
    CCompanyMemberWindow::OnCommand(id, code, value);
}

BOOL CCompanyLeaderWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    if (!Is(answer, "DeliverCompanyLeader")) return CCompanyMemberWindow::OnWindowAnswer(answer);
    if (!TakeAnswer(answer)) return TRUE;
    if (answer.result != 1) {
        // A refused hand-over is not a success: the error box's OK closes.
        ShowRefused();
        return TRUE;
    }
    // The hand-over is done, so the window closes through CloseStaffWindow, without the closing
    // sound.
    Close(0);
    return TRUE;
}
