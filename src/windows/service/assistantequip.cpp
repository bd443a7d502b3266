/*
 * Lets the player change what a hired assistant wears, then submits the result after a question.
 * Create asks for the assistant's equipment, SetData stores the answer, and OnTimer fetches
 * missing item details in batches before it builds the grids, preview and slot buttons. From then
 * on a click runs PutOn or TakeOff on the working data, and Refresh redraws everything from it.
 * Three lists take part: m_data.m_equip keeps every candidate, m_available those not put on, and
 * m_takenOff the originally worn pieces now removed. Per slot, the item id sits in the look words
 * and m_keys holds the key of a newly put on candidate.
 */
#include "windows/service/assistantequip.h"

#include <algorithm>
#include <vector>

#include "data/formatmsg.h"
#include "data/rulehelpers.h"
#include "draw2d/stillcache.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/equiptips.h"
#include "settings/options.h"
#include "ui/detailtips.h"
#include "ui/titlewindow.h"
#include "ui/windowmanager.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"
#include "windows/service/assistantcells.h"

IMPLEMENT_DYNAMIC(CGrideAssistantChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CChangeAssistantEquipWindow, CCommandBaseWindow)

namespace {

using windraw::PartAt;

constexpr DWORD kStyle = 0x10;
constexpr DWORD kGridStyle = 0x110060;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr BYTE kNotWorn = EQUIP_NO_SLOT;
constexpr RECT kPreviewRect{386, 13, 690, 351};

BOOL IsWorn(const CEquipData& item) { return item.m_bySlot != kNotWorn; }

// The first entry of the list with the key; -1 for none (or a zero key).
INT_PTR IndexOfKey(const CEquipDataArray& list, const CItemID& key)
{
    // Slots that still wear their original piece, or nothing, have a null key. Refusing it here
    // keeps them from matching a list entry that has no key either.
    if (key.IsNull()) return -1;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (list[i].m_key == key) return i;
    return -1;
}

INT_PTR IndexOfItem(const CEquipDataArray& list, LONG itemId)
{
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (list[i].m_nItemId == itemId) return i;
    return -1;
}

// Whether the assistant of the sex byte may wear the piece: restriction 1 is
// for sex 0 only, 2 for sex 1 only, any other for anyone. The restriction is
// the byte the equipment tip names after the piece's name.
BOOL FitsSex(const CEquipData& item, BYTE sex)
{
    switch (item.m_byAttr2) {
    case 1: return sex == 0;
    case 2: return sex == 1;
    default: return TRUE;
    }
}

}  // namespace

// ---- pieces and grids ---------------------------------------------------------------------------

CGridAssistantItem::CGridAssistantItem(const CEquipData& item, DWORD index) : m_item(item)
{
    // BuildParts fills these four parts by the same index: item picture, refused mark, worn mark
    // and frame. The third number matches the layer used there, so the frame on 6 is kept apart
    // from the rest on 7.
    static constexpr SPartDef kParts[] = {{0, 0, 7}, {2, 30, 7}, {2, 2, 7}, {2, 2, 6}};
    SetPrims(kParts, 4);
    SetUserData(index);
    SetDisabled(!IsChoosable(item));
}

void CGridAssistantItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    // The parts are rebuilt only when Place returns false.
    if (Place(cell, list)) return;
    ClearPrims();
    const BOOL usable = m_item.m_nAvailable != 0;
    // A piece is drawn white only if it is available and not worn; either condition alone turns it
    // grey.
    const D3DCOLOR colour = usable && !IsWorn(m_item) ? kWhite : kGrey;
    SStillKey key;
    // An item without a still key gets no picture, but its marks and frame are still added.
    if (MakeItemStillKey(DWORD(m_item.m_nItemId), &key))
        GetPrim(0).primitive = list->AddStillByKeyAt(key, PartAt(*this, 0), 7, colour);
    if (!usable) GetPrim(1).primitive = list->AddSpriteAt(GRAPHIC_REFUSED, PartAt(*this, 1), 7, kWhite);
    if (IsWorn(m_item)) GetPrim(2).primitive = list->AddSpriteAt(GRAPHIC_WORN, PartAt(*this, 2), 7, kWhite);
    GetPrim(3).primitive = list->AddSpriteAt(GRAPHIC_FRAME, PartAt(*this, 3), 6, kWhite);
}

CGrideAssistantChild::~CGrideAssistantChild() { EndFromDestructor(); }

