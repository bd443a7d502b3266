/*
 * Runs the trade between two players in one window: each side moves belongings into an offer,
 * presents it, compares both offers and confirms. The constructor copies the known entries,
 * OnTimer then requests the details of the pending ids in batches, and AddItems takes in the
 * answers; the first step panel appears once nothing is pending. From there the buttons only send
 * an action and disable the window, and the answer reaches SetTradeState through OnWindowAnswer,
 * which changes the stage and enables the window again. The panels read the window's lists by
 * reference and the grid keeps plain pointers to entries, so each change of the lists has to be
 * followed by a Refresh.
 */
#include "windows/social/tradewindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/drawmanagers.h"
#include "draw2d/rows.h"
#include "draw2d/stillcache.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/equiptips.h"
#include "hud/tips/itemtips.h"
#include "hud/tips/shiptips.h"
#include "hud/tips/texttips.h"
#include "hud/tips/tradetips.h"
#include "net/protocol/rysocket.h"
#include "settings/keystate.h"
#include "settings/sound/soundsystem.h"
#include "ui/screenoverlays.h"
#include "ui/titlewindow.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/shipparttips.h"

IMPLEMENT_DYNAMIC(CGridTradeHoldChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CTradeShowButton, CStillShadowButton)
IMPLEMENT_DYNAMIC(CTradeShowChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CTradeStepChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CTradeShowStepChild, CTradeStepChild)
IMPLEMENT_DYNAMIC(CTradeConfirmStepChild, CTradeStepChild)
IMPLEMENT_DYNAMIC(CTradeWindow, CCommandBaseWindow)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kGrey = 0xFF909090;
constexpr D3DCOLOR kRed = 0xFFFF8080;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr int kSoundClose = 1537;
// Compared with GetItemKind; entries of this kind are tracked in the pending ids as plain values,
// not as keys.
constexpr int kKindShipClaim = 12;
// SendOffer sends entries with this id as one byte each in a list of their own.
constexpr LONG kShipId = 1200001;
// The order counts: SendOffer uses the position as the index of the amount it sends, and
// ShowItemDetail takes the first two as food and water.
constexpr LONG kSupplies[4] = {1400100, 1400200, 1400300, 1400400};
constexpr DWORD kCellFrame = 593;
constexpr DWORD kBagIcon = 147;
constexpr DWORD kHoldIcon = 188;
// Used for display only in this window: a higher count turns red, but moving entries is not
// refused because of it.
constexpr int kBagLimit = 50;

// How far each side has come: 0 chooses an offer, 1 has presented it, 2 compares both offers, 3
// has confirmed.
struct SStages {
    int own;
    int partner;
};
// Indexed by step - 1. Step 2 is {0, 1}, where only the partner has presented; step 4 is {2, 2},
// where both compare. Stages 0 and 1 are never paired with 2 or 3, so both sides enter and leave
// the comparison together.
constexpr SStages kStepStages[7] = {{0, 0}, {0, 1}, {1, 0}, {2, 2}, {2, 3}, {3, 2}, {3, 3}};

// The bottom buttons of a state (face, command) and its title text.
struct SStateRow {
    // The first button carries the trade forward, the second one takes it back or closes.
    SCommandButtonPair buttons[2];
    DWORD title;
};
// Indexed by the own stage. Rows 1 and 3 keep the forward button of the row before, which
// BuildStateButtons then disables because that step is already done.
constexpr SStateRow kStateRows[4] = {
    {{{58, CTradeWindow::ID_PRESENT}, {76, CTradeWindow::ID_CLOSE}}, 3407},
    {{{58, CTradeWindow::ID_PRESENT}, {61, CTradeWindow::ID_WITHDRAW}}, 3408},
    {{{70, CTradeWindow::ID_CONFIRM}, {61, CTradeWindow::ID_WITHDRAW}}, 3409},
    {{{70, CTradeWindow::ID_CONFIRM}, {73, CTradeWindow::ID_WITHDRAW}}, 3410},
};

// Stages 2 and 3 share the confirm panel, 0 and 1 the panel with the belongings.
BOOL IsConfirmStep(int state) { return state >= 2; }

// Gold and the countable kinds can be split; any other entry moves whole.
BOOL IsSplittable(const CTradeBaseData& entry) { return entry.GetItemId() == 0 || entry.IsCountable(); }

// The first record as a pointer to T, or null when there is no record or it holds another type.
// The pointer stays the sender's; the callers copy what they keep.
template <class T>
const T* RecordOf(const SCommandWindowAnswer& answer)
{
    if (answer.records.empty()) return nullptr;
    // any_cast matches the exact type only, so a T* and a const T* have to be tried separately.
    if (auto* const* p = std::any_cast<T*>(&answer.records[0])) return *p;
    if (auto* const* p = std::any_cast<const T*>(&answer.records[0])) return *p;
    return nullptr;
}

// Writes two numbers padded to two places, so 7 and 50 give " 7/50". A longer text is cut to fit;
// size must be at least 1 for the terminator.
void FormatPair(WCHAR* out, std::size_t size, int a, int b)
{
    char narrow[32];
    std::snprintf(narrow, sizeof narrow, "%2d/%2d", a, b);
    std::size_t n = 0;
    for (; narrow[n] && n + 1 < size; ++n) out[n] = WCHAR(narrow[n]);
    out[n] = 0;
}

// Returns null for an entry without an icon, so a caller must check the result before it sets an
// id on it.
CDrawPrimitive* AddEntryIcon(CRyDrawLink& list, const CTradeBaseData& entry, POINT at, UINT layer, D3DCOLOR colour)
{
    SStillImageKey key;
    if (!entry.GetIcon(key)) return nullptr;
    return list.AddStill(int(key.m_nCache), DWORD(key.m_nSet), DWORD(key.m_nImage), at.x, at.y, layer, colour);
}

// The still image of set 5 placed by its bottom-right corner.
void AddStillByCorner(CRyDrawLink& list, DWORD image, int right, int bottom)
{
    const CStillCache* cache = GetStillCache(5);
    // With a size of 40 by 20 and the corner 660, 54 the image starts at 620, 34. Without the
    // cache the size counts as zero and the image starts at the corner itself.
    const SIZE size = cache ? cache->GetImageSize(0, image) : SIZE{0, 0};
    list.AddStill(5, 0, image, right - size.cx, bottom - size.cy, 2, kWhite);
}

}  // namespace

// Copies an entry as its concrete type, so that the data of the special kinds survives the move
// between lists. The result is null for a type not listed here, and MoveToOffer then refuses the
// entry; a new entry class therefore needs its own line.
std::unique_ptr<CTradeBaseData> CopyTradeEntry(const CTradeBaseData& entry)
{
    if (const auto* e = dynamic_cast<const CTradeEquipItem*>(&entry)) return std::make_unique<CTradeEquipItem>(*e);
    if (const auto* p = dynamic_cast<const CTradeShipPartsItem*>(&entry))
        return std::make_unique<CTradeShipPartsItem>(*p);
    if (const auto* s = dynamic_cast<const CTradeShipItem*>(&entry)) return std::make_unique<CTradeShipItem>(*s);
    // Tested after the special kinds, as the cast also matches classes derived from this one and
    // would cut them down to it.
    if (const auto* i = dynamic_cast<const CTradeItemData*>(&entry)) return std::make_unique<CTradeItemData>(*i);
    return nullptr;
}

// ---- The belongings grid ------------------------------------------------------------------------

