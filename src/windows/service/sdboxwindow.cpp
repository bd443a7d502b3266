/*
 * Moves items between a storage box and the belongings, locally at first, and submits the result
 * with a fee. OnTimer drives the detail fetch and ApplyItemDetails fills the two key lists; Build
 * then sorts them, keeps a snapshot of the belongings and shows the grids. A click goes through
 * Click, perhaps by way of the calculator, to TakeOut or PutIn, which call Move and then Refresh.
 * The fee, the right to commit and the committed keys are worked out by comparing the belongings
 * with the snapshot, so it must not change after Build. Commit and cancel both end the command.
 */
#include "windows/service/sdboxwindow.h"

#include <algorithm>
#include <any>
#include <cstdio>

#include "data/charalist.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/rows.h"
#include "draw2d/stillcache.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/equiptips.h"
#include "hud/tips/itemtips.h"
#include "net/protocol/uifields.h"
#include "settings/keystate.h"
#include "settings/options.h"
#include "ui/itemparts.h"
#include "ui/screenoverlays.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"
#include "windows/common/itemtips.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"
#include "windows/common/shipparttips.h"

IMPLEMENT_DYNAMIC(CGridSDBoxChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CSDBoxWindow, CCommandBaseWindow)

namespace {

using hoverhelp::CursorInFrame;
using windraw::PartAt;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kOver = 0xFFFF8080;
constexpr DWORD kGridStyle = 0x10060;
// Limits the summed prices before the rate is applied, not the fee itself.
constexpr LONGLONG kFeeBaseLimit = 999999999;

// Pads both numbers to two places, so 5 of 30 reads " 5/30". The buffer has room for two
// full-range ints, and the characters are plain ASCII, so widening them one by one is enough.
CString CountText(int count, int most)
{
    char narrow[32];
    std::snprintf(narrow, sizeof narrow, "%2d/%2d", count, most);
    CString out;
    for (const char* c = narrow; *c; ++c) out += WCHAR(static_cast<unsigned char>(*c));
    return out;
}

// Pieces of the entry's item in the list: its stack for a countable item.
LONG PiecesOf(CSDBoxItemArray& list, const CSDBoxItem& entry)
{
    // An item absent from the list counts as zero pieces, which leaves the whole stack limit as
    // room in Click.
    const CSDBoxItem* held = list.Find(entry);
    return held ? held->GetCount() : 0;
}

}  // namespace

// ---- Grid -----------------------------------------------------------------------------------------

CGridSDBoxItem::CGridSDBoxItem(const CSDBoxItem* entry, DWORD index) : m_pEntry(entry)
{
    // The parts are, in order, the item picture, the frame, the piece count, the lock sign and the
    // attribute sign. The last two have the same offset.
    static constexpr SPartDef kParts[] = {{0, 0, 6}, {2, 2, 0}, {44, 44, 3}, {2, 2, 2}, {2, 2, 2}};
    m_dwUser = index;
    SetPrims(kParts, 5);
    // The flag is read once, when the cell is made. A later change of the entry shows only after
    // the grid is filled again.
    SetDisabled(entry->IsSelectable() ? FALSE : TRUE);
}

void CGridSDBoxItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    const CSDBoxItem& entry = *m_pEntry;
    const D3DCOLOR colour = IsDisabled() ? kGrey : kWhite;
    GetPrim(1).primitive = list->AddSpriteAt(593, PartAt(*this, 1), 6, colour);
    SStillKey key;
    // An item for which no still key can be made keeps its frame and signs but has no picture.
    if (MakeItemStillKey(DWORD(entry.GetItemId()), &key))
        GetPrim(0).primitive = list->AddStillByKeyAt(key, PartAt(*this, 0), 7, colour);
    if (entry.IsCountable())
        GetPrim(2).primitive = list->AddNumber8RightAt(DWORD(entry.GetCount()), PartAt(*this, 2), 7, colour);
    // States 1 and 2 have a sign each; other states draw none.
    const int state = entry.GetLockState();
    if (state == 1 || state == 2)
        GetPrim(3).primitive = list->AddSpriteAt(state == 1 ? 207 : 208, PartAt(*this, 3), 7, colour);
    // Only the low four bits count, and only for items of group 0: 0x30 draws nothing, 0x31 draws
    // the sign.
    if (GetItemKindGroup(entry.GetItemId()) == 0 && (entry.GetEquipData().m_byAttr1 & 0x0F) != 0)
        GetPrim(4).primitive = list->AddSpriteAt(206, PartAt(*this, 4), 7, colour);
}

