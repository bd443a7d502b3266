/*
 * Lets the player pick ship parts to buy or sell and hands the choice to the command layer as item
 * ids or item keys. Each window copies its input, and its timer fetches the missing part details
 * in batches; the children and static drawing are made only once that fetch completes. From then
 * on a click moves a part into or out of the chosen list, and Refresh redraws the totals, refills
 * the children and re-enables the buttons. The children's items hold bare pointers to parts, so
 * they must be refilled whenever the parts behind them move or go away.
 */
#include "windows/harbour/shippartshop.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/rows.h"
#include "draw2d/stillcache.h"
#include "game/commands/commandexecution.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/detailinfo.h"
#include "net/protocol/uifields.h"
#include "settings/sound/soundsystem.h"
#include "ui/screenoverlays.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"
#include "windows/common/shipparttips.h"

IMPLEMENT_DYNAMIC(CListShipPartChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CGridShipPartChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CGridShipPartHaveChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CSelectShipPartBuyWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CSelectShipPartSellWindow, CCommandBaseWindow)

namespace {

using hoverhelp::CursorInFrame;
using windraw::PartAt;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kGrey = 0xFF909090;
constexpr DWORD kCoinSprite = 340;
constexpr DWORD kMoneyIcon = 142;
constexpr DWORD kBelongingsIcon = 147;
constexpr DWORD kIntactMark = 207;
constexpr DWORD kDamagedMark = 208;
constexpr int kCannonKind = 7;
// Upper bound for the drawn money and for the cell prices: nine digits at most.
constexpr LONGLONG kShownMaximum = 999999999;

// An amount of 0 greys a part. The item classes disable themselves on the same test, so colour and
// clickability agree.
D3DCOLOR PartColour(const CShipPartsData& part) { return part.GetAmount() != 0 ? kWhite : kGrey; }

// The still of the part's item id; none for id 0 or an item without one.
CDrawPrimitive* AddPartImage(CRyDrawLink& list, const CShipPartsData& part, POINT at, UINT layer)
{
    // The key is filled in only when MakeItemStillKey succeeds, so the id test and that call must
    // both pass before it is used. A null result simply leaves the item's image slot empty.
    SStillKey key;
    if (part.GetItemId() == 0 || !MakeItemStillKey(DWORD(part.GetItemId()), &key)) return nullptr;
    return list.AddStillByKeyAt(key, at, layer, PartColour(part));
}

CDrawPrimitive* AddPartMark(CRyDrawLink& list, const CShipPartsData& part, POINT at, UINT layer)
{
    // A mark of 0 means the part is not usable, and then no sprite is added at all.
    const DWORD mark = ShipPartMark(part);
    return mark ? list.AddSpriteAt(mark, at, layer, PartColour(part)) : nullptr;
}

// Shared by the row and both cell types, which need only GetScreenRect and GetPart. A null item
// means the cursor left the items and closes the tip of this child's own slot. An item without a
// screen rectangle leaves the tip as it is.
template <class Item>
void OpenPartTip(CRyBaseWindow& child, Item* item)
{
    if (!item) {
        GetDetailInfoManager().CloseForOwner(child.GetTipOwnerSlot());
        return;
    }
    RECT screen;
    if (!item->GetScreenRect(&screen)) return;
    ShowShipPartsDetailInfo(screen, item->GetPart(), child.GetTipOwnerSlot());
}

// "%2d/%2d" or "%d/%d" as a wide text.
CString Ratio(const char* format, int a, int b)
{
    // Two ints of at most 11 characters, the slash and the terminator need 24 bytes, so 32 hold
    // either format. For example 7 and 50 with "%2d/%2d" give " 7/50".
    char narrow[32];
    std::snprintf(narrow, sizeof narrow, format, a, b);
    CString text;
    // Widening character by character is enough because the formats yield only digits, signs,
    // spaces and a slash.
    for (const char* c = narrow; *c; ++c) text += WCHAR(*c);
    return text;
}

// Adds unit prices and ignores amounts: in the chosen lists each entry stands for one part, so a
// part chosen twice counts twice. The 64-bit sum leaves the clamping to the callers.
LONGLONG Total(const CShipPartsList& parts)
{
    LONGLONG total = 0;
    for (int i = 0; i < parts.GetCount(); ++i) total += parts.GetAt(i)->GetUnitPrice();
    return total;
}

}  // namespace

BOOL IsShipPartIntact(const CShipPartsData& part) { return part.IsIntact(); }

DWORD ShipPartMark(const CShipPartsData& part)
{
    // Usability is tested first, so a part with durability 0 gets no mark rather than the damaged
    // one.
    if (!part.IsUsable()) return 0;
    return IsShipPartIntact(part) ? kIntactMark : kDamagedMark;
}

// ---- The priced row list ----------------------------------------------------------------------

CListShipPartItem::CListShipPartItem(const CShipPartsData* part, DWORD index) : m_pPart(part)
{
    // The entries stand in the order of the PART_ enum, since the prims are addressed by those
    // indices. The name's x of 52 is also NAME_X, which RowWidth adds to the text width; change
    // both together.
    static constexpr SPartDef kParts[] = {
        {0, 0, 0}, {52, 6, 0}, {224, 42, CItemParts::PART_BOTTOM_RIGHT}, {228, 26, 0}};
    m_dwUser = index;
    SetDisabled(part->GetAmount() == 0);
    SetPrims(kParts, 4);
}

void CListShipPartItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // The amount is read again on each build because the item only points at the part. When Place
    // returns true the call ends there; otherwise the old primitives are cleared before new ones
    // are added, so none is left twice.
    SetDisabled(m_pPart->GetAmount() == 0);
    if (Place(rect, list)) return;
    ClearPrims();
    const D3DCOLOR colour = PartColour(*m_pPart);
    GetPrim(PART_IMAGE).primitive = AddPartImage(*list, *m_pPart, PartAt(*this, PART_IMAGE), 12);
    GetPrim(PART_NAME).primitive = list->AddTextAt(m_pPart->GetName(), PartAt(*this, PART_NAME), 10, colour, -1);
    // The price is clamped before the cast, so the 64-bit value cannot be cut off by the
    // conversion to int.
    GetPrim(PART_PRICE).primitive = list->AddGold8RightAt(int(ClampInt64To999999999(m_pPart->GetUnitPrice())),
                                                          PartAt(*this, PART_PRICE), 10, colour);
    GetPrim(PART_COIN).primitive = list->AddSpriteAt(kCoinSprite, PartAt(*this, PART_COIN), 10, colour);
}

// The body runs while m_parts still exists; members are destroyed only afterwards, and the rows
// point into that array.
CListShipPartChild::~CListShipPartChild() { EndFromDestructor(); }

int CListShipPartChild::RowWidth(const CShipPartsData& part)
{
    // A name 150 wide gives 202 and is raised to 244; a name 230 wide gives 282, so long names
    // widen the row.
    return std::max(int(MIN_ROW_WIDTH), MeasureTextWidth(part.GetName()) + NAME_X);
}

void CListShipPartChild::SetParts(const CShipPartsArray& parts)
{
    // The rows point into the array: they go first.
    RefillItems(*this, ERefillSelection::Clear, [&] {
        // The parts are copied so that later changes to the caller's array, such as new amounts,
        // show up only after another SetParts.
        m_parts.RemoveAll();
        for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
            CShipPartsData part = parts.GetAt(i);
            m_parts.Add(part);
        }
        // The rows are made in a second loop, after the last Add: growing the array may move its
        // elements, and a pointer taken earlier would then dangle.
        for (INT_PTR i = 0; i < m_parts.GetSize(); ++i)
            AddItem(new CListShipPartItem(&m_parts[i], DWORD(i)), RowWidth(m_parts[i]));
    });
}

void CListShipPartChild::OnHoverItem(CSelectListItem* item)
{
    // The cast holds because SetParts puts only CListShipPartItem rows into this list. A null item
    // stays null through it.
    OpenPartTip(*this, static_cast<CListShipPartItem*>(item));
}

// ---- The cell grids ---------------------------------------------------------------------------

CGridShipPartItem::CGridShipPartItem(const CShipPartsData* part, DWORD index, BOOL showPrice)
    : m_pPart(part), m_bShowPrice(showPrice)
{
    // Four slots are always declared, in the order of the PART_ enum. The price slot stays empty
    // when prices are off, and the frame slot when the part is disabled.
    static constexpr SPartDef kParts[] = {{0, 0, CItemParts::PART_HITTEST | CItemParts::PART_MOVES},
                                          {2, 2, 0},
                                          {48, 66, CItemParts::PART_BOTTOM_RIGHT},
                                          {2, 2, CItemParts::PART_MOVES}};
    m_dwUser = index;
    SetDisabled(part->GetAmount() == 0);
    SetPrims(kParts, 4);
}

void CGridShipPartItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    SetDisabled(m_pPart->GetAmount() == 0);
    if (Place(cell, list)) return;
    ClearPrims();
    const D3DCOLOR colour = PartColour(*m_pPart);
    GetPrim(PART_IMAGE).primitive = AddPartImage(*list, *m_pPart, PartAt(*this, PART_IMAGE), 7);
    // Only a part with a non-zero amount gets the frame, so a disabled cell differs by more than
    // its grey colour.
    if (!IsDisabled())
        GetPrim(PART_FRAME).primitive = list->AddSpriteAt(FRAME_SPRITE, PartAt(*this, PART_FRAME), 7, colour);
    if (m_bShowPrice) {
        // The lower bound matters because the price is cast to DWORD: an unknown price of -1 would
        // otherwise turn into a huge number, and is drawn as 0 instead.
        const LONGLONG price = std::clamp<LONGLONG>(m_pPart->GetUnitPrice(), 0, kShownMaximum);
        GetPrim(PART_PRICE).primitive = list->AddPriceRightAt(DWORD(price), PartAt(*this, PART_PRICE), 7, colour);
    }
    GetPrim(PART_MARK).primitive = AddPartMark(*list, *m_pPart, PartAt(*this, PART_MARK), 7);
}

CGridShipPartChild::CGridShipPartChild(BOOL showPrice)
    : CSelectGridChild(50, showPrice ? 66 : 50, 48, 48), m_bShowPrice(showPrice)
{}

CGridShipPartChild::~CGridShipPartChild() { EndFromDestructor(); }