CGridTradeHoldItem::CGridTradeHoldItem(CTradeBaseData* entry, DWORD index, BOOL enabled) : m_pEntry(entry)
{
    // The positions of icon, frame, amount, and the two marks, in the order of the indices that
    // BuildParts passes to GetPrimPos and GetPrim.
    static constexpr SPartDef kParts[] = {{0, 0, 6}, {2, 2, 0}, {44, 44, 3}, {2, 2, 2}, {2, 30, 2}};
    SetPrims(kParts, 5);
    // The position in the belongings; the panel finds the cell of an entry again by this number.
    m_dwUser = index;
    SetDisabled(!enabled);
}

void CGridTradeHoldItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    const CTradeBaseData& entry = *m_pEntry;
    // Grey covers two cases: the cell is disabled, for example because the offer is full, or the
    // entry itself is not available.
    const D3DCOLOR colour = IsDisabled() || entry.GetAvailable() == 0 ? kGrey : kWhite;
    POINT at;
    GetPrimPos(&at, 0);
    GetPrim(0).primitive = AddEntryIcon(*list, entry, at, 7, colour);
    GetPrimPos(&at, 1);
    GetPrim(1).primitive = list->AddSpriteAt(kCellFrame, at, 7, colour);
    if (entry.IsCountable()) {
        GetPrimPos(&at, 2);
        GetPrim(2).primitive = list->AddNumber8RightAt(DWORD(entry.GetCount()), at, 7, colour);
    }
    // Only an entry that is not available gets one of the marks below; its kind decides the image
    // and the corner.
    if (entry.GetAvailable() != 0) return;
    const int group = GetItemKindGroup(entry.GetItemId());
    if (group == 0 || group == 1 || GetItemKind(entry.GetItemId()) == kKindShipClaim) {
        // A ship part that is not intact takes the damaged mark.
        const auto* part = dynamic_cast<const CTradeShipPartsItem*>(&entry);
        GetPrimPos(&at, 3);
        GetPrim(3).primitive = list->AddSpriteAt(part && !part->GetPartsData().IsIntact() ? 208 : 207, at, 12, colour);
    } else {
        GetPrimPos(&at, 4);
        GetPrim(4).primitive = list->AddSpriteAt(206, at, 12, colour);
    }
}

// Called here because the object still is of this class, so a virtual call made on the way reaches
// its overrides; from a base class destructor it would not.
CGridTradeHoldChild::~CGridTradeHoldChild() { EndFromDestructor(); }

// Fills the grid from the belongings. The pointers in m_entries are borrowed from that list, so
// the grid must be rebuilt after entries are added, removed or sorted.
void CGridTradeHoldChild::Rebuild(const CTradeItemList& belongings, const CTradeItemList& offer)
{
    RefillItems(*this, ERefillSelection::Clear, [&] {
        m_entries.clear();
        const BOOL enabled = IsWindowEnabled();
        const BOOL full = offer.GetCount() >= CTradeWindow::MAX_OFFER;
        for (int i = 0; i < belongings.GetCount(); ++i) {
            CTradeBaseData* entry = belongings.GetAt(i);
            m_entries.push_back(entry);
            // A full offer can still grow by merging, so then only entries with a counterpart in
            // the offer stay enabled. Otherwise availability decides, and in a disabled grid no
            // cell is enabled.
            const BOOL on = enabled && (full ? offer.Find(*entry) != nullptr : entry->GetAvailable() != 0);
            AddItem(new CGridTradeHoldItem(entry, DWORD(i), on));
        }
    });
}

// The tips belong to the trade window, which is two levels up: the grid's parent is the step
// panel, and the panel's parent the window. Leaving the cells, with a null item, closes the tip.
void CGridTradeHoldChild::OnHoverItem(CSelectGridItem* item)
{
    CDxWindow* panel = GetParent();
    auto* window = dynamic_cast<CTradeWindow*>(panel ? panel->GetParent() : nullptr);
    if (!window) return;
    RECT screen;
    if (item && item->GetScreenRect(&screen))
        window->ShowItemDetail(screen, *static_cast<CGridTradeHoldItem*>(item)->GetEntry(), 0);
    else
        window->CloseItemDetail();
}

// ---- The offer panel ----------------------------------------------------------------------------

int CTradeShowButton::PressedShift() const { return IsFacePushedOrChecked(GetFaceState()) ? 2 : 0; }

// Draws the amount as a number primitive instead of text. The caption must consist of digits only,
// as Rebuild of the offer panel provides it.
void CTradeShowButton::BuildCaption()
{
    if (!m_pList || m_caption.empty()) return;
    DWORD value = 0;
    // "120" grows through 1 and 12 to 120.
    for (char16_t c : m_caption) value = value * 10 + DWORD(c - u'0');
    m_nShift = PressedShift();
    m_pCaption = m_pList->AddNumber8Right(value, 44 + m_nShift, 44 + m_nShift, 3, kWhite);
}

void CTradeShowButton::PlaceCaption()
{
    // The number keeps its corner and only follows the press.
    if (!m_pCaption) return;
    const int shift = PressedShift();
    if (shift == m_nShift) return;
    const RECT at = m_pCaption->GetRect();
    // Only the difference to the last shift is applied: pressing moves the number by 2, releasing
    // moves it back by 2.
    m_pCaption->MoveTo(at.left + shift - m_nShift, at.top + shift - m_nShift);
    m_nShift = shift;
}

CTradeShowChild::~CTradeShowChild() { EndFromDestructor(); }

// Creates the buttons anew so that the button number equals the index in the offer. That equality
// is what lets OnCommand report a slot without knowing the entry.
void CTradeShowChild::Rebuild(const CTradeItemList& offer)
{
    // The old windows have to go first, since the same button objects and ids are used again
    // below.
    for (CTradeShowButton& button : m_buttons)
        if (button.HasParentOrChild()) button.Destroy();
    for (int i = 0; i < BUTTONS; ++i) {
        // Five slots to a row, 56 pixels apart: slot 7 lies in column 2 of row 1, at 120, 64.
        const POINT at{8 + (i % 5) * 56, 8 + (i / 5) * 56};
        CTradeShowButton& button = m_buttons[i];
        const CTradeBaseData* entry = i < offer.GetCount() ? offer.GetAt(i) : nullptr;
        SStillImageKey icon;
        if (entry && entry->GetIcon(icon)) {
            const SStillKey key{int(icon.m_nCache), DWORD(icon.m_nSet), DWORD(icon.m_nImage)};
            if (!button.Create(at, 0x200000, FIRST_BUTTON + i, this, key, kWhite)) continue;
            if (entry->IsCountable()) {
                char digits[16];
                std::snprintf(digits, sizeof digits, "%u", unsigned(entry->GetCount()));
                std::u16string text;
                for (const char* c = digits; *c; ++c) text += char16_t(*c);
                button.SetCaption(text.c_str());
            }
            button.ShowWindow(SHOW_NOACTIVATE);
        } else if (button.Create(at, 0x200000, FIRST_BUTTON + i, this, SStillKey{2, 99, 900}, 0)) {
            // A slot without an entry, or with one that has no icon, still gets a button, but a
            // disabled one, so the numbering has no gaps.
            button.ShowWindow(SHOW_NOACTIVATE);
            button.EnableWindow(0);
        }
    }
}

// Passes a button's event on with the slot index as value. Codes 0 and 1 keep their number, 3
// becomes 2, and the others are dropped.
void CTradeShowChild::OnCommand(int id, int code, int /*value*/)
{
    if (id < FIRST_BUTTON || id >= FIRST_BUTTON + BUTTONS || !m_pParent) return;
    if (code == 0 || code == 1)
        m_pParent->PostCommand(ID, code, id - FIRST_BUTTON);
    else if (code == 3)
        m_pParent->PostCommand(ID, 2, id - FIRST_BUTTON);
}

