/*
 * Runs two command windows: one lists discovery genres with their counts, the other the
 * discoveries of one genre. The family record decides whether they are a book to look through or
 * offer a choice that is sent to the server. The genre window owns the discovery window, hides
 * while it is open and destroys it once it posts its id back. Discovery elements stay in the
 * CDiscoveryData store, which the discovery window polls from its timer before it builds its
 * content. The answer to a choice reaches the genre window first, which hands it to the discovery
 * window.
 */
#include "windows/common/discoverywindows.h"

#include <algorithm>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/rows.h"
#include "draw2d/uitables.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "game/commands/discoverydata.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/texttips.h"
#include "settings/options.h"
#include "ui/itemparts.h"
#include "ui/titlewindow.h"
#include "ui/windowmanager.h"
#include "windows/common/hoverhelp.h"

IMPLEMENT_DYNAMIC(CListDiscoveryGenreChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CDiscoveryListWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CDiscoveryGenreWindowBase, CCommandBaseWindow)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr D3DCOLOR kGrey = 0xFF909090;
constexpr DWORD kStyle = 0x10;
constexpr DWORD kSelectableList = 0x10060;
constexpr DWORD kBoxStyle = 0x68;
// Cache and set of the discovery pictures; the image number within them is the discovery's id.
constexpr int kPictureCache = 3;
constexpr DWORD kPictureGroup = 0;
constexpr int kRowLayer = 10;

const CGameCore* Core() { return CDataContext::Current().GetGameCore(); }

CString DiscoveryName(LONG id)
{
    const CGameCore* core = Core();
    return core ? core->GetDiscoveryName(id) : CString();
}

// An id without a record, or a missing game core, gives an empty text, so callers need no check of
// their own.
CString DiscoveryText(LONG id)
{
    const CGameCore* core = Core();
    const CDataBaseObject* record = core ? core->m_tables.m_discoveries.FindBase(DWORD(id)) : nullptr;
    return record ? record->m_strText : CString();
}

int ClientWidth(const CDxWindow& window)
{
    const RECT& client = window.GetClientRect();
    return int(client.right - client.left);
}

CDiscoveryElementList* StoreList(BYTE genre) { return CDiscoveryData::Current().GetGenreList(genre); }

}  // namespace

// One star for each 200 points begun: 1 to 200 give one, 201 gives (200 / 200) + 1 = 2, and from
// 801 on all five are filled. The division cuts toward zero, so 0 gives one star as well.
int GetFilledRankStars(int value) { return std::clamp((value - 1) / 200 + 1, 0, 5); }

// Draws a backdrop of three pieces with five stars on it. The pieces and the stars carry the
// caller's id, so that the caller can take the whole group off the list again by that id.
void AddRankStars(CRyDrawLink& list, int x, int y, int value, DWORD id)
{
    const auto tag = [id](CDrawPrimitive* p) {
        if (p) p->SetId(id);
    };
    tag(list.AddSprite(460, x, y, 3, kWhite));
    if (CSprite* middle = list.AddSprite(461, x + 24, y, 3, kWhite)) {
        // Stretched to join the two ends: it starts at x + 24 and is 104 wide, which reaches the
        // right end piece at x + 128.
        middle->SetSize(104, 24);
        tag(middle);
    }
    tag(list.AddSprite(462, x + 128, y, 3, kWhite));
    const int filled = GetFilledRankStars(value);
    for (int i = 0; i < 5; ++i) tag(list.AddSprite(i < filled ? 231 : 232, x + 24 + 20 * i, y, 3, kWhite));
}

// ---- Genre list ----------------------------------------------------------------------------------

CListDiscoveryGenreItem::CListDiscoveryGenreItem(const CDiscoveryGenreData* genre) : m_pGenre(genre)
{
    // Places within the row, in the order BuildParts fills them: the icon, the name, and the
    // bottom right corner of the count text.
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {52, 6, 0}, {244, 42, 1}};
    SetPrims(kParts, 3);
}

void CListDiscoveryGenreItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // When Place answers nonzero there is nothing to build. Otherwise the parts are cleared, made
    // again in the order of the table, and placed by the second call at the end.
    if (Place(rect, list)) return;
    ClearPrims();
    const D3DCOLOR colour = m_pGenre->GetSelectable() ? kWhite : kGrey;
    SStillImageKey key;
    m_pGenre->GetIcon(key);
    POINT at;
    GetPrimPos(&at, 0);
    GetPrim(0).primitive =
        list->AddStillAt(key.m_nCache, DWORD(key.m_nSet), DWORD(key.m_nImage), at, kRowLayer, colour);
    GetPrimPos(&at, 1);
    GetPrim(1).primitive = list->AddTextAt(m_pGenre->GetName().GetString(), at, kRowLayer, colour, -1);
    GetPrimPos(&at, 2);
    const CParamDigit count(m_pGenre->GetCount());
    GetPrim(2).primitive = list->AddTextBottomRightAt(FormatGameMessage(770, &count), at, kRowLayer, colour, -1);
    Place(rect, list);
}

CListDiscoveryGenreChild::~CListDiscoveryGenreChild() { EndFromDestructor(); }

// The rows keep pointers into m_genres instead of copies. The array therefore has to be complete
// before the first row is added, and a change to it has to come with a refill of the rows.
void CListDiscoveryGenreChild::Fill(const CDiscoveryGenreDataArray& genres)
{
    // The selection stays where a row is left to hold it.
    RefillItems(*this, ERefillSelection::Keep, [&] {
        m_genres.RemoveAll();
        m_genres.Copy(genres);
        m_genres.SetValue(genres.GetValue());
        for (int i = 0; i < CDiscoveryGenreDataArray::TABLE_SIZE; ++i) m_genres.SetTableValue(i, genres.GetTable()[i]);
        for (INT_PTR i = 0; i < m_genres.GetSize(); ++i) {
            const CDiscoveryGenreData& genre = m_genres.ElementAt(i);
            // A long name widens its row: the width is the name's offset plus its measured text,
            // but at least MIN_ROW_WIDTH.
            const int width = std::max(int(MIN_ROW_WIDTH), MeasureTextWidth(genre.GetName().GetString()) + NAME_OFFSET);
            AddItem(new CListDiscoveryGenreItem(&genre), width);
        }
    });
}

// Null when no row is selected. The record belongs to the list's own array, so the pointer must
// not be used after the next Fill.
const CDiscoveryGenreData* CListDiscoveryGenreChild::GetSelectedGenre() const
{
    const auto* row = dynamic_cast<const CListDiscoveryGenreItem*>(GetSelectedItem());
    return row ? &row->GetGenre() : nullptr;
}

// ---- Discovery window ----------------------------------------------------------------------------

CDiscoveryListWindow::CDiscoveryListWindow(const SDiscoveryFamily& family, CDiscoveryGenreWindowBase* owner, BYTE genre,
                                           LONG excluded)
    : m_family(family), m_pOwner(owner), m_byGenre(genre), m_nExcluded(excluded)
{}

CDiscoveryListWindow::~CDiscoveryListWindow() { EndFromDestructor(); }

BOOL CDiscoveryListWindow::Create()
{
    // Lets the timer poll the store and build the content again for a window created anew.
    m_bBuilt = FALSE;
    const RECT rect = CenteredCommandWindowRect(696, 330);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, m_family.discoveryWindowId,
                             CDxWindowManager::GetInstance().GetRootWindow());
}

void CDiscoveryListWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    // Saved before the family's banner replaces them; OnDestroy puts them back.
    m_nSavedImage = GetTitleWindowImage();
    m_nSavedText = GetTitleWindowText();
    ShowTitleWindow(m_family.bannerImage, m_family.bannerText, FALSE);
    if (m_family.book) {
        static const SCommandButtonPair kBack[] = {{4, ID_BACK}};
        CreateCommandButtons(kBack, 1);
    } else {
        static const SCommandButtonPair kButtons[] = {{1, ID_CHOOSE}, {4, ID_BACK}};
        CreateCommandButtons(kButtons, 2);
        // Stays off until DrawDetails finds a selected discovery that may be chosen.
        EnableControl(ID_CHOOSE, FALSE);
    }
}