CGridSDBoxChild::~CGridSDBoxChild() { EndFromDestructor(); }

// The grid keeps its own copy, so moves in the window's lists do not disturb the cells on show.
// Cells point into that copy, which is why it is replaced in the same callback that adds the new
// cells.
void CGridSDBoxChild::Fill(const CSDBoxItemArray& entries)
{
    RefillItems(*this, ERefillSelection::Clear, [&] {
        m_entries.Copy(entries);
        for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) AddItem(new CGridSDBoxItem(&m_entries.GetAt(i), DWORD(i)));
    });
}

const CSDBoxItem* CGridSDBoxChild::GetEntry(DWORD index) const
{
    // The unsigned comparison also turns away a negative value cast to DWORD, which becomes a very
    // large index.
    return index < DWORD(m_entries.GetSize()) ? &m_entries.GetAt(INT_PTR(index)) : nullptr;
}

void CGridSDBoxChild::OnHoverItem(CSelectGridItem* item)
{
    CDetailInfoManager& tips = GetDetailInfoManager();
    RECT screen;
    // Leaving the cells, or a cell without a place on screen, closes the tip this grid owns.
    if (!item || !item->GetScreenRect(&screen)) {
        tips.CloseForOwner(GetTipOwnerSlot());
        return;
    }
    const CSDBoxItem& entry = static_cast<CGridSDBoxItem*>(item)->GetEntry();
    const LONG id = entry.GetItemId();
    // Equipment and ship parts are tried first. What remains is chosen by item kind, and a kind
    // without a tip closes the old one so that it does not linger over the wrong cell.
    if (OpenEquipOrPartTip(GetItemKindGroup(id), screen, entry, GetTipOwnerSlot())) return;
    E_DETAIL_INFO kind;
    switch (GetItemKind(id)) {
    case 15: kind = DETAIL_INFO_CONSU_EXP; break;
    case 21: kind = DETAIL_INFO_LOTTERY_EXP; break;
    case 17: kind = DETAIL_INFO_RECOMMEND_EXP; break;
    case 18: kind = DETAIL_INFO_RECIPE_NOTE_EXP; break;
    case 19: kind = DETAIL_INFO_TREASURE_MAP_EXP; break;
    case 20: kind = DETAIL_INFO_TREASURE_BOX_EXP; break;
    default: tips.CloseForOwner(GetTipOwnerSlot()); return;
    }
    // Only the low 16 bits of the entry's value reach the tip.
    OpenItemTip(kind, screen, id, WORD(entry.GetValue()), GetTipOwnerSlot());
}

// ---- Window ---------------------------------------------------------------------------------------

CSDBoxWindow::CSDBoxWindow(const CGameCore* core, const CSDBoxData& data, BOOL detailsFollow)
    : m_pCore(core),
      // The commit's table holds 30 entries: a larger capacity is taken as
      // 30, so the belongings never grow past what a commit can carry.
      m_nCapacity(std::min<int>(BYTE(data.GetValue1()), COMMIT_ENTRIES)), m_nFeeRate(BYTE(data.GetValue2())),
      m_nCurrentShip(LONG(data.GetValue3()))
{
    // At first the entries serve for their keys; ApplyItemDetails takes an item id of 0 as the
    // sign that an entry still waits for its details.
    m_box.Copy(data.GetBoxItems());
    m_have.Copy(data.GetHaveItems());
    m_nBoxKeys = int(m_box.GetSize());
    // Both lists share one run of fetch places, box first: with 20 box keys, place 22 is
    // belongings entry 2. m_nBoxKeys is the border between them and must be set before this.
    m_fetch.Reset(m_nBoxKeys + int(m_have.GetSize()), detailsFollow);
    // Up to 17 box keys, then belongings keys until the batch holds 17 or
    // more (a full box batch still takes one belongings key).
    const int boxKeys = m_nBoxKeys;
    // With 20 box and 5 belongings keys all still to ask, the first batch is box 0 to 16 plus
    // place 20, so 18 keys; the second is box 17 to 19 plus places 21 to 24. The border is
    // captured by value, so the picker does not depend on the window.
    m_fetch.SetPicker([boxKeys](const std::vector<int>& toAsk) {
        std::vector<int> batch;
        for (int i : toAsk)
            if (i < boxKeys && int(batch.size()) < BATCH) batch.push_back(i);
        for (int i : toAsk) {
            if (i < boxKeys) continue;
            batch.push_back(i);
            if (int(batch.size()) >= BATCH) break;
        }
        return batch;
    });
}

