// The detail-tip manager and its tips on the recorded device: owner keys,
// placement, the shared rows and the kinds' content over the generated
// tables, read back from the tips' draw lists.
#include <tuple>

#include "game/model/equipment.h"
#include "hud/tips/equiptips.h"
#include "hud/tips/itemtips.h"
#include "hud/tips/shiptips.h"
#include "hud/tips/skilltips.h"
#include "hud/tips/texttips.h"
#include "hud/tips/tradetips.h"
#include "hud/tips/worldtips.h"
#include "tip_fixture.h"
#include "ui/screenoverlays.h"
#include "game/affairs/affairstack.h"

namespace {

using tiptest::M;
using tiptest::SText;

// Opens tips of every kind through the tip manager from hand-filled records and checks what they
// draw. Most tests follow one path: fill a record, call Open with its kind, then search the tip's
// content with helpers such as FindText, HasMessage, HasSprite and Amounts. Each Open replaces the
// tip before it, so one test can walk through many records. Expected wording is built by M from a
// message number and its arguments, and many positions are derived from measured text, so few
// checks depend on font metrics.
class DetailInfoTest : public tiptest::TipTest {
protected:
    CAffairStack affairs_;  // the character tip reads the party through it
};

// ---- Owner keys and the manager -------------------------------------------------------

TEST(TipOwnerSerial, RunsFromOneToTheLargestPositiveValueAndStartsAgainAtOne)
{
    EXPECT_EQ(NextTipOwnerSerial(0), 1u);
    EXPECT_EQ(NextTipOwnerSerial(1), 2u);
    // The successor of the largest positive signed 32-bit value is 1 and not 0, because 0 is what
    // an owner's key holds once it is cleared.
    EXPECT_EQ(NextTipOwnerSerial(0x7FFFFFFE), 0x7FFFFFFFu);
    EXPECT_EQ(NextTipOwnerSerial(0x7FFFFFFF), 1u);
}

TEST_F(DetailInfoTest, OnlyItsOwnerOrAnyOwnerOfAnOwnerlessTipClosesIt)
{
    // Both keys start at 0 and get their serials from AssignTipOwnerKey. They must differ, or
    // closing for b would also match the tip that a owns.
    DWORD a = 0, b = 0;
    AssignTipOwnerKey(&a);
    AssignTipOwnerKey(&b);
    ASSERT_NE(a, b);
    ASSERT_NE(Open(DETAIL_INFO_STRING_EX, STextTipData(u"A"), RECT{10, 10, 20, 20}, &a), nullptr);
    // b is a valid owner but not the owner of this tip, so its request must leave the tip open;
    // the same request from a closes it.
    tips_.CloseForOwner(&b);
    EXPECT_NE(tips_.GetTip(), nullptr);
    tips_.CloseForOwner(&a);
    EXPECT_EQ(tips_.GetTip(), nullptr);
    // Without an owner, or once the owner's key is cleared, any owner closes it.
    Open(DETAIL_INFO_STRING_EX, STextTipData(u"A"), RECT{10, 10, 20, 20}, nullptr);
    tips_.CloseForOwner(&b);
    EXPECT_EQ(tips_.GetTip(), nullptr);
    Open(DETAIL_INFO_STRING_EX, STextTipData(u"A"), RECT{10, 10, 20, 20}, &a);
    // The key is cleared only after the tip is open, and that already changes the outcome.
    // Ownership is therefore judged by the value behind the owner pointer at closing time, so the
    // owner's key has to stay alive as long as its tip can be asked about it.
    a = 0;
    tips_.CloseForOwner(&b);
    EXPECT_EQ(tips_.GetTip(), nullptr);
    // Closing when no tip is open has to be harmless, since the line before has already seen the
    // tip go.
    tips_.Close();
    EXPECT_EQ(tips_.GetTip(), nullptr);
}

TEST_F(DetailInfoTest, AKindOutsideTheTableClosesTheTipAndOpensNone)
{
    // DETAIL_INFO_NONE is one past the last kind and -1 is below the first, so both ends of the
    // table are tried. A valid tip is opened before each, so that the null result shows a tip
    // being closed and not one that was never there.
    for (int kind : {int(DETAIL_INFO_NONE), -1}) {
        Open(DETAIL_INFO_STRING_EX, STextTipData(u"A"));
        ASSERT_NE(tips_.GetTip(), nullptr);
        Open(kind, STextTipData(u"A"));
        EXPECT_EQ(tips_.GetTip(), nullptr) << kind;
    }
    // The restore manager forgets both lists of a closed tip.
    EXPECT_EQ(restore_.GetListCount(), 0);
}

TEST_F(DetailInfoTest, EveryKindOpensItsOwnTipAndARecordOfAnotherTypeLeavesAnEmptyFrame)
{
    // The record type belongs to the character tip alone, so it is the wrong type for every other
    // kind in the loop.
    const SCharaTipData wrong;
    for (int kind = 0; kind < DETAIL_INFO_NONE; ++kind) {
        CDetailInfoBase* tip = Open(kind, wrong);
        ASSERT_NE(tip, nullptr) << kind;
        // For the character kind this record has the right type, so only the opening of the tip is
        // checked here; its empty frame has a test of its own.
        if (kind == DETAIL_INFO_CHARA) continue;
        EXPECT_EQ(tip->GetContent()->GetPrimitiveCount(), 0) << kind;
        // An empty tip is still 16 by 16, which is the 8 pixel margin on both sides with nothing
        // between.
        EXPECT_EQ(TipSize().cx, 16) << kind;
        EXPECT_EQ(TipSize().cy, 16) << kind;
    }
}

// ---- Placement ------------------------------------------------------------------------

TEST_F(DetailInfoTest, TheTipSitsBelowOrAboveItsAnchorAndMovesLeftOnlyAtTheRightEdge)
{
    const RECT screen = GetDesktopRect();
    ASSERT_EQ(screen.right, 800);
    ASSERT_EQ(screen.bottom, 600);
    Open(DETAIL_INFO_STRING_EX, STextTipData(u"Harbour"));
    const RECT text = Texts().at(0).rect;
    // The size is taken from the drawn text plus the 8 pixel margins, so the expected rectangles
    // hold for any font. The same text must be used in every case below, or w and h would no
    // longer fit.
    const int w = text.right - text.left + 16, h = text.bottom - text.top + 16;
    EXPECT_EQ(text.left, 8);
    EXPECT_EQ(text.top, 8);
    struct {
        RECT anchor;
        RECT expected;
    } cases[] = {
        // Below, 4 pixels from the anchor's bottom-left corner.
        {{100, 100, 140, 120}, {100, 124, 100 + w, 124 + h}},
        // No room below: its bottom 4 pixels above the anchor's top.
        {{100, 580, 140, 598}, {100, 576 - h, 100 + w, 576}},
        // At the right edge: 4 pixels inside the screen.
        {{790, 100, 800, 120}, {796 - w, 124, 796, 124 + h}},
        // Nothing holds it at the left or the top.
        {{-50, 100, -10, 120}, {-50, 124, -50 + w, 124 + h}},
        {{100, 10, 140, 590}, {100, 6 - h, 100 + w, 6}},
    };
    // In the last case the anchor runs from 10 to 590. Below it the tip would start at 594 and
    // pass 600, so it goes above with its bottom at 6 and its top off the screen, since nothing
    // holds it there.
    for (const auto& c : cases) {
        Open(DETAIL_INFO_STRING_EX, STextTipData(u"Harbour"), c.anchor);
        const RECT r = tips_.GetTip()->GetTipRect();
        EXPECT_EQ(r.left, c.expected.left) << c.anchor.left << "," << c.anchor.top;
        EXPECT_EQ(r.top, c.expected.top) << c.anchor.left << "," << c.anchor.top;
        EXPECT_EQ(r.right, c.expected.right) << c.anchor.left << "," << c.anchor.top;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.anchor.left << "," << c.anchor.top;
        // Both lists follow the tip.
        EXPECT_EQ(tips_.GetTip()->GetContent()->GetScreenRect().top, r.top);
        EXPECT_EQ(tips_.GetTip()->GetFrame()->GetScreenRect().bottom, r.bottom);
    }
}

TEST_F(DetailInfoTest, TheFriendshipTipAlwaysSitsAboveItsAnchor)
{
    SFriendshipTipData data;
    data.elements = {{1, 4}};
    // The first anchor has plenty of room below, yet the tip must go above it. The second leaves
    // only 6 pixels above, and the tip still goes there and runs past the top edge.
    for (RECT anchor : {RECT{100, 300, 140, 320}, RECT{100, 10, 140, 30}}) {
        Open(DETAIL_INFO_FRIENDSHIP, data, anchor);
        const RECT r = tips_.GetTip()->GetTipRect();
        EXPECT_EQ(r.bottom, anchor.top - 4);
        EXPECT_EQ(r.left, anchor.left);
        // A height above 16 proves that the tip has content, so the placement is not being checked
        // on an empty frame.
        EXPECT_GT(r.bottom - r.top, 16);
    }
}

// ---- Shared rows ----------------------------------------------------------------------

TEST_F(DetailInfoTest, TheGaugeRowColoursThePartsValueAgainstItsMaximum)
{
    // The generated sail's gauge maximum is 100.
    const std::tuple<int, const char16_t*, D3DCOLOR> cases[] = {{100, u"100/100", 0xFFFFFFFF},
                                                                {60, u"60/100", 0xFFFFC080},
                                                                {40, u"40/100", 0xFFFF8080},
                                                                {101, u"101/100", 0xFF80FFFF}};
    // A value equal to the maximum is white, 60 of 100 light orange, 40 light red and a value
    // above the maximum light cyan. Only these samples are fixed; the limits between the colours
    // are not tested.
    for (const auto& [current, value, colour] : cases) {
        SSailTipData sail;
        sail.itemId = 600001;
        sail.current = BYTE(current);
        Open(DETAIL_INFO_SAIL, sail);
        const SText* text = FindText(value);
        ASSERT_NE(text, nullptr) << current;
        EXPECT_EQ(text->colour, colour) << current;
    }
}

TEST_F(DetailInfoTest, AGoldTipWidensItsRowsToTheMoneyRowAndShowsAtMostOneHundredMillion)
{
    SEmblemGoldTipData emblem;
    emblem.itemId = 1100001;
    emblem.skillId = 5;
    // This price does not fit in 32 bits and is fifty times the largest amount shown, so the money
    // row must fall back to 100000000.
    emblem.price = 5000000000LL;
    Open(DETAIL_INFO_EMBLEM_GOLD, emblem);
    const SIconCaptionGoldRow gold{0, 142, u"m511", 0, 0, 0xFFFFFFFF, 0xFFFFFFFF};
    // The width is asked for a row with the tip's own graphic and title but an amount of 0, so the
    // expected right edge follows the font instead of being a fixed number.
    const int width = GetIconCaptionGoldRowWidth(gold);
    const SText* skill = FindText(u"Gunnery");
    ASSERT_NE(skill, nullptr);
    // The skill row's value sits at the right edge of the money row's width.
    EXPECT_EQ(skill->rect.right, 16 + width - 2);
    EXPECT_EQ(skill->rect.bottom, 48 + 18);
    EXPECT_EQ(Amounts(), std::vector<DWORD>{100000000});
}

// ---- Ship parts -----------------------------------------------------------------------

TEST_F(DetailInfoTest, ShipPartRowsFollowTheirValues)
{
    SSailTipData sail;
    sail.itemId = 600001;
    // With its values left at their defaults the sail shows its name but not message 9518. Setting
    // valueC to 1 afterwards brings out the row of message 855.
    Open(DETAIL_INFO_SAIL, sail);
    EXPECT_TRUE(HasText(u"Lateen Sail"));
    EXPECT_FALSE(HasMessage(9518));
    sail.valueC = 1;
    Open(DETAIL_INFO_SAIL, sail);
    EXPECT_TRUE(HasText(M(855, "1")));

    // Special equipment: the kind chooses the icon, title and value form.
    const std::tuple<BYTE, DWORD, int, std::u16string> kinds[] = {
        {2, 182, 30027, M(854, "15")}, {3, 181, 30028, M(854, "15")}, {255, 176, 0, u" 15"}};
    // Kinds 2 and 3 have their own icon and title and put the value into message 854. Kind 255 has
    // neither, so it gets graphic 176 and the bare number padded to three characters.
    for (const auto& [kind, icon, title, value] : kinds) {
        SSpEquipTipData sp;
        sp.itemId = 900001;
        sp.kind = kind;
        sp.value = 15;
        Open(DETAIL_INFO_SP_EQUIP, sp);
        EXPECT_TRUE(HasText(value)) << int(kind);
        if (title) {
            EXPECT_TRUE(HasMessage(title)) << int(kind);
        }
        // The icons are counted and not just looked for: the header alone would satisfy a search
        // for 176, even if the row's own icon were missing.
        int icons = 0;
        for (const auto& s : Sprites()) icons += s.graphic == icon ? 1 : 0;
        // 176 is the header's graphic as well.
        EXPECT_EQ(icons, icon == 176 ? 2 : 1) << int(kind);
        // A kind may show its own title only. For kind 255 the expected title is 0, so none of the
        // five messages may appear.
        for (int message = 30025; message <= 30029; ++message)
            if (message != title) {
                EXPECT_FALSE(HasMessage(message)) << int(kind);
            }
    }

    // An emblem whose skill has no record: only its header; the gold twin
    // adds its money row.
    SEmblemTipData emblem;
    emblem.itemId = 1100001;
    emblem.skillId = 999;
    Open(DETAIL_INFO_EMBLEM, emblem);
    // This must stop the test on a wrong count, because the next line reads the first element.
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, u"Lion Emblem");
    SEmblemGoldTipData emblemGold;
    emblemGold.itemId = 1100001;
    emblemGold.skillId = 999;
    emblemGold.price = 250;
    Open(DETAIL_INFO_EMBLEM_GOLD, emblemGold);
    // The two texts are the header and the title of the money row. The amount itself is not among
    // them and is read through Amounts.
    EXPECT_EQ(Texts().size(), 2u);
    EXPECT_TRUE(HasText(M(511)));
    EXPECT_EQ(Amounts(), std::vector<DWORD>{250});
}

