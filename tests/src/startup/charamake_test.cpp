// The character making state: the request states, the account's characters,
// the making data block (checked whole when it arrives) with its reads, the
// defaults of a new character and the create record.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "chara_making.h"
#include "startup/charamake.h"

namespace {

using datagen::Bytes;

// Low byte first, the order the block uses for its 16-bit fields: 300 (0x012C) goes out as 0x2C,
// 0x01.
void PutU16(Bytes& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// {uint16, uint16, uint16} records of sections 2 to 4.
Bytes Triples(std::initializer_list<std::array<std::uint16_t, 3>> records)
{
    // The braces make a one-byte vector holding the count, not a vector of that many bytes. One
    // record {1, 0, 30} becomes 1, 1, 0, 0, 0, 30, 0: seven bytes. The count is cast to a byte, so
    // a list must stay at 255 records or fewer.
    Bytes out{static_cast<std::uint8_t>(records.size())};
    for (const auto& r : records)
        for (std::uint16_t v : r) PutU16(out, v);
    return out;
}

class CharaMakeTest : public ::testing::Test {
protected:
    // The sample with some sections replaced.
    bool Load(const std::array<Bytes, 24>& sections)
    {
        const Bytes block = datagen::MakeCharaMakingBlock(sections);
        // SetMakingData reports refusal as FALSE, so a test that replaces a section must assert
        // Load before it reads anything back.
        return manager.SetMakingData(static_cast<DWORD>(block.size()), block.data()) != FALSE;
    }
    // gtest builds a new fixture for each test, so replaced sections never reach the next test and
    // the untouched ones keep their sample content.
    std::array<Bytes, 24> sections = datagen::SampleCharaMakingSections();
    CCharaMakeManager manager;
};

TEST_F(CharaMakeTest, RequestStatesRunThreePerRequestAndCreateKeepsItsValue)
{
    // The idle state is 15, one past the last request's states (12, 13, 14), so it cannot be taken
    // for an answer to a request.
    EXPECT_EQ(manager.GetRequestState(), 15);
    EXPECT_FALSE(manager.IsListWaiting());
    struct Case {
        void (CCharaMakeManager::*begin)();
        void (CCharaMakeManager::*set)(BOOL, LONG);
        BOOL (CCharaMakeManager::*waiting)() const;
        BOOL (CCharaMakeManager::*done)() const;
        // Position of the request in the state numbering: 3k is waiting, 3k + 1 failed, 3k + 2
        // done. For the create request (k 2) these are 6, 7 and 8.
        int k;
    };
    // The cases share one manager and must stay in this order: the create case leaves 0x102 behind
    // and the delete and select cases still expect to read it, while the first two expect 0.
    const Case cases[] = {
        {&CCharaMakeManager::BeginListRequest, &CCharaMakeManager::SetListResult, &CCharaMakeManager::IsListWaiting,
         &CCharaMakeManager::IsListDone, 0},
        {&CCharaMakeManager::BeginMakingDataRequest, &CCharaMakeManager::SetMakingDataResult,
         &CCharaMakeManager::IsMakingDataWaiting, &CCharaMakeManager::IsMakingDataDone, 1},
        {&CCharaMakeManager::BeginCreateRequest, &CCharaMakeManager::SetCreateResult,
         &CCharaMakeManager::IsCreateWaiting, &CCharaMakeManager::IsCreateDone, 2},
        {&CCharaMakeManager::BeginDeleteRequest, &CCharaMakeManager::SetDeleteResult,
         &CCharaMakeManager::IsDeleteWaiting, &CCharaMakeManager::IsDeleteDone, 3},
        {&CCharaMakeManager::BeginSelectRequest, &CCharaMakeManager::SetSelectResult,
         &CCharaMakeManager::IsSelectWaiting, &CCharaMakeManager::IsSelectDone, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        (manager.*c.begin)();
        EXPECT_EQ(manager.GetRequestState(), 3 * c.k);
        EXPECT_TRUE((manager.*c.waiting)());
        EXPECT_EQ(manager.GetResultCode(), 0);
        (manager.*c.set)(TRUE, -1039);
        EXPECT_EQ(manager.GetRequestState(), 3 * c.k + 1);
        EXPECT_FALSE((manager.*c.waiting)());
        // A failed request is neither waiting nor done, so code that polls only those two never
        // sees the failure; the state or the result code tells it.
        EXPECT_FALSE((manager.*c.done)());
        EXPECT_EQ(manager.GetResultCode(), -1039);
        (manager.*c.begin)();
        (manager.*c.set)(FALSE, 0x102);
        EXPECT_EQ(manager.GetRequestState(), 3 * c.k + 2);
        EXPECT_TRUE((manager.*c.done)());
        // Only the create answer's value is kept.
        EXPECT_EQ(manager.GetResultValue(), c.k >= 2 ? 0x102 : 0);
    }
}

TEST_F(CharaMakeTest, TheListDropsIdZeroAndARemovedCharacterIsGoneOnce)
{
    CArray<CGameCharacterInfo> answer;
    answer.SetSize(3);
    answer[0].dwCharaID = 7;
    answer[0].strName = u"Ann";
    answer[1].dwCharaID = 0;
    answer[2].dwCharaID = 9;
    answer[2].dwValue2 = 44;
    manager.CopyCharacterList(answer);
    // Three entries went in and the middle one, with id 0, was skipped. The entry that was at
    // index 2 is now at index 1, so positions in the answer are not positions in the list.
    ASSERT_EQ(manager.GetCharacterList().GetSize(), 2);
    EXPECT_EQ(manager.GetCharacterList()[0].strName, CString(u"Ann"));
    EXPECT_EQ(manager.GetCharacterList()[1].dwValue2, 44u);
    EXPECT_EQ(manager.RemoveCharacter(7), 1);
    // The return value tells whether something was removed: a second removal of the same id finds
    // nothing and returns 0.
    EXPECT_EQ(manager.RemoveCharacter(7), 0);
    ASSERT_EQ(manager.GetCharacterList().GetSize(), 1);
    EXPECT_EQ(manager.FindCharacter(9)->dwCharaID, 9u);
    EXPECT_EQ(manager.FindCharacter(7), nullptr);
}

TEST_F(CharaMakeTest, AStyleIndexOutOfRangeSelectsTheFirstStyleEverywhere)
{
    // Styles: body 4 on part 40, body 5 on part 50, body 6 on part 60; the
    // lists keyed by them hold one value each for the first style.
    sections[10] = {3, 4, 40, 5, 50, 6, 60};
    // These lists are a count byte followed by key and value pairs. This one is keyed by the part
    // of the style (40 gives 7, 50 gives 8), the next one by its body (4 gives 9, 5 gives 10).
    sections[11] = {2, 40, 7, 50, 8};
    sections[13] = {2, 4, 9, 5, 10};
    // One record for body 4 whose item is stored low byte first: 0x10, 0x27, 0, 0 is 0x2710, which
    // is 10000.
    sections[16] = {1, 1, 4, 0x10, 0x27, 0, 0};
    ASSERT_TRUE(Load(sections));
    CCharaMakeParam param;
    // 200 is far past the last style index, 2. The selection itself is stored as given; the reads
    // fall back to style 0.
    param.SetSelection(CCharaMakeParam::SEL_STYLE, 200);
    EXPECT_EQ(manager.GetBodyType(param), 4);
    EXPECT_EQ(manager.GetBodyPartId(param), 40);
    // The direct lookup has the same fallback, tested with 3, the first index past the end.
    EXPECT_EQ(manager.GetBodyTypeOf(3), 4);
    EXPECT_EQ(manager.GetPart2Type(param), 7);
    EXPECT_EQ(manager.GetPart1Variant(param), 9);
    std::vector<LONG> items;
    EXPECT_EQ(manager.GetEquipCandidates(items, param, 0), 1);
    EXPECT_EQ(items.front(), 10000);
    param.SetSelection(CCharaMakeParam::SEL_STYLE, 1);
    EXPECT_EQ(manager.GetBodyType(param), 5);
    // Body 5 has no item record. An empty result here shows that the fallback applies to the style
    // index and not to a missing key.
    EXPECT_EQ(manager.GetEquipCandidates(items, param, 0), 0);
}

TEST_F(CharaMakeTest, CountsOfVariantsAndTypesFollowTheirKeys)
{
    // The pairs have the keys 2, 2 and 3 and the count covers keys of one parity, so a key that
    // appears twice counts twice.
    sections[13] = {3, 2, 1, 2, 2, 3, 1};
    // The keys are 5, 5 and 133. The top bit of a key is masked off before comparing, so all three
    // belong together.
    sections[11] = {3, 5, 1, 5, 2, 133, 3};
    ASSERT_TRUE(Load(sections));
    // Two even keys, one odd key.
    EXPECT_EQ(manager.GetPart1VariantCount(), 2);
    // 133 & 0x7F is 5.
    EXPECT_EQ(manager.GetPart2TypeCount(), 3);
}

TEST_F(CharaMakeTest, JobParametersAndSkillsOfTheNationAndTheJob)
{
    // Records are job, index, value. Index 2 appears twice on purpose, because the two ways of
    // reading it differ below.
    sections[2] = Triples({{1, 0, 30}, {1, 2, 10}, {1, 3, 99}, {1, 2, 12}});
    // Here the records are nation, skill id, value, and in the next section job, skill id, value.
    // Each section has one record with value 0 and one of another key that must not be picked up.
    sections[3] = Triples({{2, 11, 5}, {2, 12, 0}, {2, 13, 7}, {1, 14, 4}});
    sections[4] = Triples({{1, 21, 3}, {1, 22, 0}, {1, 23, 4}, {2, 24, 6}});
    ASSERT_TRUE(Load(sections));
    // No record for index 1.
    EXPECT_EQ(manager.FindJobParam(1, 1), 0);
    // The lookup returns the first match, 10, while ApplyJob further down ends with the later
    // record's 12.
    EXPECT_EQ(manager.FindJobParam(1, 2), 10);
    CCharaMakeParam param;
    param.SetNation(2);
    param.SetJob(1);
    manager.ApplyNation(param);
    manager.ApplyJob(param);
    EXPECT_EQ(param.GetNationSkills()[0].nSkillId, 11);
    // Skill 12 has value 0 and takes no slot among the nation skills, so 13 moves up to slot 1.
    EXPECT_EQ(param.GetNationSkills()[1].nSkillId, 13);
    EXPECT_EQ(param.GetNationSkills()[1].nValue, 7);
    EXPECT_EQ(param.GetNationSkills()[2].nSkillId, 0);
    EXPECT_EQ(param.GetJobSkills()[0].nSkillId, 21);
    // Job skills keep their record position instead: skill 22 has value 0 and leaves an empty
    // slot, and 23 stays in slot 2.
    EXPECT_EQ(param.GetJobSkills()[1].nSkillId, 0);
    EXPECT_EQ(param.GetJobSkills()[2].nSkillId, 23);
    // The later record of index 2 wins, index 3 is ignored.
    EXPECT_EQ(param.GetJobParam(0), 30);
    EXPECT_EQ(param.GetJobParam(2), 12);
    // The combined list holds just the skills with a value, 21, 23, 11 and 13, with the job's in
    // front of the nation's.
    EXPECT_EQ(param.GetAllSkills().size(), 4u);
    EXPECT_EQ(param.GetAllSkills().front().nSkillId, 21);
    // Five is neither the six matching records nor the four with a value: a zero-valued record
    // counts on one of the two sides only.
    EXPECT_EQ(manager.CountSkillsOf(2, 1), 3 + 2);
}

TEST_F(CharaMakeTest, TheDefaultsComeFromTheFirstNationAndJob)
{
    // The first entry is deliberately not the lowest id, so a default that picked the smallest
    // number would give 1 and fail.
    sections[0] = {2, 2, 1};
    sections[1] = {2, 2, 1};
    ASSERT_TRUE(Load(sections));
    CCharaMakeParam param;
    // Leftovers of an earlier character. InitParam must clear the name, the selections and the
    // equipment as well as fill in the defaults.
    param.SetName(u"old");
    param.SetSelection(CCharaMakeParam::SEL_PART0_COLOR, 3);
    param.SetEquipmentItem(100001);
    manager.InitParam(param);
    EXPECT_EQ(param.GetNation(), 2);
    EXPECT_EQ(param.GetJob(), 2);
    EXPECT_TRUE(param.GetName().IsEmpty());
    EXPECT_EQ(param.GetSelection(CCharaMakeParam::SEL_PART0_COLOR), 0);
    EXPECT_EQ(param.GetEquipment(CCharaMakeParam::EQUIP_KIND1), 0);
    // Job 2 of the sample: index 0 15, index 2 25.
    EXPECT_EQ(param.GetJobParam(0), 15);
    EXPECT_EQ(param.GetJobParam(2), 25);
}

TEST_F(CharaMakeTest, TheAppearanceAndTheCreateRecord)
{
    sections[12] = {3, 0, 1, 2};
    sections[13] = {1, 0, 15};
    // One colour pair of four bytes each. Bytes come out in reverse order: the third stored byte,
    // 0x11, is the first colour byte of the appearance.
    sections[14] = {1, 0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0};
    ASSERT_TRUE(Load(sections));
    CCharaMakeParam param;
    param.SetName(u"Mara");
    param.SetNation(2);
    param.SetJob(1);
    param.SetSelection(CCharaMakeParam::SEL_PART1_GROUP, 2);
    SCharaAppearance look;
    manager.MakeAppearance(look, param);
    // The appearance joins group and variant in one number: 2 * 1000 + 15 = 2015. The create
    // record below keeps them apart, in bytes 7 and 8.
    EXPECT_EQ(look.m_entry[1].wNumber, 2015);
    EXPECT_EQ(look.m_entry[0].byColour[0], 0x11);
    EXPECT_EQ(look.m_entry[0].byColour[2], 0x33);

    // Only a kind-2 item: the fourth item field.
    param.SetEquipmentItem(200003);
    SCharaCreateRecord record;
    manager.BuildMakeRecord(record, param);
    // The kinds without an item are written as 0, so a single item does not slide forward into the
    // first field.
    EXPECT_EQ(record.dwValues[0], 0u);
    EXPECT_EQ(record.dwValues[1], 0u);
    EXPECT_EQ(record.dwValues[2], 0u);
    EXPECT_EQ(record.dwValues[3], 200003u);
    EXPECT_EQ(record.strName, CString(u"Mara"));
    EXPECT_EQ(record.byAttr2, 2);
    EXPECT_EQ(record.wValue, 1);
    EXPECT_EQ(record.byAppearance[7], 2);
    EXPECT_EQ(record.byAppearance[8], 15);
    EXPECT_EQ(record.byAppearance[4], 0x44);
}

TEST_F(CharaMakeTest, ABrokenBlockIsRefusedWhole)
{
    // A good block goes in first, so that the loop can show a refusal leaves it in place.
    ASSERT_TRUE(Load(sections));
    const Bytes good = datagen::SampleCharaMaking();
    struct Case {
        const char* name;
        Bytes block;
    };
    std::vector<Case> cases;
    for (int empty : {10, 14, 15, 23}) {
        auto s = datagen::SampleCharaMakingSections();
        s[static_cast<std::size_t>(empty)] = {0};
        cases.push_back({"an empty required section", datagen::MakeCharaMakingBlock(s)});
    }
    Bytes past = good;
    // Entry 5 of the table of two-byte offsets becomes 0x0FFF, 4095, which lies beyond the block.
    past[2 * 5] = 0xFF;
    past[2 * 5 + 1] = 0x0F;
    cases.push_back({"an offset past the end", past});
    cases.push_back({"records past the end", Bytes(good.begin(), good.end() - 3)});
    // 20 bytes hold only 10 of the 24 offsets, so the size has to be checked before the table is
    // read.
    cases.push_back({"no offset table", Bytes(good.begin(), good.begin() + 20)});
    {
        auto s = datagen::SampleCharaMakingSections();
        s[15] = {65};
        // One count byte and eight bytes a pair: the section has its full length, so it is refused
        // for its count and not for missing data.
        s[15].resize(1 + 65 * 8, 1);
        cases.push_back({"65 colour pairs", datagen::MakeCharaMakingBlock(s)});
    }
    {
        auto s = datagen::SampleCharaMakingSections();
        s[23] = {19};
        s[23].resize(1 + 19 * 28, 0);
        cases.push_back({"19 placements", datagen::MakeCharaMakingBlock(s)});
    }
    {
        auto s = datagen::SampleCharaMakingSections();
        s[3] = {86};
        for (int i = 0; i < 86; ++i) s[3].insert(s[3].end(), {1, 0, 2, 0, 3, 0});
        cases.push_back({"86 records of one nation", datagen::MakeCharaMakingBlock(s)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CCharaMakeManager::CheckMakingData(c.block.data(), static_cast<DWORD>(c.block.size())));
        EXPECT_FALSE(manager.SetMakingData(static_cast<DWORD>(c.block.size()), c.block.data()));
        // The block held before stays.
        EXPECT_TRUE(manager.HasMakingData());
        std::vector<CCharaMakeStyle> styles;
        // Reading the three sample styles proves the old data is still usable, which HasMakingData
        // alone would not show.
        EXPECT_EQ(manager.GetStyleList(styles), 3);
    }
    // At the limits the block is taken.
    auto s = datagen::SampleCharaMakingSections();
    // Every count here is one below a refused one: 64, 18 and 85 against 65, 19 and 86.
    s[15] = {64};
    s[15].resize(1 + 64 * 8, 1);
    s[23] = {18};
    s[23].resize(1 + 18 * 28, 0);
    s[3] = {85};
    for (int i = 0; i < 85; ++i) s[3].insert(s[3].end(), {1, 0, 2, 0, 3, 0});
    ASSERT_TRUE(Load(s));
    std::vector<CCharaMakePos> placements;
    EXPECT_EQ(manager.GetBodyPlacements(placements), 18);
    std::vector<CCharaMakeColor> colours;
    EXPECT_EQ(manager.GetPart2ColorList(colours), 64);
}

TEST_F(CharaMakeTest, TheSamplesPlacementsAndGivenItem)
{
    ASSERT_TRUE(Load(sections));
    std::vector<CCharaMakePos> placements;
    ASSERT_EQ(manager.GetBodyPlacements(placements), 3);
    EXPECT_EQ(placements[2].nIndex, 2);
    EXPECT_FLOAT_EQ(placements[2].fPos[0], 100.0f);
    // The fourth component is 1 for a position and 0 for a direction, the usual homogeneous form:
    // a matrix then moves the point but only rotates the direction.
    EXPECT_FLOAT_EQ(placements[2].fPos[3], 1.0f);
    EXPECT_FLOAT_EQ(placements[2].fDir[2], 1.0f);
    EXPECT_FLOAT_EQ(placements[2].fDir[3], 0.0f);
    EXPECT_EQ(manager.GetGivenItem(), 200003);
    std::vector<BYTE> nations;
    EXPECT_EQ(manager.GetNationList(nations), 2);
}

TEST_F(CharaMakeTest, TheGivenItemIsTheWordAfterTheFirstByteWhateverThatByteHolds)
{
    // The given item's section is one byte and one word: the byte is no
    // record count, so a 0 or a large value there leaves the item as sent.
    struct Case {
        BYTE first;
        std::uint32_t item;
    };
    // 0x01020304 has four different bytes, so a wrong byte order would show; {0, 0} covers a block
    // that gives no item.
    const Case cases[] = {{0, 200003}, {1, 200003}, {2, 1500002}, {255, 0x01020304}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.first) << " " << c.item);
        // The item is split low byte first: 200003 is 0x00030D43 and is stored as 0x43, 0x0D,
        // 0x03, 0x00.
        sections[22] = {c.first, BYTE(c.item), BYTE(c.item >> 8), BYTE(c.item >> 16), BYTE(c.item >> 24)};
        ASSERT_TRUE(Load(sections));
        EXPECT_EQ(manager.GetGivenItem(), LONG(c.item));
    }
}

}  // namespace
