/*
 * Moves items between the player's bag and a binder on a working copy, and submits the binder's
 * final contents. CreateFrom has to open the window, as it fills that copy and the opening state
 * that CanSubmit compares with. Grid clicks reach OnCommand, which moves an item at once or asks
 * for a count in the calculator first. The move methods change m_data, keep slotsUsed in step with
 * the bag and end in Refresh, which marks what can move, redraws the counts, refills the four
 * grids and sets the buttons.
 */
#include "windows/info/bagbinderwindow.h"

#include <algorithm>
#include <cstdio>

#include "data/formatmsg.h"
#include "data/rulehelpers.h"
#include "draw2d/stillcache.h"
#include "draw2d/rows.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/itemtips.h"
#include "settings/keystate.h"
#include "settings/options.h"
#include "ui/itemparts.h"
#include "windows/common/itemtips.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CGridBagBinderChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CBagBinderWindow, CCommandBaseWindow)

int DrawSlotCountRow(CRyDrawLink& list, int used, int capacity, DWORD id, D3DCOLOR colour, POINT at);

namespace {

using windraw::PartAt;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr D3DCOLOR kGrey = 0xFF909090;
constexpr D3DCOLOR kOver = 0xFFFF8080;
// These four index m_grids as well as the rectangle and id tables in OnCreate, so a change of
// order has to be made in all of them.
constexpr int kBagConsumables = 0;
constexpr int kBagDocuments = 1;
constexpr int kBinderConsumables = 2;
constexpr int kBinderDocuments = 3;

LONG StackOf(CBagBinderItemArray& array, LONG itemId)
{
    const COtherItem* held = array.FindByItemId(itemId);
    return held ? held->GetCount() : 0;
}

}  // namespace

// ---- Grid -----------------------------------------------------------------------------------------

CGridBagBinderItem::CGridBagBinderItem(const COtherItem* item, DWORD index) : m_pItem(item)
{
    static constexpr SPartDef kParts[] = {{0, 0, 6}, {2, 2, 0}, {44, 44, 3}};
    m_dwUser = index;
    SetPrims(kParts, 3);
    SetDisabled(item->GetAvailable() == 0);
}

void CGridBagBinderItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    const D3DCOLOR colour = m_pItem->GetAvailable() ? kWhite : kGrey;
    SStillKey key;
    if (MakeItemStillKey(DWORD(m_pItem->GetItemId()), &key))
        GetPrim(0).primitive = list->AddStillByKeyAt(key, PartAt(*this, 0), 7, colour);
    GetPrim(1).primitive = list->AddSpriteAt(593, PartAt(*this, 1), 7, colour);
    if (m_pItem->IsCountable())
        GetPrim(2).primitive = list->AddNumber8RightAt(DWORD(m_pItem->GetCount()), PartAt(*this, 2), 7, colour);
}

CGridBagBinderChild::~CGridBagBinderChild() { EndFromDestructor(); }

// The grid keeps its own copy, so the window may change its arrays without touching the cells. The
// copy is made before the cells are added, because each cell points into m_items and a later copy
// could move the elements.
void CGridBagBinderChild::SetItems(const CBagBinderItemArray& items)
{
    RefillItems(*this, ERefillSelection::Clear, [&] {
        m_items.Copy(items);
        for (INT_PTR i = 0; i < m_items.GetSize(); ++i) AddItem(new CGridBagBinderItem(&m_items.GetAt(i), DWORD(i)));
    });
}

// A negative value becomes a huge DWORD and gives null, as does an index past the end. The pointer
// holds until the next SetItems, so until the window's next Refresh.
const COtherItem* CGridBagBinderChild::GetEntry(DWORD index) const
{
    return index < DWORD(m_items.GetSize()) ? &m_items.GetAt(INT_PTR(index)) : nullptr;
}

void CGridBagBinderChild::OnHoverItem(CSelectGridItem* item)
{
    CDetailInfoManager& tips = GetDetailInfoManager();
    RECT screen;
    if (!item || !item->GetScreenRect(&screen)) {
        tips.CloseForOwner(GetTipOwnerSlot());
        return;
    }
    const COtherItem& entry = static_cast<CGridBagBinderItem*>(item)->GetItem();
    const LONG id = entry.GetItemId();
    E_DETAIL_INFO kind = DETAIL_INFO_CONSU_EXP;
    switch (GetItemKind(id)) {
    case 15:
    case 21: kind = DETAIL_INFO_CONSU_EXP; break;
    case 17: kind = DETAIL_INFO_RECOMMEND_EXP; break;
    case 18: kind = DETAIL_INFO_RECIPE_NOTE_EXP; break;
    case 19: kind = DETAIL_INFO_TREASURE_MAP_EXP; break;
    default: tips.CloseForOwner(GetTipOwnerSlot()); return;
    }
    OpenItemTip(kind, screen, id, WORD(entry.GetValue()), GetTipOwnerSlot());
}

