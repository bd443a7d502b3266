/*
 * Lets the player fit and remove a ship's parts and submits the result as one order. m_equip holds
 * the owned parts in its store and, for each slot, the part as received and the part as edited.
 * The timer waits for the owner's ship, fetches the store's details and calls Build. After that a
 * click in the grid reaches FitPart and one on a slot RemovePart; both change the edited slot and
 * the store together and end in Refill, which works out the cost, the cannon load and the submit
 * button again. No edit is sent until ID_SUBMIT passes on the keys of all slots.
 */
#include "windows/harbour/shipequipwindow.h"

#include <algorithm>
#include <any>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "settings/options.h"
#include "windows/common/hoverhelp.h"
#include "windows/harbour/shiplook.h"
#include "windows/harbour/shiprows.h"
#include "windows/harbour/shipoutline.h"

IMPLEMENT_DYNAMIC(CShipEquipInfoDrawChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CShipEquipWindow, CCommandBaseWindow)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kStyle = 0x10;
constexpr int kSailKind = 6;
constexpr int kCannonKind = 7;
constexpr int kEmblemKind = 11;
// The one slot whose edits also change the preview: FitPart and RemovePart call SetLookItem for it
// alone.
constexpr int kEmblemSlot = 19;

// What the cannon table says of a cannon: its type (0 broadside, 1 and 2
// the single slots), gun count and weight per gun. FALSE without a record.
struct SCannonRecord {
    LONG type = 0;
    LONG guns = 0;
    LONG weight = 0;
};
BOOL FindCannon(LONG itemId, SCannonRecord* out)
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    // A missing game core is treated like a missing record, and out is left untouched in both
    // cases.
    const CDataCannon* record = core ? core->m_tables.m_cannons.Find(DWORD(itemId)) : nullptr;
    if (!record) return FALSE;
    *out = SCannonRecord{record->m_values[0], record->m_values[2], record->m_values[3]};
    return TRUE;
}

BOOL SameKey(const CShipPartsData& part, const CItemID& key) { return *part.GetItemKey() == key; }

DWORD PlayerGold() { return shiprows::OwnGold(); }

// The ship's owner among the characters known (the player's own character
// included); null when absent.
CCoreCharacter* FindOwner(DWORD ownerId)
{
    CGameCore* core = CDataContext::Current().GetGameCore();
    // A result other than null therefore also means that the game core exists, which OnTimer
    // relies on.
    if (!core) return nullptr;
    CCoreCharacter* own = core->GetMyCharacter();
    if (own && DWORD(own->GetId()) == ownerId) return own;
    return core->FindCharacter(int(ownerId));
}

}  // namespace

// ---- The cost and load rows ----------------------------------------------------------------------

CShipEquipInfoDrawChild::~CShipEquipInfoDrawChild() { EndFromDestructor(); }

void CShipEquipInfoDrawChild::SetData(const CRyShipData& ship, int cannonLoad, LONGLONG cost)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // The load and price rows share ID_ROW, so one removal clears both before they are drawn
    // again.
    list->RemoveById(ID_ROW, TRUE);
    AddShipLoadRow(*list, cannonLoad, int(ship.GetLoadCapacity()), 290, 278, 3, ID_ROW);
    // The cost is limited exactly as in CanSubmit, so the price turns red in just those cases
    // where the gold is too little to submit.
    const LONGLONG shown = std::clamp<LONGLONG>(cost, 0, shiprows::kShownMaximum);
    AddShipPriceRows(*list, shown, 506, 374, 328, 3, ID_ROW, LONGLONG(PlayerGold()) < shown ? shiprows::kRed : kWhite);
}

void CShipEquipInfoDrawChild::OnTimer(DWORD /*ms*/)
{
    const CDxWindow* top = GetParent();
    if (!top || !top->IsActive()) return;
    // Both rows answer to the same id; the user value tells which one the pointer is over. Any
    // other value gives an empty text.
    hoverhelp::ShowHelp(*this, ID_ROW, [](DWORD user) -> CString {
        if (user == shiprows::USER_LOAD) return FormatGameMessage(9549);
        if (user == shiprows::USER_GOLD) return FormatGameMessage(424);
        return CString();
    });
}

// ---- The window ----------------------------------------------------------------------------------

