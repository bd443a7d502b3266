/*
 * Shows a try-on window in which candidate equipment replaces worn items in a preview, without
 * changing the worn data it was given. OpenEquipTry copies the equipment out of a list, creates
 * the window and hides the owner; CloseEquipTry destroys it and brings the owner back. A click in
 * the candidate grid or on a slot button reaches the window as a command, changes its per-slot
 * choice and ends in RefreshTry, which passes the result to slots, preview and grid. The choices
 * are pointers into the window's candidate vector, shared with the slot panel, so that vector must
 * stay unchanged while the window is in use.
 */
#include "windows/shop/equiptrywindow.h"

#include "data/charalist.h"
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/stillcache.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/equiptips.h"
#include "settings/sound/soundsystem.h"
#include "ui/titlewindow.h"
#include "ui/windowmanager.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CChildGridEquipTry, CSelectGridChild)
IMPLEMENT_DYNAMIC(CChildTryEquip, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CEquipTryWindow, CCommandBaseWindow)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kGrey = 0xFF909090;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kSpecialMark = 206;
constexpr DWORD kTriedMark = 207;
constexpr DWORD kCellFrame = 593;
constexpr DWORD kGridStyle = 0x110060;
constexpr int kCloseSound = 1537;

}  // namespace

// ---- Candidate cells ---------------------------------------------------------------------------

CChildGridEquipTryItem::CChildGridEquipTryItem(const CEquipTryItem* item, DWORD index) : m_pItem(item)
{
    // Image, special mark, tried mark, cell frame.
    static constexpr SPartDef kParts[] = {{0, 0, 6}, {2, 30, 2}, {2, 2, 2}, {2, 2, 0}};
    SetPrims(kParts, 4);
    SetUserData(index);
    SetDisabled(!CanTry(item->m_data));
}

void CChildGridEquipTryItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    // A nonzero result from Place ends the build here, before the existing primitives are cleared.
    if (Place(cell, list)) return;
    ClearPrims();
    const CEquipData& data = m_pItem->m_data;
    const BOOL tryable = CanTry(data);
    const D3DCOLOR colour = tryable ? kWhite : kGrey;
    SStillKey key;
    // When no still key can be made the picture is left out, but the marks and the frame are still
    // drawn.
    if (MakeItemStillKey(DWORD(data.m_nItemId), &key))
        GetPrim(0).primitive = list->AddStillByKeyAt(key, windraw::PartAt(*this, 0), 7, colour);
    if (!tryable) GetPrim(1).primitive = list->AddSpriteAt(kSpecialMark, windraw::PartAt(*this, 1), 7, colour);
    if (m_pItem->m_bTried) GetPrim(2).primitive = list->AddSpriteAt(kTriedMark, windraw::PartAt(*this, 2), 7, colour);
    GetPrim(3).primitive = list->AddSpriteAt(kCellFrame, windraw::PartAt(*this, 3), 6, kWhite);
    SetDisabled(!tryable);
}

CChildGridEquipTry::~CChildGridEquipTry()
{
    // Closed first, while the owner slot that identifies the tip is still a live part of this
    // object.
    GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
    EndFromDestructor();
}

void CChildGridEquipTry::SetList(const std::vector<CEquipTryItem>& items)
{
    // Each cell keeps a pointer into items, so the caller's vector must outlive the cells and must
    // not reallocate under them. The index stored with a cell is its position in that vector.
    RefillItems(*this, ERefillSelection::Clear, [&] {
        for (std::size_t i = 0; i < items.size(); ++i) AddItem(new CChildGridEquipTryItem(&items[i], DWORD(i)));
    });
}

void CChildGridEquipTry::OnHoverItem(CSelectGridItem* item)
{
    const auto* cell = static_cast<const CChildGridEquipTryItem*>(item);
    RECT screen{};
    // A null item, or a cell without a screen rectangle, leaves nothing to anchor a tip to, so an
    // open one is closed.
    if (!cell || !cell->GetScreenRect(&screen)) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_EQUIP, screen, SEquipTipData(cell->GetItem()->m_data),
                                          GetTipOwnerSlot());
}

// ---- The slots ---------------------------------------------------------------------------------

CChildTryEquip::CChildTryEquip() = default;

CChildTryEquip::~CChildTryEquip()
{
    GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
    EndFromDestructor();
}

BOOL CChildTryEquip::Create(POINT at, int id, CDxWindow* parent)
{
    return CDxWindow::Create(RECT{at.x, at.y, at.x + WIDTH, at.y + HEIGHT}, MODE_CHILD, STYLE, id, parent);
}