void CGrideAssistantChild::Fill(const CEquipDataArray& list)
{
    RemoveAllItems();
    // The grid keeps its own list, in the same order as its cells, so the index a cell reports can
    // be looked up through GetEntry.
    m_list = list;
    for (INT_PTR i = 0; i < m_list.GetSize(); ++i) AddItem(new CGridAssistantItem(m_list[i], DWORD(i)));
}

const CEquipData* CGrideAssistantChild::GetEntry(int index) const
{
    // The pointer leads into the grid's own list, so it must not be used after the next Fill.
    return index >= 0 && index < m_list.GetSize() ? &m_list[index] : nullptr;
}

void CGrideAssistantChild::OnHoverItem(CSelectGridItem* item)
{
    const auto* cell = static_cast<const CGridAssistantItem*>(item);
    RECT anchor{};
    // The tips belong to the window, which closes them with its slots.
    const DWORD* owner = GetParent() ? static_cast<CRyBaseWindow*>(GetParent())->GetTipOwnerSlot() : nullptr;
    // With no cell under the cursor, or no screen rectangle for it, the open tip is closed
    // instead.
    if (!cell || !cell->GetScreenRect(&anchor) || !owner) {
        if (owner) GetDetailInfoManager().CloseForOwner(owner);
        return;
    }
    const CEquipData& piece = cell->GetItem();
    // A piece with a key has full details to show. The bare pieces TakeOff makes carry just an
    // item id, so they get the name tip.
    if (piece.HasItemKey()) {
        GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_EQUIP, anchor, SEquipTipData(piece), owner);
    } else {
        SEquipNameTipData name;
        name.itemId = piece.m_nItemId;
        GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_EQUIP_NAME, anchor, name, owner);
    }
}

// ---- the window ---------------------------------------------------------------------------------

CChangeAssistantEquipWindow::CChangeAssistantEquipWindow() : m_fetch(*this, BATCH) {}

CChangeAssistantEquipWindow::~CChangeAssistantEquipWindow() { EndFromDestructor(); }

POINT CChangeAssistantEquipWindow::SlotAt(int slot)
{
    static constexpr POINT kAt[SLOTS] = {{372, 120}, {372, 64}, {372, 232}, {372, 176}, {638, 120}};
    return slot >= 0 && slot < SLOTS ? kAt[slot] : POINT{0, 0};
}

BOOL CChangeAssistantEquipWindow::Create(CDxWindow* parent, LONG assistantId)
{
    // The answer comes as the window's data; its serial is not kept.
    CommandSends().RequestAssistantEquipment(DWORD(assistantId));
    m_bReady = FALSE;
    m_bChanged = FALSE;
    m_data = CChangeAssistantEquipData();
    // An id of -1 marks that no data has arrived. OnTimer and UpdateOk both test it.
    m_data.m_entry.m_nId = -1;
    m_fetch.Reset(0);
    RECT rect{0, 0, WIDTH, HEIGHT};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CChangeAssistantEquipWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    ShowNetWait(16, 16);
    // The current title must be read before ShowTitleWindow replaces it, so that OnDestroy can put
    // it back.
    m_nSavedImage = GetTitleWindowImage();
    m_nSavedText = GetTitleWindowText();
    m_bTitleSaved = TRUE;
    ShowTitleWindow(TITLE_IMAGE, TITLE_TEXT, FALSE);
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    UpdateOk();
}

void CChangeAssistantEquipWindow::OnDestroy()
{
    CCommandBaseWindow::OnDestroy();
    // The flag limits the restore to a window whose OnCreate saved a title, and clearing it keeps
    // the restore from running twice.
    if (m_bTitleSaved) ShowTitleWindow(m_nSavedImage, m_nSavedText, FALSE);
    m_bTitleSaved = FALSE;
}

// Starts the editing state afresh. m_initial remembers the item ids worn at the start, which
// UpdateOk and Submit compare against, and all keys become null because nothing has been put on
// yet.
void CChangeAssistantEquipWindow::SetData(const CChangeAssistantEquipData& data)
{
    m_data = data;
    for (int slot = 0; slot < SLOTS; ++slot) {
        m_initial[slot] = LONG(m_data.m_entry.m_dwLook[LOOK_ITEMS + slot]);
        m_keys[slot] = CItemID();
    }
    m_available.RemoveAll();
    m_takenOff.RemoveAll();
    // Pieces whose details came with the list are not asked for.
    m_fetch.Reset(int(m_data.m_equip.GetSize()));
    for (INT_PTR i = 0; i < m_data.m_equip.GetSize(); ++i)
        if (m_data.m_equip[i].m_nItemId != 0) m_fetch.MarkReceived(int(i));
}

