/*
 * Runs the ship cargo window on its own copy of the cargo, m_cargo. The timer waits for the
 * player's own ship and drives the detail fetch, answers fill in the goods through
 * MergeCargoDetails, and when the fetch is complete Build creates the children. From then on
 * UpdateContents redraws them from m_cargo. Divert and destroy each open a popup that takes this
 * window's place and reports back through OnCommand. A divert leaves a request pending until
 * ApplyCargoChange gets its serial, while a destroy is sent and the command closed straight after.
 */
#include "windows/harbour/shipcargowindow.h"

#include <any>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/rows.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "net/tern/tern_log.h"
#include "settings/options.h"
#include "ui/titlewindow.h"
#include "windows/common/hoverhelp.h"
#include "windows/harbour/shipoutline.h"

IMPLEMENT_DYNAMIC(CShipCargoCapaChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CShipCargoWindow, CCommandBaseWindow)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kStyle = 0x10;
constexpr int kTitleImage = 37;
constexpr int kTitleText = 3001;

// The record of that type an answer hands at the index, or null.
template <class T>
const T* RecordAt(const SCommandWindowAnswer& answer, std::size_t index)
{
    if (index >= answer.records.size()) return nullptr;
    // any_cast matches the stored type exactly, so a plain pointer and a pointer to const need a
    // cast each. The last attempt finds a record stored by value and returns a pointer into the
    // answer itself, valid no longer than the answer. Null comes back when none of the three fits.
    if (auto* const* p = std::any_cast<T*>(&answer.records[index])) return *p;
    if (auto* const* p = std::any_cast<const T*>(&answer.records[index])) return *p;
    return std::any_cast<T>(&answer.records[index]);
}

}  // namespace

// ---- The load row --------------------------------------------------------------------------------

CShipCargoCapaChild::~CShipCargoCapaChild() { EndFromDestructor(); }

void CShipCargoCapaChild::SetValues(LONG supplies, LONG goods, LONG capacity)
{
    // Stored before the draw list is checked, so the getters and the help have the values even
    // when there is nothing to draw on.
    m_nSupplies = supplies;
    m_nGoods = goods;
    m_nCapacity = capacity;
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // The previous row goes first; otherwise every update would add another row over the old one.
    list->RemoveById(ID_ROW, TRUE);
    const SCargoGaugeRow row{int(supplies), int(goods), int(capacity), ID_ROW, 0, kWhite};
    AddCargoGaugeRow(*list, row, 0, 0, 1);
}

void CShipCargoCapaChild::OnTimer(DWORD /*ms*/)
{
    const CDxWindow* top = GetParent();
    if (!top || !top->IsActive()) return;
    hoverhelp::ShowHelp(*this, ID_ROW, [&](DWORD) { return CargoHoldHelp(m_nSupplies, m_nGoods); });
}

// ---- The window ----------------------------------------------------------------------------------

CShipCargoWindow::CShipCargoWindow(const CShipCargoData& cargo, BOOL detailsFollow) : m_cargo(cargo)
{
    const CShipCargoArray& goods = m_cargo.GetGoods();
    // m_fetch counts by position in the goods array, so the goods must keep their order until
    // Build sorts them. An item id of 0 marks goods whose details are missing. With ids 0, 512, 0
    // and detailsFollow set, entry 1 starts as received and entries 0 and 2 as announced; without
    // detailsFollow those two get no mark.
    m_fetch.Reset(int(goods.GetSize()));
    for (INT_PTR i = 0; i < goods.GetSize(); ++i) {
        if (goods.GetData()[i].GetItemId() != 0)
            m_fetch.MarkReceived(int(i));
        else if (detailsFollow)
            m_fetch.MarkAnnounced(int(i));
    }
}

CShipCargoWindow::~CShipCargoWindow()
{
    // Both popups are created with this window as their parent, so they are destroyed while it and
    // its members still exist.
    if (m_divertWindow.HasParentOrChild()) m_divertWindow.Destroy();
    if (m_destroyWindow.HasParentOrChild()) m_destroyWindow.Destroy();
    EndFromDestructor();
}

BOOL CShipCargoWindow::CreateCentered(CDxWindow* parent)
{
    RECT rect{0, 0, 698, 366};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CShipCargoWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{4, ID_CLOSE}};
    // The close button and the wait sign are all there is at first; the divert and destroy buttons
    // come with Build.
    CreateCommandButtons(kButtons, 1);
    ShowNetWait(16, 16);
}

