/*
 * Runs the belongings window in two stages. Until m_bBuilt is set, OnTimer drives a fetch for the
 * details of the record's entries, and answers pass through OnWindowAnswer and MergeItemDetails
 * into m_items as badged clones. When the fetch completes, Build creates the grid and text panels
 * from that list, and each selection redraws the detail panel. The dump and binder windows are
 * members shown in its place: it hides itself, and their codes reaching OnCommand destroy them and
 * bring it back. Both pack lists share one fetch numbering, item packs first and claim packs after
 * m_nItemPacks.
 */
#include "windows/info/belongingswindow.h"

#include <any>
#include <cstdio>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/stillcache.h"
#include "draw2d/rows.h"
#include "draw2d/uitables.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "net/protocol/uifields.h"
#include "settings/options.h"
#include "ui/screenoverlays.h"
#include "ui/titlewindow.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"
#include "windows/common/hoverhelp.h"

IMPLEMENT_DYNAMIC(CBelongingsWindow, CCommandBaseWindow)

namespace {

using hoverhelp::CursorInFrame;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kStyle = 0x10;
constexpr DWORD kGridStyle = 0x50060;
constexpr DWORD kButtonRowStyle = 0x100000;
constexpr int kKindCannon = 7;
constexpr DWORD kNoSkillText = 14;
constexpr DWORD kCountHelp = 428;

// The pack lists of the belongings record: the bag's item keys and its
// ship claims.
constexpr int kItemPacks = 1;
constexpr int kClaimPacks = 2;

CString SlotText(int used, int capacity)
{
    char narrow[32];
    // Pads both numbers to two places, so 7 of 50 reads " 7/50". Two ints of at most 11
    // characters, the slash and the terminator need 24, so the buffer cannot overflow.
    std::snprintf(narrow, sizeof narrow, "%2d/%2d", used, capacity);
    CString out;
    for (const char* c = narrow; *c; ++c) out += WCHAR(static_cast<unsigned char>(*c));
    return out;
}

}  // namespace

int DrawSlotCountRow(CRyDrawLink& list, int used, int capacity, DWORD id, D3DCOLOR colour, POINT at)
{
    const CString text = SlotText(used, capacity);
    const SIconCaptionRow row{147, text.GetString(), id, 0, colour, 0};
    return AddIconCaptionRow(list, row, at.x, at.y, 3) ? 1 : 0;
}

void ShowCountHelp(CRyBaseWindow& window)
{
    if (!window.IsActive()) return;
    const CRyDrawLink* list = window.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    if (!list) return;
    const CDrawPrimitive* hit = list->HitTest(list->ScreenToClientPoint(CursorInFrame()));
    // Only a primitive with the ID_COUNT bit and user value 0 brings up the help, so other windows
    // can use this function by tagging their own count row.
    if (hit && (hit->GetId() & CBelongingsWindow::ID_COUNT) && hit->GetUserValue() == 0)
        ShowTooltip(hit->GetScreenRect(), FormatGameMessage(kCountHelp));
}

CBelongingsWindow::CBelongingsWindow(const CGameCore* core, const CBelongingsData& data) : m_pCore(core)
{
    m_data = data;
    // Both references point into the window's own m_data, so m_data must be assigned first.
    const CIndexPackArray& items = m_data.GetPackList(kItemPacks);
    const CIndexPackArray& claims = m_data.GetPackList(kClaimPacks);
    m_nItemPacks = int(items.GetSize());
    // One fetch covers both lists. With 30 item packs and 4 claims it has 34 entries, and claim 2
    // is entry 32.
    m_fetch.Reset(m_nItemPacks + int(claims.GetSize()));
    // Entries the record already lists as asked are marked as announced, so that their details are
    // awaited.
    for (int i = 0; i < m_nItemPacks; ++i)
        if (items.GetAt(i).m_dwState == CDetailFetch::STATE_ASKED) m_fetch.MarkAnnounced(i);
    for (INT_PTR i = 0; i < claims.GetSize(); ++i)
        if (claims.GetAt(i).m_dwState == CDetailFetch::STATE_ASKED) m_fetch.MarkAnnounced(m_nItemPacks + int(i));
}

