// The game's fixed rules and small arithmetic shared by every subsystem:
// item ids and their kinds, the supply items, denominations, percentages and
// price scaling, the clamps of displayed amounts, random numbers and
// millisecond spans.
#pragma once

#include "win32/windef.h"

// ---- Item ids -------------------------------------------------------------
// An item id is kind * 100000 + index, index 1..99999 within the kind; the
// id 0 stands for no item.

inline constexpr LONG ITEM_KIND_FACTOR = 100000;

// 0 when index is 0; else kind * 100000 + (index mod 100000).
LONG MakeItemId(int kind, DWORD index);
// The same for a signed index, as the ship outline sends its 16-bit ones:
// the remainder keeps the index's sign, so index -1 of kind 11 is 1099999.
inline LONG MakeItemIdSigned(int kind, LONG index)
{
    return index == 0 ? 0 : LONG(kind) * ITEM_KIND_FACTOR + index % ITEM_KIND_FACTOR;
}
// id / 100000, truncated toward zero (so -1 is kind 0, -100000 kind -1).
int GetItemKind(LONG itemId);
// Group of the item's kind: 0..5 equipment (0), 6..11 ship parts (1), 16 (2),
// 15 and 21 (3), every other kind (4).
int GetItemKindGroup(LONG itemId);
// Kinds 14, 15, 16 and 21, which trade, production and the bazaar treat apart.
BOOL IsSpecialItemKind(LONG itemId);
// The base item of supply type 0..3 (1400100, 1400200, 1400300, 1400400);
// 0 for any other type.
LONG GetSupplyItemId(int type);

// ---- Small rule tables ----------------------------------------------------

// 1, 2, 5, 10, 20, 50, 100, 200 for steps 0..7; 0 for any other step.
int GetDenomination(int step);
// Class of a ship kind from the first value of its record: 2 gives 1, 3 and
// 4 give 2, any other 0.
int GetShipKindClass(LONG value);
BOOL IsKindIn9To11Or14Or15(LONG value);
BOOL IsKindIn0Or2Or3(LONG value);
BOOL IsNotKindIn0Or2Or3(LONG value);
// The character kind bytes 3, 11, 17, 38, 43, 44, 45, 51, 59 and 60.
BOOL IsCharacterKindSpecial(BYTE kind);
BOOL IsCharacterKind5(BYTE kind);

// ---- Arithmetic -----------------------------------------------------------

// a * 100 / b, truncating toward zero; b must not be 0 (0 is answered then).
LONG Percent(LONG a, LONG b);
// (Percent(a, b) + 100) / 2, truncating toward zero.
LONG HalfPercentAbove50(LONG a, LONG b);
// (|c - 100| + 100) * 0.01 * (b * 0.01) * a, truncated toward zero to a
// 32-bit integer: c is a rate in percent whose distance from 100 always
// raises the price, b a second rate in percent.
float ScalePriceByRates(LONG a, LONG b, LONG c);

// The amount when it lies in -999,999,999 .. 999,999,999, else 999,999,999
// (also below the range).
LONGLONG ClampInt64To999999999(LONGLONG amount);
// The low word when the high word is 0 and the low word is at most
// 999,999,999; else 999,999,999.
DWORD ClampUInt64To999999999(ULONGLONG amount);
// The amount when it lies in -1,000,000,000 .. 1,000,000,000, else
// 1,000,000,000.
LONGLONG ClampInt64To1000000000(LONGLONG amount);

// ---- Random numbers and time ----------------------------------------------

// crt_rand() * (n + 1) / 32768 with signed division: 0..n for n >= 0.
int GetRandom(int n);
// Seeds the 15-bit generator with the millisecond clock; once at start-up.
void SeedRandom();

// to - from when to >= from; across the 32-bit wrap the wrapped difference
// minus one.
inline DWORD GetTickSpan(DWORD from, DWORD to)
{
    if (to >= from) return to - from;
    return static_cast<DWORD>(to - from - 1u);
}