int CShipCargoWindow::RequestGoodsDetails(const std::vector<int>& batch)
{
    // The batch holds positions in the goods array. They are turned into item keys, since the item
    // id of such goods is still 0.
    std::vector<CItemID> keys;
    keys.reserve(batch.size());
    for (int i : batch) keys.push_back(*m_cargo.GetGoods().GetData()[i].GetItemKey());
    return CommandSends().SendItemKeys(keys.data(), int(keys.size()));
}

void CShipCargoWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    // Once the window is built or shows an error there is nothing left to fetch. The timeout check
    // stays, because a divert sent from the built window is a pending request too.
    if (m_bBuilt || IsErrorShown()) {
        CheckRequestTimeout();
        return;
    }
    // The player's own ship comes first: nothing else until it is known.
    CGameCore* core = CDataContext::Current().GetGameCore();
    CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    // Without an own character there is no ship to wait for, and the fetch goes ahead.
    if (own && !ShipOutlineReady(*own, core->GetDetailRequester())) return;
    switch (TickDetailFetch(
        *this, m_fetch, [this](const std::vector<int>& b) { return RequestGoodsDetails(b); }, FALSE)) {
    // Build sets m_bBuilt, so later ticks take the early return above and do not build again.
    case CDetailFetch::EStep::Complete: Build(); break;
    case CDetailFetch::EStep::Waiting: CheckRequestTimeout(); break;
    default: break;
    }
}

BOOL CShipCargoWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    const std::string operation = answer.operation;
    if (operation == "DeliverShipCargo") {
        const CShipCargoArray* records = RecordAt<CShipCargoArray>(answer, 0);
        return records && MergeCargoDetails(*records, answer.serial, answer.result) ? TRUE : FALSE;
    }
    if (operation == "DeliverShipCargoValues") {
        if (answer.result != 1) return FALSE;
        // Record 0 carries the supplies and record 1 the goods. If either is missing the answer is
        // refused before anything in the cargo changes.
        const CShipCargoArray* supplies = RecordAt<CShipCargoArray>(answer, 0);
        const CShipCargoArray* goods = RecordAt<CShipCargoArray>(answer, 1);
        if (!supplies || !goods) return FALSE;
        return ApplyCargoChange(answer.serial, *supplies, *goods) ? TRUE : FALSE;
    }
    return TRUE;
}

int CShipCargoWindow::MergeCargoDetails(const CShipCargoArray& records, int serial, int result)
{
    // An answer the fetch does not accept counts as taken, so it cannot end the command.
    if (!m_fetch.Accepts(serial)) return 1;
    if (result != 1) return 0;
    for (INT_PTR r = 0; r < records.GetSize(); ++r) {
        const CShipCargo& record = records.GetData()[r];
        const CShipCargoArray& goods = m_cargo.GetGoods();
        int found = -1;
        // Matched by key, because the held entry's item id may still be 0. The search stops at the
        // first match, whose position is what m_fetch needs.
        for (INT_PTR i = 0; i < goods.GetSize() && found < 0; ++i)
            if (*goods.GetData()[i].GetItemKey() == *record.GetItemKey()) found = int(i);
        // One record for goods not held refuses the answer; the records before it stay merged.
        if (found < 0 || !m_cargo.UpdateGoods(record)) return 0;
        m_fetch.MarkReceived(found);
    }
    // Details the server sends unasked can arrive with no request pending, and then there is none
    // to end.
    if (IsRequestPending()) m_fetch.EndAnswer();
    return 1;
}

