/*
 * Composes framed strips, gauges and a picture card on a game draw list from small descriptors,
 * keeping no state between calls. A row placed at a point gets its width from the matching width
 * function, then a frame of that width, then contents at offsets that add up to the same sum. The
 * InRect forms stretch the frame over the caller's rectangle instead and anchor the contents to
 * its edges. Width functions and builders therefore have to change together, and the right-aligned
 * forms in the header depend on that agreement too.
 */
#include "draw2d/rows.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/fontmanager.h"
#include "draw2d/graphicset.h"
#include "draw2d/stillcache.h"
#include "draw2d/uitables.h"

namespace {

constexpr DWORD kRowFrame = 386, kCoin = 340;
constexpr DWORD kSailorIcon = 187, kBarIcon = 174, kCargoIcon = 188;
// The digit graphics follow one another from kCardDigits, so a digit's graphic is this base plus
// the digit.
constexpr DWORD kCardPlate = 0x20100, kCardDigits = 0x20101;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;
// Both caps lie below INT_MAX (2,147,483,647), so a capped amount fits the int that the gold
// primitives take.
constexpr int kGoldCap = 100000000, kLargeGoldCap = 1000000000;

// A null text counts as width 0, so a width function may add an absent caption without testing for
// it first.
int TextWidth(const WCHAR* text)
{
    if (!text) return 0;
    RECT r{};
    GetFontManager().MeasureText(text, &r, 0, 0, 0);
    return r.right - r.left;
}

bool HasIcon(DWORD icon) { return icon != kNoIcon; }

// Gives 0 both for no icon and for a missing graphic manager, so layout still works out when
// graphics are not available.
int IconWidth(DWORD icon)
{
    const CRyGraphicManager* graphics = GetRyGraphicManager();
    return HasIcon(icon) && graphics ? graphics->GetSize(icon).cx : 0;
}

// Widths and drawing both go through this test, so a still that is left out takes no width of its
// own either.
bool HasStill(int cache, DWORD number) { return cache != 13 && number != 0; }

// The cache is looked up only after HasStill has passed, which keeps the "none" values away from
// GetStillCache.
int StillWidth(int cache, DWORD group, DWORD number)
{
    const CStillCache* still = HasStill(cache, number) ? GetStillCache(cache) : nullptr;
    return still ? still->GetWidth(group, number) : 0;
}

// Passes the primitive through with its own type, null included, so an Add call can be wrapped in
// place and the result still sized or returned.
template <class P>
P* Tag(P* primitive, DWORD id, DWORD user)
{
    if (primitive) {
        primitive->SetId(id);
        primitive->SetUserValue(user);
    }
    return primitive;
}

// The sprite is stretched from the frame graphic to the wanted size. Builders call this before
// adding contents, so the strip comes first in the layer.
void AddFrame(CRyDrawLink& list, int x, int y, int width, int height, UINT layer, DWORD id, DWORD user)
{
    if (CSprite* frame = Tag(list.AddSprite(kRowFrame, x, y, layer, kWhite), id, user)) frame->SetSize(width, height);
}

// Styles other than 1 and 2 fall through to plain text, so an unknown style still shows the
// caption. The three calls return the same type, which lets callers tag the result without knowing
// the style.
CImageFont* AddStyledText(CRyDrawLink& list, const WCHAR* text, int x, int y, UINT layer, D3DCOLOR colour, int style)
{
    if (style == 1) return list.AddShadowText(text, x, y, layer, colour, kBlack, -1);
    if (style == 2) return list.AddOutlineText(text, x, y, layer, colour, kBlack, -1);
    return list.AddText(text, x, y, layer, colour, -1);
}

// An amount as the gold font takes it: at most the cap, and within its 32
// bits below (the rows show small debts as they are).
int Capped(LONGLONG amount, int cap) { return static_cast<int>(std::clamp<LONGLONG>(amount, INT_MIN, cap)); }

// Amount ending at (d + 92, y + 18) and the coin at (d + 96, y + 2).
CDrawPrimitive* AddAmountAndCoin(CRyDrawLink& list, int amount, int d, int y, UINT layer, D3DCOLOR colour, DWORD id,
                                 DWORD user)
{
    // The digits grow leftwards from a fixed right edge, so the coin stays 4 pixels after them
    // whatever the amount's length. The coin is added last because it is the primitive the gold
    // rows answer.
    Tag(list.AddGold8Right(amount, d + 92, y + 18, layer, colour), id, user);
    return Tag(list.AddSprite(kCoin, d + 96, y + 2, layer, colour), id, user);
}

// Shared by the normal and the large gold row, which differ only in the cap. With the 100,000,000
// cap an amount of 250,000,000 shows as 100,000,000; with the large cap it shows in full. The
// frame's width does not depend on the amount.
CDrawPrimitive* AddGoldRowCapped(CRyDrawLink& list, const SGoldRow& row, int x, int y, UINT layer, int cap)
{
    AddFrame(list, x, y, GetGoldRowWidth(row), kRowHeight, layer, row.id, row.user);
    int d = x + 2;
    if (row.caption) {
        Tag(list.AddText(row.caption, x + 2, y + 2, layer, row.captionColour, -1), row.id, row.user);
        // The caption starts 2 pixels in and is followed by a gap of 8, hence 10. For a caption 40
        // wide, d is x + 50 and the coin stands at x + 146, 18 short of the frame's width of 164.
        d = x + TextWidth(row.caption) + 10;
    }
    return AddAmountAndCoin(list, Capped(row.amount, cap), d, y, layer, row.goldColour, row.id, row.user);
}

// Same layout as the gold row with the icon's width in place of the caption's; without an icon the
// amount moves left to x + 2.
CDrawPrimitive* AddIconGoldRowCapped(CRyDrawLink& list, const SIconGoldRow& row, int x, int y, UINT layer, int cap)
{
    AddFrame(list, x, y, GetIconGoldRowWidth(row), kRowHeight, layer, row.id, row.user);
    int d = x + 2;
    if (HasIcon(row.icon)) {
        Tag(list.AddSprite(row.icon, x + 2, y + 2, layer, kWhite), row.id, row.user);
        d = x + IconWidth(row.icon) + 10;
    }
    return AddAmountAndCoin(list, Capped(row.amount, cap), d, y, layer, row.colour, row.id, row.user);
}

// The frame stretched over the rectangle; the contents' top.
int AddFrameInRect(CRyDrawLink& list, const RECT& rect, UINT layer, DWORD id, DWORD user)
{
    AddFrame(list, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, layer, id, user);
    // Contents are 16 pixels high. A rectangle from 100 to 140 gives 100 + (40 - 16) / 2 = 112;
    // one lower than 16 gives a top above the rectangle, as the difference turns negative.
    return rect.top + (rect.bottom - rect.top - 16) / 2;
}

// Measures from the right edge: the coin starts 18 pixels before it and the digits end 4 pixels
// before the coin, the same spacing as in rows placed at a point.
CDrawPrimitive* AddAmountAndCoinInRect(CRyDrawLink& list, int amount, const RECT& rect, int yc, UINT layer,
                                       D3DCOLOR colour, DWORD id, DWORD user)
{
    Tag(list.AddGold8Right(amount, rect.right - 22, yc + 16, layer, colour), id, user);
    return Tag(list.AddSprite(kCoin, rect.right - 18, yc, layer, colour), id, user);
}

// Formats "first/second" and hands it to the icon caption row, so a gauge row's upper part is an
// ordinary row with its own frame. The caption primitive is not passed on by the gauge builders,
// which answer the gauge.
CDrawPrimitive* AddGaugeCaption(CRyDrawLink& list, DWORD icon, int first, int second, DWORD id, DWORD user,
                                D3DCOLOR colour, int x, int y, UINT layer)
{
    WCHAR caption[32];
    char narrow[32];
    // Each number is padded to three places, so 5 of 20 becomes "  5/ 20" and captions below 1000
    // keep seven characters. Even two full 32-bit values need at most 23 characters, which fits
    // the buffer.
    std::snprintf(narrow, sizeof narrow, "%3d/%3d", first, second);
    int i = 0;
    // Digits, blanks, the minus sign and the slash are plain ASCII, so widening character by
    // character gives valid UTF-16. The bound of 31 leaves room for the terminator.
    for (; narrow[i] && i < 31; ++i) caption[i] = static_cast<WCHAR>(narrow[i]);
    caption[i] = 0;
    const SIconCaptionRow row{icon, caption, id, user, colour, 0};
    return AddIconCaptionRow(list, row, x, y, layer);
}

// The 84 x 6 gauge under a gauge row's caption.
template <class P>
P GaugeUnder(int x, int y, int maximum)
{
    // Only the position, size and upper limit are set here; the caller has to fill the load and
    // colour fields before adding the gauge.
    P gauge;
    gauge.x = x;
    gauge.y = y + kRowHeight;
    gauge.width = kGaugeWidth;
    gauge.height = 6;
    // The cargo parameters call the limit capacity, the others maximum; the branch is chosen at
    // compile time by which member the type has. The limit must not be negative, since the cast to
    // DWORD would make a huge value of it.
    if constexpr (requires { gauge.capacity; })
        gauge.capacity = static_cast<DWORD>(maximum);
    else
        gauge.maximum = static_cast<DWORD>(maximum);
    return gauge;
}

// The discovery data the card shows: name, genre and class value.
struct SDiscoveryRecord {
    CStringW name;
    int genre = 0;
    int classValue = 0;
};
// The discovery's record in the running client's game core: the first
// number is its genre, the fifth its class (1 to 4).
bool FindDiscoveryRecord(DWORD discoveryId, SDiscoveryRecord* record)
{
    // The core pointer is tested before its tables are used, so a missing core and an unknown id
    // both end in false, with the record left untouched.
    const CGameCore* core = CDataContext::Current().GetGameCore();
    const CDataDiscovery* found = core ? core->m_tables.m_discoveries.Find(discoveryId) : nullptr;
    if (!found) return false;
    record->name = found->GetName();
    record->genre = static_cast<int>(found->m_a);
    record->classValue = static_cast<int>(found->m_e);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Widths

int GetGoldRowWidth(const SGoldRow& row) { return row.caption ? TextWidth(row.caption) + 124 : 116; }

// The 124 is made of 2 before the icon, 8 after it, 96 to the coin and 18 from the coin's left to
// the frame's end. Without an icon the gap of 8 goes, leaving 116.
int GetIconGoldRowWidth(const SIconGoldRow& row) { return HasIcon(row.icon) ? IconWidth(row.icon) + 124 : 116; }

// The gap of 4 between icon and caption counts only when both are there, and the gap of 8 before
// the amount when either is. An icon 16 wide with a caption 40 wide gives 20 + 40 + 4 + 120 = 184;
// with neither, the sum is 4 + 112 = 116.
int GetIconCaptionGoldRowWidth(const SIconCaptionGoldRow& row)
{
    const bool icon = HasIcon(row.icon), caption = row.caption != nullptr;
    return (icon ? IconWidth(row.icon) + 4 : 4) + TextWidth(row.caption) + (icon && caption ? 4 : 0) +
           (icon || caption ? 120 : 112);
}

// Two pixels at each end, plus a gap of 8 when the caption follows an icon. An icon 16 wide and a
// caption 40 wide make 20 + 48 = 68.
int GetIconCaptionWidth(const SIconCaptionRow& row)
{
    const bool icon = HasIcon(row.icon);
    return (icon ? IconWidth(row.icon) + 4 : 4) + (row.caption ? TextWidth(row.caption) + (icon ? 8 : 0) : 0);
}

// The 12 holds 2 at each end and the gap of 8 before the caption. The gap stays even without a
// still, matching the builder's fixed caption offset.
int GetStillCaptionRowWidth(const SStillCaptionRow& row)
{
    return 12 + StillWidth(row.cache, row.group, row.number) + TextWidth(row.caption);
}

// The gap of 8 is counted only between two texts that are both there. The sum matters for drawing
// as well: the value is aligned to the frame's right edge, so a smaller width would push it into
// the caption.
int GetCaptionValueRowWidth(const SCaptionValueRow& row)
{
    return (row.caption ? TextWidth(row.caption) + 4 : 4) + TextWidth(row.value) + (row.caption && row.value ? 8 : 0);
}

// With a caption the gap of 8 is included whether or not a still follows; the builder places the
// still after the same gap.
int GetCaptionStillRowWidth(const SCaptionStillRow& row)
{
    return (row.caption ? TextWidth(row.caption) + 12 : 4) + StillWidth(row.cache, row.group, row.number);
}

// Each part pays for the gap before it, and only if something stands before it: 4 from icon to
// caption, 8 to the value. Icon 16, caption 40 and value 30 give 20 + 44 + 38 = 102.
int GetIconCaptionValueRowWidth(const SIconCaptionValueRow& row)
{
    const bool icon = HasIcon(row.icon);
    return (icon ? IconWidth(row.icon) + 4 : 4) + (row.caption ? TextWidth(row.caption) + (icon ? 4 : 0) : 0) +
           (row.value ? TextWidth(row.value) + (row.caption || icon ? 8 : 0) : 0);
}

// This is 40 wider than the gold row in both cases, as the price builder ends its amount 132
// pixels after d instead of 92.
int GetPriceRowWidth(const SPriceRow& row) { return row.caption ? TextWidth(row.caption) + 164 : 156; }

// ---------------------------------------------------------------------------
// Builders

CDrawPrimitive* AddGoldRow(CRyDrawLink& list, const SGoldRow& row, int x, int y, UINT layer)
{
    return AddGoldRowCapped(list, row, x, y, layer, kGoldCap);
}

CDrawPrimitive* AddLargeGoldRow(CRyDrawLink& list, const SGoldRow& row, int x, int y, UINT layer)
{
    return AddGoldRowCapped(list, row, x, y, layer, kLargeGoldCap);
}

// The caption is anchored left and the amount right without measuring either against the other, so
// the rectangle has to be wide enough for both.
CDrawPrimitive* AddGoldRowInRect(CRyDrawLink& list, const SGoldRow& row, const RECT& rect, UINT layer)
{
    const int yc = AddFrameInRect(list, rect, layer, row.id, row.user);
    if (row.caption) Tag(list.AddText(row.caption, rect.left + 2, yc, layer, row.captionColour, -1), row.id, row.user);
    return AddAmountAndCoinInRect(list, Capped(row.amount, kGoldCap), rect, yc, layer, row.goldColour, row.id,
                                  row.user);
}

CDrawPrimitive* AddIconGoldRow(CRyDrawLink& list, const SIconGoldRow& row, int x, int y, UINT layer)
{
    return AddIconGoldRowCapped(list, row, x, y, layer, kGoldCap);
}

CDrawPrimitive* AddLargeIconGoldRow(CRyDrawLink& list, const SIconGoldRow& row, int x, int y, UINT layer)
{
    return AddIconGoldRowCapped(list, row, x, y, layer, kLargeGoldCap);
}

CDrawPrimitive* AddIconCaptionGoldRow(CRyDrawLink& list, const SIconCaptionGoldRow& row, int x, int y, UINT layer)
{
    AddFrame(list, x, y, GetIconCaptionGoldRowWidth(row), kRowHeight, layer, row.id, row.user);
    // Tracks the right end of what has been placed so far; with neither icon nor caption it stays
    // at the left inset and the amount starts there.
    int end = x + 2;
    if (HasIcon(row.icon)) {
        Tag(list.AddSprite(row.icon, x + 2, y + 2, layer, kWhite), row.id, row.user);
        end = x + 2 + IconWidth(row.icon);
    }
    if (row.caption) {
        const int at = HasIcon(row.icon) ? end + 4 : x + 2;
        Tag(list.AddText(row.caption, at, y + 2, layer, row.captionColour, -1), row.id, row.user);
        end = at + TextWidth(row.caption);
    }
    // The gap of 8 separates the amount from something before it, so it is left out when nothing
    // is. The same condition chooses between 120 and 112 in the width function.
    const int f = HasIcon(row.icon) || row.caption ? end + 8 : end;
    return AddAmountAndCoin(list, Capped(row.amount, kGoldCap), f, y, layer, row.goldColour, row.id, row.user);
}

CDrawPrimitive* AddIconCaptionGoldRowInRect(CRyDrawLink& list, const SIconCaptionGoldRow& row, const RECT& rect,
                                            UINT layer)
{
    const int yc = AddFrameInRect(list, rect, layer, row.id, row.user);
    int at = rect.left + 2;
    if (HasIcon(row.icon)) {
        Tag(list.AddSprite(row.icon, at, yc, layer, kWhite), row.id, row.user);
        at += IconWidth(row.icon) + 4;
    }
    if (row.caption) Tag(list.AddText(row.caption, at, yc, layer, row.captionColour, -1), row.id, row.user);
    return AddAmountAndCoinInRect(list, Capped(row.amount, kGoldCap), rect, yc, layer, row.goldColour, row.id,
                                  row.user);
}

// Null comes back when there is no caption, although the frame and perhaps the icon are already in
// the list; it does not mean that nothing was added.
CDrawPrimitive* AddIconCaptionRow(CRyDrawLink& list, const SIconCaptionRow& row, int x, int y, UINT layer)
{
    AddFrame(list, x, y, GetIconCaptionWidth(row), kRowHeight, layer, row.id, row.user);
    int at = x + 2;
    if (HasIcon(row.icon)) {
        Tag(list.AddSprite(row.icon, x + 2, y + 2, layer, kWhite), row.id, row.user);
        at = x + 2 + IconWidth(row.icon) + 8;
    }
    if (!row.caption) return nullptr;
    return Tag(AddStyledText(list, row.caption, at, y + 2, layer, row.captionColour, row.style), row.id, row.user);
}

// The caption ends 2 pixels before the right edge instead of following the icon, so its place does
// not depend on the icon's width.
CDrawPrimitive* AddIconCaptionRowInRect(CRyDrawLink& list, const SIconCaptionRow& row, const RECT& rect, UINT layer)
{
    const int yc = AddFrameInRect(list, rect, layer, row.id, row.user);
    if (HasIcon(row.icon)) Tag(list.AddSprite(row.icon, rect.left + 2, yc, layer, kWhite), row.id, row.user);
    if (!row.caption) return nullptr;
    return Tag(list.AddTextBottomRight(row.caption, rect.right - 2, yc + 16, layer, row.captionColour, -1), row.id,
               row.user);
}

CDrawPrimitive* AddStillCaptionRow(CRyDrawLink& list, const SStillCaptionRow& row, int x, int y, UINT layer)
{
    // The frame starts 10 below y while the still starts at y, so the still rises above the strip.
    // Together they take 10 + 20 = 30 pixels, the height the header gives for this row.
    AddFrame(list, x, y + 10, GetStillCaptionRowWidth(row), kRowHeight, layer, row.id, row.user);
    int stillWidth = 0;
    if (HasStill(row.cache, row.number)) {
        Tag(list.AddStill(row.cache, row.group, row.number, x + 2, y, layer, kWhite), row.id, row.user);
        stillWidth = StillWidth(row.cache, row.group, row.number);
    }
    if (!row.caption) return nullptr;
    return Tag(AddStyledText(list, row.caption, x + 2 + stillWidth + 8, y + 12, layer, row.captionColour, row.style),
               row.id, row.user);
}

// The width is kept in a variable because it serves twice: for the frame and for the value's right
// edge at x + w - 2. The result is the value, or the caption if there is no value, or null if
// there is neither.
CDrawPrimitive* AddCaptionValueRow(CRyDrawLink& list, const SCaptionValueRow& row, int x, int y, UINT layer)
{
    const int w = GetCaptionValueRowWidth(row);
    AddFrame(list, x, y, w, kRowHeight, layer, row.id, row.user);
    CDrawPrimitive* last = nullptr;
    if (row.caption)
        last = Tag(list.AddText(row.caption, x + 2, y + 2, layer, row.captionColour, -1), row.id, row.user);
    if (row.value)
        last = Tag(list.AddTextBottomRight(row.value, x + w - 2, y + 18, layer, row.valueColour, -1), row.id, row.user);
    return last;
}

CDrawPrimitive* AddCaptionValueRowInRect(CRyDrawLink& list, const SCaptionValueRow& row, const RECT& rect, UINT layer)
{
    const int yc = AddFrameInRect(list, rect, layer, row.id, row.user);
    CDrawPrimitive* last = nullptr;
    if (row.caption)
        last = Tag(list.AddText(row.caption, rect.left + 2, yc, layer, row.captionColour, -1), row.id, row.user);
    if (row.value)
        last = Tag(list.AddTextBottomRight(row.value, rect.right - 2, yc + 16, layer, row.valueColour, -1), row.id,
                   row.user);
    return last;
}

CDrawPrimitive* AddCaptionStillRow(CRyDrawLink& list, const SCaptionStillRow& row, int x, int y, UINT layer)
{
    AddFrame(list, x, y, GetCaptionStillRowWidth(row), kRowHeight, layer, row.id, row.user);
    CDrawPrimitive* last = nullptr;
    // The still takes the left inset when there is no caption; otherwise it follows the caption
    // after a gap of 8.
    int at = x + 2;
    if (row.caption) {
        last = Tag(list.AddText(row.caption, x + 2, y + 2, layer, row.captionColour, -1), row.id, row.user);
        at = x + TextWidth(row.caption) + 10;
    }
    if (HasStill(row.cache, row.number))
        last =
            Tag(list.AddStill(row.cache, row.group, row.number, at, y + 2, layer, row.stillColour), row.id, row.user);
    return last;
}

namespace {

// Common contents of the point and the rectangle form. The caller passes edges already moved in by
// 2, and bottom has to be top + 16 so that the value lines up with the icon and caption. It
// answers the last part present, or null for none.
CDrawPrimitive* AddIconCaptionValueContents(CRyDrawLink& list, const SIconCaptionValueRow& row, int left, int top,
                                            int right, int bottom, UINT layer)
{
    CDrawPrimitive* last = nullptr;
    int at = left;
    if (HasIcon(row.icon)) {
        last = Tag(list.AddSprite(row.icon, left, top, layer, row.iconColour), row.id, row.user);
        at = left + IconWidth(row.icon) + 4;
    }
    if (row.caption) last = Tag(list.AddText(row.caption, at, top, layer, row.captionColour, -1), row.id, row.user);
    if (row.value)
        last = Tag(list.AddTextBottomRight(row.value, right, bottom, layer, row.valueColour, -1), row.id, row.user);
    return last;
}

}  // namespace

CDrawPrimitive* AddIconCaptionValueRow(CRyDrawLink& list, const SIconCaptionValueRow& row, int x, int y, UINT layer)
{
    const int w = GetIconCaptionValueRowWidth(row);
    AddFrame(list, x, y, w, kRowHeight, layer, row.id, row.user);
    return AddIconCaptionValueContents(list, row, x + 2, y + 2, x + w - 2, y + 18, layer);
}

CDrawPrimitive* AddIconCaptionValueRowInRect(CRyDrawLink& list, const SIconCaptionValueRow& row, const RECT& rect,
                                             UINT layer)
{
    // Here the value's distance from the caption follows from the rectangle, as the width function
    // is not consulted.
    const int yc = AddFrameInRect(list, rect, layer, row.id, row.user);
    return AddIconCaptionValueContents(list, row, rect.left + 2, yc, rect.right - 2, yc + 16, layer);
}

// The descriptor has no id or user value, so these primitives are left untagged and a window
// cannot pick out the row by an id given here.
CDrawPrimitive* AddPriceRow(CRyDrawLink& list, const SPriceRow& row, int x, int y, UINT layer)
{
    if (CSprite* frame = list.AddSprite(kRowFrame, x, y, layer, kWhite))
        frame->SetSize(GetPriceRowWidth(row), kRowHeight);
    int d = x + 2;
    if (row.caption) {
        list.AddText(row.caption, x + 2, y + 2, layer, row.captionColour, -1);
        d = x + TextWidth(row.caption) + 10;
    }
    // The amount is clamped in 64 bits before the cast; casting first would cut off the high bits
    // of a large price.
    list.AddGold8ThousandsRight(static_cast<int>(ClampInt64To1000000000(row.amount)), d + 132, y + 18, layer,
                                row.colour);
    return list.AddSprite(kCoin, d + 136, y + 2, layer, row.colour);
}

// The caption shows the numbers as given, while the gauge's value is held to the maximum: 25 of 20
// reads " 25/ 20" above a gauge value of 20. The gauge lies directly under the 20-pixel strip,
// making the whole 26 high.
CDrawPrimitive* AddSailorGaugeRow(CRyDrawLink& list, const SSailorGaugeRow& row, int x, int y, UINT layer)
{
    AddGaugeCaption(list, kSailorIcon, row.current, row.maximum, row.id, row.user, row.captionColour, x, y, layer);
    SRySailorBarParam gauge = GaugeUnder<SRySailorBarParam>(x, y, row.maximum);
    gauge.valueA = static_cast<DWORD>(std::min(row.current, row.maximum));
    gauge.valueB = row.gaugeColour;
    return Tag(list.AddSailorBar(gauge, layer), row.id, row.user);
}

CDrawPrimitive* AddBarGaugeRow(CRyDrawLink& list, const SBarGaugeRow& row, int x, int y, UINT layer)
{
    AddGaugeCaption(list, kBarIcon, row.current, row.maximum, row.id, row.user, row.captionColour, x, y, layer);
    SRyBarParam gauge = GaugeUnder<SRyBarParam>(x, y, row.maximum);
    gauge.value = static_cast<DWORD>(std::min(row.current, row.maximum));
    gauge.barColour = 0xFFBA80FF;
    return Tag(list.AddBar(gauge, layer), row.id, row.user);
}

CDrawPrimitive* AddCargoGaugeRow(CRyDrawLink& list, const SCargoGaugeRow& row, int x, int y, UINT layer)
{
    // The cap of 999 keeps the caption at three digits a side and applies to the caption alone.
    // Loads of 600 and 500 in a capacity of 1200 read "999/999", while the gauge still receives
    // 600, 500 and 1200.
    AddGaugeCaption(list, kCargoIcon, std::min(row.first + row.second, 999), std::min(row.capacity, 999), row.id,
                    row.user, row.captionColour, x, y, layer);
    SRyCargoBarParam gauge = GaugeUnder<SRyCargoBarParam>(x, y, row.capacity);
    gauge.loadA = static_cast<DWORD>(row.second);
    gauge.loadB = static_cast<DWORD>(row.first);
    return Tag(list.AddCargoBar(gauge, layer), row.id, row.user);
}

// The lookup comes before anything is added, so an unknown discovery leaves the list as it was.
// Parts are added from back to front, carry the card's id and a user value of 0, and stand at
// fixed offsets in a card of 200 x 276.
CDrawPrimitive* AddDiscoveryCard(CRyDrawLink& list, const SDiscoveryCard& card, int x, int y, UINT layer)
{
    SDiscoveryRecord record;
    if (!FindDiscoveryRecord(card.discoveryId, &record)) return nullptr;
    const DWORD id = card.id;
    // Each class has its own brush style: classes 1 to 4 select 12 to 15.
    if (CWindowBrush* back = Tag(list.AddWindowBrush(11 + record.classValue, x, y, 200, 276, layer, kWhite), id, 0)) {
        back->SetFollowSize(FALSE);
        back->SetFollowOrigin(FALSE);
    }
    Tag(list.AddSprite(static_cast<DWORD>(GetGenreGraphicId(record.genre)), x + 20, y + 19, layer, kWhite), id, 0);
    Tag(list.AddStill(3, 0, card.discoveryId, x + 36, y + 55, layer, kWhite), id, 0);
    // The frame begins 8 pixels left of and above the still, and at 144 it leaves 128 pixels
    // inside that border.
    if (CWindowBrush* frame = Tag(list.AddWindowBrush(10, x + 28, y + 47, 144, 144, layer, kWhite), id, 0))
        frame->SetFollowSize(FALSE);
    if (CSprite* plate =
            Tag(list.AddSprite(kCardPlate, x + 26, y + 191, layer, GetDiscoveryClassColour(record.classValue)), id, 0))
        plate->SetSize(152, 52);
    CStringW name;
    // The name is wrapped before it is measured, since the line breaks decide both width and
    // height. It is then centred in a box of 128 x 34: a block of 90 x 16 starts 19 pixels in and
    // 9 down, at x + 55 and y + 211.
    GetFontManager().WrapText(name, record.name.GetString(), 128);
    RECT measured{};
    GetFontManager().MeasureText(name.GetString(), &measured, 0, 0, 2);
    CDrawPrimitive* last = Tag(list.AddText(name.GetString(), x + 36 + (128 - measured.right) / 2,
                                            y + 202 + (34 - measured.bottom) / 2, layer, kBlack, 2),
                               id, 0);
    // A negative number means that no number is shown, and it also keeps a minus sign out of the
    // digit graphics below. The name is then the last primitive.
    if (card.number >= 0) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", card.number);
        // Digits stand 12 pixels apart from x + 46, so 305 uses the base plus 3, 0 and 5 at x +
        // 46, x + 58 and x + 70.
        for (int i = 0; digits[i]; ++i)
            last = Tag(list.AddSprite(kCardDigits + static_cast<DWORD>(digits[i] - '0'), x + 46 + 12 * i, y + 19, layer,
                                      kWhite),
                       id, 0);
    }
    return last;
}