void CDiscoveryListWindow::OnDestroy()
{
    CDiscoveryData::Current().Refresh(m_byGenre);
    CCommandBaseWindow::OnDestroy();
    ShowTitleWindow(m_nSavedImage, m_nSavedText, FALSE);
}

void CDiscoveryListWindow::EnableControl(int id, BOOL on)
{
    // A control that does not exist is passed over; a book window, for one, has no choose button.
    if (CDxWindow* control = GetDlgItem(id)) control->EnableWindow(on);
}

// The disabled back button is itself the mark of a pending choice: Choose disables it and a
// successful answer enables it. Disabling it for another reason would also block Close and Choose.
BOOL CDiscoveryListWindow::IsChoicePending() const
{
    const CDxWindow* back = const_cast<CDiscoveryListWindow*>(this)->GetDlgItem(ID_BACK);
    return back && !back->IsWindowEnabled();
}

void CDiscoveryListWindow::OnTimer(DWORD ms)
{
    // Once built, the window stops polling the store.
    if (m_bBuilt) return;
    const int step = CDiscoveryData::Current().Poll(ms, m_byGenre);
    // Steps 0 and 1 mean the genre's elements are not there yet, and step 2 that they can be
    // listed; another value leaves the window as it is. The waiting text is shown once, not again
    // on each tick.
    if (step == 0 || step == 1) {
        if (!GetNetWait().HasParentOrChild()) ShowNetWait(16, 16);
    } else if (step == 2) {
        Build();
    }
}

void CDiscoveryListWindow::Build()
{
    m_bBuilt = TRUE;
    HideNetWait();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        const int graphic = GetGenreGraphicId(m_byGenre);
        if (graphic >= 0) list->AddSprite(DWORD(graphic), 16, 16, 3, kWhite);
        CDiscoveryGenreData genre;
        genre.SetGenre(m_byGenre);
        list->AddText(genre.GetName().GetString(), 44, 24, 3, kWhite, -1);
        list->AddLabelBoxXYWH(16, 56, 280, 20, 2, 767, 16, 0, kBlack);
        list->AddVerticalLine(312, 56, 4, 228, 1, kWhite);
    }
    // The list and the text box are made when they are not up yet, so that existing ones are kept.
    if (!m_list.HasParentOrChild() && m_list.Create(RECT{16, 80, 296, 284}, kBoxStyle, ID_LIST, this, 4))
        m_list.ShowWindow(SHOW_NOACTIVATE);
    if (!m_text.HasParentOrChild() && m_text.Create(RECT{492, 56, 676, 280}, kBoxStyle, ID_TEXT, this))
        m_text.ShowWindow(SHOW_NOACTIVATE);
    FillList();
    if (m_list.GetCount() > 0) {
        m_list.SetFocus();
        m_list.SetCurSel(0);
    }
    // Called for an empty list too, where it clears the details and disables the choose button.
    DrawDetails();
}

// Elements in state 0 or 2 count as listed. A book shows the others as well, in white, and colours
// the listed ones; a choice window leaves the others out. The excluded discovery still gets a row
// in a choice window, greyed, though Choose refuses it.
void CDiscoveryListWindow::FillList()
{
    m_list.ResetContent();
    CDiscoveryElementList* elements = StoreList(m_byGenre);
    if (!elements) return;
    for (CDiscoveryElement& e : *elements) {
        const BOOL listed = e.state == 0 || e.state == 2;
        const BOOL excluded = LONG(e.id) == m_nExcluded;
        D3DCOLOR colour = kWhite;
        if (m_family.book) {
            if (listed) colour = excluded ? kBookExcluded : kBookListed;
        } else {
            if (!listed) continue;
            if (excluded) colour = kGrey;
        }
        // The row carries the element's index in the store, since skipped elements shift the rows.
        // In a choice window, elements with states 0, 1 and 2 give two rows, which carry 0 and 2.
        m_list.AddString(DiscoveryName(LONG(e.id)).GetString(), colour, DWORD(&e - elements->data()));
    }
}

