// Supply lines, race records with their time texts, and the race and
// cruising records.
#include <gtest/gtest.h>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "game/model/supplydata.h"
#include "test_support.h"
#include "text_tables.h"

// Checks how supply goods become result lines, which values new supply, race and cruise records
// start with, and how race times turn into text. The time test needs its message table loaded and
// set in the data context before a record is asked for its text.
TEST(SupplyData, ResultLinesOfTheFirstFourGoods)
{
    CSupplyData::CGoodsArray goods;
    for (LONG id = 1; id <= 5; ++id) {
        CSupplyData::CGoods g;
        g.m_nGoodsId = id;
        g.m_strName = u"Water";
        g.m_llUnitPrice = 10 * id;
        // The amounts 60001 to 60005 do not fit a signed 16-bit number, so the lines must widen
        // them as unsigned: 60004 has to stay 60004.
        g.m_wAmount = static_cast<WORD>(60000 + id);
        goods.Add(g);
    }
    CSupplyAfterDataList lines;
    MakeSupplyAfterLines(goods, lines);
    // Five goods go in and four lines come out, in the order of the goods. Id 5 is therefore not
    // found.
    ASSERT_EQ(lines.GetCount(), 4);
    const CSupplyAfterData& last = *lines.GetAt(3);
    EXPECT_EQ(last.m_nGoodsId, 4);
    EXPECT_EQ(last.m_nAmount, 60004);
    EXPECT_EQ(last.m_llUnitPrice, 40);
    EXPECT_EQ(last.m_nAdded, 0);
    EXPECT_EQ(last.m_nFlag, 0);
    EXPECT_EQ(lines.Find(2), lines.GetAt(1));
    EXPECT_EQ(lines.Find(5), nullptr);
}

TEST(SupplyData, Defaults)
{
    const CSupplyGoodsData line;
    EXPECT_EQ(line.m_nFlag, 1);
    const CShipRaceInfoData race;
    EXPECT_EQ(race.GetValue6(), 2);
    EXPECT_EQ(race.GetValue(3), 0);
    EXPECT_TRUE(race.GetRecords().IsEmpty());
    CAutoCruiseInfo cruise;
    cruise.Set(1, 2, 3);
    const CAutoCruiseInfo copy = cruise;
    EXPECT_EQ(copy.m_nValues[2], 3);
    CSupplyGoodsDataList list;
    list.Add(std::make_unique<CSupplyGoodsData>());
    // A null pointer is not stored, so the count stays at 1.
    list.Add(nullptr);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(SupplyData, RaceTimesFormatThroughTheirMessages)
{
    CDataContext context;
    testsupport::TempDir dir;
    const auto path = dir.Write(
        "dt000002.bin",
        datagen::MakeLocalizedFile(datagen::MakeMessageTable(
            {{910,
              {datagen::Par(0, 1, u"%d"), datagen::Lit(u"h"), datagen::Par(0, 2, u"%d"), datagen::Lit(u"m"),
               datagen::Par(0, 3, u"%d"), datagen::Lit(u"s")}},
             {911, {datagen::Par(0, 1, u"%d"), datagen::Lit(u"'"), datagen::Par(0, 2, u"%d"), datagen::Lit(u"\"")}}},
            6)));
    CFormatMessageMap map;
    ASSERT_TRUE(map.Load(path.string()));
    context.SetGameMessageMap(0, &map);
    CShipRaceRecord record;
    // From 3600 seconds on, the text uses message 910 with hours; below that it uses 911 with
    // minutes and seconds only. 7384 is 2 x 3600 + 3 x 60 + 4, hence 2h3m4s.
    const std::pair<LONG, const char16_t*> cases[] = {
        {3599, u"59'59\""}, {3600, u"1h0m0s"}, {3661, u"1h1m1s"}, {0, u"0'0\""}, {7384, u"2h3m4s"}};
    for (const auto& [seconds, text] : cases) {
        record.SetTime(seconds);
        EXPECT_EQ(record.GetTimeText(), CString(text)) << seconds;
    }
}
