/*
 * Holds two quest windows. The first fetches details for a list of candidates, then lets the
 * player move entries between a candidate grid and a chosen grid until the count allows giving
 * them. Its two lists are the real state: a click moves an entry between them, and Refresh then
 * rebuilds both grids, the counter and the give button. The grids show sorted copies of their own,
 * so a clicked index is valid only in the grid it came from. The second window shows a message
 * with an image and a name, sized to its text.
 */
#include "windows/service/questgivewindows.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/fontmanager.h"
#include "draw2d/stillcache.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/equiptips.h"
#include "hud/tips/itemtips.h"
#include "settings/options.h"
#include "ui/itemparts.h"
#include "ui/titlewindow.h"
#include "windows/common/itemtips.h"
#include "windows/common/primitivetags.h"
#include "windows/common/shipparttips.h"

IMPLEMENT_DYNAMIC(CGridQuestGiveChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CQuestGiveItemWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CQuestMessageWindow, CCommandBaseWindow)

namespace {

using windraw::PartAt;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kStyle = 0x10;
constexpr DWORD kGridStyle = 0x10060;
constexpr DWORD kCellFrame = 593;
constexpr DWORD kWornMark = 207;
constexpr DWORD kElsewhereMark = 208;
constexpr DWORD kSpecialMark = 206;
constexpr DWORD kCountFrame = 386;
constexpr int kMessageWidth = 512;
constexpr int kMessageLineGap = 4;

// The detail tip of an item that is neither equipment nor ship part, by its
// kind group and kind; none for 70.
struct SKindTip {
    int group, kind;
    E_DETAIL_INFO tip;
};
// A row applies only when both group and kind match: group 4 with kind 18 opens the recipe note
// tip, while group 3 with kind 18 matches nothing.
constexpr SKindTip kKindTips[] = {
    {3, 15, DETAIL_INFO_CONSU_EXP},       {3, 21, DETAIL_INFO_LOTTERY_EXP},      {4, 17, DETAIL_INFO_RECOMMEND_EXP},
    {4, 18, DETAIL_INFO_RECIPE_NOTE_EXP}, {4, 19, DETAIL_INFO_TREASURE_MAP_EXP}, {4, 20, DETAIL_INFO_TREASURE_BOX_EXP},
};

}  // namespace

// ---- Grids ---------------------------------------------------------------------------------------

CGridQuestGiveItem::CGridQuestGiveItem(const CQuestGiveItem* entry, DWORD index) : m_pEntry(entry)
{
    // The order fixes the part numbers used in BuildParts: 0 image, 1 cell frame, 2 state mark, 3
    // special mark.
    static constexpr SPartDef kParts[] = {{0, 0, CItemParts::PART_HITTEST | CItemParts::PART_MOVES},
                                          {2, 2, 0},
                                          {2, 2, CItemParts::PART_MOVES},
                                          {2, 2, CItemParts::PART_MOVES}};
    m_dwUser = index;
    SetPrims(kParts, 4);
}

void CGridQuestGiveItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    // Image and marks are set only under conditions, so the parts are emptied first and nothing
    // from an earlier build stays behind.
    ClearPrims();
    const CQuestGiveItem& entry = *m_pEntry;
    const D3DCOLOR colour = entry.GetAvailable() ? kWhite : kGrey;
    SStillKey key;
    if (MakeItemStillKey(DWORD(entry.GetItemId()), &key))
        GetPrim(0).primitive = list->AddStillByKeyAt(key, PartAt(*this, 0), 7, colour);
    GetPrim(1).primitive = list->AddSpriteAt(kCellFrame, PartAt(*this, 1), 6, colour);
    const int group = GetItemKindGroup(entry.GetItemId());
    const int state = entry.GetState();
    // Only groups 0 and 1 show a state mark, and state 0 shows none. State 2 gives sprite 208 in
    // group 1 but 207 in group 0; other nonzero states give 207 in both.
    if ((group == 0 || group == 1) && state != 0)
        GetPrim(2).primitive =
            list->AddSpriteAt(group == 1 && state == 2 ? kElsewhereMark : kWornMark, PartAt(*this, 2), 7, colour);
    // This mark is independent of the state mark, so a group 0 entry can show both. Only the low
    // four bits count: 0x10 gives no mark, 0x13 does.
    if (group == 0 && (entry.GetEquipData().m_byAttr1 & 0x0F) != 0)
        GetPrim(3).primitive = list->AddSpriteAt(kSpecialMark, PartAt(*this, 3), 7, colour);
}

