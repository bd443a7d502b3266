// The character information, hair and trading-house records: entries below
// the count, type lists of 1 to 13, colours from bytes, house icons and the
// town order.
#include "game/model/charainfo.h"

#include <gtest/gtest.h>

namespace {

TEST(CharaInfoData, EntriesBelowTheCountAndAmountHalves)
{
    CCharaInfoData info;
    EXPECT_EQ(info.GetEntry(0), nullptr);
    // The test writes no entry values, yet entry 2 already holds 5 in second: raising the count
    // exposes what the record filled in itself.
    info.SetEntryCount(3);
    ASSERT_NE(info.GetEntry(2), nullptr);
    EXPECT_EQ(info.GetEntry(2)->second, 5u);
    EXPECT_EQ(info.GetEntry(3), nullptr);
    EXPECT_EQ(info.GetEntry(-1), nullptr);
    // A count beyond the table does not widen the lookup: with 99 set, index 19 is still the last
    // to answer and 20 gives null.
    info.SetEntryCount(99);
    EXPECT_NE(info.GetEntry(19), nullptr);
    EXPECT_EQ(info.GetEntry(20), nullptr);
    info.SetFirstAmount(0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(info.m_llFirstAmount, -1);
    // The low half comes first: 2 + 1 * 0x100000000 is 0x100000002. With both halves all ones the
    // signed 64-bit amount reads as -1.
    info.SetSecondAmount(2, 1);
    EXPECT_EQ(info.m_llSecondAmount, 0x100000002LL);
}

TEST(SelectHairTypeData, TypesOfOneToThirteen)
{
    CSelectHairTypeData data;
    const BYTE types[14] = {4, 7, 9, 7, 1, 2, 3, 5, 6, 8, 10, 11, 12, 13};
    // Counts of 14 and 0 are refused whole, so the three types of the first call stay. The array
    // holds 14 bytes so that a count of 14 has real data behind it.
    data.SetTypes(3, types);
    data.SetTypes(14, types);
    data.SetTypes(0, types);
    EXPECT_EQ(data.GetTypeCount(), 3);
    EXPECT_EQ(data.GetType(2), 9);
    EXPECT_EQ(data.GetType(3), -1);
    EXPECT_EQ(data.FindType(7), 1);
    // The search stops at the stored count: 13 sits at index 13 of the source, far beyond the
    // three types kept.
    EXPECT_EQ(data.FindType(13), -1);
    data.SetTypes(13, types);
    EXPECT_EQ(data.GetType(12), 12);
    CSelectHairTypeData copy = data;
    EXPECT_EQ(copy.FindType(12), 12);
}

TEST(CommandCharaHair, ColoursFromBytes)
{
    // Opaque alpha fills the top byte, then red, green and blue: 10, 20, 30 become 0A, 14, 1E.
    EXPECT_EQ(CCommandCharaHair::MakeColor(10, 20, 30), 0xFF0A141Eu);
    EXPECT_EQ(CCommandCharaHair::MakeGrey(128), 0xFF808080u);
    EXPECT_EQ(CCommandCharaHair::MakeGrey(255), 0xFFFFFFFFu);
}

TEST(HongData, IconsAndTownOrder)
{
    CHongData none;
    SStillImageKey key;
    key.m_nImage = 77;
    // A house id of 0 has no icon, and the key keeps what the caller put in it.
    EXPECT_FALSE(none.GetIcon(key));
    EXPECT_EQ(key.m_nImage, 77);
    CHongData house;
    house.m_dwHouseId = 12;
    ASSERT_TRUE(house.GetIcon(key));
    EXPECT_EQ(key, (SStillImageKey{2, 3, 12}));
    EXPECT_EQ(house.m_dwEnabled, 1u);
    EXPECT_TRUE(house.GetTownName(nullptr).IsEmpty());
    CHongDataArray houses;
    for (DWORD town : {30u, 10u, 20u, 10u}) {
        CHongData h;
        h.m_dwTownId = town;
        houses.Add(h);
    }
    // Ascending by town id; the two houses of town 10 both stay.
    houses.Sort();
    std::vector<DWORD> towns;
    for (INT_PTR i = 0; i < houses.GetSize(); ++i) towns.push_back(houses[i].m_dwTownId);
    EXPECT_EQ(towns, (std::vector<DWORD>{10, 10, 20, 30}));
}

TEST(CompanyDetailData, NullTextsAndIndexedTexts)
{
    CCompanyDetailData detail;
    detail.SetText(0, u"Guild");
    detail.SetText(0, nullptr);
    EXPECT_TRUE(detail.GetText(0).IsEmpty());
    detail.SetText(4, u"outside");
    EXPECT_TRUE(detail.GetText(4).IsEmpty());
    detail.SetIndexedText(1, u"Second");
    detail.SetIndexedText(2, u"ignored");
    // The result is a pointer and is null outside indexes 0 and 1, so it needs a check before use.
    // A null text given to a valid index is stored as an empty string instead.
    ASSERT_NE(detail.GetIndexedText(1), nullptr);
    EXPECT_EQ(*detail.GetIndexedText(1), CString(u"Second"));
    EXPECT_EQ(detail.GetIndexedText(2), nullptr);
    EXPECT_EQ(detail.GetIndexedText(-1), nullptr);
    detail.SetIndexedText(0, nullptr);
    EXPECT_TRUE(detail.GetIndexedText(0)->IsEmpty());
}

}  // namespace