// Makes one cell per pointer in m_shown, with the position as its index, so GetPart(index) finds
// the part of that same cell. Called inside RefillItems, once m_shown is complete.
void CGridShipPartChild::Fill()
{
    for (std::size_t i = 0; i < m_shown.size(); ++i) AddItem(new CGridShipPartItem(m_shown[i], DWORD(i), m_bShowPrice));
}

// Shows private copies, for callers whose array may change later. m_shown is emptied before
// m_parts because its pointers may lead into that array.
void CGridShipPartChild::SetParts(const CShipPartsArray& parts)
{
    RefillItems(*this, ERefillSelection::Clear, [&] {
        m_shown.clear();
        m_parts.RemoveAll();
        for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
            CShipPartsData part = parts.GetAt(i);
            m_parts.Add(part);
        }
        // Pointers are collected only after all parts are added, since a growing array may move
        // its elements.
        for (INT_PTR i = 0; i < m_parts.GetSize(); ++i) m_shown.push_back(&m_parts[i]);
        Fill();
    });
}

// Shows the list's parts without copying them, so GetPart returns the owner's own objects and the
// sell window can remove them by pointer. The caller must keep the parts alive while they are
// shown and call this again after each change to the list.
void CGridShipPartChild::SetPartsList(const CShipPartsList& parts)
{
    RefillItems(*this, ERefillSelection::Clear, [&] {
        m_shown.clear();
        // Copies left by an earlier SetParts are dropped; in this mode m_parts stays empty.
        m_parts.RemoveAll();
        for (int i = 0; i < parts.GetCount(); ++i) m_shown.push_back(parts.GetAt(i));
        Fill();
    });
}

void CGridShipPartChild::OnHoverItem(CSelectGridItem* item)
{
    OpenPartTip(*this, static_cast<CGridShipPartItem*>(item));
}

CGridShipPartHaveItem::CGridShipPartHaveItem(const CShipPartsData* part, DWORD index) : m_pPart(part)
{
    static constexpr SPartDef kParts[] = {{0, 0, CItemParts::PART_HITTEST}, {2, 2, 0}};
    m_dwUser = index;
    SetDisabled(part->GetAmount() == 0);
    SetPrims(kParts, 2);
}

// Same steps as the other cell, but without frame and price: these cells only show what the player
// already has.
void CGridShipPartHaveItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    SetDisabled(m_pPart->GetAmount() == 0);
    if (Place(cell, list)) return;
    ClearPrims();
    GetPrim(PART_IMAGE).primitive = AddPartImage(*list, *m_pPart, PartAt(*this, PART_IMAGE), 7);
    GetPrim(PART_MARK).primitive = AddPartMark(*list, *m_pPart, PartAt(*this, PART_MARK), 7);
}

CGridShipPartHaveChild::~CGridShipPartHaveChild() { EndFromDestructor(); }

void CGridShipPartHaveChild::SetParts(const CShipPartsArray& parts)
{
    RefillItems(*this, ERefillSelection::Clear, [&] {
        m_parts.RemoveAll();
        for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
            CShipPartsData part = parts.GetAt(i);
            m_parts.Add(part);
        }
        // As in the other children, addresses are taken only after the array has stopped growing.
        for (INT_PTR i = 0; i < m_parts.GetSize(); ++i) AddItem(new CGridShipPartHaveItem(&m_parts[i], DWORD(i)));
    });
}

void CGridShipPartHaveChild::OnHoverItem(CSelectGridItem* item)
{
    OpenPartTip(*this, static_cast<CGridShipPartHaveItem*>(item));
}

// ---- The shared window ------------------------------------------------------------------------

LONG CShipPartShopWindow::GetMoney()
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    return own ? own->GetMoney() : 0;
}

// Drives the window's whole start. Until it is built, each tick checks the time-out and then lets
// the fetch send its next batch through SendDetails or report that everything is there. Build is
// reached only from here, never from OnCreate. A shown error stops the fetching, since the outer
// test then fails.
void CShipPartShopWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (!m_bBuilt && !IsErrorShown()) {
        // An answer that never comes (or names parts the window does not
        // have) ends in the time-out's error rather than a wait for ever.
        if (!CheckRequestTimeout()) {
            switch (m_fetch.Tick([&](const std::vector<int>& batch) { return SendDetails(batch); })) {
            case CDetailFetch::EStep::Refused: Refuse(); break;
            case CDetailFetch::EStep::Complete:
                HideNetWait();
                Build();
                m_bBuilt = TRUE;
                break;
            default: break;
            }
        }
    }
    ShowTip();
}

// The wait display goes first so that it does not stay up beside the error box.
void CShipPartShopWindow::Refuse()
{
    HideNetWait();
    ShowError(FormatGameMessage(MESSAGE_SEND_FAILED));
}

// Message numbers for the user values both windows use: 0 is the belongings gauge and 1 the money
// row. The buy window adds its own values and falls back to this one.
DWORD CShipPartShopWindow::TipMessage(DWORD user) const
{
    switch (user) {
    case 0: return 428;
    case 1: return 424;
    default: return 0;
    }
}