// Ends the grid while m_entries still exists, because the cells point into it.
CGridQuestGiveChild::~CGridQuestGiveChild() { EndFromDestructor(); }

void CGridQuestGiveChild::Refill(const CQuestGiveItemArray& entries)
{
    RefillItems(*this, ERefillSelection::Clear, [&] {
        m_entries.RemoveAll();
        for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
            CQuestGiveItem entry = entries.GetAt(i);
            m_entries.Add(entry);
        }
        // Copying and sorting must be finished before the cells are made: they keep pointers to
        // the entries, and their user data is the position in the sorted copy.
        m_entries.Sort();
        for (INT_PTR i = 0; i < m_entries.GetSize(); ++i)
            AddItem(new CGridQuestGiveItem(&m_entries.GetAt(i), DWORD(i)));
    });
}

const CQuestGiveItem* CGridQuestGiveChild::GetEntry(DWORD index) const
{
    // The index is unsigned, so a value of -1 from a caller becomes 0xFFFFFFFF, fails the
    // comparison and gives null.
    return index < DWORD(m_entries.GetSize()) ? &m_entries.GetAt(INT_PTR(index)) : nullptr;
}

void CGridQuestGiveChild::OnHoverItem(CSelectGridItem* item)
{
    CDetailInfoManager& tips = GetDetailInfoManager();
    RECT screen;
    if (!item || !item->GetScreenRect(&screen)) {
        tips.CloseForOwner(GetTipOwnerSlot());
        return;
    }
    const CQuestGiveItem& entry = static_cast<CGridQuestGiveItem*>(item)->GetEntry();
    const LONG id = entry.GetItemId();
    const int group = GetItemKindGroup(id);
    const int kind = GetItemKind(id);
    // Equipment and ship parts are tried first; the table is searched only when that call opens no
    // tip.
    if (OpenEquipOrPartTip(group, screen, entry, GetTipOwnerSlot())) return;
    for (const SKindTip& tip : kKindTips) {
        if (tip.group != group || tip.kind != kind) continue;
        // The tips here show no skill.
        OpenItemTip(tip.tip, screen, id, 0, GetTipOwnerSlot());
        return;
    }
    // No tip fits this item, so one left open by the cell hovered before is closed.
    tips.CloseForOwner(GetTipOwnerSlot());
}

// ---- Give-item window ------------------------------------------------------------------------------

CQuestGiveItemWindow::CQuestGiveItemWindow(const CQuestGiveItemData& data, BOOL detailsFollow)
    : m_nGiveId(data.GetValue1()), m_nRequired(BYTE(data.GetValue2()))
{
    // The copy keeps the order of the data, and the fetch counts its entries by that position.
    // Only the low byte of the second value is kept as the required number, so 259 would become 3.
    for (INT_PTR i = 0; i < data.GetItems().GetSize(); ++i) {
        CQuestGiveItem entry = data.GetItems().GetAt(i);
        m_candidates.Add(entry);
    }
    m_fetch.Reset(int(m_candidates.GetSize()), detailsFollow);
}

CQuestGiveItemWindow::~CQuestGiveItemWindow() { EndFromDestructor(); }