CBelongingsWindow::~CBelongingsWindow()
{
    // The member windows are destroyed first, while the window that owns them is still whole.
    if (m_dump.HasParentOrChild()) m_dump.Destroy();
    if (m_binder.HasParentOrChild()) m_binder.Destroy();
    EndFromDestructor();
}

BOOL CBelongingsWindow::Create(CDxWindow* parent)
{
    RECT rect{0, 0, 648, 394};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CBelongingsWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 1);
    // The wait sign stays until Build hides it.
    ShowNetWait(16, 16);
    // The grid does not exist yet, so the close button holds the focus until Build passes it on.
    if (CDxWindow* close = GetDlgItem(ID_CLOSE)) close->SetFocus();
}

// Splits a batch of fetch indices into item keys and claim bytes. With 30 item packs, the batch
// 29, 30, 31 sends the key of item 29 and the bytes of claims 0 and 1.
int CBelongingsWindow::RequestItemDetails(const std::vector<int>& batch)
{
    std::vector<CItemID> keys;
    std::vector<BYTE> claims;
    for (int i : batch) {
        if (i < m_nItemPacks)
            keys.push_back(m_data.GetPackList(kItemPacks).GetAt(i).m_key);
        else
            claims.push_back(BYTE(m_data.GetPackList(kClaimPacks).GetAt(i - m_nItemPacks).m_dwValue));
    }
    // The struct points into the two local vectors, so its pointers are good only until this
    // method returns.
    SUICommandItems lists;
    lists.pKeys[0] = keys.data();
    lists.nKeys[0] = int(keys.size());
    lists.pBytes = claims.data();
    lists.nBytes = int(claims.size());
    return CommandSends().SendCommandItems(lists);
}

void CBelongingsWindow::OnTimer(DWORD /*ms*/)
{
    // The fetch replaces the request time-out of the base.
    if (m_bBuilt) {
        ShowCountHelp(*this);
        return;
    }
    // A shown error halts the fetch, and with it the building of the window.
    if (IsErrorShown()) return;
    // Each tick may send a batch through the lambda. Build sets m_bBuilt, so later ticks no longer
    // get here.
    if (TickDetailFetch(
            *this, m_fetch, [this](const std::vector<int>& batch) { return RequestItemDetails(batch); }, FALSE) ==
        CDetailFetch::EStep::Complete)
        Build();
}

BOOL CBelongingsWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    const CHaveItemList* lists[2] = {nullptr, nullptr};
    for (std::size_t i = 0; i < 2 && i < answer.records.size(); ++i) {
        // std::any matches the exact type, so a pointer to a const list needs a cast of its own.
        // Record 0 is the items, record 1 the claims.
        if (auto* const* p = std::any_cast<CHaveItemList*>(&answer.records[i])) lists[i] = *p;
        if (auto* const* p = std::any_cast<const CHaveItemList*>(&answer.records[i])) lists[i] = *p;
    }
    // An answer without both lists is accepted but merges nothing.
    if (!lists[0] || !lists[1]) return TRUE;
    return MergeItemDetails(*lists[0], *lists[1], answer.serial, answer.result) ? TRUE : FALSE;
}