TEST_F(DetailInfoTest, TheCannonTipReadsItsRecordAndItsAmmunition)
{
    const CDataCannon* cannon = core_.m_tables.m_cannons.Find(700001);
    ASSERT_NE(cannon, nullptr);
    Open(DETAIL_INFO_CANNON, SCannonTipData(*cannon, 80, 5));
    // Ammunition 1 with icon 200; gun factor 2 times gun value 10.
    EXPECT_TRUE(HasText(u"Round Shot"));
    EXPECT_TRUE(HasSprite(200));
    // The product of 20 is right-aligned in four characters, so the two leading spaces are part of
    // the expected text.
    EXPECT_TRUE(HasText(u"  20"));
    EXPECT_TRUE(HasText(u"Gunnery"));
    SCannonBattleTipData battle;
    // The battle tip is given only ids, so finding the ammunition's name also proves that it looks
    // the record up itself.
    battle.cannonId = 700001;
    battle.ammoId = 1;
    Open(DETAIL_INFO_CANNON_BATTLE, battle);
    const SText* ammo = FindText(u"Round Shot");
    ASSERT_NE(ammo, nullptr);
    EXPECT_EQ(ammo->rect.left, 36);
    EXPECT_EQ(ammo->rect.top, 26);
}

// ---- Equipment ------------------------------------------------------------------------

