/*
 * Lets the player fill up to three material slots and produce a recipe repeatedly without leaving
 * the window. Create resets the state, SetData hands over the recipe data, and OnTimer polls that
 * data, requesting item details in batches until none is missing, then builds the controls. From
 * there m_slots and m_results are the window's own state, and Refresh redraws grids, bars and
 * buttons from them and the data, so it must follow each change. A production request disables the
 * window until OnProduceResult takes the answer with the same serial. Leaving is posted to the
 * owner as a command.
 */
#include "windows/shop/producewindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/charalist.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/drawmanagers.h"
#include "draw2d/gauges.h"
#include "draw2d/rows.h"
#include "draw2d/stillcache.h"
#include "game/affairs/affairblock.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandsends.h"
#include "game/model/item.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/equiptips.h"
#include "hud/tips/itemtips.h"
#include "hud/tips/skilltips.h"
#include "hud/tips/tradetips.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/uifields.h"
#include "net/tern/tern_log.h"
#include "settings/options.h"
#include "ui/rybutton.h"
#include "ui/screenoverlays.h"
#include "ui/windowmanager.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"
#include "windows/common/shipparttips.h"

IMPLEMENT_DYNAMIC(CGridProduceChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CProduceWindow, CCommandBaseWindow)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr DWORD kCandidateStyle = 0x10060;
constexpr DWORD kSlotStyle = 0x60;
constexpr DWORD kResultStyle = 0x90060;
constexpr WORD kAffairProduct = 259;
constexpr WORD kAffairFailed = 260;
constexpr WORD kAffairGreatProduct = 261;

// The default key doubles as a marker: CollectCandidates gives it to entries too few for the
// recipe, the grid item then shows them disabled, and OnCommand refuses a click on them.
BOOL IsZeroKey(const CItemID& key) { return key == CItemID(); }

// The list of the data an item of that id is kept in: kind 16 apart.
CRecipeItemArray& ListFor(CRecipeData& data, LONG itemId) { return data.GetMaterialArray(itemId); }

// The item's own ordering value: an equipment byte or a ship part's value.
int OwnOrder(const CRecipeItem& item)
{
    // Other groups all return 0, so entries of the same id there count as equal and keep the order
    // they were held in.
    switch (GetItemKindGroup(item.GetItemId())) {
    case 0: return item.GetEquip().m_bySubValue;
    case 1: return item.GetShipParts().GetSubValue();
    default: return 0;
    }
}

// Orders by the item sort order, then by id, then by the item's own value with the higher first:
// two pieces of one id with values 2 and 5 come out as 5, 2. The sort runs on a copy, which must
// be taken before RemoveAll empties the array.
void SortCandidates(CRecipeItemArray& items)
{
    std::vector<CRecipeItem> sorted(items.GetData(), items.GetData() + items.GetSize());
    std::stable_sort(sorted.begin(), sorted.end(), [](const CRecipeItem& a, const CRecipeItem& b) {
        const DWORD ra = GetItemSortOrder(a.GetItemId());
        const DWORD rb = GetItemSortOrder(b.GetItemId());
        if (ra != rb) return ra < rb;
        if (a.GetItemId() != b.GetItemId()) return a.GetItemId() < b.GetItemId();
        return OwnOrder(a) > OwnOrder(b);
    });
    items.RemoveAll();
    for (CRecipeItem& item : sorted) items.Add(item);
}

// The format must take exactly two ints. With "%3d/%3d", 7 and 40 give "  7/ 40", padded so that
// the columns stay in place. Widening char by char is enough because the text is plain ASCII.
CString CountOf(int current, int most, const char* format)
{
    char text[32];
    std::snprintf(text, sizeof text, format, current, most);
    return CString(std::u16string(text, text + std::strlen(text)).c_str());
}

}  // namespace

// ---- Grid -----------------------------------------------------------------------------------------

CGridProduceItem::CGridProduceItem(const CRecipeItem* item, DWORD index) : m_pItem(item)
{
    static constexpr SPartDef kParts[] = {{2, 2, 0}, {0, 0, 6}, {44, 44, 3}};
    m_dwUser = index;
    SetPrims(kParts, 3);
    // Decided once, when the cell is made; a key that changes later shows only after the grid is
    // filled again.
    SetDisabled(IsZeroKey(item->GetKey()));
}

void CGridProduceItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    const CRecipeItem& item = *m_pItem;
    // An empty slot has item id 0 and draws nothing, but its cell remains, so the cell index still
    // equals the slot index.
    if (item.GetItemId() == 0) return;
    const D3DCOLOR colour = IsDisabled() ? kGrey : kWhite;
    GetPrim(0).primitive = list->AddSpriteAt(593, windraw::PartAt(*this, 0), 6, colour);
    SStillKey key;
    if (MakeItemStillKey(DWORD(item.GetItemId()), &key))
        GetPrim(1).primitive = list->AddStillByKeyAt(key, windraw::PartAt(*this, 1), 7, colour);
    if (IsSpecialItemKind(item.GetItemId()))
        GetPrim(2).primitive = list->AddNumber8RightAt(item.GetCount(), windraw::PartAt(*this, 2), 7, colour);
}

CGridProduceChild::~CGridProduceChild() { EndFromDestructor(); }

void CGridProduceChild::SetItems(const CRecipeItemArray& items)
{
    // The cells point into m_items, so the array is replaced only within a refill and must not
    // change between refills.
    RefillItems(*this, ERefillSelection::Clear, [&] {
        m_items.Copy(items);
        for (INT_PTR i = 0; i < m_items.GetSize(); ++i) AddItem(new CGridProduceItem(&m_items.GetAt(i), DWORD(i)));
    });
}

const CRecipeItem* CGridProduceChild::GetEntry(DWORD index) const
{
    // The unsigned compare also turns away negative click values: -1 arrives as 0xFFFFFFFF and
    // gives null.
    return index < DWORD(m_items.GetSize()) ? &m_items.GetAt(INT_PTR(index)) : nullptr;
}

void CGridProduceChild::OnHoverItem(CSelectGridItem* item)
{
    CDetailInfoManager& tips = GetDetailInfoManager();
    RECT screen;
    // A cell without a screen rectangle closes the tip as well, so no tip stays behind for a cell
    // that is out of sight.
    if (!item || !item->GetScreenRect(&screen)) {
        tips.CloseForOwner(GetTipOwnerSlot());
        return;
    }
    const CRecipeItem& entry = static_cast<CGridProduceItem*>(item)->GetItem();
    const LONG id = entry.GetItemId();
    // A held item brings its own data, so equipment and ship part tips describe that very piece.
    // ShowTips knows only the id of a recipe material and fills its tips from that alone.
    switch (GetItemKindGroup(id)) {
    case 0: tips.OpenDetailInfo(DETAIL_INFO_EQUIP, screen, SEquipTipData(entry.GetEquip()), GetTipOwnerSlot()); break;
    case 1: ShowShipPartsDetailInfo(screen, entry.GetShipParts(), GetTipOwnerSlot()); break;
    case 2: {
        STradeTipData data;
        data.goodsId = id;
        tips.OpenDetailInfo(DETAIL_INFO_TRADE_EXP, screen, data, GetTipOwnerSlot());
        break;
    }
    case 3: {
        SItemSkillTipData data;
        data.itemId = id;
        data.skillId = WORD(entry.GetValue());
        tips.OpenDetailInfo(DETAIL_INFO_CONSU, screen, data, GetTipOwnerSlot());
        break;
    }
    default: break;
    }
}

// ---- Window ---------------------------------------------------------------------------------------

CProduceWindow::CProduceWindow(const CGameCore* core, CRySocket* socket) : m_pCore(core), m_pSocket(socket) {}

CProduceWindow::~CProduceWindow() { EndFromDestructor(); }

BOOL CProduceWindow::Create(const CRecipeElement& recipe, CDxWindow* owner)
{
    // The data pointer is cleared here, so SetData has to come after Create. Until it does,
    // OnTimer neither requests nor builds anything.
    m_pData = nullptr;
    m_recipe = recipe;
    m_bBuilt = FALSE;
    m_bWaiting = FALSE;
    m_results.RemoveAll();
    // After this the array has exactly SLOTS empty entries. Slot m belongs to the recipe's
    // material m, and the other methods index it on that basis.
    m_slots.RemoveAll();
    m_slots.SetSize(SLOTS);
    m_pOwner = owner;
    if (recipe.GetItemStucks().GetSize() > SLOTS)
        tern_log("Note: recipe %ld needs %d materials; it cannot be produced with three slots\n",
                 long(recipe.GetRecipeId()), int(recipe.GetItemStucks().GetSize()));
    RECT rect{0, 0, 696, 370};
    CenterCommandWindowRect(&rect);
    // A top-level window of its own: the recipe list hides while it shows.
    return CDxWindow::Create(rect, MODE_TOP, 0x10, WINDOW_ID, CDxWindowManager::GetInstance().GetRootWindow());
}

void CProduceWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{283, ID_PRODUCE_RECIPE}, {244, ID_END}, {4, ID_BACK}};
    CreateCommandButtons(kButtons, 3);
    // Stays disabled until the first Refresh has real data to judge by; the wait sign goes away
    // when the contents are built or a request could not be sent.
    EnableControl(ID_PRODUCE_RECIPE, FALSE);
    ShowNetWait(16, 16);
}

void CProduceWindow::EnableControl(int id, BOOL on)
{
    // The control may not exist: ID_PRODUCE is made only in CreateControls, and its creation can
    // fail.
    if (CDxWindow* control = GetDlgItem(id)) control->EnableWindow(on ? 1 : 0);
}

DWORD CProduceWindow::OwnId() const
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    return own ? DWORD(own->GetId()) : 0;
}

LONG CProduceWindow::CurrentPoints() const
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    // Without an own character there are 0 points, so IsAllowed refuses each recipe that costs
    // any.
    return own ? own->m_values.nFacilityStatus[0] : 0;
}

// Keeps the pointer, not a copy: the data must outlive its use here, and counts filled in later
// are seen by the next OnTimer.
void CProduceWindow::SetData(CRecipeData* data, BOOL detailsFollow)
{
    m_pData = data;
    // The details the server sends unasked are awaited, not asked for.
    if (detailsFollow) m_bWaiting = TRUE;
}

void CProduceWindow::OnTimer(DWORD ms)
{
    // Once built, or while details are awaited, a tick only refreshes the tips. Otherwise it looks
    // for missing details, and an error box on screen holds that back so a failed request is not
    // repeated each tick.
    if (m_bBuilt || m_bWaiting) {
        ShowTips();
    } else if (m_pData && !IsErrorShown()) {
        // A count of 0 means the details of that entry have not arrived. One such entry in either
        // list is enough to ask again instead of building.
        bool missing = false;
        for (CRecipeItemArray* list : {&m_pData->GetMaterials(), &m_pData->GetKind16Materials()})
            for (INT_PTR i = 0; i < list->GetSize() && !missing; ++i) missing = list->GetAt(i).GetCount() == 0;
        if (missing) {
            RequestItemDetails();
        } else {
            // The order matters: the grids must exist before Refresh fills them, and
            // DrawStaticParts sets m_nMaterialX, which DrawMaterials uses. AutoFillSlots comes
            // last because it ends in that Refresh.
            m_bBuilt = TRUE;
            HideNetWait();
            CreateControls();
            DrawStaticParts();
            AutoFillSlots();
        }
    }
    if (IsRequestPending()) {
        CheckRequestTimeout();
        GetCursorManager().SetCursorKind(5);
    }
    CCommandBaseWindow::OnTimer(ms);
}

// Collects the keys of entries with count 0, up to BATCH over both lists together. The ordinary
// materials go first; if they fill the batch, the kind 16 list sends no keys this time and waits
// for a later round.
void CProduceWindow::RequestItemDetails()
{
    std::vector<CItemID> keys[2];
    int total = 0;
    CRecipeItemArray* lists[2] = {&m_pData->GetMaterials(), &m_pData->GetKind16Materials()};
    for (int l = 0; l < 2; ++l)
        for (INT_PTR i = 0; i < lists[l]->GetSize() && total < BATCH; ++i)
            if (lists[l]->GetAt(i).GetCount() == 0) {
                keys[l].push_back(lists[l]->GetAt(i).GetKey());
                ++total;
            }
    if (total == 0) return;
    // The request only borrows the local key vectors, which are gone when this method returns.
    SUICommandItems request;
    for (int l = 0; l < 2; ++l) {
        request.pKeys[l] = keys[l].data();
        request.nKeys[l] = int(keys[l].size());
    }
    const int serial = CommandSends().SendCommandItems(request);
    if (serial == -1 || serial == 0) {
        // Nothing is marked as asked: the error box's OK ends the command.
        HideNetWait();
        ShowError(FormatGameMessage(1139));
        return;
    }
    // Set only after a successful send; it keeps the next tick from asking for the same keys
    // again.
    m_bWaiting = TRUE;
}