void CChildTryEquip::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    for (int slot = 0; slot < equipslots::SLOTS; ++slot)
        if (CDrawPrimitive* picture =
                list->AddSpriteAt(FIRST_PICTURE + DWORD(slot), equipslots::SlotAt(slot), 2, kWhite)) {
            picture->SetId(ID_PICTURE);
            // The user value carries the help message number: slot 0 gets kFirstSlotHelp, slot 3
            // gets kFirstSlotHelp + 3. HelpText formats it directly.
            picture->SetUserValue(equipslots::kFirstSlotHelp + DWORD(slot));
        }
}

void CChildTryEquip::SetWorn(int slot, const CEquipData& worn)
{
    if (equipslots::IsSlot(slot)) m_worn[slot] = worn;
}

// Copies the pointers, not the items; a null entry means the slot shows its worn item. The caller
// must keep the pointed-to items alive and call Refresh to make the change visible.
void CChildTryEquip::SetChosen(const CEquipTryItem* const (&chosen)[equipslots::SLOTS])
{
    for (int slot = 0; slot < equipslots::SLOTS; ++slot) m_chosen[slot] = chosen[slot];
}

// The slot is not range checked, so callers must pass a valid one.
const CEquipData& CChildTryEquip::GetShown(int slot) const
{
    return m_chosen[slot] ? m_chosen[slot]->m_data : m_worn[slot];
}

// Sums what is shown, so a chosen item replaces the worn one's share instead of adding to it: with
// 10 worn and 15 chosen in the same slot, that slot counts 15, not 25. Item id 0 marks an empty
// slot and is skipped.
LONG CChildTryEquip::GetTotal(int stat) const
{
    LONG sum = 0;
    for (int slot = 0; slot < equipslots::SLOTS; ++slot)
        if (GetShown(slot).m_nItemId != 0) sum += equipslots::StatOf(GetShown(slot), stat);
    return sum;
}

void CChildTryEquip::Refresh()
{
    for (int slot = 0; slot < equipslots::SLOTS; ++slot)
        equipslots::RemakeSlotButton(m_buttons[slot], slot, GetShown(slot).m_nItemId, m_chosen[slot] != nullptr, this);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        LONG totals[equipslots::STATS];
        for (int stat = 0; stat < equipslots::STATS; ++stat) totals[stat] = GetTotal(stat);
        equipslots::DrawStatRows(*list, totals, POINT{280, 198}, ID_STATS, 2);
    }
    // An open tip may describe an item that this refresh has just replaced.
    GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
}

CString CChildTryEquip::HelpText(DWORD id, DWORD user)
{
    // The ids are tested as bit flags, and the meaning of user depends on the flag: a message
    // number for a picture, the argument of StatHelp for a stat row.
    if (id & ID_PICTURE) return FormatGameMessage(int(user));
    if (id & ID_STATS) return equipslots::StatHelp(user);
    return CString();
}

void CChildTryEquip::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    if (!IsActive()) return;
    const CDrawPrimitive* hit = hoverhelp::PartUnderCursor(*this);
    if (!hit || !(hit->GetId() & (ID_PICTURE | ID_STATS))) return;
    const CString text = HelpText(hit->GetId(), hit->GetUserValue());
    if (!text.IsEmpty()) ShowTooltip(hit->GetScreenRect(), text.GetString());
}

// Turns a button id into its slot, so ID_SLOT + 2 is slot 2. Code 0 is posted on to the parent
// under this panel's own id with the slot as value, code 1 opens the item's tip and code 3 closes
// it; other codes from a slot button are dropped.
void CChildTryEquip::OnCommand(int id, int code, int value)
{
    const int slot = id - ID_SLOT;
    if (!equipslots::IsSlot(slot) || !GetParent()) {
        CRyBaseWindow::OnCommand(id, code, value);
        return;
    }
    if (code == 0) {
        GetParent()->PostCommand(GetId(), 0, slot);
    } else if (code == 1) {
        const CEquipData& shown = GetShown(slot);
        // An empty slot has no item to describe, and the tip needs an existing button for its
        // anchor.
        if (shown.m_nItemId != 0 && m_buttons[slot].HasParentOrChild()) {
            RECT anchor{};
            m_buttons[slot].GetWindowRect(&anchor);
            GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_EQUIP, anchor, SEquipTipData(shown), GetTipOwnerSlot());
        }
    } else if (code == 3) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
    }
}

// ---- The window --------------------------------------------------------------------------------