TEST_F(DetailInfoTest, EquipmentShowsOnlyTheRowsItsValuesCallFor)
{
    SEquipTipData plain;
    plain.itemId = 100001;
    Open(DETAIL_INFO_EQUIP, plain);
    // The whole list is compared, in drawing order, so an extra row fails the test just as a
    // missing one does.
    std::vector<std::u16string> texts;
    for (const SText& t : Texts()) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Cutlass", M(418), u"0/50"}));

    // Class 1 brings out both message 609 and the class name row, while class 29 brings out
    // neither.
    for (BYTE classId : {BYTE(1), BYTE(29)}) {
        SEquipTipData d = plain;
        d.classId = classId;
        Open(DETAIL_INFO_EQUIP, d);
        EXPECT_EQ(HasMessage(609), classId == 1) << int(classId);
        EXPECT_EQ(HasText(M(827, "Swordsman")), classId == 1) << int(classId);
    }

    // Grade 0 adds no row, 1 adds message 9005 and 5 adds message 9006; the two messages never
    // appear together in these cases.
    const std::tuple<BYTE, bool, bool> grades[] = {{0, false, false}, {1, true, false}, {5, false, true}};
    for (const auto& [grade, first, second] : grades) {
        SEquipTipData d = plain;
        d.grade = grade;
        Open(DETAIL_INFO_EQUIP, d);
        EXPECT_EQ(HasMessage(9005), first) << int(grade);
        EXPECT_EQ(HasMessage(9006), second) << int(grade);
    }
}

