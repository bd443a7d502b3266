// The start-up model file and the figure chosen from it: a generated file
// of one record always gives that record, a count beyond the file is
// refused whole and the built-in models serve, and without records the
// built-in model is GetRandom(210) / 100.
#include <gtest/gtest.h>

#include "data/rulehelpers.h"
#include "datagen.h"
#include "startup/startupmodels.h"
#include "startup_models.h"
#include "test_support.h"
#include "win32/crt_rand.h"

namespace {

int Parts(LONG item, void*) { return item == 100001 ? 21 : item == 801 ? 33 : 255; }

TEST(StartupModelFileTest, ReadsTheGeneratedFileAndRefusesACountTheFileDoesNotHold)
{
    const datagen::Bytes sample = datagen::MakeStartupModelFile(datagen::SampleStartupModels());
    struct Case {
        const char* name;
        datagen::Bytes bytes;
        bool loads;
        std::size_t records;
    };
    const Case cases[] = {
        {"the generated record", sample, true, 1},
        {"no records", datagen::MakeStartupModelFile({}), true, 0},
        {"a count beyond the file", datagen::MakeStartupModelFile(datagen::SampleStartupModels(), 2), false, 0},
        {"a huge count", datagen::MakeStartupModelFile(datagen::SampleStartupModels(), 0xFFFFFFFFu), false, 0},
        {"a record cut short", datagen::Bytes(sample.begin(), sample.end() - 1), false, 0},
        {"no count", datagen::Bytes{1, 0}, false, 0},
    };
    for (const Case& c : cases) {
        CStartupModelFile file;
        EXPECT_EQ(file.LoadImage(c.bytes.data(), c.bytes.size()), c.loads) << c.name;
        EXPECT_EQ(file.GetRecords().size(), c.records) << c.name;
    }
    CStartupModelFile file;
    ASSERT_TRUE(file.LoadImage(sample.data(), sample.size()));
    const SStartupModel& r = file.GetRecords()[0];
    EXPECT_EQ(r.itemA, 100001u);
    EXPECT_EQ(r.itemB, 200003u);
    EXPECT_EQ(r.colourA[0], 0xb4);
    EXPECT_EQ(r.colourB[2], 0x40);
}

TEST(StartupModelFileTest, OneRecordIsAlwaysChosenWithItsItemsParts)
{
    const datagen::Bytes sample = datagen::MakeStartupModelFile(datagen::SampleStartupModels());
    CStartupModelFile file;
    ASSERT_TRUE(file.LoadImage(sample.data(), sample.size()));
    for (unsigned seed : {1u, 77u, 12345u}) {
        crt_srand(seed);
        const SStartupFigure figure = ChooseStartupFigure(file.GetRecords(), &Parts, nullptr);
        EXPECT_EQ(figure.appearance.m_entry[1].wNumber, 1) << seed;
        EXPECT_EQ(figure.equip[0].wPart, 21);
        EXPECT_EQ(figure.equip[0].byColour[0], 0xb4);
        EXPECT_EQ(figure.equip[0].byColour[3], 255);
        EXPECT_EQ(figure.equip[1].wPart, 255);  // 200003 has no part here
        EXPECT_EQ(figure.equip[2].wPart, 255);
        EXPECT_EQ(figure.equip[3].wPart, 255);
    }
}

TEST(StartupModelFileTest, WithoutRecordsTheBuiltInModelOfGetRandom210Over100)
{
    // The three built-in models differ in their first appearance byte.
    const WORD firstPart[3] = {2, 5, 7};
    int seen[3] = {0, 0, 0};
    for (unsigned i = 1; i < 200; ++i) {
        const unsigned seed = i * 104729u;
        crt_srand(seed);
        const int d = GetRandom(210) / 100;
        crt_srand(seed);
        const SStartupFigure figure = ChooseStartupFigure({}, &Parts, nullptr);
        ASSERT_GE(d, 0);
        ASSERT_LE(d, 2);
        EXPECT_EQ(figure.appearance.m_entry[0].wNumber, firstPart[d]) << seed;
        ++seen[d];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    // Model 0 wears item 801 twice, grey.
    const SStartupFigure zero = BuiltInStartupFigure(0, &Parts, nullptr);
    EXPECT_EQ(zero.equip[0].wPart, 33);
    EXPECT_EQ(zero.equip[1].wPart, 33);
    EXPECT_EQ(zero.equip[1].byColour[1], 0xb4);
}

// The data file itself: missing, the generated one, and one whose count
// runs past its records.
TEST(StartupModelFileTest, DataFile24FromTheProgramFolder)
{
    testsupport::TempDir dir;
    testsupport::ScopedProgramFolder folder(dir.path());
    CStartupModelFile file;
    EXPECT_FALSE(file.Load());
    dir.Write("0000/bin/00000005.bin", datagen::MakeStartupModelFile(datagen::SampleStartupModels()));
    EXPECT_TRUE(file.Load());
    EXPECT_EQ(file.GetRecords().size(), 1u);
    dir.Write("0000/bin/00000005.bin", datagen::MakeStartupModelFile(datagen::SampleStartupModels(), 3));
    EXPECT_FALSE(file.Load());
    EXPECT_TRUE(file.GetRecords().empty());
}

}  // namespace