BOOL CQuestGiveItemWindow::Create(CDxWindow* parent)
{
    RECT rect{0, 0, 472, 282};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CQuestGiveItemWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    ShowNetWait(16, 16);
    static const SCommandButtonPair kButtons[] = {{1, ID_GIVE}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    // The give button stays off until Build calls Refresh, which applies the count rule for the
    // first time.
    if (CDxWindow* give = GetDlgItem(ID_GIVE)) give->EnableWindow(0);
}

int CQuestGiveItemWindow::RequestDetails(const std::vector<int>& batch)
{
    std::vector<CItemID> keys;
    // The fetch hands over positions in m_candidates, which is why that list must not be reordered
    // while requests are still being made.
    for (int i : batch) keys.push_back(m_candidates.GetAt(i).GetKey());
    return CommandSends().SendItemKeys(keys.data(), int(keys.size()));
}

void CQuestGiveItemWindow::OnTimer(DWORD /*ms*/)
{
    // The fetch replaces the request time-out of the base.
    if (m_bBuilt || IsErrorShown()) return;
    // Build runs once, on completion; it sets m_bBuilt, and the test above then ends later ticks
    // early.
    if (TickDetailFetch(
            *this, m_fetch, [this](const std::vector<int>& batch) { return RequestDetails(batch); }, FALSE) ==
        CDetailFetch::EStep::Complete)
        Build();
}

BOOL CQuestGiveItemWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    const CQuestGiveItemArray* entries = nullptr;
    if (!answer.records.empty()) {
        // Both pointer types are tried because any_cast does not convert between const and
        // non-const. A record of another type leaves entries null, and the answer counts as
        // handled.
        if (auto* const* p = std::any_cast<CQuestGiveItemArray*>(&answer.records[0])) entries = *p;
        if (auto* const* p = std::any_cast<const CQuestGiveItemArray*>(&answer.records[0])) entries = *p;
    }
    if (!entries) return TRUE;
    return MergeDetails(*entries, answer.serial, answer.result) ? TRUE : FALSE;
}

int CQuestGiveItemWindow::MergeDetails(const CQuestGiveItemArray& entries, int serial, int result)
{
    // An answer the fetch does not accept is ignored whatever its result; only an accepted one can
    // end the command by failing.
    if (!m_fetch.Accepts(serial)) return 1;
    if (result != 1) return 0;
    for (INT_PTR r = 0; r < entries.GetSize(); ++r) {
        const CQuestGiveItem& received = entries.GetAt(r);
        INT_PTR found = -1;
        for (INT_PTR i = 0; i < m_candidates.GetSize() && found < 0; ++i)
            if (m_candidates.GetAt(i).GetKey() == received.GetKey()) found = i;
        // An entry with a key that is not among the candidates refuses the answer, and the command
        // ends.
        if (found < 0) return 0;
        CQuestGiveItem copy = received;
        // The detailed entry replaces the bare one in the same slot, so the position passed to
        // MarkReceived still names the same candidate.
        m_candidates.SetAt(found, copy);
        m_fetch.MarkReceived(int(found));
    }
    // The list is kept in fetch order until it is complete; the grids show
    // it sorted.
    m_fetch.EndAnswer();
    return 1;
}

void CQuestGiveItemWindow::Build()
{
    m_bBuilt = TRUE;
    HideNetWait();
    // Sorting is allowed from here on, since the fetch is complete and its positions are no longer
    // used.
    m_candidates.Sort();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddLabelBoxXYWH(16, 16, 192, 20, 2, 423, 16, 0, kBlack);
        list->AddLabelBoxXYWH(260, 16, 192, 20, 2, 482, 16, 0, kBlack);
        list->AddVerticalLine(232, 16, 4, 220, 1, kWhite);
        list->AddSprite(525, 216, 108, 2, kWhite);
        list->AddSprite(524, 216, 128, 2, kWhite);
    }
    if (!m_candidateGrid.HasParentOrChild() &&
        m_candidateGrid.Create(RECT{16, 40, 208, 216}, kGridStyle, ID_CANDIDATES, this))
        m_candidateGrid.ShowWindow(SHOW_NOACTIVATE);
    if (!m_chosenGrid.HasParentOrChild() && m_chosenGrid.Create(RECT{260, 40, 452, 216}, kGridStyle, ID_CHOSEN, this))
        m_chosenGrid.ShowWindow(SHOW_NOACTIVATE);
    m_candidateGrid.SetFocus();
    // Fills both grids and draws the counter; it needs the grids created above.
    Refresh();
}