// Goes from the row through its item data to the element in the store, and gives null without a
// list, a selection or a matching element. The index is checked against the present size, as the
// store's list is not this window's own.
const CDiscoveryElement* CDiscoveryListWindow::GetSelectedElement() const
{
    if (!m_list.HasParentOrChild()) return nullptr;
    const int row = m_list.GetCurSel();
    if (!m_list.IsValidIndex(row)) return nullptr;
    CDiscoveryElementList* elements = StoreList(m_byGenre);
    const DWORD index = m_list.GetItemData(row);
    return elements && index < elements->size() ? &(*elements)[index] : nullptr;
}

void CDiscoveryListWindow::DrawDetails()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // Takes off what the last selection drew, so the method can run on each change of selection
    // without drawing twice.
    list->RemoveByMask(ID_DETAILS, TRUE);
    if (m_text.HasParentOrChild()) m_text.ClearText();
    const CDiscoveryElement* e = GetSelectedElement();
    if (!e) {
        if (!m_family.book) EnableControl(ID_CHOOSE, FALSE);
        return;
    }
    if (m_text.HasParentOrChild()) m_text.SetText(DiscoveryText(LONG(e->id)).GetString());
    if (CWindowBrush* frame = list->AddWindowBrush(1, 332, 56, 144, 144, 3, kWhite)) {
        frame->SetFollowSize(FALSE);
        frame->SetId(ID_DETAILS);
    }
    // The picture is 128 square and sits 8 inside the frame: 332 + 8 = 340 on the left, and 468 +
    // 8 = 476 = 332 + 144 on the right.
    if (CStillSprite* picture =
            list->AddStillInRect(kPictureCache, kPictureGroup, e->id, RECT{340, 64, 468, 192}, 3, kWhite))
        picture->SetId(ID_DETAILS);
    AddRankStars(*list, 332, 200, e->sortValue, ID_DETAILS);
    const BOOL listed = e->state == 0 || e->state == 2;
    const BOOL excluded = LONG(e->id) == m_nExcluded;
    CImageFont* note = nullptr;
    // A book notes for a listed discovery whether it is the excluded one; a choice window has a
    // note for the excluded one alone, to go with its disabled button.
    if (m_family.book) {
        if (listed)
            note = list->AddMessageText(excluded ? TEXT_EXCLUDED : TEXT_LISTED, 332, 232, 3,
                                        excluded ? kBookExcluded : kBookListed, -1);
    } else if (listed && excluded) {
        note = list->AddMessageText(TEXT_EXCLUDED, 332, 232, 3, kExcludedNote, -1);
    }
    if (note) note->SetId(ID_DETAILS);
    if (!m_family.book) EnableControl(ID_CHOOSE, !excluded);
}

void CDiscoveryListWindow::Choose()
{
    const CDiscoveryElement* e = GetSelectedElement();
    // The list's double click and Enter also lead here, past the state of the choose button, so a
    // book, the excluded discovery and a choice already sent are turned away again.
    if (m_family.book || !e || LONG(e->id) == m_nExcluded || IsChoicePending()) return;
    ICommandSends* controller = &CommandSends();
    // The id is kept, not the row or a pointer, because the answer comes later and looks the
    // element up anew in the store.
    m_dwChosen = e->id;
    if (m_family.commandCode == 32)
        controller->SendReportValue(int(e->id));
    else
        controller->SendDiscoveryTalkValue(int(e->id));
    // Locked until the answer comes, so that no second choice goes out; the disabled back button
    // also makes IsChoicePending true.
    m_list.EnableWindow(FALSE);
    EnableControl(ID_CHOOSE, FALSE);
    EnableControl(ID_BACK, FALSE);
}

// Takes the chosen discovery out of the list after a success. A failure returns 0 and leaves the
// controls locked; OnWindowAnswer passes that on as FALSE.
int CDiscoveryListWindow::OnChoiceAnswer(BOOL success)
{
    if (!success) return 0;
    // State 1 is not listed, so the refill below drops the row from a choice window.
    if (CDiscoveryElementList* elements = StoreList(m_byGenre))
        if (CDiscoveryElement* chosen = elements->Find(m_dwChosen)) chosen->state = 1;
    FillList();
    m_list.EnableWindow(TRUE);
    // Has to come before Close, which refuses while the back button is disabled.
    EnableControl(ID_BACK, TRUE);
    if (m_list.GetCount() == 0) {
        Close(0);
        return 1;
    }
    // The refill emptied the list, so the first row is selected and the details are drawn for it.
    m_list.SetCurSel(0);
    DrawDetails();
    return 1;
}

