// Item names come from the running client's game core.
#include <gtest/gtest.h>

#include <string>

#include "app/ryonlineapp.h"
#include "data/datapath.h"
#include "datagen.h"
#include "game/model/item.h"
#include "test_support.h"
#include "text_tables.h"
#include "data/datacontext.h"

namespace {

// Prepares a data folder in which three tables have a known id and name in their first row, so the
// test can compare exact texts. The changed tables are written after the full data tree, because
// they have to be the version the client loads.
class ItemNameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(datagen::WriteDataTree(dir.path(), error)) << error;
        auto tables = datagen::SampleStaticTables();
        const auto& schemas = datagen::StaticTableSchemas();
        const struct {
            const char* table;
            std::uint32_t id;
            const char16_t* name;
        } named[] = {{"Equipment", 300001, u"Tricorne"},
                     {"Sail", 600001, u"Lateen Sail"},
                     {"TradeGoods", 1400100, u"Provisions"}};
        // Schemas and tables run in parallel, so the index of a schema found by name is also the
        // index of its rows. Only row 0 is changed.
        for (size_t i = 0; i < schemas.size(); ++i)
            for (const auto& entry : named)
                if (std::string(schemas[i].name) == entry.table) {
                    tables[i][0].id = entry.id;
                    tables[i][0].name = entry.name;
                }
        ASSERT_TRUE(datagen::WriteFileBytes(datagen::ClientPath(dir.path(), GetDataFileRelativePath(4)),
                                            datagen::MakeLocalizedFile(datagen::MakeStaticTablesContent(tables, {}))));
    }
    CDataContext context;
    testsupport::TempDir dir;
};

// The wrappers are built before the client and outlive it. The same hat reads Tricorne inside the
// inner scope and the empty text after it, so a name is looked up on each call and not kept in the
// wrapper.
TEST_F(ItemNameTest, WrappersNameTheirItemsFromTheBaseItemTable)
{
    testsupport::ScopedProgramFolder folder(dir.path());
    CEquipItem hat;
    hat.GetEquipData().m_nItemId = 300001;
    CShipPartsItem sail;
    sail.GetPartsData().SetItemId(600001);
    const COtherItem food(1400100);
    // An id without a name in the loaded tables gives the empty text, not an error.
    const COtherItem missing(300002);
    {
        CRyOnlineApp app;
        ASSERT_TRUE(app.GetGameCore().LoadData());
        EXPECT_EQ(CString(hat.GetName()), CString(u"Tricorne"));
        EXPECT_EQ(CString(hat.GetEquipData().GetItemName()), CString(u"Tricorne"));
        EXPECT_EQ(CString(sail.GetName()), CString(u"Lateen Sail"));
        EXPECT_EQ(CString(sail.GetPartsData().GetName()), CString(u"Lateen Sail"));
        EXPECT_EQ(CString(food.GetName()), CString(u"Provisions"));
        EXPECT_EQ(CString(missing.GetName()), CString());
    }
    // No client running: the empty text.
    EXPECT_EQ(CString(hat.GetName()), CString());
}

}  // namespace
