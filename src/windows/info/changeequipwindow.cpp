/*
 * Runs the equipment change from the first details request to the submitted keys. The timer waits
 * for the character's look detail, then fetches the candidates' details; OnItemDetails merges each
 * answer, and only when the fetch is complete does BuildPanes sort the list and create the
 * preview, slot pane and grid. From then on the state is held twice, as a worn mark on each entry
 * of m_working and as a copy of the piece in m_slots, and Equip and Unequip change both together.
 * Clicks in the grid and pane come back through OnCommand, while m_opening keeps the first
 * arrangement for HasChanges to compare with.
 */
#include "windows/info/changeequipwindow.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "data/charalist.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/rows.h"
#include "draw2d/stillcache.h"
#include "draw2d/uitables.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/equiptips.h"
#include "settings/options.h"
#include "ui/detailtips.h"
#include "ui/windowmanager.h"
#include "windows/common/equipslots.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CEquipChangeItemChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CChildChangeEquip, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CChangeEquipWindow, CCommandBaseWindow)

namespace {

using windraw::PartAt;

constexpr DWORD kStyle = 0x10;
constexpr DWORD kGridStyle = 0x110060;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr LONG kNotWorn = EQUIP_NO_SLOT;
constexpr int kLookSlots = 5;  // slot 5 never changes the look

// The not-worn mark, 255, fails this test too, so passing it means the value can index a
// six-element slot array.
BOOL IsSlot(LONG slot) { return slot >= 0 && slot < changeequip::SLOTS; }

void SetSlotOf(CEquipChangeItem& item, LONG slot) { item.SetValue1(slot); }

// The result points into the vector, so it must not be kept across a sort or a change of size.
// With equal keys the first entry wins; no match gives null.
CEquipChangeItem* FindByKey(std::vector<CEquipChangeItem>& list, const CItemID& key)
{
    const auto it = std::find_if(list.begin(), list.end(), [&](const CEquipChangeItem& e) { return e.m_key == key; });
    return it == list.end() ? nullptr : &*it;
}

}  // namespace

// ---- candidate cells ----------------------------------------------------------------------------

CGridEquipChangeItem::CGridEquipChangeItem(const CEquipChangeItem& item, DWORD index) : m_item(item)
{
    // The order fixes the part numbers BuildParts fills in: 0 the still, 1 the refused or worn
    // mark, 2 the frame.
    static constexpr SPartDef kParts[] = {{0, 0, 7}, {2, 2, 7}, {2, 2, 6}};
    SetPrims(kParts, 3);
    SetUserData(index);
    SetDisabled(!changeequip::IsUsable(item));
}

void CGridEquipChangeItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    // When Place reports success the cell needs nothing more; otherwise the old parts are cleared
    // and drawn anew.
    if (Place(cell, list)) return;
    ClearPrims();
    const BOOL usable = changeequip::IsUsable(m_item);
    const D3DCOLOR colour = usable ? kWhite : kGrey;
    SStillKey key;
    // An item without a still key leaves part 0 empty, but the mark and the frame are still drawn.
    if (MakeItemStillKey(DWORD(m_item.m_nItemId), &key))
        GetPrim(0).primitive = list->AddStillByKeyAt(key, PartAt(*this, 0), 7, colour);
    // Both marks share part 1, so refusal takes precedence: a piece that is worn but not usable
    // shows only the refused mark.
    if (!usable)
        GetPrim(1).primitive = list->AddSpriteAt(GRAPHIC_REFUSED, PartAt(*this, 1), 7, kWhite);
    else if (changeequip::SlotOf(m_item) != kNotWorn)
        GetPrim(1).primitive = list->AddSpriteAt(GRAPHIC_WORN, PartAt(*this, 1), 7, kWhite);
    GetPrim(2).primitive = list->AddSpriteAt(GRAPHIC_FRAME, PartAt(*this, 2), 6, colour);
    SetDisabled(!usable);
}

