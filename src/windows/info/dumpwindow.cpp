/*
 * Lets the player sort copies of the bag's items into a list to throw away and sends that list as
 * one request. CreateFrom clones the bag into m_bag; MoveToDump and MoveBack shift entries between
 * it and m_dumpList, then Refill and UpdateCount bring the grids, the count row and the submit
 * button in line. The owner's bag is not touched by these moves. Clicks in the grids start them,
 * with the calculator in between when part of a stack may be taken.
 */
#include "windows/info/dumpwindow.h"

#include "data/formatmsg.h"
#include "data/rulehelpers.h"
#include "draw2d/rows.h"
#include "game/commands/commandsubmissions.h"
#include "settings/keystate.h"
#include "settings/options.h"
#include "ui/titlewindow.h"

IMPLEMENT_DYNAMIC(CDumpWindow, CCommandBaseWindow)

// The belongings window's count row and its help (belongingswindow.cpp).
int DrawSlotCountRow(CRyDrawLink& list, int used, int capacity, DWORD id, D3DCOLOR colour, POINT at);
void ShowCountHelp(CRyBaseWindow& window);

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr int kKindShipClaim = 12;

}  // namespace

CDumpWindow::CDumpWindow() = default;

CDumpWindow::~CDumpWindow()
{
    // The calculator has this window as its parent, so it goes first.
    CloseCalculator();
    EndFromDestructor();
}

BOOL CDumpWindow::CreateFrom(CDxWindow* owner, const CBelongingsData& data, const CHaveItemList& bag)
{
    m_data = data;
    // Entries left from an earlier opening would otherwise mix with the new copies.
    m_bag.DeleteAll();
    m_dumpList.DeleteAll();
    for (int i = 0; i < bag.GetCount(); ++i) m_bag.AppendItem(CloneHaveItem(bag.GetAt(i)));
    m_pOwner = owner;
    RECT rect{0, 0, 696, 394};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, 0x10, WINDOW_ID, owner);
}

void CDumpWindow::OnCreate()
{
    m_bIncludeClaims = FALSE;
    CCommandBaseWindow::OnCreate();
    ShowTitleWindow(6, 2901, FALSE);
    static const SCommandButtonPair kButtons[] = {{1, ID_SUBMIT}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    AddCheckBox(POINT{16, 332}, 0x10000, ID_CLAIMS, this);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddText(FormatGameMessage(2917), 36, 332, 3, kWhite, -1);
        list->AddVerticalLine(344, 16, 4, 332, 1, kWhite);
        list->AddLabelBoxXYWH(16, 16, 304, 20, 2, 423, 16, 0, kBlack);
        list->AddLabelBoxXYWH(372, 16, 304, 20, 2, 2916, 16, 0, kBlack);
        list->AddSprite(525, 328, 162, 2, kWhite);
        list->AddSprite(524, 328, 182, 2, kWhite);
    }
    if (m_bagGrid.Create(RECT{16, 40, 320, 328}, 0x10060, ID_BAG, this)) m_bagGrid.ShowWindow(SHOW_NOACTIVATE);
    if (m_dumpGrid.Create(RECT{372, 40, 676, 328}, 0x10020, ID_DUMP, this)) m_dumpGrid.ShowWindow(SHOW_NOACTIVATE);
    Refill();
    UpdateCount();
    m_bagGrid.SetFocus();
    if (CDxWindow* cancel = GetDlgItem(ID_CANCEL)) cancel->SetFocus();
}

void CDumpWindow::Refill()
{
    m_bagGrid.SetEnabled(m_bIncludeClaims);
    m_bagGrid.SetItems(m_bag);
    m_dumpGrid.SetEnabled(TRUE);
    m_dumpGrid.SetItems(m_dumpList);
}

void CDumpWindow::UpdateCount()
{
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(ID_COUNT, TRUE);
        DrawSlotCountRow(*list, m_bag.CountSlotItems(), m_data.GetCapacity(), ID_COUNT, kWhite, POINT{252, 328});
    }
    if (CDxWindow* submit = GetDlgItem(ID_SUBMIT)) submit->EnableWindow(m_dumpList.IsEmpty() ? 0 : 1);
}

void CDumpWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    ShowCountHelp(*this);
}

void CDumpWindow::MoveToDump(CItemBaseData* item, LONG count)
{
    // An item that is null or no longer in m_bag is refused, which matters because the
    // calculator's item is remembered from one event to a later one.
    if (!item || m_bag.IndexOf(item) < 0 || count < 1) return;
    // Asking for 50 of a stack of 30 moves 30.
    if (count > item->GetCount()) count = item->GetCount();
    // The copy is made while the item still exists: RemoveCount may take the whole entry out of
    // the bag, and removed then frees it on return.
    std::unique_ptr<CItemBaseData> copy = CloneHaveItem(item);
    if (!copy) return;
    copy->SetCount(count);
    // Merged into an equal entry: the copy is not kept.
    m_dumpList.AddMerge(copy);
    std::unique_ptr<CItemBaseData> removed;
    m_bag.RemoveCount(item, count, removed);
    Refill();
    UpdateCount();
}

