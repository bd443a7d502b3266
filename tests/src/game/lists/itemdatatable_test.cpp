// The item data table of data file 49 on files the generator makes.
#include <gtest/gtest.h>

#include "game/lists/itemdatatable.h"
#include "item_data.h"
#include "test_support.h"

namespace {

class ItemDataTableTest : public ::testing::Test {
protected:
    // One file name serves all calls, so a file has to be loaded before the next one is written,
    // as the loop over the bad files does.
    std::string Write(const datagen::Bytes& bytes) { return dir.Write("idata.bin", bytes).string(); }

    testsupport::TempDir dir;
    CItemDataTable table;
};

}  // namespace

TEST_F(ItemDataTableTest, GeneratedFileLoadsAndALaterEqualKeyReplacesTheEarlier)
{
    ASSERT_TRUE(table.LoadFile(Write(datagen::MakeItemDataFile(datagen::SampleItemData()))));
    EXPECT_EQ(table.GetCount(), 4);
    const CItemData* first = table.FindIdData(100001);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_dwKey, 100001u);
    EXPECT_EQ(first->m_wValue1, 21);
    EXPECT_EQ(first->m_wValue2, 5);
    ASSERT_NE(table.Find(1400100), nullptr);
    EXPECT_EQ(table.Find(1400100)->m_wValue2, 4);
    EXPECT_EQ(table.FindIdData(100002), nullptr);

    // Freeing has to empty the lookup as well as the count, or a later search could return an
    // entry that is gone.
    table.FreeIdData();
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.FindIdData(100001), nullptr);
}

TEST_F(ItemDataTableTest, ValuesAreLittleEndian)
{
    // The first four bytes are the count 1. The key bytes 04 03 02 01 then read as 0x01020304, and
    // 06 05 as 0x0506.
    ASSERT_TRUE(table.LoadFile(Write(testsupport::Hex("01000000 04030201 0605 0807"))));
    const CItemData* entry = table.FindIdData(0x01020304);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_wValue1, 0x0506);
    EXPECT_EQ(entry->m_wValue2, 0x0708);
}

TEST_F(ItemDataTableTest, BadFilesFailAndKeepWhatWasReadBefore)
{
    const datagen::Bytes sample = datagen::MakeItemDataFile(datagen::SampleItemData());
    struct Case {
        const char* name;
        datagen::Bytes bytes;
        int kept;
    };
    // The last column is the number of whole entries kept after the failure. The cut file has 4 +
    // 2 * 8 + 5 = 25 bytes: the count, two entries of 8 bytes and part of a third, so 2 are kept.
    const Case cases[] = {
        {"count of 0", datagen::MakeItemDataFile({{1, 2, 3}}, 0), 0},
        {"no count", {1, 0, 0}, 0},
        {"empty file", {}, 0},
        {"cut inside the third entry", datagen::Bytes(sample.begin(), sample.begin() + 4 + 2 * 8 + 5), 2},
        {"count beyond the file", datagen::MakeItemDataFile({{1, 2, 3}, {4, 5, 6}}, 3), 2},
        // Only the entries the file holds are read: no block for four
        // thousand million entries is asked for.
        {"largest count", datagen::MakeItemDataFile({{7, 1, 2}}, 0xFFFFFFFFu), 1},
    };
    for (const Case& c : cases) {
        // A fresh table for each case, so that entries kept from one bad file cannot count towards
        // the next.
        CItemDataTable t;
        EXPECT_FALSE(t.LoadFile(Write(c.bytes))) << c.name;
        EXPECT_EQ(t.GetCount(), c.kept) << c.name;
        // Runs after the count check, which therefore speaks of LoadFile alone.
        EXPECT_FALSE(t.LoadImage(c.bytes.data(), c.bytes.size())) << c.name;
    }
    EXPECT_FALSE(table.LoadFile((dir.path() / "missing.bin").string()));
}

TEST_F(ItemDataTableTest, MoreBytesThanTheCountNeedsAreNotRead)
{
    // Two entries are written under a count of 1, so the entry with key 4 lies past the end the
    // count sets.
    datagen::Bytes bytes = datagen::MakeItemDataFile({{1, 2, 3}, {4, 5, 6}}, 1);
    ASSERT_TRUE(table.LoadFile(Write(bytes)));
    EXPECT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.FindIdData(4), nullptr);
}

TEST_F(ItemDataTableTest, DataFile49OfTheProgramFolder)
{
    // Points the program folder at the temporary directory. The first load fails because the file
    // is not there yet; the same table then loads once it is written.
    testsupport::ScopedProgramFolder folder{dir.path()};
    EXPECT_FALSE(table.LoadIdData());
    std::string error;
    ASSERT_TRUE(datagen::WriteFileBytes(datagen::ClientPath(dir.path(), "0000\\bin\\idata.bin"),
                                        datagen::MakeItemDataFile(datagen::SampleItemData())))
        << error;
    EXPECT_TRUE(table.Load());
    EXPECT_NE(table.FindIdData(700002), nullptr);
}