CEquipChangeItemChild::~CEquipChangeItemChild()
{
    // The tip is opened with this member's address as its owner, so it is closed while the member
    // still exists.
    GetDetailInfoManager().CloseForOwner(&m_dwTipOwner);
    EndFromDestructor();
}

void CEquipChangeItemChild::SetItems(const std::vector<CEquipChangeItem>& items)
{
    // Each cell carries its position in the list as its index, and Equip uses that number on
    // m_working. The grid must therefore be refilled whenever the order of m_working changes.
    RefillItems(*this, ERefillSelection::Keep, [&] {
        for (std::size_t i = 0; i < items.size(); ++i) AddItem(new CGridEquipChangeItem(items[i], DWORD(i)));
    });
}

void CEquipChangeItemChild::OnHoverItem(CSelectGridItem* item)
{
    const auto* cell = static_cast<const CGridEquipChangeItem*>(item);
    RECT anchor{};
    if (!cell || !cell->GetScreenRect(&anchor)) {
        GetDetailInfoManager().CloseForOwner(&m_dwTipOwner);
        return;
    }
    // The value 1 the member starts with means no key has been assigned yet; later hovers reuse
    // the assigned key.
    if (m_dwTipOwner == 1) AssignTipOwnerKey(&m_dwTipOwner);
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_EQUIP, anchor, SEquipTipData(cell->GetItem()), &m_dwTipOwner);
}

// ---- slot pane ---------------------------------------------------------------------------------

CChildChangeEquip::CChildChangeEquip()
{
    for (CEquipChangeItem& slot : m_slots) SetSlotOf(slot, kNotWorn);
}

CChildChangeEquip::~CChildChangeEquip()
{
    GetDetailInfoManager().CloseForOwner(&m_dwTipOwner);
    EndFromDestructor();
}

BOOL CChildChangeEquip::Create(POINT at, int id, CDxWindow* parent)
{
    return CDxWindow::Create(RECT{at.x, at.y, at.x + WIDTH, at.y + HEIGHT}, MODE_CHILD, STYLE, id, parent);
}

POINT CChildChangeEquip::SlotAt(int slot) { return equipslots::SlotAt(slot); }

void CChildChangeEquip::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // The help text number travels in the primitive's user value, for example 9062 + 2 = 9064 for
    // slot 2, and OnTimer hands it to HelpText when the cursor is over the background.
    for (int slot = 0; slot < changeequip::SLOTS; ++slot)
        if (CDrawPrimitive* back = list->AddSpriteAt(DWORD(GetKindMessageId(slot)), SlotAt(slot), 2, kWhite)) {
            back->SetId(ID_BACKGROUND);
            back->SetUserValue(TEXT_SLOT_HELP + DWORD(slot));
        }
}

void CChildChangeEquip::SetSlot(int slot, const CEquipChangeItem& item)
{
    // Only the pane's own copy changes here; buttons and totals stay as they were until Refresh.
    if (IsSlot(slot)) m_slots[slot] = item;
}

LONG CChildChangeEquip::GetTotal(int value) const
{
    LONG sum = 0;
    // Filled is judged by the item id here, so a slot with id 0 adds nothing to the sum.
    for (const CEquipChangeItem& slot : m_slots)
        if (slot.m_nItemId != 0) sum += equipslots::StatOf(slot, value);
    return sum;
}

void CChildChangeEquip::Refresh()
{
    // Id 0 asks for the button of an empty slot. The tip is closed at the end because it may be
    // anchored to a button that has just been remade.
    for (int slot = 0; slot < changeequip::SLOTS; ++slot) {
        const CEquipChangeItem& item = m_slots[slot];
        equipslots::RemakeSlotButton(m_buttons[slot], slot, changeequip::IsEmpty(item) ? 0 : item.m_nItemId, TRUE,
                                     this);
    }
    BuildTotals();
    GetDetailInfoManager().CloseForOwner(&m_dwTipOwner);
}

void CChildChangeEquip::BuildTotals()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    LONG totals[equipslots::STATS];
    for (int row = 0; row < equipslots::STATS; ++row) totals[row] = GetTotal(row);
    equipslots::DrawStatRows(*list, totals, POINT{280, 198}, ID_TOTAL, 2);
}