int CBelongingsWindow::MergeItemDetails(const CHaveItemList& items, const CHaveItemList& claims, int serial, int result)
{
    // An answer whose serial the fetch does not accept is passed over as handled; 0 is kept for a
    // failed result or a detail that matches no awaited entry.
    if (!m_fetch.Accepts(serial)) return 1;
    if (result != 1) return 0;
    const CIndexPackArray& itemPacks = m_data.GetPackList(kItemPacks);
    for (int r = 0; r < items.GetCount(); ++r) {
        const CItemBaseData& item = *items.GetAt(r);
        // The search is limited to the item part of the numbering, so an item key cannot settle a
        // claim entry.
        const int found =
            m_fetch.ReceiveAsked(0, m_nItemPacks, [&](int i) { return itemPacks.GetAt(i).m_key == item.GetItemKey(); });
        if (found < 0) return 0;
        AddHaveItem(item);
    }
    const CIndexPackArray& claimPacks = m_data.GetPackList(kClaimPacks);
    for (int r = 0; r < claims.GetCount(); ++r) {
        const CItemBaseData& item = *claims.GetAt(r);
        const auto* claim = dynamic_cast<const CShipClaim*>(&item);
        int found = -1;
        // A wrapper that is not a CShipClaim skips the loop, leaves found at -1 and fails the
        // merge. Testing for the asked state lets two claims with the same flag settle two
        // different entries. The flag is compared as a byte, the form in which it was requested.
        for (int i = 0; claim && i < int(claimPacks.GetSize()) && found < 0; ++i)
            if (m_fetch.GetState(m_nItemPacks + i) == CDetailFetch::STATE_ASKED &&
                BYTE(claimPacks.GetAt(i).m_dwValue) == claim->GetClaimFlag())
                found = i;
        if (found < 0) return 0;
        m_fetch.MarkReceived(m_nItemPacks + found);
        AddHaveItem(item);
    }
    // Before Build there is no grid and the list is merely filled. Afterwards the cells must be
    // made again, since added items change the sorted order.
    if (m_grid.HasParentOrChild()) m_grid.SetItems(m_items);
    // Details the server sends unasked end no request: the announced
    // entries still missing stay awaited.
    if (IsRequestPending()) m_fetch.EndAnswer();
    return 1;
}

void CBelongingsWindow::AddHaveItem(const CItemBaseData& item)
{
    // An entry with count 0 counts as received but gets no cell.
    if (item.GetCount() == 0) return;
    std::unique_ptr<CItemBaseData> copy = CloneHaveItem(&item);
    if (!copy) return;
    // The badge is worked out on the clone because GetHaveItemBadge may write the viewed ship into
    // it; the source is const.
    copy->SetBadge(GetHaveItemBadge(*copy, m_data.GetValue4()));
    m_items.AppendItem(std::move(copy));
    // Sorting changes positions, so indices into m_items do not hold across this call.
    m_items.Sort();
}

void CBelongingsWindow::Build()
{
    // From here on OnTimer only serves the count help.
    m_bBuilt = TRUE;
    HideNetWait();
    static const SButtonDef kRows[] = {{25, ID_DUMP, 320, 14, TRUE}, {253, ID_BINDER, 356, 324, FALSE}};
    AddButtons(kRows, 2, kButtonRowStyle);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddVerticalLine(336, 16, 4, 332, 1, kWhite);
        int dumpWidth = 0;
        if (CDxWindow* dump = GetDlgItem(ID_DUMP)) {
            RECT r;
            dump->GetWindowRect(&r);
            dumpWidth = int(r.right - r.left);
        }
        // The caption box gives up the measured width of the dump button: a 60 wide button leaves
        // 236 of the 296, and no button leaves the full width.
        list->AddLabelBoxXYWH(16, 16, 296 - dumpWidth, 20, 2, 423, 16, 0, kBlack);
        static const SLabelBoxEntry kCaptions[] = {{356, 80, 872, 0}, {356, 184, 417, 0}};
        AddLabelBoxes(*list, kCaptions, 2, 0, 3, 16);
    }
    if (!m_description.HasParentOrChild() && m_description.Create(RECT{364, 104, 628, 168}, 0x68, ID_DESCRIPTION, this))
        m_description.ShowWindow(SHOW_NOACTIVATE);
    if (!m_skill.HasParentOrChild() && m_skill.Create(RECT{364, 232, 628, 296}, 0x68, ID_SKILL, this))
        m_skill.ShowWindow(SHOW_NOACTIVATE);
    if (!m_grid.HasParentOrChild() && m_grid.Create(RECT{16, 40, 320, 328}, kGridStyle, ID_GRID, this))
        m_grid.ShowWindow(SHOW_NOACTIVATE);
    m_grid.SetItems(m_items);
    if (m_items.GetCount() > 0) m_grid.SetCurSel(0);
    // Called directly so that an empty bag, where nothing is selected, still gets its slot count.
    UpdateDetailPanel();
    m_grid.SetFocus();
}