TEST_F(DetailInfoTest, ASkillPackShowsOneRowPerNamedSkillInPackOrder)
{
    CEquipData equip;
    equip.m_nItemId = 100001;
    // Each pack is a skill id and a number. The middle one has id 0, which means no skill, and its
    // 9 occurs nowhere else, so the absence of a 9 later shows that it was skipped.
    SSkillPack packs[3] = {{5, 3}, {0, 9}, {28, 2}};
    for (SSkillPack& p : packs) equip.m_skills.Add(p);
    Open(DETAIL_INFO_EQUIP, SEquipTipData(equip));
    const SText* first = FindText(M(853, "3"));
    ASSERT_NE(first, nullptr);
    const LONG firstTop = first->rect.top;
    const SText* second = FindText(M(853, "2"));
    ASSERT_NE(second, nullptr);
    // The rows are 20 pixels apart. A gap of 40 would mean that the skipped pack had still taken
    // up a row.
    EXPECT_EQ(second->rect.top, firstTop + 20);
    EXPECT_FALSE(HasText(M(853, "9")));
    EXPECT_TRUE(HasText(u"Gunnery"));
    EXPECT_TRUE(HasText(u"Cooking"));
}

// ---- Items, supplies, goods and books ---------------------------------------------------

TEST_F(DetailInfoTest, ItemKindsTitleAndFillTheirRowsAsTheRecordSays)
{
    // No base item record: the kind's graphic and an empty name.
    SItemTipData missing;
    missing.itemId = 2100001;
    Open(DETAIL_INFO_ITEM, missing);
    EXPECT_TRUE(HasSprite(264));
    EXPECT_TRUE(HasText(u""));

    // Two prices titled by the flag.
    for (int kind : {DETAIL_INFO_CONSU_GOLD, DETAIL_INFO_LOTTERY_GOLD})
        for (BYTE flag : {BYTE(0), BYTE(1)}) {
            SItemTwoPriceTipData d;
            d.itemId = 1500001;
            d.priceA = 10;
            d.priceB = 20;
            d.flag = flag;
            Open(kind, d);
            // The flag changes only the titles: 0 gives 518 and 517, 1 gives 519 and 516. The
            // amounts keep the order priceA, priceB under both flags.
            EXPECT_EQ(HasMessage(518), flag == 0) << kind;
            EXPECT_EQ(HasMessage(517), flag == 0) << kind;
            EXPECT_EQ(HasMessage(519), flag == 1) << kind;
            EXPECT_EQ(HasMessage(516), flag == 1) << kind;
            EXPECT_EQ(Amounts(), (std::vector<DWORD>{10, 20})) << kind;
        }

    // An item in use tells why it cannot be used.
    for (LONG refusal : {20, 19}) {
        SItemUseTipData d;
        d.itemId = 1500001;
        d.skillId = 5;
        d.refusal = refusal;
        Open(DETAIL_INFO_ITEM_USE, d);
        EXPECT_EQ(HasMessage(2471), refusal == 20);
        // Only refusal 20 has a message among these. Adding the refusal to a fixed base would give
        // 2471 for 20 and 2470 for 19, and this loop rules out that neighbour and the ones before
        // it.
        for (int message = 2455; message <= 2470; ++message) EXPECT_FALSE(HasMessage(message));
        const SText* name = FindText(u"Tonic");
        ASSERT_NE(name, nullptr);
        // The name is grey for both refusals, so the item still looks unavailable when no reason
        // is printed.
        EXPECT_EQ(name->colour, 0xFFD4D4D4);
    }

    // A supply: the extra value held at 999, the money row price times count.
    SSupplyTipData supply;
    supply.itemId = 1400100;
    supply.unitPrice = 30;
    supply.count = 4;
    supply.extra = 1200;
    Open(DETAIL_INFO_SUPPLY, supply);
    EXPECT_TRUE(HasText(M(402, "999")));
    EXPECT_EQ(Amounts(), std::vector<DWORD>{120});
    EXPECT_TRUE(HasSprite(140));

    // Trade goods: the price kind titles the price.
    const std::pair<LONG, int> priceKinds[] = {{0, 518}, {3, 518}, {1, 520}, {2, 516}};
    // Price kind 3 gets the same title as 0, while 1 and 2 have titles of their own.
    for (const auto& [priceKind, title] : priceKinds) {
        STradeGoldTipData d;
        d.goodsId = 1300001;
        d.price = 7;
        d.priceKind = priceKind;
        Open(DETAIL_INFO_TRADE_GOLD, d);
        EXPECT_TRUE(HasMessage(title)) << priceKind;
        EXPECT_TRUE(HasText(u"Spices")) << priceKind;
    }

    // Books: the last two skills swap their messages.
    const std::pair<LONG, int> books[] = {{27, 30004}, {28, 30006}, {29, 30005}};
    // A plain offset from skill 27 to message 30004 would give 30005 for 28 and 30006 for 29. The
    // table expects the reverse, so a lookup by simple addition fails here.
    for (const auto& [skill, message] : books) {
        SBookTipData d;
        d.skillId = skill;
        Open(DETAIL_INFO_BOOK, d);
        EXPECT_TRUE(HasMessage(message)) << skill;
    }
}