CString CChildChangeEquip::HelpText(DWORD id, DWORD user)
{
    // The ids are single high bits used as flags, so they are tested with a mask. The meaning of
    // the user value depends on the flag: a stat row for a total, a message number for a
    // background.
    if (id & ID_TOTAL) return equipslots::StatHelp(user);
    if (id & ID_BACKGROUND) return FormatGameMessage(int(user));
    return CString();
}

void CChildChangeEquip::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    const CDrawPrimitive* hit = hoverhelp::PartUnderCursor(*this);
    if (!hit || !(hit->GetId() & (ID_TOTAL | ID_BACKGROUND))) return;
    const CString text = HelpText(hit->GetId(), hit->GetUserValue());
    if (!text.IsEmpty()) ShowTooltip(hit->GetScreenRect(), text.GetString());
}

void CChildChangeEquip::OnCommand(int id, int code, int value)
{
    // Button ids run from ID_SLOT upwards, so 12003 is slot 3. Ids outside the six slots, and
    // commands arriving without a parent, go to the base class.
    const int slot = id - ID_SLOT;
    if (!IsSlot(slot) || !GetParent()) {
        CRyBaseWindow::OnCommand(id, code, value);
        return;
    }
    if (code == 0) {
        // The window receives this as ID_PANE with the slot as value and answers with Unequip. The
        // pane does not empty the slot itself, since the worn marks belong to the window's list.
        GetParent()->PostCommand(GetId(), 0, slot);
    } else if (code == 1) {
        // Code 1 opens the piece's tip beside its button and code 3 closes it; an empty slot has
        // nothing to show.
        if (!changeequip::IsEmpty(m_slots[slot]) && m_buttons[slot].HasParentOrChild()) {
            RECT anchor{};
            m_buttons[slot].GetWindowRect(&anchor);
            if (m_dwTipOwner == 1) AssignTipOwnerKey(&m_dwTipOwner);
            GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_EQUIP, anchor, SEquipTipData(m_slots[slot]),
                                                  &m_dwTipOwner);
        }
    } else if (code == 3) {
        GetDetailInfoManager().CloseForOwner(&m_dwTipOwner);
    }
}

// ---- the window ---------------------------------------------------------------------------------

CChangeEquipWindow::CChangeEquipWindow(const CGameCore* core, DWORD characterId, const CEquipChangeSet& set,
                                       changeequip::LookIdOf looks)
    : m_pCore(core), m_lookIdOf(std::move(looks)), m_dwCharacterId(characterId), m_fetch(*this, BATCH)
{
    for (POSITION pos = set.m_items.GetHeadPosition(); pos;) {
        CEquipChangeItem item = set.m_items.GetNext(pos);
        // Whatever slot the list carries is overwritten, because the worn slot is taken from the
        // details answer. Until then each piece counts as not worn.
        SetSlotOf(item, kNotWorn);
        m_opening.push_back(item);
    }
    // Both lists start in the same order, but only m_working is sorted later, so entries are
    // matched between them by key and never by position.
    m_working = m_opening;
    // The fetch must know the number of entries before single ones can be marked as announced.
    m_fetch.Reset(int(m_working.size()));
    // The leading candidates the list marks come with their details unasked.
    for (std::size_t i = 0; i < m_working.size(); ++i)
        if (m_working[i].GetValue3() == CDetailFetch::STATE_ASKED) m_fetch.MarkAnnounced(int(i));
    for (CEquipChangeItem& slot : m_slots) SetSlotOf(slot, kNotWorn);
    m_look.Init();
}

CChangeEquipWindow::~CChangeEquipWindow() { EndFromDestructor(); }

BOOL CChangeEquipWindow::Create(CDxWindow* parent)
{
    m_bBuilt = FALSE;
    RECT rect{0, 0, WIDTH, HEIGHT};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CChangeEquipWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_APPLY}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    UpdateApply();
}