// ---- Window ---------------------------------------------------------------------------------------

CBagBinderWindow::CBagBinderWindow() = default;

CBagBinderWindow::~CBagBinderWindow()
{
    CloseCalculator();
    EndFromDestructor();
}

// Everything is filled in before Create, because OnCreate refreshes from m_data. The arrays are
// sorted first, so the grids open in the same order that the document moves restore after an
// insertion.
BOOL CBagBinderWindow::CreateFrom(CDxWindow* owner, int windowId, const CBagBinderData& data)
{
    m_data.bagConsumables.Copy(data.bagConsumables);
    m_data.bagDocuments.Copy(data.bagDocuments);
    m_data.binderConsumables.Copy(data.binderConsumables);
    m_data.binderDocuments.Copy(data.binderDocuments);
    m_data.slotsUsed = data.slotsUsed;
    m_data.binderSlots = data.binderSlots;
    for (CBagBinderItemArray* array :
         {&m_data.bagConsumables, &m_data.bagDocuments, &m_data.binderConsumables, &m_data.binderDocuments})
        array->Sort();
    // Only the binder's side is remembered: CanSubmit looks for changes there, and what leaves the
    // binder shows up in the bag.
    m_openingConsumables.Copy(m_data.binderConsumables);
    m_openingDocuments.Copy(m_data.binderDocuments);
    m_pOwner = owner;
    RECT rect{0, 0, 640, 394};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, 0x10, windowId, owner);
}

void CBagBinderWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_SUBMIT}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    static const RECT kRects[4] = {{16, 40, 320, 160}, {16, 200, 320, 320}, {372, 40, 620, 104}, {372, 200, 620, 320}};
    static const int kIds[4] = {ID_BAG_CONSUMABLES, ID_BAG_DOCUMENTS, ID_BINDER_CONSUMABLES, ID_BINDER_DOCUMENTS};
    for (int i = 0; i < 4; ++i)
        if (m_grids[i].Create(kRects[i], i == kBinderConsumables ? 0x60 : 0x10060, kIds[i], this))
            m_grids[i].ShowWindow(SHOW_NOACTIVATE);
    m_grids[kBagConsumables].SetFocus();
    static const SButtonDef kFill[] = {{286, ID_FILL, 320, 14, TRUE}};
    AddButtons(kFill, 1, 0x100000);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        int fillWidth = 0;
        if (CDxWindow* fill = GetDlgItem(ID_FILL)) {
            RECT r;
            fill->GetWindowRect(&r);
            fillWidth = int(r.right - r.left);
        }
        list->AddVerticalLine(344, 16, 4, 332, 1, kWhite);
        list->AddLabelBoxXYWH(16, 16, 296 - fillWidth, 20, 2, 429, 16, 0, kBlack);
        static const SLabelBoxEntry kBag[] = {{16, 176, 444, 0}};
        AddLabelBoxes(*list, kBag, 1, 304, 2, 16);
        static const SLabelBoxEntry kBinder[] = {{372, 16, 480, 0}, {372, 176, 479, 0}};
        AddLabelBoxes(*list, kBinder, 2, 248, 2, 16);
    }
    Refresh();
}