// The batch holds indexes into m_data.m_equip. That list must keep its order until the fetch is
// complete, which is why it is sorted only later, in Build.
int CChangeAssistantEquipWindow::RequestDetails(const std::vector<int>& batch)
{
    std::vector<CItemID> keys;
    for (int i : batch) keys.push_back(m_data.m_equip[i].m_key);
    return CommandSends().SendItemKeys(keys.data(), int(keys.size()));
}

int CChangeAssistantEquipWindow::OnEquipItemsAnswer(const CEquipDataArray& items, int serial, int result)
{
    // An answer whose serial the fetch does not accept changes nothing and returns 1; a failed
    // result returns 0.
    if (!m_fetch.Accepts(serial)) return 1;
    if (result != 1) return 0;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        // Entries are matched by key, so the answer may list the items in another order than the
        // request.
        const INT_PTR found = IndexOfKey(m_data.m_equip, items[i].m_key);
        if (found < 0) return 0;
        CEquipData& candidate = m_data.m_equip[found];
        candidate = items[i];
        // This has to follow the assignment above, which overwrites the whole entry including its
        // availability. A piece of restriction 1 for an assistant of sex 1, for example, ends up
        // with 0 and is drawn as refused.
        candidate.m_nAvailable = FitsSex(candidate, m_data.m_bySex) ? 1 : 0;
        m_fetch.MarkReceived(int(found));
    }
    m_fetch.EndAnswer();
    return 1;
}

void CChangeAssistantEquipWindow::OnTimer(DWORD ms)
{
    // While the fetch runs, the tick ends at the return below, without the base timer or the hover
    // help. Before the data arrives, or while an error is shown, this block is skipped and the
    // base timer runs.
    if (!m_bReady && m_data.m_entry.m_nId != -1 && !IsErrorShown()) {
        if (TickDetailFetch(
                *this, m_fetch, [this](const std::vector<int>& batch) { return RequestDetails(batch); }, TRUE) ==
            CDetailFetch::EStep::Complete) {
            m_bReady = TRUE;
            // m_available becomes a working copy that shrinks and grows with the choices.
            // m_data.m_equip stays complete, so TakeOff can find a worn candidate there by its
            // key.
            m_available = m_data.m_equip;
            HideNetWait();
            Build();
            Draw();
            BuildSlotButtons();
            UpdateOk();
        }
        return;
    }
    CCommandBaseWindow::OnTimer(ms);
    if (m_bReady && IsActive())
        hoverhelp::ShowHelp(*this, ID_KIND, [](DWORD user) { return CString(FormatGameMessage(user)); });
}

void CChangeAssistantEquipWindow::ShowLook()
{
    const std::array<BYTE, 36> look = assistantcells::LookBytes(m_data.m_entry.m_dwLook);
    m_preview.SetAssistantLook(look.data());
}

void CChangeAssistantEquipWindow::Build()
{
    // Each child is created only if it does not exist yet, so calling Build again does not double
    // them. The look is set before the preview window is created.
    if (!m_preview.HasParentOrChild()) {
        ShowLook();
        m_preview.CreateInRect(kPreviewRect, this);
    }
    if (!m_gridAvailable.HasParentOrChild() &&
        m_gridAvailable.Create(RECT{16, 40, 320, 216}, kGridStyle, ID_AVAILABLE, this)) {
        m_gridAvailable.ShowWindow(SHOW_ACTIVATE);
        CDxWindowManager::GetInstance().SetFocusWindow(&m_gridAvailable);
        // Sorting is allowed from here on, since the fetch no longer needs the indexes. Both lists
        // hold the same entries at this point, so filling the grid from either shows the same
        // pieces.
        m_data.m_equip.Sort();
        m_available.Sort();
        m_gridAvailable.Fill(m_data.m_equip);
    }
    if (!m_gridTaken.HasParentOrChild() && m_gridTaken.Create(RECT{16, 256, 320, 320}, kGridStyle, ID_TAKEN, this))
        m_gridTaken.ShowWindow(SHOW_NOACTIVATE);
}

