// The started application holds the item data table of the generated tree
// and the quest record; the game core's reset and unload reach both.
#include "app_fixture.h"
#include "item_data.h"

TEST_F(AppTest, StartUpLoadsTheItemDataTableAndUnloadFreesIt)
{
    Start();
    const CItemDataTable& table = app->GetItemDataTable();
    for (const datagen::ItemDataEntry& e : datagen::SampleItemData()) EXPECT_NE(table.FindIdData(e.key), nullptr);
    ASSERT_NE(table.FindIdData(100001), nullptr);
    EXPECT_EQ(table.FindIdData(100001)->m_wValue1, 21);
    Exit();
    EXPECT_EQ(app->GetItemDataTable().GetCount(), 0);
}

TEST_F(AppTest, GameCoreResetClearsTheQuestRecord)
{
    Start();
    CQuestRecord& quest = app->GetQuestRecord();
    quest.m_dwId = 12;
    quest.m_strName = u"Spices";
    quest.GetProgress().m_dwState = 1;
    quest.GetProgress().m_dwValue1 = 4;
    EXPECT_TRUE(app->GetGameCore().Reset());
    EXPECT_EQ(quest.m_dwId, 0u);
    EXPECT_EQ(quest.GetProgress().m_dwState, 3u);
    EXPECT_EQ(quest.GetProgress().m_dwValue1, 0u);
}