// ---- The step panels ----------------------------------------------------------------------------

CTradeStepChild::~CTradeStepChild() { EndFromDestructor(); }

// Both step panels take the same place below the header, 680 by 308 pixels; OpenAmountCalc relies
// on this size when it centres the amount window.
BOOL CTradeStepChild::CreatePanel(int id, CDxWindow* parent)
{
    return CDxWindow::Create(RECT{0, 48, 680, 356}, MODE_CHILD, 0x20, id, parent);
}

CString CTradeStepChild::GetHoverText(DWORD /*user*/) const { return CString(); }

// The focus may lie on the panel or on the trade window itself; the tips work in both cases.
BOOL CTradeStepChild::IsTradeActive() const { return IsActive() || m_window.IsActive(); }

void CTradeStepChild::OnTimer(DWORD /*ms*/)
{
    if (IsTradeActive()) ShowHoverText();
}

// The user value of the row under the cursor selects the text: 0 and 1 ask the derived panel about
// a side's hold, 2 and 3 are fixed messages, and other values show nothing.
void CTradeStepChild::ShowHoverText()
{
    hoverhelp::ShowHelp(*this, HOVER_ID, [this](DWORD user) {
        switch (user) {
        case 0:
        case 1: return GetHoverText(user);
        case 2: return CString(FormatGameMessage(428));
        case 3: return CString(FormatGameMessage(431));
        default: return CString();
        }
    });
}

CTradeShowStepChild::~CTradeShowStepChild() { EndFromDestructor(); }

// Creates the grid and the offer panel empty; the Refresh at the end fills both from the window's
// lists.
void CTradeShowStepChild::OnCreate()
{
    CTradeStepChild::OnCreate();
    if (m_grid.Create(RECT{16, 36, 320, 268}, 0x10060, ID_GRID, this)) {
        m_grid.ShowWindow(SHOW_NOACTIVATE);
        m_grid.SetFocus();
    }
    if (m_offer.Create(RECT{372, 56, 660, 176}, MODE_CHILD, 0x20, ID_OFFER, this)) m_offer.ShowWindow(SHOW_NOACTIVATE);
    Refresh();
}

// The amount window goes first, which also clears the pointer to the entry it was opened for.
void CTradeShowStepChild::OnDestroy()
{
    CloseAmountCalc();
    CTradeStepChild::OnDestroy();
}

// Brings grid, offer buttons and drawing in line with the window's lists. It must run after each
// change of them, because the grid holds pointers and the offer buttons hold indices that would
// otherwise be out of date.
void CTradeShowStepChild::Refresh()
{
    const BOOL enabled = IsWindowEnabled();
    if (m_grid.HasParentOrChild()) {
        // Must come before Rebuild, which reads the grid's enabled state to decide about each
        // cell.
        m_grid.EnableWindow(enabled);
        m_grid.Rebuild(m_window.GetBelongings(), m_window.GetOffer());
    }
    if (m_offer.HasParentOrChild()) {
        m_offer.Rebuild(m_window.GetOffer());
        m_offer.EnableWindow(enabled);
    }
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // The client list is drawn from scratch each time; without this the old texts and numbers
    // would remain under the new ones.
    list->RemoveAll(TRUE);
    list->AddLabelBoxXYWH(16, 12, 304, 20, 2, 423, 16, 0, kBlack);
    list->AddLabelBoxXYWH(372, 12, 288, 20, 2, 3423, 16, 0, kBlack);
    list->AddLabelBoxXYWH(372, 216, 288, 20, 2, 3424, 16, 0, kBlack);
    list->AddVerticalLine(344, 12, 4, 282, 1, kWhite);
    list->AddHorizontalLine(372, 204, 288, 4, 1, kWhite);
    list->AddText(m_window.GetOwnName().GetString(), 372, 36, 3, kWhite, -1);
    list->AddText(m_window.GetPartnerName().GetString(), 372, 240, 3, kWhite, -1);
    // Each side has one of two images, depending on whether it is still choosing (stage 0) or has
    // presented its offer.
    const int own = m_window.GetOwnStage();
    AddStillByCorner(*list, own == 0 ? 505 : 506, 660, 54);
    AddStillByCorner(*list, m_window.GetPartnerStage() == 0 ? 505 : 506, 660, 258);
    list->AddSprite(own == 0 ? 525 : 446, 328, 96, 2, kWhite);
    list->AddSprite(own == 0 ? 524 : 444, 328, 116, 2, kWhite);
    const CString goldCaption(FormatGameMessage(3425));
    const SIconCaptionGoldRow gold{
        ClampInt64To999999999(m_window.GetOffer().GetMoney()), kNoIcon, goldCaption.GetString(), 0, 0, kWhite, kWhite};
    AddIconCaptionGoldRowRight(*list, gold, 660, 196, 3);
    // The hold after the trade and the bag count.
    const CTradeItemList& held = m_window.GetBelongings();
    // Supplies and goods together fill the hold. Offered entries have already left the belongings
    // and do not count here, nor does the partner's offer. A load of 110 with a capacity of 100
    // shows as 110/100 in red.
    const LONG load = held.SumQuantity14() + held.SumQuantity16();
    const WORD capacity = m_window.GetHoldCapacity();
    WCHAR text[32];
    FormatPair(text, 32, int(load), int(capacity));
    AddIconCaptionRow(*list, SIconCaptionRow{kHoldIcon, text, HOVER_ID, 0, LONG(capacity) < load ? kRed : kWhite, 0},
                      160, 268, 3);
    // A count of 50 is still white, 51 turns red.
    const int bag = int(held.CountSlotEntries());
    FormatPair(text, 32, bag, kBagLimit);
    AddIconCaptionRow(*list, SIconCaptionRow{kBagIcon, text, HOVER_ID, 2, bag > kBagLimit ? kRed : kWhite, 0}, 252, 268,
                      3);
}

// Splits the load shown in the hold row into its two parts, supplies and goods.
CString CTradeShowStepChild::GetHoverText(DWORD /*user*/) const
{
    const CTradeItemList& held = m_window.GetBelongings();
    const CParamDigit supplies(held.SumQuantity14());
    const CParamDigit goods(held.SumQuantity16());
    return FormatGameMessage(9553, &supplies, &goods);
}

// Moves n pieces of a belongings entry into the offer. An amount outside 1 to the entry's count
// changes nothing, which also covers a 0 from the amount window.
void CTradeShowStepChild::MoveToOffer(CTradeBaseData* entry, LONG n)
{
    CTradeItemList& belongings = m_window.GetBelongings();
    CTradeItemList& offer = m_window.GetOffer();
    if (!entry || n < 1 || n > entry->GetCount()) return;
    CTradeBaseData* offered = offer.Find(*entry);
    // A full offer takes no new entry, but more of one it already holds.
    if (!offered && offer.GetCount() >= CTradeWindow::MAX_OFFER) return;
    // Of an entry that cannot be split the whole moves.
    if (!IsSplittable(*entry)) n = entry->GetCount();
    // The copy is made before either list is changed, so a type that cannot be copied leaves both
    // as they were.
    std::unique_ptr<CTradeBaseData> part = CopyTradeEntry(*entry);
    if (!part) return;
    part->SetCount(n);
    // With 30 of 100 pieces the belongings keep 70; with all 100 the entry leaves the list, and
    // the pointer must not be used afterwards.
    if (n == entry->GetCount())
        belongings.Remove(entry);
    else
        entry->SetCount(entry->GetCount() - n);
    // An entry already on offer only grows: 20 offered and 30 moved give 50 in the same slot.
    if (offered)
        offered->SetCount(offered->GetCount() + n);
    else
        offer.Append(std::move(part));
    Refresh();
}

