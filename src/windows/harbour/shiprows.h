// How every ship window shows a ship: the value rows (type, performance,
// durability, sailors, load, hold, requirements, price) drawn in one look
// into a window's draw list, each primitive stamped with the window's
// primitive id and the row's user value so that the window can tell which
// row the cursor is over; and the fleet list whose rows show a ship's
// still, name, price and requirement mark.
#pragma once

#include "draw2d/rydrawlink.h"
#include "game/model/shipdata.h"
#include "ui/selectlist.h"

namespace shiprows {
inline constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
inline constexpr D3DCOLOR kGrey = 0xFF909090;
inline constexpr D3DCOLOR kRed = 0xFFFF8080;
inline constexpr LONGLONG kShownMaximum = 999999999;
// The user values of the rows.
enum : DWORD {
    USER_TYPE = 1,
    USER_PERFORMANCE1 = 2,
    USER_DURABILITY = 8,
    USER_SAILORS = 9,
    USER_LOAD = 10,
    USER_HOLD = 11,
    USER_REQUIREMENT1 = 13,
    USER_TRIPLE1 = 16,
    USER_GOLD = 19,
};
// A price as shown: limited to plus or minus 999,999,999.
LONGLONG ShownPrice(LONGLONG price);
// The own character's three levels and gold (zero without a character).
void OwnLevels(DWORD levels[3]);
DWORD OwnGold();
}  // namespace shiprows

// Where a row goes: x, y, layer, primitive id, user value, colour (-1 white).
struct SShipRowDesc {
    int x = 0, y = 0;
    UINT layer = 0;
    DWORD id = 0, user = 0;
    D3DCOLOR colour = 0xFFFFFFFF;
};

void AddShipRowText(CRyDrawLink& list, const SShipRowDesc& at, const WCHAR* text);
void AddShipRowSprite(CRyDrawLink& list, const SShipRowDesc& at, DWORD graphic);
void AddShipRowCaption(CRyDrawLink& list, DWORD icon, const WCHAR* text, const SShipRowDesc& at);
void AddShipNumberRow(CRyDrawLink& list, DWORD icon, int value, const SShipRowDesc& at);
void AddShipRatioRow(CRyDrawLink& list, int width, DWORD icon, int a, int b, const SShipRowDesc& at);
void AddShipPerformance1Row(CRyDrawLink& list, int value, int x, int y, UINT layer, DWORD id, D3DCOLOR colour);
void AddShipPerformance2Row(CRyDrawLink& list, int value, int x, int y, UINT layer, DWORD id, D3DCOLOR colour);
void AddShipPerformance3Row(CRyDrawLink& list, int value, int x, int y, UINT layer, DWORD id, D3DCOLOR colour);
void AddShipPerformance4Row(CRyDrawLink& list, int value, int x, int y, UINT layer, DWORD id, D3DCOLOR colour);
void AddShipPerformance5Row(CRyDrawLink& list, int value, int x, int y, UINT layer, DWORD id, D3DCOLOR colour);
void AddShipPerformance6Row(CRyDrawLink& list, int value, int x, int y, UINT layer, DWORD id, D3DCOLOR colour);
// Red when durability is below a fifth of the maximum; a bar underneath.
void AddShipDurabilityRow(CRyDrawLink& list, int durability, int maximum, int x, int y, UINT layer, DWORD id);
void AddShipSailorsRow(CRyDrawLink& list, int sailors, int maximum, int required, int x, int y, UINT layer, DWORD id,
                       D3DCOLOR colour);
// Red when the load passes the capacity.
void AddShipLoadRow(CRyDrawLink& list, int load, int capacity, int x, int y, UINT layer, DWORD id);
// Both numbers shown at most 999; red when the uncapped loads pass the
// capacity.
void AddShipHoldRow(CRyDrawLink& list, int load1, int load2, int capacity, int x, int y, UINT layer, DWORD id);
// Each red when the own character's matching level is lower.
void AddShipRequirementRow(CRyDrawLink& list, const int (&requirements)[3], int x, int y, UINT layer, DWORD id);
void AddShipTripleValueRow(CRyDrawLink& list, const int (&values)[3], int x, int y, UINT layer, DWORD id);
// The price under the caption message with (x, y) its bottom-right corner,
// then the own gold 20 pixels below.
void AddShipPriceRows(CRyDrawLink& list, LONGLONG price, DWORD message, int x, int y, UINT layer, DWORD id,
                      D3DCOLOR amountColour);
void AddShipRowString(CRyDrawLink& list, const WCHAR* text, int x, int y, UINT layer, DWORD id);
void AddShipDigitMessageRow(CRyDrawLink& list, int value, int x, int y, UINT layer, DWORD id);
// Sprite 197 and the category's message (30019 to 30021) naming the type
// (an empty name for a type the table lacks).
void AddShipTypeCaption(CRyDrawLink& list, int shipType, int category, int x, int y, UINT layer, DWORD id);

// ---- The fleet list -------------------------------------------------------------------------

class CListCommandShipItem : public CSelectListItem {
public:
    enum { PART_STILL = 0, PART_NAME = 1, PART_PRICE = 2, PART_COIN = 3, PART_MARK = 4 };
    enum : DWORD { REQUIREMENT_MARK = 206, COIN = 340 };

    CListCommandShipItem(BOOL showPrice, const CRyShipData* ship);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    const CRyShipData& GetShip() const { return *m_pShip; }

private:
    BOOL m_bShowPrice;
    const CRyShipData* m_pShip;
};

class CListCommandShipChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListCommandShipChild)
public:
    CListCommandShipChild() : CListBaseChild(48) {}
    ~CListCommandShipChild() override;

    // Read when the rows are built: call before SetShips.
    void SetShowPrice(BOOL show) { m_bShowPrice = show; }
    BOOL GetShowPrice() const { return m_bShowPrice; }
    // The list's own copy of the ships, one row each in order.
    void SetShips(const CRyShipDataArray& ships);
    const CRyShipDataArray& GetShips() const { return m_ships; }
    // The row's width: 244 with prices or 196 without, or the name's right
    // edge when wider.
    static int RowWidth(const CRyShipData& ship, BOOL showPrice);
    // Opens the ship kind's tip over the row; null closes the list's tip.
    void OnHoverItem(CSelectListItem* item) override;

private:
    CRyShipDataArray m_ships;
    BOOL m_bShowPrice = FALSE;
};