void CProduceWindow::CreateControls()
{
    SButtonFaceEx face;
    static constexpr DWORD kImages[] = {2015, 2016, 2017, 2015, 2015};
    for (int i = 0; i < 5; ++i) face.numbers[i] = kImages[i];
    CStillCache* cache = GetStillCache(6);
    // The button takes the size of its first image and falls back to 48 x 48 when there is no
    // cache or the image reports no size.
    SIZE size{48, 48};
    if (cache) {
        const SIZE image = cache->GetImageSize(0, kImages[0]);
        if (image.cx > 0 && image.cy > 0) size = image;
    }
    auto* produce = new CTextureCacheButton;
    AdoptWindow(produce);
    if (produce->CreateEx(RECT{380, 234, 380 + size.cx, 234 + size.cy}, 0x300000, ID_PRODUCE, this, cache, face))
        produce->ShowWindow(SHOW_NOACTIVATE);
    // A grid whose creation fails is left without a parent, and Refresh then passes over it.
    const auto make = [this](CGridProduceChild& grid, const RECT& rect, DWORD style, int id) {
        if (!grid.Create(rect, style, id, this)) return;
        grid.SetLayout(8, 8, 8, 8, 8, 8, 4);
        grid.ShowWindow(SHOW_NOACTIVATE);
    };
    make(m_candidates, RECT{16, 148, 264, 324}, kCandidateStyle, ID_CANDIDATES);
    make(m_slotGrid, RECT{308, 148, 372, 324}, kSlotStyle, ID_SLOTS);
    make(m_resultGrid, RECT{428, 148, 676, 324}, kResultStyle, ID_RESULTS);
    m_candidates.SetFocus();
}

void CProduceWindow::DrawStaticParts()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list || !m_pData) return;
    const LONG skill = m_recipe.GetFirstOrder();
    const CString recipeName = m_pCore ? m_pCore->GetRecipeName(m_recipe.GetRecipeId()) : CString();
    const CString skillName = m_pCore ? m_pCore->GetSkillName(skill) : CString();
    SLabelBoxEntry captions[] = {{16, 16, 474, 0}, {0, 16, 475, 0}, {508, 16, 422, 0}};
    const int width = MeasureTextColumn(captions, 3, 0, 0) + 32;
    // The material column starts 16 past the widest of three things: the captions, the recipe name
    // drawn from x 76, and the skill name with its rank number. With a caption width of 112, a
    // recipe name of 100 and a skill name of 60 these reach 160, 176 and 184, so x is 200.
    int x = std::max({width + 48, MeasureTextWidth(recipeName.GetString()) + 76,
                      MeasureTextWidth(skillName.GetString()) + 124}) +
            16;
    m_nMaterialX = x;
    captions[1].x = x;
    AddLabelBoxes(*list, captions, 3, width, 2, 16);
    SStillKey key;
    // The picture is the book's, but the tag carries the recipe id, since ShowTips opens the
    // recipe tip from it.
    if (MakeItemStillKey(DWORD(m_pData->GetBookId()), &key))
        windraw::Tag(list->AddStillByKey(key, 24, 40, 2, kWhite), ID_BOOK, DWORD(m_recipe.GetRecipeId()));
    list->AddStill(0, 0, DWORD(skill), 76, 60, 2, kWhite);
    list->AddText(recipeName.GetString(), 76, 40, 2, kWhite, -1);
    list->AddText(skillName.GetString(), 104, 66, 2, kWhite, -1);
    // The required rank is drawn in the short colour under the same condition that makes IsAllowed
    // refuse.
    const UINT rank = m_pData->GetSkillRank(UINT(skill));
    list->AddText(windraw::FormatNumber("%d", m_recipe.GetSecondOrder()).GetString(),
                  MeasureTextWidth(skillName.GetString()) + 108, 66, 2,
                  rank < m_recipe.GetSecondOrder() ? kShort : kWhite, -1);
    static const SLabelBoxEntry kGrids[][1] = {{{16, 124, 440, 0}}, {{308, 124, 476, 0}}, {{428, 124, 473, 0}}};
    AddLabelBoxes(*list, kGrids[0], 1, 248, 2, 16);
    AddLabelBoxes(*list, kGrids[1], 1, 64, 2, 16);
    AddLabelBoxes(*list, kGrids[2], 1, 248, 2, 16);
    list->AddVerticalLine(488, 16, 4, 72, 1, kWhite);
    list->AddVerticalLine(284, 124, 4, 200, 1, kWhite);
    list->AddVerticalLine(398, 124, 4, 200, 1, kWhite);
    list->AddHorizontalLine(16, 104, 660, 4, 1, kWhite);
    list->AddSprite(525, 268, 216, 2, kWhite);
    list->AddSprite(524, 268, 236, 2, kWhite);
    list->AddSprite(525, 382, 214, 2, kWhite);
}