void CShipPartShopWindow::ShowTip()
{
    if (!IsActive()) return;
    const CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const CDrawPrimitive* hit = list->HitTest(list->ScreenToClientPoint(CursorInFrame()));
    // Only the TIP_ID bit is tested, not the whole id. GAUGE_ID (0x90000000) contains that bit, so
    // the belongings gauge has a tooltip too, while PRICE_ID (0x80000000) does not. New ids must
    // take this bit into account.
    if (!hit || !(hit->GetId() & TIP_ID)) return;
    if (const DWORD message = TipMessage(hit->GetUserValue()))
        ShowTooltip(hit->GetScreenRect(), FormatGameMessage(message));
}

// Drawn under GAUGE_ID so that Refresh can remove it by id and draw it again. A count of 50 is
// still white, 51 is red.
void CShipPartShopWindow::DrawBelongings(CRyDrawLink& list, int count, int x, int y)
{
    const CString text = Ratio("%2d/%2d", count, BELONGINGS_LIMIT);
    const SIconCaptionRow row{
        kBelongingsIcon, text.GetString(), GAUGE_ID, 0, count > BELONGINGS_LIMIT ? kRed : kWhite, 0};
    AddIconCaptionRow(list, row, x, y, 3);
}

// ---- Buy --------------------------------------------------------------------------------------

CSelectShipPartBuyWindow::CSelectShipPartBuyWindow(const CSelectShipPartBuyData& info)
{
    // The window keeps its own copy, because answers overwrite parts and Build sorts both arrays.
    m_info.m_nFirstValue = info.m_nFirstValue;
    m_info.m_nSecondValue = info.m_nSecondValue;
    m_info.m_nThirdValue = info.m_nThirdValue;
    m_info.m_byValue = info.m_byValue;
    m_info.m_wValues[0] = info.m_wValues[0];
    m_info.m_wValues[1] = info.m_wValues[1];
    m_info.m_shopParts.Copy(info.m_shopParts);
    m_info.m_playerParts.Copy(info.m_playerParts);
    const int shop = int(m_info.m_shopParts.GetSize());
    // One fetch index space covers both arrays: shop parts first, then the player's. With 3 shop
    // parts, player part 2 has index 5. SendDetails and OnDetails rely on the same split.
    m_fetch.Reset(shop + int(m_info.m_playerParts.GetSize()));
    // A unit price of -1 marks a shop part whose details are still missing; any other price needs
    // no request.
    for (int i = 0; i < shop; ++i)
        if (m_info.m_shopParts[i].GetUnitPrice() != -1) m_fetch.MarkReceived(i);
    // The player's parts are known by item key at first, so an item id of 0 means the details are
    // still to be fetched.
    for (INT_PTR i = 0; i < m_info.m_playerParts.GetSize(); ++i)
        if (m_info.m_playerParts[i].GetItemId() != 0) m_fetch.MarkReceived(shop + int(i));
}

CSelectShipPartBuyWindow::~CSelectShipPartBuyWindow() { EndFromDestructor(); }

BOOL CSelectShipPartBuyWindow::CreateCentered(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, 0x10, WINDOW_ID, parent);
}

void CSelectShipPartBuyWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{232, ID_ACT}, {181, ID_BUY_AND_EQUIP}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 3);
    ShowNetWait(16, 16);
    // Both buy buttons stay disabled while the details are fetched; the Refresh at the end of
    // Build decides on them for the first time. Until then the focus rests on the close button,
    // which works throughout.
    for (int id : {int(ID_ACT), int(ID_BUY_AND_EQUIP)})
        if (CDxWindow* button = GetDlgItem(id)) button->EnableWindow(0);
    if (CDxWindow* close = GetDlgItem(ID_CLOSE)) close->SetFocus();
}

int CSelectShipPartBuyWindow::GetPartKind() const
{
    // An empty shop gives kind 0, for which DrawStatic draws neither the kind's label nor the
    // cannon gauge.
    return m_info.m_shopParts.GetSize() > 0 ? GetItemKind(m_info.m_shopParts[0].GetItemId()) : 0;
}

// Splits a batch of fetch indices into two lists for one request: below the shop count by item id,
// above it by item key. With 3 shop parts the batch 1, 4 asks for the id of shop part 1 and the
// key of player part 1.
int CSelectShipPartBuyWindow::SendDetails(const std::vector<int>& batch)
{
    const int shop = int(m_info.m_shopParts.GetSize());
    std::vector<DWORD> ids;
    std::vector<CItemID> keys;
    for (int i : batch) {
        if (i < shop)
            ids.push_back(DWORD(m_info.m_shopParts[i].GetItemId()));
        else
            keys.push_back(*m_info.m_playerParts[i - shop].GetItemKey());
    }
    return CommandSends().SendCommandItems(SUICommandItems::IdsAndKeys(ids, keys));
}

BOOL CSelectShipPartBuyWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    // The records carry pointers to arrays, and any_cast on an address yields null for another
    // type instead of throwing. Unless both arrays are there and not null, the answer goes to the
    // base class. Once passed to OnDetails it counts as handled, whatever OnDetails returns.
    const auto* const* shop = answer.records.size() > 0 ? std::any_cast<CShipPartsArray*>(&answer.records[0]) : nullptr;
    const auto* const* owned =
        answer.records.size() > 1 ? std::any_cast<CShipPartsArray*>(&answer.records[1]) : nullptr;
    if (!shop || !*shop || !owned || !*owned) return CCommandBaseWindow::OnWindowAnswer(answer);
    OnDetails(**shop, **owned, answer.serial, answer.result);
    return TRUE;
}