void CChangeAssistantEquipWindow::Draw()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // Parts of an earlier call are removed by id first, otherwise a second Draw would stack them
    // on top.
    list->RemoveById(ID_STATIC, TRUE);
    list->RemoveById(ID_KIND, TRUE);
    list->AddLabelBoxXYWH(16, 16, 304, 20, 2, 432, 16, ID_STATIC, kBlack);
    list->AddLabelBoxXYWH(16, 232, 304, 20, 2, 2916, 16, ID_STATIC, kBlack);
    if (CDrawPrimitive* line = list->AddVerticalLine(344, 16, 4, 332, 1, kWhite)) line->SetId(ID_STATIC);
    if (CDrawPrimitive* up = list->AddSprite(525, 328, 136, 1, kWhite)) up->SetId(ID_STATIC);
    if (CDrawPrimitive* down = list->AddSprite(524, 328, 156, 1, kWhite)) down->SetId(ID_STATIC);
    for (int slot = 0; slot < SLOTS; ++slot) {
        const POINT at = SlotAt(slot);
        if (CDrawPrimitive* kind = list->AddSprite(510 + DWORD(slot), at.x, at.y, 3, kWhite)) {
            kind->SetId(ID_KIND);
            // The user value is the message number that the hover help in OnTimer formats, so slot
            // 2 shows message 9064.
            kind->SetUserValue(9062 + DWORD(slot));
        }
    }
}

void CChangeAssistantEquipWindow::BuildSlotButtons()
{
    // The tip may belong to a slot button that is destroyed below, so it is closed first.
    GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
    for (int slot = 0; slot < SLOTS; ++slot) {
        CStillShadowLampButton& button = m_slots[slot];
        if (button.HasParentOrChild()) button.Destroy();
        const POINT at = SlotAt(slot);
        const POINT buttonAt{at.x + 12, at.y - 4};
        const LONG itemId = GetSlotItem(slot);
        // An empty slot still gets a button with the empty still, but a disabled one, so there is
        // nothing to take off by clicking.
        if (itemId == 0) {
            if (button.Create(buttonAt, 0x200000, ID_SLOT + slot, this, SStillKey{2, 99, EMPTY_STILL}, 0xFFFFFFFF)) {
                button.EnableWindow(0);
                button.ShowWindow(SHOW_NOACTIVATE);
            }
            continue;
        }
        SStillKey key;
        if (MakeItemStillKey(DWORD(itemId), &key) &&
            button.Create(buttonAt, 0x2200000, ID_SLOT + slot, this, key, GRAPHIC_LAMP))
            button.ShowWindow(SHOW_NOACTIVATE);
    }
}

// Empties a slot and returns its piece to the list it came from. A slot with a key wears a
// candidate, which goes back to m_available. A slot without a key but with an item id wears its
// original piece, which goes to m_takenOff as a bare entry with just that id. An empty slot adds
// nothing to either list.
void CChangeAssistantEquipWindow::TakeOff(int slot)
{
    if (slot < 0 || slot >= SLOTS) return;
    DWORD& worn = m_data.m_entry.m_dwLook[LOOK_ITEMS + slot];
    const INT_PTR candidate = IndexOfKey(m_data.m_equip, m_keys[slot]);
    if (candidate >= 0) {
        m_available.Add(m_data.m_equip[candidate]);
        worn = 0;
    } else if (worn != 0) {
        CEquipData bare;
        bare.m_nItemId = LONG(worn);
        m_takenOff.Add(bare);
        worn = 0;
    }
    m_keys[slot] = CItemID();
}

void CChangeAssistantEquipWindow::PutOn(const CEquipData& item)
{
    // The item's kind serves directly as the slot number; a kind outside the slots leaves
    // everything unchanged.
    const int slot = GetItemKind(item.m_nItemId);
    if (slot < 0 || slot >= SLOTS) return;
    // A copy: the item may be an entry of the lists changed below.
    const CEquipData chosen = item;
    // The slot is cleared first so that the piece it held returns to its list. With candidate A
    // worn and B chosen, A goes back to m_available, then B is removed from it and takes the slot.
    TakeOff(slot);
    const INT_PTR available = IndexOfKey(m_available, chosen.m_key);
    if (available >= 0) {
        m_available.RemoveAt(available);
    } else {
        // A taken off original has a null key, so the key search above cannot find it and it is
        // looked up by item id.
        const INT_PTR taken = IndexOfItem(m_takenOff, chosen.m_nItemId);
        if (taken >= 0) m_takenOff.RemoveAt(taken);
    }
    m_data.m_entry.m_dwLook[LOOK_ITEMS + slot] = DWORD(chosen.m_nItemId);
    // For an original piece this stores a null key again, which brings the slot back to its
    // unchanged state.
    m_keys[slot] = chosen.m_key;
}

