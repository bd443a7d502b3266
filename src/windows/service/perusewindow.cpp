/*
 * Lets the player pick one book from a grid and read it for a single fee. The window copies the
 * offered list at construction; the grid makes a second copy, and its cells point into that one. A
 * selection change tests the book's flag and the player's money again and sets the read button
 * from the result. Reading submits the book's id and closing submits 0 through the same call,
 * which ends the command and destroys the window, so no member may be touched afterwards.
 */
#include "windows/service/perusewindow.h"

#include "data/charalist.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/rows.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/itemtips.h"
#include "settings/options.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CGridPeruseChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CSelectPeruseWindow, CCommandBaseWindow)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr DWORD kGridStyle = 0x40060;
constexpr DWORD kHover = 0x10000000u;

}  // namespace

// ---- Grid -----------------------------------------------------------------------------------------

DWORD CGridPeruseItem::StillOf(LONG bookId)
{
    // Six ids have an image of their own, for example 19 gives 307 and 28 gives 306. Other ids,
    // such as 20, share 301.
    switch (bookId) {
    case 19: return 307;
    case 25: return 302;
    case 26: return 303;
    case 27: return 304;
    case 28: return 306;
    case 29: return 305;
    default: return 301;
    }
}

CGridPeruseItem::CGridPeruseItem(const CBookData* book, DWORD index) : m_pBook(book)
{
    static constexpr SPartDef kParts[] = {{0, 0, 6}, {2, 2, 0}};
    m_dwUser = index;
    SetPrims(kParts, 2);
}

void CGridPeruseItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    // A book with nFlag 0 is drawn grey; CanRead refuses the same books, so the two tests must
    // stay in step.
    const D3DCOLOR colour = m_pBook->nFlag ? kWhite : kGrey;
    GetPrim(1).primitive = list->AddSpriteAt(593, windraw::PartAt(*this, 1), 7, colour);
    GetPrim(0).primitive = list->AddStillAt(2, 99, StillOf(m_pBook->nBook), windraw::PartAt(*this, 0), 7, colour);
}

// The destructor body runs while m_books still exists, so the grid is ended before the books its
// cells point to are gone.
CGridPeruseChild::~CGridPeruseChild() { EndFromDestructor(); }

void CGridPeruseChild::SetBooks(const CBookDataList& books)
{
    RefillItems(*this, ERefillSelection::Clear, [&] {
        m_books.clear();
        for (POSITION pos = books.GetHeadPosition(); pos;) m_books.push_back(books.GetNext(pos));
        // Cells keep pointers into m_books, so they are made in a second pass once the vector is
        // full. Adding them during the first pass would leave earlier cells dangling whenever
        // push_back reallocates.
        for (std::size_t i = 0; i < m_books.size(); ++i) AddItem(new CGridPeruseItem(&m_books[i], DWORD(i)));
    });
}

// Accepts any index: a negative one or one past the end gives null, which CanRead takes as nothing
// to read.
const CBookData* CGridPeruseChild::GetBook(int index) const
{
    return index >= 0 && std::size_t(index) < m_books.size() ? &m_books[std::size_t(index)] : nullptr;
}

void CGridPeruseChild::OnHoverItem(CSelectGridItem* item)
{
    CDetailInfoManager& tips = GetDetailInfoManager();
    RECT screen;
    if (!item || !item->GetScreenRect(&screen)) {
        tips.CloseForOwner(GetTipOwnerSlot());
        return;
    }
    SBookTipData data;
    data.skillId = static_cast<CGridPeruseItem*>(item)->GetBook().nBook;
    tips.OpenDetailInfo(DETAIL_INFO_BOOK, screen, data, GetTipOwnerSlot());
}

// ---- Window ---------------------------------------------------------------------------------------

CSelectPeruseWindow::CSelectPeruseWindow(const CGameCore* core, const CPeruseData& data)
    : m_pCore(core), m_llFee(data.llAmount), m_books(data.books)
{}