CShipEquipWindow::CShipEquipWindow(DWORD ownerId, const CShipEquipData& equip, const CRyShipData& ship,
                                   BOOL detailsFollow, BOOL readOnly)
    : m_dwOwnerId(ownerId), m_bReadOnly(readOnly), m_ship(ship), m_equip(equip)
{
    const CShipPartsArray& owned = m_equip.GetStore();
    // m_fetch counts by position in the store, so the parts must keep their order until Build
    // sorts them. A part with item id 0 still lacks its details; it is marked as announced when
    // the server sends them unasked.
    m_fetch.Reset(int(owned.GetSize()));
    for (INT_PTR i = 0; i < owned.GetSize(); ++i) {
        if (owned.GetData()[i].GetItemId() != 0)
            m_fetch.MarkReceived(int(i));
        else if (detailsFollow)
            m_fetch.MarkAnnounced(int(i));
    }
}

CShipEquipWindow::~CShipEquipWindow() { EndFromDestructor(); }

BOOL CShipEquipWindow::CreateCentered(CDxWindow* parent)
{
    RECT rect{0, 0, 738, 394};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CShipEquipWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_SUBMIT}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    ShowNetWait(16, 16);
    // Nothing can be submitted before the parts are known. UpdateCost decides the button's state
    // from Build on.
    if (CDxWindow* submit = GetDlgItem(ID_SUBMIT)) submit->EnableWindow(FALSE);
}

int CShipEquipWindow::RequestPartDetails(const std::vector<int>& batch)
{
    std::vector<CItemID> keys;
    keys.reserve(batch.size());
    for (int i : batch) keys.push_back(*m_equip.GetStore().GetData()[i].GetItemKey());
    return CommandSends().SendItemKeys(keys.data(), int(keys.size()));
}

void CShipEquipWindow::OnTimer(DWORD /*ms*/)
{
    // The owner's ship comes first: nothing else until it is known.
    CGameCore* core = CDataContext::Current().GetGameCore();
    CCoreCharacter* owner = FindOwner(m_dwOwnerId);
    // The core is used without a test of its own, because FindOwner returns null when there is
    // none.
    if (!owner || !ShipOutlineReady(*owner, core->GetDetailRequester())) return;
    // After Build, or with an error on show, the hover help is all the timer still does, and only
    // while the window is active.
    if (m_bBuilt || IsErrorShown()) {
        if (IsActive())
            hoverhelp::ShowHelp(*this, 0x80000000u, [](DWORD) -> CString { return FormatGameMessage(428); });
        return;
    }
    if (TickDetailFetch(
            *this, m_fetch, [this](const std::vector<int>& b) { return RequestPartDetails(b); }, FALSE) ==
        CDetailFetch::EStep::Complete)
        Build();
}

BOOL CShipEquipWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    if (std::string(answer.operation) != "DeliverShipEquip") return TRUE;
    const CShipPartsArray* records = nullptr;
    if (!answer.records.empty()) {
        if (auto* const* p = std::any_cast<CShipPartsArray*>(&answer.records[0]))
            records = *p;
        else if (auto* const* q = std::any_cast<const CShipPartsArray*>(&answer.records[0]))
            records = *q;
    }
    // Without a usable record list the answer counts as refused, just as when MergePartDetails
    // returns 0.
    if (!records) return FALSE;
    return MergePartDetails(*records, answer.serial, answer.result) ? TRUE : FALSE;
}

int CShipEquipWindow::MergePartDetails(const CShipPartsArray& records, int serial, int result)
{
    if (!m_fetch.Accepts(serial)) return 1;
    // An answer without any record is refused as well, even if its result is 1.
    if (result != 1 || records.GetSize() == 0) return 0;
    CShipPartsArray& owned = m_equip.GetStore();
    for (INT_PTR r = 0; r < records.GetSize(); ++r) {
        const CShipPartsData& record = records.GetData()[r];
        CShipPartsData* part = owned.FindByItemKey(*record.GetItemKey());
        // A record for a part not in the store refuses the answer; the records before it stay
        // merged.
        if (!part) return 0;
        *part = record;
        // Set after the copy, which has just overwritten the whole part with the record.
        part->SetReferenceShipId(LONG(m_ship.GetShipId()));
        // The distance from the start of the store is the part's position: a pointer to the fourth
        // part gives 3. This works because the store is not sorted until the fetch is complete.
        m_fetch.MarkReceived(int(part - owned.GetData()));
        // A part already on this ship also goes into its slot and into the look, so that Build
        // finds both filled. A slot index out of range leaves the part in the store alone.
        if (part->GetFittedShipId() == LONG(m_ship.GetShipId())) {
            const int slot = part->GetSlotIndex();
            if (slot >= 0 && slot < SHIP_PART_SLOT_POSITIONS) {
                SetLookItem(slot, part->GetItemId());
                m_equip.PlacePart(*part);
            }
        }
    }
    if (IsRequestPending()) m_fetch.EndAnswer();
    return 1;
}

