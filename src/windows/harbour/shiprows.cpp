/*
 * Draws the rows that ship panels share, such as icons with numbers, gauges and prices, and the
 * selectable list of ships. A row helper packs its place, colour, id and user value together and
 * passes them down to the shared row drawing, so a window can later remove its rows by id and pick
 * a tip by user value. Colours for level requirements are decided from the player's character at
 * the moment of drawing, so those rows must be drawn again when the levels change. The list keeps
 * its own copies of the ships, and its rows point into them.
 */
#include "windows/harbour/shiprows.h"

#include <algorithm>
#include <cstdio>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/gauges.h"
#include "draw2d/rows.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/skilltips.h"
#include "ui/itemparts.h"

using namespace shiprows;

IMPLEMENT_DYNAMIC(CListCommandShipChild, CListBaseChild)

namespace {

constexpr DWORD kTypeSprite = 197;
// Indexed by performance number minus one, the same index that is added to USER_PERFORMANCE1, so
// the order must not change.
constexpr DWORD kPerformanceIcons[6] = {181, 182, 189, 183, 184, 185};
constexpr DWORD kDurabilityIcon = 186;
constexpr DWORD kRequirementIcons[3] = {111, 112, 113};
constexpr DWORD kTripleIcons[3] = {253, 254, 255};
constexpr DWORD kGoldIcon = 142;

// Accepts null, so the result of an Add call can be passed straight in; the pointer comes back
// unchanged for further use.
template <class P>
P* Stamp(P* primitive, DWORD id, DWORD user)
{
    if (primitive) {
        primitive->SetId(id);
        primitive->SetUserValue(user);
    }
    return primitive;
}

// Cuts the text at 63 characters and widens it one char at a time, which suits the digits and
// ASCII formats used here. A format may use fewer than four numbers; the rest are ignored.
CStringW Printf(const char* format, int a, int b = 0, int c = 0, int d = 0)
{
    char narrow[64];
    std::snprintf(narrow, sizeof narrow, format, a, b, c, d);
    CStringW text;
    for (const char* p = narrow; *p; ++p) text += WCHAR(*p);
    return text;
}

SShipRowDesc Desc(int x, int y, UINT layer, DWORD id, DWORD user, D3DCOLOR colour)
{
    SShipRowDesc at;
    at.x = x;
    at.y = y;
    at.layer = layer;
    at.id = id;
    at.user = user;
    at.colour = colour;
    return at;
}

void PerformanceRow(CRyDrawLink& list, int index, int value, int x, int y, UINT layer, DWORD id, D3DCOLOR colour)
{
    AddShipNumberRow(list, kPerformanceIcons[index], value, Desc(x, y, layer, id, USER_PERFORMANCE1 + index, colour));
}

const CCoreCharacter* Own()
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    return core ? core->GetMyCharacter() : nullptr;
}

}  // namespace

LONGLONG shiprows::ShownPrice(LONGLONG price) { return std::clamp(price, -kShownMaximum, kShownMaximum); }

// Without a character the levels are 0, so a requirement above 0 counts as unmet.
void shiprows::OwnLevels(DWORD levels[3])
{
    const CCoreCharacter* own = Own();
    for (int i = 0; i < 3; ++i) levels[i] = own ? DWORD(own->m_values.nLevel[i]) : 0;
}

DWORD shiprows::OwnGold()
{
    const CCoreCharacter* own = Own();
    return own ? DWORD(own->GetMoney()) : 0;
}

void AddShipRowText(CRyDrawLink& list, const SShipRowDesc& at, const WCHAR* text)
{
    Stamp(list.AddText(text, at.x, at.y, at.layer, at.colour, -1), at.id, at.user);
}

void AddShipRowSprite(CRyDrawLink& list, const SShipRowDesc& at, DWORD graphic)
{
    Stamp(list.AddSprite(graphic, at.x, at.y, at.layer, kWhite), at.id, at.user);
}

void AddShipRowCaption(CRyDrawLink& list, DWORD icon, const WCHAR* text, const SShipRowDesc& at)
{
    const SIconCaptionRow row{icon, text, at.id, at.user, at.colour, 0};
    AddIconCaptionRow(list, row, at.x, at.y, at.layer);
}

void AddShipNumberRow(CRyDrawLink& list, DWORD icon, int value, const SShipRowDesc& at)
{
    AddShipRowCaption(list, icon, Printf("%3d", value).GetString(), at);
}

// The width is passed once for each number: with width 4, the values 37 and 150 are each padded
// with leading spaces to four places.
void AddShipRatioRow(CRyDrawLink& list, int width, DWORD icon, int a, int b, const SShipRowDesc& at)
{
    AddShipRowCaption(list, icon, Printf("%*d/%*d", width, a, width, b).GetString(), at);
}