CEquipTryWindow::CEquipTryWindow(const CGameCore* core, equipslots::LookIdOf looks)
    : m_pCore(core), m_lookIdOf(std::move(looks))
{
    m_look.Init();
}

CEquipTryWindow::~CEquipTryWindow() { EndFromDestructor(); }

// A core given to the constructor wins; otherwise the current context is asked on each call, so
// nothing is cached.
const CGameCore* CEquipTryWindow::Core() const { return m_pCore ? m_pCore : CDataContext::Current().GetGameCore(); }

// Copies the worn items and candidates, so the caller's may go away afterwards. The worn pointer
// must lead to SLOTS entries. The controls are not made here but by the first OnTimer that finds
// the character's detail present.
BOOL CEquipTryWindow::Create(const CEquipData* worn, const CEquipDataList& candidates, DWORD value, CDxWindow* owner)
{
    m_bBuilt = FALSE;
    for (int slot = 0; slot < equipslots::SLOTS; ++slot) {
        m_worn[slot] = worn[slot];
        // The choices point into m_candidates, so they are dropped before that vector is cleared
        // and refilled below.
        m_chosen[slot] = nullptr;
    }
    m_candidates.clear();
    for (int i = 0; i < candidates.GetCount(); ++i) m_candidates.push_back(CEquipTryItem{0, *candidates.GetAt(i)});
    m_dwValue = value;
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, STYLE, WINDOW_ID, owner);
}

void CEquipTryWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 1);
    // The title must be read before ShowTitleWindow replaces it; OnDestroy puts these values back.
    m_nSavedImage = GetTitleWindowImage();
    m_nSavedText = GetTitleWindowText();
    ShowTitleWindow(TITLE_IMAGE, TITLE_TEXT, FALSE);
}

void CEquipTryWindow::OnDestroy()
{
    CCommandBaseWindow::OnDestroy();
    // No title before: none after.
    if (m_nSavedImage < 0 && m_nSavedText < 0)
        HideTitleWindow();
    else
        ShowTitleWindow(m_nSavedImage, m_nSavedText, FALSE);
}

// Does not destroy the window: it tells the owner by a posted CLOSED command and hides itself.
// Without a parent it stays visible, yet the result is still 1.
int CEquipTryWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kCloseSound, 0);
    if (CDxWindow* owner = GetParent()) {
        owner->PostCommand(CLOSED, 0, 0);
        ShowWindow(SHOW_HIDE);
    }
    return 1;
}

void CEquipTryWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    const CGameCore* core = Core();
    CCoreCharacter* own = core ? const_cast<CGameCore*>(core)->GetMyCharacter() : nullptr;
    if (!own || !own->HasDetail(core->GetDetailRequester(), EXTRA_DETAIL)) {
        ShowNetWait(16, 16);
        // Clearing the flag makes Build run again once the detail is back.
        m_bBuilt = FALSE;
        return;
    }
    if (m_bBuilt) return;
    HideNetWait();
    Build();
    m_bBuilt = TRUE;
}

void CEquipTryWindow::Build()
{
    // A build after the character's detail went missing again draws the
    // labels anew.
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(STATIC_ID, TRUE);
        list->AddLabelBoxXYWH(16, 16, 304, 20, 2, 450, 16, STATIC_ID, kBlack);
        windraw::Tag(list->AddVerticalLine(344, 16, 4, 332, 1, kWhite), STATIC_ID);
        windraw::Tag(list->AddSprite(524, 328, 156, 1, kWhite), STATIC_ID);
        windraw::Tag(list->AddSprite(525, 328, 136, 1, kWhite), STATIC_ID);
    }
    MakeLook();
    // The child windows are created on the first build and reused by later ones, hence the check
    // before each creation.
    if (!m_preview.HasParentOrChild()) m_preview.CreateAt(POINT{386, 13}, CRy3DWindow::PREVIEW_ID, this);
    m_preview.SetLook(&m_appearance, &m_look, CRy3DCharaWindow::LABEL_NONE);
    m_preview.ShowWindow(SHOW_NOACTIVATE);
    if (!m_grid.HasParentOrChild()) m_grid.Create(RECT{16, 40, 320, 328}, kGridStyle, ID_GRID, this);
    m_grid.ShowWindow(SHOW_NOACTIVATE);
    m_grid.SetList(m_candidates);
    CDxWindowManager::GetInstance().SetFocusWindow(&m_grid);
    if (!m_slots.HasParentOrChild()) m_slots.Create(POINT{372, 64}, ID_SLOTS, this);
    m_slots.ShowWindow(SHOW_NOACTIVATE);
    // Worn and chosen items must both be handed over before Refresh, which reads them for the
    // buttons and totals.
    for (int slot = 0; slot < equipslots::SLOTS; ++slot) m_slots.SetWorn(slot, m_worn[slot]);
    m_slots.SetChosen(m_chosen);
    m_slots.Refresh();
}