// Marks what may still move to the other side. The flags are reset first, so a limit that no
// longer applies frees its items again. The binder's documents are left out because no rule below
// marks them.
void CBagBinderWindow::UpdateAvailability()
{
    for (CBagBinderItemArray* array : {&m_data.bagConsumables, &m_data.binderConsumables, &m_data.bagDocuments})
        for (INT_PTR i = 0; i < array->GetSize(); ++i) array->GetAt(i).SetAvailable(1);
    const LONG stacks = LONG(m_data.binderConsumables.GetSize());
    for (INT_PTR i = 0; i < m_data.bagConsumables.GetSize(); ++i) {
        COtherItem& item = m_data.bagConsumables.GetAt(i);
        const COtherItem* stack = m_data.binderConsumables.FindByItemId(item.GetItemId());
        // An item with a stack in the binder needs room in that stack; one without needs a free
        // binder slot. With all slots taken, an item whose stack is part full stays available, and
        // one without a stack turns grey.
        if (stack ? stack->GetCount() >= STACK : stacks >= m_data.binderSlots) item.SetAvailable(0);
    }
    // The way back has one limit here: the bag may hold at most STACK of an item. A full bag does
    // not block the move; CanSubmit deals with that.
    for (INT_PTR i = 0; i < m_data.binderConsumables.GetSize(); ++i) {
        COtherItem& item = m_data.binderConsumables.GetAt(i);
        if (StackOf(m_data.bagConsumables, item.GetItemId()) >= STACK) item.SetAvailable(0);
    }
    if (m_data.binderDocuments.GetSize() == DOCUMENTS)
        for (INT_PTR i = 0; i < m_data.bagDocuments.GetSize(); ++i) m_data.bagDocuments.GetAt(i).SetAvailable(0);
}

// The availability has to be worked out before the grids are filled, because they copy the items
// and each cell reads the flag when it is made. Methods that change m_data call this last, once
// both sides and slotsUsed agree.
void CBagBinderWindow::Refresh()
{
    UpdateAvailability();
    const LONG stacks = LONG(m_data.binderConsumables.GetSize());
    const LONG documents = LONG(m_data.binderDocuments.GetSize());
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(ID_COUNT, TRUE);
        DrawSlotCountRow(*list, m_data.slotsUsed, BAG_SLOTS, ID_COUNT, m_data.slotsUsed > BAG_SLOTS ? kOver : kWhite,
                         POINT{252, 328});
        // Gives each new primitive the id that the next refresh removes by; one without it would
        // stay on screen under the new values.
        const auto tag = [](CDrawPrimitive* p) {
            if (p) p->SetId(ID_COUNT);
        };
        CParamDigit held(stacks), most(m_data.binderSlots);
        tag(list->AddTextBottomRight(FormatGameMessage(481, &held, &most), 620, 124, 3,
                                     stacks > m_data.binderSlots ? kOver : kWhite, -1));
        CParamDigit docs(documents), docMost(DOCUMENTS);
        tag(list->AddTextBottomRight(FormatGameMessage(481, &docs, &docMost), 620, 340, 3,
                                     documents > DOCUMENTS ? kOver : kWhite, -1));
        // In each pair the first sprite changes when the binder's side is full and the second when
        // it is empty, so the pairs follow the contents at each refresh.
        tag(list->AddSprite(stacks >= m_data.binderSlots ? 446 : 525, 328, 52, 2, kWhite));
        tag(list->AddSprite(stacks == 0 ? 444 : 524, 328, 72, 2, kWhite));
        tag(list->AddSprite(documents >= DOCUMENTS ? 446 : 525, 328, 240, 2, kWhite));
        tag(list->AddSprite(documents == 0 ? 444 : 524, 328, 260, 2, kWhite));
    }
    m_grids[kBagConsumables].SetItems(m_data.bagConsumables);
    m_grids[kBagDocuments].SetItems(m_data.bagDocuments);
    m_grids[kBinderConsumables].SetItems(m_data.binderConsumables);
    m_grids[kBinderDocuments].SetItems(m_data.binderDocuments);
    if (CDxWindow* submit = GetDlgItem(ID_SUBMIT)) submit->EnableWindow(CanSubmit());
    if (CDxWindow* fill = GetDlgItem(ID_FILL)) fill->EnableWindow(CanFill());
}

// Does not check STACK or the binder's slots, so the caller has to limit the count; a count below
// 1, as from a full stack, does nothing. It works on a copy because item may lie in a grid's
// array, which Refresh replaces.
void CBagBinderWindow::MoveToBinder(const COtherItem& item, LONG count)
{
    if (count < 1) return;
    const COtherItem moved = item;
    m_data.binderConsumables.AddCount(moved, count);
    // A true result is taken as the bag's stack having been used up, which frees one slot; a
    // partly moved stack keeps its slot.
    if (m_data.bagConsumables.RemoveCount(moved, count)) --m_data.slotsUsed;
    Refresh();
}

void CBagBinderWindow::MoveToBelongings(const COtherItem& item, LONG count)
{
    if (count < 1) return;
    const COtherItem moved = item;
    m_data.binderConsumables.RemoveCount(moved, count);
    // A new stack in the bag takes a slot. The count may rise above BAG_SLOTS here: Refresh then
    // shows it in red and CanSubmit refuses until enough has been moved back.
    if (m_data.bagConsumables.AddCount(moved, count)) ++m_data.slotsUsed;
    Refresh();
}