int CDiscoveryListWindow::Close(int withSound)
{
    // The window stays open until the answer to its choice is in, as that answer is handled here.
    if (IsChoicePending()) return 0;
    if (withSound) PlaySoundEffect(1537, 0);
    // The genre window destroys this object when it handles the command, so the window just hides
    // itself here and leaves its own end to its owner.
    if (m_pOwner) m_pOwner->PostCommand(m_family.discoveryWindowId, 0, 0);
    ShowWindow(SHOW_HIDE);
    return 1;
}

void CDiscoveryListWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_CHOOSE:
        if (code == 0) Choose();
        return;
    case ID_LIST:
        if (code == CRyListBox::CODE_SELECT)
            DrawDetails();
        else if (code == CRyListBox::CODE_DOUBLE_CLICK || (code == CRyListBox::CODE_ENTER && m_family.enterOpens))
            Choose();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// ---- Genre window --------------------------------------------------------------------------------

CDiscoveryGenreWindowBase::CDiscoveryGenreWindowBase(const SDiscoveryFamily& family,
                                                     const CDiscoveryGenreDataArray& genres)
    : m_family(family)
{
    // The window keeps its own copy, whose counts ReturnFromDiscovery changes after a choice.
    m_genres.Copy(genres);
    m_genres.SetValue(genres.GetValue());
    for (int i = 0; i < CDiscoveryGenreDataArray::TABLE_SIZE; ++i) m_genres.SetTableValue(i, genres.GetTable()[i]);
}

CDiscoveryGenreWindowBase::~CDiscoveryGenreWindowBase()
{
    // The discovery window goes first, because it can hold a pointer to this window as its owner.
    m_pDiscovery.reset();
    EndFromDestructor();
}

BOOL CDiscoveryGenreWindowBase::Create(CDxWindow* parent)
{
    // Wide enough for the longer of the two captions beside the picture: a caption of 120 makes
    // the window 120 + 452 = 572 wide.
    const int width = std::max(MeasureTextWidth(FormatGameMessage(769)), MeasureTextWidth(FormatGameMessage(771)));
    const RECT rect = CenteredCommandWindowRect(width + 452, 338);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CDiscoveryGenreWindowBase::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    const SCommandButtonPair buttons[] = {{m_family.openFace, ID_OPEN}, {4, ID_CLOSE}};
    CreateCommandButtons(buttons, 2);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        const int right = ClientWidth(*this) - 20;
        list->AddVerticalLine(308, 16, 4, 276, 1, kWhite);
        list->AddLabelBoxXYWH(16, 16, 276, 20, 2, 785, 16, 0, kBlack);
        list->AddLabelBoxXYWH(328, 16, right - 328, 20, 2, 769, 16, 0, kBlack);
        list->AddLabelBoxXYWH(328, 104, right - 328, 20, 2, 768, 16, 0, kBlack);
        LONG total = 0;
        for (INT_PTR i = 0; i < m_genres.GetSize(); ++i) total += m_genres.ElementAt(i).GetCount();
        const CParamDigit sum(total);
        const CString caption = FormatGameMessage(773, &sum);
        // A total of zero gets its own colour in a choice window; a book shows it in white like
        // other totals.
        const D3DCOLOR colour = total == 0 && !m_family.book ? kZero : kWhite;
        const SCaptionValueRow row{caption.GetString(), u"", 0, 0, colour, colour};
        AddCaptionValueRowRight(*list, row, 292, 292, 3);
    }
    if (m_list.Create(RECT{16, 40, 292, 272}, kSelectableList, ID_GENRES, this)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        if (m_genres.GetSize() > 0) {
            m_list.Fill(m_genres);
            m_list.SetFocus();
            m_list.SetCurSel(0);
        }
    }
    // Also run when there are no genres, to disable the open button.
    DrawGenreDetails();
}

void CDiscoveryGenreWindowBase::OnDestroy()
{
    // Taken down before the base class ends this window, so that no discovery window outlives its
    // owner.
    if (m_pDiscovery) {
        m_pDiscovery->Destroy();
        m_pDiscovery.reset();
    }
    CCommandBaseWindow::OnDestroy();
}