BOOL CProduceWindow::HoldsEnough(const CItemStuck& material) const { return m_pData && m_pData->HasEnough(material); }

void CProduceWindow::DrawMaterials()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list || !m_pData) return;
    // Refresh calls this again and again, so the parts tagged with these ids are removed first;
    // otherwise new ones would pile up on the old. The static parts carry other ids and stay.
    for (DWORD id : {ID_MATERIAL, ID_POINTS, ID_FIGURE_A, ID_WARNING}) list->RemoveById(id, TRUE);
    const CItemStuckArray& materials = m_recipe.GetItemStucks();
    for (INT_PTR i = 0; i < materials.GetSize(); ++i) {
        const CItemStuck& material = materials.GetAt(i);
        // Materials stand 56 apart: with m_nMaterialX at 200 they start at 208, 264 and 320. The
        // loop covers the whole recipe, including materials beyond the slots.
        const int x = m_nMaterialX + 8 + 56 * int(i);
        const bool enough = HoldsEnough(material) != FALSE;
        SStillKey key;
        if (MakeItemStillKey(DWORD(material.GetItemId()), &key))
            windraw::Tag(list->AddStillByKey(key, x, 40, 2, enough ? kWhite : kGrey), ID_MATERIAL,
                         DWORD(material.GetItemId()));
        if (IsSpecialItemKind(material.GetItemId()))
            list->AddNumber8Right(material.GetCount(), x + 44, 84, 2, enough ? kWhite : kShort);
    }
    // The row shows the sum of values 2 and 3 against value 4, and the tip lists the two parts
    // separately: 120 and 35 against 300 read "155/300". Both sides stop at 999 to fit three
    // digits.
    const int c = int(m_pData->GetValue(2));
    const int d = int(m_pData->GetValue(3));
    const int e = int(m_pData->GetValue(4));
    const CString points = CountOf(std::min(c + d, 999), std::min(e, 999), "%3d/%3d");
    AddCaptionValueRow(*list, SCaptionValueRow{u"", points.GetString(), ID_POINTS, 0, kWhite, kWhite}, 516, 40, 2);
    const CString figure = CountOf(int(m_pData->GetValue(0)), 50, "%2d/%2d");
    AddIconCaptionRow(*list, SIconCaptionRow{147, figure.GetString(), ID_FIGURE_A, 0, kWhite, 0}, 608, 40, 3);
    // Only bit 8 of value 5 brings up this warning, while CanProduce refuses on any non-zero
    // value: 4 blocks production without the warning, 8 does both.
    if (m_pData->GetValue(5) & 8) {
        const CString warning = FormatGameMessage(412);
        AddCaptionValueRow(*list, SCaptionValueRow{warning.GetString(), u"15/15", ID_WARNING, 0, kWhite, kShort}, 516,
                           68, 3);
    }
}

void CProduceWindow::DrawPointBar(BOOL withCost)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // The old bar is taken out before the new one is added, so switching the cost on and off
    // leaves a single bar. Without an own character it is drawn with 0 of 0.
    list->RemoveById(ID_BAR, TRUE);
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    SRyActBarParam bar;
    bar.x = 379;
    bar.y = 258;
    bar.width = 42;
    bar.height = 6;
    bar.maximum = own ? DWORD(own->m_values.nFacilityStatus[1]) : 0;
    bar.current = own ? DWORD(own->m_values.nFacilityStatus[0]) : 0;
    bar.cost = withCost ? m_recipe.GetRecipeByte() : 0;
    bar.gain = 0;
    bar.frame = 1;
    if (CDrawPrimitive* p = list->AddActBar(bar, 2)) p->SetId(ID_BAR);
}

// Returns copies of the held items that the recipe uses, so callers may change counts and keys
// without touching m_pData. The sort runs over the whole result, so the order does not follow the
// recipe's.
CRecipeItemArray CProduceWindow::MatchingItems() const
{
    CRecipeItemArray out;
    if (!m_pData) return out;
    const CItemStuckArray& materials = m_recipe.GetItemStucks();
    for (INT_PTR m = 0; m < materials.GetSize(); ++m) {
        const LONG itemId = materials.GetAt(m).GetItemId();
        CRecipeItemArray& held = ListFor(*m_pData, itemId);
        for (INT_PTR i = 0; i < held.GetSize(); ++i)
            if (held.GetAt(i).GetItemId() == itemId) out.Add(held.GetAt(i));
    }
    SortCandidates(out);
    return out;
}