void CBagBinderWindow::MoveDocumentIn(const COtherItem& item)
{
    COtherItem moved = item;
    // Documents are matched by key and move whole. One that is no longer in the bag is ignored, so
    // slotsUsed cannot drop twice for the same document.
    if (!m_data.bagDocuments.ContainsKey(moved)) return;
    m_data.bagDocuments.RemoveCount(moved, moved.GetCount());
    m_data.binderDocuments.Add(moved);
    m_data.binderDocuments.Sort();
    --m_data.slotsUsed;
    Refresh();
}

void CBagBinderWindow::MoveDocumentOut(const COtherItem& item)
{
    COtherItem moved = item;
    if (!m_data.binderDocuments.ContainsKey(moved)) return;
    m_data.binderDocuments.RemoveCount(moved, moved.GetCount());
    m_data.bagDocuments.Add(moved);
    m_data.bagDocuments.Sort();
    ++m_data.slotsUsed;
    Refresh();
}

// Tops up stacks the binder already has; items without a stack there stay in the bag. A stack 4
// short of STACK with 10 in the bag takes 4 and leaves 6, while with 3 in the bag it takes all 3.
// One refresh follows at the end.
void CBagBinderWindow::FillStacks()
{
    for (INT_PTR i = 0; i < m_data.binderConsumables.GetSize(); ++i) {
        const COtherItem stack = m_data.binderConsumables.GetAt(i);
        if (stack.GetCount() >= STACK) continue;
        const COtherItem* bag = m_data.bagConsumables.FindByItemId(stack.GetItemId());
        if (!bag) continue;
        // Copied because the two calls below change the arrays that stack and bag were read from.
        const COtherItem from = *bag;
        const LONG n = std::min(from.GetCount(), LONG(STACK) - stack.GetCount());
        m_data.binderConsumables.AddCount(from, n);
        if (m_data.bagConsumables.RemoveCount(from, n)) --m_data.slotsUsed;
    }
    Refresh();
}

BOOL CBagBinderWindow::CanFill() const
{
    auto& bag = const_cast<CBagBinderItemArray&>(m_data.bagConsumables);
    for (INT_PTR i = 0; i < m_data.binderConsumables.GetSize(); ++i) {
        const COtherItem& stack = m_data.binderConsumables.GetAt(i);
        if (stack.GetCount() < STACK && bag.FindByItemId(stack.GetItemId())) return TRUE;
    }
    return FALSE;
}

BOOL CBagBinderWindow::CanSubmit() const
{
    if (m_data.slotsUsed > BAG_SLOTS) return FALSE;
    if (m_data.binderConsumables.GetSize() != m_openingConsumables.GetSize() ||
        m_data.binderDocuments.GetSize() != m_openingDocuments.GetSize())
        return TRUE;
    // As the sizes are equal here, checking one direction is enough: if each stack has its match
    // at opening, nothing is missing on the other side. Taking 5 out and putting 5 back therefore
    // counts as no change.
    auto& opening = const_cast<CBagBinderItemArray&>(m_openingConsumables);
    for (INT_PTR i = 0; i < m_data.binderConsumables.GetSize(); ++i) {
        const COtherItem& stack = m_data.binderConsumables.GetAt(i);
        const COtherItem* before = opening.FindByItemId(stack.GetItemId());
        if (!before || before->GetCount() != stack.GetCount()) return TRUE;
    }
    for (INT_PTR i = 0; i < m_data.binderDocuments.GetSize(); ++i)
        if (!m_openingDocuments.ContainsKey(m_data.binderDocuments.GetAt(i))) return TRUE;
    return FALSE;
}

// Sends the binder's whole contents and not the differences. Entry i of ids belongs to entry i of
// counts, so the two have to grow together.
void CBagBinderWindow::Submit()
{
    std::vector<DWORD> ids;
    std::vector<WORD> counts;
    std::vector<CItemID> keys;
    for (INT_PTR i = 0; i < m_data.binderConsumables.GetSize(); ++i) {
        const COtherItem& stack = m_data.binderConsumables.GetAt(i);
        ids.push_back(DWORD(stack.GetItemId()));
        counts.push_back(WORD(stack.GetCount()));
    }
    for (INT_PTR i = 0; i < m_data.binderDocuments.GetSize(); ++i)
        keys.push_back(m_data.binderDocuments.GetAt(i).GetItemKey());
    // Ending the command destroys this window.
    CommandSubmissions().SubmitBagBinder(ids, counts, keys);
}

