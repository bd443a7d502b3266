/*
 * Answers fixed rules about item ids, small codes and amounts from the arguments and constant
 * tables alone, apart from the random pair at the end. An item id packs a kind and an index into
 * one LONG, so the grouping functions first divide the id back to its kind and then compare it.
 * Table lookups outside their range answer 0. GetRandom draws from the generator that SeedRandom
 * seeds, so the seeding has to come before the first draw.
 */
#include "data/rulehelpers.h"

#include <cstdlib>

#include "win32/crt_rand.h"
#include "win32/timeapi.h"

LONG MakeItemId(int kind, DWORD index)
{
    // Tested before the remainder is taken: index 100000 also leaves remainder 0, yet for kind 14
    // it gives 1400000 and not the id for no item.
    if (index == 0) return 0;
    return static_cast<LONG>(kind * ITEM_KIND_FACTOR + static_cast<LONG>(index % ITEM_KIND_FACTOR));
}

int GetItemKind(LONG itemId) { return itemId / ITEM_KIND_FACTOR; }

int GetItemKindGroup(LONG itemId)
{
    const int kind = GetItemKind(itemId);
    if (kind >= 0 && kind <= 5) return 0;
    if (kind >= 6 && kind <= 11) return 1;
    if (kind == 16) return 2;
    if (kind == 15 || kind == 21) return 3;
    // Negative kinds end here too. The id 0 has kind 0 and so falls in group 0; a caller has to
    // test for no item first.
    return 4;
}

BOOL IsSpecialItemKind(LONG itemId)
{
    const int kind = GetItemKind(itemId);
    return kind == 14 || kind == 15 || kind == 16 || kind == 21;
}

LONG GetSupplyItemId(int type)
{
    static const LONG kSupply[4] = {1400100, 1400200, 1400300, 1400400};
    return type >= 0 && type < 4 ? kSupply[type] : 0;
}

int GetDenomination(int step)
{
    static const int kSteps[8] = {1, 2, 5, 10, 20, 50, 100, 200};
    return step >= 0 && step < 8 ? kSteps[step] : 0;
}

int GetShipKindClass(LONG value)
{
    if (value == 2) return 1;
    if (value == 3 || value == 4) return 2;
    return 0;
}

BOOL IsKindIn9To11Or14Or15(LONG value) { return (value >= 9 && value <= 11) || value == 14 || value == 15; }

BOOL IsKindIn0Or2Or3(LONG value) { return value == 0 || value == 2 || value == 3; }

BOOL IsNotKindIn0Or2Or3(LONG value) { return !IsKindIn0Or2Or3(value); }

BOOL IsCharacterKindSpecial(BYTE kind)
{
    switch (kind) {
    case 3:
    case 11:
    case 17:
    case 38:
    case 43:
    case 44:
    case 45:
    case 51:
    case 59:
    case 60: return TRUE;
    default: return FALSE;
    }
}

BOOL IsCharacterKind5(BYTE kind) { return kind == 5; }

LONG Percent(LONG a, LONG b)
{
    if (b == 0) return 0;
    // In 64 bits so that a * 100 cannot overflow; the quotient of amounts the
    // game shows fits 32 bits.
    return static_cast<LONG>(static_cast<LONGLONG>(a) * 100 / b);
}

// 50 of 100 gives (50 + 100) / 2 = 75; b = 0 gives 50, since Percent then answers 0.
LONG HalfPercentAbove50(LONG a, LONG b) { return (Percent(a, b) + 100) / 2; }

float ScalePriceByRates(LONG a, LONG b, LONG c)
{
    // c = 80 and c = 120 both give the factor 1.2. The difference is taken in 64 bits so that an
    // extreme c cannot overflow.
    const double scaled = (std::llabs(static_cast<LONGLONG>(c) - 100) + 100) * 0.01 * (b * 0.01) * a;
    // Out-of-range products saturate instead of converting undefinedly.
    if (scaled >= 2147483647.0) return 2147483647.0f;
    if (scaled <= -2147483648.0) return -2147483648.0f;
    return static_cast<float>(static_cast<LONG>(scaled));
}

LONGLONG ClampInt64To999999999(LONGLONG amount)
{
    return amount >= -999999999LL && amount <= 999999999LL ? amount : 999999999LL;
}

DWORD ClampUInt64To999999999(ULONGLONG amount)
{
    // Compared in 64 bits before the cast, so 4294967301 becomes 999999999 and not its low word 5.
    return amount <= 999999999ULL ? static_cast<DWORD>(amount) : 999999999u;
}

LONGLONG ClampInt64To1000000000(LONGLONG amount)
{
    return amount >= -1000000000LL && amount <= 1000000000LL ? amount : 1000000000LL;
}

int GetRandom(int n)
{
    // The product is taken in 64 bits: for n above 65535 the 32-bit product
    // would overflow and give values outside 0..n.
    return static_cast<int>(static_cast<LONGLONG>(crt_rand()) * (static_cast<LONGLONG>(n) + 1) / (CRT_RAND_MAX + 1));
}

void SeedRandom() { crt_srand(GetTickCount()); }