CRecipeItemArray CProduceWindow::CollectCandidates() const
{
    CRecipeItemArray candidates = MatchingItems();
    // What lies in a slot is taken off the held stack: 10 held and 3 in the slot leave 7, and a
    // slot holding the full count removes the entry.
    for (INT_PTR s = 0; s < m_slots.GetSize(); ++s) {
        const CRecipeItem& slot = m_slots.GetAt(s);
        if (slot.GetItemId() == 0) continue;
        CRecipeItem* candidate = candidates.FindByKey(slot.GetKey());
        if (!candidate) continue;
        if (slot.GetCount() >= candidate->GetCount())
            candidates.RemoveByKey(slot.GetKey());
        else
            candidate->SetCount(WORD(candidate->GetCount() - slot.GetCount()));
    }
    // A remainder too small for another filling stays visible but loses its key: with 3 needed and
    // 2 left it is shown disabled. This has to follow the subtraction, which finds entries by
    // their real key.
    const CItemStuckArray& materials = m_recipe.GetItemStucks();
    for (INT_PTR i = 0; i < candidates.GetSize(); ++i) {
        CRecipeItem& candidate = candidates.GetAt(i);
        for (INT_PTR m = 0; m < materials.GetSize(); ++m)
            if (materials.GetAt(m).GetItemId() == candidate.GetItemId()) {
                if (candidate.GetCount() < materials.GetAt(m).GetCount()) candidate.SetKey(CItemID());
                break;
            }
    }
    return candidates;
}

void CProduceWindow::Refresh()
{
    DrawMaterials();
    DrawPointBar(FALSE);
    if (m_candidates.HasParentOrChild()) m_candidates.SetItems(CollectCandidates());
    if (m_slotGrid.HasParentOrChild()) m_slotGrid.SetItems(m_slots);
    if (m_resultGrid.HasParentOrChild()) m_resultGrid.SetItems(m_results);
    EnableControl(ID_PRODUCE, CanProduce());
    EnableControl(ID_PRODUCE_RECIPE, CanProduceWithoutItems());
}

// Replaces the content of the material's slot and sets the count the recipe needs, not the
// stack's: 10 held with 3 needed puts 3 in. It does not check that the stack is large enough;
// OnCommand does so by refusing entries without a key.
void CProduceWindow::PutIntoSlot(const CRecipeItem& candidate)
{
    const CItemStuckArray& materials = m_recipe.GetItemStucks();
    for (INT_PTR m = 0; m < materials.GetSize() && m < SLOTS; ++m)
        if (materials.GetAt(m).GetItemId() == candidate.GetItemId()) {
            CRecipeItem copy = candidate;
            copy.SetCount(materials.GetAt(m).GetCount());
            m_slots.SetAt(m, copy);
            return;
        }
}

void CProduceWindow::ClearSlot(const CRecipeItem& item)
{
    for (INT_PTR s = 0; s < m_slots.GetSize(); ++s)
        if (m_slots.GetAt(s).GetKey() == item.GetKey()) {
            // The slot is emptied in place, not removed, because its position ties it to a
            // material.
            m_slots.GetAt(s).Clear();
            return;
        }
}

void CProduceWindow::AutoFillSlots()
{
    const CRecipeItemArray held = MatchingItems();
    const CItemStuckArray& materials = m_recipe.GetItemStucks();
    for (INT_PTR m = 0; m < materials.GetSize() && m < SLOTS; ++m) {
        const CItemStuck& material = materials.GetAt(m);
        const int group = GetItemKindGroup(material.GetItemId());
        // Equipment and ship parts are left for the player to choose, as pieces with the same id
        // can differ.
        if (group == 0 || group == 1) continue;
        for (INT_PTR i = 0; i < held.GetSize(); ++i) {
            const CRecipeItem& entry = held.GetAt(i);
            if (entry.GetItemId() != material.GetItemId()) continue;
            // Only the first held entry of that id is tried. If it is smaller than needed, the
            // slot stays empty; both callers arrive here with cleared slots.
            if (entry.GetCount() >= material.GetCount()) {
                CRecipeItem copy = entry;
                copy.SetCount(material.GetCount());
                m_slots.SetAt(m, copy);
            }
            break;
        }
    }
    Refresh();
}

