// The interface lookups: graphic ids, still numbers, message texts, colours,
// the blink value, the comparison texts and the anchors over characters.
#include <gtest/gtest.h>

#include "data/charalist.h"
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/uitables.h"
#include "game/affairs/affairrecipes.h"
#include "test_support.h"
#include "text_tables.h"

namespace {

// Both fields are int so that one type serves every id loop: negative arguments can be listed
// directly, and the item kind loop casts to DWORD itself.
struct IdCase {
    int argument;
    int expected;
};

// Most cases sit on either side of a step or table end, so a shifted boundary fails at once. The
// trend steps, for example, change between -15 and -14, -2 and -1, 1 and 2, and 19 and 20; 65536 +
// 30 wraps to 30 and lands in the top step.
TEST(UiTablesTest, GraphicIdsFollowTheirTablesAndAnswerTheirDefaultsOutside)
{
    // Arguments below 8 give 609 plus the argument, with no floor at zero: 7 gives 616 and -3
    // gives 606. From 8 on the answer is 608.
    for (const IdCase& c : {IdCase{8, 608}, {100, 608}, {0, 609}, {7, 616}, {-3, 606}})
        EXPECT_EQ(GetRankGraphicId(c.argument), c.expected) << c.argument;
    // The change is a signed 16-bit value.
    for (const IdCase& c : {IdCase{-15, 240},
                            {-14, 241},
                            {-2, 241},
                            {-1, 242},
                            {1, 242},
                            {2, 243},
                            {19, 243},
                            {20, 244},
                            {65535, 242},
                            {65536 + 30, 244}})
        EXPECT_EQ(GetTrendGraphicId(c.argument), c.expected) << c.argument;
    // Among the 14xxxxx ids an exact match is needed: 1400100 has a graphic, while its neighbour
    // 1400101 gives -1.
    for (const IdCase& c : {IdCase{1400100, 140},
                            {1400200, 141},
                            {1400300, 149},
                            {1400400, 150},
                            {1400500, -1},
                            {1400101, -1},
                            {1600001, 211},
                            {700001, 174},
                            {0, 134},
                            {500000, 139},
                            {2100000, 264},
                            {2200000, -1}})
        EXPECT_EQ(GetItemKindGraphicId(static_cast<DWORD>(c.argument)), c.expected) << c.argument;
    EXPECT_EQ(GetRecordTypeGraphicId(17), 146);
    EXPECT_EQ(GetRecordTypeGraphicId(18), -1);
    // The default here is 134, not the -1 of the record type and genre lookups, so callers cannot
    // detect a bad equip type by its sign.
    EXPECT_EQ(GetEquipTypeGraphicId(5), 139);
    EXPECT_EQ(GetEquipTypeGraphicId(6), 134);
    EXPECT_EQ(GetGenreGraphicId(18), 315);
    EXPECT_EQ(GetGenreGraphicId(19), -1);
    EXPECT_EQ(GetFleetMarkGraphicId(22), 0x200FB);
    EXPECT_EQ(GetDrinkGraphicId(2), 158);
    EXPECT_EQ(GetDiscoverFlowGraphicId(4), 0x200FF);
    EXPECT_EQ(GetPlateRankGraphicId(14, 3), 0x200E2u);
    EXPECT_EQ(GetPlateRankGraphicId(1, 7), 0x200E1u);
    EXPECT_EQ(GetPlateRankGraphicId(1, 8), 0x200DAu);
    EXPECT_EQ(GetNationPictureStill(7), 160);
    // The two ends differ: below the table the still is 0, above it 40.
    EXPECT_EQ(GetNationPictureStill(-1), 0);
    EXPECT_EQ(GetNationPictureStill(8), 40);
    EXPECT_EQ(GetTypeStillNumber(0x103), 403);
    EXPECT_EQ(GetItemUseMessageId(18), 2470);
    // 19 is a hole inside the table, and the message ids run on across it: 18 gives 2470 and 20
    // gives 2471.
    EXPECT_EQ(GetItemUseMessageId(19), -1);
    EXPECT_EQ(GetItemUseMessageId(20), 2471);
}

struct GaugeCase {
    int value, maximum, dimmed;
    D3DCOLOR expected;
};

TEST(UiTablesTest, GaugeColoursByShareOfTheMaximumAndDimmedChannels)
{
    // The colour goes by share: 40% is red, 75% and 80% orange, 90% and 100% white, and above the
    // maximum cyan. A maximum of 0 gives white. Dimming scales each colour channel by 0x90 / 0xFF
    // and leaves alpha alone, so 0xC0 becomes 192 * 144 / 255 = 108, or 0x6C.
    for (const GaugeCase& c : {GaugeCase{3, 4, 0, 0xFFFFC080},
                               {4, 4, 0, 0xFFFFFFFF},
                               {1, 4, 0, 0xFFFF8080},
                               {8, 10, 0, 0xFFFFC080},
                               {9, 10, 0, 0xFFFFFFFF},
                               {11, 10, 0, 0xFF80FFFF},
                               {4, 10, 0, 0xFFFF8080},
                               {5, 0, 0, 0xFFFFFFFF},
                               {9, 10, 1, 0xFF909090},
                               {8, 10, 1, 0xFF906C48}})
        EXPECT_EQ(GetGaugeColour(c.value, c.maximum, c.dimmed), c.expected) << c.value << "/" << c.maximum;
    EXPECT_EQ(GetFriendshipColour(11 + 9), 0xFFFFC080u);
    EXPECT_EQ(GetDiscoveryClassColour(3), 0xFFAAD2FFu);
    EXPECT_EQ(GetDiscoveryClassColour(5), 0xFFFFFFFFu);
}

TEST(UiTablesTest, TheBlinkPulsesOnceASecondWithTheClock)
{
    // The clock starts on a whole second, where the pulse is at zero. One second spans half a sine
    // wave, so 500 ms is the peak of 255.
    testsupport::FakeClock clock(7000);
    EXPECT_EQ(GetBlinkAlpha(), 0);
    clock.Set(7500);
    EXPECT_EQ(GetBlinkAlpha(), 255);
    // 250 ms: 45 degrees.
    clock.Set(8250);
    // 255 * sin(45 degrees) is 180.3, cut to 180. The time lies in the next second, which shows
    // that the pulse repeats.
    EXPECT_EQ(GetBlinkAlpha(), 180);
}

TEST(UiTablesTest, Utf8LengthsAndSoundIds)
{
    EXPECT_EQ(GetUtf8Length(u""), 0);
    // Null gives -1, which keeps it apart from the empty string's 0.
    EXPECT_EQ(GetUtf8Length(nullptr), -1);
    // One, two and three bytes for the three characters, 6 in all.
    EXPECT_EQ(GetUtf8Length(u"a\u00E9\u3042"), 6);
    EXPECT_EQ(GetAffairSoundId(7), 0x618u);
    EXPECT_EQ(GetAffairSoundId(0x20008), 0x2FFFFu);
    EXPECT_EQ(GetItemFlowSoundId(1600037), 0xA18u);
    EXPECT_EQ(GetItemFlowSoundId(1600034), 0xA19u);
}

class UiMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        using datagen::Lit;
        using datagen::Par;
        std::vector<datagen::Message> messages;
        // Each text is "m" and the last digit of its id, so 30004 and 9004 both read "m4", and
        // 30006 and 9006 both read "m6".
        for (std::uint32_t id : {30001u, 30002u, 30003u, 30004u, 30005u, 30006u, 9004u, 9006u})
            messages.push_back({id, {Lit(u"m" + std::u16string(1, static_cast<char16_t>(u'0' + id % 10)))}});
        // Ids 885 to 894 become "a:" to "j:", each followed by its string parameter, so a result
        // shows both the message chosen and the name put in.
        for (std::uint32_t id = 885; id <= 894; ++id)
            messages.push_back(
                {id, {Lit(std::u16string(1, static_cast<char16_t>(u'a' + id - 885)) + u":"), Par(0, 1, u"%s")}});
        const auto path =
            dir_.Write("messages.bin", datagen::MakeLocalizedFile(datagen::MakeMessageTable(messages, 6)));
        // A fatal failure in SetUp keeps the test body from running, so no lookup is tried without
        // its messages.
        ASSERT_TRUE(map_.Load(path.string()));
        // The lookups are not handed a map; they reach this one through the context, which is
        // given its address, so map_ must stay alive while they are called.
        context_.SetGameMessageMap(0, &map_);
    }

    CDataContext context_;
    // Members are destroyed in reverse order, so the map goes before the directory that holds its
    // file.
    testsupport::TempDir dir_;
    CFormatMessageMap map_;
};