// Takes an offered entry back as a whole; there is no way to return a part. AddMerge joins it with
// what was left in the belongings after a split.
void CTradeShowStepChild::MoveToBelongings(CTradeBaseData* entry)
{
    CTradeItemList& offer = m_window.GetOffer();
    if (!entry || !offer.Find(*entry)) return;
    // Copied before the removal, since the entry belongs to the offer and is not to be touched
    // once it has left it.
    std::unique_ptr<CTradeBaseData> back = CopyTradeEntry(*entry);
    offer.Remove(entry);
    if (back) m_window.GetBelongings().AddMerge(back);
    Refresh();
}

// Decides between moving at once and asking for an amount. An entry with a count of 0 also goes to
// MoveToOffer, which rejects it.
void CTradeShowStepChild::ChooseEntry(CTradeBaseData* entry)
{
    if (!entry) return;
    // One at once, an entry that cannot be split whole, all with Ctrl held;
    // else the amount is asked.
    if (entry->GetCount() <= 1 || !IsSplittable(*entry) || IsControlKeyHeld())
        MoveToOffer(entry, entry->GetCount());
    else
        OpenAmountCalc(entry);
}

// Opens the amount window at the entry's cell, or in the middle of the panel when the entry has no
// cell.
void CTradeShowStepChild::OpenAmountCalc(CTradeBaseData* entry)
{
    // Has to come before the entry is remembered below, because closing also clears m_pCalcEntry.
    CloseAmountCalc();
    RECT cell{0, 0, 0, 0};
    POINT at;
    BOOL found = FALSE;
    for (int i = 0; i < m_grid.GetCount(); ++i)
        if (m_grid.GetEntry(DWORD(i)) == entry) {
            m_grid.GetItemRectByData(&cell, DWORD(i));
            found = TRUE;
        }
    if (found) {
        // Starts at the lower left corner of the cell, overlapping it by 2 pixels. The point goes
        // through screen coordinates because the cell is measured in the grid, but the amount
        // window is a child of the panel.
        POINT corner{cell.left, cell.bottom - 2};
        m_grid.ClientToScreen(&corner);
        ScreenToClient(&corner);
        at = corner;
    } else {
        // For a window of 160 by 180 pixels in the panel of 680 by 308 this gives 260, 64.
        at = POINT{(680 - 160) / 2, (308 - 180) / 2};
    }
    // A negative count would become a huge number as a DWORD, so it is raised to 0 first.
    const SCalcParam param(0, DWORD(std::max<LONG>(0, entry->GetCount())), 1, 0);
    m_pCalcEntry = entry;
    if (m_calc.Create(at, 0x1D8, ID_CALC, param, this)) m_calc.ShowWindow(SHOW_ACTIVATE);
}

void CTradeShowStepChild::CloseAmountCalc()
{
    if (m_calc.HasParentOrChild()) m_calc.Destroy();
    m_pCalcEntry = nullptr;
}

// Handles the grid, the amount window and the offer buttons; for the grid and the offer the value
// is the index of the entry.
void CTradeShowStepChild::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_GRID:
        if (code == CSelectGridChild::CODE_CLICK) ChooseEntry(m_grid.GetEntry(DWORD(value)));
        return;
    case ID_CALC: {
        if (code != CRyCalcWin::CODE_OK && code != CRyCalcWin::CODE_CANCEL) return;
        // Entry and amount are read before CloseAmountCalc, which clears the one and destroys the
        // window that holds the other.
        CTradeBaseData* entry = m_pCalcEntry;
        const LONG amount = LONG(m_calc.GetValue());
        CloseAmountCalc();
        SetActiveWindow();
        if (code == CRyCalcWin::CODE_OK && entry && m_window.GetBelongings().Find(*entry) == entry)
            MoveToOffer(entry, amount);
        return;
    }
    case ID_OFFER: {
        const BOOL held = value >= 0 && value < m_window.GetOffer().GetCount();
        // A click takes the entry back, which shortens the offer and creates its buttons anew; the
        // index has to be checked again before the tip is shown.
        if (code == 0 && held) MoveToBelongings(m_window.GetOffer().GetAt(value));
        // The tip of the entry under the button (after a click, the one
        // that took its place).
        RECT screen;
        // Looked up only after the move, since the rebuild has replaced the button windows. With
        // three entries, a click on index 2 leaves two, so no entry follows and the tip closes.
        CDxWindow* button = m_offer.GetDlgItem(CTradeShowChild::FIRST_BUTTON + value);
        const BOOL shown = value >= 0 && value < m_window.GetOffer().GetCount() && button;
        if ((code == 0 || code == 1) && shown) {
            button->GetWindowRect(&screen);
            m_window.ShowItemDetail(screen, *m_window.GetOffer().GetAt(value), 1);
        } else if (code != 0 || !shown) {
            m_window.CloseItemDetail();
        }
        return;
    }
    default: CTradeStepChild::OnCommand(id, code, value);
    }
}

CTradeConfirmStepChild::~CTradeConfirmStepChild() { EndFromDestructor(); }

void CTradeConfirmStepChild::OnCreate()
{
    CTradeStepChild::OnCreate();
    Refresh();
}

// The icons here are primitives and not buttons, so the entry under the cursor is found by a hit
// test on each tick.
void CTradeConfirmStepChild::OnTimer(DWORD /*ms*/)
{
    if (!IsTradeActive()) return;
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    POINT client = GetCursorManager().GetPosition();
    ScreenToClient(&client);
    CDrawPrimitive* hit = list->HitTest(client);
    const DWORD id = hit ? hit->GetId() : 0;
    // DrawOffers packs the slot into the low byte and the side into bit 0x100: OFFER_ID | 0x100 |
    // 3 is the partner's fourth entry. This needs OFFER_ID to leave the low nine bits clear.
    // Without a hit the id is 0 and the tip closes.
    if ((id & ~DWORD(0xFF)) != OFFER_ID && (id & ~DWORD(0xFF)) != (OFFER_ID | 0x100)) {
        m_window.CloseItemDetail();
    } else {
        const CTradeItemList& offer = (id & 0x100) != 0 ? m_window.GetPartnerOffer() : m_window.GetOffer();
        const int index = int(id & 0xFF);
        // The drawing may be older than the list, so the slot is checked against the present
        // count.
        if (index < offer.GetCount()) m_window.ShowItemDetail(hit->GetScreenRect(), *offer.GetAt(index), 1);
    }
    ShowHoverText();
}

// The user value is the side that DrawOutcome gave the hold row: 0 the own one, otherwise the
// partner.
CString CTradeConfirmStepChild::GetHoverText(DWORD user) const
{
    const CTradeWarning& side = user == 0 ? m_own : m_partner;
    const CParamDigit supplies(LONG(side.GetValueA()));
    const CParamDigit goods(LONG(side.GetValueB()));
    return FormatGameMessage(9553, &supplies, &goods);
}

// Takes both sides' warnings at once, as DrawOffers needs the partner's to colour the own amounts
// and the own ones for the partner's.
void CTradeConfirmStepChild::SetOutcomes(const CTradeWarning& own, const CTradeWarning& partner)
{
    m_own = own;
    m_partner = partner;
    Refresh();
}