void CShipCargoWindow::Build()
{
    m_bBuilt = TRUE;
    // The fetch is complete, so its positions no longer have to match the array and the goods can
    // be sorted.
    m_cargo.GetGoods().Sort();
    HideNetWait();
    static const SButtonDef kRows[] = {{193, ID_DIVERT, 304, 118, TRUE}, {247, ID_DESTROY, 340, 302, FALSE}};
    if (!GetDlgItem(ID_DIVERT)) AddButtons(kRows, 2, 0x100000);
    if (!m_preview.HasParentOrChild() && m_preview.CreateAt(332, 16, ID_PREVIEW, this)) {
        CGameCore* core = CDataContext::Current().GetGameCore();
        const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
        BYTE lookValue = 0;
        // Without an own character the preview shows a default CShipInfo with a look value of 0.
        const CShipInfo look = own ? ShipLookOf(*own, &lookValue) : CShipInfo();
        m_preview.SetShip(look, lookValue);
        m_preview.ShowWindow(SHOW_NOACTIVATE);
    }
    m_supplyChild.SetCaption(401);
    if (!m_supplyChild.HasParentOrChild() && m_supplyChild.CreateAt(POINT{16, 16}, ID_SUPPLIES, this))
        m_supplyChild.ShowWindow(SHOW_NOACTIVATE);
    if (!m_goodsGrid.HasParentOrChild() && m_goodsGrid.Create(RECT{16, 144, 304, 320}, 0x80060, ID_GOODS, this)) {
        m_goodsGrid.SetLayout(8, 8, 8, 8, 8, 8, 4);
        m_goodsGrid.ShowWindow(SHOW_NOACTIVATE);
    }
    if (!m_loadRow.HasParentOrChild() && m_loadRow.Create(RECT{594, 296, 698, 322}, MODE_CHILD, 0x20, ID_LOAD, this))
        m_loadRow.ShowWindow(SHOW_NOACTIVATE);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        // The label takes what the divert button leaves of 288, less a gap of 8: beside a button
        // 90 wide it is 190 wide. If the button is missing the rectangle stays zero and the label
        // is 280 wide.
        RECT divert{};
        if (CDxWindow* button = GetDlgItem(ID_DIVERT)) button->GetWindowRect(&divert);
        list->AddLabelBoxXYWH(16, 120, 288 - (int(divert.right - divert.left) + 8), 20, 2, 411, 16, 0, kBlack);
        list->AddVerticalLine(320, 16, 4, 304, 1, kWhite);
    }
    // Called after the children are created, since UpdateContents skips those that do not exist,
    // and before the selection, which needs entries in the grid.
    UpdateContents();
    m_goodsGrid.SetFocus();
    if (m_goodsGrid.GetCount() > 0) m_goodsGrid.SetCurSel(0);
}

void CShipCargoWindow::UpdateContents()
{
    if (m_supplyChild.HasParentOrChild()) m_supplyChild.SetSupplies(m_cargo.GetSupplies());
    m_cargo.GetGoods().Sort();
    if (m_goodsGrid.HasParentOrChild()) m_goodsGrid.SetCargo(m_cargo.GetGoods());
    if (m_loadRow.HasParentOrChild())
        m_loadRow.SetValues(m_cargo.GetSupplies().GetTotalQuantity(), m_cargo.GetGoods().GetTotalQuantity(),
                            LONG(m_cargo.GetHoldCapacity()));
    // Divert needs goods, while destroy takes supplies as well: with no goods and 30 supplies,
    // divert is off and destroy on.
    const BOOL goods = m_cargo.GetGoods().GetSize() > 0;
    if (CDxWindow* divert = GetDlgItem(ID_DIVERT)) divert->EnableWindow(goods);
    if (CDxWindow* destroy = GetDlgItem(ID_DESTROY))
        destroy->EnableWindow(goods || m_cargo.GetSupplies().GetTotalQuantity() != 0);
}

int CShipCargoWindow::ApplyCargoChange(int serial, const CShipCargoArray& supplies, const CShipCargoArray& goods)
{
    if (!IsRequestPending() || serial != GetRequestSerial()) return 1;
    for (INT_PTR i = 0; i < supplies.GetSize(); ++i) {
        const CShipCargo& entry = supplies.GetData()[i];
        // Quantities in the answer are new amounts, not differences: 40 held and an entry of 25
        // leave 25. A supply that reaches 0 keeps its entry, whereas goods at 0 are removed below.
        if (CShipCargo* held = m_cargo.GetSupplies().FindByItemId(entry.GetItemId()))
            held->SetQuantity(entry.GetQuantity());
        else
            tern_log("Note: cargo change names supply %d the ship does not carry\n", int(entry.GetItemId()));
    }
    for (INT_PTR i = 0; i < goods.GetSize(); ++i) {
        const CShipCargo& entry = goods.GetData()[i];
        CShipCargo* held = m_cargo.GetGoods().FindByItemId(entry.GetItemId());
        if (!held) {
            tern_log("Note: cargo change names goods %d the hold does not carry\n", int(entry.GetItemId()));
            continue;
        }
        if (entry.GetQuantity() != 0)
            held->SetQuantity(entry.GetQuantity());
        else
            m_cargo.GetGoods().RemoveByItemId(entry.GetItemId());
    }
    // Undoes what SendDivert set up: the request is closed and the window enabled again.
    EndRequest(TRUE);
    EnableWindow(1);
    SetActiveWindow();
    UpdateContents();
    return 1;
}