int CSelectShipPartBuyWindow::OnDetails(const CShipPartsArray& shop, const CShipPartsArray& owned, int serial,
                                        int result)
{
    // An answer whose serial the fetch does not accept is ignored, before anything in it can touch
    // the parts.
    if (!m_fetch.Accepts(serial)) return 1;
    if (result != 1) {
        // Refused: nothing more comes; the error box ends the command.
        m_fetch.EndAnswer();
        Refuse();
        return 1;
    }
    const int shopCount = int(m_info.m_shopParts.GetSize());
    for (INT_PTR a = 0; a < shop.GetSize(); ++a) {
        BOOL found = FALSE;
        // The search runs on after a match, so several shop entries with the same item id are all
        // filled from one answer.
        for (int i = 0; i < shopCount; ++i)
            if (m_info.m_shopParts[i].GetItemId() == shop[a].GetItemId()) {
                CShipPartsData part = shop[a];
                m_info.m_shopParts[i] = part;
                m_fetch.MarkReceived(i);
                found = TRUE;
            }
        // A part the window does not have stops here without EndAnswer. Entries already taken from
        // this answer stay marked as received.
        if (!found) return 0;
    }
    for (INT_PTR a = 0; a < owned.GetSize(); ++a) {
        CShipPartsData* mine = m_info.m_playerParts.FindByItemKey(*owned[a].GetItemKey());
        if (!mine) return 0;
        CShipPartsData part = owned[a];
        *mine = part;
        // The assignment replaces the whole record, so the full durability from the window's data
        // has to be set after it. The intact test compares against that value.
        mine->SetMaxDurability(m_info.m_nThirdValue);
        // FindByItemKey returns a pointer into the array, and subtracting the array's start gives
        // the index. With 3 shop parts, the second player part is 1 and its fetch index 4.
        m_fetch.MarkReceived(shopCount + int(mine - m_info.m_playerParts.GetData()));
    }
    m_fetch.EndAnswer();
    return 1;
}

// Parts that are not intact are skipped. A cannon also needs a table record whose m_values[7] is
// 0, so without a game core no cannon counts, while parts of other kinds still do.
int CSelectShipPartBuyWindow::CountIntactOwned() const
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    int count = 0;
    for (INT_PTR i = 0; i < m_info.m_playerParts.GetSize(); ++i) {
        const CShipPartsData& part = m_info.m_playerParts[i];
        if (!IsShipPartIntact(part)) continue;
        if (GetItemKind(part.GetItemId()) == kCannonKind) {
            const CDataCannon* cannon = core ? core->m_tables.m_cannons.Find(DWORD(part.GetItemId())) : nullptr;
            if (!cannon || cannon->m_values[7] != 0) continue;
        }
        ++count;
    }
    return count;
}

void CSelectShipPartBuyWindow::Build()
{
    // Create is called only while the child has no parent or child yet, so a child that already
    // stands is not made a second time.
    if (!m_shopList.HasParentOrChild() && m_shopList.Create(RECT{16, 40, 292, 328}, 0x60, ID_FIRST, this)) {
        m_shopList.ShowWindow(SHOW_NOACTIVATE);
        m_shopList.SetFocus();
    }
    if (!m_chosenGrid.HasParentOrChild() && m_chosenGrid.Create(RECT{344, 40, 648, 104}, 0x20, ID_SECOND, this))
        m_chosenGrid.ShowWindow(SHOW_NOACTIVATE);
    if (!m_ownedGrid.HasParentOrChild() && m_ownedGrid.Create(RECT{344, 162, 648, 282}, 0x90020, ID_OWNED, this)) {
        m_ownedGrid.SetLayout(8, 8, 8, 8, 8, 8, 4);
        m_ownedGrid.ShowWindow(SHOW_NOACTIVATE);
    }
    DrawStatic();
    // Sorting must wait until the fetch is complete, because the fetch indices are positions in
    // these arrays. Afterwards the shop list is filled in the sorted order, so a row index fits
    // m_shopParts directly.
    m_info.m_shopParts.Sort();
    m_info.m_playerParts.Sort();
    Refresh();
}