CCoreCharacter* CChangeEquipWindow::Character() const
{
    // A null core gives a null character, which OnTimer treats like a lost character. A non-null
    // result therefore also proves that m_pCore can be used.
    return m_pCore ? m_pCore->FindCharacterOrOwn(int(m_dwCharacterId)) : nullptr;
}

int CChangeEquipWindow::RequestItemDetails(const std::vector<int>& batch)
{
    std::vector<CItemID> keys;
    // The batch holds positions in m_working, so the list must keep its order until the fetch is
    // complete; this is why sorting waits for BuildPanes.
    for (int i : batch) keys.push_back(m_working[std::size_t(i)].m_key);
    return CommandSends().SendItemKeys(keys.data(), int(keys.size()));
}

void CChangeEquipWindow::OnTimer(DWORD ms)
{
    CCoreCharacter* chara = Character();
    // Without the character there is nothing to preview or dress, so the whole command is
    // cancelled, before or after the panes are built.
    if (!chara) {
        CommandRun().CancelCommand();
        return;
    }
    if (!m_bBuilt && !IsErrorShown()) {
        // The look detail comes first: no item details are requested by this timer until the
        // character has it, and the wait sign is shown meanwhile.
        if (!chara->HasDetail(m_pCore->GetDetailRequester(), LOOK_DETAIL)) {
            ShowNetWait(16, 16);
        } else if (TickDetailFetch(
                       *this, m_fetch, [this](const std::vector<int>& batch) { return RequestItemDetails(batch); },
                       TRUE) == CDetailFetch::EStep::Complete) {
            BuildPanes();
        }
    }
    // The fetch replaces the request time-out of the base while it runs.
    if (m_bBuilt) CCommandBaseWindow::OnTimer(ms);
}

BOOL CChangeEquipWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    const std::vector<CEquipChangeItem>* items = nullptr;
    if (!answer.records.empty()) {
        // any_cast matches the exact type, so a pointer to a const list and one to a plain list
        // have to be tried separately.
        if (auto* const* p = std::any_cast<std::vector<CEquipChangeItem>*>(&answer.records[0])) items = *p;
        if (auto* const* p = std::any_cast<const std::vector<CEquipChangeItem>*>(&answer.records[0])) items = *p;
    }
    // An answer without an equipment list is not meant for this merge and leaves the command
    // running.
    if (!items) return TRUE;
    return OnItemDetails(*items, answer.serial, answer.result) ? TRUE : FALSE;
}

int CChangeEquipWindow::OnItemDetails(const std::vector<CEquipChangeItem>& items, int serial, int result)
{
    // An answer with a serial the fetch does not accept is ignored and the command goes on; an
    // accepted one with a result other than 1 ends it.
    if (!m_fetch.Accepts(serial)) return 1;
    if (result != 1) return 0;
    for (const CEquipChangeItem& answered : items) {
        // Each answered key must belong to an entry the fetch was still asking for; a key that
        // matches none ends the command.
        const int found = m_fetch.ReceiveAsked(
            0, int(m_working.size()), [&](int i) { return m_working[std::size_t(i)].m_key == answered.m_key; });
        if (found < 0) return 0;
        CEquipChangeItem& entry = m_working[std::size_t(found)];
        entry = answered;
        // A slot the window does not have counts as not worn.
        LONG slot = changeequip::SlotOf(entry);
        // For example, an answered slot of 2 is kept and also fills m_slots[2], while a slot of 9
        // becomes 255 and fills nothing.
        if (!IsSlot(slot)) slot = kNotWorn;
        SetSlotOf(entry, slot);
        entry.SetValue3(CDetailFetch::STATE_RECEIVED);
        if (slot != kNotWorn) m_slots[slot] = entry;
        CEquipChangeItem* opening = FindByKey(m_opening, answered.m_key);
        if (!opening) return 0;
        // The opening entry takes the same slot as the working one, so HasChanges starts out false
        // and reports only what the player moves.
        SetSlotOf(*opening, slot);
    }
    // Reached only when all items of the answer were merged, as each failure above returns before
    // it.
    m_fetch.EndAnswer();
    return 1;
}