TEST_F(UiMessagesTest, TextsComeFromTheirMessagesAndOutsideTheTablesAreEmpty)
{
    EXPECT_EQ(GetBookTypeText(28), CStringW(u"m6"));
    EXPECT_EQ(GetBookTypeText(29), CStringW(u"m5"));
    EXPECT_EQ(GetBookTypeText(6), CStringW(u"m1"));
    // Type 7 is a gap, not the end of the table, since 28 and 29 have texts.
    EXPECT_TRUE(GetBookTypeText(7).IsEmpty());
    EXPECT_EQ(GetEquipFlagText(0), CStringW(u"m4"));
    EXPECT_EQ(GetEquipFlagText(5), CStringW(u"m6"));
    EXPECT_TRUE(GetEquipStateText(3).IsEmpty());
}

TEST_F(UiMessagesTest, ComparisonsAreSymmetricAboutFiftyNamingTheFavouredSide)
{
    struct Case {
        int variant, percentage;
        const char16_t* expected;
    };
    // Variant 0 uses messages a to e and variant 3 uses f to j. Below 50 the share is mirrored and
    // the second name taken: 15 becomes 85, which gives "a:Bob". From 46 to 54 neither side is
    // favoured and the name is left empty.
    for (const Case& c : {Case{0, 50, u"e:"},
                          {0, 85, u"a:Ann"},
                          {0, 15, u"a:Bob"},
                          {0, 84, u"b:Ann"},
                          {0, 16, u"b:Bob"},
                          {0, 55, u"d:Ann"},
                          {0, 45, u"d:Bob"},
                          {0, 54, u"e:"},
                          {3, 100, u"f:Ann"},
                          {3, 46, u"j:"}})
        EXPECT_EQ(GetComparisonText(c.variant, c.percentage, u"Ann", u"Bob"), CStringW(c.expected))
            << c.variant << " " << c.percentage;
}