CSDBoxWindow::~CSDBoxWindow()
{
    // The calculator was opened with this window as its parent, so it is closed before the window
    // itself ends.
    CloseCalculator();
    EndFromDestructor();
}

BOOL CSDBoxWindow::Create(CDxWindow* parent)
{
    RECT rect{0, 0, 696, 386};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, 0x10, WINDOW_ID, parent);
}

void CSDBoxWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    ShowNetWait(16, 16);
    // Stays disabled until Refresh finds that a commit is possible.
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(0);
}

// Splits the batch at m_nBoxKeys and sends the keys of both lists in one request. The key pointers
// refer to local vectors and are valid only until this method returns.
int CSDBoxWindow::RequestDetails(const std::vector<int>& batch)
{
    std::vector<CItemID> boxKeys;
    std::vector<CItemID> haveKeys;
    for (int i : batch) {
        if (i < m_nBoxKeys)
            boxKeys.push_back(m_box.GetAt(i).GetKey());
        else
            haveKeys.push_back(m_have.GetAt(i - m_nBoxKeys).GetKey());
    }
    SUICommandItems lists;
    lists.pKeys[0] = boxKeys.data();
    lists.nKeys[0] = int(boxKeys.size());
    lists.pKeys[1] = haveKeys.data();
    lists.nKeys[1] = int(haveKeys.size());
    return CommandSends().SendCommandItems(lists);
}

void CSDBoxWindow::OnTimer(DWORD ms)
{
    if (m_bBuilt) {
        if (IsActive())
            if (const CRyDrawLink* list = GetDrawLink(LIST_CLIENT))
                if (const CDrawPrimitive* hit = list->HitTest(list->ScreenToClientPoint(CursorInFrame()));
                    hit && (hit->GetId() & ID_FIGURES)) {
                    // The index is the user value that Refresh gives the figures: 1 box count, 2
                    // belongings count, 4 purse. The fee row, 3, and the arrows, 0, have no help
                    // text.
                    static constexpr DWORD kHelp[] = {0, 428, 420, 0, 424};
                    const DWORD user = hit->GetUserValue();
                    if (user < 5 && kHelp[user]) ShowTooltip(hit->GetScreenRect(), FormatGameMessage(kHelp[user]));
                }
    } else if (!IsErrorShown()) {
        if (TickDetailFetch(
                *this, m_fetch, [this](const std::vector<int>& batch) { return RequestDetails(batch); }, FALSE) ==
            CDetailFetch::EStep::Complete)
            Build();
    }
    // The base timer runs in each state, before and after the build.
    CCommandBaseWindow::OnTimer(ms);
}

BOOL CSDBoxWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    const CSDBoxItemArray* lists[2] = {nullptr, nullptr};
    for (std::size_t i = 0; i < 2 && i < answer.records.size(); ++i) {
        if (auto* const* p = std::any_cast<CSDBoxItemArray*>(&answer.records[i])) lists[i] = *p;
        if (auto* const* p = std::any_cast<const CSDBoxItemArray*>(&answer.records[i])) lists[i] = *p;
    }
    // Both lists are needed, even if one is empty. An answer without them is not for this window
    // and counts as taken.
    if (!lists[0] || !lists[1]) return TRUE;
    return ApplyItemDetails(*lists[0], *lists[1], answer.serial, answer.result) ? TRUE : FALSE;
}

// Fills waiting entries from an answer, first the box and then the belongings; if the box part is
// refused, the belongings part is not applied. Entries filled before a refusal stay filled.
int CSDBoxWindow::ApplyItemDetails(const CSDBoxItemArray& box, const CSDBoxItemArray& have, int serial, int result)
{
    if (!m_fetch.Accepts(serial)) return 1;
    if (result != 1) return 0;
    const auto apply = [this](const CSDBoxItemArray& received, CSDBoxItemArray& list, int base, bool ship) {
        for (INT_PTR r = 0; r < received.GetSize(); ++r) {
            const CSDBoxItem& entry = received.GetAt(r);
            int found = -1;
            // Requiring an item id of 0 matches only entries still waiting. Two entries with the
            // same key are thus filled one after the other, while a record for an entry already
            // filled finds no place and refuses the answer.
            for (INT_PTR i = 0; i < list.GetSize() && found < 0; ++i)
                if (list.GetAt(i).GetKey() == entry.GetKey() && list.GetAt(i).GetItemId() == 0) found = int(i);
            if (found < 0) return false;
            CSDBoxItem copy = entry;
            // Box entries get the current ship as reference for their parts data; belongings keep
            // what was received.
            if (ship) copy.GetPartsData().SetReferenceShipId(m_nCurrentShip);
            list.SetAt(found, copy);
            m_fetch.MarkReceived(base + found);
        }
        return true;
    };
    // The list keeps its order until every entry is known (the fetch counts
    // entries by place); the grids show it sorted.
    if (!apply(box, m_box, 0, true) || !apply(have, m_have, m_nBoxKeys, false)) return 0;
    // Details sent unasked belong to no pending request, so there is none to end.
    if (IsRequestPending()) m_fetch.EndAnswer();
    return 1;
}