// ---- Skills and people ----------------------------------------------------------------

TEST_F(DetailInfoTest, SkillTipsColourWhatIsShortOrUnavailable)
{
    // The line turns light red when valueB is below valueA, as with 5 against 10. Equal values are
    // enough and stay white.
    const std::tuple<WORD, WORD, D3DCOLOR> uses[] = {{10, 5, 0xFFFF8080}, {10, 10, 0xFFFFFFFF}};
    for (const auto& [a, b, colour] : uses) {
        SSkillUseTipData d;
        d.skillId = 5;
        d.level = 3;
        d.valueA = a;
        d.valueB = b;
        Open(DETAIL_INFO_SKILL_USE, d);
        const SText* line = FindText(M(9021, std::to_string(a) + "," + std::to_string(b)));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->colour, colour);
    }

    SSkillAssistantTipData assistant;
    assistant.skillId = 5;
    assistant.state = 1;
    Open(DETAIL_INFO_SKILL_ASSISTANT, assistant);
    const std::vector<SText> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    // In state 1 the tip is reduced to two texts with no icon, so the first one starts at the 8
    // pixel margin and is grey.
    EXPECT_EQ(texts[0].text, M(860));
    EXPECT_EQ(texts[0].colour, 0xFFA6A6A6);
    EXPECT_EQ(texts[0].rect.left, 8);
    EXPECT_EQ(texts[1].text, M(5105));
    EXPECT_TRUE(Sprites().empty());
}