void CChangeEquipWindow::UpdateLook()
{
    // Works from m_slots alone, so the slots must be up to date before it is called. It fills
    // m_appearance and m_look, which the preview is then given.
    LONG itemIds[equipslots::SLOTS];
    for (int slot = 0; slot < equipslots::SLOTS; ++slot) itemIds[slot] = m_slots[slot].m_nItemId;
    equipslots::MakeLook(Character(), itemIds, m_lookIdOf, m_appearance, m_look);
}

void CChangeEquipWindow::ShowLook()
{
    UpdateLook();
    m_preview.SetLook(&m_appearance, &m_look, CRy3DCharaWindow::LABEL_NONE);
}

void CChangeEquipWindow::DrawStatics()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // Removing the earlier statics by their shared id keeps a second call from stacking another
    // set on top.
    list->RemoveById(ID_STATIC, TRUE);
    list->AddLabelBoxXYWH(16, 16, 304, 20, 2, 432, 16, ID_STATIC, kBlack);
    if (CDrawPrimitive* line = list->AddVerticalLine(344, 16, 4, 332, 1, kWhite)) line->SetId(ID_STATIC);
    if (CDrawPrimitive* up = list->AddSprite(524, 328, 136, 1, kWhite)) up->SetId(ID_STATIC);
    if (CDrawPrimitive* down = list->AddSprite(525, 328, 156, 1, kWhite)) down->SetId(ID_STATIC);
}

// Runs when the fetch completes. The look is computed before the preview receives it, the pane
// gets its slots before Refresh draws them, and the list is sorted before the grid takes its
// indexes. Child windows that already exist are reused. Setting m_bBuilt last stops the fetch
// branch of OnTimer and lets the base timer run.
void CChangeEquipWindow::BuildPanes()
{
    HideNetWait();
    UpdateLook();
    DrawStatics();
    if (!m_preview.HasParentOrChild()) m_preview.CreateAt(POINT{386, 13}, CRy3DWindow::PREVIEW_ID, this);
    m_preview.SetLook(&m_appearance, &m_look, CRy3DCharaWindow::LABEL_NONE);
    m_preview.ShowWindow(SHOW_NOACTIVATE);
    if (!m_pane.HasParentOrChild()) m_pane.Create(POINT{372, 64}, ID_PANE, this);
    m_pane.ShowWindow(SHOW_NOACTIVATE);
    for (int slot = 0; slot < changeequip::SLOTS; ++slot) m_pane.SetSlot(slot, m_slots[slot]);
    m_pane.Refresh();
    if (!m_grid.HasParentOrChild()) m_grid.Create(RECT{16, 40, 320, 328}, kGridStyle, ID_GRID, this);
    m_grid.ShowWindow(SHOW_ACTIVATE);
    CDxWindowManager::GetInstance().SetFocusWindow(&m_grid);
    SortCandidates();
    RefreshGrid();
    if (CDxWindow* apply = GetDlgItem(ID_APPLY)) apply->EnableWindow(0);
    m_bBuilt = TRUE;
}

void CChangeEquipWindow::SortCandidates()
{
    // Item id, then the worn slot byte, then the higher grade first.
    std::stable_sort(m_working.begin(), m_working.end(),
                     [](const CEquipChangeItem& a, const CEquipChangeItem& b) { return CompareEquipData(a, b) < 0; });
}

void CChangeEquipWindow::RefreshGrid() { m_grid.SetItems(m_working); }

CEquipChangeItem* CChangeEquipWindow::FindWorking(const CItemID& key) { return FindByKey(m_working, key); }