void CSDBoxWindow::Build()
{
    // From here on OnTimer serves the tooltips and no longer ticks the fetch.
    m_bBuilt = TRUE;
    m_box.Sort();
    m_have.Sort();
    // Taken before the first move, as the baseline for the fee, the change check and the keys of
    // the commit.
    m_snapshot.Copy(m_have);
    HideNetWait();
    if (m_boxGrid.Create(RECT{16, 40, 320, 272}, kGridStyle, ID_BOX, this)) m_boxGrid.ShowWindow(SHOW_NOACTIVATE);
    if (m_haveGrid.Create(RECT{372, 40, 676, 272}, kGridStyle, ID_HAVE, this)) m_haveGrid.ShowWindow(SHOW_NOACTIVATE);
    m_boxGrid.SetFocus();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        static const SLabelBoxEntry kCaptions[] = {{16, 16, 423, 0}, {372, 16, 907, 0}};
        AddLabelBoxes(*list, kCaptions, 2, 304, 2, 16);
        list->AddVerticalLine(344, 16, 4, 324, 1, kWhite);
    }
    // Comes after the grids exist, because Refresh passes over a grid that has not been created.
    Refresh();
}

DWORD CSDBoxWindow::GetPurse() const
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    // Without a character the purse is 0, so a fee above zero blocks the commit.
    return own ? DWORD(own->GetMoney()) : 0;
}

// Charges for the pieces gained since the snapshot: 10 before and 15 now at price 200 make 1000,
// and a rate of 5 percent gives 50. Pieces put into the box earn nothing back, and pieces taken
// out and returned cost nothing. The division drops fractions.
DWORD CSDBoxWindow::GetFee() const
{
    auto& snapshot = const_cast<CSDBoxItemArray&>(m_snapshot);
    ULONGLONG sum = 0;
    for (INT_PTR i = 0; i < m_have.GetSize(); ++i) {
        const CSDBoxItem& entry = m_have.GetAt(i);
        const CSDBoxItem* before = snapshot.Find(entry);
        ULONGLONG taken = 0;
        if (!before)
            taken = entry.GetCount();
        else if (before->GetCount() < entry.GetCount())
            taken = ULONGLONG(entry.GetCount() - before->GetCount());
        sum += taken * ULONGLONG(entry.GetPrice());
    }
    // The product is formed in 64 bits. At the limit and the highest byte rate, 255, the result is
    // 2549999997, which still fits a DWORD.
    return DWORD(std::min<ULONGLONG>(sum, kFeeBaseLimit) * ULONGLONG(m_nFeeRate) / 100);
}

BOOL CSDBoxWindow::CanCommit() const
{
    // The fee must be covered, something must have changed, and the box must be within its entry
    // limit. UpdateMovable does not block moves that overfill the box, so this is where such a
    // state is held back.
    return GetPurse() >= GetFee() && m_have.Differs(m_snapshot) && m_box.GetSize() <= BOX_ENTRIES;
}

// Marks which entries a click may move. With free places in the belongings, a box entry may move
// unless its stack there is full; with exactly all places taken, it must join a countable stack
// that has room; above the capacity nothing leaves the box. Putting in depends only on the
// matching box stack.
void CSDBoxWindow::UpdateMovable()
{
    const int held = int(m_have.GetSize());
    for (INT_PTR i = 0; i < m_box.GetSize(); ++i) {
        CSDBoxItem& entry = m_box.GetAt(i);
        const CSDBoxItem* match = m_have.Find(entry);
        BOOL movable;
        if (held > m_nCapacity)
            movable = FALSE;
        else if (held < m_nCapacity)
            movable = !match || match->GetCount() < HAVE_STACK;
        else
            movable = match && match->IsCountable() && match->GetCount() < HAVE_STACK;
        entry.SetSelectable(movable);
    }
    for (INT_PTR i = 0; i < m_have.GetSize(); ++i) {
        CSDBoxItem& entry = m_have.GetAt(i);
        const CSDBoxItem* match = m_box.Find(entry);
        entry.SetSelectable(!match || match->GetCount() < BOX_STACK);
    }
}