TEST(UiAnchorsTest, CharactersWithoutModelsHangTheirOverlaysAtFixedHeights)
{
    CDataContext context;
    CGameCore core;
    context.SetGameCore(&core);
    CCoreCharacter character;
    character.m_vPosition[0] = 10.0f;
    character.m_vPosition[1] = 20.0f;
    character.m_vPosition[2] = 30.0f;
    // On land (area kind 1 is not a sea field).
    core.SetCurrentAreaKind(1);
    // 20 + 175: the height is added to the character's own y.
    EXPECT_FLOAT_EQ(GetCharacterHeadAnchor(character).y, 195.0f);
    EXPECT_FLOAT_EQ(GetCharacterPopupAnchor(character).y, 195.0f);
    EXPECT_FLOAT_EQ(GetCharacterHeadAnchor(character).x, 10.0f);
    core.SetCurrentAreaKind(0);
    // At sea the head offset grows to 2000, and the centre takes half of it.
    EXPECT_FLOAT_EQ(GetCharacterHeadAnchor(character).y, 2020.0f);
    EXPECT_FLOAT_EQ(GetCharacterCentreAnchor(character).y, 1020.0f);
    // Placements: top, 0.6 and 0.825 of the height; the pop-up offset is
    // limited to 400 on land only.
    const SPlacement tall{D3DXVECTOR4(1, 2, 3, 1), 1000.0f};
    EXPECT_FLOAT_EQ(GetPlacementTop(tall).y, 1002.0f);
    EXPECT_FLOAT_EQ(GetPlacementMiddle(tall).y, 602.0f);
    // The area kind must still be 0 here, so that the full 825 is added to the base of 2; on land
    // the same placement gives 402.
    EXPECT_FLOAT_EQ(GetPlacementPopup(tall).y, 827.0f);
    core.SetCurrentAreaKind(1);
    EXPECT_FLOAT_EQ(GetPlacementPopup(tall).y, 402.0f);
}

}  // namespace