// Follows the same rule as the slot panel's GetShown, but on the window's own arrays, so it also
// works before the panel exists. Without a core a null character is passed on.
void CEquipTryWindow::MakeLook()
{
    LONG itemIds[equipslots::SLOTS];
    for (int slot = 0; slot < equipslots::SLOTS; ++slot)
        itemIds[slot] = m_chosen[slot] ? m_chosen[slot]->m_data.m_nItemId : m_worn[slot].m_nItemId;
    const CGameCore* core = Core();
    equipslots::MakeLook(core ? core->GetMyCharacter() : nullptr, itemIds, m_lookIdOf, m_appearance, m_look);
}

void CEquipTryWindow::ToggleTry(int index)
{
    if (index < 0 || std::size_t(index) >= m_candidates.size()) return;
    const CEquipTryItem* candidate = &m_candidates[std::size_t(index)];
    const int slot = GetItemKind(candidate->m_data.m_nItemId);
    if (!equipslots::IsSlot(slot)) return;
    // One choice per slot. With candidates 0 and 1 both of kind 3, clicking 0 selects it, clicking
    // 1 replaces it, and clicking 1 again sets null, which brings the worn item back.
    m_chosen[slot] = m_chosen[slot] == candidate ? nullptr : candidate;
    RefreshTry();
}

void CEquipTryWindow::ClearSlot(int slot)
{
    if (equipslots::IsSlot(slot)) m_chosen[slot] = nullptr;
    RefreshTry();
}

// Derives every tried flag anew from m_chosen, so a replaced candidate loses its mark without
// separate bookkeeping. The flags must be set before the grid is refilled, since its cells draw
// from them. Controls not yet created are skipped; Build fills them later.
void CEquipTryWindow::RefreshTry()
{
    for (CEquipTryItem& candidate : m_candidates) {
        candidate.m_bTried = 0;
        for (const CEquipTryItem* chosen : m_chosen)
            if (chosen == &candidate) candidate.m_bTried = 1;
    }
    m_slots.SetChosen(m_chosen);
    if (m_slots.HasParentOrChild()) m_slots.Refresh();
    MakeLook();
    if (m_preview.HasParentOrChild()) m_preview.SetLook(&m_appearance, &m_look, CRy3DCharaWindow::LABEL_NONE);
    if (m_grid.HasParentOrChild()) m_grid.SetList(m_candidates);
}

void CEquipTryWindow::OnCommand(int id, int code, int value)
{
    if (code != 0) {
        CCommandBaseWindow::OnCommand(id, code, value);
        return;
    }
    switch (id) {
    // The value is an index into m_candidates here, but a slot number in the next case.
    case ID_GRID: ToggleTry(value); return;
    case ID_SLOTS: ClearSlot(value); return;
    default: CCommandBaseWindow::OnCommand(id, code, value); return;
    }
}

// ---- The owners' side --------------------------------------------------------------------------

BOOL OpenEquipTry(CEquipTryWindow& window, const CEquipData* worn, const CEquipDataList& list, DWORD value,
                  CDxWindow& owner)
{
    CEquipDataList equipment;
    equipment.SetSortFlag(FALSE);
    for (int i = 0; i < list.GetCount(); ++i)
        if (GetItemKindGroup(list.GetAt(i)->m_nItemId) == 0) {
            // The list entry is copied because AddMerge is handed a unique_ptr; the caller's list
            // keeps its own items.
            auto copy = std::make_unique<CEquipData>(*list.GetAt(i));
            equipment.AddMerge(copy);
        }
    // With no equipment in the list nothing is opened and the owner stays as it was.
    if (equipment.IsEmpty()) return FALSE;
    if (window.HasParentOrChild()) window.Destroy();
    if (!window.Create(worn, equipment, value, &owner)) return FALSE;
    window.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    // The owner is hidden last, so a failed Create leaves it on screen.
    owner.ShowWindow(CDxWindow::SHOW_HIDE);
    return TRUE;
}

// The owner is shown again even when the try-on window was not open.
void CloseEquipTry(CEquipTryWindow& window, CDxWindow& owner)
{
    if (window.HasParentOrChild()) window.Destroy();
    owner.ShowWindow(CDxWindow::SHOW_ACTIVATE);
}