// Draws the whole comparison anew from the window's lists, stages and the stored warnings; nothing
// here can be edited, so there are no child windows to update.
void CTradeConfirmStepChild::Refresh()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveAll(TRUE);
    list->AddLabelBoxXYWH(16, 12, 288, 20, 2, 3423, 16, 0, kBlack);
    list->AddLabelBoxXYWH(372, 12, 288, 20, 2, 3424, 16, 0, kBlack);
    list->AddVerticalLine(344, 12, 4, 282, 1, kWhite);
    list->AddSprite(445, 330, 100, 2, kWhite);
    list->AddText(m_window.GetOwnName().GetString(), 16, 36, 3, kWhite, -1);
    list->AddText(m_window.GetPartnerName().GetString(), 372, 36, 3, kWhite, -1);
    list->AddWindowBrush(0, 16, 56, 288, 120, 1, kWhite);
    list->AddWindowBrush(0, 372, 56, 288, 120, 1, kWhite);
    const CString caption(FormatGameMessage(3425));
    const CTradeItemList* offers[2] = {&m_window.GetOffer(), &m_window.GetPartnerOffer()};
    for (int side = 0; side < 2; ++side) {
        const SIconCaptionGoldRow gold{
            ClampInt64To999999999(offers[side]->GetMoney()), kNoIcon, caption.GetString(), 0, 0, kWhite, kWhite};
        AddIconCaptionGoldRowRight(*list, gold, side == 0 ? 304 : 660, 196, 3);
    }
    // The image changes once a side has reached stage 3 and so confirmed.
    AddStillByCorner(*list, m_window.GetOwnStage() == 3 ? 508 : 507, 304, 54);
    AddStillByCorner(*list, m_window.GetPartnerStage() == 3 ? 508 : 507, 660, 54);
    // DrawOffers adds to the list without clearing it, so it belongs after the RemoveAll above.
    DrawOffers();
}

void CTradeConfirmStepChild::DrawOffers()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const CTradeItemList* offers[2] = {&m_window.GetOffer(), &m_window.GetPartnerOffer()};
    // The own amounts are red where the partner cannot take their id, and
    // the other way round.
    const CTradeWarning* refusers[2] = {&m_partner, &m_own};
    for (int side = 0; side < 2; ++side) {
        const int left = side == 0 ? 24 : 380;
        for (int i = 0; i < CTradeWindow::MAX_OFFER; ++i) {
            // The same five-column layout as on the offer panel: slot 6 on the partner's side lies
            // at 436, 120.
            const POINT at{left + (i % 5) * 56, 64 + (i / 5) * 56};
            const CTradeBaseData* entry = i < offers[side]->GetCount() ? offers[side]->GetAt(i) : nullptr;
            if (!entry) {
                list->AddStill(2, 99, 900, at.x, at.y, 6, kWhite);
                continue;
            }
            // Icon and amount get the same id, so that the tip also opens with the cursor on the
            // number.
            const DWORD id = OFFER_ID | (side == 0 ? 0 : 0x100) | DWORD(i);
            if (CDrawPrimitive* icon = AddEntryIcon(*list, *entry, at, 6, kWhite)) icon->SetId(id);
            if (!entry->IsCountable()) continue;
            const D3DCOLOR colour = refusers[side]->HasId(UINT(entry->GetItemId())) ? kRed : kWhite;
            if (CDrawPrimitive* amount =
                    list->AddNumber8Right(DWORD(entry->GetCount()), at.x + 44, at.y + 44, 7, colour))
                amount->SetId(id);
        }
    }
    // One side's warning is enough to get here, but DrawOutcome draws nothing for a side without
    // flags.
    if (m_own.GetFlags() != 0 || m_partner.GetFlags() != 0) {
        DrawOutcome(POINT{16, 212}, m_own, 0);
        DrawOutcome(POINT{372, 212}, m_partner, 1);
    }
}

// Lists why a side cannot take the trade as it stands. Exceeded limits stand side by side in one
// row; one of the other reasons appears only when no limit row is drawn.
void CTradeConfirmStepChild::DrawOutcome(POINT at, const CTradeWarning& outcome, DWORD side)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    const int f = outcome.GetFlags();
    if (!list || f == 0) return;
    if (CDrawPrimitive* title = list->AddMessageText(422, at.x, at.y, 3, kWhite, -1)) title->SetId(OUTCOME_ID);
    POINT cursor{at.x + 8, at.y + 20};
    constexpr DWORD kHoverRow = DWORD(OUTCOME_ID) | DWORD(HOVER_ID);
    WCHAR text[32];
    if ((f & CTradeWarning::FLAG_VALUES) != 0) {
        // Supplies and goods are added up against the hold's capacity: 30 and 80 with room for 100
        // show as 110/100.
        FormatPair(text, 32, int(outcome.GetValueA()) + int(outcome.GetValueB()), int(outcome.GetValueC()));
        const D3DCOLOR colour = (f & CTradeWarning::FLAG_VALUES) != 0 ? kRed : kWhite;
        AddIconCaptionRow(*list, SIconCaptionRow{kHoldIcon, text, kHoverRow, side, colour, 0}, cursor.x, cursor.y, 3);
        // Makes room for the next limit, which moves to the left when this one is absent.
        cursor.x += 100;
    }
    if ((f & CTradeWarning::FLAG_BYTE_D) != 0) {
        FormatPair(text, 32, int(outcome.GetByteD()), kBagLimit);
        AddIconCaptionRow(*list, SIconCaptionRow{kBagIcon, text, kHoverRow, 2, kRed, 0}, cursor.x, cursor.y, 3);
        cursor.x += 76;
    }
    if ((f & CTradeWarning::FLAG_BYTE_F) != 0) {
        FormatPair(text, 32, int(outcome.GetByteF()), 3);
        AddIconCaptionRow(*list, SIconCaptionRow{151, text, kHoverRow, 3, kRed, 0}, cursor.x, cursor.y, 3);
    }
    // From here on at most one line is drawn, and only if none of the three limits applies.
    if ((f & (CTradeWarning::FLAG_VALUES | CTradeWarning::FLAG_BYTE_D | CTradeWarning::FLAG_BYTE_F)) != 0) return;
    CDrawPrimitive* line = nullptr;
    // The first match wins, so refused ids come before the value of byte E.
    if ((f & CTradeWarning::FLAG_IDS) != 0) {
        line = list->AddMessageText(3427, at.x + 8, cursor.y, 3, kRed, -1);
    } else if ((f & CTradeWarning::FLAG_BYTE_E) != 0) {
        FormatPair(text, 32, int(outcome.GetByteE()), 15);
        const CString caption(FormatGameMessage(412));
        line = AddCaptionValueRow(*list, SCaptionValueRow{caption.GetString(), text, OUTCOME_ID, 4, kRed, kRed},
                                  at.x + 8, cursor.y, 3);
    } else if (f == CTradeWarning::FLAG_MONEY) {
        // Compared for equality and not as a bit: this line appears only when money is the single
        // flag.
        line = list->AddMessageText(3426, at.x + 8, cursor.y, 3, kWhite, -1);
    }
    if (line) line->SetId(OUTCOME_ID);
}

// ---- The window ---------------------------------------------------------------------------------

CTradeWindow::CTradeWindow(const SCommandWindowInit& init, Announce announce, const CGameCore* core, CRySocket* socket)
    : m_announce(std::move(announce)), m_pCore(core), m_pSocket(socket)
{
    // A first value for the partner's id; the one in the window data replaces it below unless that
    // is 0.
    if (init.values.size() > 1) m_dwPartner = DWORD(init.values[1]);
    std::shared_ptr<STradeWindowData> data;
    // The pointer form of any_cast gives null for a record of another type, and the window then
    // starts without belongings and pending ids.
    if (const auto* shared = std::any_cast<std::shared_ptr<STradeWindowData>>(&init.record)) data = *shared;
    if (!data) return;
    if (data->dwPartner) m_dwPartner = data->dwPartner;
    // Despite the field's name the value serves as the maximum durability that
    // ApplyPartsDurability gives to the ship parts.
    m_dwPartsDurability = data->dwShipId;
    m_wHoldCapacity = data->wHoldCapacity;
    m_wSailors = data->wSailors;
    // The ids whose details are still to be requested; OnTimer works them off and loads the panel
    // when none is left.
    m_pending = data->offer;
    // The window works on copies, so moving and splitting entries leaves the data passed in
    // untouched.
    for (int i = 0; i < data->items.GetCount(); ++i) m_belongings.Append(CopyTradeEntry(*data->items.GetAt(i)));
}