void CShipCargoWindow::OpenDivert()
{
    if (m_divertWindow.HasParentOrChild()) m_divertWindow.Destroy();
    if (!m_divertWindow.CreateFor(m_cargo, ID_DIVERT_WINDOW, this)) return;
    m_divertWindow.ShowWindow(SHOW_ACTIVATE);
    // Hidden only once the popup exists; when CreateFor fails, the player still has this window in
    // view. ReturnHere later undoes both the hiding and the title change.
    CDxWindow::ShowWindow(SHOW_HIDE);
    ShowTitleWindow(88, 3004, FALSE);
}

void CShipCargoWindow::OpenDestroy()
{
    if (m_destroyWindow.HasParentOrChild()) m_destroyWindow.Destroy();
    if (!m_destroyWindow.CreateFor(m_cargo, ID_DESTROY_WINDOW, this)) return;
    m_destroyWindow.ShowWindow(SHOW_ACTIVATE);
    CDxWindow::ShowWindow(SHOW_HIDE);
    ShowTitleWindow(91, 3005, FALSE);
}

void CShipCargoWindow::SendDivert()
{
    const CShipCargoArray& chosen = m_divertWindow.GetDivertList();
    if (chosen.GetSize() == 0) return;
    std::vector<SCountedKey> goods;
    for (INT_PTR i = 0; i < chosen.GetSize(); ++i)
        goods.push_back(SCountedKey{*chosen.GetData()[i].GetItemKey(), WORD(chosen.GetData()[i].GetQuantity())});
    const int serial = CommandSends().SendDivertCargo(goods);
    // With -1 or 0 there is no answer to wait for, so the window is not locked.
    if (serial == -1 || serial == 0) return;
    // ApplyCargoChange compares this serial with the answer's. The window is disabled so that the
    // player cannot start a second change in the meantime.
    BeginRequest(serial);
    EnableWindow(0);
}

void CShipCargoWindow::SendDestroy()
{
    const CShipCargoArray& chosen = m_destroyWindow.GetDiscardList();
    // Supplies are sent by their position in SHIP_SUPPLY_IDS, everything else by item key. An
    // entry of 30 with the third supply id gives {0, 0, 30, 0}; supplies not chosen stay 0.
    WORD supplies[4] = {0, 0, 0, 0};
    std::vector<SCountedKey> goods;
    for (INT_PTR i = 0; i < chosen.GetSize(); ++i) {
        const CShipCargo& entry = chosen.GetData()[i];
        int supply = -1;
        for (int s = 0; s < 4; ++s)
            if (entry.GetItemId() == SHIP_SUPPLY_IDS[s]) supply = s;
        if (supply >= 0)
            supplies[supply] = WORD(entry.GetQuantity());
        else
            goods.push_back(SCountedKey{*entry.GetItemKey(), WORD(entry.GetQuantity())});
    }
    // No request is begun here, because OnCommand closes the command right after the send.
    CommandSends().SendDestroyCargo(supplies, goods);
}

void CShipCargoWindow::ReturnHere()
{
    CDxWindow::ShowWindow(SHOW_ACTIVATE);
    SetActiveWindow();
    ShowTitleWindow(kTitleImage, kTitleText, FALSE);
}

int CShipCargoWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CShipCargoWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_DIVERT:
        // The grid exists from Build on, so a click before the details are in does nothing.
        if (code == 0 && m_goodsGrid.HasParentOrChild()) OpenDivert();
        return;
    case ID_DESTROY:
        if (code == 0 && m_goodsGrid.HasParentOrChild()) OpenDestroy();
        return;
    case ID_DIVERT_WINDOW:
        // The divert's choice is read before its window goes; the cargo
        // window then waits, shown but disabled, for the answer.
        if (code == 0) SendDivert();
        if (m_divertWindow.HasParentOrChild()) m_divertWindow.Destroy();
        ReturnHere();
        if (IsRequestPending()) EnableWindow(0);
        return;
    case ID_DESTROY_WINDOW:
        // Code 0 sends the list while the popup still holds it, then ends the command without the
        // sound. Code 1 sends nothing and returns to the cargo window.
        if (code == 0) {
            SendDestroy();
            Close(0);
        } else if (code == 1) {
            if (m_destroyWindow.HasParentOrChild()) m_destroyWindow.Destroy();
            ReturnHere();
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