// Draws what Refresh does not replace. Nothing here is removed by id, so a second call would add
// everything again. The money row also keeps the amount it had at this moment.
void CSelectShipPartBuyWindow::DrawStatic()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const int kind = GetPartKind();
    list->AddVerticalLine(316, 16, 4, 330, 1, kWhite);
    list->AddSprite(525, 300, 52, 2, kWhite);
    list->AddSprite(524, 300, 72, 2, kWhite);
    list->AddLabelBoxXYWH(16, 16, 276, 20, 2, 447, 16, 0, kBlack);
    list->AddLabelBoxXYWH(344, 16, 304, 20, 2, 450, 16, 0, kBlack);
    // Kinds 6 to 11 map to the messages 434 to 439 in order; kind 8, for example, gives 436. Other
    // kinds get no label.
    if (kind >= 6 && kind <= 11) list->AddLabelBoxXYWH(344, 138, 304, 20, 2, 434 + DWORD(kind - 6), 16, 0, kBlack);
    const BOOL cannons = kind == kCannonKind;
    // For cannons the caption and the count stand 92 further left, to make room for the load gauge
    // at x 564.
    list->AddMessageTextBottomRight(9512, cannons ? 496 : 588, 122, 3, kWhite, -1);
    const CString intact = Ratio("%d/%d", CountIntactOwned(), m_info.m_byValue);
    const SIconCaptionRow count{kIntactMark, intact.GetString(), TIP_ID, 2, kWhite, 0};
    AddIconCaptionRow(*list, count, cannons ? 504 : 596, 104, 3);
    if (cannons) {
        // Nothing is chosen yet: the load is the ship's own.
        const int load = m_info.m_wValues[0];
        const int capacity = m_info.m_wValues[1];
        // The gauge turns red only when the load is above the capacity; equal values stay white.
        const SSailorGaugeRow gauge{capacity, load, capacity < load ? kRed : kWhite, TIP_ID, 3, kWhite};
        AddSailorGaugeRow(*list, gauge, 564, 104, 3);
    }
    const SIconGoldRow money{std::clamp<LONGLONG>(GetMoney(), 0, kShownMaximum), kMoneyIcon, TIP_ID, 1, kWhite};
    AddIconGoldRowRight(*list, money, 648, 346, 3);
}

LONGLONG CSelectShipPartBuyWindow::GetChosenTotal() const { return Total(m_chosen); }

// The first value is the room left, as CanBuy also treats it. With 10 free and 3 chosen the gauge
// shows 50 - 10 + 3 = 43.
int CSelectShipPartBuyWindow::GetBelongingsCount() const
{
    return BELONGINGS_LIMIT - m_info.m_nFirstValue + m_chosen.GetCount();
}

// Three conditions: something is chosen, the money covers the total, and each chosen part has a
// free place. With 1 place free and 2 parts chosen it fails, however much money there is. Negative
// totals and money are raised to 0 first, since the comparison is unsigned.
BOOL CSelectShipPartBuyWindow::CanBuy() const
{
    const DWORD price = ClampUInt64To999999999(ULONGLONG(std::max<LONGLONG>(GetChosenTotal(), 0)));
    return !m_chosen.IsEmpty() && DWORD(std::max<LONG>(GetMoney(), 0)) >= price &&
           m_info.m_nFirstValue >= m_chosen.GetCount();
}

// Brings the whole window in line with m_chosen and must follow every change to it. The old price
// and gauge are removed by id before new ones are drawn, as they would otherwise pile up on each
// other.
void CSelectShipPartBuyWindow::Refresh()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (list) {
        list->RemoveById(PRICE_ID, TRUE);
        list->RemoveById(GAUGE_ID, TRUE);
        DrawBelongings(*list, GetBelongingsCount(), 580, 282);
        const LONGLONG total = GetChosenTotal();
        const DWORD clamped = ClampUInt64To999999999(ULONGLONG(std::max<LONGLONG>(total, 0)));
        const BOOL shortOfMoney = DWORD(std::max<LONG>(GetMoney(), 0)) < clamped;
        const CString caption = FormatGameMessage(504);
        const SIconCaptionGoldRow price{ClampInt64To999999999(total), kNoIcon, caption.GetString(), PRICE_ID, 0, kWhite,
                                        shortOfMoney ? kRed : kWhite};
        AddIconCaptionGoldRowRight(*list, price, 648, 326, 3);
    }
    // The limit of five is shown through the amounts: with five chosen, every shop part gets 0 and
    // its row goes grey and disabled. This has to happen before SetParts, which copies the amounts
    // into the list.
    const LONG amount = m_chosen.GetCount() < MAX_CHOSEN ? 1 : 0;
    for (INT_PTR i = 0; i < m_info.m_shopParts.GetSize(); ++i) m_info.m_shopParts[i].SetAmount(amount);
    if (m_shopList.HasParentOrChild()) m_shopList.SetParts(m_info.m_shopParts);
    if (m_chosenGrid.HasParentOrChild()) m_chosenGrid.SetPartsList(m_chosen);
    if (m_ownedGrid.HasParentOrChild()) m_ownedGrid.SetParts(m_info.m_playerParts);
    const BOOL can = CanBuy();
    for (int id : {int(ID_ACT), int(ID_BUY_AND_EQUIP)})
        if (CDxWindow* button = GetDlgItem(id)) button->EnableWindow(can);
}

void CSelectShipPartBuyWindow::Choose(DWORD shopIndex)
{
    if (shopIndex >= DWORD(m_info.m_shopParts.GetSize()) || m_chosen.GetCount() >= MAX_CHOSEN) return;
    // Adds a separate copy, so the same shop part can be chosen several times, and a later amount
    // of 0 for the shop entry does not grey the chosen cell.
    m_chosen.Add(std::make_unique<CShipPartsData>(m_info.m_shopParts[INT_PTR(shopIndex)]));
    Refresh();
}

void CSelectShipPartBuyWindow::Unchoose(DWORD chosenIndex)
{
    if (chosenIndex >= DWORD(m_chosen.GetCount())) return;
    // The list gives up the part and nothing keeps it, so it is destroyed here. The chosen grid
    // still points at it until Refresh refills the cells, so the two calls belong together.
    m_chosen.Remove(m_chosen.GetAt(int(chosenIndex)));
    Refresh();
}