CTradeWindow::~CTradeWindow() { EndFromDestructor(); }

// Translates a step from 1 to 7 into both stages: step 5 gives 2 for the own side and 3 for the
// partner. For another number it returns FALSE and leaves the two outputs alone.
BOOL CTradeWindow::GetStepStages(int step, int& ownStage, int& partnerStage)
{
    if (step < 1 || step > 7) return FALSE;
    ownStage = kStepStages[step - 1].own;
    partnerStage = kStepStages[step - 1].partner;
    return TRUE;
}

// The message for a partner who went back, or 0 for none. From 3 to 2 with the own stage at 2
// gives 3422, from 2 to 0 with the own stage at 1 gives 3421. If the own side is now behind the
// partner there is no message.
int CTradeWindow::GetStepBackMessage(int ownNow, int partnerBefore, int partnerNow)
{
    if (partnerNow >= partnerBefore || ownNow < partnerNow) return 0;
    if (partnerNow <= 1) return 3421;
    if (partnerNow == 2) return 3422;
    return 0;
}

BOOL CTradeWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, 0x10, WINDOW_ID, parent);
}

void CTradeWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    BuildStateButtons();
    // Nothing can be presented until the details are loaded; OnTimer enables the button then.
    if (CDxWindow* present = GetDlgItem(ID_PRESENT)) present->EnableWindow(0);
    ShowNetWait(16, 16);
}

// Takes down the step panel, tip and title, then sends the leave if it is still due. LeaveTrade
// and the EndTrade answer clear m_bLeave beforehand, so in those cases none goes out here.
void CTradeWindow::OnDestroy()
{
    CCommandBaseWindow::OnDestroy();
    if (m_pStep) {
        if (m_pStep->HasParentOrChild()) m_pStep->Destroy();
        m_pStep.reset();
    }
    GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
    HideTitleWindow();
    if (m_bLeave) {
        // Cleared before sending, so a second pass through here cannot send the leave again.
        m_bLeave = FALSE;
        SendAction(2);
    }
}

CString CTradeWindow::GetOwnName() const
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    return own ? own->GetName() : CString();
}

// Empty when the core does not know the partner's character, for example once it is out of reach.
CString CTradeWindow::GetPartnerName() const
{
    const CCoreCharacter* partner = m_pCore ? m_pCore->FindCharacter(int(m_dwPartner)) : nullptr;
    return partner ? partner->GetName() : CString();
}

// Opens the tip that fits the entry: id 0 is gold, then the entry's class decides, as equipment,
// ship parts and ships carry data of their own, and for plain items the kind. A kind without a
// case opens nothing.
void CTradeWindow::ShowItemDetail(const RECT& screen, const CTradeBaseData& entry, int flag)
{
    CDetailInfoManager& tips = GetDetailInfoManager();
    const DWORD* owner = GetTipOwnerSlot();
    const LONG id = entry.GetItemId();
    if (id == 0) {
        SGoldTipData gold;
        gold.amount = entry.GetCount();
        gold.flag = flag ? 1 : 0;
        tips.OpenDetailInfo(DETAIL_INFO_GOLD, screen, gold, owner);
        return;
    }
    const int kind = GetItemKind(id);
    if (const auto* equip = dynamic_cast<const CTradeEquipItem*>(&entry)) {
        tips.OpenDetailInfo(DETAIL_INFO_EQUIP, screen, SEquipTipData(equip->GetEquipData()), owner);
        return;
    }
    if (const auto* part = dynamic_cast<const CTradeShipPartsItem*>(&entry)) {
        ShowShipPartsDetailInfo(screen, part->GetPartsData(), owner);
        return;
    }
    if (const auto* ship = dynamic_cast<const CTradeShipItem*>(&entry)) {
        SShipClaimTipData claim;
        claim.shipName = ship->m_strShipName;
        claim.shipKindId = ship->m_byThird;
        std::copy(std::begin(ship->m_wValues), std::end(ship->m_wValues), claim.values);
        // These follow the numbers from m_wValues, starting at index 5 of the same array.
        std::copy(std::begin(ship->m_wMore), std::end(ship->m_wMore), claim.values + 5);
        tips.OpenDetailInfo(DETAIL_INFO_SHIP_CLAIM, screen, claim, owner);
        return;
    }
    const auto* item = dynamic_cast<const CTradeItemData*>(&entry);
    const WORD extra = item ? item->GetValue() : 0;
    switch (kind) {
    case 14: {
        SSupplyItemTipData supply;
        // Ten times the amount divided by the crew, in whole numbers: 200 pieces for 40 sailors
        // give 50. Without sailors the divisor is 1, which avoids a division by zero.
        supply.itemId = id;
        // Food and water: the days they last the crew.
        if (id == kSupplies[0] || id == kSupplies[1])
            supply.extra = entry.GetCount() * 10 / (m_wSailors ? LONG(m_wSailors) : 1);
        tips.OpenDetailInfo(DETAIL_INFO_SUPPLY_ITEM, screen, supply, owner);
        return;
    }
    case 16: {
        STradeTipData goods;
        goods.goodsId = id;
        tips.OpenDetailInfo(DETAIL_INFO_TRADE_EXP, screen, goods, owner);
        return;
    }
    case 17: {
        SItemTipData plain;
        plain.itemId = id;
        tips.OpenDetailInfo(DETAIL_INFO_RECOMMEND, screen, plain, owner);
        return;
    }
    case 15:
    case 18:
    case 19:
    case 20:
    case 21: {
        // Indexed by kind - 15, so kind 19 picks the treasure map. The zeros stand for 16 and 17,
        // which have cases of their own above and never get here.
        static constexpr E_DETAIL_INFO kTips[] = {DETAIL_INFO_CONSU_EXP,
                                                  0,
                                                  0,
                                                  DETAIL_INFO_RECIPE_NOTE_EXP,
                                                  DETAIL_INFO_TREASURE_MAP_EXP,
                                                  DETAIL_INFO_TREASURE_BOX_EXP,
                                                  DETAIL_INFO_LOTTERY_EXP};
        SItemSkillTipData data;
        data.itemId = id;
        data.skillId = extra;
        tips.OpenDetailInfo(kTips[kind - 15], screen, data, owner);
        return;
    }
    default: return;
    }
}

void CTradeWindow::CloseItemDetail() { GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot()); }

// Near means that the core still has the partner's character; without a core the answer is FALSE,
// so callers test for that case themselves.
BOOL CTradeWindow::IsPartnerNear() const { return m_pCore && m_pCore->FindCharacter(int(m_dwPartner)) != nullptr; }

// The window sends 2 to leave, 7 to withdraw or go back, and 8 to confirm. Without a socket
// nothing happens.
void CTradeWindow::SendAction(int subtype)
{
    if (m_pSocket) m_pSocket->SendTradeAction(subtype);
}

// Ends the trade when the partner has gone. Clearing m_bLeave first keeps OnDestroy from sending a
// second leave.
void CTradeWindow::LeaveTrade()
{
    // The leave goes out through the controller, which waits for its answer
    // and ends the command: this window is gone after.
    m_bLeave = FALSE;
    CommandSubmissions().AnswerTrade(FALSE);
}