void CSDBoxWindow::Refresh()
{
    // Must come first: the grids copy the flags when filled, and the arrows below read them.
    UpdateMovable();
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(CanCommit());
    if (m_boxGrid.HasParentOrChild()) m_boxGrid.Fill(m_box);
    if (m_haveGrid.HasParentOrChild()) m_haveGrid.Fill(m_have);
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // Only the figures and arrows carry this id; the captions and the dividing line drawn by Build
    // stay.
    list->RemoveById(ID_FIGURES, TRUE);
    const int boxCount = int(m_box.GetSize());
    const int haveCount = int(m_have.GetSize());
    const CString boxText = CountText(boxCount, BOX_ENTRIES);
    AddIconCaptionRow(
        *list, SIconCaptionRow{147, boxText.GetString(), ID_FIGURES, 1, boxCount > BOX_ENTRIES ? kOver : kWhite, 0},
        252, 272, 3);
    const CString haveText = CountText(haveCount, m_nCapacity);
    AddIconCaptionRow(
        *list, SIconCaptionRow{147, haveText.GetString(), ID_FIGURES, 2, haveCount > m_nCapacity ? kOver : kWhite, 0},
        608, 272, 3);
    const DWORD fee = GetFee();
    const DWORD purse = GetPurse();
    // The purse turns red here, in the fee row, when it cannot cover the fee.
    AddGoldRowRight(*list, SGoldRow{fee, FormatGameMessage(521), ID_FIGURES, 3, kWhite, purse < fee ? kOver : kWhite},
                    676, 320, 3);
    AddIconGoldRowRight(*list, SIconGoldRow{purse, 142, ID_FIGURES, 4, kWhite}, 676, 340, 3);
    // Each arrow has a second picture for when no entry of its side can move.
    bool anyBox = false, anyHave = false;
    for (INT_PTR i = 0; i < m_box.GetSize(); ++i) anyBox = anyBox || m_box.GetAt(i).IsSelectable();
    for (INT_PTR i = 0; i < m_have.GetSize(); ++i) anyHave = anyHave || m_have.GetAt(i).IsSelectable();
    if (CDrawPrimitive* p = list->AddSprite(anyBox ? 525 : 446, 328, 136, 2, kWhite)) p->SetId(ID_FIGURES);
    if (CDrawPrimitive* p = list->AddSprite(anyHave ? 524 : 444, 328, 156, 2, kWhite)) p->SetId(ID_FIGURES);
}

// Moves pieces so that the sum over both lists stays the same: 4 of 10 onto a stack of 3 leaves 6
// and 7. A count above the stack is cut to it, and one below 1 does nothing. The stack limits are
// not checked here; callers keep to them, since counts are stored as WORD.
void CSDBoxWindow::Move(CSDBoxItemArray& from, CSDBoxItemArray& to, const CSDBoxItem& entry, LONG count)
{
    CSDBoxItem* source = from.Find(entry);
    if (!source || count < 1) return;
    count = std::min<LONG>(count, source->GetCount());
    if (CSDBoxItem* target = to.Find(entry)) {
        target->SetCount(WORD(target->GetCount() + count));
    } else {
        // A new stack takes over the data of its source, key included, so after a partial move
        // both lists hold that key.
        CSDBoxItem copy = *source;
        copy.SetCount(WORD(count));
        to.Add(copy);
        to.Sort();
    }
    if (count == source->GetCount()) {
        from.Remove(*source);
    } else {
        source->SetCount(WORD(source->GetCount() - count));
        from.Sort();
    }
}

void CSDBoxWindow::TakeOut(const CSDBoxItem& entry, LONG count)
{
    // The reference may point into a list that Move edits or a grid copy that Refresh replaces, so
    // a copy is used throughout.
    const CSDBoxItem moved = entry;
    Move(m_box, m_have, moved, count);
    Refresh();
}

void CSDBoxWindow::PutIn(const CSDBoxItem& entry, LONG count)
{
    // Copied for the same reason as in TakeOut.
    const CSDBoxItem moved = entry;
    Move(m_have, m_box, moved, count);
    Refresh();
}