void CQuestGiveItemWindow::Refresh()
{
    const int chosen = int(m_chosen.GetSize());
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        // The counter's frame and text share one id, so the old pair is removed before the new one
        // is added. Otherwise each move would draw another counter over the last.
        list->RemoveByMask(ID_COUNT, TRUE);
        CParamDigit count(chosen);
        CParamDigit required(m_nRequired);
        const CString text = FormatGameMessage(617, &count, &required);
        const int width = MeasureTextWidth(text.GetString());
        // The frame leaves two pixels around the text at the sides. For a text 40 wide it starts
        // at 408 and ends at 452, while the text runs from 410 to 450.
        if (CDrawPrimitive* frame = list->AddSprite(kCountFrame, 448 - width, 216, 2, kWhite)) {
            frame->SetSize(width + 4, 20);
            frame->SetId(ID_COUNT);
        }
        if (CDrawPrimitive* shown = list->AddTextBottomRight(text.GetString(), 450, 234, 3, kWhite, -1))
            shown->SetId(ID_COUNT);
    }
    if (m_candidateGrid.HasParentOrChild()) m_candidateGrid.Refill(m_candidates);
    if (m_chosenGrid.HasParentOrChild()) m_chosenGrid.Refill(m_chosen);
    // With a give id the number must match exactly; without one, any number from 1 up to the
    // required one will do. If 3 are required, choosing 2 enables the button only when the id is
    // 0. Choosing more than required is possible but turns the button off.
    const BOOL enabled = m_nGiveId != 0 ? chosen == m_nRequired : chosen > 0 && chosen <= m_nRequired;
    if (CDxWindow* give = GetDlgItem(ID_GIVE)) give->EnableWindow(enabled);
}

void CQuestGiveItemWindow::Move(CQuestGiveItemArray& from, CQuestGiveItemArray& to, const CItemID& key)
{
    CQuestGiveItem* entry = from.FindByKey(key);
    // A key that is not in the source list changes nothing.
    if (!entry) return;
    // entry points into the source list, so it is copied and added to the target before the
    // original is removed.
    CQuestGiveItem copy = *entry;
    to.Add(copy);
    to.Sort();
    from.RemoveByKey(key);
}

void CQuestGiveItemWindow::MoveToChosen(const CItemID& key)
{
    // The lists change first and the grids follow. Refresh replaces the grid's own copy, which is
    // where the clicked entry was found.
    Move(m_candidates, m_chosen, key);
    Refresh();
}

void CQuestGiveItemWindow::MoveBack(const CItemID& key)
{
    Move(m_chosen, m_candidates, key);
    Refresh();
}

void CQuestGiveItemWindow::Give()
{
    std::vector<CItemID> keys;
    // The keys go out in the sorted order that Move keeps. They are gathered into a local vector
    // before the submission, which may delete the window and its lists.
    for (INT_PTR i = 0; i < m_chosen.GetSize(); ++i) keys.push_back(m_chosen.GetAt(i).GetKey());
    // Ending the command closes (and may delete) this window.
    CommandSubmissions().SubmitQuestGiveItems(int(m_nGiveId), keys);
}

int CQuestGiveItemWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // Closing uses the submission without id or keys, so entries already moved to the chosen list
    // are not given.
    CommandSubmissions().SubmitQuestGiveItem();
    return 1;
}

void CQuestGiveItemWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_GIVE:
        if (code == 0) Give();
        return;
    case ID_CANDIDATES:
        // value is looked up as an index in the grid's sorted copy, not in m_candidates. The key
        // found there identifies the entry in the window's list, and an index out of range is
        // ignored.
        if (code == CSelectGridChild::CODE_CLICK)
            if (const CQuestGiveItem* entry = m_candidateGrid.GetEntry(DWORD(value))) MoveToChosen(entry->GetKey());
        return;
    case ID_CHOSEN:
        if (code == CSelectGridChild::CODE_CLICK)
            if (const CQuestGiveItem* entry = m_chosenGrid.GetEntry(DWORD(value))) MoveBack(entry->GetKey());
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// ---- Message window --------------------------------------------------------------------------------

CQuestMessageWindow::CQuestMessageWindow(const CGameCore* core, const CQuestMessageData& data)
    : m_pCore(core), m_data(data)
{}

CQuestMessageWindow::~CQuestMessageWindow() { EndFromDestructor(); }

DWORD CQuestMessageWindow::PersonStill(LONG type)
{
    // The stills skip 7, so the type cannot be used as the number: type 5 gives 6, type 6 gives 8
    // and type 12, the last, gives 14. A type outside the table gives 0.
    static constexpr DWORD kStills[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14};
    return type >= 0 && type < LONG(std::size(kStills)) ? kStills[type] : 0;
}

BOOL CQuestMessageWindow::Create(CDxWindow* parent)
{
    RECT extent{};
    GetFontManager().MeasureText(m_data.m_strText2.GetString(), &extent, 0, kMessageWidth, kMessageLineGap);
    // The text is measured before the window is created because OnCreate sizes the text child from
    // this height. A text 100 high gives 108 and a window of 226; one 50 high would give 58, is
    // raised to 84, and makes the window 202.
    m_nTextHeight = std::max<int>(84, int(extent.bottom - extent.top) + 8);
    RECT rect{0, 0, 556, m_nTextHeight + 118};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CQuestMessageWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    HideTitleWindow();
    if (!m_text.HasParentOrChild() && m_text.Create(RECT{16, 72, 536, 72 + m_nTextHeight}, 0x10068, ID_TEXT, this)) {
        m_text.SetText(m_data.m_strText2.GetString());
        m_text.ShowWindow(SHOW_NOACTIVATE);
    }
    static const SCommandButtonPair kButtons[] = {{145, ID_OK}};
    CreateCommandButtons(kButtons, 1);
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    // The text and the button already exist here, so without a draw list only the image and the
    // name are missing.
    if (!list) return;
    const LONG kind = m_data.m_nValue1;
    const LONG id = m_data.m_nValue2;
    CString name;
    // The kind decides what the second value means: a base item id, an item id or a person type.
    // Names of items are looked up through the core and stay empty without it; a person's name
    // comes with the message.
    if (kind == KIND_BASE_ITEM) {
        list->AddStill(2, 0, DWORD(id), 16, 16, 1, kWhite);
        if (m_pCore) name = m_pCore->GetBaseItemName(id);
    } else if (kind == KIND_ITEM) {
        list->AddStill(1, DWORD(GetItemKind(id)), DWORD(id), 16, 16, 1, kWhite);
        if (m_pCore) name = CGameCore::NameIn(m_pCore->m_tables.m_itemCategories, id);
    } else {
        list->AddStill(2, 99, PersonStill(id), 16, 16, 1, kWhite);
        name = m_data.m_strText1;
    }
    list->AddText(name.GetString(), 68, 48, 1, kWhite, -1);
}

int CQuestMessageWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    // Nothing is submitted for a message, so ending it cancels the running command.
    CommandRun().CancelCommand();
    return 1;
}

void CQuestMessageWindow::OnCommand(int id, int code, int value)
{
    if (id == ID_OK) {
        // The OK button ends the window the same way as closing it, but without the sound.
        if (code == 0) Close(0);
        return;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}