// Replaces the bottom buttons by those of the own stage. The new ones start afresh, so a button
// that must stay disabled has to be disabled again after this call.
void CTradeWindow::BuildStateButtons()
{
    for (int id = ID_PRESENT; id <= 12005; ++id)
        if (CDxWindow* button = GetDlgItem(id)) button->Destroy();
    const SStateRow& row = kStateRows[std::clamp(m_nState, 0, 3)];
    CreateCommandButtons(row.buttons, 2);
    // In stages 1 and 3 the own step is already done; only the way back stays open until the
    // partner acts.
    if (m_nState == 1)
        if (CDxWindow* present = GetDlgItem(ID_PRESENT)) present->EnableWindow(0);
    if (m_nState == 3)
        if (CDxWindow* confirm = GetDlgItem(ID_CONFIRM)) confirm->EnableWindow(0);
}

// A stage outside 0 to 3 falls back to the title of stage 0.
void CTradeWindow::ShowStateTitle()
{
    const DWORD title = m_nState >= 0 && m_nState <= 3 ? kStateRows[m_nState].title : 3407;
    ShowTitleWindow(TITLE_IMAGE, int(title), TRUE);
}

// Replaces the step panel by the one for the present stage. The new panel is stored only if its
// window could be created.
void CTradeWindow::CreateStepChild()
{
    if (m_pStep && m_pStep->HasParentOrChild()) m_pStep->Destroy();
    if (IsConfirmStep(m_nState)) {
        auto panel = std::make_unique<CTradeConfirmStepChild>(*this);
        if (panel->CreatePanel(CTradeConfirmStepChild::WINDOW_ID, this)) m_pStep = std::move(panel);
    } else {
        auto panel = std::make_unique<CTradeShowStepChild>(*this);
        if (panel->CreatePanel(CTradeShowStepChild::WINDOW_ID, this)) m_pStep = std::move(panel);
    }
    // After a failed creation m_pStep may still hold the old, destroyed panel, so a test for null
    // alone is not enough.
    if (!m_pStep || !m_pStep->HasParentOrChild()) return;
    m_pStep->ShowWindow(SHOW_NOACTIVATE);
    m_pStep->SetFocus();
}

// Draws the two step captions with an arrow sprite between them; which pair of images is used
// shows the step that is current.
void CTradeWindow::DrawHeader()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveAll(TRUE);
    list->AddHorizontalLine(16, 48, 644, 4, 1, kWhite);
    const BOOL confirm = IsConfirmStep(m_nState);
    const DWORD first = confirm ? 510 : 509;
    const CStillCache* cache = GetStillCache(5);
    // The second caption follows the width of the first: with 100 pixels it starts at 172 and the
    // sprite between them at 128.
    const LONG w = cache ? cache->GetImageSize(0, first).cx : 0;
    list->AddStill(5, 0, first, 16, 16, 2, kWhite);
    list->AddStill(5, 0, confirm ? 511 : 512, int(w) + 72, 16, 2, kWhite);
    list->AddSprite(447, int(w) + 28, 20, 2, kWhite);
}

// The panel draws itself, while the header belongs to the window's own client list; a change of
// stage affects both.
void CTradeWindow::Redraw()
{
    if (m_pStep && m_pStep->HasParentOrChild()) m_pStep->Refresh();
    DrawHeader();
}

// Requests one batch of at most MAX_IDS ids, filled from the first keys, then the second keys,
// then the plain values. If the limit were 10 and the lists held 6, 7 and 3, it would take 6, 4
// and 0, leaving 3 and 3 for the next batch.
void CTradeWindow::RequestNextDetails()
{
    std::vector<CItemID> taken[2];
    std::vector<UINT> ids;
    int room = MAX_IDS;
    std::vector<CItemID>* lists[2] = {&m_pending.m_keys, &m_pending.m_secondKeys};
    for (int l = 0; l < 2; ++l) {
        const int n = std::min<int>(room, int(lists[l]->size()));
        taken[l].assign(lists[l]->begin(), lists[l]->begin() + n);
        room -= n;
    }
    const int n = std::min<int>(room, int(m_pending.m_values.size()));
    ids.assign(m_pending.m_values.begin(), m_pending.m_values.begin() + n);
    std::vector<DWORD> keys[2];
    for (int l = 0; l < 2; ++l)
        for (const CItemID& key : taken[l]) {
            // Each key is flattened to three DWORDs, while the count passed below is that of the
            // keys: two keys fill six DWORDs and are sent with the count 2.
            keys[l].push_back(key.m_dwKey[0]);
            keys[l].push_back(key.m_dwKey[1]);
            keys[l].push_back(key.m_dwKey[2]);
        }
    std::vector<DWORD> values(ids.begin(), ids.end());
    const int serial = CommandSends().SendTradeItems(keys[0].data(), int(taken[0].size()), keys[1].data(),
                                                     int(taken[1].size()), values.data(), int(values.size()));
    if (serial == 0 || serial == -1) {
        // Nothing went out: the ids stay pending and the error ends the
        // trade when it is dismissed.
        HideNetWait();
        // The shown error also stops OnTimer from trying the same request again on each tick.
        ShowError(FormatGameMessage(1139));
        return;
    }
    // Only what was really sent leaves the pending lists, and it is the front part that was copied
    // above.
    for (int l = 0; l < 2; ++l) lists[l]->erase(lists[l]->begin(), lists[l]->begin() + LONG(taken[l].size()));
    m_pending.m_values.erase(m_pending.m_values.begin(), m_pending.m_values.begin() + LONG(ids.size()));
    // Holds OnTimer back until AddItems has received the answer, so only one request is under way
    // at a time.
    m_bAwaiting = TRUE;
}

// Watches the partner's presence and drives the loading: each tick sends the next batch, waits, or
// finishes the setup once. Without a core the presence cannot be checked and the trade goes on.
void CTradeWindow::OnTimer(DWORD /*ms*/)
{
    if (m_pCore && !IsPartnerNear()) {
        LeaveTrade();
        return;
    }
    if (m_bAwaiting || m_bLoaded || IsErrorShown()) return;
    if (!m_pending.IsEmpty()) {
        RequestNextDetails();
        return;
    }
    m_bLoaded = TRUE;
    HideNetWait();
    // The stage may already have moved on while the details were loading, so the button is enabled
    // in stage 0 only.
    if (CDxWindow* present = GetDlgItem(ID_PRESENT)) present->EnableWindow(m_nState == 0 ? 1 : 0);
    ApplyPartsDurability();
    // Durability and order are settled before the panel is created, because its grid takes over
    // the entries in their present order.
    m_belongings.Sort();
    CreateStepChild();
    ShowStateTitle();
    Redraw();
}

void CTradeWindow::ApplyPartsDurability()
{
    for (int i = 0; i < m_belongings.GetCount(); ++i)
        if (auto* part = dynamic_cast<CTradeShipPartsItem*>(m_belongings.GetAt(i)))
            part->GetPartsData().SetMaxDurability(LONG(m_dwPartsDurability));
}

// Takes in entries that were delivered, as the answer to a request or pushed without one, and lets
// the loading go on.
void CTradeWindow::AddItems(const CTradeItemList& list, BOOL push)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        const CTradeBaseData& entry = *list.GetAt(i);
        // Pushed entries may still stand in the pending lists; their ids are removed there so that
        // they are not requested and added a second time. The kind decides which of the three
        // lists holds the id.
        if (push) {
            const LONG id = entry.GetItemId();
            const int group = GetItemKindGroup(id);
            if (GetItemKind(id) == kKindShipClaim)
                m_pending.RemoveValue(UINT(id));
            else if (group == 2)
                m_pending.RemoveSecondKey(entry.GetItemKey());
            else if (group == 0 || group == 1 || group == 3)
                m_pending.RemoveKey(entry.GetItemKey());
        }
        m_belongings.Append(CopyTradeEntry(entry));
    }
    // The answer has arrived, so OnTimer may send the next batch or finish.
    m_bAwaiting = FALSE;
    // Entries that come after loading go straight into the sorted list, and Redraw rebuilds the
    // grid, whose order is no longer valid.
    if (m_bLoaded) {
        m_belongings.Sort();
        Redraw();
    }
}