// A book opens whatever genre is selected; a choice window needs a sub count above zero, so a
// genre with nothing left to choose stays shut.
BOOL CDiscoveryGenreWindowBase::CanOpen(const CDiscoveryGenreData* genre) const
{
    return genre && (m_family.book || genre->GetSubCount() > 0);
}

void CDiscoveryGenreWindowBase::DrawGenreDetails()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveByMask(ID_DETAILS, TRUE);
    const CDiscoveryGenreData* genre = m_list.HasParentOrChild() ? m_list.GetSelectedGenre() : nullptr;
    // Set before the early return below, so that the button is also disabled when no genre is
    // selected.
    if (CDxWindow* open = GetDlgItem(ID_OPEN)) open->EnableWindow(CanOpen(genre));
    if (!genre) return;
    const auto tag = [](CDrawPrimitive* p) {
        if (p) p->SetId(ID_DETAILS);
    };
    const int right = ClientWidth(*this) - 20;
    SStillImageKey key;
    genre->GetIcon(key);
    tag(list->AddStill(key.m_nCache, DWORD(key.m_nSet), DWORD(key.m_nImage), 336, 40, 3, kWhite));
    const CString count = tips::Printf(u"%4d", genre->GetCount());
    const CString subCount = tips::Printf(u"%4d", genre->GetSubCount());
    const D3DCOLOR subColour = genre->GetSubCount() == 0 && !m_family.book ? kZero : kWhite;
    const CString countCaption = FormatGameMessage(769);
    const CString subCaption = FormatGameMessage(771);
    AddCaptionValueRowInRect(*list, {countCaption.GetString(), count.GetString(), ID_DETAILS, 1, kWhite, kWhite},
                             RECT{388, 42, right, 62}, 3);
    AddCaptionValueRowInRect(*list, {subCaption.GetString(), subCount.GetString(), ID_DETAILS, 2, kWhite, subColour},
                             RECT{388, 66, right, 86}, 3);
    if (CWindowBrush* frame = list->AddWindowBrush(1, 336, 128, 144, 144, 3, kWhite)) {
        frame->SetFollowSize(FALSE);
        frame->SetId(ID_DETAILS);
    }
    if (CStillSprite* picture = list->AddStillInRect(kPictureCache, kPictureGroup, genre->GetThirdValue(),
                                                     RECT{344, 136, 472, 264}, 3, kWhite)) {
        // The picture has an id of its own, as UpdateTip looks at the id and the user value of the
        // part under the cursor to decide on a tip.
        picture->SetId(ID_PICTURE);
        picture->SetUserValue(0);
    }
    AddRankStars(*list, 336, 272, genre->GetFourthValue(), ID_DETAILS);
}

void CDiscoveryGenreWindowBase::OpenGenre()
{
    const CDiscoveryGenreData* genre = m_list.HasParentOrChild() ? m_list.GetSelectedGenre() : nullptr;
    if (!CanOpen(genre)) return;
    // A window left from an earlier opening is destroyed before its pointer is replaced.
    if (m_pDiscovery) {
        m_pDiscovery->Destroy();
        m_pDiscovery.reset();
    }
    m_pDiscovery = MakeDiscoveryWindow(genre->GetGenre(), m_genres.GetValue());
    // On failure this window has not been hidden yet, so the player still has the genre list.
    if (!m_pDiscovery->Create()) {
        m_pDiscovery.reset();
        return;
    }
    m_pDiscovery->ShowWindow(SHOW_ACTIVATE);
    ShowWindow(SHOW_HIDE);
    // The timer updates the tip only while this window is active, so a tip still open has to be
    // closed here.
    GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
}