// Sends one id per chosen part, so a part chosen twice appears twice. The purchase is submitted
// before the equip command is started.
void CSelectShipPartBuyWindow::Submit(BOOL equip)
{
    std::vector<DWORD> ids;
    for (int i = 0; i < m_chosen.GetCount(); ++i) ids.push_back(DWORD(m_chosen.GetAt(i)->GetItemId()));
    CommandSubmissions().SubmitShipPartBuy(ids);
    if (equip) CommandExecution().ExecuteCommand(EQUIP_COMMAND);
}

// User value 2 belongs to the intact count and 3 to the cannon load gauge, both drawn in
// DrawStatic.
DWORD CSelectShipPartBuyWindow::TipMessage(DWORD user) const
{
    switch (user) {
    case 2: return 9567;
    case 3: return 9549;
    default: return CShipPartShopWindow::TipMessage(user);
    }
}

// Closing submits an empty list, so the command still gets its answer, one that buys nothing.
int CSelectShipPartBuyWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandSubmissions().SubmitShipPartBuy({});
    return 1;
}

void CSelectShipPartBuyWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_FIRST:
    case ID_SECOND:
        // Code 0 is a choice by row or cell index; any other code only closes the open part tip. A
        // negative value turns into a very large DWORD and fails the range checks.
        if (code != 0) {
            GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        } else if (id == ID_FIRST) {
            Choose(DWORD(value));
        } else {
            Unchoose(DWORD(value));
        }
        return;
    case ID_ACT:
    case ID_BUY_AND_EQUIP:
        if (code == 0) Submit(id == ID_BUY_AND_EQUIP);
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value); return;
    }
}

// ---- Sell -------------------------------------------------------------------------------------

CSelectShipPartSellWindow::CSelectShipPartSellWindow(const CSelectShipPartSellData& info)
{
    m_info.m_nFirstValue = info.m_nFirstValue;
    m_info.m_nPartCount = info.m_nPartCount;
    m_info.m_nThirdValue = info.m_nThirdValue;
    m_info.m_playerParts.Copy(info.m_playerParts);
    m_fetch.Reset(int(m_info.m_playerParts.GetSize()));
    // Parts whose item id is already known go straight to m_owned; the others join it in OnDetails
    // as their details arrive. m_owned holds its own copies, separate from m_playerParts, which
    // stays in place as the index base of the fetch.
    for (INT_PTR i = 0; i < m_info.m_playerParts.GetSize(); ++i)
        if (m_info.m_playerParts[i].GetItemId() != 0) {
            m_owned.Add(std::make_unique<CShipPartsData>(m_info.m_playerParts[i]));
            m_fetch.MarkReceived(int(i));
        }
}

CSelectShipPartSellWindow::~CSelectShipPartSellWindow() { EndFromDestructor(); }

BOOL CSelectShipPartSellWindow::CreateCentered(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, 0x10, WINDOW_ID, parent);
}

void CSelectShipPartSellWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_ACT}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    ShowNetWait(16, 16);
    if (CDxWindow* sell = GetDlgItem(ID_ACT)) sell->EnableWindow(0);
    if (CDxWindow* close = GetDlgItem(ID_CLOSE)) close->SetFocus();
}

// All parts here belong to the player, so the batch indices are used directly and every request
// goes by item key.
int CSelectShipPartSellWindow::SendDetails(const std::vector<int>& batch)
{
    std::vector<CItemID> keys;
    for (int i : batch) keys.push_back(*m_info.m_playerParts[i].GetItemKey());
    return CommandSends().SendItemKeys(keys.data(), int(keys.size()));
}

BOOL CSelectShipPartSellWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    const auto* const* parts = answer.records.empty() ? nullptr : std::any_cast<CShipPartsArray*>(&answer.records[0]);
    if (!parts || !*parts) return CCommandBaseWindow::OnWindowAnswer(answer);
    OnDetails(**parts, answer.serial, answer.result);
    return TRUE;
}

int CSelectShipPartSellWindow::OnDetails(const CShipPartsArray& parts, int serial, int result)
{
    if (!m_fetch.Accepts(serial)) return 1;
    if (result != 1) {
        m_fetch.EndAnswer();
        Refuse();
        return 1;
    }
    // An empty answer is not accepted as progress: like an unknown part, it returns before
    // EndAnswer.
    if (parts.GetSize() == 0) return 0;
    for (INT_PTR a = 0; a < parts.GetSize(); ++a) {
        CShipPartsData* mine = m_info.m_playerParts.FindByItemKey(*parts[a].GetItemKey());
        if (!mine) return 0;
        const int index = int(mine - m_info.m_playerParts.GetData());
        // A part already received is passed over. Without this a repeated key would put a second
        // copy into m_owned, and the same part could be offered twice.
        if (m_fetch.GetState(index) == CDetailFetch::STATE_RECEIVED) continue;
        CShipPartsData part = parts[a];
        *mine = part;
        mine->SetMaxDurability(m_info.m_nThirdValue);
        // Copied only after the full durability is set, so the owned copy carries it too and the
        // grid shows the right mark.
        m_owned.Add(std::make_unique<CShipPartsData>(*mine));
        m_fetch.MarkReceived(index);
    }
    if (m_ownedGrid.HasParentOrChild()) m_ownedGrid.SetPartsList(m_owned);
    m_fetch.EndAnswer();
    return 1;
}