void CShipEquipWindow::SetLookItem(int slot, LONG itemId)
{
    if (slot < 0 || slot >= SHIP_PART_SLOT_POSITIONS) return;
    m_look.m_nPartItems[slot] = itemId;
    if (slot != kEmblemSlot) return;
    // The preview draws the emblem item with its byte: the player's own
    // emblem byte for the own ship's emblem item, else 0.
    const CShipInfo own = shiplook::OwnLook();
    m_look.m_dwValues[0] = DWORD(itemId);
    // The test for 0 keeps a removed emblem from matching an own look that has no emblem item
    // either.
    m_look.m_byBytes[4] = itemId != 0 && DWORD(itemId) == own.m_dwValues[0] ? own.m_byBytes[4] : BYTE(0);
}

void CShipEquipWindow::Build()
{
    m_bBuilt = TRUE;
    CShipPartsArray& owned = m_equip.GetStore();
    owned.Sort();
    // The grid greys a part whose amount is 0: at sea every part is grey.
    for (INT_PTR i = 0; i < owned.GetSize(); ++i) owned.GetData()[i].SetAmount(m_bReadOnly ? 0 : 1);
    HideNetWait();
    CGameCore* core = CDataContext::Current().GetGameCore();
    if (const CCoreCharacter* owner = FindOwner(m_dwOwnerId)) {
        // The ship record was copied when the window was opened; sailors and durability are taken
        // from the owner's character as it stands now.
        m_ship.SetSailors(owner->m_values.wShipSailors);
        m_ship.SetDurability(owner->m_values.wShipDurability);
    }
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddLabelBoxXYWH(16, 16, 304, 20, 1, 433, 16, 0, kBlack);
        list->AddVerticalLine(344, 16, 4, 332, 2, kWhite);
        list->AddSprite(525, 328, 136, 2, kWhite);
        list->AddSprite(524, 328, 156, 2, kWhite);
    }
    if (!m_preview.HasParentOrChild() && m_preview.CreateAt(368, 16, ID_PREVIEW, this)) {
        const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
        const CShipInfo look = own ? ShipLookOf(*own, &m_byLookValue) : CShipInfo();
        std::copy(std::begin(look.m_byBytes), std::end(look.m_byBytes), std::begin(m_look.m_byBytes));
        m_preview.SetShip(m_look, m_byLookValue);
        m_preview.ShowWindow(SHOW_NOACTIVATE);
    }
    if (!m_infoRows.HasParentOrChild() && m_infoRows.Create(RECT{344, 0, 738, 362}, MODE_CHILD, 0x20, ID_INFO, this))
        m_infoRows.ShowWindow(SHOW_NOACTIVATE);
    if (!m_slotPanel.HasParentOrChild() && m_slotPanel.CreateAt(POINT{372, 48}, 0x20, ID_SLOTS, this)) {
        m_slotPanel.SetShip(m_ship);
        // The panel starts from the received parts; later edits reach it one slot at a time from
        // FitPart and RemovePart.
        for (int s = 0; s < SHIP_PART_SLOT_POSITIONS; ++s) m_slotPanel.SetSlot(s, m_equip.GetReceivedPart(s));
        m_slotPanel.Refresh();
        m_slotPanel.EnableWindow(!m_bReadOnly);
        m_slotPanel.ShowWindow(SHOW_NOACTIVATE);
    }
    if (!m_grid.HasParentOrChild() && m_grid.Create(RECT{16, 40, 320, 328}, 0x210060, ID_GRID, this)) {
        m_grid.ShowWindow(SHOW_NOACTIVATE);
        m_grid.SetFocus();
    }
    Refill();
}

void CShipEquipWindow::Refill()
{
    // The grid is filled again after each edit because fitting and removing change the ship and
    // slot kept in the store's parts.
    if (m_grid.HasParentOrChild()) m_grid.SetParts(m_equip.GetStore());
    UpdateCost();
}

void CShipEquipWindow::UpdateCost()
{
    if (m_infoRows.HasParentOrChild()) m_infoRows.SetData(m_ship, GetCannonLoad(), GetFittingCost());
    if (CDxWindow* submit = GetDlgItem(ID_SUBMIT)) submit->EnableWindow(CanSubmit());
}

