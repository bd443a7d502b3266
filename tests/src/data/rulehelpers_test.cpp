// Item ids, kind groups, rule tables, amounts and clamps, random numbers and
// millisecond spans.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "data/rulehelpers.h"
#include "win32/crt_rand.h"

namespace {

TEST(RuleHelpers, ItemIdsAndKinds)
{
    // A number of 0 gives id 0 whatever the kind. Otherwise the kind is multiplied by 100000 and
    // only the last five digits of the number are added: 3 and 100001 give 300001, not 400001.
    EXPECT_EQ(MakeItemId(3, 0), 0);
    EXPECT_EQ(MakeItemId(3, 100001), 300001);
    EXPECT_EQ(MakeItemId(14, 100), 1400100);
    EXPECT_EQ(GetItemKind(1400100), 14);
    // The division by 100000 truncates toward zero, so -1 still belongs to kind 0 and -100000 is
    // the first id of kind -1.
    EXPECT_EQ(GetItemKind(-1), 0);
    EXPECT_EQ(GetItemKind(-100000), -1);

    struct Case {
        LONG id;
        int group;
        BOOL special;
    };
    // The ids sit on the edges between kinds: 599999 is the last of kind 5 and 600000 the first of
    // kind 6. Being special doesn't follow from the group, since kinds 13 and 14 share group 4 but
    // only 14 is special.
    const Case cases[] = {
        {-1, 0, FALSE},      {0, 0, FALSE},       {599999, 0, FALSE}, {600000, 1, FALSE},  {1199999, 1, FALSE},
        {1200001, 4, FALSE}, {1300001, 4, FALSE}, {1400001, 4, TRUE}, {1500001, 3, TRUE},  {1600001, 2, TRUE},
        {1700001, 4, FALSE}, {2000001, 4, FALSE}, {2100001, 3, TRUE}, {2200001, 4, FALSE}, {-100000, 4, FALSE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetItemKindGroup(c.id), c.group) << c.id;
        EXPECT_EQ(IsSpecialItemKind(c.id), c.special) << c.id;
    }
}

TEST(RuleHelpers, SmallTables)
{
    const LONG supply[] = {1400100, 1400200, 1400300, 1400400, 0, 0};
    const int types[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(GetSupplyItemId(types[i]), supply[i]) << types[i];

    // The ninth step lies past the end of the table and gives 0, as a negative step does.
    const int denominations[] = {1, 2, 5, 10, 20, 50, 100, 200, 0};
    for (int step = 0; step < 9; ++step) EXPECT_EQ(GetDenomination(step), denominations[step]) << step;
    EXPECT_EQ(GetDenomination(-1), 0);

    const int shipClass[] = {0, 0, 1, 2, 2, 0};
    for (int v = 0; v < 6; ++v) EXPECT_EQ(GetShipKindClass(v), shipClass[v]) << v;

    for (LONG v = -1; v <= 16; ++v) {
        const bool in = v == 9 || v == 10 || v == 11 || v == 14 || v == 15;
        EXPECT_EQ(IsKindIn9To11Or14Or15(v), in ? TRUE : FALSE) << v;
        const bool in023 = v == 0 || v == 2 || v == 3;
        EXPECT_EQ(IsKindIn0Or2Or3(v), in023 ? TRUE : FALSE) << v;
        EXPECT_EQ(IsNotKindIn0Or2Or3(v), in023 ? FALSE : TRUE) << v;
    }

    // Counting over the whole byte range and then naming ten different kinds fixes the set
    // exactly: no other kind can be special.
    int special = 0;
    for (int kind = 0; kind < 256; ++kind) special += IsCharacterKindSpecial(static_cast<BYTE>(kind)) ? 1 : 0;
    EXPECT_EQ(special, 10);
    for (BYTE kind : {3, 11, 17, 38, 43, 44, 45, 51, 59, 60}) EXPECT_TRUE(IsCharacterKindSpecial(kind)) << int(kind);
    EXPECT_TRUE(IsCharacterKind5(5));
    EXPECT_FALSE(IsCharacterKind5(6));
}

TEST(RuleHelpers, PercentagesAndPrices)
{
    EXPECT_EQ(Percent(1, 3), 33);
    EXPECT_EQ(Percent(-1, 3), -33);
    // a * 100 beyond 32 bits still gives the right quotient.
    EXPECT_EQ(Percent(30000000, 60000000), 50);
    EXPECT_EQ(Percent(7, 0), 0);
    // Half of the percentage is added to 50: 1 of 2 is 50 percent, giving 50 + 25 = 75, and -3 of
    // 1 is -300 percent, giving 50 - 150 = -100.
    EXPECT_EQ(HalfPercentAbove50(1, 2), 75);
    EXPECT_EQ(HalfPercentAbove50(-3, 1), -100);
    // The last rate counts by its distance from 100 in either direction, so 80 and 120 both raise
    // the price by 20 percent.
    EXPECT_EQ(ScalePriceByRates(1000, 100, 80), 1200.0f);
    EXPECT_EQ(ScalePriceByRates(1000, 100, 120), 1200.0f);
    EXPECT_EQ(ScalePriceByRates(1000, 50, 100), 500.0f);
    EXPECT_EQ(ScalePriceByRates(333, 100, 101), 336.0f);  // 336.33 truncated
    EXPECT_EQ(ScalePriceByRates(-333, 100, 101), -336.0f);
    // The full product is far beyond an int, so the result stops at the largest int, which as a
    // float rounds to 2147483648.
    EXPECT_EQ(ScalePriceByRates(INT_MAX, 10000, 300), 2147483647.0f);
}

TEST(RuleHelpers, AmountClamps)
{
    struct Case {
        LONGLONG in;
        LONGLONG to999;
        LONGLONG to1000;
    };
    // A value whose size is over the limit becomes the positive limit, even when it was negative:
    // -1000000001 gives 1000000000, while -1000000000 is kept. The low 32 bits of 0x100000001 are
    // just 1, so a comparison on those alone would let it through.
    const Case cases[] = {
        {0, 0, 0},
        {999999999, 999999999, 999999999},
        {1000000000, 999999999, 1000000000},
        {1000000001, 999999999, 1000000000},
        {-999999999, -999999999, -999999999},
        {-1000000000, 999999999, -1000000000},
        {-1000000001, 999999999, 1000000000},
        {LLONG_MIN, 999999999, 1000000000},
        {0x100000001LL, 999999999, 1000000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClampInt64To999999999(c.in), c.to999) << c.in;
        EXPECT_EQ(ClampInt64To1000000000(c.in), c.to1000) << c.in;
    }
    EXPECT_EQ(ClampUInt64To999999999(5), 5u);
    EXPECT_EQ(ClampUInt64To999999999(999999999), 999999999u);
    EXPECT_EQ(ClampUInt64To999999999(1000000000), 999999999u);
    EXPECT_EQ(ClampUInt64To999999999(0x100000005ULL), 999999999u);
    EXPECT_EQ(ClampUInt64To999999999(static_cast<ULONGLONG>(-1LL)), 999999999u);
}

// The 15-bit generator: state = state * 214013 + 2531011, value = bits 16..30.
int NextReference(unsigned int& state)
{
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on. From seed 1 the state
    // becomes 2745024, and its upper bits give 41.
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fff);
}

TEST(RuleHelpers, RandomFollowsTheFifteenBitGenerator)
{
    for (int n : {0, 1, 9, 99, 32767, 1000000}) {
        crt_srand(12345);
        unsigned int state = 12345;
        for (int i = 0; i < 50; ++i) {
            // n itself can be drawn: the raw value is at most 32767, so the quotient stays below n
            // + 1. For n = 1000000 the product passes 32 bits, hence the wide type.
            const long long expected = static_cast<long long>(NextReference(state)) * (n + 1LL) / 32768;
            const int got = GetRandom(n);
            ASSERT_EQ(got, expected) << "n " << n << " draw " << i;
            ASSERT_GE(got, 0);
            ASSERT_LE(got, n);
        }
    }
    crt_srand(7);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(GetRandom(0), 0);
}

// The known first draws after seeding with 1, independent of any reference
// generator written here: the raw values (n = 32767) and their scaled forms.
TEST(RuleHelpers, RandomGivesTheKnownSequenceForSeedOne)
{
    struct Case {
        int n;
        std::vector<int> draws;
    } cases[] = {
        {32767, {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}},
        {99, {0, 56, 19, 80, 58, 47, 35, 89, 82, 74}},
        {9, {0, 5, 1, 8, 5, 4, 3, 8, 8, 7}},
    };
    for (const Case& c : cases) {
        // Each row starts again from the same seed, so its draws are the first row scaled: 18467 *
        // 100 / 32768 gives 56, and 18467 * 10 / 32768 gives 5.
        crt_srand(1);
        std::vector<int> got;
        for (std::size_t i = 0; i < c.draws.size(); ++i) got.push_back(GetRandom(c.n));
        EXPECT_EQ(got, c.draws) << "n " << c.n;
    }
}

TEST(RuleHelpers, TickSpan)
{
    struct Case {
        DWORD from, to, span;
    };
    // When the counter has wrapped, the span is one less than the true distance: 0xFFFFFFF0 to
    // 0x10 is 0x20 ticks but counts as 0x1F, and 0xFFFFFFFF to 0 counts as 0.
    const Case cases[] = {
        {0, 0, 0},           {100, 250, 150},     {0xFFFFFFF0u, 0xFFFFFFFFu, 0xF}, {0xFFFFFFF0u, 0x10, 0x1F},
        {0xFFFFFFFFu, 0, 0}, {1, 0, 0xFFFFFFFEu},
    };
    for (const Case& c : cases) EXPECT_EQ(GetTickSpan(c.from, c.to), c.span) << c.from << " " << c.to;
}

}  // namespace
