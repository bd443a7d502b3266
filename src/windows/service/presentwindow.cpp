/*
 * Collects the items behind a list of keys, shows them in a grid and submits the key of the one
 * chosen. The timer drives the work: it sends batches of keys, answers are merged into m_items,
 * and once the fetch is complete Build creates the grid and stops further requests. The fetch
 * addresses candidates by their position in m_packs, so that order must not change. The grid's
 * cells point at items owned by m_items, which therefore has to outlive them. Submitting a key, or
 * null for none, ends the command and may delete the window.
 */
#include "windows/service/presentwindow.h"

#include "data/rulehelpers.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/equiptips.h"
#include "settings/options.h"
#include "ui/itemparts.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CGridPresentChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CSelectPresentWindow, CCommandBaseWindow)

namespace {

using windraw::PartAt;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kStyle = 0x10;
constexpr DWORD kGridStyle = 0x50060;
constexpr DWORD kCellFrame = 593;
constexpr DWORD kWornMark = 207;
constexpr DWORD kSpecialMark = 206;

}  // namespace

// ---- Grid ----------------------------------------------------------------------------------------

CGridPresentItem::CGridPresentItem(const CItemBaseData* item) : m_pItem(item)
{
    // The order here fixes the part numbers used in BuildParts: 0 icon, 1 worn mark, 2 cell frame,
    // 3 special mark.
    static constexpr SPartDef kParts[] = {{0, 0, CItemParts::PART_HITTEST | CItemParts::PART_MOVES},
                                          {2, 2, CItemParts::PART_MOVES},
                                          {2, 2, 0},
                                          {2, 30, CItemParts::PART_MOVES}};
    SetPrims(kParts, 4);
}

void CGridPresentItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    // The icon and both marks are conditional, so the old primitives are cleared first; otherwise
    // a part that is not set again would keep its previous one.
    ClearPrims();
    const D3DCOLOR colour = m_pItem->GetAvailable() ? kWhite : kGrey;
    SStillImageKey key;
    if (m_pItem->GetIcon(key))
        GetPrim(0).primitive =
            list->AddStillAt(key.m_nCache, DWORD(key.m_nSet), DWORD(key.m_nImage), PartAt(*this, 0), 7, colour);
    // An item holds one badge value, so a cell shows the worn mark or the special mark, never
    // both.
    if (m_pItem->GetBadge() == CSelectPresentWindow::BADGE_WORN)
        GetPrim(1).primitive = list->AddSpriteAt(kWornMark, PartAt(*this, 1), 12, colour);
    GetPrim(2).primitive = list->AddSpriteAt(kCellFrame, PartAt(*this, 2), 7, colour);
    if (m_pItem->GetBadge() == CSelectPresentWindow::BADGE_SPECIAL)
        GetPrim(3).primitive = list->AddSpriteAt(kSpecialMark, PartAt(*this, 3), 12, colour);
}

CGridPresentChild::~CGridPresentChild() { EndFromDestructor(); }

void CGridPresentChild::Refill(const CPresentList& items)
{
    RefillItems(*this, ERefillSelection::Clear, [&] {
        // Cells are added in list order and keep the item pointers, so a caller that wants sorted
        // cells sorts the list before this call.
        for (int i = 0; i < items.GetCount(); ++i) AddItem(new CGridPresentItem(items.GetAt(i)));
    });
}

const CItemBaseData* CGridPresentChild::GetSelectedData() const
{
    // The cast gives null when nothing is selected, so callers need just one null test.
    const auto* item = dynamic_cast<const CGridPresentItem*>(GetSelectedItem());
    return item ? &item->GetItem() : nullptr;
}