void CDumpWindow::MoveBack(CItemBaseData* item)
{
    if (!item || m_dumpList.IndexOf(item) < 0) return;
    std::unique_ptr<CItemBaseData> removed;
    // The whole count is taken, so the entry itself comes out in removed and can be merged into
    // the bag.
    if (!m_dumpList.RemoveCount(item, item->GetCount(), removed) || !removed) return;
    m_bag.AddMerge(removed);
    Refill();
    UpdateCount();
}

void CDumpWindow::SetIncludeClaims(BOOL on)
{
    m_bIncludeClaims = on;
    // Switching the box off sends the ship claims already picked back to the bag, so they do not
    // stay in the request.
    if (!on) {
        // Runs backwards because taking an entry out shifts those behind it, which have been
        // looked at by then.
        for (int i = m_dumpList.GetCount() - 1; i >= 0; --i) {
            CItemBaseData* item = m_dumpList.GetAt(i);
            if (GetItemKind(item->GetItemId()) != kKindShipClaim) continue;
            std::unique_ptr<CItemBaseData> removed;
            if (m_dumpList.RemoveCount(item, item->GetCount(), removed) && removed) m_bag.AddMerge(removed);
        }
    }
    Refill();
    UpdateCount();
}

void CDumpWindow::Submit()
{
    std::vector<SCountedKey> items;
    std::vector<BYTE> claims;
    for (int i = 0; i < m_dumpList.GetCount(); ++i) {
        const CItemBaseData& item = *m_dumpList.GetAt(i);
        const LONG id = item.GetItemId();
        // Entries of kind group 2 are left out of the request. Ship claims travel as their flag,
        // the rest as key and count.
        if (GetItemKindGroup(id) == 2) continue;
        if (GetItemKind(id) == kKindShipClaim) {
            if (const auto* claim = dynamic_cast<const CShipClaim*>(&item)) claims.push_back(claim->GetClaimFlag());
            continue;
        }
        items.push_back(SCountedKey{item.GetItemKey(), WORD(item.GetCount())});
    }
    // Ending the command destroys this window.
    CommandSubmissions().SubmitDump(items, claims);
}

void CDumpWindow::OpenCalculator(CItemBaseData* item, DWORD index)
{
    CloseCalculator();
    RECT cell{};
    m_bagGrid.GetItemRectByData(&cell, index);
    // Kept until the calculator answers under ID_CALC; CloseCalculator clears it.
    m_pCalcItem = item;
    const SCalcParam param(DWORD(item->GetCount()), 1, index);
    if (m_calc.Create(POINT{cell.left, cell.bottom - 2}, 0xD8, ID_CALC, param, this)) m_calc.ShowWindow(SHOW_ACTIVATE);
}

void CDumpWindow::CloseCalculator()
{
    if (m_calc.HasParentOrChild()) m_calc.Destroy();
    m_pCalcItem = nullptr;
}

int CDumpWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // The owner is told by a posted command; the window does not take itself down here.
    if (m_pOwner) m_pOwner->PostCommand(WINDOW_ID, 0, 0);
    return 1;
}

void CDumpWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_BAG: {
        if (code != CSelectGridChild::CODE_CLICK) return;
        CItemBaseData* item = m_bagGrid.GetEntry(DWORD(value));
        if (!item) return;
        // A single item moves at once, and Control moves a whole stack; otherwise a stack of 2 or
        // more opens the calculator for the amount.
        if (!item->IsCountable() || item->GetCount() < 2)
            MoveToDump(item, 1);
        else if (IsControlKeyHeld())
            MoveToDump(item, item->GetCount());
        else
            OpenCalculator(item, DWORD(value));
        return;
    }
    case ID_DUMP:
        if (code == CSelectGridChild::CODE_CLICK) MoveBack(m_dumpGrid.GetEntry(DWORD(value)));
        return;
    case ID_CALC: {
        if (code != CRyCalcWin::CODE_OK && code != CRyCalcWin::CODE_CANCEL) return;
        // Item and amount are read first, since CloseCalculator clears the one and destroys the
        // window holding the other.
        CItemBaseData* item = m_pCalcItem;
        const LONG amount = LONG(m_calc.GetValue());
        CloseCalculator();
        SetActiveWindow();
        if (code == CRyCalcWin::CODE_OK) MoveToDump(item, amount);
        return;
    }
    case ID_SUBMIT:
        if (code == 0) Submit();
        return;
    case ID_CLAIMS:
        if (code == 0)
            if (auto* box = dynamic_cast<CDxButton*>(GetDlgItem(ID_CLAIMS))) SetIncludeClaims(box->GetCheck());
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
