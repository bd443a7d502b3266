/*
 * Loads and shows the player's discovery cards one tab at a time. SelectTab draws a tab from the
 * stored copies when they are complete; otherwise it asks the server for the tab's card ids.
 * SetCardIds takes that answer, OnTimer then requests the cards in batches and MergeCards stores
 * each batch, until OnTimer finds as many cards as ids and draws the page. The m_bIdsReceived flag
 * passes the turn between the answers and the timer, and m_nSerial ties an answer to the last
 * request.
 */
#include "windows/info/discoverycards.h"

#include <algorithm>
#include <vector>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/rows.h"
#include "game/commands/discoverydata.h"
#include "net/protocol/rysocket.h"
#include "settings/options.h"
#include "ui/dxbutton.h"
#include "ui/titlewindow.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CDiscoveryCardInfoWindow, CCommandBaseWindow)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr D3DCOLOR kBandGrey = 0xFFA6A6A6;
constexpr DWORD kStyle = 0x10;
constexpr DWORD kBoxStyle = 0x68;
constexpr DWORD kTabStyle = 0x120000;
constexpr DWORD kTabFaces[CDiscoveryCardInfoWindow::TAB_BUTTONS] = {324, 326, 328, 330};
constexpr int kTabBand = 24;

void Tag(CDrawPrimitive* p, DWORD id)
{
    if (p) p->SetId(id);
}

}  // namespace

CDiscoveryCardInfoWindow::~CDiscoveryCardInfoWindow() { EndFromDestructor(); }

// tabFlags must hold TABS entries or be null, which clears the flags. The id and card maps are not
// cleared, so a window opened again can still use the tabs it loaded earlier.
BOOL CDiscoveryCardInfoWindow::Create(CDxWindow* parent, BYTE genre, const LONG* tabFlags)
{
    m_pParent = parent;
    m_byGenre = genre;
    for (int i = 0; i < TABS; ++i) m_nTabFlags[i] = tabFlags ? tabFlags[i] : 0;
    m_bBuilt = FALSE;
    m_bIdsReceived = FALSE;
    // A top window of its own: the parent hides itself while it is open.
    return CDxWindow::Create(CenteredCommandWindowRect(552, 362), MODE_TOP, kStyle, WINDOW_ID,
                             CDxWindowManager::GetInstance().GetRootWindow());
}

void CDiscoveryCardInfoWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    // Read before ShowTitleWindow replaces them; OnDestroy puts this title back.
    m_nSavedImage = GetTitleWindowImage();
    m_nSavedText = GetTitleWindowText();
    ShowTitleWindow(105, 3103, FALSE);
    SCommandButtonPair tabs[TAB_BUTTONS];
    for (int t = 0; t < TAB_BUTTONS; ++t) tabs[t] = SCommandButtonPair{kTabFaces[t], ID_TAB_FIRST + t};
    AddButtonRow(tabs, TAB_BUTTONS, POINT{0, 0}, kTabStyle);
    for (int t = 0; t < TAB_BUTTONS; ++t)
        if (CDxWindow* tab = GetDlgItem(ID_TAB_FIRST + t)) tab->EnableWindow(0);
    static const SCommandButtonPair kClose[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kClose, 1);
    OnSize(0, 1);
    // The first tab flagged 1 is opened: flags 0, 0, 1, 1, 0 select index 2. Without such a flag
    // nothing is requested.
    for (int i = 0; i < TABS; ++i)
        if (m_nTabFlags[i] == 1) {
            SelectTab(i);
            break;
        }
}

void CDiscoveryCardInfoWindow::OnSize(int moved, int resized)
{
    CCommandBaseWindow::OnSize(moved, resized);
    if (CDrawPrimitive* back = GetListPrimitive(LIST_WINDOW)) {
        const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
        back->SetRect(RECT{0, kTabBand, cw - 4, ch - 30});
    }
}

void CDiscoveryCardInfoWindow::OnDestroy()
{
    CDiscoveryData::Current().Refresh(m_byGenre);
    CCommandBaseWindow::OnDestroy();
    ShowTitleWindow(m_nSavedImage, m_nSavedText, FALSE);
}

CDiscoveryCardDataArray& CDiscoveryCardInfoWindow::StoredCards(BYTE tab) { return m_cardMap[tab]; }