CSelectPeruseWindow::~CSelectPeruseWindow() { EndFromDestructor(); }

BOOL CSelectPeruseWindow::Create(CDxWindow* parent)
{
    RECT rect{0, 0, 380, 206};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, 0x10, WINDOW_ID, parent);
}

// Without a core or an own character the purse counts as 0, so a fee above 0 cannot be paid.
DWORD CSelectPeruseWindow::Purse() const
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    return own ? DWORD(own->GetMoney()) : 0;
}

void CSelectPeruseWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if (m_grid.Create(RECT{16, 40, 360, 104}, kGridStyle, ID_GRID, this)) m_grid.ShowWindow(SHOW_NOACTIVATE);
    static const SCommandButtonPair kButtons[] = {{1, ID_READ}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddLabelBoxXYWH(16, 16, 344, 20, 1, 784, 16, 0, 0xFF000000);
        const DWORD purse = Purse();
        AddIconGoldRowRight(*list, SIconGoldRow{purse, 142, ID_PURSE, 1, kWhite}, 360, 160, 2);
        // The fee is clamped here just as in CanRead, so the warning colour and the read button
        // agree. With a fee of 500 and a purse of 300 the amount is drawn in kShort and the button
        // stays off.
        const DWORD fee = ClampUInt64To999999999(ULONGLONG(m_llFee));
        const CString caption = FormatGameMessage(507);
        AddGoldRowRight(*list,
                        SGoldRow{ClampInt64To999999999(m_llFee), caption.GetString(), ID_FEE, 0, kWhite,
                                 LONGLONG(purse) < LONGLONG(fee) ? kShort : kWhite},
                        360, 140, 2);
    }
    if (!m_books.IsEmpty()) {
        m_grid.SetBooks(m_books);
        m_grid.SetFocus();
        m_grid.SetCurSel(0);
    }
    // Runs after the buttons exist and the first book is selected. With an empty list GetBook
    // gives null, and the button is disabled.
    UpdateOkButton();
}

BOOL CSelectPeruseWindow::CanRead() const
{
    const CBookData* book = m_grid.GetBook(m_grid.GetCurSel());
    if (!book || !book->nFlag) return FALSE;
    return LONGLONG(Purse()) >= LONGLONG(ClampUInt64To999999999(ULONGLONG(m_llFee))) ? TRUE : FALSE;
}

void CSelectPeruseWindow::UpdateOkButton()
{
    if (CDxWindow* read = GetDlgItem(ID_READ)) read->EnableWindow(CanRead() ? 1 : 0);
}

void CSelectPeruseWindow::Submit()
{
    // The id is read before the submission and cut to its low 16 bits. Without a book the value is
    // 0, the same as closing.
    const CBookData* book = m_grid.GetBook(m_grid.GetCurSel());
    // Ending the command destroys this window.
    CommandSubmissions().SubmitPeruse(book ? int(WORD(book->nBook)) : 0);
}

void CSelectPeruseWindow::OnTimer(DWORD ms)
{
    if (IsActive())
        hoverhelp::ShowHelp(*this, kHover,
                            [](DWORD user) { return user == 1 ? CString(FormatGameMessage(424)) : CString(); });
    CCommandBaseWindow::OnTimer(ms);
}

int CSelectPeruseWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // An id of 0 means that no book was chosen. The sound comes first because the submission ends
    // the command and with it this window.
    CommandSubmissions().SubmitPeruse(0);
    return 1;
}

void CSelectPeruseWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_GRID:
        if (code == CSelectGridChild::CODE_SELECT) UpdateOkButton();
        // A double click does not pass through the read button, so the flag and the fee are tested
        // here again.
        if (code == CSelectGridChild::CODE_DOUBLE_CLICK && CanRead()) Submit();
        return;
    case ID_READ:
        if (code == 0 && CanRead()) Submit();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