// The six performance helpers differ only in the index, which is one less than their number.
void AddShipPerformance1Row(CRyDrawLink& list, int value, int x, int y, UINT layer, DWORD id, D3DCOLOR colour)
{
    PerformanceRow(list, 0, value, x, y, layer, id, colour);
}
void AddShipPerformance2Row(CRyDrawLink& list, int value, int x, int y, UINT layer, DWORD id, D3DCOLOR colour)
{
    PerformanceRow(list, 1, value, x, y, layer, id, colour);
}
void AddShipPerformance3Row(CRyDrawLink& list, int value, int x, int y, UINT layer, DWORD id, D3DCOLOR colour)
{
    PerformanceRow(list, 2, value, x, y, layer, id, colour);
}
void AddShipPerformance4Row(CRyDrawLink& list, int value, int x, int y, UINT layer, DWORD id, D3DCOLOR colour)
{
    PerformanceRow(list, 3, value, x, y, layer, id, colour);
}
void AddShipPerformance5Row(CRyDrawLink& list, int value, int x, int y, UINT layer, DWORD id, D3DCOLOR colour)
{
    PerformanceRow(list, 4, value, x, y, layer, id, colour);
}
void AddShipPerformance6Row(CRyDrawLink& list, int value, int x, int y, UINT layer, DWORD id, D3DCOLOR colour)
{
    PerformanceRow(list, 5, value, x, y, layer, id, colour);
}

void AddShipDurabilityRow(CRyDrawLink& list, int durability, int maximum, int x, int y, UINT layer, DWORD id)
{
    // Red starts strictly below a fifth: with a maximum of 500, 99 is red and 100 is white.
    const D3DCOLOR colour = durability < maximum / 5 ? kRed : kWhite;
    AddShipRatioRow(list, 4, kDurabilityIcon, durability, maximum, Desc(x, y, layer, id, USER_DURABILITY, colour));
    SRyBarParam bar;
    bar.x = x;
    bar.y = y + 20;
    bar.width = 102;
    bar.height = 6;
    bar.maximum = DWORD(std::max(maximum, 0));
    // The upper bound is raised to at least 0, because std::clamp is undefined when its upper
    // bound is below the lower one.
    bar.value = DWORD(std::clamp(durability, 0, std::max(maximum, 0)));
    bar.barColour = kRed;
    bar.frameColour = kWhite;
    Stamp(list.AddBar(bar, layer), id, USER_DURABILITY);
}

void AddShipSailorsRow(CRyDrawLink& list, int sailors, int maximum, int required, int x, int y, UINT layer, DWORD id,
                       D3DCOLOR colour)
{
    // The third field has a colour's type but carries the required count; a negative count would
    // wrap to a huge unsigned number, so it is raised to 0.
    const SSailorGaugeRow row{maximum, sailors, D3DCOLOR(std::max(required, 0)), id, USER_SAILORS, colour};
    AddSailorGaugeRow(list, row, x, y, layer);
}

void AddShipLoadRow(CRyDrawLink& list, int load, int capacity, int x, int y, UINT layer, DWORD id)
{
    // A load equal to the capacity stays white; red means overloaded.
    const SBarGaugeRow row{capacity, load, id, USER_LOAD, capacity < load ? kRed : kWhite};
    AddBarGaugeRow(list, row, x, y, layer);
}

void AddShipHoldRow(CRyDrawLink& list, int load1, int load2, int capacity, int x, int y, UINT layer, DWORD id)
{
    // The row caps the shown numbers at 999; the colour compares the real
    // loads.
    const SCargoGaugeRow row{load1, load2, capacity, id, USER_HOLD, capacity < load1 + load2 ? kRed : kWhite};
    AddCargoGaugeRow(list, row, x, y, layer);
}

void AddShipRequirementRow(CRyDrawLink& list, const int (&requirements)[3], int x, int y, UINT layer, DWORD id)
{
    DWORD levels[3];
    OwnLevels(levels);
    for (int i = 0; i < 3; ++i) {
        // Compared as signed numbers, so a negative requirement counts as met and is not read as a
        // huge one; a level equal to the requirement stays white.
        const D3DCOLOR colour = LONG(levels[i]) < requirements[i] ? kRed : kWhite;
        AddShipNumberRow(list, kRequirementIcons[i], requirements[i],
                         Desc(x + 76 * i, y, layer, id, USER_REQUIREMENT1 + DWORD(i), colour));
    }
}

void AddShipTripleValueRow(CRyDrawLink& list, const int (&values)[3], int x, int y, UINT layer, DWORD id)
{
    for (int i = 0; i < 3; ++i)
        AddShipNumberRow(list, kTripleIcons[i], values[i],
                         Desc(x + 60 * i, y, layer, id, USER_TRIPLE1 + DWORD(i), kWhite));
}

// The caller decides the amount's colour. The player's gold goes 20 pixels lower, white whatever
// it holds, and is capped at the same maximum as the price.
void AddShipPriceRows(CRyDrawLink& list, LONGLONG price, DWORD message, int x, int y, UINT layer, DWORD id,
                      D3DCOLOR amountColour)
{
    const SGoldRow row{ShownPrice(price), FormatGameMessage(message), id, 0, kWhite, amountColour};
    AddLargeGoldRowRight(list, row, x, y, layer);
    const SIconGoldRow gold{std::min<DWORD>(OwnGold(), DWORD(kShownMaximum)), kGoldIcon, id, USER_GOLD, kWhite};
    AddLargeIconGoldRowRight(list, gold, x, y + 20, layer);
}