int CShipEquipWindow::FindFreeSlot(LONG itemId) const
{
    // Slots by kind: sails 0 to 5, broadside cannons 6 to 10, the single cannons 11 and 12, kind 8
    // from 13 to 15, kind 9 in 16 and 17, kind 10 in 18 and the emblem in 19. The result is the
    // first empty slot the ship has for the kind, or the last one when all are taken, whose part
    // FitPart then replaces. It is -1 when the ship has no slot for the item.
    int first = 0;
    int count = 0;
    switch (GetItemKind(itemId)) {
    case kSailKind: count = m_ship.GetSailSlots(); break;
    case kCannonKind: {
        SCannonRecord cannon;
        if (!FindCannon(itemId, &cannon)) return -1;
        if (cannon.type == 0) {
            first = 6;
            count = m_ship.GetCannonSlots();
        } else if (cannon.type == 1 || cannon.type == 2) {
            // Type 1 gives slot 11 and type 2 slot 12. Any other type leaves the count at 0 and
            // ends in -1 below.
            first = 10 + int(cannon.type);
            count = (cannon.type == 1 ? m_ship.GetCannonSlot11() : m_ship.GetCannonSlot12()) != 0 ? 1 : 0;
        }
        break;
    }
    case 8:
        first = 13;
        count = m_ship.GetArmorSlots();
        break;
    case 9:
        first = 16;
        count = m_ship.GetSpecialSlots();
        break;
    case 10: return 18;
    case kEmblemKind: return kEmblemSlot;
    default: return -1;
    }
    // A ship never has more slots of a kind than the kind's range.
    static constexpr int kRangeSize[] = {6, 5, 1, 1, 3, 2};
    const int range = first == 0 ? 0 : first == 6 ? 1 : first == 11 ? 2 : first == 12 ? 3 : first == 13 ? 4 : 5;
    // Keeps the search inside the kind's own range: a count of 7 broadside slots becomes 5, so
    // slot 11 is not touched.
    count = std::min(count, kRangeSize[range]);
    if (count <= 0) return -1;
    for (int s = first; s < first + count; ++s)
        if (m_equip.GetEditedPart(s).GetItemId() == 0) return s;
    // With two slots of kind 8, slots 13 and 14 are searched; if both are taken the result is 13 +
    // 2 - 1 = 14.
    return first + count - 1;
}

void CShipEquipWindow::ReturnToOrigin(const CItemID& key)
{
    CShipPartsData* part = m_equip.GetStore().FindByItemKey(key);
    if (!part) return;
    const LONG origin = part->GetReceivedShipId();
    // A part that came on this ship ends up on no ship, any other goes back to the ship it was
    // received with. For ship 7, an origin of 7 becomes 0 while an origin of 9 stays 9.
    part->SetFittedShipId(origin == LONG(m_ship.GetShipId()) ? 0 : origin);
    part->SetSlot(SHIP_PART_NO_SLOT);
}

void CShipEquipWindow::FitPart(const CItemID& key)
{
    if (m_bReadOnly) return;
    CShipPartsData* part = m_equip.GetStore().FindByItemKey(key);
    if (!part) return;
    const LONG shipId = LONG(m_ship.GetShipId());
    // Choosing a part that is already on this ship takes it off again. Its slot is looked up by
    // key among the edited parts; if none holds it, nothing changes.
    if (part->GetFittedShipId() == shipId) {
        for (int s = 0; s < SHIP_PART_SLOT_POSITIONS; ++s)
            if (SameKey(m_equip.GetEditedPart(s), key)) {
                RemovePart(s);
                return;
            }
        return;
    }
    const int slot = FindFreeSlot(part->GetItemId());
    if (slot < 0) return;
    CShipPartsData& target = m_equip.GetEditedPart(slot);
    // The part being replaced is sent back before the slot is overwritten, since its key is read
    // from that slot.
    if (target.GetItemId() != 0) ReturnToOrigin(*target.GetItemKey());
    part->SetFittedShipId(shipId);
    // The part stores its slot counted from the base of its kind, while the edited parts and the
    // panel are indexed by the ship-wide slot.
    part->SetSlot(BYTE(slot - GetShipPartSlotBase(GetItemKind(part->GetItemId()))));
    // Copied after the ship and slot are set, so that the edited slot and the store agree on both.
    target = *part;
    if (m_slotPanel.HasParentOrChild()) {
        m_slotPanel.SetSlot(slot, target);
        m_slotPanel.Refresh();
    }
    if (slot == kEmblemSlot) {
        SetLookItem(slot, part->GetItemId());
        if (m_preview.HasParentOrChild()) m_preview.SetShip(m_look, m_byLookValue);
    }
    Refill();
}