WORD CBelongingsWindow::GetRelatedSkillId(const CItemBaseData& item)
{
    const LONG id = item.GetItemId();
    const int kind = GetItemKind(id);
    switch (GetItemKindGroup(id)) {
    case 0:
        if (const auto* equip = dynamic_cast<const CEquipItem*>(&item)) return equip->GetEquipData().m_wAttr7;
        return 0;
    case 1:
        if (const auto* part = dynamic_cast<const CShipPartsItem*>(&item)) return part->GetPartsData().GetExtraValue();
        return 0;
    case 3:
    case 4:
        // In group 4 only kinds 18 to 20 give their value as a skill; the others return 0, which
        // means no skill. Group 3 is not limited by kind.
        if (GetItemKindGroup(id) == 4 && (kind < 18 || kind > 20)) return 0;
        if (const auto* other = dynamic_cast<const COtherItem*>(&item)) return WORD(other->GetValue());
        return 0;
    default: return 0;
    }
}

CString CBelongingsWindow::KindText(LONG itemId) const
{
    if (!m_pCore) return CString();
    const int kind = GetItemKind(itemId);
    const CString kindName = CGameCore::NameIn(m_pCore->m_tables.m_itemSubs, kind);
    if (kind != kKindCannon) return kindName;
    // A cannon names its type; a cannon the table lacks shows nothing.
    const CDataCannon* cannon = m_pCore->m_tables.m_cannons.Find(DWORD(itemId));
    if (!cannon) return CString();
    const LONG type = cannon->m_values[0];
    // Types 0 to 2 lead to messages 9558 to 9560. Anything else stops here, before it could pick
    // an unrelated message.
    if (type < 0 || type > 2) return CString();
    const CString typeText = FormatGameMessage(DWORD(9558 + type));
    CParamString name(kindName.GetString());
    CParamString typeName(typeText.GetString());
    return FormatGameMessage(20, &name, &typeName);
}

void CBelongingsWindow::UpdateDetailPanel()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // Old parts go first, otherwise each selection would draw over the last one.
    list->RemoveByMask(PANEL_MASK, TRUE);
    m_description.ClearText();
    m_skill.ClearText();
    // Drawn before the selection is tested, so the count shows even when no cell is selected.
    DrawSlotCountRow(*list, m_items.CountSlotItems(), m_data.GetCapacity(), PANEL_MASK, kWhite, POINT{252, 328});
    const auto* cell = static_cast<CGridBelongingsItem*>(m_grid.GetSelectedItem());
    if (!cell || !cell->GetItem()) return;
    const CItemBaseData& item = *cell->GetItem();
    const LONG id = item.GetItemId();
    // Gives the item's parts the panel id so they can be found for removal; the test covers an add
    // call that returned null.
    auto tag = [](CDrawPrimitive* p) {
        if (p) p->SetId(ID_PANEL);
    };
    SStillKey key;
    if (MakeItemStillKey(DWORD(item.GetItemId()), &key)) tag(list->AddStillByKey(key, 356, 16, 3, kWhite));
    tag(list->AddSprite(DWORD(GetItemKindGraphicId(DWORD(id))), 408, 42, 3, kWhite));
    tag(list->AddText(item.GetName(), 408, 22, 3, kWhite, -1));
    const CString kind = KindText(id);
    if (!kind.IsEmpty()) tag(list->AddText(kind.GetString(), 426, 42, 3, kWhite, -1));
    if (m_pCore)
        if (const CDataBaseObject* record = m_pCore->m_baseItems.FindBase(DWORD(id)))
            m_description.SetText(record->GetText().GetString());
    const WORD skillId = GetRelatedSkillId(item);
    // No core, skill id 0 and an id absent from the table all end in null, and so in the text for
    // no skill.
    const CDataSkill* skill = m_pCore && skillId ? m_pCore->m_tables.m_skills.Find(skillId) : nullptr;
    if (skill) {
        tag(list->AddText(skill->GetName().GetString(), 366, 210, 3, kWhite, -1));
        m_skill.SetText(skill->GetText().GetString());
    } else {
        tag(list->AddText(FormatGameMessage(kNoSkillText), 366, 210, 3, kWhite, -1));
    }
}