void AddShipRowString(CRyDrawLink& list, const WCHAR* text, int x, int y, UINT layer, DWORD id)
{
    AddShipRowText(list, Desc(x, y, layer, id, 0, kWhite), text);
}

void AddShipDigitMessageRow(CRyDrawLink& list, int value, int x, int y, UINT layer, DWORD id)
{
    const CParamDigit number(value);
    AddShipRowText(list, Desc(x, y, layer, id, 0, kWhite), FormatGameMessage(611, &number));
}

void AddShipTypeCaption(CRyDrawLink& list, int shipType, int category, int x, int y, UINT layer, DWORD id)
{
    AddShipRowSprite(list, Desc(x, y, layer, id, USER_TYPE, kWhite), kTypeSprite);
    const CGameCore* core = CDataContext::Current().GetGameCore();
    const CString name = core ? core->GetShipKindName(shipType) : CString();
    const CParamString param(name.GetString());
    // A category outside 0 to 2 takes the nearest message: 5 gives 30021 and -1 gives 30019.
    const DWORD message = 30019 + DWORD(std::clamp(category, 0, 2));
    AddShipRowText(list, Desc(x + 20, y, layer, id, USER_TYPE, kWhite), FormatGameMessage(message, &param));
}

// ---- The fleet list -------------------------------------------------------------------------

CListCommandShipItem::CListCommandShipItem(BOOL showPrice, const CRyShipData* ship)
    : m_bShowPrice(showPrice), m_pShip(ship)
{
    static constexpr SPartDef kParts[] = {
        {0, 0, 0}, {52, 6, 0}, {224, 42, CItemParts::PART_BOTTOM_RIGHT}, {228, 26, 0}, {2, 30, 0}};
    SetPrims(kParts, 5);
}

void CListCommandShipItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // When Place returns true the present parts are kept, so grey, price and mark stay as decided
    // at the last full build.
    if (Place(rect, list)) {
        SetDisabled(FALSE);
        return;
    }
    ClearPrims();
    POINT at[5];
    for (int i = 0; i < 5; ++i) GetPrimPos(&at[i], i);
    const D3DCOLOR colour = m_pShip->GetAvailable() ? kWhite : kGrey;
    GetPrim(PART_STILL).primitive = list->AddStillAt(2, 1, m_pShip->GetShipType(), at[PART_STILL], 12, colour);
    GetPrim(PART_NAME).primitive = list->AddTextAt(m_pShip->GetName(), at[PART_NAME], 10, colour, -1);
    if (m_bShowPrice) {
        GetPrim(PART_PRICE).primitive =
            list->AddGold8RightAt(int(ShownPrice(m_pShip->GetPrice())), at[PART_PRICE], 10, colour);
        GetPrim(PART_COIN).primitive = list->AddSpriteAt(COIN, at[PART_COIN], 10, colour);
    }
    DWORD levels[3];
    OwnLevels(levels);
    // The mark depends on the player's levels and is separate from the grey of an unavailable
    // ship.
    if (!m_pShip->MeetsRequirements(levels))
        GetPrim(PART_MARK).primitive = list->AddSpriteAt(REQUIREMENT_MARK, at[PART_MARK], 12, colour);
    // Grey rows can be pressed too.
    SetDisabled(FALSE);
}

CListCommandShipChild::~CListCommandShipChild() { EndFromDestructor(); }

int CListCommandShipChild::RowWidth(const CRyShipData& ship, BOOL showPrice)
{
    // A name 200 pixels wide needs 252 and widens the row; one of 100 needs 152 and gets 244 with
    // a price, 196 without.
    return std::max(showPrice ? 244 : 196, MeasureTextWidth(ship.GetName()) + 52);
}

void CListCommandShipChild::SetShips(const CRyShipDataArray& ships)
{
    // The rows point into the array: they go first.
    RemoveAllItems();
    m_ships.RemoveAll();
    for (INT_PTR i = 0; i < ships.GetSize(); ++i) {
        CRyShipData ship = ships.GetAt(i);
        m_ships.Add(ship);
    }
    // A second loop, because adding to the array can move its elements, and the rows keep the
    // addresses taken here.
    for (INT_PTR i = 0; i < m_ships.GetSize(); ++i) {
        const CRyShipData& ship = m_ships.GetAt(i);
        AddItem(new CListCommandShipItem(m_bShowPrice, &ship), RowWidth(ship, m_bShowPrice));
    }
}

// A null item closes the tip held under this list's owner slot, the same slot that opening uses. A
// row without a screen rectangle opens no tip.
void CListCommandShipChild::OnHoverItem(CSelectListItem* item)
{
    if (!item) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    const auto* row = dynamic_cast<const CListCommandShipItem*>(item);
    RECT screen;
    if (!row || !item->GetScreenRect(&screen)) return;
    SShipKindTipData data;
    data.shipKindId = row->GetShip().GetShipType();
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_SHIP_EXP, screen, data, GetTipOwnerSlot());
}