// Unlike the buy window, this one does not sort: the grid keeps the order in which parts joined
// m_owned.
void CSelectShipPartSellWindow::Build()
{
    if (!m_ownedGrid.HasParentOrChild() && m_ownedGrid.Create(RECT{16, 40, 320, 272}, 0x10060, ID_FIRST, this)) {
        m_ownedGrid.ShowWindow(SHOW_NOACTIVATE);
        m_ownedGrid.SetFocus();
    }
    if (!m_chosenGrid.HasParentOrChild() && m_chosenGrid.Create(RECT{372, 40, 676, 272}, 0x10020, ID_SECOND, this))
        m_chosenGrid.ShowWindow(SHOW_NOACTIVATE);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddVerticalLine(344, 16, 4, 312, 1, kWhite);
        list->AddSprite(525, 328, 136, 2, kWhite);
        list->AddSprite(524, 328, 156, 2, kWhite);
        const SIconGoldRow money{std::clamp<LONGLONG>(GetMoney(), 0, kShownMaximum), kMoneyIcon, TIP_ID, 1, kWhite};
        AddIconGoldRowRight(*list, money, 676, 328, 2);
        list->AddLabelBoxXYWH(16, 16, 304, 20, 2, 433, 16, 0, kBlack);
        list->AddLabelBoxXYWH(372, 16, 304, 20, 2, 451, 16, 0, kBlack);
    }
    Refresh();
}

LONGLONG CSelectShipPartSellWindow::GetChosenTotal() const { return Total(m_chosen); }

// The first value is again the room left, and here each chosen part frees a place. With 10 free
// and 3 chosen the gauge shows 50 - 3 - 10 = 37.
int CSelectShipPartSellWindow::GetBelongingsCount() const
{
    return BELONGINGS_LIMIT - m_chosen.GetCount() - m_info.m_nFirstValue;
}

// Money and proceeds together must stay below 100000000. With 99999000 in hand a total of 999 can
// be sold, while 1000 reaches the limit and disables the button.
BOOL CSelectShipPartSellWindow::CanSell() const
{
    return !m_chosen.IsEmpty() && ClampInt64To999999999(GetChosenTotal()) + LONGLONG(GetMoney()) < kGoldLimit;
}

void CSelectShipPartSellWindow::Refresh()
{
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(PRICE_ID, TRUE);
        list->RemoveById(GAUGE_ID, TRUE);
        DrawBelongings(*list, GetBelongingsCount(), 252, 272);
        const CString caption = FormatGameMessage(505);
        const SIconCaptionGoldRow price{
            ClampInt64To999999999(GetChosenTotal()), kNoIcon, caption.GetString(), PRICE_ID, 0, kWhite, kWhite};
        AddIconCaptionGoldRowRight(*list, price, 676, 308, 3);
    }
    // Both grids are refilled, since a move changes both lists and the cells hold only pointers to
    // their parts.
    if (m_ownedGrid.HasParentOrChild()) m_ownedGrid.SetPartsList(m_owned);
    if (m_chosenGrid.HasParentOrChild()) m_chosenGrid.SetPartsList(m_chosen);
    if (CDxWindow* sell = GetDlgItem(ID_ACT)) sell->EnableWindow(CanSell());
}

// Moves the part itself rather than a copy, so at any time it is in exactly one of the two lists.
// The grid supplies the pointer for the cell index, Remove hands over ownership, and the part
// stays alive while the old cells still point at it.
void CSelectShipPartSellWindow::Choose(DWORD ownedIndex)
{
    CShipPartsData* part = m_ownedGrid.GetPart(ownedIndex);
    if (!part) return;
    std::unique_ptr<CShipPartsData> taken = m_owned.Remove(part);
    if (!taken) return;
    m_chosen.Add(std::move(taken));
    Refresh();
}

void CSelectShipPartSellWindow::Unchoose(DWORD chosenIndex)
{
    CShipPartsData* part = m_chosenGrid.GetPart(chosenIndex);
    if (!part) return;
    std::unique_ptr<CShipPartsData> taken = m_chosen.Remove(part);
    if (!taken) return;
    m_owned.Add(std::move(taken));
    Refresh();
}

// Sells by item key, not by item id as in buying, because a key names the particular owned part.
void CSelectShipPartSellWindow::Submit()
{
    std::vector<CItemID> keys;
    for (int i = 0; i < m_chosen.GetCount(); ++i) keys.push_back(*m_chosen.GetAt(i)->GetItemKey());
    CommandSubmissions().SubmitShipPartSell(keys);
}

// As in the buy window, an empty submission ends the command without selling anything.
int CSelectShipPartSellWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandSubmissions().SubmitShipPartSell({});
    return 1;
}

void CSelectShipPartSellWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_FIRST:
        // Non-zero codes from the grids are swallowed here and do not reach the base class.
        if (code == 0) Choose(DWORD(value));
        return;
    case ID_SECOND:
        if (code == 0) Unchoose(DWORD(value));
        return;
    case ID_ACT:
        if (code == 0) Submit();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value); return;
    }
}