TEST_F(DetailInfoTest, PeopleAndPlaceTipsFollowTheirRecords)
{
    // A player of nation 0: no header, the rows start at 26 all the same.
    SPlayersTipData player;
    player.name = u"Bob";
    player.level = 5;
    Open(DETAIL_INFO_PLAYERS, player);
    EXPECT_FALSE(HasText(u"Bob"));
    EXPECT_FALSE(HasSprite(609));
    const SText* level = FindText(M(9077, "5"));
    ASSERT_NE(level, nullptr);
    // The text must lie within the row from 26 to 46, wherever its font height puts it inside
    // those 20 pixels.
    EXPECT_GE(level->rect.top, 26);
    EXPECT_LT(level->rect.bottom, 46);

    // Friendship levels 10 and 14 share the message, not the colour.
    SFriendshipTipData friendship;
    friendship.elements = {{1, 10}, {2, 14}};
    Open(DETAIL_INFO_FRIENDSHIP, friendship);
    // Both levels give the same text, so the colours are collected in drawing order, which follows
    // the order of the elements.
    std::vector<D3DCOLOR> colours;
    for (const SText& t : Texts())
        if (t.text == M(30117)) colours.push_back(t.colour);
    EXPECT_EQ(colours, (std::vector<D3DCOLOR>{0xFFFF8080, 0xFF10C870}));

    // Contest phases: only the phases reached are shown.
    SGnbPhaseTipData phases;
    phases.phaseLimit = 2;
    phases.currentPhase = 2;
    phases.state = 2;
    phases.subIndex = 0;
    phases.valuesA[0] = 11;
    // The values of the second phase are filled in although they must stay hidden. Their absence
    // below is then due to the phase and not to a zero.
    phases.valuesA[1] = 22;
    phases.valuesB[0] = 44;
    phases.valuesB[1] = 55;
    Open(DETAIL_INFO_GNB_PHASE, phases);
    EXPECT_TRUE(HasText(u"   11"));
    EXPECT_TRUE(HasText(u"   44"));
    EXPECT_FALSE(HasText(u"   22"));
    EXPECT_FALSE(HasText(u"   55"));
    int hidden = 0;
    for (const SText& t : Texts()) hidden += t.text == M(15) ? 1 : 0;
    EXPECT_EQ(hidden, 4);

    // Weather 7 is weather 1.
    SSailDayTipData day;
    day.days = 3;
    day.weather = 7;
    Open(DETAIL_INFO_SAIL_DAY, day);
    EXPECT_TRUE(HasSprite(248));
    EXPECT_TRUE(HasMessage(30072));
    EXPECT_TRUE(HasText(M(9023, "3")));
}