void CBagBinderWindow::OpenCalculator(const COtherItem& item, DWORD index, LONG maximum, int id)
{
    // There is one calculator for both directions, so one that is still open has to go before it
    // is created again.
    CloseCalculator();
    RECT cell{};
    m_grids[id == ID_CALC_IN ? kBagConsumables : kBinderConsumables].GetItemRectByData(&cell, index);
    // The item is kept by value until the answer arrives, since a refresh in between would replace
    // the grid's entry.
    m_calcItem = item;
    const SCalcParam param(DWORD(std::max<LONG>(maximum, 1)), 1, index);
    if (m_calc.Create(POINT{cell.left, cell.bottom - 2}, 0xD8, id, param, this)) m_calc.ShowWindow(SHOW_ACTIVATE);
}

void CBagBinderWindow::CloseCalculator()
{
    if (m_calc.HasParentOrChild()) m_calc.Destroy();
}

// Submits nothing: the moves stay in this window's copy, and the owner, if there is one, is told
// by a posted command with this window's id.
int CBagBinderWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    if (m_pOwner) m_pOwner->PostCommand(GetWindowId(), 1, 0);
    return 1;
}

void CBagBinderWindow::OnCommand(int id, int code, int value)
{
    const bool click = code == CSelectGridChild::CODE_CLICK;
    switch (id) {
    case ID_BAG_CONSUMABLES:
        if (const COtherItem* item = click ? m_grids[kBagConsumables].GetEntry(DWORD(value)) : nullptr) {
            // The most that can move is the smaller of what the bag holds and what the binder's
            // stack still takes: 10 in the bag and room for 3 give 3. With Control held that
            // amount moves without asking.
            const LONG limit = LONG(STACK) - StackOf(m_data.binderConsumables, item->GetItemId());
            const LONG most = std::min(item->GetCount(), limit);
            // A single or uncountable item leaves nothing to choose, so it moves at once.
            if (item->IsCountable() && item->GetCount() != 1) {
                if (IsControlKeyHeld())
                    MoveToBinder(*item, most);
                else
                    OpenCalculator(*item, DWORD(value), most, ID_CALC_IN);
            } else {
                MoveToBinder(*item, 1);
            }
        }
        return;
    case ID_BAG_DOCUMENTS:
        if (const COtherItem* item = click ? m_grids[kBagDocuments].GetEntry(DWORD(value)) : nullptr)
            MoveDocumentIn(*item);
        return;
    case ID_BINDER_CONSUMABLES:
        if (const COtherItem* item = click ? m_grids[kBinderConsumables].GetEntry(DWORD(value)) : nullptr) {
            if (!item->IsCountable() || item->GetCount() == 1) {
                MoveToBelongings(*item, 1);
                return;
            }
            const LONG limit = LONG(STACK) - StackOf(m_data.bagConsumables, item->GetItemId());
            const LONG most = std::min(item->GetCount(), limit);
            if (IsControlKeyHeld())
                MoveToBelongings(*item, most);
            else
                OpenCalculator(*item, DWORD(value), most, ID_CALC_OUT);
        }
        return;
    case ID_BINDER_DOCUMENTS:
        if (const COtherItem* item = click ? m_grids[kBinderDocuments].GetEntry(DWORD(value)) : nullptr)
            MoveDocumentOut(*item);
        return;
    case ID_CALC_IN:
    case ID_CALC_OUT: {
        if (code != CRyCalcWin::CODE_OK && code != CRyCalcWin::CODE_CANCEL) return;
        // The amount and the item are read before the calculator is destroyed. Closing it and
        // activating this window happen on cancel too, which is why the code is tested again only
        // afterwards.
        const LONG amount = LONG(m_calc.GetValue());
        const COtherItem item = m_calcItem;
        CloseCalculator();
        SetActiveWindow();
        if (code != CRyCalcWin::CODE_OK) return;
        if (id == ID_CALC_IN)
            MoveToBinder(item, amount);
        else
            MoveToBelongings(item, amount);
        return;
    }
    case ID_FILL:
        if (code == 0) FillStacks();
        return;
    case ID_SUBMIT:
        if (code == 0) Submit();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
