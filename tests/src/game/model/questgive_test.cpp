// The quest give-item candidates and the quest message record.
#include <gtest/gtest.h>

#include "game/model/questgive.h"

namespace {

// Checks the candidate array and message records by filling them by hand and reading back the
// results. Candidate puts its number in the first of the three key values and leaves the others
// zero, so a test can tell entries with the same item id apart by key alone. Sorting depends on
// the kind first and then on the sub value, which comes from the equipment or the parts data
// depending on the item id. The last test assigns whole records and looks for the nested
// candidates in the copy.
CQuestGiveItem Candidate(LONG id, DWORD key)
{
    CQuestGiveItem item;
    item.SetItemId(id);
    item.SetKey(CItemID(key, 0, 0));
    return item;
}

}  // namespace

TEST(QuestGive, FindAndRemoveByKey)
{
    CQuestGiveItemArray array;
    // Key 2 is there twice so that the lookup and the removal both have to choose between equal
    // keys.
    for (DWORD key : {1u, 2u, 2u}) {
        CQuestGiveItem item = Candidate(1400001, key);
        array.Add(item);
    }
    EXPECT_EQ(array.FindByKey(CItemID(2, 0, 0)), &array[1]);
    EXPECT_EQ(array.RemoveByKey(CItemID(9, 0, 0)), 0);
    EXPECT_EQ(array.GetSize(), 3);
    // One call removes a single match. The second entry with key 2 moves down to index 1, which is
    // why the size is 2 and not 1.
    EXPECT_EQ(array.RemoveByKey(CItemID(2, 0, 0)), 1);
    ASSERT_EQ(array.GetSize(), 2);
    EXPECT_EQ(array[1].GetKey(), CItemID(2, 0, 0));
    EXPECT_EQ(array.FindByKey(CItemID(9, 0, 0)), nullptr);
}

TEST(QuestGive, SortByKindRankIdThenSubValueDescending)
{
    CQuestGiveItemArray array;
    CQuestGiveItem low = Candidate(100001, 1);
    low.GetEquipData().m_bySubValue = 2;
    CQuestGiveItem high = Candidate(100001, 2);
    high.GetEquipData().m_bySubValue = 7;
    CQuestGiveItem part = Candidate(700001, 3);
    part.GetPartsData().SetSubValue(9);
    CQuestGiveItem goods = Candidate(1400001, 4);
    for (CQuestGiveItem* item : {&part, &low, &goods, &high}) array.Add(*item);
    array.Sort();
    // The goods come first and the part last, although 700001 is the smaller id. Between the two
    // pieces with id 100001 the sub value 7 goes before 2.
    const DWORD order[4] = {4, 2, 1, 3};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(array[i].GetKey().m_dwKey[0], order[i]) << i;
    EXPECT_EQ(array[1].GetSortValue(), 7u);
    EXPECT_EQ(array[3].GetSortValue(), 9u);
    EXPECT_EQ(array[0].GetSortValue(), 0u);
}

TEST(QuestGive, StatesOfWornPiecesAndFittedParts)
{
    CQuestGiveItem worn = Candidate(100001, 1);
    worn.GetEquipData().m_bySlot = 0;
    EXPECT_EQ(worn.GetState(), 1);
    CQuestGiveItem part = Candidate(700001, 2);
    // The reference ship alone leaves the state at 0. Fitted on ship 3, the same as the reference,
    // gives 1, and fitted on ship 4 gives 2.
    part.GetPartsData().SetReferenceShipId(3);
    EXPECT_EQ(part.GetState(), 0);
    part.GetPartsData().SetFittedShipId(3);
    EXPECT_EQ(part.GetState(), 1);
    part.GetPartsData().SetFittedShipId(4);
    EXPECT_EQ(part.GetState(), 2);
    EXPECT_EQ(Candidate(1400001, 3).GetState(), 0);
}

TEST(QuestGive, RecordCopiesValuesAndCandidates)
{
    CQuestGiveItemData data;
    EXPECT_EQ(data.GetValue1(), 0);
    data.SetValue1(11);
    data.SetValue2(3);
    CQuestGiveItem item = Candidate(100001, 5);
    data.GetItems().Add(item);
    CQuestGiveItemData copy;
    copy = data;
    EXPECT_EQ(copy.GetValue1(), 11);
    EXPECT_EQ(copy.GetValue2(), 3);
    ASSERT_EQ(copy.GetItems().GetSize(), 1);
    // The availability was never set here, so the 1 is the default of a new candidate carried
    // through the copy.
    EXPECT_EQ(copy.GetItems()[0].GetAvailable(), 1);
    CQuestMessageData message;
    message.m_strText2 = u"Go";
    message.m_nValue3 = -1;
    const CQuestMessageData messageCopy = message;
    EXPECT_EQ(messageCopy.m_strText2, CString(u"Go"));
    EXPECT_EQ(messageCopy.m_nValue3, -1);
}