// Points equal to the cost and a rank equal to the required one are enough: a cost of 20 passes at
// 20 and fails at 19.
BOOL CProduceWindow::IsAllowed() const
{
    if (!m_pData) return FALSE;
    if (CurrentPoints() < LONG(m_recipe.GetRecipeByte())) return FALSE;
    return m_pData->GetSkillRank(m_recipe.GetFirstOrder()) >= m_recipe.GetSecondOrder() ? TRUE : FALSE;
}

// IsAllowed comes first because it also rules out a null m_pData, which the last line reads. The
// size test must precede the loop, since m_slots has only SLOTS entries.
BOOL CProduceWindow::CanProduce() const
{
    const CItemStuckArray& materials = m_recipe.GetItemStucks();
    // A recipe of more materials than slots cannot be produced.
    if (!IsAllowed() || materials.GetSize() > SLOTS) return FALSE;
    for (INT_PTR m = 0; m < materials.GetSize(); ++m)
        if (m_slots.GetAt(m).GetItemId() == 0 || m_slots.GetAt(m).GetItemId() != materials.GetAt(m).GetItemId())
            return FALSE;
    return m_pData->GetValue(5) == 0 ? TRUE : FALSE;
}

// CanProduce on the left guards the pointer used on the right. The slots must therefore be filled
// here too, although ProduceWithoutItems sends only the recipe id.
BOOL CProduceWindow::CanProduceWithoutItems() const { return CanProduce() && m_pData->GetValue(6) == 0; }

void CProduceWindow::ProduceWithItems()
{
    // Checked again at the click, as the button's state dates from the last Refresh and the points
    // may have changed since.
    if (!CanProduce() || !m_pSocket) return;
    std::vector<CItemID> keys;
    for (INT_PTR s = 0; s < m_slots.GetSize(); ++s)
        if (m_slots.GetAt(s).GetItemId() != 0) keys.push_back(m_slots.GetAt(s).GetKey());
    const int serial = m_pSocket->SendProduceItems(OwnId(), m_recipe.GetRecipeId(), keys.data(), int(keys.size()));
    // With -1 no request is begun and the window stays usable. After a send it is disabled, so a
    // second click cannot start another production before the answer.
    if (serial == -1) return;
    BeginRequest(serial);
    EnableWindow(0);
}

void CProduceWindow::ProduceWithoutItems()
{
    if (!CanProduceWithoutItems() || !m_pSocket) return;
    const int serial = m_pSocket->SendProduceRecipe(OwnId(), m_recipe.GetRecipeId());
    if (serial == -1) return;
    BeginRequest(serial);
    EnableWindow(0);
}

void CProduceWindow::OnProduceResult(const CRecipeItem& product, int serial, int type)
{
    // Accepts only the answer to the pending request; one with another serial is dropped before it
    // touches slots or results.
    if (!IsRequestPending() || serial != GetRequestSerial()) return;
    const DWORD own = OwnId();
    // Type 0 reports a failure without data, 1 and 2 report the product as its id followed by its
    // count, with 0 for kinds that show none. Other types report nothing, but the steps below
    // still run.
    if (type == 0) {
        GetAffairStack().PushAffairData(own, kAffairFailed, nullptr, 0);
    } else if (type == 1 || type == 2) {
        CAffairBlockWriter block(AFFAIR_BLOCK_SIZE);
        block.WriteLong(product.GetItemId());
        block.WriteLong(IsSpecialItemKind(product.GetItemId()) ? LONG(product.GetCount()) : 0);
        GetAffairStack().PushAffair(own, type == 1 ? kAffairProduct : kAffairGreatProduct, block.GetData());
    }
    if (product.GetItemId() != 0) {
        // A product with a known key adds to its entry, so 3 and then 2 more show as 5; a new one
        // goes to the front, which keeps the latest first.
        if (CRecipeItem* same = m_results.FindByKey(product.GetKey())) {
            same->SetCount(WORD(same->GetCount() + product.GetCount()));
        } else {
            CRecipeItem copy = product;
            m_results.InsertAt(0, copy);
        }
    }
    // The slots are cleared before AutoFillSlots chooses again from the held items. That call
    // comes last because its Refresh also draws the new result and sets the buttons.
    for (INT_PTR s = 0; s < m_slots.GetSize(); ++s) m_slots.GetAt(s).Clear();
    EndRequest(TRUE);
    EnableWindow(1);
    SetActiveWindow();
    AutoFillSlots();
}