void CSDBoxWindow::Click(int grid, DWORD index)
{
    const bool out = grid == ID_BOX;
    const CSDBoxItem* entry = (out ? m_boxGrid : m_haveGrid).GetEntry(index);
    // The entry comes from the grid's copy, with the movable flag of the last Refresh.
    if (!entry || !entry->IsSelectable()) return;
    // A single piece needs no amount and moves at once.
    if (!entry->IsCountable() || entry->GetCount() <= 1) {
        out ? TakeOut(*entry, 1) : PutIn(*entry, 1);
        return;
    }
    CSDBoxItemArray& other = out ? m_have : m_box;
    // The room is what the stack limit leaves on the other side, not below zero. With 40 pieces
    // here and room for 25 there, most is 25: Control moves these at once, otherwise it becomes
    // the calculator's maximum.
    const LONG room = std::max<LONG>(0, (out ? HAVE_STACK : BOX_STACK) - PiecesOf(other, *entry));
    const LONG most = std::min<LONG>(entry->GetCount(), room);
    if (IsControlKeyHeld()) {
        out ? TakeOut(*entry, most) : PutIn(*entry, most);
        return;
    }
    if (most >= 1) OpenCalculator(grid, index, most);
}

void CSDBoxWindow::OpenCalculator(int grid, DWORD index, LONG maximum)
{
    CloseCalculator();
    CGridSDBoxChild& child = grid == ID_BOX ? m_boxGrid : m_haveGrid;
    const CSDBoxItem* entry = child.GetEntry(index);
    if (!entry) return;
    // Kept by value, so the answer does not depend on the grid still holding the same entry at
    // that index.
    m_calcEntry = *entry;
    RECT cell{};
    if (CSelectGridItem* item = child.GetItemAt(int(index))) item->GetScreenRect(&cell);
    const SCalcParam param(DWORD(maximum), 1, index);
    // The id records the direction, which OnCommand reads when the amount is confirmed. The popup
    // overlaps the lower edge of the cell by 2 pixels.
    if (m_calc.CreatePopup(POINT{cell.left, cell.bottom - 2}, grid == ID_BOX ? ID_CALC_OUT : ID_CALC_IN, param, this))
        m_calc.ShowWindow(SHOW_ACTIVATE);
}

void CSDBoxWindow::CloseCalculator()
{
    // The calculator may never have been opened or may already be closed, so callers need not
    // check.
    if (m_calc.HasParentOrChild()) m_calc.Destroy();
}

// Submits the resulting belongings as a whole, not the single moves, up to COMMIT_ENTRIES entries.
void CSDBoxWindow::Commit()
{
    auto& snapshot = m_snapshot;
    std::vector<SCountedKey> items;
    for (INT_PTR i = 0; i < m_have.GetSize() && int(items.size()) < COMMIT_ENTRIES; ++i) {
        const CSDBoxItem& entry = m_have.GetAt(i);
        CItemID key = entry.GetKey();
        // A countable item held at the start is sent under its original key. If its stack was put
        // into the box and taken out again, the entry may carry the key of the box stack it was
        // merged with.
        if (entry.IsCountable())
            if (const CSDBoxItem* before = snapshot.Find(entry)) key = before->GetKey();
        items.push_back(SCountedKey{key, entry.GetCount()});
    }
    // Ending the command destroys this window.
    CommandSubmissions().SubmitSDBox(m_nFeeRate, items);
}

int CSDBoxWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CSDBoxWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_BOX:
    case ID_HAVE:
        if (code == CSelectGridChild::CODE_CLICK) Click(id, DWORD(value));
        return;
    case ID_CALC_OUT:
    case ID_CALC_IN: {
        if (code != CRyCalcWin::CODE_OK && code != CRyCalcWin::CODE_CANCEL) return;
        // Read before CloseCalculator destroys the window that holds it.
        const LONG amount = LONG(m_calc.GetValue());
        const CSDBoxItem entry = m_calcEntry;
        CloseCalculator();
        // Gives activation back to this window after both OK and cancel; the move follows only for
        // OK.
        SetActiveWindow();
        if (code != CRyCalcWin::CODE_OK) return;
        id == ID_CALC_OUT ? TakeOut(entry, amount) : PutIn(entry, amount);
        return;
    }
    case ID_OK:
        // Tests the conditions again at the moment of the command, besides the button state set by
        // Refresh.
        if (code == 0 && CanCommit()) Commit();
        return;
    case ID_CANCEL:
        if (code == 0) CommandRun().CancelCommand();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