// Shows the working data after a change. The lists are sorted before they are filled in, so the
// index of a clicked cell matches the order on display.
void CChangeAssistantEquipWindow::Refresh()
{
    ShowLook();
    if (m_gridAvailable.HasParentOrChild()) {
        m_available.Sort();
        m_gridAvailable.Fill(m_available);
    }
    if (m_gridTaken.HasParentOrChild()) {
        m_takenOff.Sort();
        m_gridTaken.Fill(m_takenOff);
    }
    BuildSlotButtons();
    UpdateOk();
}

void CChangeAssistantEquipWindow::UpdateOk()
{
    // The flag is worked out anew from all slots, so undoing a change clears it. If a slot began
    // with item 101, taking it off gives 0 and counts as a change, while putting it back gives 101
    // with a null key and does not. A non-null key counts even when the item id equals the initial
    // one.
    m_bChanged = FALSE;
    for (int slot = 0; slot < SLOTS; ++slot)
        if (GetSlotItem(slot) != m_initial[slot] || !m_keys[slot].IsNull()) m_bChanged = TRUE;
    const BOOL ready = m_bReady && m_data.m_entry.m_nId != -1;
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(ready && m_bChanged ? 1 : 0);
}

void CChangeAssistantEquipWindow::Submit()
{
    BYTE flags = 0;
    // One bit per slot that changes: a new piece was put on, or an original was removed without a
    // replacement. A new piece in slot 1 and an emptied slot 4 give 0x02 | 0x10 = 0x12. For the
    // emptied slot the key sent is null, so its bit is what tells it from an untouched slot.
    for (int slot = 0; slot < SLOTS; ++slot)
        if (!m_keys[slot].IsNull() || (GetSlotItem(slot) == 0 && m_initial[slot] != 0)) flags |= BYTE(1u << slot);
    CItemID keys[SLOTS];
    std::copy(m_keys, m_keys + SLOTS, keys);
    // Sending ends the command, and this window with it.
    CommandSubmissions().SubmitAssistantEquip(DWORD(m_data.m_entry.m_nId), flags, keys);
}

// Hides the window and posts its id to the parent; the window is not destroyed here.
int CChangeAssistantEquipWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    if (CDxWindow* parent = GetParent()) parent->PostCommand(WINDOW_ID, 0, 0);
    ShowWindow(SHOW_HIDE);
    return 1;
}

void CChangeAssistantEquipWindow::OnCommand(int id, int code, int value)
{
    if (id == ID_AVAILABLE || id == ID_TAKEN) {
        if (code != 0) return;
        // The value is the cell's index in the grid that sent the command, and GetEntry returns
        // null if it is out of range.
        const CEquipData* item = (id == ID_AVAILABLE ? m_gridAvailable : m_gridTaken).GetEntry(value);
        if (!item) return;
        // The entry lives in the grid's list, which PutOn leaves alone. Refresh refills that list,
        // so the item must not be used after it.
        PutOn(*item);
        Refresh();
        return;
    }
    if (id >= ID_SLOT && id < ID_SLOT + kSlots) {
        const int slot = id - ID_SLOT;
        if (code == 0) {
            TakeOff(slot);
            // Code 0 takes the piece off, code 1 opens the name tip for a filled slot and code 3
            // closes it.
            Refresh();
        } else if (code == 1 && GetSlotItem(slot) != 0 && m_slots[slot].HasParentOrChild()) {
            RECT anchor{};
            m_slots[slot].GetWindowRect(&anchor);
            SEquipNameTipData name;
            name.itemId = GetSlotItem(slot);
            GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_EQUIP_NAME, anchor, name, GetTipOwnerSlot());
        } else if (code == 3) {
            GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        }
        return;
    }
    switch (id) {
    case ID_OK:
        if (code == 0) m_question.AskOver(ID_QUESTION, this, FormatGameMessage(QUESTION_TEXT));
        return;
    case ID_QUESTION:
        if (code == 0) {
            // The question is destroyed before sending, because Submit ends this window and no
            // member should be touched afterwards.
            m_question.Destroy();
            Submit();
        } else if (code == 1) {
            m_question.CloseOver(this);
        }
        return;
    case ID_ERROR_BOX:
        // A detail request that could not go out ends the command.
        if (code == 0) CommandRun().CancelCommand();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