void CDiscoveryCardInfoWindow::SelectTab(int index)
{
    if (index < 0 || index >= TABS) return;
    m_nTab = index;
    const BYTE tab = BYTE(index + 1);
    m_cards.RemoveAll();
    const auto ids = m_idMap.find(tab);
    if (ids != m_idMap.end()) {
        m_ids = ids->second;
    } else {
        m_ids = CDiscoveryCardIDData();
        StoredCards(tab).RemoveAll();
    }
    m_cards = StoredCards(tab);
    // A count that does not match means the loading was broken off, say at 50 of 120 cards, so the
    // partial set is dropped and the tab is loaded from the start.
    if (m_cards.GetSize() != m_ids.GetIdArray().GetSize()) {
        m_cards.RemoveAll();
        StoredCards(tab).RemoveAll();
    }
    // A tab without cards does not pass this test, so it is asked for again when it is next
    // selected.
    if (m_cards.GetSize() > 0) {
        EnableTabs();
        DrawAll();
        return;
    }
    const CGameCore* core = m_pCore;
    const DWORD own = core && core->GetMyCharacter() ? DWORD(core->GetMyCharacter()->GetId()) : 0;
    m_nSerial = m_pSocket ? m_pSocket->SendUIQuery(CODE_CARDS, 0, own, CUIFields().Byte(tab).Byte(1)) : -1;
    if (HasParentOrChild()) ResetForLoading();
}

void CDiscoveryCardInfoWindow::ResetForLoading()
{
    ShowNetWait(16, 40);
    m_bBuilt = FALSE;
    m_bIdsReceived = FALSE;
    if (m_list.HasParentOrChild()) m_list.Destroy();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveAll(TRUE);
        Tag(list->AddBlueLine(0, 20, 548, 4, 1, kBandGrey), ID_LOADING);
    }
    for (int t = 0; t < TAB_BUTTONS; ++t)
        if (CDxWindow* button = GetDlgItem(ID_TAB_FIRST + t)) button->EnableWindow(0);
}

// Gives back the buttons ResetForLoading disabled, but just those whose tab flag is 1, and marks
// the current tab.
void CDiscoveryCardInfoWindow::EnableTabs()
{
    for (int t = 0; t < TAB_BUTTONS; ++t) {
        auto* button = dynamic_cast<CDxButton*>(GetDlgItem(ID_TAB_FIRST + t));
        if (!button) continue;
        button->EnableWindow(m_nTabFlags[t] == 1);
        button->SetCheck(t == m_nTab ? 1 : 0);
    }
}

void CDiscoveryCardInfoWindow::OnTimer(DWORD /*ms*/)
{
    // The loading replaces the base's request time-out.
    if (m_bBuilt || !m_bIdsReceived) return;
    const INT_PTR count = m_ids.GetIdArray().GetSize();
    if (m_cards.GetSize() >= count) {
        m_bBuilt = TRUE;
        EnableTabs();
        DrawAll();
        HideNetWait();
        return;
    }
    // The number of cards held is the position in the id list, which works as long as an answer
    // brings one card per id asked. For 120 ids the batches cover indexes 0 to 49, 50 to 99 and
    // 100 to 119.
    std::vector<WORD> batch;
    for (INT_PTR i = m_cards.GetSize(); i < count && batch.size() < BATCH; ++i)
        batch.push_back(WORD(m_ids.GetIdArray()[i]));
    m_nSerial = m_pSocket ? m_pSocket->SendUIDiscoveryList(CODE_CARDS, batch.data(), int(batch.size())) : -1;
    // Keeps the next ticks from sending the same batch again; MergeCards sets it once the batch is
    // in.
    m_bIdsReceived = FALSE;
}

void CDiscoveryCardInfoWindow::SetCardIds(const CDiscoveryCardIDData& ids, int serial)
{
    // At -1 no request is open and the serial is not compared.
    if (m_nSerial != -1 && serial != m_nSerial) return;
    const BYTE tab = ids.GetFirstByte();
    // Ids of another tab are kept for later but do not disturb the tab being loaded.
    m_idMap[tab] = ids;
    if (tab != BYTE(m_nTab + 1)) return;
    m_nSerial = -1;
    m_ids = ids;
    m_bIdsReceived = TRUE;
}