void CGridPresentChild::OnHoverItem(CSelectGridItem* item)
{
    CDetailInfoManager& tips = GetDetailInfoManager();
    RECT screen;
    const auto* equip =
        item ? dynamic_cast<const CEquipItem*>(&static_cast<CGridPresentItem*>(item)->GetItem()) : nullptr;
    // equip is null for a missing cell as well as for an item that is not equipment, so item is
    // used only once it is known to exist. In both cases an open tip of this grid is closed.
    if (!equip || !item->GetScreenRect(&screen)) {
        tips.CloseForOwner(GetTipOwnerSlot());
        return;
    }
    tips.OpenDetailInfo(DETAIL_INFO_EQUIP, screen, SEquipTipData(equip->GetEquipData()), GetTipOwnerSlot());
}

// ---- Window --------------------------------------------------------------------------------------

CSelectPresentWindow::CSelectPresentWindow(const CIndexPackArray& packs)
{
    // The packs are copied because their state is changed here. Index i in m_packs and index i in
    // m_fetch stand for the same candidate from now on.
    for (INT_PTR i = 0; i < packs.GetSize(); ++i) {
        SIndexPack pack = packs.GetAt(i);
        pack.m_dwState = CDetailFetch::STATE_ASK;
        m_packs.Add(pack);
    }
    m_fetch.Reset(int(m_packs.GetSize()));
}

CSelectPresentWindow::~CSelectPresentWindow() { EndFromDestructor(); }

BOOL CSelectPresentWindow::Create(CDxWindow* parent)
{
    RECT rect{0, 0, 340, 374};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CSelectPresentWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_PRESENT}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    // Nothing can be presented until the items have arrived, so the button starts disabled and the
    // focus goes to the close button. Build moves the focus to the grid if it has items.
    if (CDxWindow* present = GetDlgItem(ID_PRESENT)) present->EnableWindow(0);
    if (CDxWindow* close = GetDlgItem(ID_CLOSE)) close->SetFocus();
}

int CSelectPresentWindow::RequestItems(const std::vector<int>& batch)
{
    std::vector<CItemID> keys;
    // The batch holds positions in m_packs, which are turned into the item keys the request needs.
    for (int i : batch) keys.push_back(m_packs.GetAt(i).m_key);
    return CommandSends().SendItemKeys(keys.data(), int(keys.size()));
}

void CSelectPresentWindow::OnTimer(DWORD /*ms*/)
{
    // The fetch replaces the request time-out of the base.
    if (m_bBuilt || IsErrorShown()) return;
    // Only a sent batch or a completed fetch needs work here. After a send the new states are
    // copied to the packs; on completion Build sets m_bBuilt, which turns later ticks into no-ops.
    switch (TickDetailFetch(
        *this, m_fetch, [this](const std::vector<int>& batch) { return RequestItems(batch); }, TRUE)) {
    case CDetailFetch::EStep::Sent:
        for (int i = 0; i < m_fetch.GetCount(); ++i) m_packs.GetAt(i).m_dwState = DWORD(m_fetch.GetState(i));
        break;
    case CDetailFetch::EStep::Complete: Build(); break;
    default: break;
    }
}

BOOL CSelectPresentWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    const CPresentList* items = nullptr;
    if (!answer.records.empty()) {
        // any_cast matches the exact type, so a pointer to a const list and one to a non-const
        // list need separate tests. An answer holding neither is not for this window and is
        // reported as handled.
        if (auto* const* p = std::any_cast<CPresentList*>(&answer.records[0])) items = *p;
        if (auto* const* p = std::any_cast<const CPresentList*>(&answer.records[0])) items = *p;
    }
    if (!items) return TRUE;
    return MergeItems(*items, answer.serial, answer.result) ? TRUE : FALSE;
}