void CShipEquipWindow::RemovePart(int slot)
{
    if (m_bReadOnly || slot < 0 || slot >= SHIP_PART_SLOT_POSITIONS) return;
    CShipPartsData& held = m_equip.GetEditedPart(slot);
    if (held.GetItemId() == 0) return;
    // A copy of the key, because clearing the slot below would wipe it before ReturnToOrigin can
    // look the part up in the store.
    const CItemID key = *held.GetItemKey();
    if (slot == kEmblemSlot) {
        SetLookItem(slot, 0);
        if (m_preview.HasParentOrChild()) m_preview.SetShip(m_look, m_byLookValue);
    }
    held = CShipPartsData();
    if (m_slotPanel.HasParentOrChild()) {
        m_slotPanel.SetSlot(slot, held);
        m_slotPanel.Refresh();
    }
    ReturnToOrigin(key);
    Refill();
}

LONGLONG CShipEquipWindow::GetFittingCost() const
{
    // Charges for parts that were not on the ship when it was received. Parts are compared by key
    // and not by slot, so moving one is free, and so is removing one: with A and B received and A
    // and C edited, C alone is charged.
    std::vector<CItemID> received;
    for (int s = 0; s < SHIP_PART_SLOT_POSITIONS; ++s)
        if (m_equip.GetReceivedPart(s).GetItemId() != 0) received.push_back(*m_equip.GetReceivedPart(s).GetItemKey());
    LONGLONG cost = 0;
    for (int s = 0; s < SHIP_PART_SLOT_POSITIONS; ++s) {
        const CShipPartsData& part = m_equip.GetEditedPart(s);
        if (part.GetItemId() == 0) continue;
        auto known = std::find(received.begin(), received.end(), *part.GetItemKey());
        if (known != received.end()) {
            // Each received key pays for one match and is then struck off.
            received.erase(known);
            continue;
        }
        const int kind = GetItemKind(part.GetItemId());
        if (kind < kSailKind || kind > kEmblemKind) continue;
        // Fees are indexed from the sail kind, so kind 9 uses fee 3.
        LONGLONG fee = m_equip.GetFee(kind - kSailKind);
        if (kind == kCannonKind) {
            SCannonRecord cannon;
            // A cannon's fee is per gun: a fee of 100 and 8 guns cost 800. Without a cannon record
            // it adds nothing.
            fee = FindCannon(part.GetItemId(), &cannon) ? fee * cannon.guns : 0;
        }
        cost += fee;
    }
    return cost;
}

int CShipEquipWindow::GetCannonLoad() const
{
    int load = 0;
    // These are the broadside slots 6 to 10 and the single slots 11 and 12. A cannon of 10 guns
    // weighing 3 each and one of 4 guns weighing 5 each make a load of 30 + 20 = 50.
    for (int s = 6; s <= 12; ++s) {
        SCannonRecord cannon;
        const LONG id = m_equip.GetEditedPart(s).GetItemId();
        if (id != 0 && FindCannon(id, &cannon)) load += int(cannon.guns * cannon.weight);
    }
    return load;
}

BOOL CShipEquipWindow::CanSubmit() const
{
    // The owner must still be known, the window must not be read-only and something must differ
    // from the parts as received.
    if (!FindOwner(m_dwOwnerId) || m_bReadOnly || !m_equip.IsChanged()) return FALSE;
    const LONGLONG cost = std::clamp<LONGLONG>(GetFittingCost(), 0, shiprows::kShownMaximum);
    // Gold equal to the cost and a load equal to the capacity are both enough.
    return LONGLONG(PlayerGold()) >= cost && int(m_ship.GetLoadCapacity()) >= GetCannonLoad();
}

int CShipEquipWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CShipEquipWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_GRID:
        if (code == 0)
            if (const CShipPartsData* part = m_grid.GetPart(DWORD(value))) FitPart(*part->GetItemKey());
        return;
    case ID_SLOTS:
        if (code == 0) RemovePart(value);
        return;
    case ID_SUBMIT:
        // Checked again at the click, since the owner or the gold may have changed after the
        // button was last updated.
        if (code == 0 && CanSubmit()) {
            std::vector<CItemID> keys;
            // Empty slots send their key too, so that a key's position in the list is its slot.
            for (int s = 0; s < SHIP_PART_SLOT_POSITIONS; ++s) keys.push_back(*m_equip.GetEditedPart(s).GetItemKey());
            CommandSubmissions().SubmitShipEquip(keys);
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