int CDiscoveryCardInfoWindow::MergeCards(const CDiscoveryCardDataArray& cards, int serial, int result)
{
    if (m_nSerial != -1 && serial != m_nSerial) return 1;
    if (result != 1) return 0;
    const BYTE tab = BYTE(m_nTab + 1);
    if (cards.GetSize() == 0 || cards.GetAt(0).GetSecondByte() != tab) return 1;
    m_nSerial = -1;
    CDiscoveryCardDataArray& stored = StoredCards(tab);
    for (INT_PTR i = 0; i < cards.GetSize(); ++i) {
        CDiscoveryCardData card = cards.GetAt(i);
        stored.Add(card);
    }
    // Sorting may move cards, yet OnTimer counts them and does not look at their order, so the
    // loading goes on undisturbed.
    stored.Sort();
    m_cards = stored;
    m_bIdsReceived = TRUE;
    return 1;
}

void CDiscoveryCardInfoWindow::DrawAll()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // Takes away what loading or an earlier draw left, so a second call does not stack the same
    // shapes.
    list->RemoveByMask(ID_LOADING | ID_FRAME, TRUE);
    Tag(list->AddVerticalLine(312, 40, 4, 276, 1, kWhite), ID_FRAME);
    list->AddLabelBoxXYWH(16, 40, 280, 20, 2, 445, 16, ID_FRAME, kBlack);
    Tag(list->AddBlueLine(0, 20, 548, 4, 1, kWhite), ID_FRAME);
    const CParamDigit count(LONG(m_ids.GetIdArray().GetSize()));
    const CString caption = FormatGameMessage(446, &count);
    AddCaptionValueRowRight(*list, {caption.GetString(), u"", ID_FRAME, 0, kWhite, kWhite}, 296, 288, 3);
    if (m_list.HasParentOrChild()) m_list.Destroy();
    if (m_list.Create(RECT{16, 64, 296, 268}, kBoxStyle, ID_LIST, this, 4)) {
        for (INT_PTR i = 0; i < m_cards.GetSize(); ++i) {
            const CString name = m_pCore ? m_pCore->GetDiscoveryName(m_cards.GetAt(i).GetId()) : CString();
            m_list.AddString(name.GetString(), kWhite, DWORD(i));
        }
        if (m_list.GetCount() > 0) {
            m_list.SetFocus();
            m_list.SetCurSel(0);
        }
        m_list.ShowWindow(SHOW_NOACTIVATE);
    }
    EnableTabs();
    DrawCard();
}

void CDiscoveryCardInfoWindow::DrawCard()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveByMask(ID_CARD, TRUE);
    const int row = m_list.HasParentOrChild() ? m_list.GetCurSel() : -1;
    if (row < 0) return;
    // The item data is the index in m_cards, set in DrawAll.
    const INT_PTR index = INT_PTR(m_list.GetItemData(row));
    if (index >= m_cards.GetSize()) return;
    const CDiscoveryCardData& card = m_cards.GetAt(index);
    AddDiscoveryCard(*list, {DWORD(card.GetId()), int(card.GetFirstByte()), ID_CARD}, 332, 40, 3);
}

int CDiscoveryCardInfoWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    if (m_pParent) m_pParent->PostCommand(WINDOW_ID, 0, 0);
    ShowWindow(SHOW_HIDE);
    return 1;
}

void CDiscoveryCardInfoWindow::OnCommand(int id, int code, int value)
{
    if (id >= ID_TAB_FIRST && id < ID_TAB_FIRST + TAB_BUTTONS) {
        if (code == 0 && m_nTab >= 0) {
            // SelectTab changes m_nTab, so the old button is released first. When the new tab must
            // be loaded, ResetForLoading disables the buttons but leaves their check marks as they
            // are.
            if (auto* old = dynamic_cast<CDxButton*>(GetDlgItem(ID_TAB_FIRST + m_nTab))) old->SetCheck(0);
            SelectTab(id - ID_TAB_FIRST);
        }
        return;
    }
    if (id == ID_LIST) {
        if (code == CRyListBox::CODE_SELECT) DrawCard();
        return;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}