// Puts on the piece at a grid index, or takes it off if it is already worn. The item's kind is
// also its slot number, and a kind outside 0 to 5 is ignored. If slot 2 holds A and B of kind 2 is
// chosen, A's mark goes from 2 to 255, B's from 255 to 2, and m_slots[2] becomes a copy of B.
void CChangeEquipWindow::Equip(int index)
{
    if (index < 0 || std::size_t(index) >= m_working.size()) return;
    const CEquipChangeItem candidate = m_working[std::size_t(index)];
    const int kind = GetItemKind(candidate.m_nItemId);
    if (!IsSlot(kind)) return;
    CEquipChangeItem* entry = FindWorking(candidate.m_key);
    if (!entry) return;
    if (changeequip::SlotOf(*entry) != kNotWorn) {
        Unequip(kind);
        return;
    }
    if (!changeequip::IsEmpty(m_slots[kind])) {
        // The replaced piece must lose its mark in the list, or two candidates would show as worn
        // in the same slot and HasChanges would compare a stale value.
        if (CEquipChangeItem* previous = FindWorking(m_slots[kind].m_key)) SetSlotOf(*previous, kNotWorn);
        m_slots[kind] = CEquipChangeItem();
        SetSlotOf(m_slots[kind], kNotWorn);
    }
    // The mark is set before the copy is made, so the piece in m_slots carries its slot as well.
    SetSlotOf(*entry, kind);
    m_slots[kind] = *entry;
    m_pane.SetSlot(kind, m_slots[kind]);
    m_pane.Refresh();
    if (kind < kLookSlots) ShowLook();
    RefreshGrid();
    UpdateApply();
}

void CChangeEquipWindow::Unequip(int slot)
{
    if (IsSlot(slot) && !changeequip::IsEmpty(m_slots[slot])) {
        CEquipChangeItem* entry = FindWorking(m_slots[slot].m_key);
        // A worn piece that is not in the list leaves everything as it is, so the slot and the
        // marks cannot drift apart.
        if (!entry) return;
        SetSlotOf(*entry, kNotWorn);
        RefreshGrid();
        m_slots[slot] = CEquipChangeItem();
        SetSlotOf(m_slots[slot], kNotWorn);
        m_pane.SetSlot(slot, m_slots[slot]);
        m_pane.Refresh();
        if (slot < kLookSlots) ShowLook();
    }
    UpdateApply();
}

// Compares arrangements rather than counting clicks. Swapping A for B gives TRUE, and putting A
// back gives FALSE again because each mark equals its opening value. An opening key missing from
// the working list ends the search with FALSE.
BOOL CChangeEquipWindow::HasChanges() const
{
    for (const CEquipChangeItem& opened : m_opening) {
        const auto it = std::find_if(m_working.begin(), m_working.end(),
                                     [&](const CEquipChangeItem& e) { return e.m_key == opened.m_key; });
        if (it == m_working.end()) return FALSE;
        if (changeequip::SlotOf(*it) != changeequip::SlotOf(opened)) return TRUE;
    }
    return FALSE;
}

void CChangeEquipWindow::UpdateApply()
{
    // OnCreate calls this before anything is built, so the button starts out disabled.
    if (CDxWindow* apply = GetDlgItem(ID_APPLY)) apply->EnableWindow(m_bBuilt && HasChanges() ? 1 : 0);
}

void CChangeEquipWindow::Apply()
{
    CItemID keys[changeequip::SLOTS];
    // The position in the array is the slot number, so an empty slot still takes its place, with a
    // null key.
    for (int slot = 0; slot < changeequip::SLOTS; ++slot) keys[slot] = m_slots[slot].m_key;
    CommandSubmissions().SubmitChangeEquip(keys);
}

int CChangeEquipWindow::Close(int withSound)
{
    // Closing cancels the command, so the arrangement in m_slots is not submitted.
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CChangeEquipWindow::OnCommand(int id, int code, int value)
{
    // Only code 0 is a choice. The value then depends on the sender: an index into m_working from
    // the grid, a slot number from the pane.
    if (code != 0) {
        CCommandBaseWindow::OnCommand(id, code, value);
        return;
    }
    switch (id) {
    case ID_APPLY: Apply(); return;
    case ID_GRID: Equip(value); return;
    case ID_PANE: Unequip(value); return;
    default: CCommandBaseWindow::OnCommand(id, code, value); return;
    }
}