void CBelongingsWindow::OpenDump()
{
    if (m_dump.HasParentOrChild()) m_dump.Destroy();
    // On failure this window stays visible, as it is hidden only after the dump window is shown.
    if (!m_dump.CreateFrom(this, m_data, m_items)) return;
    m_dump.ShowWindow(SHOW_ACTIVATE);
    // Naming CDxWindow calls its version directly and skips any override in the classes between.
    CDxWindow::ShowWindow(SHOW_HIDE);
}

void CBelongingsWindow::OpenBinder()
{
    if (m_binder.HasParentOrChild()) m_binder.Destroy();
    CBagBinderData data;
    for (int i = 0; i < m_items.GetCount(); ++i) {
        const CItemBaseData& item = *m_items.GetAt(i);
        const LONG id = item.GetItemId();
        const int kind = GetItemKind(id);
        const bool consumable = GetItemKindGroup(id) == 3;
        // Kind 20 is left out although it has an explaining tip like kinds 18 and 19, so it does
        // not reach the binder.
        const bool document = kind >= 17 && kind <= 19;
        if (!consumable && !document) continue;
        // The binder works on fresh copies holding only id, key, count and value, so moves there
        // leave m_items untouched.
        COtherItem copy(id);
        copy.SetItemKey(item.GetItemKey());
        copy.SetCount(item.GetCount());
        if (const auto* other = dynamic_cast<const COtherItem*>(&item)) copy.SetValue(other->GetValue());
        (consumable ? data.bagConsumables : data.bagDocuments).Add(copy);
    }
    // Index 1 holds the consumables and index 0 the documents, the reverse of the field order.
    data.binderConsumables.Copy(m_data.GetBagItems(1));
    data.binderDocuments.Copy(m_data.GetBagItems(0));
    // Counted over the whole list, including items that were not copied above.
    data.slotsUsed = m_items.CountSlotItems();
    data.binderSlots = m_data.GetValue3();
    if (!m_binder.CreateFrom(this, CBagBinderWindow::WINDOW_ID, data)) return;
    m_binder.ShowWindow(SHOW_ACTIVATE);
    CDxWindow::ShowWindow(SHOW_HIDE);
    ShowTitleWindow(94, 2907, FALSE);
}

// Shared way back from both member windows. The panel is redrawn before the window is shown, and
// the title set by OpenBinder is replaced.
void CBelongingsWindow::ReturnHere()
{
    UpdateDetailPanel();
    CDxWindow::ShowWindow(SHOW_ACTIVATE);
    SetActiveWindow();
    ShowTitleWindow(84, 2906, FALSE);
}

// Does not destroy the window itself; it cancels the running command.
int CBelongingsWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CBelongingsWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_GRID:
        if (code == CSelectGridChild::CODE_SELECT) UpdateDetailPanel();
        return;
    case ID_DUMP:
        if (code == 0) OpenDump();
        return;
    case ID_BINDER:
        if (code == 0) OpenBinder();
        return;
    case CDumpWindow::WINDOW_ID:
        // The two member windows signal their end with different codes: 0 from the dump window, 1
        // from the binder. Other codes are ignored.
        if (code == 0) {
            if (m_dump.HasParentOrChild()) m_dump.Destroy();
            ReturnHere();
        }
        return;
    case CBagBinderWindow::WINDOW_ID:
        if (code == 1) {
            if (m_binder.HasParentOrChild()) m_binder.Destroy();
            ReturnHere();
        }
        return;
    // Other ids, among them the close button, are left to the base class.
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