void CProduceWindow::ShowTips()
{
    CDetailInfoManager& tips = GetDetailInfoManager();
    // The tip is closed on each tick and opened again only if a tagged part is still under the
    // cursor. Closing comes before the early returns, so an inactive window keeps no tip.
    tips.CloseForOwner(GetTipOwnerSlot());
    if (!IsActive() || !m_pData) return;
    const CDrawPrimitive* hit = hoverhelp::PartUnderCursor(*this);
    if (!hit) return;
    const DWORD id = hit->GetId();
    const RECT screen = hit->GetScreenRect();
    // The ids are tested as bits, and a part carrying none of them gets no tip.
    if (id & ID_MATERIAL) {
        const LONG item = LONG(hit->GetUserValue());
        switch (GetItemKindGroup(item)) {
        case 0: {
            SItemTipData data;
            data.itemId = item;
            tips.OpenDetailInfo(DETAIL_INFO_ITEM, screen, data, GetTipOwnerSlot());
            break;
        }
        case 1: {
            CShipPartsData part;
            part.SetItemId(item);
            ShowShipPartsDetailInfo(screen, part, GetTipOwnerSlot());
            break;
        }
        case 2: {
            STradeTipData data;
            data.goodsId = item;
            tips.OpenDetailInfo(DETAIL_INFO_TRADE_EXP, screen, data, GetTipOwnerSlot());
            break;
        }
        case 3: {
            SItemTipData data;
            data.itemId = item;
            tips.OpenDetailInfo(DETAIL_INFO_CONSU_EXP_ONLY, screen, data, GetTipOwnerSlot());
            break;
        }
        default: break;
        }
    } else if (id & ID_POINTS) {
        CParamDigit c(LONG(m_pData->GetValue(2)));
        CParamDigit d(LONG(m_pData->GetValue(3)));
        ShowTooltip(screen, FormatGameMessage(9553, &c, &d));
    } else if (id & ID_FIGURE_A) {
        ShowTooltip(screen, FormatGameMessage(428));
    } else if (id & ID_BOOK) {
        SRecipeTipData data;
        data.recipeId = LONG(hit->GetUserValue());
        tips.OpenDetailInfo(DETAIL_INFO_RECIPE_EXP, screen, data, GetTipOwnerSlot());
    }
}

// Hides and destroys nothing itself: it asks the owner to go back, with the same command as the
// back button. Without an owner only the sound plays.
int CProduceWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    if (m_pOwner) m_pOwner->PostCommand(WINDOW_ID, CODE_BACK, 0);
    return 1;
}

void CProduceWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_CANDIDATES:
        if (code == CSelectGridChild::CODE_CLICK)
            if (const CRecipeItem* item = m_candidates.GetEntry(DWORD(value)); item && !IsZeroKey(item->GetKey())) {
                // Copied first, since the entry lies in the grid's own array, which Refresh
                // replaces.
                const CRecipeItem chosen = *item;
                PutIntoSlot(chosen);
                Refresh();
            }
        return;
    case ID_SLOTS:
        if (code == CSelectGridChild::CODE_CLICK)
            if (const CRecipeItem* item = m_slotGrid.GetEntry(DWORD(value)); item && item->GetItemId() != 0) {
                const CRecipeItem chosen = *item;
                ClearSlot(chosen);
                Refresh();
            }
        return;
    case ID_BACK:
        if (code == 0 && m_pOwner) m_pOwner->PostCommand(WINDOW_ID, CODE_BACK, 0);
        return;
    case ID_END:
        if (code == 0 && m_pOwner) m_pOwner->PostCommand(WINDOW_ID, CODE_END, 0);
        return;
    case ID_PRODUCE:
    case ID_PRODUCE_RECIPE:
        // Code 0 starts the production. For the slot button, codes 1 and 3 switch the cost on the
        // point bar on and off; code 2 with value 1 shows a tooltip at either button.
        if (code == 0) {
            id == ID_PRODUCE ? ProduceWithItems() : ProduceWithoutItems();
        } else if (code == 1 && id == ID_PRODUCE) {
            DrawPointBar(TRUE);
        } else if (code == 3 && id == ID_PRODUCE) {
            DrawPointBar(FALSE);
        } else if (code == 2 && value == 1) {
            if (CDxWindow* button = GetDlgItem(id)) {
                RECT screen;
                button->GetWindowRect(&screen);
                ShowTooltip(screen, FormatGameMessage(471));
            }
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