// Takes the step number from 1 to 7, stores both stages and adapts buttons, title and panel. It
// also works before the window exists; then only the stages and the message are handled.
void CTradeWindow::SetTradeState(int index)
{
    const BOOL live = HasParentOrChild();
    if (live) {
        // The buttons disable the window when they send. Enabling it comes before the step is
        // checked, so that a number out of range does not leave it locked.
        EnableWindow(1);
        SetActiveWindow();
    }
    int own = 0;
    int partner = 0;
    if (!GetStepStages(index, own, partner)) return;
    const int oldOwn = m_nState;
    const int oldPartner = m_nPartnerState;
    m_nState = own;
    m_nPartnerState = partner;
    if (own != oldOwn && live) {
        BuildStateButtons();
        // While the details are still loading there is neither title nor panel; OnTimer creates
        // them later for the stage reached by then.
        if (m_bLoaded) ShowStateTitle();
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        // The panel changes only between stages 1 and 2: going from 0 to 1 keeps the choice on
        // screen, going from 1 to 2 brings the comparison.
        if (m_bLoaded && IsConfirmStep(own) != IsConfirmStep(oldOwn)) CreateStepChild();
        // The panel is enabled only in stages 0 and 2, where the own side still has to act; after
        // presenting, the offer cannot be changed.
        if (m_pStep && m_pStep->HasParentOrChild()) m_pStep->EnableWindow(own == 0 || own == 2 ? 1 : 0);
    }
    // Only a partner who went back is announced, and only while near; without a core that
    // condition is dropped. Going from step 5 to step 4 lowers the partner from 3 to 2 and gives
    // message 3422.
    if (partner < oldPartner && own >= partner && (IsPartnerNear() || !m_pCore)) {
        const int message = GetStepBackMessage(own, oldPartner, partner);
        if (message && m_announce) m_announce(message, m_dwPartner);
    }
    // Comes last, because the panel's Refresh reads the new stages and whether the panel is
    // enabled.
    if (live) Redraw();
}

// Receives the partner's offer and the warnings for both sides, and moves the trade to the
// comparison.
void CTradeWindow::SetPartnerOffer(const CTradeItemList& list, const CTradeWarning& own, const CTradeWarning& partner)
{
    m_partnerOffer.DeleteAll();
    for (int i = 0; i < list.GetCount(); ++i) m_partnerOffer.Append(CopyTradeEntry(*list.GetAt(i)));
    // The list must be filled before this call, which draws it, and the outcomes set after it,
    // since the confirm panel may be created only here.
    SetTradeState(4);
    if (auto* confirm = dynamic_cast<CTradeConfirmStepChild*>(m_pStep.get())) confirm->SetOutcomes(own, partner);
    // A warning on either side blocks the confirmation. This has to follow SetTradeState, which
    // may have built a new, enabled button.
    if (own.GetFlags() != 0 || partner.GetFlags() != 0)
        if (CDxWindow* button = GetDlgItem(ID_CONFIRM)) button->EnableWindow(0);
}

// Sorts the offer into the parts of the message: gold, the four supply amounts, the ships, and the
// remaining entries by key. Returns the socket's result, or -1 without a socket.
int CTradeWindow::SendOffer()
{
    LONGLONG gold = 0;
    WORD supplies[4] = {0, 0, 0, 0};
    std::vector<BYTE> ships;
    std::vector<STradeOfferEntry> items(MAX_OFFER);
    for (int p = 0; p < m_offer.GetCount(); ++p) {
        const CTradeBaseData& entry = *m_offer.GetAt(p);
        const LONG id = entry.GetItemId();
        if (id == 0) {
            gold = LONGLONG(ClampUInt64To999999999(ULONGLONG(LONGLONG(entry.GetCount()))));
            continue;
        }
        const LONG* supply = std::find(std::begin(kSupplies), std::end(kSupplies), id);
        if (supply != std::end(kSupplies)) {
            supplies[supply - kSupplies] = WORD(entry.GetCount());
            continue;
        }
        if (id == kShipId) {
            ships.push_back(BYTE(entry.GetValueA()));
            continue;
        }
        // An entry keeps its slot of the offer: with gold in slot 0 and an item in slot 1 the item
        // is written to items[1], and items[0] stays as it was created.
        if (p < MAX_OFFER) {
            const CItemID key = entry.GetItemKey();
            std::copy(std::begin(key.m_dwKey), std::end(key.m_dwKey), items[std::size_t(p)].m_dwValue);
            items[std::size_t(p)].m_wValue = WORD(entry.GetCount());
        }
    }
    // Cut to the length of the offer, so that slots behind its last entry are not sent.
    items.resize(std::size_t(std::min(m_offer.GetCount(), int(MAX_OFFER))));
    if (!m_pSocket) return -1;
    return m_pSocket->SendTradeOffer(DWORD(gold), supplies, ships.data(), int(ships.size()), items.data(),
                                     int(items.size()));
}

// Closes the window only in stage 0. Later it acts like the withdraw button: it sends 7 and waits,
// disabled, for the step that answers it.
int CTradeWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    if (m_nState == 0) {
        // The window goes with the command and sends the leave then.
        CommandRun().CancelCommand();
        return 1;
    }
    SendAction(7);
    EnableWindow(0);
    return 1;
}

// The error box goes to the base class, and the buttons react to code 0 only. After sending, the
// window stays disabled until SetTradeState runs, so an action cannot be sent twice.
void CTradeWindow::OnCommand(int id, int code, int value)
{
    if (id == ID_ERROR_BOX) {
        CCommandBaseWindow::OnCommand(id, code, value);
        return;
    }
    if (code != 0) return;
    switch (id) {
    case ID_PRESENT:
        SendOffer();
        EnableWindow(0);
        return;
    case ID_WITHDRAW:
        SendAction(7);
        EnableWindow(0);
        return;
    case ID_CONFIRM:
        SendAction(8);
        EnableWindow(0);
        return;
    case ID_CLOSE:
    case ID_CLOSE_TOO: Close(0); return;
    default: return;
    }
}

// Distributes the answers by the name of the operation; a missing name counts as empty and matches
// none. Answers without the expected value or record change nothing, and the result is TRUE in
// each case.
BOOL CTradeWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    const char* operation = answer.operation ? answer.operation : "";
    if (std::strcmp(operation, "DeliverTradeStep") == 0) {
        if (!answer.values.empty()) SetTradeState(int(answer.values[0]));
    } else if (std::strcmp(operation, "DeliverTradeItems") == 0) {
        if (const CTradeItemList* list = RecordOf<CTradeItemList>(answer))
            AddItems(*list, !answer.values.empty() && answer.values[0] != 0);
    } else if (std::strcmp(operation, "DeliverTradeLists") == 0) {
        if (const STradeWarnings* lists = RecordOf<STradeWarnings>(answer))
            SetPartnerOffer(lists->items, lists->own, lists->partner);
    } else if (std::strcmp(operation, "EndTrade") == 0) {
        // The trade is already over, so the window must not send a leave when it is destroyed.
        m_bLeave = FALSE;
    }
    return TRUE;
}