TEST_F(DetailInfoTest, ACharacterNeitherInSightNorInThePartyShowsAnEmptyFrame)
{
    SCharaTipData chara;
    chara.characterId = 4242;
    // The record has the right type this time, but the character cannot be found, and the result
    // is the same 16 by 16 frame as for a wrong record.
    Open(DETAIL_INFO_CHARA, chara);
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(Sprites().empty());
    EXPECT_EQ(TipSize().cx, 16);
    EXPECT_EQ(TipSize().cy, 16);
}

// ---- Text tips ------------------------------------------------------------------------

TEST_F(DetailInfoTest, TextTipsStackTheirLinesAndTheButtonTipHasItsOwnFrame)
{
    SStringsTipData lines;
    lines.lines = {u"One", u"Two", u"Three"};
    Open(DETAIL_INFO_STRINGS, lines);
    const std::vector<SText> texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    // Each line starts 4 pixels below the bottom of the one before it, measured from the drawn
    // rectangles.
    EXPECT_EQ(texts[1].rect.top, texts[0].rect.bottom + 4);
    EXPECT_EQ(texts[2].rect.top, texts[1].rect.bottom + 4);
    // A record without lines is valid and leaves only the margins.
    Open(DETAIL_INFO_STRINGS, SStringsTipData{});
    EXPECT_EQ(TipSize().cx, 16);
    EXPECT_EQ(TipSize().cy, 16);

    SGoldTipData gold;
    gold.amount = 1234;
    // The flag chooses the title only; the amount is drawn the same way for both.
    for (LONG flag : {0, 1}) {
        gold.flag = flag;
        Open(DETAIL_INFO_GOLD, gold);
        EXPECT_EQ(HasMessage(424), flag == 0);
        EXPECT_EQ(HasMessage(3425), flag == 1);
        EXPECT_EQ(Amounts(), std::vector<DWORD>{1234});
    }

    SStringTipData message;
    message.messageId = 501;
    Open(DETAIL_INFO_STRING, message);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, M(501));
}

}  // namespace