// Ends the discovery window, brings the selected genre's count up to date and shows this window
// again. The count is renewed in a choice window alone, and only when the store reports the genre
// both loaded and complete; otherwise the old one stays.
void CDiscoveryGenreWindowBase::ReturnFromDiscovery()
{
    if (m_pDiscovery) {
        m_pDiscovery->Destroy();
        m_pDiscovery.reset();
    }
    const CDiscoveryGenreData* selected = m_list.HasParentOrChild() ? m_list.GetSelectedGenre() : nullptr;
    CDiscoveryData& store = CDiscoveryData::Current();
    if (!m_family.book && selected && store.IsGenreLoaded(selected->GetGenre()) &&
        store.IsGenreComplete(selected->GetGenre())) {
        // The selected record is the list's copy, so the change is made in the window's own array
        // and reaches the rows through Fill. After that call the selected pointer is no longer
        // good.
        if (CDiscoveryGenreData* genre = m_genres.FindByGenre(selected->GetGenre())) {
            const CDiscoveryElementList* elements = store.GetGenreList(genre->GetGenre());
            const int left = elements ? elements->CountNotState1() : 0;
            genre->SetSubCount(WORD(left));
            // With nothing left to choose, the row is drawn grey.
            if (left == 0) genre->SetSelectable(0);
            m_list.Fill(m_genres);
        }
    }
    if (CDxWindow* open = GetDlgItem(ID_OPEN)) open->EnableWindow(TRUE);
    // Follows the refill because it reads the new count from the list, and it sets the open button
    // by CanOpen.
    DrawGenreDetails();
    ShowWindow(SHOW_ACTIVATE);
}

int CDiscoveryGenreWindowBase::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // Closing this window cancels the whole command, unlike closing the discovery window, which
    // leads back here.
    if (ICommandRun* controller = &CommandRun()) controller->CancelCommand();
    return 1;
}

void CDiscoveryGenreWindowBase::OnCommand(int id, int code, int value)
{
    // The id comes from the family at run time, so it cannot be a case of the switch. Code 0 is
    // what the discovery window posts when it closes.
    if (id == m_family.discoveryWindowId) {
        if (code == 0) ReturnFromDiscovery();
        return;
    }
    switch (id) {
    case ID_OPEN:
        if (code == 0) OpenGenre();
        return;
    case ID_GENRES:
        if (code == CListBaseChild::CODE_DOUBLE_CLICK || (code == CListBaseChild::CODE_ENTER && m_family.enterOpens))
            OpenGenre();
        else if (code == CListBaseChild::CODE_SELECT)
            DrawGenreDetails();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

void CDiscoveryGenreWindowBase::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (IsActive()) UpdateTip();
}

void CDiscoveryGenreWindowBase::UpdateTip()
{
    CDetailInfoManager& tips = GetDetailInfoManager();
    const CDrawPrimitive* hit = hoverhelp::PartUnderCursor(*this);
    const CDiscoveryGenreData* genre = m_list.HasParentOrChild() ? m_list.GetSelectedGenre() : nullptr;
    // A tip needs a selected genre and, under the cursor, a part with the ID_TIP bit and user
    // value 0. Anything else closes this window's tip.
    if (!hit || !(hit->GetId() & ID_TIP) || hit->GetUserValue() != 0 || !genre) {
        tips.CloseForOwner(GetTipOwnerSlot());
        return;
    }
    RECT anchor = hit->GetScreenRect();
    OffsetRect(&anchor, TIP_DX, TIP_DY);
    // The tip already shown for the picture stays.
    const CDetailInfoBase* shown = tips.GetTip();
    // It is known by the same owner key and the same anchor rectangle; without this test the tip
    // would be opened again on each tick.
    if (shown && shown->GetOwnerKey() == GetTipOwnerSlot() && EqualRect(&shown->GetAnchor(), &anchor)) return;
    // The genre's third value is the id of the discovery in the picture, so the tip names what the
    // picture shows.
    tips.OpenDetailInfo(DETAIL_INFO_STRING_EX, anchor, STextTipData(DiscoveryName(LONG(genre->GetThirdValue()))),
                        GetTipOwnerSlot());
}

BOOL CDiscoveryGenreWindowBase::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    // The answer to a choice: only while the discovery window is created.
    if (!m_pDiscovery || !m_pDiscovery->HasParentOrChild()) return TRUE;
    // Success needs result 1 and a first value of 1. An answer without values counts as a failure,
    // and testing for that first keeps values[0] from being read when it is not there.
    const BOOL success = !answer.values.empty() && answer.values[0] == 1 && answer.result == 1;
    return m_pDiscovery->OnChoiceAnswer(success) ? TRUE : FALSE;
}