int CSelectPresentWindow::MergeItems(const CPresentList& items, int serial, int result)
{
    // The serial is tested before the result, so a failed answer that the fetch does not accept
    // cannot end the command.
    if (!m_fetch.Accepts(serial)) return 1;
    if (result != 1) return 0;
    for (int r = 0; r < items.GetCount(); ++r) {
        const CItemBaseData* item = items.GetAt(r);
        if (!item) return 0;
        const CItemID key = item->GetItemKey();
        const int found =
            m_fetch.ReceiveAsked(0, m_fetch.GetCount(), [&](int i) { return m_packs.GetAt(i).m_key == key; });
        // An item whose key matches no candidate the fetch accepts makes the whole answer refused.
        if (found < 0) return 0;
        m_packs.GetAt(found).m_dwState = CDetailFetch::STATE_RECEIVED;
        // An item with count 0 is marked received but not shown. The fetch can therefore complete
        // with an empty grid.
        if (item->GetCount() == 0) continue;
        std::unique_ptr<CItemBaseData> copy = CreateItemCopy(item);
        if (!copy) continue;
        if (const auto* equip = dynamic_cast<const CEquipItem*>(copy.get())) {
            // A set high half of the byte wins over the low half: 0x12 is 18 and gives the worn
            // badge, 0x02 gives the special badge, and 0 leaves the badge as it was copied.
            const BYTE mark = equip->GetEquipData().m_byAttr1;
            if (mark > 15)
                copy->SetBadge(BADGE_WORN);
            else if ((mark & 0x0F) != 0)
                copy->SetBadge(BADGE_SPECIAL);
        }
        m_items.Add(std::move(copy));
    }
    // The grid is created in Build, so this refill is skipped while the first fetch is still
    // running.
    if (m_grid.HasParentOrChild()) m_grid.Refill(m_items);
    m_fetch.EndAnswer();
    // Copied after EndAnswer so that the packs hold the states the fetch has settled on.
    for (int i = 0; i < m_fetch.GetCount(); ++i) m_packs.GetAt(i).m_dwState = DWORD(m_fetch.GetState(i));
    return 1;
}

void CSelectPresentWindow::Build()
{
    m_bBuilt = TRUE;
    HideNetWait();
    if (!m_grid.HasParentOrChild() && m_grid.Create(RECT{16, 40, 320, 328}, kGridStyle, ID_GRID, this))
        m_grid.ShowWindow(SHOW_NOACTIVATE);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->AddLabelBoxXYWH(16, 16, 304, 20, 2, 457, 16, 0, kBlack);
    if (m_grid.HasParentOrChild()) {
        // Refill keeps list order, so the sort has to come first.
        m_items.Sort();
        m_grid.Refill(m_items);
        if (m_grid.GetCount() > 0) {
            m_grid.SetFocus();
            m_grid.SetCurSel(0);
        }
    }
    UpdatePresentButton();
}

void CSelectPresentWindow::UpdatePresentButton()
{
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->RemoveByMask(ID_DETAILS, TRUE);
    const CItemBaseData* item = m_grid.HasParentOrChild() ? m_grid.GetSelectedData() : nullptr;
    if (CDxWindow* present = GetDlgItem(ID_PRESENT)) present->EnableWindow(item && item->GetAvailable());
}

void CSelectPresentWindow::Present()
{
    const CItemBaseData* item = m_grid.HasParentOrChild() ? m_grid.GetSelectedData() : nullptr;
    // A double click reaches this method without the button, so availability is tested here as
    // well.
    if (!item || !item->GetAvailable()) return;
    // The key is copied to a local because the item belongs to this window, which the submission
    // may delete.
    const CItemID key = item->GetItemKey();
    // Ending the command closes (and may delete) this window.
    CommandSubmissions().SubmitPresent(&key);
}

int CSelectPresentWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // A null key ends the command without a present.
    CommandSubmissions().SubmitPresent(nullptr);
    return 1;
}

void CSelectPresentWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_PRESENT:
        if (code == 0) Present();
        return;
    case ID_GRID:
        if (code == CSelectGridChild::CODE_SELECT)
            UpdatePresentButton();
        else if (code == CSelectGridChild::CODE_DOUBLE_CLICK)
            Present();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
